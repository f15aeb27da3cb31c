// Copies of ext2 and ext3 file systems made by mke2fs to another image, larger and smaller, with
// the journal added or dropped and features changed, and from a file system that needs recovery:
// e2fsck stays clean, the mounted trees are equal, the source is unchanged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "resizer/base/testing/error_text.h"
#include "resizer/entries.h"
#include "resizer/ext2fs/ext2fs_processor.h"
#include "resizer/ext2fs/testing/ext2_images.h"
#include "resizer/fs_types.h"
#include "resizer/testing/watched_writes.h"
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

constexpr uint64_t kMiB = 1 << 20;

// One copy: how the source is made, how large both images are, and which type and options the
// destination gets. The trailing members have defaults, so a case names just those up to the last
// one it changes.
struct CopyCase {
    const char* name;
    const char* mkfs;  // mke2fs arguments
    uint64_t sourceBytes;
    uint64_t destinationBytes;  // 0: the source's SafeShrinkSize
    int32_t type;
    bool minimize = false;
    bool large = false;
    bool xattrs = false;
    uint32_t optionsMask = 0;  // features switched off
    // Bytes of space per inode for the destination: 65536 on 24 MiB works out at about 384 inodes.
    uint32_t bytesPerInode = 0;
    // Many files of which seven in eight are deleted again: inode blocks with one used inode.
    bool sparseInodes = false;
    // Blocks mke2fs is told are bad (-l), held by the bad-block inode; empty for none.
    std::vector<uint32_t> badBlocks = {};
};

class Ext2CopyTest : public ::testing::TestWithParam<CopyCase> {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mke2fs");
        CORVALEN_REQUIRE_TOOL("debugfs");
        CORVALEN_REQUIRE_TOOL("e2fsck");
        RegisterExt2fsProcessor();
        RegisterExt3fsProcessor();
    }
    TestSupport::Sandbox box;
};

std::string MountType(int32_t type) {
    return type == kFsExt3 ? "ext3" : "ext2";
}

// debugfs's view of a reserved inode: zeroed means no mode, no links, no blocks.
void ExpectZeroedInode(const std::string& image, uint32_t number) {
    std::string out;
    // The exit status is not looked at; with 2>&1 an error of debugfs lands in out, fails the
    // searches and is printed with them.
    Shell(
        ToolCommand("debugfs -R 'stat <" + std::to_string(number) + ">' " + Quote(image) + " 2>&1"),
        &out);
    EXPECT_NE(out.find("Mode:  0000"), std::string::npos) << out;
    EXPECT_NE(out.find("Links: 0"), std::string::npos) << out;
    EXPECT_NE(out.find("Blockcount: 0"), std::string::npos) << out;
}

// Builds the source, records its listing and checksum, copies it, and then judges the copy with
// outside tools. All changes to the source come before the checksum, because its equality
// afterwards is the proof that the copy wrote nothing there.
TEST_P(Ext2CopyTest, CopyIsCleanHoldsTheSameTreeAndLeavesTheSourceAlone) {
    const CopyCase& c = GetParam();
    const std::string tree = Testing::MakeTree(box, c.large);
    // The files exist before mke2fs runs and are deleted from the image later, which leaves gaps
    // in inode blocks that were once full.
    if (c.sparseInodes) {
        ShellChecked("cd " + Quote(tree) +
                     " && mkdir spread && for i in $(seq 1 2000); do echo $i > spread/f$i; done");
    }
    std::string arguments = std::string("-I 128 ") + c.mkfs + " -d " + Quote(tree);
    if (!c.badBlocks.empty()) {
        std::string list;
        for (const uint32_t b : c.badBlocks) {
            list += std::to_string(b) + "\n";
        }
        ShellChecked("printf '" + list + "' > " + Quote(box.File("bad.txt")));
        arguments += " -l " + Quote(box.File("bad.txt"));
    }
    const std::string source = Testing::MakeExt2(box, "src.img", c.sourceBytes, arguments);
    if (!c.badBlocks.empty()) {
        // The fixture shows the case: the bad-block inode holds the listed blocks.
        std::string out;
        Shell(ToolCommand("dumpe2fs -b " + Quote(source) + " 2>/dev/null"), &out);
        for (const uint32_t b : c.badBlocks) {
            ASSERT_NE(out.find(std::to_string(b) + "\n"), std::string::npos) << out;
        }
    }
    if (c.xattrs) {
        Testing::Debugfs(source,
                         "ea_set /direct user.colour blue\n"
                         "ea_set /link1 user.size 12345\n"
                         "ea_set /sub user.dir yes");
    }
    if (c.sparseInodes) {
        std::string requests;
        for (int i = 1; i <= 2000; ++i) {
            // Keeps files 8, 16 and so on up to 2000, 250 in all. With 128-byte inodes a 1 KiB
            // table block holds 8, so about one per block stays used.
            if (i % 8 != 0) {
                requests += "rm /spread/f" + std::to_string(i) + "\n";
            }
        }
        Testing::Debugfs(source, requests);
    }
    const bool sourceExt3 = std::string(c.mkfs).find("ext3") != std::string::npos;
    const std::string listing = Testing::TreeListing(box, source, sourceExt3 ? "ext3" : "ext2");
    // Two empty listings would be equal too, so a file and an attribute known to be in the source
    // must show up before the comparison counts.
    ASSERT_NE(listing.find("./many/f120"), std::string::npos) << listing;
    if (c.xattrs) {
        ASSERT_NE(listing.find("user.colour=\"blue\""), std::string::npos) << listing;
    }
    const std::string sum = Testing::Md5Of(source);

    Testing::ImageDisk from(source);
    PartitionParameters sourceRecord = from.Record();
    ASSERT_FALSE(CheckFileSystem(sourceRecord));
    // SafeShrinkSize is in 512-byte sectors and is filled by the check above, so the check has to
    // run first.
    const uint64_t bytes =
        c.destinationBytes != 0 ? c.destinationBytes : sourceRecord.SafeShrinkSize * 512;
    const std::string target = box.MakeImage("dst.img", bytes);
    Testing::ImageDisk to(target);
    PartitionParameters destination = to.Record();
    FsOptions options;
    options.FS = c.type;
    options.MinimizeSize = c.minimize;
    // A feature in the mask with its bit clear in FSOptions is switched off; a mask of 0 asks for
    // no such change.
    options.FSOptionsMask = c.optionsMask;
    options.FSOptions = 0;
    options.BytesPerInode = c.bytesPerInode;
    uint8_t damaged = 0;
    const Common::Error error = CopyPartition(destination, sourceRecord, options, &damaged);
    ASSERT_FALSE(error) << TextOf(error);
    EXPECT_EQ(damaged, 0);
    EXPECT_EQ(Testing::Md5Of(source), sum);

    const Testing::FsckCounts fsck = Testing::RunFsck(target);
    ASSERT_EQ(fsck.status, 0) << fsck.output;
    EXPECT_EQ(Testing::TreeListing(box, target, MountType(c.type)), listing);
    std::string out;
    // Inode 1 lists bad blocks and inode 7 holds blocks reserved for growing the descriptors. The
    // copy keeps neither, so both must be empty even when the source used them.
    ExpectZeroedInode(target, 1);
    ExpectZeroedInode(target, 7);
    if (!c.badBlocks.empty()) {
        Shell(ToolCommand("dumpe2fs -b " + Quote(target) + " 2>/dev/null"), &out);
        EXPECT_EQ(out, "") << "bad blocks listed in the copy";
    }
    // A minimized copy ends where its data does: the file system on the 32 MiB image must not have
    // a single free block.
    if (c.minimize) {
        EXPECT_EQ(Testing::Dump(target).freeBlocks, 0u);
    }
    Shell(ToolCommand("dumpe2fs -h " + Quote(target) + " 2>/dev/null"), &out);
    // The journal follows the requested type and not the source, so ext3_to_ext2 loses it and
    // ext2_to_ext3 gains one.
    EXPECT_EQ(out.find("has_journal") != std::string::npos, c.type == kFsExt3) << out;
    EXPECT_EQ(out.find("needs_recovery"), std::string::npos) << out;
    if ((c.optionsMask & kExt2FileType) != 0) {
        EXPECT_EQ(out.find("filetype"), std::string::npos) << out;
    }
    if ((c.optionsMask & kExt2DirIndex) != 0) {
        EXPECT_EQ(out.find("dir_index"), std::string::npos) << out;
    }
}

// The cases cover 1 KiB and 4 KiB blocks with growth, shrinking and change of type.
// ext2_1k_safe_shrink takes its size from the check, so it also tests that the minimum reported
// there is enough.
INSTANTIATE_TEST_SUITE_P(
    Sources, Ext2CopyTest,
    ::testing::Values(
        CopyCase{"ext2_1k_larger", "-t ext2 -b 1024", 24 * kMiB, 40 * kMiB, kFsExt2, false, false,
                 true},
        CopyCase{"ext2_4k_smaller", "-t ext2 -b 4096", 48 * kMiB, 24 * kMiB, kFsExt2},
        CopyCase{"ext2_1k_safe_shrink", "-t ext2 -b 1024", 32 * kMiB, 0, kFsExt2},
        CopyCase{"ext2_4k_minimized", "-t ext2 -b 4096", 32 * kMiB, 32 * kMiB, kFsExt2, true},
        CopyCase{"ext3_4k_larger", "-t ext3 -b 4096", 32 * kMiB, 64 * kMiB, kFsExt3, false, false,
                 true},
        CopyCase{"ext3_1k_smaller", "-t ext3 -b 1024", 32 * kMiB, 20 * kMiB, kFsExt3},
        CopyCase{"ext3_to_ext2", "-t ext3 -b 1024", 24 * kMiB, 24 * kMiB, kFsExt2},
        CopyCase{"ext2_to_ext3", "-t ext2 -b 1024", 24 * kMiB, 32 * kMiB, kFsExt3},
        CopyCase{"features_off", "-t ext2 -b 1024 -O dir_index", 24 * kMiB, 24 * kMiB, kFsExt2,
                 false, false, false, kExt2FileType | kExt2DirIndex},
        // Fewer inodes than the internal numbering holds: the inodes beyond are packed.
        CopyCase{"packed_inodes", "-t ext2 -b 1024", 24 * kMiB, 24 * kMiB, kFsExt2, false, false,
                 false, 0, 65536, true},
        CopyCase{"large_file_4k", "-t ext2 -b 4096", 32 * kMiB, 40 * kMiB, kFsExt2, false, true},
        // The bad-block inode gives up its blocks; the copy arrives with none listed.
        CopyCase{"bad_blocks_1k",
                 "-t ext3 -b 1024",
                 24 * kMiB,
                 28 * kMiB,
                 kFsExt3,
                 false,
                 false,
                 false,
                 0,
                 0,
                 false,
                 {4000, 4001, 9000, 20000}}),
    [](const ::testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.name); });

// A reserved count that scales with the data: the share of a 100 MiB source stays the share of a
// 200 MiB copy, where the product of free and reserved blocks passes 32 bits, and never passes
// half the blocks, which e2fsck takes for a corrupt superblock.
TEST_F(Ext2CopyTest, ReservedBlocksKeepTheirShareOnALargerCopy) {
    // At 40 percent the source reserves 40960 of 102400 blocks. Times nearly 200000 free blocks in
    // the copy, that is about 8 billion, past the 4294967295 a 32-bit product can hold.
    for (const int percent : {40, 50}) {
        SCOPED_TRACE(percent);
        const std::string source = Testing::MakeExt2(
            box, "src.img", 100 * kMiB, "-I 128 -t ext2 -b 1024 -m " + std::to_string(percent));
        Testing::ImageDisk from(source);
        PartitionParameters sourceRecord = from.Record();
        const std::string target = box.MakeImage("dst.img", 200 * kMiB);
        Testing::ImageDisk to(target);
        PartitionParameters destination = to.Record();
        FsOptions options;
        options.FS = kFsExt2;
        const Common::Error error = CopyPartition(destination, sourceRecord, options, nullptr);
        ASSERT_FALSE(error) << TextOf(error);
        const Testing::FsckCounts fsck = Testing::RunFsck(target);
        ASSERT_EQ(fsck.status, 0) << fsck.output;
        // The 21 is the length of "Reserved block count:"; strtod skips the spaces after it and
        // stops at the line's end.
        auto reservedOf = [](const std::string& image) {
            std::string out;
            Shell(ToolCommand("dumpe2fs -h " + Quote(image) + " 2>/dev/null"), &out);
            const size_t at = out.find("Reserved block count:");
            EXPECT_NE(at, std::string::npos) << out;
            return std::strtod(out.c_str() + at + 21, nullptr);
        };
        const Testing::DumpedImage before = Testing::Dump(source);
        const Testing::DumpedImage after = Testing::Dump(target);
        const double share = reservedOf(source) / static_cast<double>(before.freeBlocks);
        const double copied = reservedOf(target) / static_cast<double>(after.freeBlocks);
        // A reserve of half of all blocks is more than half of the free ones, so keeping that
        // share could pass half of the larger copy. At 50 the limit is tested instead of the
        // share.
        if (percent == 40) {
            EXPECT_NEAR(copied, share, 0.01);
        } else {
            EXPECT_LE(reservedOf(target), static_cast<double>(after.blockCount / 2));
        }
    }
}

// The layer's devices write synchronously, so each write call waits for its flush: a copy onto
// another disk writes a file's consecutive blocks in runs of 4 MiB, not a quarter of that.
TEST_F(Ext2CopyTest, CopyToAnotherDiskWritesConsecutiveBlocksInRunsOfFourMebibytes) {
    // Random bytes leave no zero blocks that could be stored as holes and break up the run. With 4
    // KiB blocks a group spans 128 MiB, so the 64 MiB image has one group and no later group's
    // metadata in the way.
    const std::string tree = box.File("tree");
    ShellChecked("mkdir -p " + Quote(tree) + " && head -c 24M /dev/urandom > " +
                 Quote(tree + "/big.bin"));
    const std::string source =
        Testing::MakeExt2(box, "src.img", 64 * kMiB, "-I 128 -t ext2 -b 4096 -d " + Quote(tree));
    Testing::ImageDisk from(source);
    PartitionParameters sourceRecord = from.Record();
    const std::string target = box.MakeImage("dst.img", 64 * kMiB);
    Testing::ImageDisk to(target);
    // The wrapper stands between the copy and the image, so it has to outlive the copy;
    // destination.disk must point at it before CopyPartition, or nothing is recorded.
    Testing::WatchedWrites writes(*to.disk);
    PartitionParameters destination = to.Record();
    destination.disk = &writes;
    FsOptions options;
    options.FS = kFsExt2;
    const Common::Error error = CopyPartition(destination, sourceRecord, options, nullptr);
    ASSERT_FALSE(error) << TextOf(error);
    // 4 MiB are 8192 sectors. One write of that length is enough, as longest holds the maximum.
    EXPECT_GE(writes.longest, 4 * kMiB / 512);
    const Testing::FsckCounts fsck = Testing::RunFsck(target);
    EXPECT_EQ(fsck.status, 0) << fsck.output;
    EXPECT_EQ(Testing::TreeListing(box, target, "ext2"), Testing::TreeListing(box, source, "ext2"));
}

// The fixture is a pair: an image whose journal is not yet replayed and a recovered twin. The copy
// must read the first as if it were the second, without writing the replay back.
TEST_F(Ext2CopyTest, CopyOfAFileSystemThatNeedsRecoveryHoldsTheRecoveredState) {
    const Testing::DirtyExt3 dirty = Testing::UnpackDirtyExt3(box);
    const std::string& source = dirty.image;
    std::string out;
    // The twin is listed because mounting the source would replay its journal and change the image
    // whose checksum is taken next.
    const std::string listing = Testing::TreeListing(box, dirty.recovered, "ext3");
    const std::string sum = Testing::Md5Of(source);

    // An ext2 copy has no journal, so there the recovered state must already be in the file
    // system's own blocks; the ext3 copy must not bring the old log along.
    for (const int32_t type : {kFsExt3, kFsExt2}) {
        SCOPED_TRACE(type);
        Testing::ImageDisk from(source);
        PartitionParameters sourceRecord = from.Record();
        const std::string target = box.MakeImage("dst.img", 48 * kMiB);
        Testing::ImageDisk to(target);
        PartitionParameters destination = to.Record();
        FsOptions options;
        options.FS = type;
        const Common::Error error = CopyPartition(destination, sourceRecord, options, nullptr);
        ASSERT_FALSE(error) << TextOf(error);
        EXPECT_EQ(Testing::Md5Of(source), sum);
        const Testing::FsckCounts fsck = Testing::RunFsck(target);
        ASSERT_EQ(fsck.status, 0) << fsck.output;
        EXPECT_EQ(Testing::TreeListing(box, target, MountType(type)), listing);
        Shell(ToolCommand("dumpe2fs -h " + Quote(target) + " 2>/dev/null"), &out);
        EXPECT_EQ(out.find("needs_recovery"), std::string::npos) << out;
        if (type == kFsExt3) {
            // A start of 0 marks an empty journal, so nothing is left to replay on the first
            // mount.
            Shell(ToolCommand("debugfs -R logdump " + Quote(target) + " 2>&1"), &out);
            EXPECT_NE(out.find("Journal starts at block 0"), std::string::npos) << out;
        }
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
