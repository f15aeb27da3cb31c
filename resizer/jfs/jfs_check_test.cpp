// The check of JFS content the Linux kernel wrote (tests/fixtures/jfs-content): counts equal
// what find and stat said in the guest, free blocks what fsck.jfs says, and the used-block
// bitmap equals the on-disk block map.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "resizer/base/bitmap.h"
#include "resizer/base/error.h"
#include "resizer/base/testing/error_text.h"
#include "resizer/entries.h"
#include "resizer/fs_types.h"
#include "resizer/jfs/jfs_format.h"
#include "resizer/jfs/jfs_processor.h"
#include "resizer/jfs/testing/jfs_images.h"
#include "resizer/testing/image_tools.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using Testing::TextOf;

class JfsCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("fsck.jfs");
        RegisterJFSProcessor();
        image = Testing::UnpackJfsContent(box, "content.img");
    }
    TestSupport::Sandbox box;
    std::string image;
};

TEST_F(JfsCheckTest, CountsEqualTheGuestsAndFsck) {
    const auto guest = Testing::JfsContentCounts();
    ASSERT_FALSE(guest.empty());
    const std::string before = Testing::Md5Of(image);
    Testing::OpenedJfs opened(image);
    JFSProcessor& p = opened.processor;
    ASSERT_EQ(Testing::CheckFailure(p), "");
    EXPECT_EQ(p.checked, 1);
    EXPECT_EQ(p.regularFiles, guest.at("regular"));
    EXPECT_EQ(p.directories, guest.at("directories"));
    EXPECT_EQ(p.symlinks, guest.at("symlinks"));
    EXPECT_EQ(p.blockDevices, guest.at("blockdevices"));
    EXPECT_EQ(p.charDevices, guest.at("chardevices"));
    EXPECT_EQ(p.fifos, guest.at("fifos"));
    EXPECT_EQ(p.sockets, 0u);
    EXPECT_EQ(p.linkSum, guest.at("linksum"));
    EXPECT_EQ(p.fileBytes, guest.at("bytes"));
    // The content reaches below the roots: xtree pages, a dtree of several levels and an
    // index table outside its directory's inode.
    EXPECT_GT(p.treePages, 0u);
    EXPECT_GT(p.directoryPages, 2u);
    const Testing::JfsFsck fsck = Testing::RunJfsFsck(image);
    ASSERT_EQ(fsck.status, 0) << fsck.output;
    EXPECT_EQ(p.freeBlocks, fsck.counts.at("Free block count"));
    EXPECT_EQ(p.directories, fsck.counts.at("Directory count"));
    EXPECT_EQ(Testing::Md5Of(image), before);
}

TEST_F(JfsCheckTest, BitmapEqualsTheOnDiskMap) {
    Testing::OpenedJfs opened(image);
    JFSProcessor& p = opened.processor;
    p.ReadDiskMap();
    Bitmap disk;
    disk.Assign(p.DiskBlockBitmap);
    const uint32_t diskFree = static_cast<uint32_t>(p.freeBlocks);
    Bitmap bitmap;
    p.GetBitmap(bitmap);
    ASSERT_EQ(p.checked, 1);
    EXPECT_EQ(p.freeBlocks, diskFree);
    ASSERT_EQ(bitmap.Count(), disk.Count());
    uint32_t differences = 0;
    for (uint32_t i = 0; i < p.blockCount; ++i) {
        if (bitmap.Test(i) != disk.Test(i) && ++differences < 5) {
            ADD_FAILURE() << "block " << i << " differs";
        }
    }
    EXPECT_EQ(differences, 0u);
    // The journal is in use on both sides.
    EXPECT_TRUE(bitmap.Test(p.journalBlock));
    EXPECT_TRUE(bitmap.Test(p.journalBlock + p.journalBlocks - 1));
}

// Directories past 2048 entries (tests/fixtures/jfs-bigdir): their index tables outgrow the
// four pages the inode's tree root maps, and the tables' trees get pages of their own.
TEST_F(JfsCheckTest, DirectoriesWithIndexTreePagesPass) {
    const std::string big = Testing::UnpackJfsFixture(box, "jfs-bigdir", "bigdir.img");
    const auto guest = Testing::JfsFixtureCounts("jfs-bigdir");
    ASSERT_FALSE(guest.empty());
    const std::string before = Testing::Md5Of(big);
    Testing::OpenedJfs opened(big);
    JFSProcessor& p = opened.processor;
    ASSERT_EQ(Testing::CheckFailure(p), "");
    EXPECT_EQ(p.regularFiles, guest.at("regular"));
    EXPECT_EQ(p.directories, guest.at("directories"));
    EXPECT_EQ(p.symlinks, guest.at("symlinks"));
    EXPECT_EQ(p.linkSum, guest.at("linksum"));
    EXPECT_EQ(p.fileBytes, guest.at("bytes"));
    // The kernel's block counts of the directories (their dtree pages, index tables and the
    // tables' tree pages) add up to the directory pages the check found.
    uint64_t directoryBlocks = 0;
    uint32_t treed = 0;
    SectorBuffer extent(jfs::kInodeExtentBytes, 512);
    uint32_t dense = 0;
    for (const auto& [first, address] : p.ExtentByInode) {
        p.OverlayRead(address, p.BlocksPerExtent(), extent.Data());
        for (uint32_t i = 0; i < jfs::kInodesPerExtent; ++i, ++dense) {
            const jfs::InodeView inode{extent.Data() + i * jfs::kInodeBytes};
            const bool reserved =
                inode.number() < jfs::kReservedInodes && inode.number() != jfs::kRootInode;
            if (!p.InodeBitmap.Test(dense) || reserved ||
                (inode.mode() & jfs::kModeTypeMask) != jfs::kModeDirectory) {
                continue;
            }
            directoryBlocks += inode.blocks();
            const jfs::XtreeView index{inode.indexTable()};
            if (inode.nextIndex() >= 15 && (index.flags() & jfs::kTreeInternal) != 0) {
                ++treed;
            }
        }
    }
    EXPECT_EQ(treed, 5u);
    EXPECT_EQ(directoryBlocks, uint64_t{p.directoryPages} * p.BlocksPerPage());
    const Testing::JfsFsck fsck = Testing::RunJfsFsck(big);
    ASSERT_EQ(fsck.status, 0) << fsck.output;
    EXPECT_EQ(p.freeBlocks, fsck.counts.at("Free block count"));
    EXPECT_EQ(p.directories, fsck.counts.at("Directory count"));
    EXPECT_EQ(Testing::Md5Of(big), before);
}

TEST_F(JfsCheckTest, InodeNumbersMapToDenseIndexes) {
    Testing::OpenedJfs opened(image);
    JFSProcessor& p = opened.processor;
    ASSERT_EQ(Testing::CheckFailure(p), "");
    EXPECT_EQ(p.InoSrc2Used(2), 2);
    EXPECT_EQ(p.InoSrc2Used(33), 33);
    // Inodes of an extent that does not exist, and beyond the map.
    const uint32_t groupInodes = static_cast<uint32_t>(p.MapPages.size() - 1) * 4096;
    EXPECT_EQ(p.InoSrc2Used(groupInodes - 1), -1);
    EXPECT_THROW((void)p.InoSrc2Used(groupInodes), Common::Error);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
