// Which superblocks the ext2 and ext3 processors take: refusals by a patched field of a mke2fs
// image, ext4 and 256-byte inodes, a partition smaller than the file system, and the features
// and counts of an accepted one.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "resizer/base/error.h"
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

// Checks the verdict of ReadSuperblock on images made by mke2fs, reduced to four outcomes so that
// each case is one comparison. Open builds a processor of the requested type over an image,
// optionally cut short, and turns the exception into an outcome. Most cases patch superblock
// fields of a good image and expect a particular refusal, which also pins the order of the checks.
// The last test reads an unpatched ext3 image and compares the resulting description.
enum class Outcome { kAccepted, kInvalid, kInvalidPartitionSize, kUnsupportedVersion };

const char* Name(Outcome outcome) {
    switch (outcome) {
        case Outcome::kAccepted:
            return "accepted";
        case Outcome::kInvalid:
            return "InvalidFileSystem";
        case Outcome::kInvalidPartitionSize:
            return "ErrorInSuperblock(Invalid partition size)";
        default:
            return "ErrorInSuperblock(Unsupported FS version)";
    }
}

// Opens the image's superblock with the processor of the type over the first sectors sectors
// (0: the whole image).
Outcome Open(const std::string& image, int32_t type, uint64_t sectors = 0,
             std::string* message = nullptr) {
    // Each call opens the image anew with a fresh processor, so no state passes from one case to
    // the next.
    Testing::ImageDisk disk(image);
    std::unique_ptr<Ext2fsProcessor> processor =
        type == kFsExt3 ? std::make_unique<Ext3fsProcessor>() : std::make_unique<Ext2fsProcessor>();
    // Counted in 512-byte sectors; the last sector number is zero-based, hence the added 1.
    const uint64_t count = sectors != 0 ? sectors : disk.disk->GetLastSector() + 1;
    processor->SetPlacement(disk.disk.get(), 512, 0, count, nullptr, nullptr, nullptr);
    try {
        processor->ReadSuperblock();
        return Outcome::kAccepted;
    } catch (const ErrorInSuperblock& error) {
        if (message != nullptr) {
            *message = TextOf(error);
        }
        if (error.GetCode() == kInvalidPartitionSizeCode) {
            return Outcome::kInvalidPartitionSize;
        }
        // Any other code in this error class fails the test but is still reported as unsupported,
        // so the remaining cases run.
        EXPECT_EQ(error.GetCode(), 0x7000au) << TextOf(error);
        return Outcome::kUnsupportedVersion;
    } catch (const InvalidFileSystem&) {
        return Outcome::kInvalid;
    } catch (const Common::Error& error) {
        // Returns accepted only to have a value; the recorded failure already fails the test.
        ADD_FAILURE() << "unexpected " << TextOf(error);
        return Outcome::kAccepted;
    }
}

class Ext2SuperblockTest : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mke2fs");
        // Detection finds processors through the registry; the tests that go through Open
        // construct theirs directly and do not depend on it.
        RegisterExt2fsProcessor();
        RegisterExt3fsProcessor();
    }
    // Each test gets its own fixture object, and with it its own sandbox for the images.
    TestSupport::Sandbox box;
};

struct Patch {
    const char* name;
    uint32_t offset;  // in the superblock
    // Bytes to overwrite, starting at the offset.
    int width;
    uint64_t value;
    // What the ext2 processor must answer; the patched images are not opened as ext3.
    Outcome ext2;
};

TEST_F(Ext2SuperblockTest, PatchedFieldsAreRefusedAsTheyShould) {
    // Each row changes one field. Feature rows repeat the bits the image is expected to have, such
    // as 0x38, and add one, so only the added bit can cause the refusal. The meta group row is
    // accepted because the first meta group number is still 0; a later test raises it. An inode
    // size of 384 is invalid as 1024 % 384 is 256, while 256 divides the block and is merely
    // unsupported.
    const Patch patches[] = {
        {"magic", 56, 2, 0xEF54, Outcome::kInvalid},
        {"log block size 4", 24, 4, 4, Outcome::kInvalid},
        {"block count 0", 4, 4, 0, Outcome::kInvalid},
        {"first inode 10", 84, 4, 10, Outcome::kInvalid},
        {"blocks per group 0", 32, 4, 0, Outcome::kInvalid},
        {"blocks per group beyond a bitmap", 32, 4, 8193, Outcome::kInvalid},
        {"inodes per group 0", 40, 4, 0, Outcome::kInvalid},
        {"inode size 64", 88, 2, 64, Outcome::kInvalid},
        {"inode size no divisor", 88, 2, 384, Outcome::kInvalid},
        {"first data block beyond", 20, 4, 5000, Outcome::kInvalid},
        {"inode count", 0, 4, 1000, Outcome::kInvalid},
        {"has journal", 92, 4, 0x38 | 0x4, Outcome::kInvalid},
        {"needs recovery", 96, 4, 0x2 | 0x4, Outcome::kInvalid},
        {"journal device", 96, 4, 0x2 | 0x8, Outcome::kInvalid},
        {"meta group beyond the table", 96, 4, 0x2 | 0x10, Outcome::kAccepted},
        {"first data block 0 with 1 KiB", 20, 4, 0, Outcome::kUnsupportedVersion},
        {"fragment size", 28, 4, 1, Outcome::kUnsupportedVersion},
        {"fragments per group", 36, 4, 4096, Outcome::kUnsupportedVersion},
        {"revision 2", 76, 4, 2, Outcome::kUnsupportedVersion},
        {"inode size 256", 88, 2, 256, Outcome::kUnsupportedVersion},
        {"imagic inodes", 92, 4, 0x38 | 0x2, Outcome::kUnsupportedVersion},
        {"extents", 96, 4, 0x2 | 0x40, Outcome::kUnsupportedVersion},
        {"b-tree directories", 100, 4, 0x3 | 0x4, Outcome::kUnsupportedVersion},
        {"creator OS", 72, 4, 1, Outcome::kUnsupportedVersion},
    };
    const std::string pristine = Testing::MakeExt2(box, "base.img", 4 << 20, "-I 128 -b 1024");
    // Without this a refusal below could come from the image itself rather than from the patch.
    ASSERT_EQ(Open(pristine, kFsExt2), Outcome::kAccepted);
    // The image has no journal, which ext3 requires.
    ASSERT_EQ(Open(pristine, kFsExt3), Outcome::kInvalid);
    for (const Patch& patch : patches) {
        // Every patch goes into its own copy, so changes do not add up.
        const std::string image = box.File(std::string("patched-") + patch.name + ".img");
        TestSupport::ShellChecked("cp " + Testing::Quote(pristine) + " " + Testing::Quote(image));
        // Offsets in the table count from the superblock, which starts at byte 1024 of the image.
        Testing::PatchLittleEndian(image, 1024 + patch.offset, patch.value, patch.width);
        std::string message;
        // Comparing names instead of enum values makes a mismatch readable in the output.
        EXPECT_STREQ(Name(Open(image, kFsExt2, 0, &message)), Name(patch.ext2))
            << patch.name << " " << message;
    }
}

TEST_F(Ext2SuperblockTest, FirstDataBlockOneWithLargerBlocksIsUnsupported) {
    const std::string image = Testing::MakeExt2(box, "b4k.img", 8 << 20, "-I 128 -b 4096");
    ASSERT_EQ(Open(image, kFsExt2), Outcome::kAccepted);
    // Sets the first data block to 1. That is well below the 2048 blocks of the image, so the
    // range check passes and only the pairing with 1 KiB blocks fails.
    Testing::PatchLittleEndian(image, 1024 + 20, 1, 4);
    EXPECT_EQ(Open(image, kFsExt2), Outcome::kUnsupportedVersion);
}

TEST_F(Ext2SuperblockTest, MetaGroupNumberBeyondTheTableIsRefused) {
    const std::string image = Testing::MakeExt2(box, "meta.img", 4 << 20, "-I 128 -b 1024");
    Testing::PatchLittleEndian(image, 1024 + 96, 0x2 | 0x10, 4);
    // The 4096 blocks form a single group, whose descriptors fit in one block, so a first meta
    // group of 2 lies beyond the table.
    Testing::PatchLittleEndian(image, 1024 + 260, 2, 4);
    EXPECT_EQ(Open(image, kFsExt2), Outcome::kInvalid);
}

TEST_F(Ext2SuperblockTest, PartitionSmallerThanTheFileSystemIsAnErrorInTheSuperblock) {
    const std::string image = Testing::MakeExt2(box, "fs.img", 4 << 20, "-I 128 -b 1024");
    // 4 MiB are 8192 sectors, and 8190 is one 1 KiB block short; the next line is the exact fit.
    EXPECT_EQ(Open(image, kFsExt2, 8190), Outcome::kInvalidPartitionSize);
    EXPECT_EQ(Open(image, kFsExt2, 8192), Outcome::kAccepted);
    // The superblock ends in the fourth sector, so with 3 it cannot be read at all and the answer
    // is invalid, not a size error.
    EXPECT_EQ(Open(image, kFsExt2, 3), Outcome::kInvalid);
}

TEST_F(Ext2SuperblockTest, ExternalJournalDeviceIsUnsupportedForExt3) {
    const std::string image =
        Testing::MakeExt2(box, "journal.img", 4 << 20, "-O journal_dev -b 1024");
    // Ext2 refuses the journal device bit outright, whatever the size.
    EXPECT_EQ(Open(image, kFsExt2), Outcome::kInvalid);
    EXPECT_EQ(Open(image, kFsExt3), Outcome::kUnsupportedVersion);
    // When the partition is also too small, the size error wins over the unsupported version.
    EXPECT_EQ(Open(image, kFsExt3, 100), Outcome::kInvalidPartitionSize);
}

TEST_F(Ext2SuperblockTest, Ext4AndLargeInodesAreRecognisedButUnsupported) {
    const std::string ext4 = Testing::MakeExt2(box, "ext4.img", 8 << 20, "-t ext4");
    // Ext2 stops at the journal bit and calls the image invalid. Ext3 accepts the journal and gets
    // as far as the features it does not support.
    EXPECT_EQ(Open(ext4, kFsExt2), Outcome::kInvalid);
    EXPECT_EQ(Open(ext4, kFsExt3), Outcome::kUnsupportedVersion);
    const std::string large = Testing::MakeExt2(box, "large.img", 8 << 20, "-t ext2 -I 256");
    EXPECT_EQ(Open(large, kFsExt2), Outcome::kUnsupportedVersion);

    // Detection stops at the recognised type and keeps it with the error.
    Testing::ImageDisk disk(ext4);
    PartitionParameters record = disk.Record();
    // Detection hands the error back as a value instead of throwing it, so the record can be
    // inspected afterwards.
    const Common::Error error = DetectFileSystem(record);
    EXPECT_EQ(error.GetCode(), 0x7000au) << TextOf(error);
    EXPECT_EQ(record.fsType, kFsExt3);
}

TEST_F(Ext2SuperblockTest, AcceptedSuperblockFillsTheDescription) {
    const std::string image =
        Testing::MakeExt2(box, "fs.img", 8 << 20, "-I 128 -b 2048 -L corvalen-label -t ext3");
    Testing::ImageDisk disk(image);
    Ext3fsProcessor processor;
    processor.SetPlacement(disk.disk.get(), 512, 0, disk.disk->GetLastSector() + 1, nullptr,
                           nullptr, nullptr);
    // Called without Open, so a refusal escapes as an exception and fails the test.
    processor.ReadSuperblock();
    const Testing::DumpedImage dumped = Testing::Dump(image);
    // 2048-byte blocks over 512-byte sectors.
    EXPECT_EQ(processor.blockSize, 4u);
    EXPECT_EQ(processor.blockCount, dumped.blockCount);
    EXPECT_EQ(processor.freeBlocks, dumped.freeBlocks);
    EXPECT_EQ(processor.freeInodes, dumped.freeInodes);
    EXPECT_EQ(processor.firstDataBlock, 0u);
    // Journal inode 8, stored as a zero-based index.
    EXPECT_EQ(processor.journalInodeIndex, 7);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(processor.volumeLabel)), "corvalen-label");
    // The journal has no bit in this map, although the image is ext3.
    EXPECT_EQ(processor.featureMap, kExt2SparseSuper | kExt2FileType | kExt2LargeFile |
                                        kExt2ExtAttr | kExt2DirIndex | kExt2ResizeInode);
    // Data blocks in use: all blocks less free ones and group metadata.
    EXPECT_EQ(processor.dataBlocksInUse,
              processor.blockCount - processor.freeBlocks - processor.totalOverhead());
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
