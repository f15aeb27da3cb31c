// The mounter over a volume of the drivers (an ext2 and a FAT image behind the test stand-in of
// the volume-root seam) and over a posix_dir on the kernel's own mount of an ext2 image.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <memory>
#include <string>

#include "common/file/posix_dir.h"
#include "dirizu_zudivezed/control_requests.h"
#include "dirizu_zudivezed/mounter.h"
#include "dirizu_zudivezed/testing/move_volumes.h"
#include "dirizu_zudivezed/testing/test_volumes.h"
#include "tests/support/loop_device.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"

namespace dirizu_zudivezed {
namespace {
namespace CORVALEN_UNIT {

using RelocTesting::Fs;

// Runs Mounter against formatted ext2 and FAT images and against a directory of the host, covering
// path arithmetic, lookups, directory creation and the answers for a volume that cannot be opened.
// SetUp builds an 8 MiB ext2 image from a host tree holding a/file and registers it as volume 1,
// the number the shared mounter is built with. The mounter is constructed before SetUp registers
// that volume, so it is first used in the test bodies. A test that needs another volume registers
// it under its own number and builds its own Mounter.
class MounterTest : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mkfs.ext2");
        CORVALEN_REQUIRE_TOOL("debugfs");
        RelocTesting::Run("mkdir -p '" + box.File("tree/a") + "' && echo x > '" +
                          box.File("tree/a/file") + "'");
        image = box.File("ext2.img");
        RelocTesting::MakeVolume(Fs::kExt2, image, 8 << 20, box.File("tree"));
        volumes.AddImage(1, image);
    }

    // Members are destroyed in reverse order: the mounter goes first, then the volumes it reads
    // from, and last the sandbox that holds the image files.
    TestSupport::Sandbox box;
    RelocTesting::TestVolumes volumes;
    std::string image;
    Mounter mounter{1};
};

TEST_F(MounterTest, PathCases) {
    struct Split {
        const char16_t* path;
        const char16_t* dir;
        const char16_t* name;
    };
    // One trailing separator is ignored when the name is looked for, and the directory part keeps
    // its own: "a/b/" gives "a/" and "b", not "a/b/" and an empty name.
    for (const Split& c :
         {Split{u"a/b/", u"a/", u"b"}, Split{u"b", u"", u"b"}, Split{u"", u"", u""},
          Split{u"a/b/c", u"a/b/", u"c"}, Split{u"/top", u"/", u"top"}}) {
        // Both outputs start with junk, so a split that forgets to clear one fails: for "b" the
        // directory must become empty.
        UString dir = u"junk";
        UString name = u"junk";
        mounter.split_path(c.path, dir, name);
        EXPECT_EQ(dir, c.dir);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(mounter.parent_path(c.path), c.dir);
        EXPECT_EQ(mounter.last_component(c.path), c.name);
    }
    struct Separator {
        const char16_t* path;
        const char16_t* after;
    };
    // Adding a separator twice changes nothing, and the empty path becomes the root "/".
    for (const Separator& c :
         {Separator{u"", u"/"}, Separator{u"a", u"a/"}, Separator{u"a/", u"a/"}}) {
        UString path = c.path;
        mounter.add_separator(path);
        EXPECT_EQ(path, c.after);
    }
    struct Kind {
        const char16_t* path;
        uint32_t type;
    };
    for (const Kind& c : {Kind{u"missing", kMissingEntryType}, Kind{u"a", file_type_directory},
                          Kind{u"a/", file_type_directory}, Kind{u"a/file", file_type_regular},
                          Kind{u"a/missing", kMissingEntryType}}) {
        EXPECT_EQ(mounter.type(c.path), c.type);
    }
    EXPECT_TRUE(mounter.exists(u"a/", u"file"));
    EXPECT_FALSE(mounter.exists(u"a/", u"other"));
    EXPECT_EQ(mounter.full_path(u"a/file"), u"/a/file");
    // The explicit length 3 keeps the embedded null in the last string; taken from the pointer
    // alone, the text would end after x.
    for (const UString& bad :
         {UString(), UString(u"."), UString(u".."), UString(u"x/y"), UString(u"x\0y", 3)}) {
        EXPECT_FALSE(mounter.is_plain_name(bad));
    }
    // A backslash is an ordinary character here, because the separator of this ext2 volume is '/'.
    EXPECT_TRUE(mounter.is_plain_name(u"x\\y"));
}

TEST_F(MounterTest, CreateDirectoriesSkipsEmptyComponentsAndKeepsWhatExists) {
    // The leading, doubled and trailing separators add no components, so this makes just x and
    // x/y.
    std::unique_ptr<rio_dir> made(mounter.create_directories(u"/x//y/"));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->ok());
    std::unique_ptr<rio_dir> again(mounter.create_directories(u"a/"));
    ASSERT_NE(again, nullptr);
    // A file in the way is no directory.
    std::unique_ptr<rio_dir> blocked(mounter.create_directories(u"a/file/z"));
    EXPECT_EQ(blocked, nullptr);
    // The directory handles go before the mounter is closed, and it is closed before the image is
    // read from outside, so the checks below see the finished volume.
    made.reset();
    again.reset();
    mounter.close();
    EXPECT_NE(RelocTesting::Ext2Stat(image, "x/y").find("Type: directory"), std::string::npos);
    EXPECT_NE(RelocTesting::Ext2Stat(image, "a/file").find("Type: regular"), std::string::npos);
    EXPECT_TRUE(RelocTesting::FsckClean(Fs::kExt2, image));
}

TEST_F(MounterTest, AnEmptyPathOpensAFreshHandleOnTheRoot) {
    std::unique_ptr<rio_dir> first(mounter.open_directory(u""));
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first.get(), mounter.open_root());
    // The caller owns this handle, while open_root returns one the mounter keeps. Deleting the
    // first must leave the mounter able to open the root again and look up entries.
    first.reset();
    std::unique_ptr<rio_dir> second(mounter.open_directory(u""));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(mounter.type(u"a"), file_type_directory);
}

TEST_F(MounterTest, AVolumeThatCannotBeOpenedGivesNothing) {
    // No volume 99 is registered. Every call must still return its empty answer: null, false,
    // kMissingEntryType, an empty path or 0.
    Mounter missing(99);
    EXPECT_EQ(missing.open_root(), nullptr);
    EXPECT_FALSE(missing.is_driver_volume());
    EXPECT_FALSE(missing.exists(u"a"));
    EXPECT_EQ(missing.type(u"a"), kMissingEntryType);
    EXPECT_EQ(missing.open_directory(u""), nullptr);
    EXPECT_EQ(missing.create_directories(u"a/b"), nullptr);
    EXPECT_EQ(missing.open_file(u"a"), nullptr);
    EXPECT_EQ(missing.full_path(u"a"), u"");
    EXPECT_EQ(missing.free_space(), 0u);
}

TEST_F(MounterTest, DriverRootsAreDriverVolumes) {
    EXPECT_TRUE(mounter.is_driver_volume());
    EXPECT_EQ(mounter.separator(), u'/');
    CORVALEN_REQUIRE_TOOL("mkfs.fat");
    const std::string fat = box.File("fat.img");
    RelocTesting::MakeVolume(Fs::kFat, fat, 8 << 20, "");
    volumes.AddImage(2, fat);
    Mounter onFat(2);
    EXPECT_TRUE(onFat.is_driver_volume());
    EXPECT_EQ(onFat.separator(), u'\\');
    // The volume has 8 MiB in all; the bound of 7 MiB leaves room for the file system's own
    // tables.
    EXPECT_GT(onFat.free_space(), 7u << 20);
}

// The kernel's mount lives in a mount namespace of this test process alone, so it goes with the
// process however the test ends; the loop device clears itself with its last user.
TEST_F(MounterTest, APosixDirectoryIsNoDriverVolumeAndNamesItsDevice) {
    // Unsharing alone is not enough: where "/" is a shared mount, a new mount would still spread
    // to the host's namespace. Making the whole tree private stops that.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        GTEST_SKIP() << "no mount namespace here";
    }
    TestSupport::AttachedLoop loop(image);
    if (loop.device().empty()) {
        GTEST_SKIP() << "no loop device: " << loop.error();
    }
    const std::string mnt = box.File("mnt");
    box.MakeDir("mnt");
    int status = 0;
    const std::string out =
        RelocTesting::Run("mount -t ext2 '" + loop.device() + "' '" + mnt + "'", &status);
    if (status != 0) {
        GTEST_SKIP() << "mounting is not permitted here: " << out;
    }
    // The path is captured by value because the volumes member outlives this local string.
    volumes.AddRoot(3, [mnt] { return new posix_dir(mnt); });
    Mounter onHost(3);
    EXPECT_FALSE(onHost.is_driver_volume());
    EXPECT_EQ(onHost.type(u"a/file"), file_type_regular);
    GetVolumeDeviceRequest request;
    onHost.open_root()->control(&request);
    EXPECT_TRUE(onHost.open_root()->ok());
    EXPECT_EQ(request.volume, 0u);
    // mountpoint prints the device as major:minor, for example 7:0; the newline is cut off so that
    // the strings compare equal.
    const std::string numbers = RelocTesting::Run("mountpoint -d '" + mnt + "' | tr -d '\\n'");
    EXPECT_EQ(std::to_string(request.major) + ":" + std::to_string(request.minor), numbers);
    // An open handle on the mounted directory would keep the mount busy, so the mounter is closed
    // before umount.
    onHost.close();
    RelocTesting::Run("umount '" + mnt + "'");
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace dirizu_zudivezed
