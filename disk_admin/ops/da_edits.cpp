// Partition edits: a change of the selected partition (kind 8: moved, resized, its type or letter
// changed; kind 96 once it is to be formatted), a new empty partition (kind 12), or a copy of the
// selected partition (kind 10, or 11 without content). The edit is opened on the selected disk or
// partition, placed again after every parameter command (da_edit_place, through the content
// layer's planning jobs), and applied to the disk model when it is closed (command 16): in
// execute mode the content is made (job 0x6000), copied (0xa300, 0x1a300 with a second source
// merged in) or resized where it lies (0x2800) first, and only then are the entries written.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/canceled.h"
#include "disk_admin/api/da_error_codes.h"
#include "disk_admin/api/da_ids.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_property_support.h"
#include "disk_admin/api/da_state.h"
#include "disk_admin/callbacks/da_callbacks.h"
#include "disk_admin/chs/disk_chs.h"
#include "disk_admin/computer/archive_computer.h"
#include "disk_admin/computer/archive_facet.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/disk/disk_walk.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/edits/removal_marks.h"
#include "disk_admin/edits/table_edits.h"
#include "disk_admin/edits/type_normalisation.h"
#include "disk_admin/fs/fs_records.h"
#include "disk_admin/fs/virt_fs.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/holder/holder_lookups.h"
#include "disk_admin/holder/partition_holder.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/ops/da_edit_letters.h"
#include "disk_admin/ops/da_edit_placement.h"
#include "disk_admin/ops/da_edit_state.h"
#include "disk_admin/ops/da_journal_replay.h"
#include "disk_admin/ops/da_operation_entries.h"
#include "disk_admin/ops/op_records.h"
#include "disk_admin/types/partition_types.h"
#include "disk_admin/volume/vol_handler.h"
#include "disk_admin/volume/volume_locks.h"
#include "disk_admin/walker/refresh_holders.h"
#include "disk_admin/walker/tree_iteration.h"
#include "fdisk/ver2/content_jobs.h"
#include "fdisk/ver2/content_service.h"

using namespace da;

namespace {

constexpr uint32_t kChangeKind = DAC_BEGIN_FS_EDIT;
constexpr uint32_t kCopyKind = DAC_BEGIN_EDIT_FIRST;
constexpr uint32_t kCopyParametersKind = DAC_BEGIN_EDIT_FIRST + 1;
constexpr uint32_t kNewKind = DAC_BEGIN_EDIT_LAST;
constexpr uint32_t kFormatKind = DAC_OPT_CLUSTER_CONVERT;
constexpr uint32_t kCallerPlacementKind = DAC_OPT_121;
constexpr uint32_t kTakeForOperation = 2;
// The computer lets file systems be resized where they lie.
constexpr uint32_t kComputerAllowsInPlace = 1u << 10;
constexpr int32_t kNtfs = 7;
// How far before the old start an in-place resize may begin: the track of the boot sector.
constexpr uint64_t kInPlaceLead = 63;
constexpr uint64_t kTagArchiveRestore = 0x6461656469740001ull;
// The content layer's codes for content it cannot read as a file system.
constexpr uint32_t kFirstUnreadableContent = 0x70001;
constexpr uint32_t kLastUnreadableContent = 0x70006;

da_edit_state state;
// The boot sector the last copy on a disk left (its new place), for the next edit there.
struct {
    stddisk* disk = nullptr;
    uint64_t sector = 0;
} remembered_boot;
// The partition the last applied edit made or changed (valid until the model changes again).
holder* last_made = nullptr;

bool makes_partition(uint32_t kind) {
    return kind == kCopyKind || kind == kCopyParametersKind || kind == kNewKind;
}

// A new partition is logical where the disk can take one, else primary (1).
uint8_t default_kind(const stddisk* disk) {
    return disk != nullptr && disk->can_create() ? 0 : 1;
}

bool changes_partition(uint32_t kind) {
    return kind == kChangeKind || kind == kFormatKind;
}

// An edit this file carries out (a bare option edit has no partition to work on).
bool is_real_edit() {
    return makes_partition(state.kind) ||
           (changes_partition(state.kind) && state.edited != nullptr);
}

// The content is carried over (copied, moved, resized); a new partition, a copy without content
// and a format request get a new file system.
bool has_content() {
    if (state.format_requested)
        return false;
    // A copy keeps kind 10 only for a source with file-system state; type 0 (no recognised file
    // system) is then copied sector by sector.
    if (state.kind == kCopyKind)
        return state.source_params.fsType >= 0;
    return state.kind == kChangeKind && state.source_params.fsType > 0;
}

// The holder's content was analysed (or planned): its record has a file-system state, also when
// no file system was recognised in it.
bool has_fs_state(const holder& h) {
    const virt_fs* fs = holder_fs(h);
    return fs != nullptr && fs->fs_record != nullptr && fs->params.fsType >= 0;
}

bool kept_place() {
    return state.volume_edit || state.target != nullptr;
}

// Where the content of a range of the edit's disk is read and written: the disk itself, or, for
// a holder whose disk cannot be written (a volume over other disks), the holder's volume, from
// its first sector.
struct content_place {
    Fdisk::SimpleDisk* disk = nullptr;
    uint64_t start = 0;
};

// A holder of the computer's volume disk (a volume of a GPT or dynamic disk): its content is
// reached through its volume.
bool on_volume_disk(const holder& h) {
    const stddisk* disk = h.disk();
    const da_computer* computer = disk != nullptr ? disk->computer() : nullptr;
    return computer != nullptr && computer->volume_disk() == disk && h.volume() != nullptr;
}

content_place place_of(stddisk* disk, uint64_t start) {
    const holder* h = state.target != nullptr ? state.target : state.edited;
    if (h != nullptr && kept_place() && (on_volume_disk(*h) || !h->disk()->is_modifiable()) &&
        h->volume() != nullptr && start >= h->start())
        return {h->volume(), start - h->start()};
    return {disk, start};
}

// The parameters of a holder's content as the content jobs read it.
void take_content_of(const holder& h, PartitionParameters& params) {
    if (const virt_fs* fs = holder_fs(h); fs != nullptr)
        params.CopyFrom(fs->params);
    if (h.disk() == nullptr) {
        // A partition of an archive: its record says where its content is.
        if (params.sectorSize == 0)
            params.sectorSize = 512;
        if (params.sectorCount == 0)
            params.sectorCount = h.size();
        return;
    }
    params.sectorSize = h.disk()->GetSectorSize();
    params.sectorCount = h.size();
    if (on_volume_disk(h)) {
        params.disk = h.volume();
        params.start = 0;
    } else {
        params.disk = h.disk();
        params.start = h.start();
    }
}

holder* subject_holder() {
    return state.source != nullptr ? state.source : state.edited;
}

// Brings a holder's file-system information up to date before it is planned; when it changed,
// params (the content the jobs read) is taken again. A failed or cancelled refresh: DA error 15.
bool refresh_content_of(holder& h, PartitionParameters& params) {
    virt_fs* fs = holder_fs(h);
    if (fs == nullptr)
        return true;
    bool changed = false;
    const Common::Error error = fs->update_fs_info(0, &changed);
    if (!error.IsEmpty() || da_manager().cancel != 0) {
        da_set_last_error(kDaRefreshFailed);
        return false;
    }
    if (changed)
        take_content_of(h, params);
    return true;
}

// The planning of a merge. Two NTFS file systems of different cluster sizes merge only once
// the one with the larger clusters (the original on a tie) is planned again with the other's
// cluster size; the merge is then planned with that re-planned record in its place.
Common::Error plan_merge(PartitionParameters& record, const FsOptions& options) {
    PartitionParameters* original = &state.source_params;
    PartitionParameters* second = &state.second_params;
    PartitionParameters replanned;
    if (original->fsType == kNtfs && original->blockSize != second->blockSize) {
        const bool original_larger = original->blockSize >= second->blockSize;
        PartitionParameters& larger = original_larger ? *original : *second;
        const PartitionParameters& other = original_larger ? *second : *original;
        replanned.CopyFrom(larger);
        FsOptions fresh;
        fresh.FS = larger.fsType;
        fresh.BlockSize = static_cast<uint8_t>(other.blockSize);
        fresh.Enable64KClusters = true;
        const Common::Error error = Fdisk::RunJobEntry(Fdisk::ContentJob::kPlanCopy, &replanned,
                                                       &larger, nullptr, fresh, nullptr);
        if (!error.IsEmpty())
            return error;
        (original_larger ? original : second) = &replanned;
        state.pair_replanned = true;
        state.replanned_original = original_larger;
        // A rebuild records the re-planning as a step of its own: the partition as re-planned.
        const holder* planned_holder = original_larger ? subject_holder() : state.second;
        if (da_manager().record_level != 0 && planned_holder != nullptr) {
            delete_snapshot(state.replanned);
            state.replanned = snapshot(*planned_holder, &replanned);
        }
    }
    return Fdisk::RunJobEntry(Fdisk::ContentJob::kPlanMerge, &record, original, second, options,
                              nullptr);
}

// The content layer's planning on the placement record.
class seam_planner : public da_size_planner {
public:
    explicit seam_planner(stddisk* disk) : disk_(disk) {}
    bool plan(uint64_t start, uint64_t size, bool smallest, uint64_t& fs_sectors) override {
        da_operation_manager& m = da_manager();
        PartitionParameters& record = state.placement;
        const content_place place = place_of(disk_, start);
        record.disk = place.disk;
        record.sectorSize = disk_->GetSectorSize();
        record.start = place.start;
        record.sectorCount = size;
        record.fsType = m.fs_options.FS;
        FsOptions options = m.fs_options;
        options.MinimizeSize = smallest;
        if (options.BlockSize != 0)
            options.Enable64KClusters = true;
        Common::Error error;
        if (!has_content()) {
            error = Fdisk::RunJobEntry(Fdisk::ContentJob::kPlanFormat, &record, nullptr, nullptr,
                                       options, nullptr);
        } else {
            // A cluster size asked for that the content already has changes nothing.
            if (options.BlockSize == state.source_params.blockSize)
                options.BlockSize = 0;
            error = state.has_second
                        ? plan_merge(record, options)
                        : Fdisk::RunJobEntry(Fdisk::ContentJob::kPlanCopy, &record,
                                             &state.source_params, nullptr, options, nullptr);
        }
        if (!error.IsEmpty()) {
            m.error_record = error;
            // A failed planning limits nothing.
            record.fsSize = smallest ? 1 : size;
            return false;
        }
        fs_sectors = record.fsSize;
        return true;
    }
    uint32_t cluster_sectors() const override { return state.placement.blockSize; }

private:
    stddisk* disk_;
};

// The kinds of entry a free area can take. Inside the extended partition only a logical one.
// Outside it, a primary one where the MBR has a free slot, and a logical one where the
// extended partition can grow over the area without taking in a primary partition between them
// (or, without an extended partition, where the MBR has a slot for a new one).
da_free_area area_kinds(const stddisk& disk, const holder& area) {
    da_free_area kinds{area.start(), area.size(), disk.primary_slot_free(), disk.can_create()};
    const table_holder* root = disk.current_root();
    if (root == nullptr)
        return kinds;
    const partition_entry* extended = nullptr;
    for (uint32_t s = 0; s < Fdisk::Mbr::kSlotCount; ++s) {
        if (is_extended_type(root->entry(s).type()))
            extended = &root->entry(s);
    }
    if (extended == nullptr)
        return kinds;
    const uint64_t first = extended->lba_start();
    const uint64_t end = first + extended->lba_count();
    if (area.start() >= first && area.start() < end) {
        kinds.primary_possible = false;
        return kinds;
    }
    // The range between the area and the extended partition, which the grown extended
    // partition would cover.
    const uint64_t gap_first = area.start() < first ? area.start() + area.size() : end;
    const uint64_t gap_end = area.start() < first ? first : area.start();
    for (uint32_t s = 0; s < Fdisk::Mbr::kSlotCount; ++s) {
        const partition_entry& e = root->entry(s);
        if (e.type() == 0 || is_extended_type(e.type()) ||
            (e.entry_holder != nullptr && e.entry_holder->removal_mark() != 0))
            continue;
        if (e.lba_start() < gap_end && uint64_t(e.lba_start()) + e.lba_count() > gap_first)
            kinds.logical_possible = false;
    }
    return kinds;
}

std::vector<da_free_area> listed_free_areas(const stddisk& disk) {
    std::vector<da_free_area> areas;
    for (holder* h = disk.holders().first(); h != nullptr; h = h->next_holder) {
        if (!h->is_plain() || h->is_volume() || h->is_table() || h->size() == 0)
            continue;
        areas.push_back(area_kinds(disk, *h));
    }
    return areas;
}

// The disk's free areas; a changed partition's own area counts as free while they are read.
std::vector<da_free_area> free_areas(stddisk& disk) {
    holder* own = state.edited;
    const bool mark = own != nullptr && own->disk() == &disk && own->removal_mark() == 0;
    if (mark)
        (void)mark_for_removal(*own, true);
    std::vector<da_free_area> areas = listed_free_areas(disk);
    if (mark)
        (void)mark_for_removal(*own, false);
    return areas;
}

// The partition type for the file-system type code: FAT16 by size and addressing, FAT32 by
// addressing; the source's type for a copy of anything else.
uint32_t type_for(int32_t fs, uint64_t size, bool lba) {
    switch (fs) {
        case FS_TYPE_FAT16:
            return lba ? 0x0E : (size < 65536 ? 0x04 : 0x06);
        case FS_TYPE_FAT32:
            return lba ? 0x0C : 0x0B;
        case kNtfs:
            return 0x07;
        default:
            return 0x83;
    }
}

// A failed table write or content job: DA error 8 with the job's record, reported with the edit
// kind unless the user cancelled it.
void fail_job(const Common::Error& error) {
    da_operation_manager& m = da_manager();
    if (error.GetCode() != Common::kCanceledCode) {
        holder* subject = subject_holder();
        (void)da_report_error(subject, subject != nullptr ? subject->id() : 0, state.kind, error,
                              da_error_flag::kOperationEnded);
    }
    da_set_last_error(kDaDiskOperationFailed);
    m.error_record = error;
}

bool disks_under_writable(const holder& h) {
    const holder_extent* extents = nullptr;
    const uint32_t count = h.extents(&extents);
    if (count == 0)
        return h.disk() != nullptr && h.disk()->is_modifiable();
    for (uint32_t i = 0; i < count; ++i) {
        const stddisk* d = da_find_disk(extents[i].disk_serial);
        if (d == nullptr || !d->is_modifiable())
            return false;
    }
    return true;
}

// Unmarks what the edit marked for removal: a replaced partition, a second source to delete.
void unmark_all() {
    if (state.replaced != nullptr && state.replaced->removal_mark() != 0)
        (void)mark_for_removal(*state.replaced, false);
    if (state.second != nullptr && state.second->removal_mark() != 0)
        (void)mark_for_removal(*state.second, false);
    if (state.edited != nullptr && state.edited->removal_mark() != 0)
        (void)mark_for_removal(*state.edited, false);
}

void drop_state() {
    da_release_letter(state.letter, state.letter_computer);
    unmark_all();
    state = da_edit_state();
    da_manager().source_holder = nullptr;
    da_manager().new_partition = 0;
}

// Every computer's holders listed again: an edit can free or take letters and areas that
// other computers' lists show (a volume over their disks, a letter of the shared order).
void refresh_every_computer() {
    for (da_computer* c = da_first_computer(); c != nullptr; c = da_next_computer(c))
        if (c->refreshes_holders())
            (void)refresh_holders(c, 0, nullptr);
}

bool is_letter(uint8_t l) {
    return l >= kFirstLetter && l <= kLastLetter;
}

// Opens a change of the current holder (kind 8). False when the holder cannot be changed; an
// option command without a partition to change leaves a bare edit of the options.
bool begin_change(holder* h) {
    da_operation_manager& m = da_manager();
    stddisk* disk = h->disk();
    state.volume_edit = !disk->is_modifiable();
    if (state.volume_edit && !disks_under_writable(*h)) {
        da_set_last_error(kDaNotModifiable);
        return false;
    }
    if (m.model_only == 0) {
        if (const vol_handler* volume = h->volume(); volume != nullptr)
            state.in_place_possible = volume->is_mountable();
        if (!da_lock_partition_volume(*h, kTakeForOperation, false)) {
            da_set_last_error(kDaVolumeNotTaken);
            return false;
        }
    }
    if (m.record_level != 0)
        state.before = snapshot(*h, nullptr);
    state.edited = h;
    state.type = h->type();
    state.lba = state.type == 0x0C || state.type == 0x0E || state.type == 0x0F;
    state.hide_code = h->hide_code();
    state.active = h->is_active();
    take_content_of(*h, state.source_params);
    state.old_place.start = h->start();
    state.old_place.size = h->size();
    state.old_place.primary = h->is_primary();
    state.old_place.type = h->type();
    state.old_place.slot = h->is_primary() ? h->index() : 4;
    state.old_place.lead =
        h->is_primary() || h->parent() == nullptr ? h->start() : h->start() - h->parent()->start();
    state.wanted_letter = h->assigned_letter();
    state.explicit_letter = !is_letter(state.wanted_letter);
    if (m.model_only == 0 && !state.volume_edit && is_letter(state.wanted_letter)) {
        // The partition's letter is the edit's while it is open.
        state.letter = state.wanted_letter;
        state.letter_computer = disk->computer();
    }
    if (m.model_only != 0 && !state.volume_edit)
        (void)mark_for_removal(*h, true);
    m.fs_options.FS = state.source_params.fsType > 0 ? state.source_params.fsType : 0;
    m.requested_start = h->start();
    m.requested_size = h->size();
    m.primary = h->is_primary() ? 1 : 0;
    m.entry_index = state.old_place.slot;
    m.target_disk = da_disk_serial(disk);
    state.disk = disk;
    return true;
}

// Looks for the disk's boot entry in the copied content (on the partition's boot disk, then on its
// own disk for a boot partition that moves), so that it can follow the content. The boot sector
// the entry names is tracked by the copy; without one, a boot sector an earlier edit on the disk
// left behind is tracked instead. True when a tracker found the entry.
bool track_boot_entry() {
    holder* h = subject_holder();
    state.source_params.trackedSectors[0] = 0;
    if (h == nullptr || h->disk() == nullptr)
        return false;
    uint64_t sector = 0;
    bool skip = false;
    bool found = false;
    for (boot_entry_tracker& tracker : state.boot_trackers) {
        tracker.find(h->disk(), h->start(), h->size(), skip);
        skip = true;
        found = found || tracker.found();
        if (sector == 0 && tracker.found())
            sector = tracker.entry().sector;
    }
    if (sector == 0 && remembered_boot.disk == h->disk() && remembered_boot.sector >= h->start() &&
        remembered_boot.sector - h->start() < h->size())
        sector = remembered_boot.sector;
    // The content layer reads the source through its own record, whose sectors count from the
    // holder's start only where the record lies on the holder's disk.
    if (state.source_params.disk == h->disk())
        state.source_params.trackedSectors[0] = sector;
    return found;
}

// Moves the found boot entries to where the copy put the boot sector, and remembers it for the
// next edit on the disk. Answers the first write of an entry that failed.
Fdisk::Error follow_boot_entry(const PartitionParameters& made) {
    const uint64_t sector = made.trackedSectors[0];
    if (sector == 0 || made.disk != state.disk)
        return {};
    remembered_boot = {state.disk, sector};
    Fdisk::Error first;
    for (boot_entry_tracker& tracker : state.boot_trackers) {
        if (!tracker.found())
            continue;
        tracker.move_to(sector);
        if (Fdisk::Error e = tracker.write_back(false); first.IsEmpty())
            first = e;
    }
    return first;
}

// The content job of an execute-mode close: made, copied, merged or resized where it lies.
Common::Error run_content_job(const da_placement& p, PartitionParameters& target) {
    da_operation_manager& m = da_manager();
    target.CopyFrom(state.placement);
    const content_place place = place_of(state.disk, p.start);
    target.disk = place.disk;
    target.sectorSize = state.disk->GetSectorSize();
    target.start = place.start;
    target.sectorCount = p.size;
    target.cancelFlag = &m.cancel;
    FsOptions options = m.fs_options;
    if (kept_place()) {
        // Where the content starts on the disk under the volume: its single extent's start
        // (the boot sector's hidden sectors), a track for a volume of several extents.
        holder* h = state.target != nullptr ? state.target : state.edited;
        const holder_extent* extents = nullptr;
        const uint32_t count = h->extents(&extents);
        options.ExtPartitionStart =
            count == 1 ? extents[0].first + (p.start - h->start()) : kInPlaceLead;
    } else {
        options.ExtPartitionStart = p.primary ? 0 : p.start - p.shift;
    }
    if (options.BlockSize != 0)
        options.Enable64KClusters = true;
    // A partition of an archive is restored by the archive itself.
    if (const auto* archived = dynamic_cast<const archive_partition_holder*>(state.source);
        archived != nullptr) {
        if (archived->facet() == nullptr)
            return Common::Error(kTagArchiveRestore, kDaDiskOperationFailed,
                                 "the archive of the partition is gone");
        const stddisk* disk = archived->owner();
        const da_computer* computer = disk != nullptr ? disk->computer() : nullptr;
        return archived->facet()->restore_partition(
            archived->item(), computer != nullptr ? computer->archive_word() : 0, &target);
    }
    if (!has_content())
        return Fdisk::RunFormatEntry(target, options);
    // With no boot entry to follow the copy, the boot sector already at a place the caller
    // did not give is left alone.
    options.KeepBootSector = !track_boot_entry() && !state.caller_placement;
    if (state.in_place) {
        // The volume is resized first, so that the file system's own resize finds the room.
        if (vol_handler* volume = state.edited->volume(); volume != nullptr)
            volume->set_geometry(*state.disk, p.size);
        return Fdisk::RunJobEntry(Fdisk::ContentJob::kPlanCopy, &target, &state.source_params,
                                  nullptr, options, nullptr);
    }
    if (state.has_second) {
        options.MergeDirName = state.label.c_str();
        return Fdisk::RunJobEntry(Fdisk::ContentJob::kMerge, &target, &state.source_params,
                                  &state.second_params, options, nullptr);
    }
    return Fdisk::RunJobEntry(Fdisk::ContentJob::kCopy, &target, &state.source_params, nullptr,
                              options, nullptr);
}

// A copy may begin its file system later than the planned start, its end where it was, so
// that clusters or blocks can stay where they lie (NTFS copied to larger clusters, a file system
// moved over its own sectors): the entry then starts where the job put the file system, or
// nothing would find it there. The lead of a logical partition grows with it.
void follow_content_start(const PartitionParameters& made) {
    da_placement& p = state.result;
    const content_place place = place_of(state.disk, p.start);
    if (kept_place() || made.disk != place.disk || made.start <= place.start ||
        made.start - place.start >= p.size)
        return;
    const uint64_t lag = made.start - place.start;
    p.start += lag;
    p.size -= lag;
    if (!p.primary)
        p.shift += lag;
}

// Whether the change resizes the NTFS file system where it lies.
bool resizes_in_place() {
    const da_placement& p = state.result;
    if (!state.in_place_possible || state.kind != kChangeKind || state.has_second ||
        state.source_params.fsType != kNtfs || state.disk == nullptr)
        return false;
    const da_computer* computer = state.disk->computer();
    if (computer == nullptr || (computer->options() & kComputerAllowsInPlace) == 0)
        return false;
    const uint8_t cluster = da_manager().fs_options.BlockSize;
    if (cluster != 0 && cluster != state.source_params.blockSize)
        return false;
    return da_in_place_range(state.old_place.start, state.old_place.size, p.start, p.size);
}

std::unique_ptr<da_holder_snapshot> copy_of(const da_holder_snapshot& picture) {
    std::unique_ptr<da_holder_snapshot> copy = snapshot(*picture.copy, &picture.params);
    copy->active = picture.active;
    copy->hide_code = picture.hide_code;
    copy->partition_type = picture.partition_type;
    copy->is_used = picture.is_used;
    copy->params = picture.params;
    return copy;
}

void add_rebuild_record(holder* made) {
    da_operation_manager& m = da_manager();
    if (m.record_level == 0)
        return;
    if (made != nullptr) {
        PartitionParameters params;
        params.CopyFrom(state.placement);
        params.fsType = m.fs_options.FS;
        // The volume keeps the source's label unless the edit gave it one.
        std::memcpy(params.volumeLabel,
                    m.fs_options.SetVolumeLabel
                        ? reinterpret_cast<const uint8_t*>(m.fs_options.VolumeLabel)
                        : state.source_params.volumeLabel,
                    sizeof params.volumeLabel);
        state.after = snapshot(*made, &params);
    }
    const uint32_t kind = state.caller_placement ? kCallerPlacementKind : state.kind;
    if (state.pair_replanned && state.replanned) {
        // The re-planning of the larger-cluster NTFS partition is a step of its own; the merge
        // then starts from that partition as re-planned.
        std::unique_ptr<da_holder_snapshot>& larger =
            state.replanned_original ? state.before : state.second_before;
        (void)da_add_operation_record(kChangeKind, std::move(larger), copy_of(*state.replanned),
                                      nullptr, 0, 0);
        if (state.replanned_original)
            state.before = std::move(state.replanned);
        else
            state.second_before = std::move(state.replanned);
        (void)da_add_operation_record(kind, std::move(state.before), std::move(state.after),
                                      std::move(state.second_before), 0, 0);
    } else {
        delete_snapshot(state.replanned);
        const uint32_t flag = state.source != nullptr ? state.source->archive_state() : 0;
        (void)da_add_operation_record(kind, std::move(state.before), std::move(state.after),
                                      std::move(state.second_before), 0, flag);
    }
    // A rebuild that checks its limits records the selection again with the limits it had.
    if (m.record_level == 2) {
        const vol_handler* volume = made != nullptr ? made->volume() : nullptr;
        da_journal_guard_limits(volume != nullptr &&
                                (volume->flags() & vol_handler::kIgnoreAll) != 0);
    }
}

}  // namespace

const da_edit_state& da_current_edit() {
    return state;
}

void da_edit_forget() {
    state = da_edit_state();
    da_manager().new_partition = 0;
    last_made = nullptr;
    remembered_boot = {};
}

bool da_in_place_range(uint64_t old_start, uint64_t old_size, uint64_t new_start,
                       uint64_t new_size) {
    if (new_start > old_start || old_start - new_start > kInPlaceLead)
        return false;
    return new_start + new_size >= old_start + old_size;
}

void da_holder_range_with_table(const holder& h, uint64_t& start, uint64_t& size) {
    start = h.start();
    size = h.size();
    const holder* table = h.parent();
    if (!h.is_primary() && table != nullptr && table->start() < start) {
        size += start - table->start();
        start = table->start();
    }
}

namespace {

// Whether the edit's FAT type is an LBA one. A new partition's type follows its place as the
// disk's type normalisation will have it once the entry is made: an LBA type only on a disk
// whose geometry the BIOS gave and that takes LBA types, where the partition ends beyond the
// CHS-addressable sectors. Otherwise the type the edited partition had.
bool type_needs_lba() {
    stddisk* disk = state.disk;
    if (state.kind != kNewKind || !state.placed || disk == nullptr)
        return state.lba;
    return disk->disk_type() != 0 && disk->geometry_from_bios() &&
           state.result.start + state.result.size - 1 > chs_limit_or_compute(*disk);
}

}  // namespace

uint32_t da_edit_partition_type() {
    if (state.type != 0 && state.kind != kFormatKind)
        return state.type;
    if (state.kind == kFormatKind && da_manager().fs_options.FS <= 0 && state.type != 0)
        return state.type;
    if (state.kind != kNewKind && state.source_type != 0 && state.source_params.fsType <= 0)
        return state.source_type;
    return type_for(da_manager().fs_options.FS, state.result.size, type_needs_lba());
}

namespace {

// What an edit takes from the record of the partition it starts from: the options and the grow
// byte a former edit left there, and 64K clusters for a file system of 128 sectors a cluster.
void take_record_bytes(const virt_fs* fs) {
    da_operation_manager& m = da_manager();
    // The options the record kept (a fresh set for a new record); the file-system type stays
    // the content's.
    const int32_t type = m.fs_options.FS;
    m.fs_options = fs != nullptr ? fs->fs_options : FsOptions();
    m.fs_options.FS = type;
    m.fs_options.MergeDirName = nullptr;
    m.flag_100 = fs != nullptr ? fs->flag_a : 0;
    if (fs != nullptr && fs->params.blockSize == 0x80)
        m.fs_options.Enable64KClusters = true;
    if (fs == nullptr || !fs->edit_kept)
        return;
    // The letter, flags, sizes, type and label the last applied edit gave the partition.
    state.wanted_letter = fs->wanted_letter;
    state.explicit_letter = fs->explicit_letter != 0;
    state.holder_flags = fs->holder_flags;
    state.label = fs->label;
    if (state.kind == kChangeKind) {
        if (fs->requested_start != 0)
            m.requested_start = fs->requested_start;
    } else if (fs->requested_size != 0) {
        m.requested_size = fs->requested_size;
    }
    // The type it was given stays while it suits the file system (a type of the same file
    // system with or without LBA).
    const uint64_t size = fs->params.sectorCount;
    if (fs->part_type != 0 &&
        (m.fs_options.FS <= 0 || fs->part_type == type_for(m.fs_options.FS, size, true) ||
         fs->part_type == type_for(m.fs_options.FS, size, false)))
        state.type = fs->part_type;
}

}  // namespace

void da_edit_take_source_attributes() {
    // The copy's entry is the source's: its type byte (with the hide code it carries) and its
    // active flag, whatever type the file-system code would give.
    const holder* source = state.source;
    if (!makes_partition(state.kind) || source == nullptr)
        return;
    state.type = source->type();
    state.hide_code = source->hide_code();
    state.active = source->is_active();
}

bool da_edit_take_label(const uint8_t* label64) {
    // A partition being made has no holder of its own to carry the label until the edit is
    // applied: the label goes into the edit, and the new file system is made with it.
    da_operation_manager& m = da_manager();
    if (m.edit_kind == 0 || !makes_partition(state.kind) || state.edited != nullptr)
        return false;
    std::memcpy(m.fs_options.VolumeLabel, label64, FsOptions::kLabelSize);
    m.fs_options.VolumeLabel[FsOptions::kLabelSize - 1] = 0;
    m.fs_options.SetVolumeLabel = true;
    da_edit_place();
    return true;
}

void da_edit_take_disk(stddisk* disk) {
    // The kind an edit of a new partition starts with belongs to its disk: chosen afresh when
    // the disk is given after the edit was opened, so that running the journal (where the edit
    // may open before any disk is selected) places the partition as the open edit did.
    if (makes_partition(state.kind) && state.edited == nullptr)
        da_manager().primary = default_kind(disk);
}

void da_edit_begin(uint32_t kind) {
    da_operation_manager& m = da_manager();
    if (m.edit_kind != 0) {
        if (kind == kChangeKind || (!makes_partition(kind) && !changes_partition(kind)))
            return;
        da_edit_close();
        if (m.error_code != 0)
            return;
    }
    drop_state();
    if (kind == kChangeKind) {
        holder* h = m.current_holder;
        if (h == nullptr || !h->is_volume() || h->disk() == nullptr) {
            // The option commands without a partition: the options are kept until an edit
            // that can use them is opened.
            m.edit_kind = kind;
            state.kind = kind;
            if (m.target_disk == 0)
                m.target_disk = m.current_disk;
            return;
        }
        const virt_fs* fs = holder_fs(*h);
        // A file system that a running operation works on takes no second edit.
        if (fs != nullptr && (fs->in_operation != 0 ||
                              (fs->fs_record != nullptr && da_manager().relocation_busy != 0))) {
            da_set_last_error(kDaBusy);
            return;
        }
        state.kind = kind;
        if (!begin_change(h)) {
            state = da_edit_state();
            return;
        }
        take_record_bytes(fs);
        m.edit_kind = kind;
        return;
    }
    if (!makes_partition(kind)) {
        m.edit_kind = kind;
        state.kind = kind;
        return;
    }
    stddisk* disk = da_find_disk(m.current_disk);
    if (kind != kNewKind) {
        holder* source = m.current_holder;
        // A partition of an archive lies on no disk of the model; the archive restores it.
        if (source == nullptr || !source->is_volume() ||
            (source->disk() == nullptr && !is_archive_partition(source))) {
            da_set_last_error(kDaNoObject);
            return;
        }
        // The copy reads the source: carried out, its volume is taken for the operation (with
        // the lock question while files are open on it, which a take until the run ends does
        // not ask), so that it is not read while in use. Planning leaves it free.
        if (m.execute != 0 && source->disk() != nullptr &&
            !da_lock_partition_volume(*source, vol_handler::kTaken, false)) {
            da_set_last_error(kDaVolumeNotTaken);
            return;
        }
        if (m.record_level != 0)
            state.before = snapshot(*source, nullptr);
        state.source = source;
        state.source_type = source->type();
        m.source_holder = source;
        take_content_of(*source, state.source_params);
        // Without file-system state the copy gets the parameters only; an analysed partition
        // of no recognised file system (type 0) keeps its content, copied sector by sector.
        if (kind == kCopyParametersKind || state.source_params.fsType < 0 ||
            (state.source_params.fsType == 0 && !has_fs_state(*source))) {
            kind = kCopyParametersKind;
            state.source_params.fsType = 0;
        }
        m.fs_options.FS = state.source_params.fsType;
        state.wanted_letter = source->assigned_letter();
        state.explicit_letter = !is_letter(state.wanted_letter);
        state.kind = kind;
        m.requested_size = state.source_params.sectorCount;
        take_record_bytes(holder_fs(*source));
    } else {
        m.fs_options.FS = FS_TYPE_FAT16;
        state.lba = true;
        take_record_bytes(nullptr);
    }
    state.kind = kind;
    m.edit_kind = kind;
    m.new_partition = 1;
    m.target_disk = m.current_disk;
    m.primary = default_kind(disk);
    // A new record: no start of its own; a copy is as large as its source unless asked otherwise.
    m.requested_start = 0;
    if (kind == kNewKind)
        m.requested_size = 0;
    da_edit_place();
}

namespace {

// The content already at a place the caller gave: read from the disk into the placement record;
// a file system found there gives the partition its type and, when it ends inside the place,
// the size (to its cylinder end).
void take_given_content(stddisk& disk) {
    da_placement& p = state.result;
    PartitionParameters found;
    found.disk = &disk;
    found.sectorSize = disk.GetSectorSize();
    found.start = p.start;
    found.sectorCount = p.size;
    const Common::Error error = Fdisk::RunParameterEntry(Fdisk::ContentJob::kDetect, found);
    const uint32_t code = error.GetCode();
    if (!error.IsEmpty() && code >= kFirstUnreadableContent && code <= kLastUnreadableContent)
        found.fsType = 0;
    state.placement.CopyFrom(found);
    if (found.fsType <= 0)
        return;
    da_manager().fs_options.FS = found.fsType;
    if (found.fsSize != 0 && found.fsSize < p.size) {
        const uint64_t size = da_align_size_end(p.start, found.fsSize, 6, disk.GetGeometry());
        p.size = std::min(size, p.size);
    }
}

// A file system whose copy keeps blocks where they lie (ext2, ext3, JFS, ReiserFS) moves over its
// own range only by whole blocks: its resizer otherwise starts the copy up to a block later than
// the partition, where nothing finds it. A new place that overlaps the source on the same disk
// starts that much later, so that the entry and the file system begin at the same sector; the plan
// and the copy then see the same start.
void line_up_with_source(stddisk& disk, da_size_planner& planner) {
    da_placement& p = state.result;
    const holder* source = subject_holder();
    const PartitionParameters& content = state.source_params;
    if (!has_content() || state.has_second || source == nullptr || source->disk() != &disk ||
        da_manager().fs_options.DisableFitting)
        return;
    if (content.fsType != FS_TYPE_EXT2 && content.fsType != FS_TYPE_EXT3 &&
        content.fsType != FS_TYPE_JFS && content.fsType != FS_TYPE_REISERFS)
        return;
    const uint64_t block = content.blockSize;
    const uint64_t from = source->start();
    const bool overlaps = from < p.start + p.size && p.start < from + source->size();
    if (block <= 1 || !overlaps)
        return;
    const uint64_t lag = (from % block + block - p.start % block) % block;
    if (lag == 0)
        return;
    if (p.size <= lag) {
        p.error = kDaCannotPlace;
        return;
    }
    // The lead of a logical partition grows with it: its boot record stays where it was.
    p.start += lag;
    p.size -= lag;
    if (!p.primary)
        p.shift += lag;
    uint64_t planned = 0;
    if (!planner.plan(p.start, p.size, false, planned)) {
        p.error = kDaPlanningFailed;
        return;
    }
    p.planned = planned;
}

}  // namespace

void da_edit_place() {
    da_operation_manager& m = da_manager();
    state.placed = false;
    if (m.error_code != 0 || !is_real_edit())
        return;
    stddisk* disk = da_find_disk(m.target_disk);
    if (disk == nullptr) {
        da_set_last_error(kDaSectorSizesDiffer);
        return;
    }
    // A disk under another scheme (GPT, a dynamic disk) has no MBR entries to write: its
    // partitions change only through their volumes.
    if (!kept_place() && (!disk->is_modifiable() || disk->detect_scheme_code() != 0)) {
        da_set_last_error(kDaNotModifiable);
        return;
    }
    if (m.model_only == 0 && !lock_root_volume(*disk, kTakeForOperation)) {
        da_set_last_error(kDaVolumeNotTaken);
        return;
    }
    da_placement_request request;
    request.start = m.requested_start;
    request.size = m.requested_size;
    request.primary = m.primary != 0;
    request.fat16 = m.fs_options.FS == FS_TYPE_FAT16;
    request.grow = m.flag_100 != 0;
    std::vector<da_free_area> areas;
    if (kept_place()) {
        // The content takes the holder's range as it is.
        const holder* h = state.target != nullptr ? state.target : state.edited;
        request.keeps_place = true;
        areas.push_back({h->start(), h->size(), h->is_primary(), !h->is_primary()});
        request.start = h->start();
        request.size = h->size();
    } else {
        areas = free_areas(*disk);
    }
    seam_planner planner(disk);
    // A placement the caller gives (option 121) takes the requested place as it is, for a
    // partition whose content needs no planning.
    state.caller_placement = m.value_121 != 0 && !kept_place();
    if (state.caller_placement && has_content()) {
        da_set_last_error(kDaNoFreeArea);
        return;
    }
    // The content is planned from what its file system holds now.
    if (!state.caller_placement && has_content() && subject_holder() != nullptr &&
        !refresh_content_of(*subject_holder(), state.source_params))
        return;
    state.result = state.caller_placement
                       ? da_place_given(areas, request, disk->GetGeometry(), m.model_only != 0)
                       : da_place(areas, request, disk->GetGeometry(), planner);
    if (state.result.error == 0 && !state.caller_placement && !kept_place())
        line_up_with_source(*disk, planner);
    if (state.result.error != 0) {
        da_set_last_error(state.result.error);
        return;
    }
    if (kept_place())
        state.result.primary = request.primary;
    if (state.caller_placement)
        take_given_content(*disk);
    state.disk = disk;
    state.placed = true;
    state.placed_for_model = m.model_only == 0;
    // A placed edit has something to apply.
    m.new_partition = 1;
    da_edit_assign_letter();
}

void da_edit_assign_letter() {
    da_operation_manager& m = da_manager();
    if (m.model_only != 0 || state.volume_edit)
        return;
    const bool chosen = m.letter != 0 && m.letter != 0x7F;
    da_assign_letter(state.letter, state.letter_computer, state.disk,
                     chosen ? m.letter : state.wanted_letter, chosen || state.explicit_letter,
                     false, da_edit_partition_type());
}

void da_edit_release_letter() {
    da_release_letter(state.letter, state.letter_computer);
}

uint32_t da_edit_command(uint32_t kind, bool reset_cluster_size) {
    da_operation_manager& m = da_manager();
    if (reset_cluster_size)
        m.fs_options.BlockSize = 0;
    if (kind == 9)
        kind = kChangeKind;
    // Command 8 on a partition that is not the one being changed ends the open edit first (the
    // option commands, which open kind 8 too, leave an open edit alone).
    if (kind == kChangeKind && m.edit_kind != 0 &&
        !(changes_partition(state.kind) && state.edited == m.current_holder)) {
        da_edit_close();
        if (m.error_code != 0)
            return kind;
    }
    da_edit_begin(kind);
    const uint32_t open = m.edit_kind;
    return open != 0 ? open : kind;
}

// The table change of a placed edit: the changed partition's old entry goes, the new one is made
// (or, with a target holder, the holder keeps its place). apply writes the tables. Answers the
// new holder, null on failure (the DA error set).
namespace {

// The partition of the disk's tables at start with size sectors, or null.
holder* partition_at(stddisk& disk, uint64_t start, uint64_t size) {
    holder* found = nullptr;
    for_each_tree_holder(disk.current_root(), [&](holder& h) {
        if (found == nullptr && h.is_volume() && !h.is_table() && h.start() == start &&
            h.size() == size)
            found = &h;
    });
    return found;
}

holder* change_tables(bool apply) {
    da_operation_manager& m = da_manager();
    stddisk* disk = state.disk;
    const da_placement& p = state.result;
    if (state.volume_edit)
        return state.edited;
    if (state.target != nullptr) {
        if (state.letter != 0)
            state.target->set_assigned_letter(state.letter);
        return state.target;
    }
    removal_record identity;
    const bool replaces = state.edited != nullptr;
    bool was_current = false;
    // The file-system record goes with the partition to its new entry.
    std::unique_ptr<user_holder_data> record;
    if (replaces && state.edited->user_data() != nullptr)
        record.reset(state.edited->user_data()->clone());
    // The changed partition goes back where it was rather than being lost: written when its
    // removal was, else in the model only (the disk still has it).
    auto put_back = [&](bool write) {
        const da_edit_old_place& o = state.old_place;
        Fdisk::Error restore_error;
        holder* back = create_partition(o.start, o.lead, o.size, o.primary, disk, o.type, &identity,
                                        write, o.slot, &restore_error);
        if (back == nullptr)
            back = partition_at(*disk, o.start, o.size);  // made, but its write failed
        if (back != nullptr && record != nullptr && back->user_data() == nullptr)
            back->set_user_data(record.release());
        state.edited = back;
        if (was_current && back != nullptr)
            m.select_holder(back);
    };
    if (replaces) {
        holder* old = state.edited;
        was_current = m.current_holder == old;
        if (old->removal_mark() != 0)
            (void)mark_for_removal(*old, false);
        da_forget_holder_records(*old);
        // The removal keeps the partition's identity and volume for the entry that follows.
        identity.keep_volume = 1;
        const Fdisk::Error error =
            remove_partition(dynamic_cast<partition_holder*>(old), apply, false, &identity, false);
        state.edited = nullptr;
        if (was_current)
            m.select_holder(nullptr);
        if (!error.IsEmpty()) {
            put_back(false);
            fail_job(error);
            return nullptr;
        }
    }
    const uint64_t lead = p.primary ? p.start : p.shift;
    const uint32_t slot = replaces && p.primary && p.primary == state.old_place.primary
                              ? state.old_place.slot
                              : (p.primary ? m.entry_index : 4);
    Fdisk::Error write_error;
    holder* created =
        create_partition(p.start, lead, p.size, p.primary, disk, da_edit_partition_type(),
                         replaces ? &identity : nullptr, apply, slot, &write_error);
    if (created == nullptr && !write_error.IsEmpty()) {
        // The entry whose write failed stays in the model only: it goes again, so that the
        // model keeps what the disk has.
        if (holder* unwritten = partition_at(*disk, p.start, p.size); unwritten != nullptr)
            (void)remove_partition(dynamic_cast<partition_holder*>(unwritten), false, false,
                                   replaces ? &identity : nullptr, false);
    }
    if (created == nullptr && replaces)
        put_back(apply);
    if (created == nullptr) {
        if (write_error.IsEmpty())
            da_set_last_error(kDaCannotPlace);
        else
            fail_job(write_error);
        return nullptr;
    }
    if (record == nullptr) {
        // A new partition's record: what was planned for it.
        auto* fs = new virt_fs;
        fs->params.CopyFrom(state.placement);
        fs->params.fsType = m.fs_options.FS;
        fs->params.disk = disk;
        fs->params.start = p.start;
        fs->params.sectorCount = p.size;
        record.reset(fs);
    }
    created->set_user_data(record.release());
    if (state.holder_flags != 0)
        created->set_flags(created->flags() | state.holder_flags);
    // The entry's flags and the disk's types are written after the entry itself: a write of them
    // that fails fails the edit, whose partition stays (it is on the disk).
    Fdisk::Error entry_error;
    if (state.active && p.primary)
        entry_error = set_partition_active(*created, apply);
    if (state.hide_code != 0)
        if (Fdisk::Error e = set_hide_code(*created, state.hide_code, apply); entry_error.IsEmpty())
            entry_error = e;
    if (state.letter != 0)
        created->set_assigned_letter(state.letter);
    else if (replaces && (disk->computer() == nullptr ||
                          !disk->computer()->has_option(da_computer_option::kFreeMarkedLetters)))
        created->set_assigned_letter(state.wanted_letter);
    if (Fdisk::Error e =
            normalize_partition_types(disk->computer(), disk->disk_type() != 0, disk, apply);
        entry_error.IsEmpty())
        entry_error = e;
    if (!entry_error.IsEmpty())
        fail_job(entry_error);
    return created;
}

}  // namespace

void da_edit_apply_to_model() {
    da_operation_manager& m = da_manager();
    const bool apply = m.execute != 0 && m.model_only == 0;
    const da_placement& p = state.result;
    if (!kept_place() && state.edited == nullptr &&
        (p.primary ? !state.disk->primary_slot_free() : !state.disk->can_create())) {
        da_set_last_error(kDaCannotPlace);
        return;
    }
    holder* source = state.source;
    state.in_place = apply && resizes_in_place();
    // Resized where it lies, the volume stays open for the file system's own resize.
    if (state.in_place)
        unlock_partition_volume(*state.edited, kTakeForOperation);
    PartitionParameters made_content;
    if (apply) {
        da_send_message(state.kind);
        holder* taken = state.target != nullptr ? state.target : state.edited;
        if (taken != nullptr && !state.in_place && !holder_volume_taken(*taken)) {
            da_set_last_error(kDaVolumeNotTaken);
            return;
        }
        // Content read and written below the file system: the file-system objects opened on
        // the source and the changed partition go first.
        if (!state.in_place) {
            for (holder* h : {state.source, state.edited})
                if (h != nullptr && h->volume() != nullptr)
                    // False only when no file-system object was open: the volume is taken, so no
                    // other user holds it
                    (void)h->volume()->close_file_system();
        }
        // The content first, in the planned range; only then are the entries written.
        const Common::Error error = run_content_job(p, made_content);
        if (!error.IsEmpty()) {
            fail_job(error);
            return;
        }
        follow_content_start(made_content);
        // A copied or moved file system keeps its volume identifier.
        if (has_content())
            std::memcpy(made_content.volumeId, state.source_params.volumeId,
                        sizeof made_content.volumeId);
    }
    // A second source that goes once merged leaves its entry and area to the merged partition
    // first; in execute mode its entry goes from the disk too.
    if (state.has_second && state.delete_second && state.second != nullptr && m.model_only == 0) {
        holder* second = state.second;
        state.second = nullptr;
        if (second->removal_mark() != 0)
            (void)mark_for_removal(*second, false);
        da_delete_partition_with(*second, !apply, true);
        if (m.error_code != 0)
            return;
    }
    holder* made = change_tables(apply);
    if (made == nullptr)
        return;
    if (apply && source != nullptr && made != source)
        made->set_origin_id(source->origin_id() != 0 && !is_archive_partition(source)
                                ? source->origin_id()
                                : source->id());
    // What the job made is the partition's record now, where the partition lies now.
    if (virt_fs* fs = holder_fs(*made); fs != nullptr) {
        PartitionParameters& record = fs->params;
        if (apply) {
            record.CopyFrom(made_content);
            if (made_content.fsType <= 0)
                record.fsType = m.fs_options.FS;
        } else if (m.execute == 0 && has_content() && !state.has_second &&
                   !state.caller_placement && state.placement.fsType > 0 &&
                   state.placement.fsSize != 0) {
            // Not run yet: the partition holds what its planned job will leave, so that a later
            // edit of it plans from a file system that fits its new size.
            record.CopyFrom(state.placement);
        }
        record.sectorSize = made->disk()->GetSectorSize();
        record.sectorCount = made->size();
        record.disk =
            on_volume_disk(*made) ? static_cast<Fdisk::SimpleDisk*>(made->volume()) : made->disk();
        record.start = on_volume_disk(*made) ? 0 : made->start();
        // The record keeps what the edit was given, for the next edit of the partition; the
        // label text is the edit's own and goes with it.
        fs->fs_options = m.fs_options;
        fs->fs_options.MergeDirName = nullptr;
        fs->flag_a = m.flag_100;
        fs->edit_kept = true;
        fs->part_type = made->type();
        fs->wanted_letter = state.wanted_letter;
        fs->explicit_letter = state.explicit_letter ? 1 : 0;
        fs->holder_flags = state.holder_flags;
        fs->requested_start = m.requested_start;
        fs->requested_size = m.requested_size;
        fs->label = state.label;
    }
    if (m.current_holder == nullptr && state.edited == nullptr && changes_partition(state.kind))
        m.select_holder(made);
    state.edited = made;
    last_made = made;
    // The letter goes to the volume where the partition's volume stays: changed in place, or
    // (live) a volume edit or target holder, which keep their place.
    const bool live = m.execute == 0 && m.model_only == 0 && m.record_level == 0;
    if (((apply && state.in_place) || (live && kept_place())) && is_letter(made->assigned_letter()))
        (void)set_letter_and_apply(*made, made->assigned_letter(), apply);
    if (apply && has_content()) {
        if (const Fdisk::Error moved = follow_boot_entry(made_content); moved)
            fail_job(moved);
    }
    add_rebuild_record(made);
}

void da_edit_close() {
    da_operation_manager& m = da_manager();
    if (!is_real_edit()) {
        state = da_edit_state();
        m.edit_kind = 0;
        return;
    }
    if (state.placed && state.placed_for_model && m.new_partition != 0) {
        // A replaced partition's area is taken now: it goes from the model first.
        if (state.replaced != nullptr) {
            holder* replaced = state.replaced;
            state.replaced = nullptr;
            (void)mark_for_removal(*replaced, false);
        }
        da_edit_apply_to_model();
        if (m.error_code != 0) {
            // The edit stays open, so that a parameter can change and the close run again; the
            // letter it held goes back.
            da_release_letter(state.letter, state.letter_computer);
            return;
        }
        state.letter_computer = nullptr;  // the letter now belongs to the partition
        state.letter = 0;
        // The marks of the edit are gone with the partitions they marked.
        state.edited = nullptr;
    } else {
        // An edit that changed nothing, or one placed only while model-only, leaves the model
        // and the records as they were: only its pictures go, and the volume it took.
        da_edit_drop_snapshots();
        if (state.edited != nullptr && m.model_only == 0)
            unlock_partition_volume(*state.edited, kTakeForOperation);
    }
    drop_state();
    m.edit_kind = 0;
    refresh_every_computer();
}

void da_edit_format() {
    da_operation_manager& m = da_manager();
    if (m.edit_kind == kChangeKind) {
        m.edit_kind = kFormatKind;
        state.kind = kFormatKind;
        state.source_params.fsType = 0;
        // The partition's analysed file system is of no use once it is formatted: executing,
        // it goes from the volume list; a model-only edit keeps it (only the request is noted,
        // the model is not the disks); otherwise the record lets go of it (the volume list and
        // the pictures of a rebuild still know it).
        virt_fs* fs = state.edited != nullptr ? holder_fs(*state.edited) : nullptr;
        if (m.model_only != 0)
            state.format_requested = true;
        else if (fs != nullptr && fs->fs_record != nullptr && m.execute != 0)
            da_volumes().delete_record(std::exchange(fs->fs_record, nullptr));
        else if (fs != nullptr)
            fs->fs_record = nullptr;
    } else if (m.edit_kind == kCopyKind) {
        m.edit_kind = kNewKind;
        state.kind = kNewKind;
        state.source_params.fsType = 0;
        da_edit_drop_snapshots();
    }
}

void da_edit_set_label(const char16_t* label) {
    if (da_manager().edit_kind == 0) {
        da_set_last_error(kDaNoEdit);
        return;
    }
    state.label = label != nullptr ? std::u16string(label) : std::u16string();
}

void da_edit_end() {
    da_edit_close();
}

bool da_edit_region(uint64_t* start, uint64_t* length) {
    if (!state.placed) {
        da_set_last_error(kDaNoLimits);
        return false;
    }
    *start = state.result.area_start;
    *length = state.result.area_size;
    return true;
}

uint32_t da_edit_made_partition() {
    return last_made != nullptr ? last_made->id() : 0;
}

void da_edit_drop() {
    da_operation_manager& m = da_manager();
    if (m.edit_kind == 0)
        return;
    if (is_real_edit()) {
        da_edit_drop_snapshots();
        if (state.edited != nullptr && m.model_only == 0)
            unlock_partition_volume(*state.edited, kTakeForOperation);
        drop_state();
    } else {
        state = da_edit_state();
    }
    m.edit_kind = 0;
    refresh_every_computer();
}

void da_edit_set_target_holder(uint32_t holder_id) {
    da_operation_manager& m = da_manager();
    if (!is_real_edit()) {
        da_set_last_error(kDaNoEdit);
        return;
    }
    if (state.replaced != nullptr && state.replaced->removal_mark() != 0) {
        da_edit_release_letter();
        (void)mark_for_removal(*state.replaced, false);
    }
    state.replaced = nullptr;
    state.target = nullptr;
    da_edit_saved_values& saved = state.saved;
    if (holder_id == 0) {
        if (saved.saved) {
            m.target_disk = saved.disk;
            m.select_disk(da_find_disk(saved.disk));
            m.requested_start = saved.requested_start;
            m.requested_size = saved.requested_size;
            m.primary = saved.primary;
            state.active = saved.active;
            m.entry_index = saved.slot;
            state.wanted_letter = saved.wanted_letter;
            state.explicit_letter = saved.explicit_letter;
            saved.saved = false;
        }
        return;
    }
    if (!saved.saved) {
        saved.saved = true;
        saved.disk = m.target_disk;
        saved.requested_start = m.requested_start;
        saved.requested_size = m.requested_size;
        saved.primary = m.primary;
        saved.active = state.active;
        saved.slot = m.entry_index;
        saved.wanted_letter = state.wanted_letter;
        saved.explicit_letter = state.explicit_letter;
    }
    holder* h = da_find_holder(holder_id);
    uint32_t refusal = 0;
    if (state.volume_edit)
        refusal = kDaNotModifiable;
    else if (h == nullptr || !h->is_volume() || h->removal_mark() != 0 || h == state.source ||
             h == state.edited || h->disk() == nullptr)
        refusal = kDaNoObject;
    else if (!h->disk()->is_modifiable() && (state.source == nullptr || !disks_under_writable(*h)))
        refusal = kDaNotModifiable;
    if (refusal != 0) {
        m.target_disk = 0;
        m.select_disk(nullptr);
        da_set_last_error(refusal);
        return;
    }
    if (m.model_only == 0 && !da_lock_partition_volume(*h, kTakeForOperation, false)) {
        da_set_last_error(kDaVolumeNotTaken);
        return;
    }
    stddisk* disk = h->disk();
    m.target_disk = da_disk_serial(disk);
    m.select_disk(disk);
    uint64_t start = 0;
    uint64_t size = 0;
    da_holder_range_with_table(*h, start, size);
    m.requested_start = start;
    m.requested_size = size;
    m.primary = h->is_primary() ? 1 : 0;
    state.active = h->is_active();
    m.entry_index = h->index();
    state.wanted_letter = h->assigned_letter();
    state.explicit_letter = !is_letter(state.wanted_letter);
    if (!disk->is_modifiable()) {
        state.target = h;
        return;
    }
    if (m.model_only != 0) {
        (void)mark_for_removal(*h, true);
        state.replaced = h;
        return;
    }
    // The partition goes now; its letter is free for the edit to take.
    holder* current = m.current_holder;
    m.select_holder(h);
    da_delete_partition_with(*h, false, false);
    m.select_holder(current != h ? current : nullptr);
    m.select_disk(disk);
    m.target_disk = da_disk_serial(disk);
}

void da_edit_set_second_source(uint32_t holder_id, bool delete_afterwards) {
    da_operation_manager& m = da_manager();
    if (!is_real_edit()) {
        da_set_last_error(kDaNoEdit);
        return;
    }
    holder* h = da_find_holder(holder_id);
    if (h == nullptr || !h->is_volume() || h->disk() == nullptr || h == state.edited ||
        h == state.source || h == state.replaced) {
        da_set_last_error(kDaNoObject);
        return;
    }
    // A second merge, or an NTFS partition smaller than the edit's own content, merges into
    // what the edit made so far: the edit is applied and the result changed anew.
    const virt_fs* second_fs = holder_fs(*h);
    const bool smaller_ntfs = second_fs != nullptr && second_fs->params.fsType == kNtfs &&
                              h->size() < state.source_params.sectorCount;
    if (h != state.second && ((state.has_second && m.model_only == 0) || smaller_ntfs)) {
        // An edit that was not placed yet changes nothing on close: its partition is changed.
        holder* unchanged = state.placed ? nullptr : state.edited;
        last_made = nullptr;
        da_edit_close();
        if (m.error_code != 0)
            return;
        holder* merged_into = last_made != nullptr ? last_made : unchanged;
        if (merged_into == nullptr || merged_into == h) {
            da_set_last_error(kDaNoObject);
            return;
        }
        m.select_holder(merged_into);
        da_edit_begin(kChangeKind);
        if (m.error_code != 0 || !is_real_edit())
            return;
        // The reopened change is applied on close even before it is placed again.
        m.new_partition = 1;
    }
    if (delete_afterwards && !h->disk()->is_modifiable()) {
        da_set_last_error(kDaNotModifiable);
        return;
    }
    if (state.second != nullptr && state.second != h && state.second->removal_mark() != 0)
        (void)mark_for_removal(*state.second, false);
    if (m.model_only == 0 && !da_lock_partition_volume(*h, kTakeForOperation, false)) {
        da_set_last_error(kDaVolumeNotTaken);
        return;
    }
    PartitionParameters content;
    take_content_of(*h, content);
    if (!refresh_content_of(*h, content))
        return;
    state.second = h;
    state.has_second = true;
    state.delete_second = delete_afterwards;
    state.second_params = PartitionParameters();
    state.second_params.CopyFrom(content);
    if (m.record_level != 0)
        state.second_before = snapshot(*h, nullptr);
    // A second source that goes once merged leaves its area to the placement: marked for
    // removal now, deleted when the merge has run.
    if (delete_afterwards)
        (void)mark_for_removal(*h, true);
}

void da_edit_set_record(virt_fs* record) {
    da_operation_manager& m = da_manager();
    if (m.edited_record == record)
        return;
    if (m.owns_edited_record)
        delete m.edited_record;
    m.edited_record = record;
    // A record that no holder carries is the edit's.
    m.owns_edited_record =
        record != nullptr && (state.edited == nullptr || makes_partition(state.kind));
    if (record != nullptr)
        state.source_params.CopyFrom(record->params);
}

void da_edit_set_second_record(virt_fs* record) {
    da_operation_manager& m = da_manager();
    m.second_record = record;
    if (record != nullptr) {
        state.second_params.CopyFrom(record->params);
        state.has_second = true;
    } else {
        state.has_second = false;
    }
}

void da_edit_drop_snapshots() {
    delete_snapshot(state.replanned);
    delete_snapshot(state.before);
    delete_snapshot(state.after);
    delete_snapshot(state.second_before);
}

bool da_edit_limit(uint32_t id, uint64_t* value) {
    switch (id) {
        case 195:
        case 250:
        case 253:
        case 259:
        case 260:
        case 266:
        case 275:
        case 289:
        case 290:
            break;
        default:
            return false;
    }
    *value = 0;
    if (!state.placed) {
        da_set_last_error(kDaNoLimits);
        return true;
    }
    const da_placement& p = state.result;
    // Free space before the partition runs from none (at the area start) to what is left when
    // the partition has its smallest size at the area end; after it likewise.
    const uint64_t room = p.area_size > p.smallest ? p.area_size - p.smallest : 0;
    switch (id) {
        case 250:
        case 259:
            *value = 0;
            break;
        case 253:
        case 260:
            *value = room;
            break;
        case 266:
            *value = 1;
            break;
        case 275:
            // The kind is fixed when the placement allows exactly one of primary and logical.
            *value = p.primary_possible != p.logical_possible ? 1 : 0;
            break;
        case 289:
            *value = p.smallest;
            break;
        case 290:
            *value = p.largest;
            break;
        default:
            // The limit table's entry 40 is no placement value.
            da_set_last_error(kDaLimitUnavailable);
            break;
    }
    return true;
}
