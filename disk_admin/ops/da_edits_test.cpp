#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_error_codes.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_state.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/ops/da_edit_state.h"
#include "disk_admin/testing/command_images.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "fdisk/ver2/testing/content_stand_in.h"

namespace {

using DaTesting::CommandImages;
using DaTesting::OracleEntry;
using DaTesting::SfdiskEntries;
using DaTesting::TreeEntries;

constexpr uint32_t kNewPartition = 12;
constexpr uint32_t kCloseEdit = 16;
// Eight cylinders of 255 heads and 63 sectors: room behind disk 2's partition from cylinder 1 on.
constexpr uint64_t kSecondBytes = 8 * 16065 * 512ull;
constexpr uint64_t kCylinder = 16065;

// The entry the tree has beyond the ones it had before.
std::vector<OracleEntry> Added(const std::vector<OracleEntry>& before,
                               const std::vector<OracleEntry>& after) {
    std::vector<OracleEntry> added;
    for (const OracleEntry& e : after) {
        bool known = false;
        for (const OracleEntry& b : before)
            known = known || (b.start == e.start && b.size == e.size);
        if (!known)
            added.push_back(e);
    }
    return added;
}

TEST(PartitionEdits, NewPartitionInLiveModeChangesOnlyTheModel) {
    CommandImages images(kDaInitReal, false, kSecondBytes);
    Fdisk::Testing::ContentStandIn content;
    images.KeepCopies();
    const std::vector<OracleEntry> before = TreeEntries(*images.Disk(2));
    da_manager().select_disk(images.Disk(2));
    (void)da_set_value(kNewPartition, 0);
    EXPECT_EQ(da_manager().error_code, 0u);
    const da_edit_state& edit = da_current_edit();
    ASSERT_TRUE(edit.placed);
    const da_placement placed = edit.result;
    // The largest free area behind the FAT32 partition, from the next cylinder start on; the
    // disk can take a logical partition, so the new one is logical, a track behind its boot
    // record.
    EXPECT_FALSE(placed.primary);
    EXPECT_EQ(placed.shift, 63u);
    EXPECT_EQ(placed.start, kCylinder + 63);
    EXPECT_EQ(placed.size, 7 * kCylinder - 63);
    (void)da_set_value(kCloseEdit, 0);
    EXPECT_EQ(da_manager().error_code, 0u);
    const std::vector<OracleEntry> added = Added(before, TreeEntries(*images.Disk(2)));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].start, placed.start);
    EXPECT_EQ(added[0].size, placed.size);
    EXPECT_TRUE(images.SameAsCopies());
}

TEST(PartitionEdits, NewPartitionInExecuteModeIsWrittenAndFormatted) {
    CommandImages images(kDaInitReal, false, kSecondBytes);
    Fdisk::Testing::ContentStandIn content;
    da_manager().reset(true, 0, false);
    da_manager().select_disk(images.Disk(2));
    (void)da_set_value(kNewPartition, 0);
    ASSERT_EQ(da_manager().error_code, 0u);
    const da_placement placed = da_current_edit().result;
    (void)da_set_value(kCloseEdit, 0);
    ASSERT_EQ(da_manager().error_code, 0u);
    const std::string image = images.Image(2);
    DaTesting::Run("sfdisk --verify " + image);
    const std::vector<OracleEntry> on_disk = SfdiskEntries(image);
    EXPECT_EQ(on_disk, TreeEntries(*images.Disk(2)));
    ASSERT_EQ(on_disk.size(), 2u);
    EXPECT_EQ(on_disk[1].start, placed.start);
    EXPECT_EQ(on_disk[1].size, placed.size);
    // The new file system was made on the new partition's range, primary: base sector 0.
    ASSERT_EQ(content.formats.size(), 1u);
    EXPECT_EQ(content.formats[0].record.start, placed.start);
    EXPECT_EQ(content.formats[0].record.sectorCount, placed.size);
    EXPECT_EQ(content.formats[0].options.ExtPartitionStart, placed.primary ? 0u :
                                                            placed.start - placed.shift);
    // Every planning job was a new file system's (0x2000).
    for (uint32_t flags : content.jobFlags)
        EXPECT_EQ(flags, 0x2000u);
}

TEST(PartitionEdits, FailedFormatIsDiskOperationError) {
    CommandImages images(kDaInitReal, false, kSecondBytes);
    Fdisk::Testing::ContentStandIn content;
    content.formatResult = Common::Error(1, 0x70001);
    da_manager().reset(true, 0, false);
    da_manager().select_disk(images.Disk(2));
    (void)da_set_value(kNewPartition, 0);
    ASSERT_EQ(da_manager().error_code, 0u);
    (void)da_set_value(kCloseEdit, 0);
    EXPECT_EQ(da_manager().error_code, kDaDiskOperationFailed);
}

}  // namespace
