// The JFS superblock as mkfs.jfs writes it: what the processor reads (compared with
// jfs_debugfs), what it refuses (patched fields), the check of fresh aggregates against
// fsck.jfs, and the label change seen by jfs_debugfs and blkid.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fdisk/ver2/testing/memory_disk.h"
#include "resizer/base/error.h"
#include "resizer/base/testing/error_text.h"
#include "resizer/entries.h"
#include "resizer/fs_types.h"
#include "resizer/jfs/jfs_errors.h"
#include "resizer/jfs/jfs_processor.h"
#include "resizer/jfs/testing/jfs_images.h"
#include "resizer/registry.h"
#include "resizer/testing/image_tools.h"
#include "tests/support/loop_device.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

using Testing::TextOf;

constexpr uint64_t kMiB = 1024 * 1024;

class JfsSuperblockTest : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mkfs.jfs");
        CORVALEN_REQUIRE_TOOL("jfs_debugfs");
        // CreateProcessor, CheckFileSystem and ChangeVolumeLabel depend on the registry, so the
        // processor is registered before the test body runs; SetUp is called anew for each test.
        RegisterJFSProcessor();
    }
    TestSupport::Sandbox box;
};

// Base 0 lets the prefix choose the radix, so "0x1000" and "4096" both give 4096. Text without a
// leading number makes std::stoull throw, which fails the test.
uint64_t Number(const std::string& text) {
    return std::stoull(text, nullptr, 0);
}

// The candidate mask has just the JFS bit set, so the entry points called with this record are not
// offered another file system type.
PartitionParameters RecordOf(const Testing::ImageDisk& disk) {
    PartitionParameters record = disk.Record();
    record.candidateTypes = 1 << kFsJFS;
    return record;
}

TEST_F(JfsSuperblockTest, RegistersAsTypeThree) {
    std::unique_ptr<FSProcessor> processor = CreateProcessor(kFsJFS);
    // ASSERT rather than EXPECT, because the next line dereferences the pointer.
    ASSERT_NE(processor, nullptr);
    EXPECT_EQ(processor->GetType(), 3);
}

// Sizes on both sides of 2^20 blocks: below it the groups are 8192 blocks, above it
// 2^(ceil(log2 B) - 7); a several-GB image is sparse.
TEST_F(JfsSuperblockTest, ReadsWhatJfsDebugfsShowsAndChecksLikeFsck) {
    // With 4096-byte blocks, 4096 MiB is 2^20 blocks before the fsck space and journal are taken
    // off, so "below" stays under the limit. 4200 MiB is 1075200 blocks and gives groups of 2^(21
    // - 7) = 16384; 9000 MiB is 2304000 blocks and gives 2^(22 - 7) = 32768.
    const struct {
        const char* name;
        uint64_t bytes;
    } images[] = {{"small", 16 * kMiB},
                  {"below", 4096 * kMiB},
                  {"above", 4200 * kMiB},
                  {"large", 9000 * kMiB}};
    for (const auto& entry : images) {
        SCOPED_TRACE(entry.name);
        const std::string image =
            Testing::MakeJfs(box, std::string(entry.name) + ".img", entry.bytes, "-L vol42");
        const auto shown = Testing::DebugfsSuperblock(image);
        Testing::OpenedJfs opened(image);
        const JFSProcessor& p = opened.processor;
        // s_size counts 512-byte sectors, not blocks. blockSize is therefore the number of sectors
        // in a block, 8 for 4096-byte blocks, while BlockBytes() gives the block in bytes.
        EXPECT_EQ(p.blockCount * p.blockSize, Number(shown.at("s_size")));
        EXPECT_EQ(p.BlockBytes(), Number(shown.at("s_bsize")));
        EXPECT_EQ(p.agSize, Number(shown.at("s_agsize")));
        EXPECT_EQ(p.journalBlock, Number(shown.at("s_logpxd.address")));
        EXPECT_EQ(p.journalBlocks, Number(shown.at("s_logpxd.len")));
        EXPECT_EQ(p.fsckBlock, Number(shown.at("s_fsckpxd.address")));
        EXPECT_EQ(p.fsckBlocks, Number(shown.at("s_fsckpxd.len")));
        EXPECT_EQ(p.sbFlags, Number(shown.at("s_flag")));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.volumeLabel)), "vol42");
        EXPECT_EQ(shown.at("s_fpack"), "vol42");

        // The second half goes through the public entry point on a fresh view of the image. The
        // record it fills is then held against the totals fsck.jfs prints.
        Testing::ImageDisk disk(image);
        PartitionParameters record = RecordOf(disk);
        const Common::Error error = CheckFileSystem(record);
        ASSERT_TRUE(error.IsEmpty()) << TextOf(error);
        const Testing::JfsFsck fsck = Testing::RunJfsFsck(image);
        // A nonzero status stops here, before the counts are used. A count missing from the fsck
        // output makes at() throw instead of comparing with a made-up zero.
        ASSERT_EQ(fsck.status, 0) << fsck.output;
        EXPECT_EQ(record.fsType, kFsJFS);
        EXPECT_EQ(record.freeBlocks, fsck.counts.at("Free block count"));
        EXPECT_EQ(record.fileCount, fsck.counts.at("File count"));
        EXPECT_EQ(record.directoryCount, fsck.counts.at("Directory count"));
        // fsck.jfs counts the 32 inodes of the aggregate's own table too.
        EXPECT_EQ(record.InodeCount + 32, fsck.counts.at("Inode count"));
        EXPECT_EQ(record.JournalSize, p.journalBlocks);
    }
}

// What ReadSuperblock did, told apart by exception type and code. kUnsupported and kPartitionSize
// share the type ErrorInSuperblock and differ only in the code; kText is an error whose message is
// compared as well.
enum class Outcome { kAccepted, kInvalid, kUnsupported, kPartitionSize, kText };

struct Patch {
    const char* name;
    // Added to 0x8000, the byte where the primary superblock starts in the image.
    uint32_t offset;  // in the superblock
    // Bytes written, lowest first. The journal length takes 3, because the fourth byte of an
    // extent descriptor holds the high bits of its address.
    int width;
    uint64_t value;
    Outcome outcome;
    const char* text;  // of a code-7 refusal
};

TEST_F(JfsSuperblockTest, PatchedFieldsAreRefusedAsTheyShould) {
    // Except for the two halves of the size, a row touches one whole field, so the refusal can be
    // traced to it. The accepted rows mark the near side of a limit: version 2 passes where 3
    // fails, and a group size of 16384 passes where 24576, not a power of two, fails. The magic
    // 0x3253464A is "JFS2" in little-endian bytes.
    const Patch patches[] = {
        {"magic", 0, 4, 0x3253464A, Outcome::kInvalid, ""},
        {"version 3", 4, 4, 3, Outcome::kUnsupported, ""},
        {"version 2", 4, 4, 2, Outcome::kAccepted, ""},
        {"journal outside", 36, 4, 0x10200100, Outcome::kUnsupported, ""},
        {"size high half", 12, 4, 1, Outcome::kUnsupported, ""},
        {"size 0xFFFFFFFF", 8, 4, 0xFFFFFFFF, Outcome::kUnsupported, ""},
        {"sector size", 24, 4, 1024, Outcome::kText, "invalid sector size in JFS superblock"},
        {"block size 8192", 16, 4, 8192, Outcome::kText, "invalid block size in JFS superblock"},
        {"block size 0", 16, 4, 0, Outcome::kText, "invalid block size in JFS superblock"},
        {"group size 0", 32, 4, 0, Outcome::kText, "invalid alloc-group size in JFS superblock"},
        {"group size 3 x 8192", 32, 4, 3 * 8192, Outcome::kText,
         "invalid alloc-group size in JFS superblock"},
        {"group size 16384", 32, 4, 16384, Outcome::kAccepted, ""},
        {"fsck moved", 84, 4, 3787, Outcome::kText, "invalid journal or fsck position"},
        {"journal moved", 76, 4, 3841, Outcome::kText, "invalid journal or fsck position"},
        {"journal longer than the partition", 72, 3, 300, Outcome::kPartitionSize, ""},
    };
    // mkfs.jfs runs once and the patches go into copies, so one row's damage cannot reach the next
    // row.
    const std::string pristine = Testing::MakeJfs(box, "base.img", 16 * kMiB);
    for (const Patch& patch : patches) {
        SCOPED_TRACE(patch.name);
        const std::string image = box.File(std::string("patched-") + patch.name + ".img");
        TestSupport::ShellChecked("cp " + Testing::Quote(pristine) + " " + Testing::Quote(image));
        Testing::PatchLittleEndian(image, 0x8000 + patch.offset, patch.value, patch.width);
        Testing::ImageDisk disk(image);
        JFSProcessor processor;
        // The processor is driven directly, with the whole image as its partition, so that the
        // exceptions of ReadSuperblock arrive here with their own types.
        processor.SetPlacement(disk.disk.get(), 512, 0, disk.disk->GetLastSector() + 1, nullptr,
                               nullptr, nullptr);
        Outcome outcome = Outcome::kAccepted;
        std::string text;
        try {
            processor.ReadSuperblock();
        } catch (const ErrorInSuperblock& error) {
            outcome = error.GetCode() == kInvalidPartitionSizeCode ? Outcome::kPartitionSize
                                                                   : Outcome::kUnsupported;
            // Any other ErrorInSuperblock has to carry this one code; a new code would otherwise
            // pass unnoticed as kUnsupported.
            EXPECT_TRUE(outcome == Outcome::kPartitionSize || error.GetCode() == 0x7000au);
        } catch (const InvalidFileSystem&) {
            outcome = Outcome::kInvalid;
        } catch (const Common::Error& error) {
            // Handlers are tried in order, so Common::Error stands last and takes only what the
            // two specific types above did not.
            outcome = Outcome::kText;
            text = TextOf(error);
            EXPECT_EQ(error.GetCode(), jfs::kTextErrorCode);
            // The upper half of the tag is common to the text errors; only the lower half tells
            // them apart, so it is left out of the comparison.
            EXPECT_EQ(error.GetTag() >> 32, 0x557CFD1Fu);
        }
        EXPECT_EQ(static_cast<int>(outcome), static_cast<int>(patch.outcome)) << text;
        if (patch.outcome == Outcome::kText) {
            EXPECT_EQ(text, patch.text);
        }
    }
}

// An aggregate of exactly 2^20 blocks has groups of 8192 blocks, 128 of them: the limit reads
// "at most 128 groups", so aggregates the layout plans are accepted.
TEST_F(JfsSuperblockTest, AcceptsExactlyOneHundredTwentyEightGroups) {
    // 2^20 blocks of 4096 bytes fill 4096 MiB; the other 104 MiB leave room for the fsck space and
    // the journal behind them.
    const std::string image = Testing::MakeJfs(box, "big.img", 4200 * kMiB);
    const uint64_t blocks = uint64_t{1} << 20;
    Testing::OpenedJfs original(image);
    const uint32_t fsck = original.processor.fsckBlocks;
    // The size field counts 512-byte sectors, hence 8 for a block. Writing 8 bytes sets both
    // halves of the field.
    Testing::PatchLittleEndian(image, 0x8000 + 8, blocks * 8, 8);
    Testing::PatchLittleEndian(image, 0x8000 + 32, 8192, 4);
    // The fsck space has to start where the aggregate ends and the journal where the fsck space
    // ends, so both addresses follow the new size.
    Testing::PatchLittleEndian(image, 0x8000 + 84, blocks, 4);
    Testing::PatchLittleEndian(image, 0x8000 + 76, blocks + fsck, 4);
    Testing::OpenedJfs patched(image);
    EXPECT_EQ(patched.processor.blockCount, blocks);
    // One block more makes 129 groups.
    Testing::PatchLittleEndian(image, 0x8000 + 8, (blocks + 1) * 8, 8);
    // Both positions move along by one block, so that the position check has no reason to refuse
    // and the group count is what remains.
    Testing::PatchLittleEndian(image, 0x8000 + 84, blocks + 1, 4);
    Testing::PatchLittleEndian(image, 0x8000 + 76, blocks + 1 + fsck, 4);
    EXPECT_THROW(Testing::OpenedJfs{image}, Common::Error);
}

// mkfs.jfs on a device of 4096-byte sectors still records 512-byte sectors: on such a disk the
// aggregate is refused by its sector size.
TEST_F(JfsSuperblockTest, AggregateOnFourKibSectorsIsRefusedBySectorSize) {
    const std::string image = box.MakeImage("4k.img", 32 * kMiB);
    {
        // The inner block ends the loop device's life before the image file is read back below.
        TestSupport::AttachedLoop loop(image, "--sector-size 4096");
        if (loop.device().empty()) {
            GTEST_SKIP() << loop.error();
        }
        TestSupport::ShellChecked(
            TestSupport::ToolCommand("mkfs.jfs -q " + loop.device() + " 2>&1"));
        // Detaching is checked explicitly, since the file is to be read only when the device no
        // longer holds it.
        ASSERT_TRUE(loop.Detach()) << loop.error();
    }
    const std::string text = TestSupport::ReadFile(image);
    // The same bytes are shown as 8192 sectors of 4096 and as 65536 sectors of 512. Only the
    // second agrees with the recorded sector size, which proves the refusal comes from the disk
    // and not from the contents.
    for (const uint32_t sector : {4096u, 512u}) {
        SCOPED_TRACE(sector);
        Fdisk::Testing::MemoryDisk disk(text.size() / sector, sector);
        std::memcpy(disk.Bytes().data(), text.data(), text.size());
        JFSProcessor processor;
        processor.SetPlacement(&disk, sector, 0, text.size() / sector, nullptr, nullptr, nullptr);
        std::string outcome;
        try {
            processor.ReadSuperblock();
        } catch (const Common::Error& error) {
            outcome = TextOf(error);
        }
        // An empty outcome means that nothing was thrown.
        EXPECT_EQ(outcome, sector == 512 ? "" : "invalid sector size in JFS superblock");
    }
}

TEST_F(JfsSuperblockTest, RelabelWritesBothSuperblocks) {
    CORVALEN_REQUIRE_TOOL("blkid");
    const std::string image = Testing::MakeJfs(box, "label.img", 16 * kMiB, "-L old");
    Testing::ImageDisk disk(image);
    PartitionParameters record = RecordOf(disk);
    // The aggregate has to pass before the change, so that a bad fsck status at the end points to
    // the relabelling.
    ASSERT_TRUE(CheckFileSystem(record).IsEmpty());
    FsOptions options;
    options.SetVolumeLabel = true;
    std::strcpy(options.VolumeLabel, "new label");
    uint8_t damaged = 0;
    const Common::Error error = ChangeVolumeLabel(record, options, &damaged);
    ASSERT_TRUE(error.IsEmpty()) << TextOf(error);
    EXPECT_EQ(Testing::DebugfsSuperblock(image).at("s_fpack"), "new label");
    // The flag selects the secondary superblock, the copy read at 0xF000 below.
    EXPECT_EQ(Testing::DebugfsSuperblock(image, true).at("s_fpack"), "new label");
    const auto name = Testing::ReadBytes(image, 0x8000 + 101, 11);
    const auto second = Testing::ReadBytes(image, 0xF000 + 101, 11);
    // The explicit length keeps the two zero bytes in the expected string: 9 characters of label
    // plus 2 of padding make the 11-byte field.
    EXPECT_EQ(std::string(name.begin(), name.end()), std::string("new label\0\0", 11));
    EXPECT_EQ(name, second);
    std::string label;
    // With -p blkid probes the image itself instead of answering from its cache, and "-o value"
    // prints the bare label with a newline.
    TestSupport::Shell("blkid -p -o value -s LABEL " + Testing::Quote(image), &label);
    EXPECT_EQ(label, "new label\n");
    EXPECT_EQ(Testing::RunJfsFsck(image).status, 0);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
