// Placing an open edit after each parameter command: the free areas it may take, the content
// layer's planning of its file system, its letter and the limits of its parameters.

#include <algorithm>
#include <vector>

#include "disk_admin/edits/removal_marks.h"
#include "disk_admin/holder/disk_walk.h"
#include "disk_admin/holder/tree_iteration.h"
#include "disk_admin/ops/da_edit_common.h"
#include "disk_admin/ops/da_edit_letters.h"
#include "disk_admin/ops/da_operation_entries.h"
#include "disk_admin/ops/da_operation_state.h"
#include "disk_admin/types/da_error_codes.h"
#include "disk_admin/types/partition_types.h"
#include "disk_admin/volume/volume_locks.h"
#include "fdisk/ver2/content_service.h"

using namespace da;
using namespace da_edit_common;

namespace {

// The content layer's codes for content it cannot read as a file system.
constexpr uint32_t kFirstUnreadableContent = 0x70001;

constexpr uint32_t kLastUnreadableContent = 0x70006;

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
        if (da_operations().record_level != 0 && planned_holder != nullptr) {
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
        da_operation_state& m = da_operations();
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
    da_operations().fs_options.FS = found.fsType;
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
        da_operations().fs_options.DisableFitting)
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
    da_operation_state& m = da_operations();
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
    da_operation_state& m = da_operations();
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
    da_operation_state& m = da_operations();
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
