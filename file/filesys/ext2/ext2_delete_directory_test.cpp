// Deleting a directory with everything under it: a tree made by debugfs of files, links, devices
// and nested directories goes with all its inodes and blocks (a file with a name outside keeps
// its data) and e2fsck -fn finds the volume clean; a failure deep in the tree raises 0x40008
// and leaves deleted what went before it, in the order files first, then subdirectories, both
// from the end of the listing; names that are no directory, a directory inside itself on a
// damaged volume and a subdirectory held by an operation are refused; the cached objects and
// paths of the deleted directories go too.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "common/file/file_errors.h"
#include "common/mutex.h"
#include "file/driver_objects.h"
#include "file/filesys/ext2/ext2_objects.h"
#include "file/filesys/ext2/testing/ext2_image.h"
#include "file/testing/counting_disk.h"

namespace roziri_ext2 {
namespace {
namespace CORVALEN_UNIT {

using Ext2Testing::CodeOf;
using Ext2Testing::ExpectClean;
using Ext2Testing::Ext2Image;

// The names of a directory, without "." and "..", in name order.
std::string Names(const Ext2Image& image, const std::string& dir) {
    std::string names;
    for (const auto& [name, inode] : image.Entries(dir)) {
        names += (names.empty() ? "" : " ") + name;
    }
    return names;
}

ext2DirectoryObj& Root(ext2Driver& driver) {
    return dynamic_cast<ext2DirectoryObj&>(driver.GetDirectory(0));
}

TEST(Ext2DeleteDirectoryTest, ATreeGoesWithAllItsInodesAndBlocksAndTheVolumeStaysClean) {
    Ext2Image image("mkfs.ext2", "-b 1024 -I 128", 8 << 20);
    image.box().WriteFile("big", Ext2Testing::Pattern(300 << 10, 7));
    image.box().WriteFile("kept", Ext2Testing::Pattern(5000, 3));
    (void)image.Debugfs("write " + image.box().File("kept") + " keep", true);
    const auto before = image.Header();
    const uint32_t keep = image.InodeOf("keep");
    // Files with indirect blocks, an attribute block, fast and slow links, devices, a FIFO, a
    // second name of a file outside the tree, and directories three levels deep.
    (void)image.DebugfsScript(
        "mkdir t\nmkdir t/a\nmkdir t/a/deep\nmkdir t/a/deep/er\nmkdir t/b\n"
        "cd /t\nwrite " +
            image.box().File("big") +
            " big\nwrite /dev/null empty\nsymlink fast /x\n"
            "symlink slow /" +
            std::string(200, 's') +
            "\nmknod pipe p\nmknod dev b 8 1\n"
            "ea_set big user.note " +
            std::string(300, 'n') + "\ncd /t/a\nwrite /dev/null f\nln <" + std::to_string(keep) +
            "> second\nsif <" + std::to_string(keep) + "> links_count 2\ncd /t/a/deep/er\nwrite " +
            image.box().File("big") + " copy\ncd /t/b\nmkdir empty\n",
        true);
    ExpectClean(image);
    ASSERT_EQ(Names(image, "/t"), "a b big dev empty fast pipe slow");
    {
        auto device = image.OpenDevice();
        auto driver = Ext2Image::Mount(*device);
        ASSERT_NE(driver, nullptr);
        EXPECT_EQ(CodeOf([&] { Root(*driver).DeleteDirectory(u"t"); }), 0u);
    }
    ExpectClean(image);
    EXPECT_EQ(Names(image, "/"), "keep lost+found");
    const auto after = image.Header();
    EXPECT_EQ(after.at("Free inodes"), before.at("Free inodes"));
    EXPECT_EQ(after.at("Free blocks"), before.at("Free blocks"));
    EXPECT_NE(image.Debugfs("stat /keep").find("Links: 1"), std::string::npos);
    EXPECT_EQ(image.Cat(keep), Ext2Testing::Pattern(5000, 3));
}

// t holds the files a, b, c and the directories d1 (with x) and d2 (with y); the block of d1
// cannot be read. Files go first and from the end (c, b, a), then d2, then d1 fails: all but d1
// and its file are gone, and the failure is 0x40008 with the read error as its reason.
TEST(Ext2DeleteDirectoryTest, AFailureDeepInTheTreeLeavesWhatWentBeforeItDeleted) {
    Ext2Image image("mkfs.ext2", "-b 1024", 8 << 20);
    (void)image.DebugfsScript(
        "mkdir t\ncd /t\nwrite /dev/null a\nwrite /dev/null b\n"
        "write /dev/null c\nmkdir d1\nmkdir d2\ncd /t/d1\n"
        "write /dev/null x\ncd /t/d2\nwrite /dev/null y\n",
        true);
    std::istringstream blocks(image.Debugfs("blocks /t/d1"));
    uint32_t d1Block = 0;
    ASSERT_TRUE(blocks >> d1Block);
    auto device = image.OpenDevice();
    FileTesting::CountingDisk failing(*device);
    Common::Error failure;
    {
        auto driver = Ext2Image::Mount(failing);
        ASSERT_NE(driver, nullptr);
        failing.FailRange(Fdisk::SimpleDisk::kRead, uint64_t{d1Block} * 2, 2);
        try {
            Root(*driver).DeleteDirectory(u"t");
        } catch (const Common::Error& error) {
            failure = error;
        }
        failing.ClearFailures();
    }
    EXPECT_EQ(failure.GetCode(), file_error::remove);
    bool readError = false;
    for (Common::Error cause = failure; cause; cause = cause.GetCause()) {
        readError = readError || cause.GetCode() == file_error::read;
    }
    EXPECT_TRUE(readError);
    ExpectClean(image);
    EXPECT_EQ(Names(image, "/t"), "d1");
    EXPECT_EQ(Names(image, "/t/d1"), "x");
}

struct Refused {
    const char* name;
    const char16_t* entry;
};

void PrintTo(const Refused& refused, std::ostream* out) {
    *out << refused.name;
}

class Ext2DeleteDirectoryRefuses : public ::testing::TestWithParam<Refused> {};

TEST_P(Ext2DeleteDirectoryRefuses, WithRemoveFailedAndChangesNothing) {
    Ext2Image image("mkfs.ext2", "-b 1024", 4 << 20);
    // "loop/inner/back" names "loop" again, as a damaged volume may.
    (void)image.DebugfsScript(
        "write /dev/null file\nmkdir loop\nmkdir loop/inner\n"
        "ln loop loop/inner/back\n",
        true);
    const std::string root = Names(image, "/");
    const std::string inner = Names(image, "/loop/inner");
    {
        auto device = image.OpenDevice();
        auto driver = Ext2Image::Mount(*device);
        ASSERT_NE(driver, nullptr);
        EXPECT_EQ(CodeOf([&] { Root(*driver).DeleteDirectory(GetParam().entry); }),
                  file_error::remove);
    }
    EXPECT_EQ(Names(image, "/"), root);
    EXPECT_EQ(Names(image, "/loop/inner"), inner);
}

INSTANTIATE_TEST_SUITE_P(Cases, Ext2DeleteDirectoryRefuses,
                         ::testing::Values(Refused{"AFile", u"file"}, Refused{"Missing", u"none"},
                                           Refused{"Dot", u"."}, Refused{"DotDot", u".."},
                                           Refused{"ADirectoryInsideItself", u"loop"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A subdirectory the cache holds for nobody goes with its cached paths; one an operation holds
// stops the deletion there.
TEST(Ext2DeleteDirectoryTest, CachedSubdirectoriesGoAndHeldOnesAreRefused) {
    Ext2Image image("mkfs.ext2", "-b 1024", 4 << 20);
    (void)image.DebugfsScript(
        "mkdir t\nmkdir t/a\nmkdir u\nmkdir u/held\ncd /u/held\n"
        "write /dev/null f\n",
        true);
    {
        auto device = image.OpenDevice();
        auto driver = Ext2Image::Mount(*device);
        ASSERT_NE(driver, nullptr);
        Common::MutexLock lock(driver->operation_lock());
        (void)driver->ResolvePath(u"/t/a");
        EXPECT_EQ(CodeOf([&] { Root(*driver).DeleteDirectory(u"t"); }), 0u);
        EXPECT_EQ(CodeOf([&] { (void)driver->ResolvePath(u"/t/a"); }), file_error::not_found);
        EXPECT_EQ(CodeOf([&] { (void)driver->ResolvePath(u"/t"); }), file_error::not_found);

        DirectoryHold hold(driver->ResolvePath(u"/u/held"));
        EXPECT_EQ(CodeOf([&] { Root(*driver).DeleteDirectory(u"u"); }), file_error::remove);
    }
    ExpectClean(image);
    EXPECT_EQ(Names(image, "/"), "lost+found u");
    EXPECT_EQ(Names(image, "/u"), "held");
    EXPECT_EQ(Names(image, "/u/held"), "");
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace roziri_ext2
