// Edits of existing partitions: a change of the selected partition (moved, resized, formatted),
// an edit that takes the place of another partition, a second source merged in, the pictures a
// rebuild records, and the limits the numeric-id interface reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/api/da_state.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/fs/virt_fs.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/ops/da_edit_state.h"
#include "disk_admin/ops/da_journal.h"
#include "disk_admin/ops/op_records.h"
#include "disk_admin/testing/command_images.h"
#include "disk_admin/testing/edit_checks.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/types/da_error_codes.h"
#include "disk_admin/types/da_ids.h"
#include "fdisk/ver2/testing/content_stand_in.h"

namespace {
namespace CORVALEN_UNIT {

using namespace da;

using DaTesting::CommandImages;
using DaTesting::OracleEntry;
using DaTesting::SetFsType;
using DaTesting::SfdiskEntries;
using DaTesting::TreeEntries;
using DaTesting::Verified;
constexpr uint64_t kCylinder = 16065;
// Eight cylinders: disk 2's FAT32 partition (2048, 4096 sectors) and room behind it.
constexpr uint64_t kSecondBytes = 8 * kCylinder * 512ull;

uint32_t LastError() {
    return static_cast<uint32_t>(da_get_value(DAV_LAST_ERROR));
}

// A change of disk 2's FAT32 partition (kind 8): moved to a requested start and resized, in
// live mode in the model only, in execute mode written where it was planned, in its own slot,
// with its type, after its content was copied (0xa300 from the old range) or, formatted (96),
// made anew (0x6000). The planning of a change plans against the old content (0x2800).
TEST(PartitionChanges, ChangeMovesAndResizesThePartition) {
    struct Case {
        const char* name;
        bool execute;
        bool format;
    };
    const Case cases[] = {
        {"live", false, false},
        {"execute", true, false},
        {"execute, formatted", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandImages images(kDaInitReal, false, kSecondBytes);
        Fdisk::Testing::ContentStandIn content;
        SetFsType(images.Partition(2, 1), FS_TYPE_FAT32);
        uint8_t volume_id[16];
        std::memcpy(volume_id, holder_fs(*images.Partition(2, 1))->params.volumeId, 16);
        images.KeepCopies();
        if (c.execute)
            da_manager().reset(true, 0, false);
        da_manager().select_holder(images.Partition(2, 1));
        (void)da_set_value(DAC_BEGIN_FS_EDIT, 0);
        ASSERT_EQ(LastError(), 0u);
        if (c.format)
            (void)da_set_value(DAC_OPT_CLUSTER_CONVERT, 0);
        (void)da_set_value(DAC_OPT_PRIMARY, 1);
        (void)da_set_value(DAC_OPT_START, 2 * kCylinder);
        (void)da_set_value(DAC_OPT_SIZE, 3 * kCylinder);
        ASSERT_EQ(da_manager().error_code, 0u);
        const da_placement placed = da_current_edit().result;
        EXPECT_EQ(placed.start, 2 * kCylinder);
        EXPECT_EQ(placed.size, 3 * kCylinder);
        for (uint32_t flags : content.jobFlags)
            EXPECT_EQ(flags, c.format ? 0x2000u : 0x2800u);
        if (!c.format) {
            ASSERT_FALSE(content.jobSources.empty());
            EXPECT_EQ(content.jobSources.back().start, 2048u);
            EXPECT_EQ(content.jobSources.back().sectorCount, 4096u);
        }
        const size_t planning = content.jobFlags.size();
        (void)da_set_value(DAC_END_EDIT, 0);
        ASSERT_EQ(da_manager().error_code, 0u);
        const std::vector<OracleEntry> tree = TreeEntries(*images.Disk(2));
        ASSERT_EQ(tree.size(), 1u);
        EXPECT_EQ(tree[0].start, placed.start);
        EXPECT_EQ(tree[0].size, placed.size);
        EXPECT_EQ(tree[0].number, 1u);
        EXPECT_EQ(tree[0].type, 0x0Bu);
        if (!c.execute) {
            EXPECT_TRUE(images.SameAsCopies());
            EXPECT_EQ(content.jobFlags.size(), planning);
            continue;
        }
        EXPECT_EQ(Verified(images, 2), tree);
        if (c.format) {
            ASSERT_EQ(content.formats.size(), 1u);
            EXPECT_EQ(content.formats[0].record.start, placed.start);
            EXPECT_EQ(content.formats[0].record.sectorCount, placed.size);
            EXPECT_EQ(content.jobFlags.size(), planning);
        } else {
            ASSERT_EQ(content.jobFlags.size(), planning + 1);
            EXPECT_EQ(content.jobFlags.back(), 0xa300u);
            EXPECT_EQ(content.jobSources.back().start, 2048u);
            EXPECT_EQ(content.jobTargets.back().start, placed.start);
            EXPECT_EQ(content.jobTargets.back().sectorCount, placed.size);
            EXPECT_EQ(content.jobOptions.back().ExtPartitionStart, 0u);
            EXPECT_TRUE(content.formats.empty());
            // The moved file system's record keeps its identifier (the stand-in read it from
            // the FAT32 boot sector) and takes the copied type.
            const virt_fs* moved = holder_fs(*images.Partition(2, 1));
            ASSERT_NE(moved, nullptr);
            EXPECT_EQ(std::memcmp(moved->params.volumeId, volume_id, 16), 0);
            EXPECT_EQ(moved->params.fsType, FS_TYPE_FAT32);
            EXPECT_EQ(moved->params.start, placed.start);
            EXPECT_EQ(moved->params.sectorCount, placed.size);
        }
    }
}

// A change whose content job fails writes nothing and keeps the partition where it was.
TEST(PartitionChanges, FailedChangeLeavesThePartition) {
    CommandImages images(kDaInitReal, false, kSecondBytes);
    Fdisk::Testing::ContentStandIn content;
    SetFsType(images.Partition(2, 1), FS_TYPE_FAT32);
    images.KeepCopies();
    const std::vector<OracleEntry> before = TreeEntries(*images.Disk(2));
    da_manager().reset(true, 0, false);
    da_manager().select_holder(images.Partition(2, 1));
    (void)da_set_value(DAC_BEGIN_FS_EDIT, 0);
    (void)da_set_value(DAC_OPT_PRIMARY, 1);
    (void)da_set_value(DAC_OPT_START, 2 * kCylinder);
    ASSERT_EQ(da_manager().error_code, 0u);
    content.jobResult = Common::Error(1, 0x70001);
    (void)da_set_value(DAC_END_EDIT, 0);
    EXPECT_EQ(da_manager().error_code, kDaDiskOperationFailed);
    EXPECT_EQ(TreeEntries(*images.Disk(2)), before);
    EXPECT_TRUE(images.SameAsCopies());
}

// The in-place rule of NTFS changes: the new start at most 63 sectors before the old one, never
// after it, and the end not before the old end.
TEST(PartitionChanges, InPlaceRange) {
    struct Case {
        uint64_t start;
        uint64_t size;
        bool in_place;
    };
    const Case cases[] = {
        {10000, 5000, true},   // unchanged
        {10000, 9000, true},   // grown at its end
        {9937, 5063, true},    // 63 sectors earlier, same end
        {9936, 5064, false},   // 64 sectors earlier
        {10001, 4999, false},  // starts later
        {10000, 4999, false},  // shrinks at its end
        {9937, 5062, false},   // earlier, but ends before the old end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "+" + std::to_string(c.size));
        EXPECT_EQ(da_in_place_range(10000, 5000, c.start, c.size), c.in_place);
    }
}

// A target holder on a writable disk: the edit takes the partition's place. Live and execute
// mode delete the partition at once (execute mode from its table too), model-only mode marks it
// (its area counts as free) and unmarks it when the target is taken back (0), which also
// restores the edit's own values. The edit's own source and an unknown holder are refused (7).
TEST(PartitionChanges, TargetHolderTakesThePartitionsPlace) {
    {
        CommandImages images(kDaInitReal, false, kSecondBytes);
        Fdisk::Testing::ContentStandIn content;
        SetFsType(images.Partition(1, 6), FS_TYPE_FAT32);
        da_manager().reset(true, 0, false);
        const uint32_t target = images.PartitionId(2, 1);
        holder* source = images.Partition(1, 6);
        // Opened on the source's full disk: placed nowhere yet, but open.
        da_manager().select_holder(source);
        (void)da_set_value(DAC_BEGIN_EDIT_FIRST, 0);
        EXPECT_EQ(da_manager().edit_kind, DAC_BEGIN_EDIT_FIRST);
        (void)da_set_value(DAC_OPT_TARGET_PARTITION, images.PartitionId(1, 6));
        EXPECT_EQ(LastError(), kDaNoObject);
        da_manager().select_holder(source);
        (void)da_set_value(DAC_OPT_TARGET_PARTITION, target);
        ASSERT_EQ(da_manager().error_code, 0u);
        // Gone from the tables of disk 2, which is now the edit's disk.
        EXPECT_TRUE(TreeEntries(*images.Disk(2)).empty());
        EXPECT_TRUE(SfdiskEntries(images.Image(2)).empty());
        EXPECT_EQ(da_manager().target_disk, images.DiskId(2));
        const da_placement placed = da_current_edit().result;
        ASSERT_TRUE(da_current_edit().placed);
        (void)da_set_value(DAC_END_EDIT, 0);
        ASSERT_EQ(da_manager().error_code, 0u);
        const std::vector<OracleEntry> written = Verified(images, 2);
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0].start, placed.start);
        EXPECT_EQ(written[0].size, placed.size);
        EXPECT_EQ(content.jobFlags.back(), 0xa300u);
        EXPECT_EQ(content.jobSources.back().start, source->start());
        EXPECT_EQ(content.jobTargets.back().start, placed.start);
    }
    {
        CommandImages images(0, false, kSecondBytes);
        Fdisk::Testing::ContentStandIn content;
        images.KeepCopies();
        const uint32_t target = images.PartitionId(2, 1);
        da_manager().select_disk(images.Disk(2));
        (void)da_set_value(DAC_BEGIN_EDIT_LAST, 0);
        ASSERT_EQ(LastError(), 0u);
        const da_placement own = da_current_edit().result;
        const uint64_t own_start = da_get_value(DAV_OP_PARAM_99);
        (void)da_set_value(DAC_OPT_TARGET_PARTITION, target);
        ASSERT_EQ(da_manager().error_code, 0u);
        EXPECT_EQ(images.Partition(2, 1), nullptr);  // marked: out of the list
        EXPECT_EQ(da_get_value(DAV_OP_PARAM_99), 2048u);
        // Its area is free: the edit's area starts before the partition now.
        EXPECT_LT(da_current_edit().result.area_start, 2048u);
        EXPECT_GE(own.area_start, 2048u + 4096u);
        (void)da_set_value(DAC_OPT_TARGET_PARTITION, 0);
        EXPECT_EQ(images.PartitionId(2, 1), target);
        EXPECT_EQ(da_get_value(DAV_OP_PARAM_99), own_start);
        EXPECT_EQ(da_current_edit().result.area_start, own.area_start);
        (void)da_set_value(DAC_OPT_TARGET_PARTITION, 0x7FFFFFF0);
        EXPECT_EQ(LastError(), kDaNoObject);
        EXPECT_TRUE(images.SameAsCopies());
    }
}

// A second source merged into a change: planned with 0x12800 against both contents, merged
// with 0x1a300 and the edit's label text; deleted afterwards (107), its area goes to the merge
// and its entry from the disk.
TEST(PartitionChanges, SecondSourceIsMergedAndDeleted) {
    CommandImages images(kDaInitReal, false, kSecondBytes);
    Fdisk::Testing::ContentStandIn content;
    da_manager().reset(true, 0, false);
    // A second partition on disk 2 at cylinder 3, made by an edit of its own.
    DaTesting::AddSecondPartitionOnDiskTwo(images);
    holder* first = images.Partition(2, 1);
    holder* second = images.Partition(2, 2);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->start(), 3 * kCylinder);
    SetFsType(first, FS_TYPE_FAT32);
    content.ClearRecords();

    da_manager().select_holder(first);
    (void)da_set_value(DAC_BEGIN_FS_EDIT, 0);
    ASSERT_EQ(LastError(), 0u);
    (void)da_set_value(DAC_OPT_SECOND_SOURCE_FIRST, second->id());
    ASSERT_EQ(LastError(), 0u);
    (void)da_set_value(DAC_OPT_SIZE, 5 * kCylinder);
    const std::u16string text = u"merged";
    auto* block = static_cast<char16_t*>(da_block_alloc((text.size() + 1) * 2));
    std::copy(text.begin(), text.end(), block);
    block[text.size()] = 0;
    (void)da_set_value(DAC_OPT_LABEL, reinterpret_cast<uintptr_t>(block));
    ASSERT_EQ(da_manager().error_code, 0u);
    ASSERT_FALSE(content.jobFlags.empty());
    EXPECT_EQ(content.jobFlags.back(), 0x12800u);
    EXPECT_EQ(content.jobSources.back().start, 2048u);
    EXPECT_EQ(content.jobSeconds.back().start, 3 * kCylinder);
    const da_placement placed = da_current_edit().result;
    // The merged partition reaches into the second source's area.
    EXPECT_GT(placed.start + placed.size, 3 * kCylinder);
    (void)da_set_value(DAC_END_EDIT, 0);
    ASSERT_EQ(da_manager().error_code, 0u);
    EXPECT_EQ(content.jobFlags.back(), 0x1a300u);
    EXPECT_EQ(content.jobTexts.back(), text);
    EXPECT_EQ(content.jobSeconds.back().start, 3 * kCylinder);
    const std::vector<OracleEntry> written = Verified(images, 2);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].start, placed.start);
    EXPECT_EQ(written[0].size, placed.size);
}

// Two NTFS file systems of different cluster sizes: the one with the larger clusters is planned
// again with the other's cluster size (0x2800, fresh options), and the merge is planned with the
// re-planned record in its place.
TEST(PartitionChanges, NtfsMergeReplansTheLargerClusters) {
    CommandImages images(kDaInitReal, false, kSecondBytes);
    Fdisk::Testing::ContentStandIn content;
    DaTesting::AddSecondPartitionOnDiskTwo(images);
    holder* first = images.Partition(2, 1);
    holder* second = images.Partition(2, 2);
    ASSERT_NE(second, nullptr);
    SetFsType(first, 7);
    SetFsType(second, 7);
    holder_fs(*first)->params.blockSize = 8;
    holder_fs(*second)->params.blockSize = 1;
    content.planLargest = 3000;
    content.ClearRecords();
    da_manager().select_holder(first);
    (void)da_set_value(DAC_BEGIN_FS_EDIT, 0);
    (void)da_set_value(DAC_OPT_SECOND_SOURCE_LAST, second->id());
    ASSERT_EQ(da_manager().error_code, 0u);
    // The pair at the end of the last planning: the re-planning, then the merge.
    const size_t n = content.jobFlags.size();
    ASSERT_GE(n, 2u);
    EXPECT_EQ(content.jobFlags[n - 2], 0x2800u);
    EXPECT_EQ(content.jobOptions[n - 2].FS, 7);
    EXPECT_EQ(content.jobOptions[n - 2].BlockSize, 1u);
    EXPECT_TRUE(content.jobOptions[n - 2].Enable64KClusters);
    EXPECT_EQ(content.jobSources[n - 2].start, 2048u);
    EXPECT_EQ(content.jobFlags[n - 1], 0x12800u);
    EXPECT_EQ(content.jobSources[n - 1].start, 2048u);
    EXPECT_EQ(content.jobSources[n - 1].fsSize, 3000u);  // the re-planned record
    EXPECT_EQ(content.jobSeconds[n - 1].start, 3 * kCylinder);
    (void)da_set_value(DAC_END_EDIT, 0);
}

// A rebuild records each finished edit: a new partition with its planned place as the after
// picture, a change with the partition before and after.
TEST(PartitionChanges, RebuildRecordsTheFinishedEdit) {
    CommandImages images(kDaInitReal, false, kSecondBytes);
    Fdisk::Testing::ContentStandIn content;
    SetFsType(images.Partition(2, 1), FS_TYPE_FAT32);
    da_operation_records().clear();
    da_manager().record_level = 1;
    da_manager().select_holder(images.Partition(2, 1));
    (void)da_set_value(DAC_BEGIN_FS_EDIT, 0);
    (void)da_set_value(DAC_OPT_PRIMARY, 1);
    (void)da_set_value(DAC_OPT_START, 2 * kCylinder);
    const da_placement moved = da_current_edit().result;
    (void)da_set_value(DAC_END_EDIT, 0);
    ASSERT_EQ(da_manager().error_code, 0u);
    da_manager().select_disk(images.Disk(2));
    (void)da_set_value(DAC_BEGIN_EDIT_LAST, 0);
    const da_placement made = da_current_edit().result;
    (void)da_set_value(DAC_END_EDIT, 0);
    ASSERT_EQ(da_manager().error_code, 0u);
    da_manager().record_level = 0;
    const da_operation_record* r = da_operation_records().first();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->kind, DAC_BEGIN_FS_EDIT);
    ASSERT_TRUE(r->source && r->source->copy);
    EXPECT_EQ(r->source->copy->start(), 2048u);
    ASSERT_TRUE(r->target && r->target->copy);
    EXPECT_EQ(r->target->copy->start(), moved.start);
    EXPECT_EQ(r->target->copy->size(), moved.size);
    r = r->next;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->kind, DAC_BEGIN_EDIT_LAST);
    EXPECT_FALSE(r->source);
    ASSERT_TRUE(r->target && r->target->copy);
    EXPECT_EQ(r->target->copy->start(), made.start);
    EXPECT_EQ(r->target->copy->size(), made.size);
    EXPECT_EQ(r->next, nullptr);
    da_operation_records().clear();
}

// The limits of the placed edit: the smallest and largest sizes planned, the free space around
// it; none before an edit is placed (1), and the limit table's entry 40 is none of them (0x12).
TEST(PartitionChanges, LimitsReadThePlacement) {
    CommandImages images(kDaInitReal, false, kSecondBytes);
    Fdisk::Testing::ContentStandIn content;
    (void)da_get_value(DAV_LIMIT_SIZE_MIN);
    EXPECT_EQ(LastError(), kDaNoLimits);
    content.planSmallest = 2 * kCylinder;
    content.planLargest = 5 * kCylinder - 100;
    da_manager().select_disk(images.Disk(2));
    (void)da_set_value(DAC_BEGIN_EDIT_LAST, 0);
    (void)da_set_value(DAC_OPT_FS_TYPE, 10);  // FAT32: the largest size ends on its cylinder end
    (void)da_set_value(DAC_OPT_PRIMARY, 1);
    ASSERT_EQ(da_manager().error_code, 0u);
    const da_placement placed = da_current_edit().result;
    EXPECT_EQ(da_get_value(DAV_LIMIT_SIZE_MIN), 2 * kCylinder);
    EXPECT_EQ(da_get_value(DAV_LIMIT_SIZE_MAX), 5 * kCylinder);
    EXPECT_EQ(da_get_value(DAV_LIMITS_PRESENT), 1u);
    EXPECT_EQ(da_get_value(DAV_LIMIT_FREE_BEFORE_MIN), 0u);
    EXPECT_EQ(da_get_value(DAV_LIMIT_FREE_BEFORE_MAX), placed.area_size - 2 * kCylinder);
    EXPECT_EQ(LastError(), 0u);
    (void)da_get_value(DAV_LIMIT_195);
    EXPECT_EQ(LastError(), kDaLimitUnavailable);
    EXPECT_EQ(placed.size, 5 * kCylinder);
}

// FAT16's largest size: the cluster size the largest planning chose decides whether the
// partition ends on the cylinder end above (the cluster reaches it) or below.
TEST(PartitionChanges, Fat16LargestFollowsThePlannedCluster) {
    for (const uint32_t cluster : {0u, 200u}) {
        SCOPED_TRACE(cluster);
        CommandImages images(kDaInitReal, false, kSecondBytes);
        Fdisk::Testing::ContentStandIn content;
        content.planLargest = 3 * kCylinder - 100;
        content.planCluster = cluster;
        da_manager().select_disk(images.Disk(2));
        (void)da_set_value(DAC_BEGIN_EDIT_LAST, 0);
        (void)da_set_value(DAC_OPT_PRIMARY, 1);
        ASSERT_EQ(da_manager().error_code, 0u);
        EXPECT_EQ(da_current_edit().result.size, (cluster == 0 ? 2 : 3) * kCylinder);
    }
}

// Command 8 on another partition ends the open change and opens one there; an option command
// leaves the open change alone, whatever is selected.
TEST(PartitionChanges, ChangeCommandMovesToTheSelectedPartition) {
    CommandImages images(kDaInitReal, false, kSecondBytes);
    Fdisk::Testing::ContentStandIn content;
    images.KeepCopies();
    holder* first = images.Partition(2, 1);
    holder* second = images.Partition(1, 1);
    da_manager().select_holder(first);
    (void)da_set_value(DAC_BEGIN_FS_EDIT, 0);
    ASSERT_EQ(da_current_edit().edited, first);
    da_manager().select_holder(second);
    (void)da_set_value(DAC_OPT_PRIMARY, 1);
    EXPECT_EQ(da_current_edit().edited, first);
    (void)da_set_value(DAC_BEGIN_FS_EDIT, 0);
    EXPECT_EQ(da_current_edit().edited, second);
    EXPECT_EQ(da_manager().edit_kind, DAC_BEGIN_FS_EDIT);
    (void)da_set_value(DAC_END_EDIT, 0);
    EXPECT_EQ(da_manager().edit_kind, 0u);
    EXPECT_TRUE(images.SameAsCopies());
}

// A record handed to an edit of a new partition is the edit's: replaced, it goes (the leak
// check watches), and the edit plans from it.
TEST(PartitionChanges, RecordsHandedToTheEdit) {
    CommandImages images(kDaInitReal, false, kSecondBytes);
    Fdisk::Testing::ContentStandIn content;
    da_manager().select_disk(images.Disk(2));
    (void)da_set_value(DAC_BEGIN_EDIT_LAST, 0);
    auto* first = new virt_fs;
    first->params.fsType = FS_TYPE_FAT32;
    da_edit_set_record(first);
    EXPECT_EQ(da_manager().edited_record, first);
    EXPECT_TRUE(da_manager().owns_edited_record);
    EXPECT_EQ(da_current_edit().source_params.fsType, FS_TYPE_FAT32);
    da_edit_set_record(new virt_fs);
    da_edit_set_record(nullptr);
    EXPECT_EQ(da_manager().edited_record, nullptr);
    virt_fs second;
    second.params.start = 777;
    da_edit_set_second_record(&second);
    EXPECT_TRUE(da_current_edit().has_second);
    EXPECT_EQ(da_current_edit().second_params.start, 777u);
    da_edit_set_second_record(nullptr);
    EXPECT_FALSE(da_current_edit().has_second);
    da_edit_drop_snapshots();
    (void)da_set_value(DAC_END_EDIT, 0);
}

}  // namespace CORVALEN_UNIT
}  // namespace
