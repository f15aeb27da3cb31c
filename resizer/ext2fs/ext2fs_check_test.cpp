// The check of ext2 and ext3 sources made by mke2fs: the counts e2fsck -fn -v prints, the free
// counts of dumpe2fs, the file bytes a read-only mount shows, the used-block bitmap against
// dumpe2fs's bitmaps, and the quick scan from the stored parameters giving the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "file/testing/counting_disk.h"
#include "resizer/base/bitmap.h"
#include "resizer/base/number_array.h"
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
using TestSupport::ShellChecked;

// One image: the arguments for mke2fs, whether its tree is the large one, whether attributes are
// added, and the type it is mounted as for the byte count. The test also expects large to show in
// clustersNeeded[2].
struct CheckCase {
    const char* name;
    const char* arguments;
    bool large;
    bool xattrs;
    const char* mountType;
    uint64_t bytes = 24 << 20;
};

class Ext2CheckTest : public ::testing::TestWithParam<CheckCase> {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mke2fs");
        CORVALEN_REQUIRE_TOOL("debugfs");
        RegisterExt2fsProcessor();
        RegisterExt3fsProcessor();
    }
};

// The tools are asked first, then the check runs on the same image, so the record is compared with
// counts made independently. The quick check at the end starts from the record the full one
// filled.
TEST_P(Ext2CheckTest, CountsFreeSpaceFileBytesAndBitmapMatchTheTools) {
    const CheckCase& c = GetParam();
    TestSupport::Sandbox box;
    const std::string tree = Testing::MakeTree(box, c.large);
    const std::string image =
        Testing::MakeExt2(box, "fs.img", c.bytes,
                          std::string("-I 128 ") + c.arguments + " -d " + Testing::Quote(tree));
    // Attributes go in after mke2fs has built the tree and before the tools look, so both sides
    // count their blocks.
    if (c.xattrs) {
        Testing::Debugfs(image,
                         "ea_set /direct user.colour blue\n"
                         "ea_set /link1 user.size 12345\n"
                         "ea_set /big user.name value\n"
                         "ea_set /sub user.dir yes");
    }
    const Testing::FsckCounts fsck = Testing::RunFsck(image);
    // An image e2fsck objects to would give counts that prove nothing.
    ASSERT_EQ(fsck.status, 0) << fsck.output;
    const Testing::DumpedImage dumped = Testing::Dump(image);
    const uint64_t fileBytes = Testing::MountedFileBytes(box, image, c.mountType);
    // Taken after the mount, so a change to the image by mounting is not blamed on the check.
    const std::string before = Testing::Md5Of(image);

    Testing::ImageDisk disk(image);
    PartitionParameters record = disk.Record();
    const Common::Error error = CheckFileSystem(record);
    ASSERT_FALSE(error) << TextOf(error);
    // The expected type comes from the arguments: "-b 4096 -t ext3 -J size=4" contains ext3, and
    // "-b 1024 -r 0" does not, so it is ext2.
    EXPECT_EQ(record.fsType,
              std::string(c.arguments).find("ext3") != std::string::npos ? kFsExt3 : kFsExt2);
    EXPECT_EQ(record.valid, 1);
    // e2fsck words a count of one in the singular, so both forms are looked up and added; the sum
    // relies on Of giving 0 for the absent form.
    EXPECT_EQ(record.fileCount, fsck.Of("regular files") + fsck.Of("regular file"));
    EXPECT_EQ(record.directoryCount, fsck.Of("directories"));
    EXPECT_EQ(record.CharDeviceCount,
              fsck.Of("character device files") + fsck.Of("character device file"));
    EXPECT_EQ(record.BlockDeviceCount,
              fsck.Of("block device files") + fsck.Of("block device file"));
    EXPECT_EQ(record.FifoCount, fsck.Of("fifos") + fsck.Of("fifo"));
    EXPECT_EQ(record.SocketCount, fsck.Of("sockets") + fsck.Of("socket"));
    EXPECT_EQ(record.HardLinkCount, fsck.Of("links") + fsck.Of("link"));
    EXPECT_EQ(record.SymLinkCount, fsck.Of("symbolic links") + fsck.Of("symbolic link"));
    EXPECT_EQ(record.freeBlocks, dumped.freeBlocks);
    EXPECT_EQ(record.FreeInodeCount, dumped.freeInodes);
    EXPECT_EQ(record.fileBytes, fileBytes);
    // A clean mke2fs image has no blocks marked used without an owner, so CountFreeBlocks must not
    // set its flag.
    EXPECT_EQ(record.fsFlags & (kExt2UnreferencedBlocks | kExt2MalformedSymlink), 0u);
    EXPECT_EQ(record.clustersNeeded[2] != 0, c.large);
    EXPECT_EQ(record.blockCount, dumped.blockCount);

    // The bitmap of a plain copy: dumpe2fs's used blocks without the later groups' copies of
    // superblock and descriptors and without the reserved descriptor blocks they keep.
    Bitmap bitmap;
    NumberArray bounds;
    const Common::Error bitmapError = GetPartitionBitmap(record, 1, bitmap, bounds);
    ASSERT_FALSE(bitmapError) << TextOf(bitmapError);
    EXPECT_EQ(Testing::ExpectCopyBitmap(bitmap, dumped), 0u);

    // The quick scan from the stored parameters gives the same record.
    PartitionParameters again = record;
    const Common::Error quickError = CheckFileSystem(again);
    ASSERT_FALSE(quickError) << TextOf(quickError);
    EXPECT_EQ(again.fileCount, record.fileCount);
    EXPECT_EQ(again.directoryCount, record.directoryCount);
    EXPECT_EQ(again.fileBytes, record.fileBytes);
    EXPECT_EQ(again.freeBlocks, record.freeBlocks);
    EXPECT_EQ(again.FreeInodeCount, record.FreeInodeCount);
    EXPECT_EQ(again.SafeShrinkSize, record.SafeShrinkSize);
    EXPECT_EQ(again.clustersNeeded[0], record.clustersNeeded[0]);
    EXPECT_EQ(again.clustersNeeded[1], record.clustersNeeded[1]);
    EXPECT_EQ(again.HardLinkCount, record.HardLinkCount);
    EXPECT_EQ(again.SymLinkCount, record.SymLinkCount);

    EXPECT_EQ(Testing::Md5Of(image), before) << "the check wrote to its source";
}

// meta_groups needs its 300 MiB: 1024-byte blocks give groups of 8 MiB, so it has 38 groups, while
// one descriptor block holds 32. The descriptors thus reach a second meta group.
INSTANTIATE_TEST_SUITE_P(
    Images, Ext2CheckTest,
    ::testing::Values(CheckCase{"b1024", "-b 1024", true, true, "ext2"},
                      CheckCase{"b2048", "-b 2048", true, false, "ext2"},
                      CheckCase{"b4096", "-b 4096", true, true, "ext2"},
                      CheckCase{"revision0", "-b 1024 -r 0", false, false, "ext2"},
                      CheckCase{"nosparse", "-b 1024 -O ^sparse_super,^resize_inode", false, false,
                                "ext2"},
                      CheckCase{"meta_groups", "-b 1024 -O meta_bg,^resize_inode", true, true,
                                "ext2", uint64_t{300} << 20},
                      CheckCase{"ext3_1k", "-b 1024 -t ext3", true, true, "ext3"},
                      CheckCase{"ext3_4k", "-b 4096 -t ext3 -J size=4", false, false, "ext3"}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// The quick scan reads fewer sectors than the full one: directory blocks and inode-table blocks
// without used inodes stay unread. Both read the inode tables in runs of 120 KiB.
TEST(Ext2QuickScanTest, ReadsLessThanTheFullScan) {
    CORVALEN_REQUIRE_TOOL("mke2fs");
    RegisterExt2fsProcessor();
    RegisterExt3fsProcessor();
    TestSupport::Sandbox box;
    const std::string tree = Testing::MakeTree(box, false);
    const std::string image =
        Testing::MakeExt2(box, "fs.img", 16 << 20, "-I 128 -b 1024 -d " + Testing::Quote(tree));
    Testing::ImageDisk disk(image);
    // The check on this record fills in the values that the quick scan below starts from.
    PartitionParameters record = disk.Record();
    ASSERT_FALSE(CheckFileSystem(record));
    FileTesting::CountingDisk counting(*disk.disk);
    // Driving the processor directly leaves just its own reads in the count. The placement must be
    // set before the superblock is read, and that before the control structures.
    Ext2fsProcessor full;
    full.SetPlacement(&counting, 512, 0, record.sectorCount, nullptr, nullptr, nullptr);
    full.ReadSuperblock();
    full.ReadControlStructures(0, nullptr);
    const uint64_t fullSectors = counting.SectorsRead();
    // Inode tables go in runs of 120 KiB: 240 sectors, never more.
    uint64_t largest = 0;
    for (const auto& request : counting.Requests()) {
        largest = std::max(largest, request.count);
    }
    // 120 KiB are 240 sectors of 512 bytes. Equality also shows that a full run occurred, which an
    // upper limit would not.
    EXPECT_EQ(largest, 240u);
    // Without the reset the quick total would include the full scan's reads.
    counting.ResetCounts();
    Ext2fsProcessor quick;
    quick.SetPlacement(&counting, 512, 0, record.sectorCount, nullptr, nullptr, nullptr);
    quick.ReadSuperblock();
    quick.ReadControlStructures(0, &record);
    // Less than a quarter, written as a product to avoid rounding: with 4000 sectors for the full
    // scan, 999 pass and 1000 fail.
    EXPECT_LT(counting.SectorsRead() * 4, fullSectors);
    EXPECT_EQ(quick.fileCount, full.fileCount);
    EXPECT_EQ(quick.dataBlocksInUse, full.dataBlocksInUse);
    // The quick value is SafeShrinkSize turned back into blocks, so this also tests that the
    // conversion loses nothing.
    EXPECT_EQ(quick.minBlocks, full.minBlocks);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
