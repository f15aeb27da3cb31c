// The writes of an ext2 source outside a copy: the superblock and descriptor copies of every
// group that keeps them (UpdateBootSector), the volume label in the superblock on 512- and
// 4096-byte sectors, and the stored parameters taken back by SetParameters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fdisk/ver2/testing/open_image.h"
#include "resizer/base/testing/error_text.h"
#include "resizer/entries.h"
#include "resizer/ext2fs/ext2fs_processor.h"
#include "resizer/ext2fs/testing/ext2_images.h"
#include "resizer/fs_types.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using Testing::TextOf;

class Ext2BootTest : public ::testing::Test {
protected:
    // Both processors are registered before each test, because the tests run the public entries,
    // which work through registered processors.
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mke2fs");
        CORVALEN_REQUIRE_TOOL("e2fsck");
        RegisterExt2fsProcessor();
        RegisterExt3fsProcessor();
    }
    TestSupport::Sandbox box;
};

// One image layout; groupsWithCopies names the groups after group 0 that must hold a superblock
// and descriptor copy.
struct CopyCase {
    const char* arguments;
    uint64_t bytes;
    uint32_t blockBytes;
    std::vector<uint32_t> groupsWithCopies;
};

// The copies of groups 1 and later are wiped, then rewritten from the primary superblock and
// descriptor table, each with its own group number.
TEST_F(Ext2BootTest, UpdateBootSectorRewritesEveryCopy) {
    // Groups of 8192 blocks of 1024 bytes are 8 MiB, so 48 MiB gives groups 0 to 5, and
    // sparse_super keeps copies in 1, 3 and 5. Without it all of groups 1 to 3 of the 32 MiB image
    // have one. In the last case 6144 blocks in groups of 1024 give 6 groups again.
    const CopyCase cases[] = {
        {"-b 1024", 48 << 20, 1024, {1, 3, 5}},
        {"-b 1024 -O ^sparse_super,^resize_inode", 32 << 20, 1024, {1, 2, 3}},
        {"-b 4096 -g 1024 -N 512", 24 << 20, 4096, {1, 3, 5}},
    };
    for (const CopyCase& c : cases) {
        const std::string image =
            Testing::MakeExt2(box, "fs.img", c.bytes, std::string("-I 128 ") + c.arguments);
        Testing::ImageDisk disk(image);
        PartitionParameters record = disk.Record();
        // Fills the record with the parameters that UpdatePartitionBootSector later opens the
        // partition from.
        ASSERT_FALSE(CheckFileSystem(record)) << c.arguments;
        // A separate processor reads the superblock just to learn the group layout, so the offsets
        // below need not be written out for each case.
        Ext2fsProcessor layout;
        layout.SetPlacement(disk.disk.get(), 512, 0, record.sectorCount, nullptr, nullptr, nullptr);
        layout.ReadSuperblock();
        const uint32_t first = layout.firstDataBlock;
        const uint32_t perGroup = layout.blocksPerGroup;
        const uint32_t copyBlocks = layout.descriptorBlocks + 1;
        // The primary superblock lies at byte 1024 whatever the block size. The table starts in
        // the block after it: byte 2048 with 1024-byte blocks (first is 1), byte 4096 with
        // 4096-byte blocks (first is 0).
        const std::vector<uint8_t> primarySuper = Testing::ReadBytes(image, 1024, 1024);
        const std::vector<uint8_t> primaryTable =
            Testing::ReadBytes(image, uint64_t{first + 1} * c.blockBytes,
                               uint64_t{layout.descriptorBlocks} * c.blockBytes);
        for (const uint32_t g : c.groupsWithCopies) {
            // For group 3 with 1024-byte blocks this is (3 * 8192 + 1) * 1024 = 25166848. The
            // zeros make a copy that is not rewritten fail the comparison.
            Testing::PatchBytes(image, (uint64_t{g} * perGroup + first) * c.blockBytes,
                                std::vector<uint8_t>(uint64_t{copyBlocks} * c.blockBytes, 0));
        }
        FsOptions options;
        options.FS = kFsExt2;
        const Common::Error error = UpdatePartitionBootSector(record, options);
        ASSERT_FALSE(error) << c.arguments << ": " << TextOf(error);
        for (const uint32_t g : c.groupsWithCopies) {
            const uint64_t at = (uint64_t{g} * perGroup + first) * c.blockBytes;
            std::vector<uint8_t> expected = primarySuper;
            // Bytes 90 and 91 hold the superblock's own group number in little-endian order, the
            // one field in which a copy differs from the primary here.
            expected[90] = static_cast<uint8_t>(g);
            expected[91] = 0;
            EXPECT_EQ(Testing::ReadBytes(image, at, 1024), expected)
                << c.arguments << " group " << g;
            EXPECT_EQ(Testing::ReadBytes(image, at + c.blockBytes, primaryTable.size()),
                      primaryTable)
                << c.arguments << " group " << g;
        }
        const Testing::FsckCounts fsck = Testing::RunFsck(image);
        EXPECT_EQ(fsck.status, 0) << fsck.output;
    }
}

// With meta block groups each group of 32 keeps its descriptor block in its first group and
// copies in its second and last; superblock copies stand alone.
TEST_F(Ext2BootTest, UpdateBootSectorRewritesMetaGroupCopies) {
    // 300 MiB in blocks of 1024 bytes make 38 groups. One descriptor block holds 32 descriptors of
    // 32 bytes, so there are two meta groups, starting at groups 0 and 32.
    const std::string image = Testing::MakeExt2(box, "meta.img", uint64_t{300} << 20,
                                                "-I 128 -b 1024 -O meta_bg,^resize_inode");
    Testing::ImageDisk disk(image);
    PartitionParameters record = disk.Record();
    ASSERT_FALSE(CheckFileSystem(record));
    const auto blockAt = [&](uint64_t block) {
        return Testing::ReadBytes(image, block * 1024, 1024);
    };
    // The 1 is the first data block of a file system with 1024-byte blocks: group 1 starts at
    // block 8193.
    const auto groupStart = [](uint64_t g) { return g * 8192 + 1; };
    const std::vector<uint8_t> primarySuper = blockAt(1);
    // Group 0 has its superblock in block 1, so its descriptor block is block 2. Group 32 has no
    // superblock copy, and its descriptor block comes first.
    const std::vector<uint8_t> firstMeta = blockAt(2);
    const std::vector<uint8_t> secondMeta = blockAt(groupStart(32));
    const std::vector<uint8_t> zeros(1024, 0);
    // Superblock and descriptor copies of groups 1, 3, 25 (a power of 5), 31 and 33.
    for (const uint64_t block : {groupStart(1), groupStart(1) + 1, groupStart(3), groupStart(25),
                                 groupStart(31), groupStart(33)}) {
        Testing::PatchBytes(image, block * 1024, zeros);
    }
    FsOptions options;
    options.FS = kFsExt2;
    const Common::Error error = UpdatePartitionBootSector(record, options);
    ASSERT_FALSE(error) << TextOf(error);
    for (const uint64_t g : {1u, 3u, 25u}) {
        std::vector<uint8_t> expected = primarySuper;
        expected[90] = static_cast<uint8_t>(g);
        EXPECT_EQ(blockAt(groupStart(g)), expected) << g;
    }
    // Group 1 also holds a superblock copy, which pushes the descriptor copy to its second block;
    // groups 31 and 33 hold none, so theirs is the first block.
    EXPECT_EQ(blockAt(groupStart(1) + 1), firstMeta);
    EXPECT_EQ(blockAt(groupStart(31)), firstMeta);
    EXPECT_EQ(blockAt(groupStart(33)), secondMeta);
    const Testing::FsckCounts fsck = Testing::RunFsck(image);
    EXPECT_EQ(fsck.status, 0) << fsck.output;
}

TEST_F(Ext2BootTest, VolumeLabelIsWrittenIntoTheSuperblockOnly) {
    // With 4096-byte sectors the superblock begins in the middle of sector 0, so writing the label
    // must preserve the other bytes of that sector.
    for (const uint32_t sectorSize : {512u, 4096u}) {
        const std::string image =
            Testing::MakeExt2(box, "label.img", 8 << 20, "-I 128 -b 4096 -L before");
        const std::vector<uint8_t> original = Testing::ReadBytes(image, 0, 8 << 20);
        Fdisk::Error openError;
        std::unique_ptr<Fdisk::ImageFileDisk> disk =
            Fdisk::Testing::OpenImage(image, openError, sectorSize);
        ASSERT_TRUE(disk != nullptr);
        PartitionParameters record;
        record.disk = disk.get();
        record.sectorSize = sectorSize;
        record.sectorCount = disk->GetLastSector() + 1;
        // No check has filled this record, so the candidates are set by hand: bits 4 and 5 for the
        // two ext processors.
        record.candidateTypes = (1 << 4) | (1 << 5);
        FsOptions options;
        options.SetVolumeLabel = true;
        // Longer than the 16 bytes the superblock has for a name, so only "a much longer la" may
        // remain, both in the record and on disk.
        std::strcpy(options.VolumeLabel, "a much longer label text");
        // Starts at a value other than 0 and 1, so that reading 0 afterwards proves the byte was
        // cleared.
        uint8_t damaged = 9;
        const Common::Error error = ChangeVolumeLabel(record, options, &damaged);
        ASSERT_FALSE(error) << TextOf(error);
        EXPECT_EQ(damaged, 0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.volumeLabel)),
                  "a much longer la");
        // Closes the image before e2label opens the same file.
        disk.reset();
        std::string label;
        TestSupport::Shell(TestSupport::ToolCommand("e2label " + Testing::Quote(image)), &label);
        EXPECT_EQ(label, "a much longer la\n") << sectorSize;
        std::vector<uint8_t> now = Testing::ReadBytes(image, 0, 8 << 20);
        // The name takes 16 bytes at offset 120 of the superblock, which is bytes 1144 to 1159 of
        // the image. With the old name put back there, the whole image must equal the original.
        for (uint32_t i = 1024 + 120; i < 1024 + 136; ++i) {
            now[i] = original[i];
        }
        EXPECT_TRUE(now == original)
            << "bytes besides the volume name changed, sector size " << sectorSize;
    }
}

TEST_F(Ext2BootTest, StoredParametersComeBackThroughSetParameters) {
    const std::string image = Testing::MakeExt2(box, "fs.img", 16 << 20, "-I 128 -b 2048 -t ext3");
    Testing::ImageDisk disk(image);
    PartitionParameters record = disk.Record();
    ASSERT_FALSE(CheckFileSystem(record));
    // This processor gets no disk or placement, so what GetParameters returns can come only from
    // the stored record.
    Ext3fsProcessor stored;
    stored.SetParameters(record);
    PartitionParameters again;
    stored.GetParameters(again);
    EXPECT_EQ(again.fsType, kFsExt3);
    EXPECT_EQ(again.FSOptions, record.FSOptions);
    EXPECT_EQ(again.InodeCount, record.InodeCount);
    EXPECT_EQ(again.BytesPerInode, record.BytesPerInode);
    EXPECT_EQ(again.FreeInodeCount, record.FreeInodeCount);
    EXPECT_EQ(again.JournalSize, record.JournalSize);
    EXPECT_EQ(again.SafeShrinkSize, record.SafeShrinkSize);
    EXPECT_EQ(again.clustersNeeded[0], record.clustersNeeded[0]);
    EXPECT_EQ(again.clustersNeeded[1], record.clustersNeeded[1]);
    // Fixed values guard against both records agreeing merely because a field was never filled.
    // The file system has 8192 blocks of 2048 bytes, for which a journal of 1024 blocks is
    // expected.
    EXPECT_EQ(again.JournalSize, 1024u);
    EXPECT_EQ(again.clustersNeeded[1], stored.BlocksWithIndirect(1024));
    EXPECT_EQ(again.InodeSize, 128u);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
