/*
 * Merges two partitions by moving the files of first_ to second_, deleting first_ and growing
 * second_ over its space. prepare() measures both sides and checks the room, step() runs the moves
 * and then finish_merge(), and plan() calls finish_merge() without moving files. While the moves
 * run, relayout_merge() can shift space from the first to the second. The methods share adjacent_,
 * second_first_, capacity_ and the tail_ parameters, and they select a partition before reading
 * its figures, because reads and edits apply to the layer's current selection.
 */
#include "dirizu_zudivezed/merge.h"

#include <limits>

#include "dirizu_zudivezed/da_services.h"
#include "dirizu_zudivezed/free_space.h"
#include "dirizu_zudivezed/progress.h"
#include "disk_admin/computer/holder_rescan.h"
#include "disk_admin/holder/disk_walk.h"
#include "disk_admin/types/da_ids.h"

namespace dirizu_zudivezed {
namespace {

constexpr double kRunWeight = 0.9;
constexpr double kStepWeight = 1.0;

}  // namespace

// Until a second partition is set, both handles name the same one.
Merge::Merge(ProgressCallback progress) : OperationFrame(progress) {
    second_ = first_;
}

// The path is the target folder on the receiving side, not something to move; null leaves the
// folder as it is.
void Merge::AddPath(const char16_t* path, bool) {
    if (path != nullptr)
        set_target_folder(UString(path));
}

// kPhaseExecute runs both blocks, a layout check just the measuring and a content check just the
// collecting. The content check therefore works with the adjacency and capacity the object already
// holds.
bool Merge::prepare() {
    select(second_);
    const uint64_t sectorSize = get(da::DAV_DISK_SECTOR_SIZE);
    if (phase_ == kPhaseExecute || phase_ == kPhaseLayoutCheck) {
        mount_partitions();
        // A capacity the layout blob cannot carry refuses the merge; it is never cut.
        if (!measure_merge() || (phase_ == kPhaseLayoutCheck && !pack_merge_layout(capacity_))) {
            set_state(kStateLayoutFailed);
            return false;
        }
    }
    bool result = true;
    if (phase_ == kPhaseExecute || phase_ == kPhaseContentCheck) {
        // In kPhaseExecute the block above has mounted the partitions already; a content check
        // arrives here without that step.
        if (source_root_.volume() == 0)
            mount_partitions();
        refresh_both_file_systems();
        // The result is kept and judged only after the partitions are closed and the statistics
        // filled, so a failed collection leaves through the same cleanup.
        const bool collected = MoverListImpl::prepare();
        close_partitions();
        fill_statistics();
        SimpleMoverList* list = object_list();
        if (!collected || list == nullptr || list->settled_count() != 0 || sectorSize == 0 ||
            sectorSize > std::numeric_limits<uint32_t>::max()) {
            set_state(kStateCollectFailed);
            return false;
        }
        MergeMeasure measure;
        measure.adjacent = adjacent_;
        measure.second_first = second_first_;
        measure.capacity = capacity_;
        measure.used_sectors = tail_.used_sectors;
        const MergeRoom room =
            merge_room(static_cast<uint32_t>(sectorSize), measure, list->allocated_bytes(),
                       list->shared_allocated_bytes(), list->estimate_bytes(), second_fs_type_);
        // The figure goes into the measure above and is replaced here by what merge_room() derives
        // from the collected files.
        tail_.used_sectors = room.used_sectors;
        result = check_free_space(room.free_bytes);
    }
    // After a failed space check the state set by check_free_space() must stay, as it tells how
    // much is missing.
    if (result && phase_ != kPhaseLayoutCheck)
        set_state(kStateReady);
    return result;
}

// The values of FreeSpaceState are operation states themselves, so the answer is stored without
// translation.
bool Merge::check_free_space(uint64_t freeBytes) {
    SimpleMoverList* list = object_list();
    const uint64_t allocated = list != nullptr ? list->allocated_bytes() : 0;
    const uint64_t estimate = list != nullptr ? list->estimate_bytes() : 0;
    const FreeSpaceState s =
        merge_free_space_state(allocated, estimate, freeBytes, get_reserve_percent());
    set_state(s);
    return s == kFreeSpaceEnough;
}

// On failure the open resize is dropped and the measures held before stay unchanged; on success
// second_ is left selected.
bool Merge::measure_merge() {
    MergeSide first, second;
    // Both resizes are opened only to read their regions: they are dropped, never applied.
    select(first_);
    if (!begin_resize()) {
        drop();
        return false;
    }
    first.disk = get(da::DAV_PART_DISK_ID);
    first.start = get(da::DAV_PART_START);
    // The region belongs to the open resize, so it has to be read before drop().
    const Region firstRegion = region();
    first.region_start = firstRegion.start;
    first.region_length = firstRegion.length;
    first.free_clusters = get(da::DAV_PP_FREE_CLUSTERS);
    first.total_clusters = get(da::DAV_PP_TOTAL_CLUSTERS);
    first.sectors_per_cluster = get(da::DAV_PP_CLUSTER_SECTORS);
    drop();
    select(second_);
    if (!begin_resize()) {
        drop();
        return false;
    }
    second.disk = get(da::DAV_PART_DISK_ID);
    second.start = get(da::DAV_PART_START);
    // The resize is placed at the partition's own start.
    second.proposed_start = second.start;
    const Region secondRegion = region();
    second.region_start = secondRegion.start;
    second.region_length = secondRegion.length;
    second.free_clusters = get(da::DAV_PP_FREE_CLUSTERS);
    second.sectors_per_cluster = get(da::DAV_PP_CLUSTER_SECTORS);
    second.total_clusters = get(da::DAV_PP_TOTAL_CLUSTERS);
    drop();
    const MergeMeasure m = measure_merge_sides(first, second);
    adjacent_ = m.adjacent;
    second_first_ = m.second_first;
    select(second_);
    capacity_ = m.capacity;
    tail_.used_sectors = m.used_sectors;
    return true;
}

// Returns false on both paths; how the operation ended is read from state().
bool Merge::step() {
    const bool finished = run_moves(kRunWeight, [this] {
        if (!relayout_merge()) {
            set_state(kStateRunLayoutFailed);
            return false;
        }
        set_state(kStateReady);
        return true;
    });
    // Only a run that moved everything empties the first partition: after state 7 it still
    // holds what could not be moved, and it stays.
    if (!finished || state() != kStateAllMoved)
        return false;
    bool merged = false;
    {
        ProgressReporter reporter(&progress_, progress_callback_, kStepWeight);
        merged = finish_merge();
        reporter.close();
    }
    // A refusal of the volumes keeps its own state; another failure is reported as a failed
    // layout.
    if (!merged && state() != kStateVolumeRefused)
        set_state(kStateRunLayoutFailed);
    return false;
}

// Shrinks the first partition to its minimum and gives the space to the second. With the second in
// front, a first at 1000 with size 600 and minimum 200 moves to 1000 + 600 - 200 = 1400, so its
// end stays at 1600.
bool Merge::relayout_merge() {
    if (!adjacent_) {
        set_state(kStateRunLayoutFailed);
        return false;
    }
    close_partitions();
    if (!take_both_volumes())
        return false;
    select(first_);
    (void)begin_resize();
    const uint64_t start = get(da::DAV_PART_START);
    const uint64_t size = get(da::DAV_PART_SIZE);
    const uint64_t minimum = get(da::DAV_LIMIT_SIZE_MIN);
    // The first has nothing left to give. That ends the run if the destination was already full;
    // otherwise the moves go on with the layout as it is.
    if (minimum >= size) {
        drop();
        if (state() == kStateDestinationFull || state() == kStateOutOfSpace) {
            set_state(kStateOutOfSpace);
            return false;
        }
        set_state(kStateReady);
        return true;
    }
    (void)set(da::DAC_OPT_SIZE, minimum);
    // The first keeps its end when the second lies before it.
    if (second_first_)
        (void)set(da::DAC_OPT_START, start + size - minimum);
    if (!allowed()) {
        set_state(kStateRunLayoutFailed);
        return false;
    }
    // The shrink is committed before the second's resize is opened, so that the region read below
    // can include the space just freed.
    commit(kStepWeight);
    refresh_file_system_info();

    select(second_);
    (void)begin_resize();
    const uint64_t h = get(da::DAV_PART_START);
    const uint64_t l = get(da::DAV_PART_SIZE);
    const Region area = region();
    const uint64_t m = area.start;
    const uint64_t o = area.length;
    // In front, the second keeps its start h and grows to the region's end; behind, it keeps its
    // end and starts at m. With h = 1600, l = 400 and m = 1200 the size is 800. The comparisons
    // keep the unsigned differences from wrapping.
    if (second_first_) {
        (void)set(da::DAC_OPT_START, h);
        (void)set(da::DAC_OPT_SIZE, m + o > h ? m + o - h : 0);
    } else {
        (void)set(da::DAC_OPT_START, m);
        (void)set(da::DAC_OPT_SIZE, h + l > m ? h + l - m : 0);
    }
    if (!allowed()) {
        set_state(kStateRunLayoutFailed);
        return false;
    }
    commit(kStepWeight);
    refresh_file_system_info();
    da_rescan_holders();
    da_reread_partition_tables();
    set_state(kStateReady);
    return true;
}

bool Merge::finish_merge() {
    close_partitions();
    if (phase_ == kPhaseExecute && !take_both_volumes())
        return false;
    select(first_);
    // The first's figures are read before it is deleted; the new bounds and the final capacity are
    // computed from them.
    const uint64_t disk1 = get(da::DAV_PART_DISK_ID);
    const uint64_t start1 = get(da::DAV_PART_START);
    const uint64_t size1 = get(da::DAV_PART_SIZE);
    const uint64_t total1 = get(da::DAV_PP_TOTAL_CLUSTERS);
    const uint64_t free1 = get(da::DAV_PP_FREE_CLUSTERS);
    const uint64_t used1 = total1 > free1 ? total1 - free1 : 0;
    const uint64_t cluster1 = get(da::DAV_PP_CLUSTER_SECTORS);
    (void)set(da::DAC_DELETE_PARTITION, 0);

    select(second_);
    (void)begin_resize();
    const uint64_t disk2 = get(da::DAV_PART_DISK_ID);
    const uint64_t start2 = get(da::DAV_PART_START);
    const uint64_t size2 = get(da::DAV_PART_SIZE);
    const Region area = region();
    const uint64_t region2 = area.start;
    const uint64_t length2 = area.length;
    // Decided anew after the delete, when the region of the second can include the place of the
    // first. For a region at 1000 with length 1000, a start of 1400 lies inside and one of 2000
    // does not.
    adjacent_ = disk1 == disk2 && start1 >= region2 && start1 < region2 + length2;
    if (adjacent_)
        second_first_ = start2 < start1;
    if (adjacent_) {
        // The merged partition runs from the lower start to the far end: a first at 1000 and a
        // second at 1200 with size 800 give 1200 + 800 - 1000 = 1000.
        if (second_first_) {
            (void)set(da::DAC_OPT_START, start2);
            (void)set(da::DAC_OPT_SIZE, start1 + size1 - start2);
        } else {
            (void)set(da::DAC_OPT_START, start1);
            (void)set(da::DAC_OPT_SIZE, start2 + size2 - start1);
        }
    }
    if (!allowed()) {
        drop();
        return false;
    }
    if (!adjacent_) {
        // Nothing to grow over: the resize was opened only for the region.
        drop();
    } else if (phase_ == kPhaseExecute) {
        commit(kStepWeight);
        refresh_file_system_info();
        da_rescan_holders();
        da_reread_partition_tables();
    } else {
        finish();
    }
    select(second_);
    // Selected again first, so the cluster figures are those of the second partition after the
    // resize.
    capacity_ = merge_final_capacity(get(da::DAV_PP_FREE_CLUSTERS), get(da::DAV_PP_CLUSTER_SECTORS),
                                     used1, cluster1);
    tail_.used_sectors = used1 * cluster1;
    return true;
}

// Answers the handle of the partition that remains, or 0 when the layout cannot be made.
uint32_t Merge::plan() {
    (void)OperationFrame::plan();
    return finish_merge() ? second_ : 0;
}

uint32_t Merge::journal_value() {
    return static_cast<uint32_t>(tail_.journal_value);
}

std::optional<std::vector<uint8_t>> Merge::layout_blob() {
    return pack_merge_layout(capacity_);
}

// A null or unreadable blob leaves the capacity as it was.
void Merge::set_layout_blob(const uint8_t* blob, size_t size) {
    if (blob == nullptr)
        return;
    if (const std::optional<uint64_t> capacity = unpack_merge_layout(blob, size))
        capacity_ = *capacity;
}

// The counts are gathered in head_ but only tail_ is packed, so they are copied over first.
std::optional<std::vector<uint8_t>> Merge::parameters_blob() {
    fill_statistics();
    tail_.counts = head_.counts;
    return pack_merge_parameters(tail_);
}

// Null resets both parameter sets, while a blob that cannot be unpacked changes nothing. New
// counts also clear the objects view, which was built for the old ones.
void Merge::set_parameters_blob(const uint8_t* blob, size_t size) {
    if (blob == nullptr) {
        head_ = OperationParameters();
        tail_ = MergeParameters();
        return;
    }
    if (const std::optional<MergeParameters> p = unpack_merge_parameters(blob, size)) {
        tail_ = *p;
        head_.counts = p->counts;
        head_.objects_view = nullptr;
    }
}

void Merge::update_options_view() {
    options_view_ =
        RelocationOptions{{0, head_.counts.sparse_files, head_.counts.symbolic_links}, 0};
}

// The caller owns the returned object.
MainOperation* make_merge(StepProgress progress) {
    return new Merge(progress);
}

}  // namespace dirizu_zudivezed
