// Directory references with drive-letter syntax over the test driver's drive-letter volume
// (names compare without regard to ASCII case there).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/file/file_object.h"
#include "common/file/file_type.h"
#include "file/driver_path.h"
#include "file/driver_requests.h"
#include "file/testing/mounted_test_volume.h"
#include "tests/support/sandbox.h"
#include "tests/support/text.h"

namespace {
namespace CORVALEN_UNIT {

using FileTesting::MountedTestVolume;
using TestSupport::U16;
using TestSupport::U8;

FileTesting::MountOptions WindowsVolume() {
    FileTesting::MountOptions options;
    options.syntax = FileTesting::Syntax::kWindows;
    return options;
}

class WindowsDirReferenceTest : public ::testing::Test {
protected:
    // Takes ownership at once. A refused name gives an empty pointer, and the error is then read
    // from `from`.
    std::unique_ptr<rio_dir> Open(rio_dir& from, const char* name) {
        return std::unique_ptr<rio_dir>(from.open_dir(U16(name).c_str()));
    }

    // The order matters: the mount is built on the sandbox and the root comes from the mount, so
    // destruction in reverse releases the root first.
    TestSupport::Sandbox box;
    MountedTestVolume mount{box, WindowsVolume()};
    std::unique_ptr<rio_dir> root = mount.Root();
};

// The root keeps its single "/", while every other path here loses the separator at its end.
TEST(WindowsToInternal, DropsTheDriveAndTheTrailingSeparator) {
    EXPECT_EQ(U8(windows_to_internal(u"C:\\")), "/");
    EXPECT_EQ(U8(windows_to_internal(u"C:\\a\\")), "/a");
    EXPECT_EQ(U8(windows_to_internal(u"C:\\a\\b c\\")), "/a/b c");
    // Another drive, an empty path and a share have no internal form. The call must throw, so
    // reaching FAIL means that the path was accepted.
    for (const char16_t* other : {u"D:\\a\\", u"", u"\\\\server\\share\\"}) {
        try {
            (void)windows_to_internal(other);
            FAIL() << U8(other);
        } catch (const Common::Error& error) {
            EXPECT_EQ(error.GetCode(), file_error::open);
        }
    }
}

TEST_F(WindowsDirReferenceTest, NamesResolveAgainstTheNormalPath) {
    EXPECT_EQ(U8(root->path()), "C:\\");
    root->make_dir(u"Docs", 0);
    root->make_dir(u"docs\\Sub", 0);
    ASSERT_TRUE(root->ok());
    struct Case {
        const char* from;
        const char* name;
        const char* path;  // null: refused with open
    };
    const Case cases[] = {
        {"C:\\", "Docs", "C:\\Docs\\"},
        {"C:\\", "docs/sub/", "C:\\docs\\sub\\"},
        {"C:\\Docs\\", "..", "C:\\"},
        {"C:\\Docs\\", "\\x", "C:\\x\\"},
        {"C:\\Docs\\", "C:y", "C:\\Docs\\y\\"},
        {"C:\\Docs\\", "C:\\z", "C:\\z\\"},
        {"C:\\Docs\\", "trail. ", "C:\\Docs\\trail\\"},
        {"C:\\", "D:\\x", nullptr},
        {"C:\\", "a*b", nullptr},
        {"C:\\", "\\\\server\\share", nullptr},
        {"C:\\", "", nullptr},
    };
    for (const Case& c : cases) {
        std::unique_ptr<rio_dir> from(mount.driver().OpenDirectory(U16(c.from)));
        ASSERT_NE(from, nullptr) << c.from;
        std::unique_ptr<rio_dir> opened = Open(*from, c.name);
        if (c.path == nullptr) {
            EXPECT_EQ(opened, nullptr) << c.name;
            // No new reference exists after a refusal, so the code is left on the directory that
            // was asked.
            EXPECT_EQ(from->last_error().GetCode(), file_error::open) << c.name;
            continue;
        }
        ASSERT_NE(opened, nullptr) << c.name;
        EXPECT_EQ(U8(opened->path()), c.path) << c.from << " + " << c.name;
    }
    EXPECT_EQ(mount.driver().OpenDirectory(u"D:\\"), nullptr);
    std::unique_ptr<rio_dir> relative(mount.driver().OpenDirectory(u"docs\\sub"));
    EXPECT_EQ(U8(relative->path()), "C:\\docs\\sub\\");
    // The path text alone would not show that the directory exists. Listing it makes the driver
    // look up docs\sub, which must match Docs\Sub without regard to case.
    std::unique_ptr<i_dir::iterator> listing(relative->list());
    EXPECT_EQ(listing->last_error().GetCode(), file_error::end_of_file) << "found, and empty";
}

TEST_F(WindowsDirReferenceTest, FilesThroughDriveLetterPaths) {
    root->make_dir(u"Dir", 0);
    std::unique_ptr<o_file> made(root->create_file(u"dir\\File.TXT", 0, nullptr));
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(o_file::write_all(*made, "content", 7));
    // Closes the writer before the same file is opened for reading.
    made.reset();
    std::unique_ptr<rio_dir> dir = Open(*root, "DIR");
    std::unique_ptr<i_file> file(dir->open_file(u"file.txt"));
    ASSERT_NE(file, nullptr);
    char buffer[7];
    ASSERT_TRUE(i_file::read_all(*file, buffer, 7));
    // The buffer has no terminating zero, so the length is given.
    EXPECT_EQ(std::string(buffer, 7), "content");
    std::unique_ptr<i_dir::iterator> entry(dir->find(u"FILE.txt"));
    ASSERT_NE(entry, nullptr);
    // The entry reports the name it was created with, not the spelling used to find it.
    EXPECT_EQ(U8(entry->name()), "File.TXT");
    // find takes one name within the directory, so a separator, a parent step, a colon and an
    // empty name are all refused.
    for (const char16_t* bad : {u"x\\file.txt", u"..", u"a:b", u""}) {
        EXPECT_EQ(std::unique_ptr<i_dir::iterator>(dir->find(bad)), nullptr) << U8(bad);
        EXPECT_EQ(dir->last_error().GetCode(), file_error::open) << U8(bad);
    }
    std::unique_ptr<o_file> elsewhere(dir->create_file(u"D:\\file", 0, nullptr));
    EXPECT_EQ(elsewhere, nullptr);
    EXPECT_EQ(dir->last_error().GetCode(), file_error::open);
    dir->set_entry_value(u"file.txt", 0x23);
    ASSERT_TRUE(dir->ok());
    // Looked up anew, since `entry` was taken before the attributes changed.
    std::unique_ptr<i_dir::iterator> again(dir->find(u"file.txt"));
    EXPECT_EQ(again->attributes(), 0x23u);
    // set_entry_value refuses an empty name itself, before PlaceName is asked.
    dir->set_entry_value(u"", 1);
    EXPECT_EQ(dir->last_error().GetCode(), file_error::open);
}

TEST_F(WindowsDirReferenceTest, RelationsCompareNormalizedPaths) {
    root->make_dir(u"Abc", 0);
    root->make_dir(u"Abc\\Def", 0);
    root->make_dir(u"Abcd", 0);
    std::unique_ptr<rio_dir> abc = Open(*root, "Abc");
    std::unique_ptr<rio_dir> upper = Open(*root, "ABC");
    std::unique_ptr<rio_dir> def = Open(*root, "abc\\def");
    std::unique_ptr<rio_dir> abcd = Open(*root, "abcd");
    // The two references keep different spellings, "C:\Abc\" and "C:\ABC\"; they are equal only
    // after NormalizePath.
    EXPECT_EQ(abc->relation(upper.get()), 0);
    EXPECT_EQ(abc->relation(def.get()), 1);
    EXPECT_EQ(root->relation(def.get()), 1);
    // The relation runs one way: seen from the child, the shorter path of its parent counts as
    // unrelated.
    EXPECT_EQ(def->relation(abc.get()), 2);
    // "C:\Abc\" has 7 characters, and the seventh is a separator where "C:\Abcd\" has a "d".
    EXPECT_EQ(abc->relation(abcd.get()), 2) << "normal paths end in a separator";
    EXPECT_EQ(abc->relation(nullptr), 2);
    TestSupport::Sandbox other;
    MountedTestVolume second(other, WindowsVolume());
    std::unique_ptr<rio_dir> secondRoot = second.Root();
    // Both paths read "C:\", so only the comparison of the drivers can tell the roots apart.
    EXPECT_EQ(root->relation(secondRoot.get()), 2) << "another volume's C:\\ is not this one";
}

TEST_F(WindowsDirReferenceTest, TheRootsEntryLabelAndOwnEntries) {
    std::unique_ptr<i_dir::iterator> self(root->self_entry());
    // The root has no parent to hold an entry, so this name comes from RootSelfIterator and not
    // from the volume.
    EXPECT_EQ(U8(self->name()), "C:");
    EXPECT_EQ(self->type(), 131u);
    EXPECT_EQ(self->size(), 0);
    root->make_dir(u"Sub", 0);
    std::unique_ptr<rio_dir> sub = Open(*root, "sub");
    std::unique_ptr<i_dir::iterator> own(sub->self_entry());
    ASSERT_NE(own, nullptr);
    // The reference was opened as "sub", so the capital shows that the entry was read from the
    // parent directory.
    EXPECT_EQ(U8(own->name()), "Sub");
    char16_t label[16];
    root->volume_label(label, 16);
    EXPECT_EQ(U8(label), "TESTVOL");
    sub->volume_label(label, 16);
    // The buffer still held "TESTVOL" from the call before, so the zero shows that the refused
    // call emptied it.
    EXPECT_EQ(label[0], 0);
    EXPECT_EQ(sub->last_error().GetCode(), file_error::not_supported);
}

TEST_F(WindowsDirReferenceTest, ChangesAndTheVolumesOwnRequests) {
    root->make_dir(u"A", 0);
    root->make_dir(u"a\\B", 0);
    // The target lies inside the directory being renamed, which would make it its own descendant.
    root->rename(u"a", u"A\\b\\c");
    EXPECT_EQ(root->last_error().GetCode(), file_error::rename);
    // The leading separator places the target at the root, so B leaves A under a new name.
    // Removing MOVED afterwards confirms where it went.
    root->rename(u"a\\b", u"\\moved");
    EXPECT_TRUE(root->ok());
    root->remove_dir(u"MOVED");
    EXPECT_TRUE(root->ok());
    root->set_mode(u"a", 0644);
    EXPECT_EQ(root->last_error().GetCode(), file_error::not_supported) << "no POSIX modes here";

    // The temporary pointer closes the new file at once; only its entry is needed.
    std::unique_ptr<o_file>(root->create_file(u"a\\Long name.txt", 0, nullptr)).reset();
    std::unique_ptr<rio_dir> a = Open(*root, "a");
    ssfn_request names;
    names.long_name = u"long name.txt";
    names.short_name = u"LONGNA~1.TXT";
    a->control(&names);
    ASSERT_TRUE(a->ok());
    // Setting a short name must leave the driver's path cache empty.
    EXPECT_EQ(mount.driver().PathCacheSize(), 0u);
    std::unique_ptr<i_dir::iterator> entry(a->find(u"Long Name.txt"));
    EXPECT_EQ(U8(entry->alt_name()), "LONGNA~1.TXT");
    // The "?" fails is_valid_name, so the request is refused before SetShortName is reached.
    names.short_name = u"BAD?NAME";
    a->control(&names);
    EXPECT_EQ(a->take_error().GetCode(), file_error::rename);

    // "MKFF" reaches the driver only from the root.
    uint32_t mkff[4] = {control_tag("MKFF"), 0, 0, 0};
    a->control(mkff);
    EXPECT_EQ(a->take_error().GetCode(), file_error::not_supported);
    // The refusal comes from KindControl, before the driver is called, so the volume has counted
    // nothing.
    EXPECT_EQ(mount.volume().mkffRequests, 0u);
    root->control(mkff);
    // The root's request ends with the same code as the one from `a`, so the count is what proves
    // that it reached the driver.
    EXPECT_EQ(mount.volume().mkffRequests, 1u);
    EXPECT_EQ(root->take_error().GetCode(), file_error::not_supported) << "no FAT here";
}

}  // namespace CORVALEN_UNIT
}  // namespace
