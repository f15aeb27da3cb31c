// Block and inode allocation on mke2fs images shaped by debugfs: the search near a goal, the
// preallocation window, counts that disagree with the bitmaps, a full volume, runs across a group
// boundary, group choice for files and directories, and the flags a new inode inherits.
#include <gtest/gtest.h>

#include "common/file/file_errors.h"
#include "file/filesys/ext2/ext2_inode.h"
#include "file/filesys/ext2/ext2_super.h"
#include "file/filesys/ext2/testing/ext2_image.h"

namespace roziri_ext2 {
namespace {
namespace CORVALEN_UNIT {

using Ext2Testing::CodeOf;
using Ext2Testing::Ext2Image;

// One group of 8191 blocks of 1 KiB, its metadata in the first few blocks.
Ext2Image SmallVolume() {
    return Ext2Image("mkfs.ext2", "-b 1024 -N 16 -O ^resize_inode", 8 << 20);
}

TEST(Ext2AllocationTest, GoalInAFullWindowFallsToTheNextFreeByte) {
    Ext2Image image = SmallVolume();
    // Blocks 71-128 (bits 70-127 of group 0, whose first block is 1) in use, 129-136 free.
    (void)image.Debugfs("setb 71 58", true);
    auto device = image.OpenDevice();
    auto driver = Ext2Image::Mount(*device);
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->super().blockAllocator().AllocateBlock(71), 129u);
    // A free goal is taken as it is.
    EXPECT_EQ(driver->super().blockAllocator().AllocateBlock(300), 300u);
}

TEST(Ext2AllocationTest, RegularFilesPreallocateTheWindow) {
    Ext2Image image = SmallVolume();
    auto device = image.OpenDevice();
    auto driver = Ext2Image::Mount(*device);
    ASSERT_NE(driver, nullptr);
    ext2Super& super = driver->super();
    ASSERT_EQ(super.superblock().prealloc_blocks(), 0);
    const uint32_t freeBefore = super.superblock().free_blocks_count();
    uint32_t next = 0;
    uint32_t count = 0;
    const uint32_t first = super.blockAllocator().AllocateBlock(1000, &next, &count);
    EXPECT_EQ(first, 1000u);
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(next, 1001u);
    EXPECT_EQ(super.superblock().free_blocks_count(), freeBefore - 8);
    EXPECT_EQ(super.group(0).descriptor().free_blocks_count(), freeBefore - 8);
    EXPECT_EQ(super.blockAllocator().FreeBlocks(first, 8), 8u);
    EXPECT_EQ(super.superblock().free_blocks_count(), freeBefore);

    // A file's consecutive blocks come out of its preallocation.
    InodeRef root = super.GetInode(kRootInode);
    InodeRef file = super.inodeAllocator().NewInode(*root, 0);
    file->IncrementLinks();
    const std::string data(3 * 1024, 'x');
    ASSERT_EQ(file.AsFile()->Write(data.data(), 0, 3 * 1024), 3u * 1024);
    EXPECT_EQ(file->MapBlock(1), file->MapBlock(0) + 1);
    EXPECT_EQ(file->MapBlock(2), file->MapBlock(0) + 2);
    EXPECT_EQ(file->preallocationCount(), 5u);
    EXPECT_EQ(file->image().blocks(), 6u);  // three 1 KiB blocks in 512-byte units
}

TEST(Ext2AllocationTest, AFullVolumeReportsNoSpaceAndStaysClean) {
    Ext2Image image = SmallVolume();
    uint32_t number = 0;
    {
        auto device = image.OpenDevice();
        auto driver = Ext2Image::Mount(*device);
        ASSERT_NE(driver, nullptr);
        ext2Super& super = driver->super();
        InodeRef root = super.GetInode(kRootInode);
        InodeRef file = super.inodeAllocator().NewInode(*root, 0);
        file->IncrementLinks();
        number = file->number();
        const std::string chunk(64 * 1024, 'z');
        uint64_t position = 0;
        EXPECT_EQ(CodeOf([&] {
                      for (;;) {
                          const uint32_t done = file.AsFile()->Write(
                              chunk.data(), position, static_cast<uint32_t>(chunk.size()));
                          position += done;
                          ASSERT_NE(done, 0u);
                      }
                  }),
                  file_error::disk_full);
        EXPECT_EQ(super.superblock().free_blocks_count(), 0u);
        EXPECT_EQ(CodeOf([&] { (void)super.blockAllocator().AllocateBlock(0); }),
                  file_error::disk_full);
        EXPECT_EQ(super.superblock().free_blocks_count(), 0u);
        EXPECT_EQ(super.group(0).descriptor().free_blocks_count(), 0);
    }
    (void)image.Debugfs("ln <" + std::to_string(number) + "> full", true);
    std::string out;
    EXPECT_EQ(image.Fsck(&out), 0) << out;

    // Counts claiming free blocks the bitmap does not have: the second pass checks them.
    (void)image.Debugfs("set_bg 0 free_blocks_count 5", true);
    (void)image.Debugfs("ssv free_blocks_count 5", true);
    auto device = image.OpenDevice();
    auto driver = Ext2Image::Mount(*device);
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(CodeOf([&] { (void)driver->super().blockAllocator().AllocateBlock(0); }),
              file_error::corrupted);
}

TEST(Ext2AllocationTest, NoBlockPastTheVolumesEndIsHandedOut) {
    Ext2Image image = SmallVolume();
    // Group 0 spans blocks 1-8192 of a volume of 8192 blocks: its last bit stands for block 8192,
    // past the end. Clear that padding bit and count it as free, as a damaged volume might.
    const std::string bitmap = image.Bytes().substr(3 * 1024, 1024);
    image.Patch(3 * 1024 + 1023, std::string(1, static_cast<char>(bitmap[1023] & 0x7F)));
    auto header = image.Header();
    const uint32_t free = static_cast<uint32_t>(std::stoul(header["Free blocks"]));
    (void)image.Debugfs("set_bg 0 free_blocks_count " + std::to_string(free + 1), true);
    (void)image.Debugfs("ssv free_blocks_count " + std::to_string(free + 1), true);
    auto device = image.OpenDevice();
    auto driver = Ext2Image::Mount(*device);
    ASSERT_NE(driver, nullptr);
    uint32_t taken = 0;
    const uint32_t code = CodeOf([&] {
        for (;;) {
            const uint32_t block = driver->super().blockAllocator().AllocateBlock(0);
            ASSERT_LT(block, 8192u);
            ++taken;
        }
    });
    EXPECT_EQ(code, file_error::disk_full);
    EXPECT_EQ(taken, free);
}

TEST(Ext2AllocationTest, FreeingARunAcrossAGroupBoundaryFreesBothParts) {
    Ext2Image image("mkfs.ext2", "-b 1024 -O ^sparse_super,^resize_inode", 32 << 20);
    // Blocks 8190-8192 of group 0 and the three after them in group 1.
    (void)image.Debugfs("setb 8190 3", true);
    auto device = image.OpenDevice();
    auto driver = Ext2Image::Mount(*device);
    ASSERT_NE(driver, nullptr);
    ext2Super& super = driver->super();
    ASSERT_EQ(super.group(1).firstBlock(), 8193u);
    super.group(1).LoadBlockBitmap();
    ASSERT_TRUE(super.group(1).blockBitmap().Test(0));  // 8193: group 1's superblock copy
    const uint32_t free0 = super.group(0).descriptor().free_blocks_count();
    const uint32_t free1 = super.group(1).descriptor().free_blocks_count();
    EXPECT_EQ(super.blockAllocator().FreeBlocks(8191, 3), 3u);
    EXPECT_EQ(super.group(0).descriptor().free_blocks_count(), free0 + 2);
    EXPECT_EQ(super.group(1).descriptor().free_blocks_count(), free1 + 1);
    // Freeing what is free changes nothing and is refused.
    EXPECT_EQ(CodeOf([&] { (void)super.blockAllocator().FreeBlocks(8191, 1); }),
              file_error::corrupted);
    EXPECT_EQ(super.group(0).descriptor().free_blocks_count(), free0 + 2);
}

TEST(Ext2AllocationTest, GroupsForFilesAndDirectories) {
    Ext2Image image("mkfs.ext2", "-b 1024", 32 << 20);
    // The root's group has inodes but no free blocks: a file goes elsewhere by the doubling
    // steps, (0 + 2) % 4 + 1.
    (void)image.Debugfs("set_bg 0 free_blocks_count 0", true);
    auto device = image.OpenDevice();
    auto driver = Ext2Image::Mount(*device);
    ASSERT_NE(driver, nullptr);
    ext2Super& super = driver->super();
    ASSERT_EQ(super.groupCount(), 4u);
    InodeRef root = super.GetInode(kRootInode);
    EXPECT_EQ(super.inodeAllocator().FindGroupForFile(*root), 3u);
    for (int i = 0; i < 20; ++i) {
        const uint32_t g = super.inodeAllocator().FindGroupForDirectory(*root);
        ASSERT_LT(g, 4u);
        const GroupDescriptor& d = super.group(g).descriptor();
        EXPECT_GE(d.free_inodes_count(), super.superblock().free_inodes_count() / 4);
        EXPECT_GE(d.free_blocks_count(), super.superblock().free_blocks_count() / 4);
        EXPECT_NE(g, 0u);  // group 0 holds the two directories and has no free blocks
    }
    InodeRef directory = super.inodeAllocator().NewInode(*root, 128);
    uint32_t group = 0;
    uint32_t index = 0;
    directory->GroupOfInode(group, index);
    EXPECT_EQ(super.group(group).descriptor().used_dirs_count(), 1);
    EXPECT_EQ(directory->image().mode(), 040750);
    EXPECT_EQ(CodeOf([&] { (void)super.inodeAllocator().NewInode(*root, 7); }), 0u);
}

TEST(Ext2AllocationTest, NewInodesInheritTheParentsFlags) {
    const uint32_t parent = 0x10000 | 0x1000 | 0x20 | 0x10;
    EXPECT_EQ(ext2InodeAllocator::InheritedFlags(parent, kTypeSymlink | 0640), 0u);
    EXPECT_EQ(ext2InodeAllocator::InheritedFlags(parent, kTypeDirectory | 0750),
              0x10000u | 0x20 | 0x10);
    EXPECT_EQ(ext2InodeAllocator::InheritedFlags(parent, kTypeRegular | 0640), 0x20u | 0x10);
    struct Case {
        uint32_t type;
        uint16_t mode;
    };
    for (const Case& c : {Case{0, 0100640}, Case{1, 020640}, Case{2, 060640}, Case{3, 010640},
                          Case{4, 0140640}, Case{5, 0120640}, Case{128, 040750}, Case{9, 0}}) {
        EXPECT_EQ(ext2InodeAllocator::ModeOfType(c.type), c.mode) << c.type;
    }
}

TEST(Ext2AllocationTest, AnInodeInUseIsNotHandedOutAgain) {
    Ext2Image image = SmallVolume();
    // Inode 12 marked free in the bitmap while it still has a link.
    (void)image.Debugfs("write /dev/null victim", true);
    ASSERT_EQ(image.InodeOf("victim"), 12u);
    (void)image.Debugfs("freei <12>", true);
    auto device = image.OpenDevice();
    auto driver = Ext2Image::Mount(*device);
    ASSERT_NE(driver, nullptr);
    InodeRef root = driver->super().GetInode(kRootInode);
    EXPECT_EQ(CodeOf([&] { (void)driver->super().inodeAllocator().NewInode(*root, 0); }),
              file_error::corrupted);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace roziri_ext2
