#include "common/file/windows_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/text.h"

namespace {
namespace CORVALEN_UNIT {

using TestSupport::U16;
using TestSupport::U8;

// A drive-letter directory that opens sub-directories by name only, recording what it was
// asked; everything else is not needed by these tests.
class test_dir : public windows_dir {
public:
    explicit test_dir(const std::string& path, std::vector<std::string>* opened = nullptr,
                      bool fail = false)
        : windows_dir(U16(path)), opened_(opened), fail_(fail) {}

    rio_dir* open_dir(const char16_t* name) override {
        if (opened_ != nullptr) {
            opened_->push_back(U8(name));
        }
        if (fail_) {
            set_error(1, file_error::open);
            return nullptr;
        }
        return new test_dir(U8(name));
    }

    ri_file* open_file(const char16_t*, bool) override { return nullptr; }
    ri_file* open_file_at(iterator*, bool) override { return nullptr; }
    ri_file* open_file_by_id(const file_identifier*, bool) override { return nullptr; }
    rio_dir* open_dir_at(iterator*) override { return nullptr; }
    iterator* list() override { return new root_iterator(); }
    iterator* find(const char16_t*) override { return nullptr; }
    iterator* find_by_id(const file_identifier*) override { return nullptr; }
    iterator* self_entry() override { return nullptr; }
    int relation(i_dir*) override { return 2; }
    int compare_ids(const file_identifier*, const file_identifier*) override { return 1; }
    ro_file* open_for_write(const char16_t*, bool) override { return nullptr; }
    ro_file* open_for_write_at(iterator*, bool) override { return nullptr; }
    ro_file* open_for_write_by_id(const file_identifier*, bool) override { return nullptr; }
    rio_file* open_read_write(const char16_t*, bool) override { return nullptr; }
    rio_file* open_read_write_at(iterator*, bool) override { return nullptr; }
    rio_file* open_read_write_by_id(const file_identifier*, bool) override { return nullptr; }
    rio_file* create_read_write(const char16_t*, uint32_t, const file_create_attributes*) override {
        return nullptr;
    }
    void remove_file(const char16_t*) override {}
    void rename(const char16_t*, const char16_t*) override {}
    void make_dir(const char16_t*, uint32_t) override {}
    void remove_dir(const char16_t*) override {}

private:
    std::vector<std::string>* opened_;
    bool fail_;
};

struct path_case {
    const char* base;
    const char* path;
    const char* expected;  // null: the path fails
};

TEST(WindowsDirTest, FullPathNormalisesDriveUncAndLongForms) {
    const std::string long255(255, 'n');
    const std::string long256(256, 'n');
    const std::string trimmedTo255 = long255 + ". .";
    const std::string c255 = "C:\\" + long255 + "\\";
    const path_case cases[] = {
        // Relative components against a directory.
        {"C:\\a\\", "x", "C:\\a\\x\\"},
        {"C:\\a\\", "x/y\\z", "C:\\a\\x\\y\\z\\"},
        {"C:\\a\\", ".\\x\\.\\", "C:\\a\\x\\"},
        {"C:\\a\\b\\", "..\\x", "C:\\a\\x\\"},
        {"C:\\a\\", "..", "C:\\"},
        // ".." above a drive root empties the path: the namespace of the drives; nothing can
        // follow it.
        {"C:\\", "..", ""},
        {"C:\\", "..\\x", nullptr},
        {"", "x", nullptr},
        // Drive letters.
        {"C:\\a\\", "d:foo", "D:\\foo\\"},
        {"C:\\a\\", "c:foo", "C:\\a\\foo\\"},
        {"C:\\a\\", "C:foo", "C:\\a\\foo\\"},
        {"C:\\a\\", "c:\\foo", "C:\\foo\\"},
        {"C:\\a\\", "e:", "E:\\"},
        {"", "c:foo", "C:\\foo\\"},
        // The root of the base.
        {"C:\\a\\b\\", "\\x", "C:\\x\\"},
        {"\\\\srv\\sh\\dir\\", "\\a", "\\\\srv\\sh\\a\\"},
        {"\\\\srv\\sh\\", "/a", "\\\\srv\\sh\\a\\"},
        {"C:", "\\a", nullptr},
        {"\\\\srv\\", "\\a", nullptr},
        // UNC and long forms.
        {"C:\\", "\\\\srv\\sh\\f", "\\\\srv\\sh\\f\\"},
        {"C:\\", "//srv/sh", "\\\\srv\\sh\\"},
        {"C:\\", "\\\\?\\UNC\\srv\\sh\\f", "\\\\srv\\sh\\f\\"},
        {"C:\\", "\\\\?\\unc/srv/sh", "\\\\srv\\sh\\"},
        {"C:\\", "\\\\?\\c:", "C:\\"},
        {"C:\\", "\\\\?\\d:\\x", "D:\\x\\"},
        {"C:\\", "\\\\?\\Volume1\\x", "\\\\?\\Volume1\\x\\"},
        {"C:\\", "\\\\?\\", nullptr},
        {"C:\\", "\\\\", nullptr},
        // Components: bad characters, trailing dots and spaces, length.
        {"C:\\", "abc. . .", "C:\\abc\\"},
        {"C:\\", "...", nullptr},
        {"C:\\", "a\\ \\b", nullptr},
        {"C:\\", "a*b", nullptr},
        {"C:\\", "a?b", nullptr},
        {"C:\\", "a\"b", nullptr},
        {"C:\\", "a<b", nullptr},
        {"C:\\", "a|b", nullptr},
        {"C:\\", "a\tb", nullptr},
        {"C:\\", "a\\b:c", nullptr},
        {"C:\\", long255.c_str(), c255.c_str()},
        {"C:\\", trimmedTo255.c_str(), c255.c_str()},
        {"C:\\", long256.c_str(), nullptr},
        {"C:\\", "", nullptr},
    };
    for (const path_case& c : cases) {
        const UString base = U16(c.base);
        UString result = u"untouched";
        const bool ok = windows_dir::full_path(base, U16(c.path).c_str(), result);
        if (c.expected == nullptr) {
            EXPECT_FALSE(ok) << c.base << " + " << c.path << " gave " << U8(result.c_str());
            EXPECT_EQ(result, u"untouched");
        } else {
            EXPECT_TRUE(ok) << c.base << " + " << c.path;
            EXPECT_EQ(U8(result.c_str()), c.expected) << c.base << " + " << c.path;
        }
    }
}

TEST(WindowsDirTest, DirectoryResolvesAgainstItsOwnPath) {
    test_dir dir("C:\\data\\");
    UString result;
    ASSERT_TRUE(dir.full_path(u"sub\\file.txt", result));
    EXPECT_EQ(result, u"C:\\data\\sub\\file.txt\\");
    EXPECT_EQ(UString(dir.path()), u"C:\\data\\");
    EXPECT_FALSE(dir.full_path(nullptr, result));
}

TEST(WindowsDirTest, NameValidity) {
    struct name_case {
        const char16_t* name;
        bool driveLevel;
        bool valid;
    };
    const name_case cases[] = {
        {u"...", false, false},
        {u" ", false, false},
        {u"", false, false},
        {u"a.b", false, true},
        {u". a", false, true},
        {u"a b", false, true},
        {u"a/b", false, false},
        {u"a\\b", false, false},
        {u"a:b", false, false},
        {u"a*", false, false},
        {u"a?", false, false},
        {u"a\"", false, false},
        {u"a<", false, false},
        {u"a>", false, false},
        {u"a|", false, false},
        {u"a\x1f", false, false},
        {u"\u00e9t\u00e9", false, true},
        {u"C:", true, true},
        {u"z:", true, true},
        {u"C:\\", true, false},
        {u"C", true, false},
        {u"1:", true, false},
        {u"ab", true, false},
    };
    for (const name_case& c : cases) {
        EXPECT_EQ(is_valid_name(c.name, c.driveLevel), c.valid)
            << U8(c.name) << " drive level " << c.driveLevel;
    }
}

TEST(WindowsDirTest, OpenPathDirSplitsAtTheLastSeparatorOrColon) {
    struct split_case {
        const char16_t* path;
        const char* opened;
        const char* rest;
    };
    const split_case cases[] = {
        {u"C:", "C:", ""},         {u"C:file", "C:", "file"},
        {u"a\\b/c", "a\\b/", "c"}, {u"\\\\srv\\sh\\x", "\\\\srv\\sh\\", "x"},
        {u"plain", ".", "plain"},
    };
    for (const split_case& c : cases) {
        std::vector<std::string> opened;
        test_dir dir("C:\\", &opened);
        const char16_t* path = c.path;
        std::unique_ptr<rio_dir> sub(dir.open_path_dir(&path));
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(opened, std::vector<std::string>{c.opened});
        EXPECT_EQ(U8(path), c.rest);
    }
    // A failed open leaves the pointer where it was.
    test_dir failing("C:\\", nullptr, true);
    const char16_t* path = u"x\\y";
    EXPECT_EQ(failing.open_path_dir(&path), nullptr);
    EXPECT_EQ(U8(path), "x\\y");
}

TEST(WindowsDirTest, OpenDirByIdUsesTheName) {
    std::vector<std::string> opened;
    test_dir dir("C:\\", &opened);
    const the_identifier id(u"Windows");
    std::unique_ptr<rio_dir> sub(dir.open_dir_by_id(&id));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(opened, std::vector<std::string>{"Windows"});
    EXPECT_EQ(dir.open_dir_by_id(nullptr), nullptr);
    EXPECT_EQ(dir.last_error().GetCode(), file_error::open);
}

TEST(WindowsDirTest, RootIteratorHasOneEntryAndNeverFails) {
    windows_dir::root_iterator entry;
    EXPECT_EQ(UString(entry.name()), u"");
    EXPECT_EQ(entry.type(), 0x8au);
    EXPECT_EQ(entry.size(), 0);
    EXPECT_EQ(entry.identifier(), nullptr);
    entry.next();
    EXPECT_TRUE(entry.ok());
    EXPECT_EQ(entry.type(), 0x8au);
}

}  // namespace CORVALEN_UNIT
}  // namespace
