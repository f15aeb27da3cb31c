// The content of an execute-mode close: made, copied, merged or resized where it lies, with the
// boot entries that follow the copied boot sector.

#include "disk_admin/computer/archive_computer.h"
#include "disk_admin/ops/da_edit_common.h"
#include "disk_admin/ops/da_operation_state.h"
#include "disk_admin/types/da_error_codes.h"
#include "disk_admin/volume/vol_handler.h"
#include "fdisk/ver2/content_service.h"

using namespace da;
using namespace da_edit_common;

namespace {

// The computer lets file systems be resized where they lie.
constexpr uint32_t kComputerAllowsInPlace = 1u << 10;

constexpr uint64_t kTagArchiveRestore = 0x6461656469740001ull;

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

}  // namespace

namespace da_edit_common {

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
    da_operation_state& m = da_operations();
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
    const uint8_t cluster = da_operations().fs_options.BlockSize;
    if (cluster != 0 && cluster != state.source_params.blockSize)
        return false;
    return da_in_place_range(state.old_place.start, state.old_place.size, p.start, p.size);
}

}  // namespace da_edit_common
