// Destination layouts of ext2 copies computed from the source's stored parameters (flag word
// 0x2800, no I/O): one group, the last group dropped, MinimizeSize, a new bytes-per-inode ratio,
// a new journal; the alignment shift of an overlapping destination on the source's disk; a
// partition beyond 2^32 blocks.
#include <gtest/gtest.h>

#include <string>

#include "fdisk/ver2/testing/memory_disk.h"
#include "resizer/base/testing/error_text.h"
#include "resizer/entries.h"
#include "resizer/ext2fs/ext2fs_processor.h"
#include "resizer/ext2fs/testing/ext2_images.h"
#include "resizer/fs_types.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using Testing::TextOf;

// The stored parameters of a checked source: 1 KiB blocks, 8192 bytes per inode, a few files.
class Ext2LayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mke2fs");
        RegisterExt2fsProcessor();
        RegisterExt3fsProcessor();
        TestSupport::ShellChecked("mkdir -p " + Testing::Quote(box.File("tree")) +
                                  " && head -c 100000 /dev/urandom > " +
                                  Testing::Quote(box.File("tree/data")));
        const std::string image =
            Testing::MakeExt2(box, "fs.img", 8 << 20,
                              "-I 128 -b 1024 -i 8192 -d " + Testing::Quote(box.File("tree")));
        disk = std::make_unique<Testing::ImageDisk>(image);
        source = disk->Record();
        const Common::Error error = CheckFileSystem(source);
        ASSERT_FALSE(error) << TextOf(error);
        used = source.InodeCount - source.FreeInodeCount;
        data = source.clustersNeeded[0];
    }

    PartitionParameters Calculate(uint64_t sectors, const FsOptions& options,
                                  Common::Error* error = nullptr) {
        PartitionParameters destination;
        destination.sectorSize = 512;
        destination.sectorCount = sectors;
        PartitionParameters stored = source;
        const Common::Error outcome = CalculateCopyParameters(destination, stored, options);
        if (error != nullptr) {
            *error = outcome;
        } else {
            EXPECT_FALSE(outcome) << TextOf(outcome);
        }
        return destination;
    }

    TestSupport::Sandbox box;
    std::unique_ptr<Testing::ImageDisk> disk;
    PartitionParameters source;
    uint64_t used = 0;
    uint64_t data = 0;
};

// Layouts worked out by hand from the rules: 1 KiB blocks, 8192 blocks per group, group 0 with
// superblock and one descriptor block, sparse copies. A destination without a disk may start
// anywhere, so one block less one sector is held back for the alignment.
TEST_F(Ext2LayoutTest, CopyLayoutsFollowTheGroupRules) {
    FsOptions options;
    options.FS = kFsExt2;
    struct Expected {
        const char* name;
        uint64_t sectors;
        uint64_t blocks;
        uint32_t inodes;
        uint64_t overhead;
    };
    const Expected cases[] = {
        // One group: inode table (4095 - 1) * 128 / 8192 = 63 blocks, 504 inodes.
        {"one group", 8192, 4095, 504, 1 + 2 + 63 + 2},
        // Three groups asked for, but the third would keep no data block: two groups.
        {"last group dropped", 2 * (2 * 8192 + 1 + 50) + 1, 2 * 8192 + 1, 2048,
         1 + 2 * (128 + 2) + 2 * 2},
        // Exactly two groups.
        {"two whole groups", 2 * (2 * 8192 + 1) + 1, 2 * 8192 + 1, 2048, 1 + 2 * (128 + 2) + 2 * 2},
    };
    for (const Expected& c : cases) {
        const PartitionParameters d = Calculate(c.sectors, options);
        EXPECT_EQ(d.fsType, kFsExt2) << c.name;
        EXPECT_EQ(d.blockCount, c.blocks) << c.name;
        EXPECT_EQ(d.InodeCount, c.inodes) << c.name;
        EXPECT_EQ(d.freeBlocks, c.blocks - c.overhead - data) << c.name;
        EXPECT_EQ(d.FreeInodeCount, c.inodes - used) << c.name;
        EXPECT_EQ(d.fsSize, 2 * c.blocks + 1) << c.name;
        EXPECT_LE(d.fsSize, c.sectors) << c.name;
        EXPECT_EQ(d.clustersNeeded[0], data) << c.name;
        EXPECT_EQ(d.fileCount, source.fileCount) << c.name;
    }
}

TEST_F(Ext2LayoutTest, MinimizeSizeLeavesNoFreeBlockAndSmallestInodeTables) {
    FsOptions options;
    options.FS = kFsExt2;
    options.MinimizeSize = true;
    const PartitionParameters d = Calculate(64 << 11, options);
    EXPECT_EQ(d.freeBlocks, 0u);
    // One group: overhead 1 + 2 (superblock, descriptors) + 2 bitmaps + the inode blocks needed.
    const uint64_t inodeBlocks = (used - 1) / 8 + 1;
    EXPECT_EQ(d.InodeCount, inodeBlocks * 8);
    EXPECT_EQ(d.blockCount, 1 + 2 + 2 + inodeBlocks + data);
    EXPECT_EQ(d.fsSize, 2 * d.blockCount + 1);
}

TEST_F(Ext2LayoutTest, BytesPerInodeOptionSetsTheInodeTables) {
    FsOptions options;
    options.FS = kFsExt2;
    options.BytesPerInode = 2048;
    const PartitionParameters d = Calculate(2 * (2 * 8192 + 1) + 1, options);
    EXPECT_EQ(d.InodeCount, 2u * 8192 * 128 / 2048 * 8);
    EXPECT_EQ(d.BytesPerInode, 2048u);
    EXPECT_EQ(d.freeBlocks, 2 * 8192 + 1 - (1 + 2 * (512 + 2) + 2 * 2) - data);
}

TEST_F(Ext2LayoutTest, Ext3DestinationGetsAJournalThatFits) {
    FsOptions options;
    options.FS = kFsExt3;
    // Small: the 1024-block journal with its five indirect blocks.
    PartitionParameters d = Calculate(8192, options);
    EXPECT_EQ(d.fsType, kFsExt3);
    EXPECT_EQ(d.JournalSize, 1024u);
    EXPECT_EQ(d.clustersNeeded[1], 1029u);
    EXPECT_EQ(d.clustersNeeded[0], data + 1029);
    // Above 0x7fff blocks: 4096 blocks where they fit.
    d = Calculate(2 * 40000 + 1, options);
    EXPECT_EQ(d.JournalSize, 4096u);
    EXPECT_EQ(d.clustersNeeded[1], 4096u + 17);  // single, double and 15 singles under it
}

TEST_F(Ext2LayoutTest, TooSmallDestinationIsResizeImpossible) {
    FsOptions options;
    options.FS = kFsExt2;
    Common::Error error;
    (void)Calculate(200, options, &error);
    EXPECT_EQ(error.GetCode(), 0x70008u) << TextOf(error);
    (void)Calculate(1, options, &error);
    EXPECT_EQ(error.GetCode(), 0x70007u) << TextOf(error);
    options.BlockSize = 8;  // 4 KiB blocks for a 1 KiB source
    (void)Calculate(1 << 15, options, &error);
    EXPECT_EQ(error.GetCode(), 0x70008u) << TextOf(error);
}

TEST_F(Ext2LayoutTest, NewFileSystemLayout) {
    FsOptions options;
    options.FS = kFsExt2;
    PartitionParameters destination;
    destination.sectorSize = 512;
    destination.sectorCount = 8192;
    const Common::Error error = CalculateFormatParameters(destination, options);
    ASSERT_FALSE(error) << TextOf(error);
    EXPECT_EQ(destination.blockSize, 2u);  // small partitions get 1 KiB blocks
    EXPECT_EQ(destination.InodeCount, 504u);
    EXPECT_EQ(destination.FreeInodeCount, 504u - 11);
    EXPECT_EQ(destination.clustersNeeded[0], 2u);
    EXPECT_EQ(destination.FSOptions, 0x46u);
    EXPECT_EQ(destination.directoryCount, 2u);
}

// A destination overlapping its source on one disk moves forward so that their blocks line up;
// with DisableFitting that is refused, and a source with bad blocks cannot be moved in place.
TEST(Ext2PlacementTest, OverlappingDestinationIsAlignedWithTheSource) {
    Fdisk::Testing::MemoryDisk disk(1 << 16);
    PartitionParameters stored;
    stored.sectorSize = 512;
    stored.fsSize = 20001;
    stored.blockSize = 2;
    stored.blockCount = 10000;
    stored.freeBlocks = 5000;
    stored.fsType = kFsExt2;
    stored.InodeCount = 2048;
    stored.FreeInodeCount = 2000;
    stored.BytesPerInode = 8192;
    stored.clustersNeeded[0] = 4000;
    stored.SafeShrinkSize = 10000;
    auto makeSource = [&](uint64_t bad) {
        auto source = std::make_unique<Ext2fsProcessor>();
        source->SetPlacement(&disk, 512, 3, 20001, nullptr, nullptr, nullptr);
        stored.badBlocks = bad;
        source->SetParameters(stored);
        return source;
    };
    FsOptions options;
    options.FS = kFsExt2;

    auto source = makeSource(0);
    Ext2fsProcessor destination;
    destination.SetPlacement(&disk, 512, 10000, 30000, nullptr, nullptr, nullptr);
    destination.CalculateParameters(options, source.get());
    EXPECT_EQ(destination.start, 10001u);
    EXPECT_EQ(destination.sectorCount, 29999u);
    EXPECT_EQ(destination.size % 2, 0u);

    Ext2fsProcessor aligned;
    aligned.SetPlacement(&disk, 512, 10001, 30000, nullptr, nullptr, nullptr);
    aligned.CalculateParameters(options, source.get());
    EXPECT_EQ(aligned.start, 10001u);
    EXPECT_EQ(aligned.sectorCount, 30000u);

    options.DisableFitting = true;
    Ext2fsProcessor refused;
    refused.SetPlacement(&disk, 512, 10000, 30000, nullptr, nullptr, nullptr);
    EXPECT_EQ(
        Testing::Raised([&] { refused.CalculateParameters(options, source.get()); }).GetCode(),
        0x70008u);

    auto withBadBlocks = makeSource(3);
    Ext2fsProcessor inPlace;
    inPlace.SetPlacement(&disk, 512, 10001, 30000, nullptr, nullptr, nullptr);
    EXPECT_EQ(Testing::Raised([&] {
                  inPlace.CalculateParameters(options, withBadBlocks.get());
              }).GetCode(),
              0x70023u);
}

// More than 2^32 blocks: the block count is the largest the superblock holds, not the size cut to
// 32 bits.
TEST(Ext2HugeLayoutTest, PartitionBeyond32BitBlockCountsGetsTheLargestCount) {
    RegisterExt2fsProcessor();
    FsOptions options;
    options.FS = kFsExt2;
    options.BlockSize = 8;
    options.BytesPerInode = 1 << 20;
    PartitionParameters destination;
    destination.sectorSize = 512;
    destination.sectorCount = (uint64_t{1} << 32) * 8 + (uint64_t{1} << 20) * 8;
    const Common::Error error = CalculateFormatParameters(destination, options);
    ASSERT_FALSE(error) << TextOf(error);
    EXPECT_EQ(destination.blockCount, 0xFFFFFFFFu);
    EXPECT_EQ(destination.fsSize, 0xFFFFFFFFull * 8 + 7);
    EXPECT_GT(destination.freeBlocks, 0xF0000000u);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
