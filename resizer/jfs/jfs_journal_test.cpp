// The journal check of a JFS aggregate and the lighter ways to its counters: a volume the guest
// left mounted with committed transactions in its journal (tests/fixtures/jfs-dirty) is refused
// by the check and by the boot-sector update without a write; the quick check reads the on-disk
// map; stored parameters stand in for the check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "resizer/error.h"
#include "resizer/jfs/jfs_format.h"
#include "resizer/jfs/jfs_processor.h"
#include "resizer/jfs/testing/jfs_images.h"
#include "resizer/testing/error_text.h"
#include "resizer/testing/image_tools.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace resizer {
namespace {

using Testing::TextOf;

std::string DirtyFixture() {
    const char* source = std::getenv("CORVALEN_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/tests/fixtures/jfs-dirty/dirty.img.gz";
}

TEST(JfsJournalTest, MountedVolumeWithCommittedTransactionsIsRefusedUnwritten) {
    RegisterJFSProcessor();
    TestSupport::Sandbox box;
    const std::string image = box.File("dirty.img");
    TestSupport::ShellChecked("gzip -dc " + Testing::Quote(DirtyFixture()) + " > " +
                              Testing::Quote(image));
    const std::string before = Testing::Md5Of(image);
    Testing::OpenedJfs opened(image);
    EXPECT_NE(opened.processor.sbState & jfs::kStateMounted, 0u);
    EXPECT_EQ(Testing::CheckFailure(opened.processor), "Journal contains unfinished transactions");
    EXPECT_EQ(opened.processor.checked, 0);
    try {
        opened.processor.UpdateBootSector(FsOptions{});
        ADD_FAILURE() << "the journal was taken as replayed";
    } catch (const Common::Error& error) {
        EXPECT_EQ(TextOf(error), "Journal contains unfinished transactions");
    }
    EXPECT_EQ(Testing::Md5Of(image), before);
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
    Testing::PatchBytes(image, 0x10000 + 4 * 4096 + 2048 + 1000, {0x00, 0xFF});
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

}  // namespace
}  // namespace resizer
