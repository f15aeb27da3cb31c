#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "products/oss/registry/file_reg.h"
#include "products/oss/registry/hive_format.h"
#include "products/oss/testing/hive_export.h"
#include "products/oss/testing/hive_fixture.h"
#include "products/oss/testing/memory_dir.h"
#include "tests/support/shell.h"

namespace {
namespace CORVALEN_UNIT {

using namespace oss_testing;
using oss::file_reg;
namespace hive = oss::hive;

std::string utf16z(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    out.append(2, '\0');
    return out;
}

std::string entry(uint32_t type, const std::string& bytes) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%x:", type);
    return prefix + hex_bytes(bytes.data(), bytes.size());
}

std::string le32(uint32_t v) {
    std::string out(4, '\0');
    hive::Put<uint32_t>(reinterpret_cast<uint8_t*>(out.data()), 0, v);
    return out;
}

std::vector<std::u16string> grown_names() {
    std::vector<std::u16string> names;
    for (int i = 0; i < 40; ++i) {
        std::u16string name = i % 2 ? u"node" : u"NODE";
        name += static_cast<char16_t>(u'a' + i % 26);
        name += static_cast<char16_t>(u'0' + i / 26);
        names.push_back(name);
    }
    std::mt19937 random(67);
    std::shuffle(names.begin(), names.end(), random);
    return names;
}

std::string narrow(const std::u16string& s) {
    return utf8(s);
}

bool has_key(file_reg& key, const char16_t* path) {
    return std::unique_ptr<file_reg>(key.open_key(path)) != nullptr;
}

// The first cycle of edits, applied to the hive and to the expected export alike.
void first_edits(file_reg& root, hive_map& expected) {
    std::unique_ptr<file_reg> deep(root.create_key(u"Software\\New\\Nested\\Deep"));
    ASSERT_TRUE(deep);
    expected["\\Software\\New"];
    expected["\\Software\\New\\Nested"];
    expected["\\Software\\New\\Nested\\Deep"];
    for (const std::u16string& name : grown_names()) {
        std::u16string path = u"Software\\Grown\\" + name;
        std::unique_ptr<file_reg> key(root.create_key(path.c_str()));
        ASSERT_TRUE(key) << narrow(name);
        expected["\\Software\\Grown\\" + narrow(name)];
    }
    expected["\\Software\\Grown"];

    std::unique_ptr<file_reg> v(root.open_key(u"Software\\Vendor"));
    ASSERT_TRUE(v);
    hive_values& vendor = expected["\\Software\\Vendor"];
    ASSERT_TRUE(v->set_string(u"NewStr", u"fresh"));
    vendor["NewStr"] = entry(1, utf16z(u"fresh"));
    ASSERT_TRUE(v->set_dword(u"NewDw", 0xDEADBEEF));
    vendor["NewDw"] = entry(4, le32(0xDEADBEEF));
    std::string big(5000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 13);
    ASSERT_TRUE(v->set_binary(u"NewBin", big.data(), static_cast<uint32_t>(big.size())));
    vendor["NewBin"] = entry(3, big);
    std::string multi = utf16z(u"x") + utf16z(u"");
    ASSERT_TRUE(v->set_value(u"NewMulti", multi.data(), static_cast<uint32_t>(multi.size()), 7));
    vendor["NewMulti"] = entry(7, multi);
    ASSERT_TRUE(v->set_binary(u"NewEmpty", nullptr, 0));
    vendor["NewEmpty"] = entry(3, "");
    // Overwritten larger, smaller, and with another type.
    std::string hundred(100, '\x5A');
    ASSERT_TRUE(v->set_binary(u"binary3", hundred.data(), 100));
    vendor["Binary3"] = entry(3, hundred);
    ASSERT_TRUE(v->set_binary(u"Large", "0123456789", 10));
    vendor["Large"] = entry(3, "0123456789");
    ASSERT_TRUE(v->set_dword(u"Dword", 7));
    vendor["Dword"] = entry(4, le32(7));
    ASSERT_TRUE(v->set_string(u"String", u"a much longer string than before"));
    vendor["String"] = entry(1, utf16z(u"a much longer string than before"));
    ASSERT_TRUE(v->set_binary(u"Qword", "abc", 3));
    vendor["Qword"] = entry(3, "abc");
    ASSERT_TRUE(v->delete_value(u"FOUR"));
    vendor.erase("Four");
    EXPECT_FALSE(v->delete_value(u"Four"));

    std::unique_ptr<file_reg> many(root.open_key(u"Software\\Many"));
    ASSERT_TRUE(many);
    ASSERT_TRUE(many->delete_key(u"GAMMA"));
    expected.erase("\\Software\\Many\\gamma");
    EXPECT_FALSE(many->delete_key(u"gamma"));
    EXPECT_FALSE(root.delete_key(u"Software"));
}

void second_edits(file_reg& root, hive_map& expected) {
    std::unique_ptr<file_reg> second(root.create_key(u"Software\\Second\\"));
    ASSERT_TRUE(second);
    expected["\\Software\\Second"];
    std::unique_ptr<file_reg> deep(root.open_key(u"Software\\New\\Nested\\Deep"));
    ASSERT_TRUE(deep);
    ASSERT_TRUE(deep->set_string(u"Where", u"deep"));
    expected["\\Software\\New\\Nested\\Deep"]["Where"] = entry(1, utf16z(u"deep"));
    std::unique_ptr<file_reg> v(root.open_key(u"Software\\Vendor"));
    ASSERT_TRUE(v);
    ASSERT_TRUE(v->delete_value(u"NewBin"));
    expected["\\Software\\Vendor"].erase("NewBin");
    ASSERT_TRUE(v->set_dword(u"NewDw", 1));
    expected["\\Software\\Vendor"]["NewDw"] = entry(4, le32(1));
}

class EditedHive : public ::testing::TestWithParam<const char*> {};

// Two open/edit/close cycles: hivexml parses the result, the export differs from the one before
// by exactly our changes, hivexget finds every key, and lists grown by us stay in order.
TEST_P(EditedHive, OraclesSeeExactlyTheChanges) {
    OSS_REQUIRE_HIVE_TOOLS();
    hive_folder folder;
    std::string path = folder.copy(GetParam());
    hive_map expected = hivex_export(path);
    ASSERT_GT(expected.size(), 5u);
    {
        std::unique_ptr<file_reg> root = folder.open(GetParam(), false);
        ASSERT_TRUE(root);
        first_edits(*root, expected);
        if (HasFatalFailure())
            return;
    }
    TestSupport::ShellChecked("hivexml '" + path + "' > /dev/null");
    EXPECT_EQ(hivex_export(path), expected);
    {
        std::unique_ptr<file_reg> root = folder.open(GetParam(), false);
        ASSERT_TRUE(root);
        second_edits(*root, expected);
        if (HasFatalFailure())
            return;
    }
    TestSupport::ShellChecked("hivexml '" + path + "' > /dev/null");
    EXPECT_EQ(hivex_export(path), expected);
    EXPECT_EQ(reged_export(path), reged_view(expected));
    for (const auto& [key, values] : expected) {
        std::string out;
        EXPECT_EQ(TestSupport::Shell("hivexget '" + path + "' '" + key + "' > /dev/null 2>&1"), 0)
            << "hivexget misses " << key;
    }

    std::unique_ptr<file_reg> root = folder.open(GetParam(), true);
    ASSERT_TRUE(root);
    EXPECT_EQ(walk_hive(*root), expected);
    std::unique_ptr<file_reg> grown(root->open_key(u"Software\\Grown"));
    ASSERT_TRUE(grown);
    std::vector<std::string> order;
    for (uint32_t i = 0; i < grown->subkey_count(); ++i) {
        std::string name = utf8(grown->subkey_name(i));
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        order.push_back(name);
    }
    EXPECT_EQ(order.size(), 40u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

INSTANTIATE_TEST_SUITE_P(Forms, EditedHive, ::testing::Values("rich-lh.hive", "rich-lf.hive"),
                         [](const auto& info) {
                             return std::string(info.param).find("lf") != std::string::npos
                                        ? std::string("lf")
                                        : std::string("lh");
                         });

std::string seed_bytes(const char* name) {
    return TestSupport::ReadFile(seed_hive(name));
}

uint32_t word_at(const std::string& bytes, size_t at) {
    return hive::Get<uint32_t>(reinterpret_cast<const uint8_t*>(bytes.data()), at);
}

TEST(HiveFlush, TwoCyclesGrowByOneBin) {
    std::string original = seed_bytes("rich-lh.hive");
    if (original.empty())
        GTEST_SKIP() << "no seed hives";
    memory_dir dir;
    dir.put(u"h", original);
    for (const char16_t* name : {u"First", u"Second"}) {
        std::unique_ptr<file_reg> root(file_reg::open(&dir, u"h", false));
        ASSERT_TRUE(root);
        std::unique_ptr<file_reg> key(root->create_key(name));
        ASSERT_TRUE(key);
        key.reset();
        ASSERT_TRUE(root->close());
        std::string now = dir.get(u"h");
        EXPECT_EQ(now.size(), original.size() + 4096);
        EXPECT_EQ(word_at(now, 40), now.size() - 4096);
        EXPECT_EQ(word_at(now, 4), word_at(now, 8));
        EXPECT_EQ(word_at(now, 508),
                  hive::base::Checksum(reinterpret_cast<const uint8_t*>(now.data())));
    }
    std::string now = dir.get(u"h");
    // Each flush raises both sequence numbers and the time stamp by one.
    EXPECT_EQ(word_at(now, 4), word_at(original, 4) + 2);
    EXPECT_EQ(word_at(now, 12), word_at(original, 12) + 2);
    std::unique_ptr<file_reg> root(file_reg::open(&dir, u"h", true));
    ASSERT_TRUE(root);
    EXPECT_TRUE(has_key(*root, u"first"));
    EXPECT_TRUE(has_key(*root, u"second"));
}

TEST(HiveFlush, ReadOnlyEditsNeverReachTheFile) {
    std::string original = seed_bytes("rich-lh.hive");
    if (original.empty())
        GTEST_SKIP() << "no seed hives";
    memory_dir dir;
    dir.put(u"h", original);
    std::unique_ptr<file_reg> root(file_reg::open(&dir, u"h", true));
    ASSERT_TRUE(root);
    std::unique_ptr<file_reg> key(root->create_key(u"Software\\Vendor\\Added"));
    ASSERT_TRUE(key);
    EXPECT_TRUE(key->set_dword(u"x", 1));
    EXPECT_EQ(key->get_dword(u"x", 0), 1u);
    key.reset();
    EXPECT_TRUE(root->close());
    EXPECT_EQ(dir.get(u"h"), original);
    EXPECT_EQ(dir.store().writes, 0u);
}

TEST(HiveWrite, EdgeCases) {
    std::string original = seed_bytes("rich-lf.hive");
    if (original.empty())
        GTEST_SKIP() << "no seed hives";
    memory_dir dir;
    dir.put(u"h", original);
    std::unique_ptr<file_reg> root(file_reg::open(&dir, u"h", false));
    ASSERT_TRUE(root);
    // An "lf" list takes 505 entries, not a 506th.
    std::unique_ptr<file_reg> full(root->create_key(u"Full"));
    ASSERT_TRUE(full);
    for (int i = 0; i < 505; ++i) {
        std::u16string name = u"k" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                              std::u16string(1, static_cast<char16_t>(u'a' + i / 26));
        std::unique_ptr<file_reg> k(full->create_key(name.c_str()));
        ASSERT_TRUE(k) << i;
    }
    EXPECT_EQ(std::unique_ptr<file_reg>(full->create_key(u"one too many")), nullptr);
    EXPECT_EQ(full->subkey_count(), 505u);
    EXPECT_FALSE(has_key(*full, u"one too many"));
    // A DWORD is held in its value record.
    ASSERT_TRUE(full->set_dword(u"InlineDw", 0x01020304));
    // The default value has an empty name.
    ASSERT_TRUE(full->set_dword(u"", 5));
    EXPECT_EQ(full->get_dword(u"", 0), 5u);
    // A cell too large for a one-page bin gets a bin that holds it.
    std::string near(4090, '\x33');
    ASSERT_TRUE(full->set_binary(u"NearPage", near.data(), 4090));
    std::string back(4090, '\0');
    uint32_t size = 4090;
    ASSERT_TRUE(full->query_value(u"NearPage", back.data(), size));
    EXPECT_EQ(back, near);
    // A key with subkeys is not deleted, and nothing changes.
    EXPECT_FALSE(root->delete_key(u"Full"));
    EXPECT_TRUE(has_key(*root, u"Full"));
    full.reset();
    ASSERT_TRUE(root->close());

    std::string now = dir.get(u"h");
    size_t name = now.find("InlineDw");
    ASSERT_NE(name, std::string::npos);
    ASSERT_EQ(now.substr(name - 20, 2), "vk");
    EXPECT_EQ(word_at(now, name - 16), 0x80000004u);
    EXPECT_EQ(word_at(now, name - 12), 0x01020304u);
    if (TestSupport::HaveTool("hivexml")) {
        hive_folder folder;
        folder.write("h.hive", now);
        TestSupport::ShellChecked("hivexml '" + folder.path("h.hive") + "' > /dev/null");
        hive_map exported = hivex_export(folder.path("h.hive"));
        EXPECT_EQ(exported["\\Full"]["NearPage"], entry(3, near));
        EXPECT_EQ(exported.size(), hivex_export(seed_hive("rich-lf.hive")).size() + 506);
    }
}

// Whether the cell at hive offset `cell` (relative to the first bin) lies in a free cell: walks the
// cells of the bin holding it, since a freed cell may have merged with the free one before it.
bool cell_is_free(const std::string& hive_bytes, uint32_t cell) {
    size_t at = 4096;
    while (at + 32 <= hive_bytes.size()) {
        uint32_t bin_size = word_at(hive_bytes, at + 8);
        if (bin_size == 0)
            return false;
        if (4096 + cell >= at + 32 && 4096 + cell < at + bin_size) {
            size_t c = at + 32;
            while (c < at + bin_size) {
                int32_t raw = static_cast<int32_t>(word_at(hive_bytes, c));
                uint32_t length =
                    raw < 0 ? static_cast<uint32_t>(-raw) : static_cast<uint32_t>(raw);
                if (length == 0)
                    return false;
                if (4096 + cell >= c && 4096 + cell < c + length)
                    return raw > 0;
                c += length;
            }
            return false;
        }
        at += bin_size;
    }
    return false;
}

// A value whose data shrinks to four bytes or less moves into its record and frees the data
// cell it had; hivexml still parses the hive and reads the new value.
TEST(HiveWrite, DataMovedIntoTheRecordFreesItsCell) {
    std::string original = seed_bytes("rich-lf.hive");
    if (original.empty())
        GTEST_SKIP() << "no seed hives";
    memory_dir dir;
    dir.put(u"h", original);
    std::string big(200, '\x5a');
    {
        std::unique_ptr<file_reg> root(file_reg::open(&dir, u"h", false));
        ASSERT_TRUE(root);
        ASSERT_TRUE(root->set_binary(u"Shrinking", big.data(), static_cast<uint32_t>(big.size())));
        ASSERT_TRUE(root->close());
    }
    std::string first = dir.get(u"h");
    size_t name = first.find("Shrinking");
    ASSERT_NE(name, std::string::npos);
    ASSERT_EQ(first.substr(name - 20, 2), "vk");
    ASSERT_EQ(word_at(first, name - 16), 200u);
    uint32_t data_cell = word_at(first, name - 12);
    ASSERT_FALSE(cell_is_free(first, data_cell));
    {
        std::unique_ptr<file_reg> root(file_reg::open(&dir, u"h", false));
        ASSERT_TRUE(root);
        ASSERT_TRUE(root->set_dword(u"Shrinking", 7));
        ASSERT_TRUE(root->close());
    }
    std::string now = dir.get(u"h");
    EXPECT_EQ(word_at(now, name - 16), 0x80000004u);
    EXPECT_EQ(word_at(now, name - 12), 7u);
    EXPECT_TRUE(cell_is_free(now, data_cell));
    if (TestSupport::HaveTool("hivexml")) {
        hive_folder folder;
        folder.write("h.hive", now);
        TestSupport::ShellChecked("hivexml '" + folder.path("h.hive") + "' > /dev/null");
        EXPECT_EQ(hivex_export(folder.path("h.hive"))["\\"]["Shrinking"], entry(4, le32(7)));
    }
}

// Nothing reaches the file before the close; a close whose n-th write fails, for every n,
// leaves a hive that reads as before or is marked unfinished, never a clean-looking one that
// reads wrongly.
TEST(HiveFlush, FailedWriteLeavesOriginalOrUnfinishedHive) {
    OSS_REQUIRE_HIVE_TOOLS();
    std::string original = seed_bytes("rich-lh.hive");
    hive_folder folder;
    folder.write("original.hive", original);
    hive_map before = hivex_export(folder.path("original.hive"));

    auto edit_and_close = [&](uint64_t failAt, memory_dir& dir) {
        dir.put(u"h", original);
        std::unique_ptr<file_reg> root(file_reg::open(&dir, u"h", false));
        ASSERT_TRUE(root);
        hive_map ignored;
        first_edits(*root, ignored);
        EXPECT_EQ(dir.get(u"h"), original) << "written before the close";
        dir.store().fail_write = failAt == 0 ? 0 : dir.store().writes + failAt;
        EXPECT_EQ(root->close(), failAt == 0);
    };
    memory_dir whole;
    edit_and_close(0, whole);
    uint64_t writes = whole.store().writes;
    ASSERT_GE(writes, 4u);
    folder.write("edited.hive", whole.get(u"h"));
    hive_map after = hivex_export(folder.path("edited.hive"));
    ASSERT_NE(after, before);

    for (uint64_t n = 1; n <= writes; ++n) {
        memory_dir dir;
        edit_and_close(n, dir);
        std::string bytes = dir.get(u"h");
        std::unique_ptr<file_reg> root(file_reg::open(&dir, u"h", true));
        bool unfinished = word_at(bytes, 4) != word_at(bytes, 8);
        if (unfinished) {
            EXPECT_EQ(root, nullptr) << "write " << n;
            continue;
        }
        ASSERT_TRUE(root) << "write " << n;
        root.reset();
        folder.write("failed.hive", bytes);
        TestSupport::ShellChecked("hivexml '" + folder.path("failed.hive") + "' > /dev/null");
        EXPECT_EQ(hivex_export(folder.path("failed.hive")), before) << "write " << n;
    }
}

void put_word(std::string& bytes, size_t at, uint32_t v) {
    hive::Put<uint32_t>(reinterpret_cast<uint8_t*>(bytes.data()), at, v);
}

// The program fills a one-page bin it appended earlier; a last page whose bin header claims
// another size (its offset moved to match) is not taken for one: its bytes would be written over
// the page before it and the hive cut short.
TEST(HiveFlush, TailBinOfAnotherSizeIsNotTakenBack) {
    std::string original = seed_bytes("rich-lh.hive");
    if (original.empty())
        GTEST_SKIP() << "no seed hives";
    memory_dir dir;
    dir.put(u"h", original);
    {
        std::unique_ptr<file_reg> root(file_reg::open(&dir, u"h", false));
        ASSERT_TRUE(root);
        ASSERT_TRUE(std::unique_ptr<file_reg>(root->create_key(u"First")));
        ASSERT_TRUE(root->close());
    }
    std::string crafted = dir.get(u"h");
    size_t last = crafted.size() - 4096;
    ASSERT_EQ(crafted.substr(last, 4), "hbin");
    ASSERT_EQ(crafted.substr(last + hive::bin::kTag, 4), "smba");
    put_word(crafted, last + hive::bin::kSize, 8192);
    put_word(crafted, last + hive::bin::kOffset, static_cast<uint32_t>(last - 4096 - 4096));
    dir.put(u"h", crafted);
    {
        std::unique_ptr<file_reg> root(file_reg::open(&dir, u"h", false));
        ASSERT_TRUE(root);
        ASSERT_TRUE(std::unique_ptr<file_reg>(root->create_key(u"Second")));
        ASSERT_TRUE(root->close());
    }
    std::string now = dir.get(u"h");
    ASSERT_EQ(now.size(), crafted.size() + 4096);
    EXPECT_TRUE(now.substr(last - 4096, 4096) == crafted.substr(last - 4096, 4096));
    std::unique_ptr<file_reg> root(file_reg::open(&dir, u"h", true));
    ASSERT_TRUE(root);
    EXPECT_TRUE(has_key(*root, u"First"));
    EXPECT_TRUE(has_key(*root, u"Second"));
}

// A key that cannot be added under its parent (a subkey list whose count differs from the key's,
// or an "ri" list, which is not extended) leaves the hive as it was: no cell, no raised
// reference count of the security record.
TEST(HiveWrite, RefusedNewKeyLeavesHiveAsItWas) {
    std::string original = seed_bytes("rich-lh.hive");
    if (original.empty())
        GTEST_SKIP() << "no seed hives";
    size_t root = 4096 + word_at(original, hive::base::kRootCell) + 4;
    ASSERT_EQ(original.substr(root, 2), "nk");
    size_t list = 4096 + word_at(original, root + hive::nk::kSubkeyList) + 4;
    ASSERT_EQ(original.substr(list, 2), "lh");
    struct damage {
        const char* what;
        size_t at;
        std::string bytes;
    };
    uint32_t count = word_at(original, root + hive::nk::kSubkeyCount);
    for (const damage& d : {damage{"count", root + hive::nk::kSubkeyCount, le32(count + 1)},
                            damage{"ri list", list, "ri"}}) {
        std::string crafted = original;
        crafted.replace(d.at, d.bytes.size(), d.bytes);
        memory_dir dir;
        dir.put(u"h", crafted);
        std::unique_ptr<file_reg> top(file_reg::open(&dir, u"h", false));
        ASSERT_TRUE(top) << d.what;
        EXPECT_EQ(std::unique_ptr<file_reg>(top->create_key(u"Refused")), nullptr) << d.what;
        EXPECT_TRUE(top->close()) << d.what;
        EXPECT_TRUE(dir.get(u"h") == crafted) << d.what;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
