// What a finished edit does beyond its table entry: the boot entry follows moved content, a
// table write that fails leaves the table as it was, an NTFS file system grows where it lies,
// an archived partition is restored by its archive, a placement the caller gives is kept as
// given, the re-planning of an NTFS pair and the limits are recorded by a rebuild, and a further
// second source merges into what the edit made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_state.h"
#include "disk_admin/callbacks/da_callbacks.h"
#include "disk_admin/computer/archive_computer.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/computer/plain_computer.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/fs/fs_records.h"
#include "disk_admin/fs/virt_fs.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/ops/da_edit_state.h"
#include "disk_admin/ops/da_journal.h"
#include "disk_admin/ops/da_operation_entries.h"
#include "disk_admin/ops/op_records.h"
#include "disk_admin/testing/command_images.h"
#include "disk_admin/testing/edit_checks.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/testing/test_facet.h"
#include "disk_admin/types/da_error_codes.h"
#include "disk_admin/types/da_ids.h"
#include "disk_admin/volume/vol_handler.h"
#include "disk_admin/walker/boot_entry_record.h"
#include "fdisk/ver2/testing/content_stand_in.h"

namespace {
namespace CORVALEN_UNIT {

using namespace da;

using DaTesting::AddSecondPartitionOnDiskTwo;
using DaTesting::CommandImages;
using DaTesting::OracleEntry;
using DaTesting::SetFsType;
using DaTesting::SfdiskEntries;
using DaTesting::TreeEntries;
using DaTesting::Verified;
constexpr uint64_t kCylinder = 16065;
constexpr uint64_t kSecondBytes = 8 * kCylinder * 512ull;
constexpr uint32_t kAllowsInPlace = 1u << 10;
constexpr int32_t kNtfs = 7;

// Moves disk 2's partition to the third cylinder and gives it three cylinders (execute mode).
void MoveSecondDisksPartition() {
    (void)da_set_value(DAC_BEGIN_FS_EDIT, 0);
    (void)da_set_value(DAC_OPT_PRIMARY, 1);
    (void)da_set_value(DAC_OPT_START, 2 * kCylinder);
    (void)da_set_value(DAC_OPT_SIZE, 3 * kCylinder);
}

// The boot entry that disk 1's MBR stores for disk 2 (BIOS 0x81) names the boot sector of disk
// 2's partition. Moving the partition moves the entry to the sector the copy put the boot sector
// at, in the model and in the MBR on disk, and the next move on the disk tracks that sector even
// without an entry; a partition that does not hold the entry leaves it.
TEST(EditFinish, BootEntryFollowsTheMovedPartition) {
    for (const bool holds_entry : {true, false}) {
        SCOPED_TRACE(holds_entry);
        CommandImages images(kDaInitReal, false, kSecondBytes);
        Fdisk::Testing::ContentStandIn content;
        SetFsType(images.Partition(2, 1), FS_TYPE_FAT32);
        stddisk* boot = images.Disk(1);
        ASSERT_NE(boot->boot_entry(), nullptr);
        const uint64_t entry_sector = holds_entry ? 2048 + 6 : 1000000;
        boot->set_boot_entry_present(true);
        *boot->boot_entry() = da_boot_entry{entry_sector, 0x81, {0, 0}, 0};
        da_manager().reset(true, 0, false);
        da_manager().select_holder(images.Partition(2, 1));
        MoveSecondDisksPartition();
        ASSERT_EQ(da_manager().error_code, 0u);
        (void)da_set_value(DAC_END_EDIT, 0);
        ASSERT_EQ(da_manager().error_code, 0u);
        // The copy was told where the boot sector is; it put it at the same offset.
        ASSERT_EQ(content.jobFlags.back(), 0xa300u);
        EXPECT_EQ(content.jobSources.back().trackedSectors[0], holds_entry ? entry_sector : 0u);
        // Without an entry to follow it, the boot sector at the target is kept.
        EXPECT_EQ(content.jobOptions.back().KeepBootSector, !holds_entry);
        const uint64_t moved = holds_entry ? 2 * kCylinder + 6 : entry_sector;
        EXPECT_EQ(boot->boot_entry()->sector, moved);
        EXPECT_EQ(boot->boot_entry()->drive, 0x81);
        (void)Verified(images, 2);
        std::vector<uint8_t> mbr(512);
        std::ifstream(images.Image(1), std::ios::binary)
            .read(reinterpret_cast<char*>(mbr.data()), 512);
        const boot_entry_record record = read_boot_entry_record(mbr.data(), *boot);
        if (holds_entry) {
            EXPECT_EQ(record.entry.sector, moved);
            EXPECT_EQ(record.entry.drive, 0x81);
            // With the entry gone, the next move on the disk still carries the boot sector the
            // last one left.
            *boot->boot_entry() = da_boot_entry{};
            da_manager().select_holder(images.Partition(2, 1));
            (void)da_set_value(DAC_BEGIN_FS_EDIT, 0);
            (void)da_set_value(DAC_OPT_START, 5 * kCylinder);
            (void)da_set_value(DAC_END_EDIT, 0);
            ASSERT_EQ(da_manager().error_code, 0u);
            ASSERT_EQ(content.jobFlags.back(), 0xa300u);
            EXPECT_EQ(content.jobSources.back().trackedSectors[0], moved);
            EXPECT_EQ(content.jobTargets.back().start, 5 * kCylinder);
            EXPECT_EQ(boot->boot_entry()->sector, 0u);
        }
        da_manager().reset(false, 0, false);
    }
}

// A table write that fails (here: the disk's boot entry lies beyond what its MBR record holds,
// so the MBR is not written) stops the edit: DA error 8 with the write's record, reported with
// the edit kind, the tables on disk and in the model as they were, the edit still open.
TEST(EditFinish, FailedTableWriteLeavesTheTable) {
    for (const uint32_t kind : {DAC_BEGIN_EDIT_LAST, DAC_BEGIN_FS_EDIT}) {
        SCOPED_TRACE(kind);
        CommandImages images(kDaInitReal, false, kSecondBytes);
        Fdisk::Testing::ContentStandIn content;
        DaTesting::ReportedErrors reported;
        SetFsType(images.Partition(2, 1), FS_TYPE_FAT32);
        stddisk* disk = images.Disk(2);
        disk->set_boot_entry_present(true);
        *disk->boot_entry() = da_boot_entry{uint64_t{1} << 33, 0x90, {0, 0}, 0};
        images.KeepCopies();
        const std::vector<OracleEntry> before = TreeEntries(*disk);
        da_manager().reset(true, 0, false);
        if (kind == DAC_BEGIN_EDIT_LAST) {
            da_manager().select_disk(disk);
            (void)da_set_value(DAC_BEGIN_EDIT_LAST, 0);
            (void)da_set_value(DAC_OPT_PRIMARY, 1);
        } else {
            da_manager().select_holder(images.Partition(2, 1));
            MoveSecondDisksPartition();
        }
        ASSERT_EQ(da_manager().error_code, 0u);
        (void)da_set_value(DAC_END_EDIT, 0);
        EXPECT_EQ(da_manager().error_code, kDaDiskOperationFailed);
        EXPECT_NE(da_manager().error_record.GetCode(), 0u);
        ASSERT_EQ(reported.list().size(), 1u);
        EXPECT_EQ(reported.list()[0].first, kind);
        EXPECT_EQ(reported.list()[0].second, da_manager().error_record.GetCode());
        EXPECT_EQ(da_manager().edit_kind, kind);
        EXPECT_TRUE(images.SameAsCopies());
        EXPECT_EQ(SfdiskEntries(images.Image(2)), before);
        EXPECT_EQ(TreeEntries(*disk), before);
        da_manager().reset(false, 0, false);
    }
}

// A volume that offers file access, and notes each size it is given with the number of content
// jobs run by then.
class FileAccessVolume : public vol_handler {
public:
    explicit FileAccessVolume(const Fdisk::Testing::ContentStandIn* content = nullptr)
        : content_(content) {}
    [[nodiscard]] bool is_mountable() const override { return true; }
    void on_geometry(const Fdisk::SimpleDisk&, uint64_t, uint64_t size) override {
        if (content_ != nullptr)
            sizes.emplace_back(size, content_->jobFlags.size());
    }
    std::vector<std::pair<uint64_t, size_t>> sizes;

private:
    const Fdisk::Testing::ContentStandIn* content_;
};

// An NTFS partition whose start stays and whose end grows is resized where it lies (job 0x2800
// on the new range, nothing copied) when its computer allows it; shrunk, or on a computer that
// does not allow it, it is copied (0xa300). The entry is written as planned either way.
TEST(EditFinish, NtfsGrowsInPlace) {
    struct Case {
        const char* name;
        uint64_t size;
        bool allowed;
        uint32_t job;
    };
    const Case cases[] = {
        {"grown", 5 * kCylinder, true, 0x2800},
        {"shrunk", 2 * kCylinder, true, 0xa300},
        {"grown, not allowed", 5 * kCylinder, false, 0xa300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandImages images(kDaInitReal, false, kSecondBytes);
        Fdisk::Testing::ContentStandIn content;
        da_computer* computer = images.Computer();
        computer->set_options(c.allowed ? computer->options() | kAllowsInPlace
                                        : computer->options() & ~kAllowsInPlace);
        auto* volume = new FileAccessVolume(&content);
        volume->add_ref();  // kept for the checks below, whatever the holders do with it
        attach_volume_handler(*images.Partition(2, 1), volume);
        SetFsType(images.Partition(2, 1), kNtfs);
        da_manager().reset(true, 0, false);
        // First to a cylinder start (a copy: the start moves on), then changed where it is.
        da_manager().select_holder(images.Partition(2, 1));
        MoveSecondDisksPartition();
        (void)da_set_value(DAC_END_EDIT, 0);
        ASSERT_EQ(da_manager().error_code, 0u);
        ASSERT_EQ(content.jobFlags.back(), 0xa300u);
        SetFsType(images.Partition(2, 1), kNtfs);
        da_manager().select_holder(images.Partition(2, 1));
        (void)da_set_value(DAC_BEGIN_FS_EDIT, 0);
        (void)da_set_value(DAC_OPT_SIZE, c.size);
        ASSERT_EQ(da_manager().error_code, 0u);
        const da_placement placed = da_current_edit().result;
        EXPECT_EQ(placed.start, 2 * kCylinder);
        EXPECT_EQ(placed.size, c.size);
        const size_t planning = content.jobFlags.size();
        volume->sizes.clear();
        (void)da_set_value(DAC_END_EDIT, 0);
        ASSERT_EQ(da_manager().error_code, 0u);
        ASSERT_EQ(content.jobFlags.size(), planning + 1);
        EXPECT_EQ(content.jobFlags.back(), c.job);
        // Resized where it lies, the volume gets the new size before the job runs; a copy
        // leaves the volume alone until the job is done.
        const bool resized_first =
            std::find(volume->sizes.begin(), volume->sizes.end(),
                      std::pair<uint64_t, size_t>(c.size, planning)) != volume->sizes.end();
        EXPECT_EQ(resized_first, c.job == 0x2800u);
        for (const auto& [size, jobs] : volume->sizes)
            EXPECT_TRUE(jobs > planning || c.job == 0x2800u) << size;
        EXPECT_EQ(content.jobSources.back().start, 2 * kCylinder);
        EXPECT_EQ(content.jobSources.back().sectorCount, 3 * kCylinder);
        EXPECT_EQ(content.jobTargets.back().start, 2 * kCylinder);
        EXPECT_EQ(content.jobTargets.back().sectorCount, c.size);
        const std::vector<OracleEntry> written = Verified(images, 2);
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0].start, 2 * kCylinder);
        EXPECT_EQ(written[0].size, c.size);
        da_manager().reset(false, 0, false);
        volume->release();
    }
}

// A partition of an archive (it lies on no disk of the model) copied to disk 2: the archive
// restores it into the new partition's range (no file system made, no copy job), the entry is
// written as planned, and the new partition's origin is the archived partition.
TEST(EditFinish, ArchivedPartitionIsRestoredByItsArchive) {
    CommandImages images(kDaInitReal, false, kSecondBytes);
    Fdisk::Testing::ContentStandIn content;
    auto* facet = new DaTesting::TestFacet;
    facet->AddDisk(1, 99999, 512, true).disk.set_word(archive_disk_record::kArchiveWordAt, 0x5A5A);
    facet->AddPartition(63, 2 * kCylinder, 0x0B);
    facet->restoreResult = Fdisk::Error();
    archive_computer* archive = da_create_archive_computer(facet, nullptr);
    ASSERT_NE(archive, nullptr);
    holder* archived = nullptr;
    for (stddisk* d = archive->first_disk(); d != nullptr && archived == nullptr;
         d = d->next_disk())
        for (holder* h = d->holders().first(); h != nullptr; h = h->next_holder)
            if (is_archive_partition(h))
                archived = h;
    ASSERT_NE(archived, nullptr);
    da_manager().reset(true, 0, false);
    da_manager().select_holder(archived);
    da_manager().current_disk = images.DiskId(2);
    // The edit itself (command 10 wants a partition of a writable disk).
    da_edit_begin(DAC_BEGIN_EDIT_FIRST);
    (void)da_set_value(DAC_OPT_PRIMARY, 1);
    ASSERT_EQ(da_manager().error_code, 0u);
    ASSERT_EQ(da_manager().edit_kind, 11u);  // no file-system state of its own
    ASSERT_TRUE(da_current_edit().placed);
    const da_placement placed = da_current_edit().result;
    const size_t jobs = content.jobFlags.size();
    (void)da_set_value(DAC_END_EDIT, 0);
    ASSERT_EQ(da_manager().error_code, 0u);
    ASSERT_EQ(facet->restores.size(), 1u);
    EXPECT_EQ(facet->restores[0].item, 1u);
    EXPECT_EQ(facet->restores[0].word, 0x5A5Au);
    EXPECT_EQ(facet->restores[0].start, placed.start);
    EXPECT_EQ(facet->restores[0].size, placed.size);
    EXPECT_EQ(content.jobFlags.size(), jobs);
    EXPECT_TRUE(content.formats.empty());
    const std::vector<OracleEntry> written = Verified(images, 2);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[1].start, placed.start);
    EXPECT_EQ(written[1].size, placed.size);
    holder* made = images.Partition(2, 2);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->origin_id(), archived->id());
    // A failed restore is the edit's failure: nothing more is written.
    da_manager().reset(true, 0, false);
    facet->restoreResult = Fdisk::Error(1, 0x70001);
    images.KeepCopies();
    da_manager().select_holder(archived);
    da_manager().current_disk = images.DiskId(2);
    da_edit_begin(DAC_BEGIN_EDIT_FIRST);
    (void)da_set_value(DAC_END_EDIT, 0);
    EXPECT_EQ(da_manager().error_code, kDaDiskOperationFailed);
    EXPECT_TRUE(images.SameAsCopies());
    da_manager().reset(false, 0, false);
    archive->destroy();
}

// A placement the caller gives (option 121): the partition goes exactly where asked, nothing is
// planned, the file system already there (a FAT32 boot sector) gives its type, a rebuild records
// it as kind 121; a start in no free area is refused (2).
TEST(EditFinish, CallerPlacementIsKeptAsGiven) {
    CommandImages images(kDaInitReal, false, kSecondBytes);
    Fdisk::Testing::ContentStandIn content;
    {
        std::fstream image(images.Image(2), std::ios::binary | std::ios::in | std::ios::out);
        image.seekp(static_cast<std::streamoff>((2 * kCylinder + 100) * 512 + 0x52));
        image.write("FAT32   ", 8);
    }
    images.KeepCopies();
    da_operation_records().clear();
    da_manager().record_level = 1;
    da_manager().select_disk(images.Disk(2));
    (void)da_set_value(DAC_BEGIN_EDIT_LAST, 0);
    content.ClearRecords();
    (void)da_set_value(DAC_OPT_121, 1);
    (void)da_set_value(DAC_OPT_PRIMARY, 1);
    (void)da_set_value(DAC_OPT_START, 2 * kCylinder + 100);
    (void)da_set_value(DAC_OPT_SIZE, 1000);
    ASSERT_EQ(da_manager().error_code, 0u);
    const da_placement placed = da_current_edit().result;
    EXPECT_EQ(placed.start, 2 * kCylinder + 100);
    EXPECT_EQ(placed.size, 1000u);
    // Both kinds of entry were possible: it becomes logical, its boot record at the cylinder
    // start below.
    EXPECT_FALSE(placed.primary);
    EXPECT_EQ(placed.shift, 100u);
    EXPECT_TRUE(content.jobFlags.empty());
    EXPECT_EQ(da_manager().fs_options.FS, FS_TYPE_FAT32);
    (void)da_set_value(DAC_END_EDIT, 0);
    ASSERT_EQ(da_manager().error_code, 0u);
    const std::vector<OracleEntry> tree = TreeEntries(*images.Disk(2));
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[1].start, 2 * kCylinder + 100);
    EXPECT_EQ(tree[1].size, 1000u);
    EXPECT_EQ(tree[1].number, 5u);
    EXPECT_TRUE(tree[1].type == 0x0Bu || tree[1].type == 0x0Cu) << tree[1].type;
    const da_operation_record* r = da_operation_records().first();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->kind, DAC_OPT_121);
    da_manager().record_level = 0;
    da_operation_records().clear();
    EXPECT_TRUE(images.SameAsCopies());
    // Inside the partition just made: no free area there.
    da_manager().select_disk(images.Disk(2));
    (void)da_set_value(DAC_BEGIN_EDIT_LAST, 0);
    (void)da_set_value(DAC_OPT_121, 1);
    (void)da_set_value(DAC_OPT_START, 2 * kCylinder + 200);
    EXPECT_EQ(da_manager().error_code, kDaNoFreeArea);
}

// Two NTFS partitions of different cluster sizes merged in a rebuild: the re-planning of the
// one with the larger clusters is recorded first (kind 8: it before, it as re-planned), then the
// merge, which starts from that partition as re-planned.
TEST(EditFinish, NtfsPairRecordsItsReplanning) {
    CommandImages images(kDaInitReal, false, kSecondBytes);
    Fdisk::Testing::ContentStandIn content;
    AddSecondPartitionOnDiskTwo(images);
    holder* first = images.Partition(2, 1);
    holder* second = images.Partition(2, 2);
    ASSERT_NE(second, nullptr);
    SetFsType(first, kNtfs);
    SetFsType(second, kNtfs);
    holder_fs(*first)->params.blockSize = 1;
    holder_fs(*second)->params.blockSize = 8;
    content.planLargest = 3000;
    da_operation_records().clear();
    da_manager().record_level = 1;
    // The second source is the larger partition: merged without first applying the change.
    da_manager().select_holder(first);
    (void)da_set_value(DAC_BEGIN_FS_EDIT, 0);
    (void)da_set_value(DAC_OPT_SECOND_SOURCE_LAST, second->id());
    ASSERT_EQ(da_manager().error_code, 0u);
    (void)da_set_value(DAC_END_EDIT, 0);
    ASSERT_EQ(da_manager().error_code, 0u);
    da_manager().record_level = 0;
    const da_operation_record* r = da_operation_records().first();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->kind, DAC_BEGIN_FS_EDIT);
    ASSERT_TRUE(r->source && r->source->copy && r->target && r->target->copy);
    EXPECT_EQ(r->source->copy->start(), 3 * kCylinder);
    EXPECT_EQ(r->target->copy->start(), 3 * kCylinder);
    EXPECT_EQ(r->target->params.fsSize, 3000u);
    r = r->next;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->kind, DAC_BEGIN_FS_EDIT);
    ASSERT_TRUE(r->source && r->third);
    EXPECT_EQ(r->source->copy->start(), 2048u);
    EXPECT_EQ(r->third->copy->start(), 3 * kCylinder);
    EXPECT_EQ(r->third->params.fsSize, 3000u);  // the re-planned second source
    EXPECT_EQ(r->next, nullptr);
    da_operation_records().clear();
}

// A second source set while one is already set, or an NTFS partition smaller than the edit's
// content, merges into what the edit made so far: the edit is applied and the result changed
// anew with the new second source.
TEST(EditFinish, FurtherSecondSourceMergesIntoTheAppliedEdit) {
    CommandImages images(kDaInitReal, false, kSecondBytes);
    Fdisk::Testing::ContentStandIn content;
    images.KeepCopies();
    AddSecondPartitionOnDiskTwo(images);
    holder* small = images.Partition(2, 1);  // 4096 sectors
    SetFsType(small, kNtfs);
    SetFsType(images.Partition(2, 2), kNtfs);
    da_manager().select_holder(images.Partition(2, 2));
    (void)da_set_value(DAC_BEGIN_FS_EDIT, 0);
    (void)da_set_value(DAC_OPT_SIZE, 4 * kCylinder);
    ASSERT_EQ(da_manager().error_code, 0u);
    (void)da_set_value(DAC_OPT_SECOND_SOURCE_LAST, small->id());
    ASSERT_EQ(da_manager().error_code, 0u);
    const da_edit_state& edit = da_current_edit();
    EXPECT_EQ(da_manager().edit_kind, DAC_BEGIN_FS_EDIT);
    ASSERT_NE(edit.edited, nullptr);
    // The change was applied first: the partition has its new size, and it is the one changed.
    EXPECT_EQ(edit.edited->start(), 3 * kCylinder);
    EXPECT_EQ(edit.edited->size(), 4 * kCylinder);
    EXPECT_EQ(edit.second, small);
    EXPECT_TRUE(edit.has_second);
    (void)da_set_value(DAC_END_EDIT, 0);
    ASSERT_EQ(da_manager().error_code, 0u);
    EXPECT_TRUE(images.SameAsCopies());
}

// At record level 2 a finished edit records its limits into the journal behind it (the verify
// section a replay compares).
TEST(EditFinish, RecordLevelTwoGuardsTheLimits) {
    CommandImages images(kDaInitReal, false, kSecondBytes);
    Fdisk::Testing::ContentStandIn content;
    da_operation_records().clear();
    da_manager().record_level = 2;
    da_manager().select_disk(images.Disk(2));
    (void)da_set_value(DAC_BEGIN_EDIT_LAST, 0);
    (void)da_set_value(DAC_END_EDIT, 0);
    ASSERT_EQ(da_manager().error_code, 0u);
    da_manager().record_level = 0;
    da_operation_records().clear();
    const std::vector<std::pair<uint32_t, uint64_t>> entries = DaTesting::JournalEntries();
    bool verify_on = false;
    bool verify_off = false;
    for (const auto& [command, argument] : entries) {
        verify_on = verify_on || (command == 137 && argument == 1);
        verify_off = verify_off || (command == 137 && argument == 0);
    }
    EXPECT_TRUE(verify_on);
    EXPECT_TRUE(verify_off);
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// The disk's free areas as the model lists them (plain holders of the disk's list).
std::vector<std::pair<uint64_t, uint64_t>> FreeAreas(const stddisk& disk) {
    std::vector<std::pair<uint64_t, uint64_t>> areas;
    for (holder* h = disk.holders().first(); h != nullptr; h = h->next_holder)
        if (h->is_plain() && !h->is_volume() && !h->is_table() && h->size() != 0)
            areas.emplace_back(h->start(), h->size());
    return areas;
}

// Logical partitions made one after another in the same extended container: after each close
// the container holds the new partition and its free areas are the model's, so that the next
// one goes behind it; written, the tables pass sfdisk's checks and show both where planned.
TEST(EditFinish, LogicalsShareTheirContainer) {
    for (const bool execute : {false, true}) {
        SCOPED_TRACE(execute);
        CommandImages images(kDaInitReal, false, kSecondBytes);
        Fdisk::Testing::ContentStandIn content;
        images.KeepCopies();
        if (execute)
            da_manager().reset(true, 0, false);
        std::vector<da_placement> placed;
        for (const uint64_t start : {2 * kCylinder, 5 * kCylinder}) {
            da_manager().select_disk(images.Disk(2));
            (void)da_set_value(DAC_BEGIN_EDIT_LAST, 0);
            (void)da_set_value(DAC_OPT_PRIMARY, 0);
            (void)da_set_value(DAC_OPT_START, start);
            (void)da_set_value(DAC_OPT_SIZE, 2 * kCylinder);
            ASSERT_EQ(da_manager().error_code, 0u);
            placed.push_back(da_current_edit().result);
            (void)da_set_value(DAC_END_EDIT, 0);
            ASSERT_EQ(da_manager().error_code, 0u);
            for (const auto& [area_start, area_size] : FreeAreas(*images.Disk(2))) {
                for (const da_placement& p : placed) {
                    const uint64_t first = p.start - p.shift;
                    EXPECT_TRUE(area_start + area_size <= first || area_start >= p.start + p.size)
                        << "free " << area_start << "+" << area_size;
                }
            }
        }
        const std::vector<OracleEntry> tree = TreeEntries(*images.Disk(2));
        ASSERT_EQ(tree.size(), 3u);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_FALSE(placed[i].primary);
            EXPECT_EQ(tree[i + 1].start, placed[i].start);
            EXPECT_EQ(tree[i + 1].size, placed[i].size);
            EXPECT_EQ(tree[i + 1].number, 5 + i);
        }
        if (execute) {
            EXPECT_EQ(Verified(images, 2), tree);
            da_manager().reset(false, 0, false);
        } else {
            EXPECT_TRUE(images.SameAsCopies());
        }
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// Closing an edit lists the holders of every computer again, not only those of the edited one:
// a second computer whose list went stale is refreshed too, after an applied edit and after one
// that changed nothing.
TEST(EditFinish, ClosingRefreshesEveryComputer) {
    for (const bool applied : {true, false}) {
        SCOPED_TRACE(applied);
        CommandImages images(kDaInitReal, false, kSecondBytes);
        Fdisk::Testing::ContentStandIn content;
        auto* other = new plain_computer;
        register_computer(other);
        other->set_can_create_somewhere(true);  // no disk: a refresh clears it
        images.Computer()->set_can_create_somewhere(false);
        if (applied) {
            da_manager().select_disk(images.Disk(2));
            (void)da_set_value(DAC_BEGIN_EDIT_LAST, 0);
        } else {
            da_manager().select_holder(images.Partition(2, 1));
            (void)da_set_value(DAC_BEGIN_FS_EDIT, 0);
        }
        ASSERT_EQ(da_manager().error_code, 0u);
        EXPECT_TRUE(other->can_create_somewhere());
        (void)da_set_value(DAC_END_EDIT, 0);
        ASSERT_EQ(da_manager().error_code, 0u);
        EXPECT_FALSE(other->can_create_somewhere());
        // The edited computer's disks have free room: its refresh says so.
        EXPECT_TRUE(images.Computer()->can_create_somewhere());
    }
}

// An edit that changed nothing (opened and closed without a parameter) records nothing, leaves
// the model and the disks as they were and lets its volume go; the same change given a size
// records one operation.
TEST(EditFinish, UnchangedEditOnlyDropsItsPictures) {
    for (const bool sized : {false, true}) {
        SCOPED_TRACE(sized);
        CommandImages images(kDaInitReal, false, kSecondBytes);
        Fdisk::Testing::ContentStandIn content;
        images.KeepCopies();
        stddisk* disk = images.Disk(2);
        const std::vector<OracleEntry> before = TreeEntries(*disk);
        da_operation_records().clear();
        da_manager().reset(false, 1, false);
        holder* h = images.Partition(2, 1);
        attach_volume_handler(*h, new FileAccessVolume);
        ASSERT_FALSE(holder_volume_taken(*h));
        da_manager().select_holder(h);
        (void)da_set_value(DAC_BEGIN_FS_EDIT, 0);
        ASSERT_EQ(da_manager().error_code, 0u);
        EXPECT_TRUE(holder_volume_taken(*h));
        if (sized)
            (void)da_set_value(DAC_OPT_SIZE, 3 * kCylinder);
        ASSERT_EQ(da_manager().error_code, 0u);
        (void)da_set_value(DAC_END_EDIT, 0);
        ASSERT_EQ(da_manager().error_code, 0u);
        EXPECT_EQ(da_operation_records().count(), sized ? 1u : 0u);
        if (!sized) {
            EXPECT_EQ(TreeEntries(*disk), before);
            EXPECT_EQ(images.Partition(2, 1), h);
            EXPECT_FALSE(holder_volume_taken(*h));
        }
        EXPECT_TRUE(images.SameAsCopies());
        EXPECT_EQ(da_manager().edit_kind, 0u);
        da_operation_records().clear();
        da_manager().reset(false, 0, false);
    }
}

// A format request turns the change into kind 96 and plans a new file system (job 0x2000) in
// every mode; what becomes of the partition's analysed file system depends on the mode:
// executing, it goes from the volume list; live or rebuilding, the record lets go of it but the
// list keeps it; model-only, the record keeps it.
TEST(EditFinish, FormatRequestTreatsTheAnalysedFileSystemByMode) {
    struct Case {
        const char* name;
        uint32_t init;
        bool execute;
        uint32_t record_level;
        bool record_keeps;
        bool list_keeps;
    };
    const Case cases[] = {
        {"execute", kDaInitReal, true, 0, false, false},
        {"live", kDaInitReal, false, 0, false, true},
        {"rebuild", kDaInitReal, false, 1, false, true},
        {"model-only", 0, false, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandImages images(c.init, false, kSecondBytes);
        Fdisk::Testing::ContentStandIn content;
        holder* h = images.Partition(2, 1);
        SetFsType(h, FS_TYPE_FAT32);
        virt_fs* fs = holder_fs(*h);
        ASSERT_NE(fs, nullptr);
        if (fs->fs_record == nullptr)
            fs->fs_record = da_fs_record_for(h, nullptr, 0, h->disk(), h->start(), h->size());
        da_fs_record* analysed = fs->fs_record;
        ASSERT_NE(analysed, nullptr);
        if (c.init != 0)
            da_manager().reset(c.execute, c.record_level, false);
        da_manager().select_holder(h);
        (void)da_set_value(DAC_BEGIN_FS_EDIT, 0);
        ASSERT_EQ(da_manager().error_code, 0u);
        (void)da_set_value(DAC_OPT_CLUSTER_CONVERT, 0);
        ASSERT_EQ(da_manager().error_code, 0u);
        EXPECT_EQ(da_manager().edit_kind, DAC_OPT_CLUSTER_CONVERT);
        ASSERT_FALSE(content.jobFlags.empty());
        EXPECT_EQ(content.jobFlags.back(), 0x2000u);
        EXPECT_EQ(da_current_edit().format_requested, c.init == 0);
        EXPECT_EQ(fs->fs_record, c.record_keeps ? analysed : nullptr);
        bool listed = false;
        for (da_fs_record* r = da_volumes().first(); r != nullptr; r = r->next)
            listed = listed || r == analysed;
        EXPECT_EQ(listed, c.list_keeps);
        da_operation_records().clear();
        da_manager().reset(false, 0, false);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// The record of an applied edit keeps the file-system options and the grow byte it was given,
// and the next edit of the partition starts from them (another partition's edit does not); a file
// system of 128 sectors a cluster is copied with 64K clusters; a file system a running operation
// works on takes no edit (31) and is left as it was.
TEST(EditFinish, RecordKeepsWhatTheEditWasGiven) {
    CommandImages images(kDaInitReal, false, kSecondBytes);
    Fdisk::Testing::ContentStandIn content;
    da_manager().select_disk(images.Disk(2));
    (void)da_set_value(DAC_BEGIN_EDIT_LAST, 0);
    (void)da_set_value(DAC_OPT_FLAG_100, 1);
    (void)da_set_value(DAC_OPT_CLUSTER_SIZE, 8);
    ASSERT_EQ(da_manager().error_code, 0u);
    const uint64_t start = da_current_edit().result.start;
    (void)da_set_value(DAC_END_EDIT, 0);
    ASSERT_EQ(da_manager().error_code, 0u);
    holder* made = nullptr;
    for (holder* h = images.Disk(2)->holders().first(); h != nullptr; h = h->next_holder)
        if (h->is_volume() && !h->is_table() && h->start() == start)
            made = h;
    ASSERT_NE(made, nullptr);
    const virt_fs* fs = holder_fs(*made);
    ASSERT_NE(fs, nullptr);
    EXPECT_EQ(fs->flag_a, 1);
    EXPECT_EQ(fs->fs_options.BlockSize, 8);
    EXPECT_EQ(fs->fs_options.FS, FS_TYPE_FAT16);
    EXPECT_EQ(fs->fs_options.MergeDirName, nullptr);
    // A new edit of it grows too; one of a partition that never grew does not.
    da_manager().select_holder(made);
    (void)da_set_value(DAC_BEGIN_FS_EDIT, 0);
    ASSERT_EQ(da_manager().error_code, 0u);
    EXPECT_EQ(da_manager().flag_100, 1);
    EXPECT_EQ(da_manager().fs_options.BlockSize, 8);
    EXPECT_EQ(da_manager().fs_options.FS, FS_TYPE_FAT16);
    (void)da_set_value(DAC_END_EDIT, 0);
    da_manager().select_holder(images.Partition(2, 1));
    (void)da_set_value(DAC_BEGIN_FS_EDIT, 0);
    EXPECT_EQ(da_manager().flag_100, 0);
    EXPECT_EQ(da_manager().fs_options.BlockSize, 0);  // nothing carried from the last edit
    (void)da_set_value(DAC_END_EDIT, 0);
    ASSERT_EQ(da_manager().error_code, 0u);

    // 64K clusters for a copy of a file system with 128 sectors a cluster.
    for (const uint32_t cluster : {0x80u, 0x40u}) {
        SCOPED_TRACE(cluster);
        holder* source = images.Partition(2, 1);
        SetFsType(source, FS_TYPE_FAT32);
        holder_fs(*source)->params.blockSize = cluster;
        da_manager().fs_options = FsOptions();
        da_manager().select_holder(source);
        da_manager().current_disk = images.DiskId(2);
        da_edit_begin(DAC_BEGIN_EDIT_FIRST);  // its placement may fail on the fuller disk: only the
                                              // opening counts
        EXPECT_EQ(da_manager().edit_kind, DAC_BEGIN_EDIT_FIRST);
        EXPECT_EQ(da_manager().fs_options.Enable64KClusters, cluster == 0x80u);
        da_manager().error_code = 0;
        da_edit_close();
        da_manager().error_code = 0;
    }

    // Busy with another operation: refused, nothing opened.
    images.KeepCopies();
    holder* busy = images.Partition(2, 1);
    holder_fs(*busy)->in_operation = 1;
    da_manager().select_holder(busy);
    (void)da_set_value(DAC_BEGIN_FS_EDIT, 0);
    EXPECT_EQ(da_manager().error_code, 31u);
    EXPECT_EQ(da_current_edit().edited, nullptr);
    EXPECT_TRUE(images.SameAsCopies());
    holder_fs(*busy)->in_operation = 0;
}

// The record keeps the letter, type, holder flags, requested range and label an applied edit was
// given, and the partition's next edit starts from them: its new holder gets the flags, and the
// kept type stays only while it suits the file system.
TEST(EditFinish, RecordKeepsTheEditsLetterRangeTypeAndLabel) {
    CommandImages images(kDaInitReal, false, kSecondBytes);
    Fdisk::Testing::ContentStandIn content;
    da_manager().select_disk(images.Disk(2));
    (void)da_set_value(DAC_BEGIN_EDIT_LAST, 0);
    (void)da_set_value(DAC_OPT_SIZE, 2 * kCylinder);
    da_edit_set_label(u"DATA");
    ASSERT_EQ(da_manager().error_code, 0u);
    const uint64_t start = da_current_edit().result.start;
    const uint8_t wanted = da_current_edit().wanted_letter;
    (void)da_set_value(DAC_END_EDIT, 0);
    ASSERT_EQ(da_manager().error_code, 0u);
    const auto made_at = [&](uint64_t at) {
        for (holder* h = images.Disk(2)->holders().first(); h != nullptr; h = h->next_holder)
            if (h->is_volume() && !h->is_table() && h->start() == at)
                return h;
        return static_cast<holder*>(nullptr);
    };
    holder* made = made_at(start);
    ASSERT_NE(made, nullptr);
    virt_fs* fs = holder_fs(*made);
    ASSERT_NE(fs, nullptr);
    EXPECT_TRUE(fs->edit_kept);
    EXPECT_EQ(fs->part_type, made->type());
    EXPECT_EQ(fs->requested_size, 2 * kCylinder);
    EXPECT_EQ(fs->requested_start, 0u);
    EXPECT_EQ(fs->wanted_letter, wanted);
    EXPECT_EQ(fs->label, u"DATA");

    // A partition whose record kept an explicit letter, holder flags and a type of the same
    // file system (FAT16 with LBA) opens with them, and the re-laid holder gets the flags.
    fs->wanted_letter = 'Q';
    fs->explicit_letter = 1;
    fs->holder_flags = 0x40;
    fs->part_type = 0x0E;
    fs->requested_start = start;
    da_manager().select_holder(made);
    (void)da_set_value(DAC_BEGIN_FS_EDIT, 0);
    ASSERT_EQ(da_manager().error_code, 0u);
    EXPECT_EQ(da_current_edit().wanted_letter, 'Q');
    EXPECT_TRUE(da_current_edit().explicit_letter);
    EXPECT_EQ(da_current_edit().holder_flags, 0x40);
    EXPECT_EQ(da_current_edit().type, 0x0Eu);
    EXPECT_EQ(da_edit_partition_type(), 0x0Eu);
    EXPECT_EQ(da_current_edit().label, u"DATA");
    EXPECT_EQ(da_manager().requested_start, start);
    (void)da_set_value(DAC_OPT_SIZE, 3 * kCylinder);
    ASSERT_EQ(da_manager().error_code, 0u);
    (void)da_set_value(DAC_END_EDIT, 0);
    ASSERT_EQ(da_manager().error_code, 0u);
    made = made_at(start);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->flags() & 0x40u, 0x40u);
    EXPECT_EQ(holder_fs(*made)->wanted_letter, 'Q');

    // A kept type of another file system is not taken.
    holder_fs(*made)->part_type = 0x83;
    da_manager().select_holder(made);
    (void)da_set_value(DAC_BEGIN_FS_EDIT, 0);
    EXPECT_EQ(da_current_edit().type, made->type());
    (void)da_set_value(DAC_END_EDIT, 0);
    ASSERT_EQ(da_manager().error_code, 0u);
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// The file-system information is brought up to date before the content is planned and when a
// second source is set: a cancelled refresh is DA error 15 and plans nothing, the second source
// is then not taken; a stale record is analysed again and the planning follows what the
// partition holds now (here: nothing, so the change has no content to copy).
TEST(EditFinish, ContentIsRefreshedBeforePlanning) {
    CommandImages images(kDaInitReal, false, kSecondBytes);
    Fdisk::Testing::ContentStandIn content;
    images.KeepCopies();
    AddSecondPartitionOnDiskTwo(images);
    holder* edited = images.Partition(2, 1);
    holder* small = images.Partition(2, 2);
    SetFsType(small, FS_TYPE_FAT32);
    SetFsType(edited, FS_TYPE_FAT32);
    ASSERT_NE(holder_fs(*edited)->fs_record, nullptr);

    // Cancelled while placing the change.
    da_manager().select_holder(edited);
    (void)da_set_value(DAC_BEGIN_FS_EDIT, 0);
    da_manager().requested_size = 4096;
    const size_t before = content.jobFlags.size();
    da_manager().cancel = 1;
    da_edit_place();
    EXPECT_EQ(da_manager().error_code, 15u);
    EXPECT_FALSE(da_current_edit().placed);
    EXPECT_EQ(content.jobFlags.size(), before);
    da_manager().cancel = 0;
    da_manager().error_code = 0;
    (void)da_set_value(DAC_OPT_SIZE, 4096);
    ASSERT_EQ(da_manager().error_code, 0u);
    ASSERT_FALSE(content.jobFlags.empty());
    EXPECT_EQ(content.jobFlags.back(), 0x2800u);

    // Cancelled while the second source is set: not taken.
    da_manager().cancel = 1;
    da_edit_set_second_source(small->id(), false);
    EXPECT_EQ(da_manager().error_code, 15u);
    EXPECT_FALSE(da_current_edit().has_second);
    da_manager().cancel = 0;
    da_manager().error_code = 0;
    (void)da_set_value(DAC_END_EDIT, 0);
    da_manager().error_code = 0;

    // A stale record: analysed again before planning, the change now has no file system.
    edited = images.Partition(2, 1);
    ASSERT_NE(edited, nullptr);
    virt_fs* fs = holder_fs(*edited);
    ASSERT_NE(fs->fs_record, nullptr);
    fs->fs_record->params.valid = 0;
    const size_t jobs = content.jobFlags.size();
    da_manager().select_holder(edited);
    (void)da_set_value(DAC_BEGIN_FS_EDIT, 0);
    (void)da_set_value(DAC_OPT_SIZE, 4096);
    ASSERT_EQ(da_manager().error_code, 0u);
    EXPECT_LE(da_current_edit().source_params.fsType, 0);
    for (size_t i = jobs; i < content.jobFlags.size(); ++i)
        EXPECT_NE(content.jobFlags[i], 0x2800u) << i;
    (void)da_set_value(DAC_END_EDIT, 0);
    ASSERT_EQ(da_manager().error_code, 0u);
}

}  // namespace CORVALEN_UNIT
}  // namespace
