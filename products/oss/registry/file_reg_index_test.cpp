// Edits over the list shapes of large hives: keys whose subkeys are listed by an "ri" list of
// "lh", "lf" or "li" leaf lists, or by one "li" list, and values held in big-data records. After
// each edit the oracles (hivexregedit --export, hivexsh, reged, hivexml) read the tree our reader
// reads, the hive opens again, and only the edited keys carry a new time stamp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "products/oss/registry/file_reg.h"
#include "products/oss/testing/hive_export.h"
#include "products/oss/testing/hive_fixture.h"
#include "tests/support/shell.h"

namespace {
namespace CORVALEN_UNIT {

using namespace oss_testing;
using oss::file_reg;

std::string entry(uint32_t type, const std::string& bytes) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%x:", type);
    return prefix + hex_bytes(bytes.data(), bytes.size());
}

std::string pattern(size_t size, int step) {
    std::string out(size, '\0');
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<char>(i * step + 1);
    return out;
}

std::string dword(uint32_t v) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>(v >> (8 * i));
    return out;
}

std::string upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The time stamp of every key as hivexml prints it, by key path.
std::map<std::string, std::string> mtimes(const std::string& path) {
    const std::string xml = TestSupport::ShellChecked("hivexml '" + path + "'");
    std::map<std::string, std::string> out;
    std::vector<std::string> stack;
    size_t at = 0;
    while ((at = xml.find('<', at)) != std::string::npos) {
        if (xml.compare(at, 11, "<node name=") == 0) {
            const size_t start = at + 12;
            const size_t end = xml.find('"', start);
            const bool root = xml.compare(end, 10, "\" root=\"1\"") == 0;
            const size_t close = xml.find('>', end);
            std::string name = xml.substr(start, end - start);
            stack.push_back(root ? std::string() : name);
            const bool empty = xml[close - 1] == '/';
            std::string key;
            for (size_t i = 1; i < stack.size(); ++i)
                key += "\\" + stack[i];
            if (key.empty())
                key = "\\";
            if (xml.compare(close + 1, 7, "<mtime>") == 0)
                out[key] = xml.substr(close + 8, xml.find('<', close + 8) - close - 8);
            if (empty)
                stack.pop_back();
            at = close;
        } else if (xml.compare(at, 7, "</node>") == 0) {
            stack.pop_back();
            ++at;
        } else {
            ++at;
        }
    }
    return out;
}

// The subkey names hivexsh lists under a key.
std::vector<std::string> hivexsh_ls(const std::string& path, const std::string& key) {
    std::string out =
        TestSupport::ShellChecked("printf 'cd %s\\nls\\n' '" + key + "' | hivexsh '" + path + "'");
    std::vector<std::string> names;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            names.push_back(line);
    return names;
}

// An edit of one hive: done on the hive and on the expected export; the keys whose own record
// it changes are named in touched.
struct Edit {
    const char* name;
    std::function<void(file_reg&, hive_map&, std::set<std::string>&)> run;
};

void add_keys(file_reg& root, hive_map& expected, std::set<std::string>& touched,
              const std::string& parent, const std::vector<std::string>& names) {
    std::unique_ptr<file_reg> key(root.open_key(UString(parent.begin(), parent.end()).c_str()));
    ASSERT_TRUE(key) << parent;
    for (const std::string& name : names) {
        std::unique_ptr<file_reg> made(key->create_key(UString(name.begin(), name.end()).c_str()));
        ASSERT_TRUE(made) << parent << "\\" << name;
        expected["\\" + parent + "\\" + name];
        touched.insert("\\" + parent + "\\" + name);
    }
    touched.insert("\\" + parent);
}

void delete_keys(file_reg& root, hive_map& expected, std::set<std::string>& touched,
                 const std::string& parent, const std::vector<std::string>& names) {
    std::unique_ptr<file_reg> key(root.open_key(UString(parent.begin(), parent.end()).c_str()));
    ASSERT_TRUE(key) << parent;
    for (const std::string& name : names) {
        // Deleted by its name in another case: 8-bit names compare ignoring case.
        const std::string asked = upper(name);
        ASSERT_TRUE(key->delete_key(UString(asked.begin(), asked.end()).c_str()))
            << parent << "\\" << name;
        ASSERT_EQ(expected.erase("\\" + parent + "\\" + name), 1u) << name;
        EXPECT_FALSE(key->delete_key(UString(name.begin(), name.end()).c_str())) << name;
    }
    touched.insert("\\" + parent);
}

std::vector<std::string> numbered(const char* prefix, int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i < to; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%s%02d", i % 2 ? "Key" : "key", i);
        out.push_back(std::string(prefix) + name);
    }
    return out;
}

std::vector<Edit> edits(bool bigData) {
    std::vector<Edit> out;
    for (const char* parent : {"RiLh", "RiLi", "Li"}) {
        const std::string p = parent;
        out.push_back({"add in the middle, first and last",
                       [p](file_reg& root, hive_map& e, std::set<std::string>& t) {
                           add_keys(root, e, t, p, {"key05a", "AAA first", "zzz last"});
                       }});
        out.push_back(
            {"delete from the middle, first and last",
             [p](file_reg& root, hive_map& e, std::set<std::string>& t) {
                 const int last = p == "Li" ? 11 : 39;
                 delete_keys(root, e, t, p, {"Key05", "key00", numbered("", last, last + 1)[0]});
             }});
        out.push_back({"delete every key of a leaf list, then add them back",
                       [p](file_reg& root, hive_map& e, std::set<std::string>& t) {
                           delete_keys(root, e, t, p, numbered("", 0, 8));
                           add_keys(root, e, t, p, numbered("", 0, 8));
                       }});
        out.push_back(
            {"delete every key", [p](file_reg& root, hive_map& e, std::set<std::string>& t) {
                 delete_keys(root, e, t, p, numbered("", 0, p == "Li" ? 12 : 40));
             }});
        out.push_back({"set and delete values of a subkey",
                       [p](file_reg& root, hive_map& e, std::set<std::string>& t) {
                           const std::string path = p + "\\Key03";
                           std::unique_ptr<file_reg> key(
                               root.open_key(UString(path.begin(), path.end()).c_str()));
                           ASSERT_TRUE(key);
                           ASSERT_TRUE(key->set_dword(u"N", 0x33));
                           ASSERT_TRUE(key->set_dword(u"More", 7));
                           ASSERT_TRUE(key->delete_value(u"More"));
                           e["\\" + path]["N"] = entry(4, dword(0x33));
                           t.insert("\\" + path);
                       }});
    }
    out.push_back({"600 keys split the leaf lists",
                   [](file_reg& root, hive_map& e, std::set<std::string>& t) {
                       std::vector<std::string> names;
                       for (int i = 0; i < 600; ++i)
                           names.push_back("key05-" + std::to_string(1000 + i));
                       add_keys(root, e, t, "RiLh", names);
                   }});
    if (bigData) {
        out.push_back({"big values written over, made and deleted",
                       [](file_reg& root, hive_map& e, std::set<std::string>& t) {
                           std::unique_ptr<file_reg> key(root.open_key(u"Big"));
                           ASSERT_TRUE(key);
                           const std::string larger = pattern(50000, 7);
                           const std::string huge = pattern(33000, 9);
                           const std::string whole = pattern(16344, 5);
                           ASSERT_TRUE(key->set_binary(u"Blob", larger.data(), 50000));
                           ASSERT_TRUE(key->set_binary(u"Edge", "tiny", 4));
                           ASSERT_TRUE(key->set_binary(u"Whole", whole.data(), 16344));
                           ASSERT_TRUE(key->set_binary(u"Huge", huge.data(), 33000));
                           ASSERT_TRUE(key->delete_value(u"Small"));
                           e["\\Big"]["Blob"] = entry(3, larger);
                           e["\\Big"]["Edge"] = entry(3, "tiny");
                           e["\\Big"]["Whole"] = entry(3, whole);
                           e["\\Big"]["Huge"] = entry(3, huge);
                           e["\\Big"].erase("Small");
                           t.insert("\\Big");
                       }});
    }
    return out;
}

class IndexedHive : public ::testing::TestWithParam<const char*> {};

TEST_P(IndexedHive, ReaderReadsWhatTheOraclesRead) {
    OSS_REQUIRE_HIVE_TOOLS();
    hive_folder folder;
    const std::string path = folder.copy(GetParam());
    std::unique_ptr<file_reg> root = folder.open(GetParam(), true);
    ASSERT_TRUE(root);
    const hive_map exported = hivex_export(path);
    EXPECT_EQ(walk_hive(*root), exported);
    EXPECT_EQ(reged_export(path), reged_view(exported));
    for (const char* parent : {"RiLh", "RiLi", "Li"}) {
        std::unique_ptr<file_reg> key(
            root->open_key(UString(parent, parent + std::strlen(parent)).c_str()));
        ASSERT_TRUE(key) << parent;
        for (const std::string& name : numbered("", 0, std::string(parent) == "Li" ? 12 : 40)) {
            std::unique_ptr<file_reg> sub(key->open_key(UString(name.begin(), name.end()).c_str()));
            ASSERT_TRUE(sub) << parent << "\\" << name;
        }
    }
}

TEST_P(IndexedHive, EditsReadAsTheOraclesReadThem) {
    OSS_REQUIRE_HIVE_TOOLS();
    const bool bigData = std::string(GetParam()) == "indexed.hive";
    for (const Edit& edit : edits(bigData)) {
        SCOPED_TRACE(edit.name);
        hive_folder folder;
        const std::string path = folder.copy(GetParam());
        hive_map expected = hivex_export(path);
        const auto stampsBefore = mtimes(path);
        std::set<std::string> touched;
        {
            std::unique_ptr<file_reg> root = folder.open(GetParam(), false);
            ASSERT_TRUE(root);
            edit.run(*root, expected, touched);
            if (HasFatalFailure())
                continue;  // each edit is judged on its own
            ASSERT_TRUE(root->close());
        }
        TestSupport::ShellChecked("hivexml '" + path + "' > /dev/null");
        EXPECT_EQ(hivex_export(path), expected);
        EXPECT_EQ(reged_export(path), reged_view(expected));
        std::unique_ptr<file_reg> root = folder.open(GetParam(), true);
        ASSERT_TRUE(root) << "the edited hive opens again";
        EXPECT_EQ(walk_hive(*root), expected);
        // hivexsh lists the same subkeys, and every list is in order (hivexsh sorts them
        // itself, so only our order is checked against the names upper-cased).
        for (const char* parent : {"RiLh", "RiLi", "Li"}) {
            std::unique_ptr<file_reg> key(
                root->open_key(UString(parent, parent + std::strlen(parent)).c_str()));
            ASSERT_TRUE(key);
            std::vector<std::string> ours;
            for (uint32_t i = 0; i < key->subkey_count(); ++i)
                ours.push_back(upper(utf8(key->subkey_name(i))));
            EXPECT_TRUE(std::is_sorted(ours.begin(), ours.end())) << parent;
            std::vector<std::string> listed = hivexsh_ls(path, std::string("\\") + parent);
            for (std::string& name : listed)
                name = upper(name);
            std::sort(listed.begin(), listed.end());
            EXPECT_EQ(listed, ours) << parent;
        }
        // Time stamps change on the edited keys only.
        const auto stampsAfter = mtimes(path);
        EXPECT_EQ(stampsAfter.size(), expected.size());
        for (const auto& [key, stamp] : stampsAfter) {
            auto was = stampsBefore.find(key);
            if (touched.count(key) != 0) {
                EXPECT_TRUE(was == stampsBefore.end() || was->second != stamp) << key;
            } else {
                EXPECT_TRUE(was != stampsBefore.end() && was->second == stamp) << key;
            }
        }
    }
}

// Data of more than one segment is written as a big-data record where the hive's version knows
// them (minor 4 and later: Windows reads such data only that way), as one cell in older hives.
TEST_P(IndexedHive, LargeDataTakesTheFormOfTheHiveVersion) {
    OSS_REQUIRE_HIVE_TOOLS();
    const bool bigData = std::string(GetParam()) == "indexed.hive";
    hive_folder folder;
    const std::string path = folder.copy(GetParam());
    const std::string huge = pattern(33000, 9);
    {
        std::unique_ptr<file_reg> root = folder.open(GetParam(), false);
        ASSERT_TRUE(root);
        std::unique_ptr<file_reg> key(root->open_key(u"Big"));
        ASSERT_TRUE(key);
        ASSERT_TRUE(key->set_binary(u"Huge", huge.data(), 33000));
        key.reset();
        ASSERT_TRUE(root->close());
    }
    const std::string bytes = folder.read(GetParam());
    const size_t name = bytes.rfind("Huge");
    ASSERT_NE(name, std::string::npos);
    ASSERT_EQ(bytes.substr(name - 20, 2), "vk");
    auto word = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
    };
    EXPECT_EQ(word(name - 16), 33000u);
    const size_t data = 4096 + 4 + word(name - 12);
    ASSERT_LT(data + 4, bytes.size());
    EXPECT_EQ(bytes.substr(data, 2) == "db", bigData);
    if (bigData) {
        EXPECT_EQ(word(data) & 0xFFFF0000u, 3u << 16) << "three segments";
    }
    EXPECT_EQ(hivex_export(path)["\\Big"]["Huge"], entry(3, huge));
}

INSTANTIATE_TEST_SUITE_P(Forms, IndexedHive, ::testing::Values("indexed.hive", "indexed-lf.hive"),
                         [](const auto& info) {
                             return std::string(info.param) == "indexed.hive" ? std::string("lh")
                                                                              : std::string("lf");
                         });

}  // namespace CORVALEN_UNIT
}  // namespace
