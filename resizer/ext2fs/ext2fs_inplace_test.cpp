// Copies of an ext2/ext3 file system onto a range of the same disk that overlaps it: shifted left
// and right, grown and shrunk in place, with larger inode tables over the data of a nearly full
// file system. The copy is clean and holds the same tree; every used source sector is read before
// it is first written over; blocks that stay are not touched; a failure after writing marks the
// partition damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fdisk/ver2/simple_disk.h"
#include "fdisk/ver2/testing/open_image.h"
#include "file/testing/counting_disk.h"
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

using Testing::Quote;
using Testing::TextOf;
using TestSupport::Shell;
using TestSupport::ShellChecked;
using TestSupport::ToolCommand;

constexpr uint64_t kKiB = 1024;
constexpr uint64_t kMiB = 1 << 20;

struct InPlaceCase {
    const char* name;
    const char* mkfs;
    uint64_t fsBytes;
    uint64_t sourceStart;
    uint64_t destinationStart;
    uint64_t destinationBytes;
    uint32_t bytesPerInode = 0;  // the option, 0 for the source's ratio
    // Fill the source until about this many blocks stay free, with inodes in several groups.
    uint64_t leaveFree = 0;
    bool checkStaying = false;
};

// The disk image with the source file system written at its start offset, behind a journal of
// transfers.
struct SharedDisk {
    std::string path;
    std::unique_ptr<Fdisk::ImageFileDisk> image;
    std::unique_ptr<FileTesting::CountingDisk> journal;

    PartitionParameters Record(uint64_t startBytes, uint64_t bytes) const {
        PartitionParameters record;
        record.disk = journal.get();
        record.sectorSize = 512;
        record.start = startBytes / 512;
        record.sectorCount = bytes / 512;
        record.candidateTypes = (1 << 4) | (1 << 5);
        return record;
    }
};

class Ext2InPlaceTest : public ::testing::TestWithParam<InPlaceCase> {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mke2fs");
        CORVALEN_REQUIRE_TOOL("debugfs");
        CORVALEN_REQUIRE_TOOL("e2fsck");
        RegisterExt2fsProcessor();
        RegisterExt3fsProcessor();
    }

    // The file system image made by mke2fs with a tree, filled as the case asks.
    std::string MakeSource(const InPlaceCase& c) {
        const std::string tree = Testing::MakeTree(box, false);
        if (c.leaveFree != 0) {
            // Enough files that inodes of several groups are in use.
            ShellChecked("cd " + Quote(tree) +
                         " && for d in $(seq 1 12); do mkdir d$d; for i in $(seq 1 200); do "
                         "echo $d.$i > d$d/f$i; done; done");
        }
        const std::string fs = Testing::MakeExt2(
            box, "fs.img", c.fsBytes, std::string("-I 128 ") + c.mkfs + " -d " + Quote(tree));
        if (c.leaveFree != 0) {
            const uint64_t free = Testing::Dump(fs).freeBlocks;
            const uint64_t blockBytes = Testing::Dump(fs).blockSize;
            const uint64_t perBlock = blockBytes / 4;
            // Data blocks and their indirect blocks.
            const uint64_t data = (free - c.leaveFree) * perBlock / (perBlock + 1) - 3;
            ShellChecked("head -c " + std::to_string(data * blockBytes) + " /dev/urandom > " +
                         Quote(box.File("fill")));
            Testing::Debugfs(fs, "write " + box.File("fill") + " fill");
        }
        return fs;
    }

    SharedDisk Place(const std::string& fs, uint64_t diskBytes, uint64_t start) {
        SharedDisk disk;
        disk.path = box.MakeImage("disk.img", diskBytes);
        ShellChecked("dd if=" + Quote(fs) + " of=" + Quote(disk.path) + " bs=64K seek=" +
                     std::to_string(start / (64 * kKiB)) + " conv=notrunc status=none");
        Fdisk::Error error;
        disk.image = Fdisk::Testing::OpenImage(disk.path, error, 512);
        EXPECT_TRUE(disk.image != nullptr);
        disk.journal = std::make_unique<FileTesting::CountingDisk>(*disk.image);
        return disk;
    }

    // e2fsck of the range, copied out of the disk image.
    Testing::FsckCounts FsckOf(const std::string& disk, uint64_t start, uint64_t bytes) {
        const std::string part = box.File("part.img");
        ShellChecked("dd if=" + Quote(disk) + " of=" + Quote(part) +
                     " bs=64K skip=" + std::to_string(start / (64 * kKiB)) +
                     " count=" + std::to_string(bytes / (64 * kKiB)) + " status=none");
        return Testing::RunFsck(part);
    }

    TestSupport::Sandbox box;
};

TEST_P(Ext2InPlaceTest, OverlappingCopyIsCleanKeepsTheTreeAndReadsBeforeItOverwrites) {
    const InPlaceCase& c = GetParam();
    const std::string fs = MakeSource(c);
    const bool ext3 = std::string(c.mkfs).find("ext3") != std::string::npos;
    const std::string type = ext3 ? "ext3" : "ext2";
    const std::string listing = Testing::TreeListing(box, fs, type);
    const Testing::DumpedImage dumped = Testing::Dump(fs);
    std::vector<uint32_t> staying;
    if (c.checkStaying) {
        std::string out;
        Shell(ToolCommand("debugfs -R 'blocks /big' " + Quote(fs) + " 2>/dev/null"), &out);
        std::istringstream words(out);
        for (uint32_t b = 0; words >> b;) {
            staying.push_back(b);
        }
        // The indirect blocks are rewritten with the new numbers: only data must stay untouched.
        Shell(ToolCommand("debugfs -R 'stat /big' " + Quote(fs) + " 2>/dev/null"), &out);
        for (size_t at = out.find("IND):"); at != std::string::npos;
             at = out.find("IND):", at + 1)) {
            const uint32_t indirect = static_cast<uint32_t>(std::stoul(out.substr(at + 5)));
            staying.erase(std::remove(staying.begin(), staying.end(), indirect), staying.end());
        }
        ASSERT_GT(staying.size(), 250u);
    }

    const uint64_t end =
        std::max(c.sourceStart + c.fsBytes, c.destinationStart + c.destinationBytes);
    SharedDisk disk = Place(fs, end + kMiB, c.sourceStart);
    PartitionParameters source = disk.Record(c.sourceStart, c.fsBytes);
    PartitionParameters destination = disk.Record(c.destinationStart, c.destinationBytes);
    FsOptions options;
    options.FS = ext3 ? kFsExt3 : kFsExt2;
    options.BytesPerInode = c.bytesPerInode;
    uint8_t damaged = 0;
    const Common::Error error = CopyPartition(destination, source, options, &damaged);
    ASSERT_FALSE(error) << TextOf(error);
    EXPECT_EQ(damaged, 0);

    const Testing::FsckCounts fsck = FsckOf(disk.path, c.destinationStart, c.destinationBytes);
    ASSERT_EQ(fsck.status, 0) << fsck.output;
    EXPECT_EQ(Testing::TreeListing(box, disk.path, type, c.destinationStart, c.destinationBytes),
              listing);

    // Every sector of a used source block is read before the copy first writes over it.
    const uint64_t sectorsPerBlock = dumped.blockSize / 512;
    const uint64_t firstSector = c.sourceStart / 512;
    std::vector<uint8_t> state(dumped.blockCount * sectorsPerBlock, 0);  // 1 read, 2 written
    // Backup superblocks and descriptors are written anew, never read.
    std::vector<bool> content = dumped.used;
    for (const uint64_t b : dumped.backupBlocks) {
        content[b] = false;
    }
    uint64_t violations = 0;
    for (const FileTesting::CountingDisk::Request& request : disk.journal->Requests()) {
        for (uint64_t s = request.first; s < request.first + request.count; ++s) {
            if (s < firstSector || s - firstSector >= state.size()) {
                continue;
            }
            uint8_t& at = state[s - firstSector];
            const uint64_t block = (s - firstSector) / sectorsPerBlock;
            // Block 0 holds no file system content besides the superblock (the rest is zeroed).
            const uint64_t inBlock = s - firstSector;
            if (block == 0 && (inBlock < 2 || inBlock >= 4)) {
                continue;
            }
            if (request.operation == Fdisk::SimpleDisk::kRead) {
                at = at == 0 ? 1 : at;
            } else if (at == 0 && content[block]) {
                if (violations++ < 5) {
                    ADD_FAILURE() << "block " << block << " written before it was read";
                }
                at = 2;
            } else {
                at = 2;
            }
        }
    }
    EXPECT_EQ(violations, 0u);

    // Blocks of file data that keep their place are neither read nor written.
    if (c.checkStaying) {
        std::set<uint64_t> touched;
        for (const FileTesting::CountingDisk::Request& request : disk.journal->Requests()) {
            for (uint64_t s = request.first; s < request.first + request.count; ++s) {
                if (s >= firstSector) {
                    touched.insert((s - firstSector) / sectorsPerBlock);
                }
            }
        }
        for (const uint32_t b : staying) {
            EXPECT_EQ(touched.count(b), 0u) << "block " << b;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Moves, Ext2InPlaceTest,
    // Without the resize inode, whose reserved blocks a copy drops unread.
    ::testing::Values(
        InPlaceCase{"shift_right_1k", "-t ext2 -b 1024 -O ^resize_inode", 24 * kMiB, kMiB, 5 * kMiB,
                    24 * kMiB},
        InPlaceCase{"shift_left_4k", "-t ext2 -b 4096 -O ^resize_inode", 32 * kMiB, 9 * kMiB, kMiB,
                    32 * kMiB},
        InPlaceCase{"shift_right_ext3", "-t ext3 -b 1024 -O ^resize_inode", 24 * kMiB, kMiB,
                    3 * kMiB, 28 * kMiB},
        InPlaceCase{"grow_in_place", "-t ext2 -b 1024 -O ^resize_inode", 24 * kMiB, kMiB, kMiB,
                    40 * kMiB, 0, 0, true},
        InPlaceCase{"shrink_in_place", "-t ext2 -b 4096 -O ^resize_inode", 40 * kMiB, kMiB, kMiB,
                    24 * kMiB},
        // Inode tables four times as large land on the data of a nearly full file system.
        InPlaceCase{"larger_inode_tables_over_data", "-t ext2 -b 1024 -O ^resize_inode", 24 * kMiB,
                    kMiB, kMiB, 24 * kMiB, 2048, 1200},
        // Shifted by 64 blocks with the same end: the new inode tables cover data, the old ones
        // lie on new data positions, and few places are free.
        // As tight as that: more new inode-table blocks cover data than there are free
        // places, so the old inode blocks on new data positions take the rest (the rotation).
        InPlaceCase{"shift_full_rotation", "-t ext2 -b 1024 -O ^resize_inode", 24 * kMiB, kMiB,
                    kMiB + 64 * kKiB, 24 * kMiB - 64 * kKiB, 0, 100},
        InPlaceCase{"shift_nearly_full", "-t ext2 -b 1024 -O ^resize_inode", 24 * kMiB, kMiB,
                    kMiB + 64 * kKiB, 24 * kMiB - 64 * kKiB, 0, 150}),
    [](const ::testing::TestParamInfo<InPlaceCase>& info) { return std::string(info.param.name); });

// Blocks that stay are not copied, so a source that needs recovery first gets its committed
// blocks written home; the shifted and grown copy then holds the recovered state with an empty
// journal.
TEST_F(Ext2InPlaceTest, ShiftedCopyOfAFileSystemThatNeedsRecoveryHoldsTheRecoveredState) {
    const Testing::DirtyExt3 dirty = Testing::UnpackDirtyExt3(box);
    const std::string& fs = dirty.image;
    std::string out;
    Shell(ToolCommand("dumpe2fs -h " + Quote(fs) + " 2>/dev/null"), &out);
    ASSERT_NE(out.find("needs_recovery"), std::string::npos) << out;
    const std::string listing = Testing::TreeListing(box, dirty.recovered, "ext3");

    const uint64_t fsBytes = 8 * kMiB;
    for (const uint64_t destinationStart : {2 * kMiB, kMiB / 2}) {
        SCOPED_TRACE(destinationStart);
        SharedDisk disk = Place(fs, 16 * kMiB, kMiB);
        PartitionParameters source = disk.Record(kMiB, fsBytes);
        PartitionParameters destination = disk.Record(destinationStart, 10 * kMiB);
        FsOptions options;
        options.FS = kFsExt3;
        uint8_t damaged = 0;
        const Common::Error error = CopyPartition(destination, source, options, &damaged);
        ASSERT_FALSE(error) << TextOf(error);
        EXPECT_EQ(damaged, 0);
        const std::string part = box.File("part.img");
        ShellChecked("dd if=" + Quote(disk.path) + " of=" + Quote(part) + " bs=64K skip=" +
                     std::to_string(destinationStart / (64 * kKiB)) + " count=160 status=none");
        const Testing::FsckCounts fsck = Testing::RunFsck(part);
        ASSERT_EQ(fsck.status, 0) << fsck.output;
        EXPECT_EQ(Testing::TreeListing(box, part, "ext3"), listing);
        Shell(ToolCommand("dumpe2fs -h " + Quote(part) + " 2>/dev/null"), &out);
        EXPECT_EQ(out.find("needs_recovery"), std::string::npos) << out;
        Shell(ToolCommand("debugfs -R logdump " + Quote(part) + " 2>&1"), &out);
        EXPECT_NE(out.find("Journal starts at block 0"), std::string::npos) << out;
    }
}

// A plan that cannot be carried out is refused before the first write: a shifted copy too small
// for the data leaves the disk as it was and the partition undamaged.
TEST_F(Ext2InPlaceTest, RefusedInPlaceCopyWritesNothing) {
    InPlaceCase c{
        "refused", "-t ext2 -b 1024 -O ^resize_inode", 24 * kMiB, kMiB, 2 * kMiB, 8 * kMiB, 0,
        6000};
    const std::string fs = MakeSource(c);
    SharedDisk disk = Place(fs, 32 * kMiB, c.sourceStart);
    const std::string sum = Testing::Md5Of(disk.path);
    PartitionParameters source = disk.Record(c.sourceStart, c.fsBytes);
    PartitionParameters destination = disk.Record(c.destinationStart, c.destinationBytes);
    FsOptions options;
    options.FS = kFsExt2;
    uint8_t damaged = 0;
    const Common::Error error = CopyPartition(destination, source, options, &damaged);
    ASSERT_TRUE(error);
    EXPECT_EQ(error.GetCode(), 0x70008u) << TextOf(error);
    EXPECT_EQ(damaged, 0);
    for (const FileTesting::CountingDisk::Request& request : disk.journal->Requests()) {
        EXPECT_NE(request.operation, Fdisk::SimpleDisk::kWrite) << "sector " << request.first;
    }
    EXPECT_EQ(Testing::Md5Of(disk.path), sum);
}

TEST_F(Ext2InPlaceTest, FailureAfterWritingMarksThePartitionDamaged) {
    InPlaceCase c{"fail", "-t ext2 -b 1024", 24 * kMiB, kMiB, 3 * kMiB, 24 * kMiB};
    const std::string fs = MakeSource(c);
    SharedDisk disk = Place(fs, 32 * kMiB, c.sourceStart);
    PartitionParameters source = disk.Record(c.sourceStart, c.fsBytes);
    PartitionParameters destination = disk.Record(c.destinationStart, c.destinationBytes);
    // The destination's last superblock copy cannot be written.
    disk.journal->FailRange(Fdisk::SimpleDisk::kWrite, (c.destinationStart + 8193 * 1024) / 512, 2);
    FsOptions options;
    options.FS = kFsExt2;
    uint8_t damaged = 0;
    const Common::Error error = CopyPartition(destination, source, options, &damaged);
    ASSERT_TRUE(error);
    EXPECT_EQ(damaged, 1);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
