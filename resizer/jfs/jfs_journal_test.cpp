// The journal check of a JFS aggregate and the lighter ways to its counters: a volume the guest
// left mounted with committed transactions in its journal (tests/fixtures/jfs-dirty) is checked
// through the replayed journal without a write, and repaired on disk by the boot-sector update
// into a volume fsck.jfs passes; the quick check reads the on-disk map; stored parameters stand
// in for the check.
#include <gtest/gtest.h>

#include <map>
#include <string>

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

// A copy of the dirty fixture with the processor over it.
class JfsDirtyTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterJFSProcessor();
        image = Testing::UnpackJfsFixture(box, "jfs-dirty", "dirty.img");
        guest = Testing::JfsFixtureCounts("jfs-dirty");
        ASSERT_EQ(guest.size(), 5u);
    }
    // The counters of a check against what find and stat said in the guest before the reset.
    void ExpectGuestCounts(const JFSProcessor& processor) const {
        EXPECT_EQ(processor.regularFiles, guest.at("regular"));
        EXPECT_EQ(processor.directories, guest.at("directories"));
        EXPECT_EQ(processor.symlinks, guest.at("symlinks"));
        EXPECT_EQ(processor.linkSum, guest.at("linksum"));
        EXPECT_EQ(processor.fileBytes, guest.at("bytes"));
    }
    TestSupport::Sandbox box;
    std::string image;
    std::map<std::string, uint64_t> guest;
};

TEST_F(JfsDirtyTest, CheckReplaysIntoOverlaysAndSeesTheCommittedContentWithoutWriting) {
    const std::string before = Testing::Md5Of(image);
    Testing::OpenedJfs opened(image);
    EXPECT_NE(opened.processor.sbState & jfs::kStateMounted, 0u);
    ASSERT_EQ(Testing::CheckFailure(opened.processor), "");
    EXPECT_EQ(opened.processor.checked, 1);
    EXPECT_FALSE(opened.processor.ReplayInfoMap.empty());
    ExpectGuestCounts(opened.processor);
    EXPECT_EQ(Testing::Md5Of(image), before);

    // The bitmap handed to a copy is the check's.
    Bitmap bitmap;
    opened.processor.GetBitmap(bitmap);
    EXPECT_EQ(bitmap.CountSet(0, static_cast<uint32_t>(opened.processor.blockCount)),
              opened.processor.blockCount - opened.processor.freeBlocks);
    EXPECT_EQ(Testing::Md5Of(image), before);

    // The check job reports the same.
    Testing::ImageDisk disk(image);
    PartitionParameters record = disk.Record();
    record.candidateTypes = 1 << kFsJFS;
    const Common::Error error = CheckFileSystem(record);
    ASSERT_TRUE(error.IsEmpty()) << TextOf(error);
    EXPECT_EQ(record.fsType, kFsJFS);
    EXPECT_EQ(record.fileCount, guest.at("regular"));
    EXPECT_EQ(record.directoryCount, guest.at("directories"));
    EXPECT_EQ(record.SymLinkCount, guest.at("symlinks"));
    EXPECT_EQ(record.freeBlocks, opened.processor.freeBlocks);
    EXPECT_EQ(Testing::Md5Of(image), before);
}

TEST_F(JfsDirtyTest, RepairReplaysOnDiskIntoAVolumeFsckPasses) {
    CORVALEN_REQUIRE_TOOL("fsck.jfs");
    uint32_t checkFree = 0;
    {
        Testing::OpenedJfs opened(image);
        ASSERT_EQ(Testing::CheckFailure(opened.processor), "");
        checkFree = static_cast<uint32_t>(opened.processor.freeBlocks);
    }
    {
        Testing::ImageDisk disk(image);
        PartitionParameters record = disk.Record();
        record.candidateTypes = 1 << kFsJFS;
        ASSERT_TRUE(CheckFileSystem(record).IsEmpty());
        FsOptions options;
        options.FS = kFsJFS;
        const Common::Error error = UpdatePartitionBootSector(record, options);
        ASSERT_TRUE(error.IsEmpty()) << TextOf(error);
    }
    const Testing::JfsFsck fsck = Testing::RunJfsFsck(image);
    EXPECT_EQ(fsck.status, 0) << fsck.output;
    EXPECT_EQ(fsck.counts.at("File count"), guest.at("regular"));
    EXPECT_EQ(fsck.counts.at("Directory count"), guest.at("directories"));
    EXPECT_EQ(fsck.counts.at("Free block count"), checkFree);
    // Both superblocks say clean, the journal says replayed.
    for (const uint64_t at : {0x8000u, 0xF000u}) {
        EXPECT_EQ(jfs::GetLe32(Testing::ReadBytes(image, at + 40, 4).data()), 0u);
    }
    Testing::OpenedJfs clean(image);
    const auto log = Testing::ReadBytes(
        image, uint64_t{clean.processor.journalBlock} * clean.processor.BlockBytes() + 4096, 64);
    EXPECT_EQ(jfs::GetLe32(log.data() + 28), 1u);
    // A clean volume's check is compared with the rebuilt on-disk map.
    ASSERT_EQ(Testing::CheckFailure(clean.processor), "");
    ExpectGuestCounts(clean.processor);
    EXPECT_EQ(clean.processor.freeBlocks, checkFree);

    // The journal is replayed once: a second update changes nothing.
    const std::string replayed = Testing::Md5Of(image);
    clean.processor.UpdateBootSector(FsOptions{});
    EXPECT_EQ(Testing::Md5Of(image), replayed);
}

class JfsCountersTest : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("fsck.jfs");
        RegisterJFSProcessor();
        image = Testing::UnpackJfsContent(box, "content.img");
    }
    TestSupport::Sandbox box;
    std::string image;
};

TEST_F(JfsCountersTest, QuickCheckReadsTheOnDiskMap) {
    Testing::OpenedJfs opened(image);
    opened.processor.ReadControlStructures(1, nullptr);
    const Testing::JfsFsck fsck = Testing::RunJfsFsck(image);
    EXPECT_EQ(opened.processor.freeBlocks, fsck.counts.at("Free block count"));
    EXPECT_EQ(opened.processor.checked, 0);
    // The words of the page at 0x9000.
    const auto page = Testing::ReadBytes(image, 0x9000, 16);
    EXPECT_EQ(opened.processor.inodeCount, jfs::GetLe32(page.data() + 8));
    EXPECT_EQ(opened.processor.freeInodes, jfs::GetLe32(page.data() + 12));
}

TEST_F(JfsCountersTest, StoredParametersStandInForTheCheck) {
    PartitionParameters record;
    {
        Testing::OpenedJfs opened(image);
        ASSERT_EQ(Testing::CheckFailure(opened.processor), "");
        opened.processor.GetParameters(record);
    }
    EXPECT_EQ(record.InodeSize, 1u);
    EXPECT_EQ(record.BytesPerInode, 512u);
    const auto guest = Testing::JfsContentCounts();
    EXPECT_EQ(record.fileCount, guest.at("regular"));
    EXPECT_EQ(record.HardLinkCount, guest.at("linksum"));
    EXPECT_EQ(record.FifoCount, guest.at("fifos"));
    // Damage the check would find is not looked at.
    Testing::PatchBytes(image, 0x10000 + 4 * 4096 + 2048 + 1000, std::vector<uint8_t>{0x00, 0xFF});
    Testing::OpenedJfs again(image);
    again.processor.ReadControlStructures(0, &record);
    PartitionParameters back;
    again.processor.GetParameters(back);
    EXPECT_EQ(back.freeBlocks, record.freeBlocks);
    EXPECT_EQ(back.fileCount, record.fileCount);
    EXPECT_EQ(back.directoryCount, record.directoryCount);
    EXPECT_EQ(back.SymLinkCount, record.SymLinkCount);
    EXPECT_EQ(back.JournalSize, record.JournalSize);
    EXPECT_EQ(back.clustersNeeded[0], record.clustersNeeded[0]);
    EXPECT_EQ(back.clustersNeeded[1], record.clustersNeeded[1]);
    EXPECT_EQ(back.fileBytes, record.fileBytes);
    EXPECT_EQ(again.processor.checked, 0);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
