#include <gtest/gtest.h>

#include <cstring>

#include "products/oss/registry/file_reg.h"
#include "products/oss/registry/hive_format.h"
#include "products/oss/testing/hive_export.h"
#include "products/oss/testing/hive_fixture.h"
#include "products/oss/testing/memory_dir.h"

namespace {
namespace CORVALEN_UNIT {

using namespace oss_testing;
using oss::file_reg;
namespace hive = oss::hive;

class SeedHive : public ::testing::TestWithParam<const char*> {};

// Every key and value our reader walks equals what hivexregedit and reged export.
TEST_P(SeedHive, ReaderWalkEqualsTheOracleExports) {
    OSS_REQUIRE_HIVE_TOOLS();
    hive_folder folder;
    std::string path = folder.copy(GetParam());
    std::unique_ptr<file_reg> root = folder.open(GetParam(), true);
    ASSERT_TRUE(root);
    hive_map ours = walk_hive(*root);
    if (std::string(GetParam()) != "minimal.hive") {
        EXPECT_GT(ours.size(), 5u);
    }
    EXPECT_EQ(ours, hivex_export(path));
    EXPECT_EQ(reged_view(ours), reged_export(path));
}

INSTANTIATE_TEST_SUITE_P(Hives, SeedHive,
                         ::testing::Values("minimal.hive", "rich-lh.hive", "rich-lf.hive",
                                           "system.hive", "bcd.hive"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '.' || c == '-')
                                     c = '_';
                             return name;
                         });

std::string minimal_bytes() {
    return TestSupport::ReadFile(seed_hive("minimal.hive"));
}

void reseal(std::string& bytes) {
    auto* p = reinterpret_cast<uint8_t*>(bytes.data());
    hive::Put<uint32_t>(p, hive::base::kChecksum, hive::base::Checksum(p));
}

struct refusal_case {
    const char* what;
    void (*change)(std::string&);
    bool accepted;
};

const refusal_case kRefusals[] = {
    {"as made", [](std::string&) {}, true},
    {"length not a multiple of 4096", [](std::string& b) { b.push_back('\0'); }, false},
    {"checksum off", [](std::string& b) { b[508] ^= 1; }, false},
    {"sequence numbers differ",
     [](std::string& b) {
         b[4] = 7;
         reseal(b);
     },
     false},
    {"minor 0",
     [](std::string& b) {
         b[24] = 0;
         reseal(b);
     },
     false},
    {"minor 6",
     [](std::string& b) {
         b[24] = 6;
         reseal(b);
     },
     false},
    {"minor 1",
     [](std::string& b) {
         b[24] = 1;
         reseal(b);
     },
     true},
    {"major 2",
     [](std::string& b) {
         b[20] = 2;
         reseal(b);
     },
     false},
    {"signature",
     [](std::string& b) {
         b[0] = 'R';
         reseal(b);
     },
     false},
    {"format 2",
     [](std::string& b) {
         b[32] = 2;
         reseal(b);
     },
     false},
    {"root offset 0",
     [](std::string& b) {
         std::memset(&b[36], 0, 4);
         reseal(b);
     },
     false},
    {"bins length beyond the file",
     [](std::string& b) {
         b[41] = 0x20;
         reseal(b);
     },
     false},
    {"cut after the base block", [](std::string& b) { b.resize(4096); }, false},
};

TEST(FileRegOpen, RefusesDamagedBaseBlocks) {
    for (const refusal_case& c : kRefusals) {
        for (bool readOnly : {true, false}) {
            memory_dir dir;
            std::string bytes = minimal_bytes();
            ASSERT_EQ(bytes.size(), 8192u);
            c.change(bytes);
            dir.put(u"h", bytes);
            Common::Error why;
            std::unique_ptr<file_reg> root(file_reg::open(&dir, u"h", readOnly, &why));
            EXPECT_EQ(root != nullptr, c.accepted) << c.what << (readOnly ? " read-only" : "");
            // A refusal says why.
            EXPECT_EQ(why.GetCode() != 0, !c.accepted) << c.what;
            root.reset();
            EXPECT_EQ(dir.get(u"h"), bytes) << c.what << ": the file changed";
        }
    }
    memory_dir dir;
    Common::Error why;
    EXPECT_EQ(std::unique_ptr<file_reg>(file_reg::open(&dir, u"missing", true, &why)), nullptr);
    EXPECT_EQ(why.GetCode(), file_error::open);
}

TEST(FileRegOpen, ChecksumAvoidsZeroAndAllOnes) {
    uint8_t block[4096] = {};
    EXPECT_EQ(hive::base::Checksum(block), 1u);
    hive::Put<uint32_t>(block, 0, 0xFFFFFFFFu);
    EXPECT_EQ(hive::base::Checksum(block), 0xFFFFFFFEu);
    hive::Put<uint32_t>(block, 4, 0x0F);
    EXPECT_EQ(hive::base::Checksum(block), 0xFFFFFFF0u);
}

// Opening for writing leaves the file as it is until something is written back, also bytes
// past the bins length.
TEST(FileRegOpen, OpeningForWritingChangesNothing) {
    memory_dir dir;
    std::string bytes = minimal_bytes() + std::string(4096, 'x');
    dir.put(u"h", bytes);
    std::unique_ptr<file_reg> root(file_reg::open(&dir, u"h", false));
    ASSERT_TRUE(root);
    EXPECT_EQ(dir.get(u"h"), bytes);
    EXPECT_EQ(root->subkey_count(), 0u);
    root.reset();
    EXPECT_EQ(dir.get(u"h"), bytes);
    EXPECT_EQ(dir.store().writes, 0u);
}

class RichHive : public ::testing::Test {
protected:
    void SetUp() override {
        bytes_ = TestSupport::ReadFile(seed_hive("rich-lh.hive"));
        if (bytes_.empty())
            GTEST_SKIP() << "no seed hives (hivexregedit missing)";
        dir_.put(u"h", bytes_);
        root_.reset(file_reg::open(&dir_, u"h", true));
        ASSERT_TRUE(root_);
    }
    std::string bytes_;
    memory_dir dir_;
    std::unique_ptr<file_reg> root_;
};

TEST_F(RichHive, PathsAndNames) {
    std::unique_ptr<file_reg> a(root_->open_key(u"Software\\Vendor"));
    std::unique_ptr<file_reg> b(root_->open_key(u"software\\VENDOR\\"));
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_EQ(a->key_name(), u"Vendor");
    EXPECT_EQ(b->key_name(), u"Vendor");
    for (const char16_t* missing : {u"", static_cast<const char16_t*>(nullptr),
                                    u"Software\\\\Vendor", u"Software\\Nothing", u"\\"})
        EXPECT_EQ(std::unique_ptr<file_reg>(root_->open_key(missing)), nullptr);
    std::unique_ptr<file_reg> deep(
        root_->open_key(u"Software\\Vendor\\mixed case\\Deeper\\DEEPEST"));
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->get_string(u"X", u"none"), u"leaf");
    EXPECT_EQ(root_->subkey_count(), 2u);
    EXPECT_EQ(root_->subkey_name(0), u"Empty Key");
    EXPECT_EQ(root_->subkey_name(1), u"Software");
    EXPECT_EQ(root_->subkey_name(2), u"");
}

TEST_F(RichHive, ValuesByNameAndIndex) {
    std::unique_ptr<file_reg> v(root_->open_key(u"Software\\Vendor"));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->get_dword(u"dword", 7), 0x12345678u);
    EXPECT_EQ(v->get_dword(u"String", 7), 7u);  // a REG_SZ
    EXPECT_EQ(v->get_dword(u"Missing", 9), 9u);
    EXPECT_EQ(v->get_string(u"string", u"-"), u"hello world");
    EXPECT_EQ(v->get_string(u"NoZero", u"-"), u"ab");
    EXPECT_EQ(v->get_string(u"EmptyString", u"-"), u"");
    EXPECT_EQ(v->get_string(u"Dword", u"-"), u"-");
    EXPECT_EQ(v->get_string(u"", u"-"), u"default");

    uint8_t buffer[8];
    std::memset(buffer, 0xEE, sizeof buffer);
    uint32_t size = 8;
    uint32_t type = 99;
    EXPECT_FALSE(v->query_value(u"Missing", buffer, size, type));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(type, 0u);
    size = 2;
    EXPECT_FALSE(v->query_value(u"Binary3", buffer, size, type));
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(type, 3u);
    EXPECT_EQ(buffer[0], 0xEE);
    size = 8;
    EXPECT_TRUE(v->query_value(u"Binary3", buffer, size, type));
    EXPECT_EQ(hex_bytes(buffer, 3), "01,02,03");
    size = 5000;
    std::vector<uint8_t> large(5000);
    EXPECT_TRUE(v->query_value(u"Large", large.data(), size));
    EXPECT_EQ(large[4999], static_cast<uint8_t>(4999 * 7));

    uint64_t index = v->find_value_index(u"four");
    ASSERT_NE(index, ~0ull);
    EXPECT_EQ(v->value_name(static_cast<uint32_t>(index)), u"Four");
    std::vector<uint8_t> data;
    ASSERT_TRUE(v->read_value_by_index(index, data, size, type));
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(data.size(), 8u);
    EXPECT_EQ(hex_bytes(data.data(), 8), "aa,bb,cc,dd,00,00,00,00");
    EXPECT_EQ(v->find_value_index(u"nothing"), ~0ull);
    EXPECT_FALSE(v->read_value_by_index(v->value_count(), data, size, type));
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// The offset of the record of a key or value named name in the bytes of a hive.
size_t record_of(const std::string& bytes, const std::string& name, const char* tag,
                 size_t nameAt) {
    for (size_t at = bytes.find(name); at != std::string::npos; at = bytes.find(name, at + 1))
        if (at >= nameAt && bytes.compare(at - nameAt, 2, tag) == 0)
            return at - nameAt;
    return std::string::npos;
}

void put32(std::string& bytes, size_t at, uint32_t v) {
    hive::Put<uint32_t>(reinterpret_cast<uint8_t*>(bytes.data()), at, v);
}

TEST(FileRegDamage, CountsSizesAndListsAreCheckedAgainstTheirCells) {
    std::string original = TestSupport::ReadFile(seed_hive("rich-lh.hive"));
    if (original.empty())
        GTEST_SKIP() << "no seed hives";
    size_t vendor = record_of(original, "Vendor", "nk", 76);
    size_t software = record_of(original, "Software", "nk", 76);
    size_t large = record_of(original, "Large", "vk", 20);
    ASSERT_NE(vendor, std::string::npos);
    ASSERT_NE(software, std::string::npos);
    ASSERT_NE(large, std::string::npos);
    uint32_t softwareList =
        hive::Get<uint32_t>(reinterpret_cast<const uint8_t*>(original.data()), software + 28);
    size_t listAt = 4096 + 4 + softwareList;

    {  // A value count beyond the value list's cell: no value reads.
        std::string bytes = original;
        put32(bytes, vendor + 36, 100000);
        memory_dir dir;
        dir.put(u"h", bytes);
        std::unique_ptr<file_reg> root(file_reg::open(&dir, u"h", true));
        std::unique_ptr<file_reg> key(root->open_key(u"Software\\Vendor"));
        ASSERT_TRUE(key);
        EXPECT_EQ(key->value_name(0), u"");
        EXPECT_EQ(key->get_dword(u"Dword", 3), 3u);
        EXPECT_EQ(key->find_value_index(u"Dword"), ~0ull);
    }
    {  // Counts beyond the lists (a subkey count of 2^32 - 1 made a walk over the keys run for
       // hours): the counts are what the lists hold.
        std::string bytes = original;
        put32(bytes, software + 20, 0xFFFFFFFFu);
        put32(bytes, vendor + 36, 100000);
        memory_dir dir;
        dir.put(u"h", bytes);
        std::unique_ptr<file_reg> root(file_reg::open(&dir, u"h", true));
        std::unique_ptr<file_reg> software(root->open_key(u"Software"));
        std::unique_ptr<file_reg> vendorKey(root->open_key(u"Software\\Vendor"));
        ASSERT_TRUE(software && vendorKey);
        EXPECT_EQ(software->subkey_count(), 2u);
        (void)walk_hive(*root);
        EXPECT_EQ(vendorKey->value_count(), 0u);
    }
    {  // A data size beyond the data cell (as a big-data record has) is unreadable.
        std::string bytes = original;
        put32(bytes, large + 4, 20000);
        memory_dir dir;
        dir.put(u"h", bytes);
        std::unique_ptr<file_reg> root(file_reg::open(&dir, u"h", true));
        std::unique_ptr<file_reg> key(root->open_key(u"Software\\Vendor"));
        ASSERT_TRUE(key);
        std::vector<uint8_t> buffer(20000);
        uint32_t size = 20000;
        EXPECT_FALSE(key->query_value(u"Large", buffer.data(), size));
        std::vector<uint8_t> data;
        uint32_t type = 0;
        EXPECT_FALSE(key->read_value_by_index(key->find_value_index(u"Large"), data, size, type));
        EXPECT_EQ(key->get_dword(u"Dword", 3), 0x12345678u);
    }
    {  // An "ri" list that holds itself, and one that holds a leaf list twice.
        for (int variant = 0; variant < 2; ++variant) {
            std::string bytes = original;
            size_t many = record_of(original, "Many", "nk", 76);
            ASSERT_NE(many, std::string::npos);
            uint32_t leaf =
                hive::Get<uint32_t>(reinterpret_cast<const uint8_t*>(original.data()), many + 28);
            bytes[listAt] = 'r';
            bytes[listAt + 1] = 'i';
            put32(bytes, listAt + 4, variant == 0 ? softwareList : leaf);
            put32(bytes, listAt + 8, variant == 0 ? softwareList : leaf);
            memory_dir dir;
            dir.put(u"h", bytes);
            std::unique_ptr<file_reg> root(file_reg::open(&dir, u"h", true));
            std::unique_ptr<file_reg> key(root->open_key(u"Software"));
            ASSERT_TRUE(key);
            EXPECT_EQ(key->subkey_name(0), variant == 0 ? u"" : u"alpha") << variant;
            EXPECT_EQ(key->subkey_name(8), u"") << variant;
            EXPECT_EQ(std::unique_ptr<file_reg>(key->open_key(u"Vendor")), nullptr) << variant;
            (void)walk_hive(*root);
        }
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
