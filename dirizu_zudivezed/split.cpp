/*
 * Splits one partition into two: the first is resized, a second is created behind it, files are
 * moved across, and the boundary is then shifted to its final place. prepare() follows phase_: the
 * layout check measures the possible layouts, the content check picks one of them into tail_, and
 * the execute phase creates the second partition for real. step() then moves the files and calls
 * rebalance() between rounds and at the end. layout_ and tail_ carry results from one phase to the
 * next and can travel between objects as blobs. Partition edits work on the current selection, so
 * the order of select, begin, set and finish matters throughout.
 */
#include "dirizu_zudivezed/split.h"

#include <limits>

#include "dirizu_zudivezed/da_scopes.h"
#include "dirizu_zudivezed/da_services.h"
#include "dirizu_zudivezed/free_space.h"
#include "dirizu_zudivezed/operation_rules.h"
#include "disk_admin/computer/holder_rescan.h"
#include "disk_admin/holder/disk_walk.h"
#include "disk_admin/types/da_ids.h"

namespace dirizu_zudivezed {
namespace {

constexpr double kCreateWeight = 0.1;
constexpr double kRunWeight = 0.975;
constexpr double kStepWeight = 1.0;

// sectors x sector size, held at the top rather than wrapped.
uint64_t bytes_of(uint32_t sectorSize, uint64_t sectors) {
    // Dividing first keeps the test itself from overflowing, and the zero check keeps it from
    // dividing by zero. With 512-byte sectors, 2^55 sectors would make exactly 2^64 bytes, one
    // past the type, so the maximum is returned instead.
    if (sectorSize != 0 && sectors > std::numeric_limits<uint64_t>::max() / sectorSize)
        return std::numeric_limits<uint64_t>::max();
    return sectors * sectorSize;
}

bool is_ext(uint64_t type) {
    return type == kFsExt2 || type == kFsExt3;
}

}  // namespace

Split::Split(ProgressCallback progress) : OperationFrame(progress) {}

void Split::AddPath(const char16_t* path, bool second_list) {
    if (path == nullptr)
        return;
    if (second_list)
        add_exclusion(UString(path));
    else
        add_path(UString(path));
}

// Runs the blocks that apply to phase_, in an order that matters: partitions come first, then the
// file list, then the space decision that needs both. A false return leaves the reason in the
// state.
bool Split::prepare() {
    if (phase_ == kPhaseExecute || phase_ == kPhaseLayoutCheck) {
        bool ok = false;
        {
            // Only the layout check arms the undo. The inner scope ends it before the measurements
            // are packed, and layout_ keeps the numbers after the trial partitions are gone.
            UndoDaApi undo(phase_ == kPhaseLayoutCheck);
            ok = create_second_partition();
            mount_partitions();
        }
        // A measurement the layout blob cannot carry refuses the split; it is never cut.
        if (ok && phase_ == kPhaseLayoutCheck && !pack_split_layout(layout_))
            ok = false;
        if (!ok) {
            set_state(kStateLayoutFailed);
            return false;
        }
    }
    if (phase_ == kPhaseContentCheck) {
        // The content check may run on an object whose layout came back as a blob: the sector
        // size is read again rather than taken as 1.
        if (sector_size_ <= 1) {
            DaSelectionBracket bracket(true);
            select(first_);
            const uint64_t size = get(da::DAV_DISK_SECTOR_SIZE);
            if (size != 0 && size <= std::numeric_limits<uint32_t>::max())
                sector_size_ = static_cast<uint32_t>(size);
        }
        // Tested before the files are collected, so a region that is too small is refused without
        // that work.
        if (split_region_below_floor(sector_size_, layout_)) {
            set_state(kFreeSpaceBelowFloor);
            return false;
        }
        if (source_root_.volume() == 0)
            source_root_.set_volume(first_);
    }
    // The partitions are closed and the statistics filled before the result is looked at, so both
    // happen even when collecting failed. A list that already holds settled objects is refused as
    // well.
    if (phase_ == kPhaseExecute || phase_ == kPhaseContentCheck) {
        const bool collected = MoverListImpl::prepare();
        close_partitions();
        fill_statistics();
        if (!collected || object_list() == nullptr || object_list()->settled_count() != 0) {
            set_state(kStateValidationFailed);
            return false;
        }
    }
    bool result = true;
    if (phase_ == kPhaseContentCheck) {
        SimpleMoverList& list = *object_list();
        const std::optional<SplitChoice> choice = choose_split_variant(
            sector_size_, list.allocated_bytes(), list.shared_allocated_bytes(), layout_);
        if (!choice) {
            set_state(kStateLayoutFailed);
            return false;
        }
        // The choice is stored even when space is short. The execute phase later reads
        // tail_.variant to create the same layout that was judged here, and the plan uses the
        // expected usage of both sides.
        tail_.variant = choice->variant;
        tail_.sectors_to_move = choice->sectors_to_move;
        tail_.expected_used_first = choice->expected_used_first;
        tail_.expected_used_second = choice->expected_used_second;
        if (choice->state != kFreeSpaceEnough) {
            set_state(choice->state);
            result = false;
        }
    }
    // By now create_second_partition() has measured the real pair into this slot, so the check
    // uses actual free sectors, not simulated ones. For example, 2,000,000 free sectors of 512
    // bytes give 1,024,000,000 bytes.
    if (phase_ == kPhaseExecute)
        result = check_free_space(bytes_of(sector_size_, layout_[tail_.variant].free_both));
    // Replaces the "enough" state left by check_free_space(). A shortage found above has cleared
    // result, so its state survives.
    if (result && phase_ != kPhaseLayoutCheck)
        set_state(kStateReady);
    return result;
}

// Sets the state for either outcome, and a missing object list counts as nothing to move.
bool Split::check_free_space(uint64_t freeBytes) {
    SimpleMoverList* list = object_list();
    const uint64_t allocated = list != nullptr ? list->allocated_bytes() : 0;
    const uint64_t shared = list != nullptr ? list->shared_allocated_bytes() : 0;
    const FreeSpaceState s =
        split_free_space_state(allocated, shared, freeBytes, get_reserve_percent());
    set_state(s);
    return s == kFreeSpaceEnough;
}

// Resizes the first partition, creates the second in the rest of the span and leaves its id in
// second_. The phase decides the sizes, and whether the result is measured. The limits and the
// region are read while the resize is open, before any new size is set.
bool Split::create_second_partition() {
    select(first_);
    if (!begin_resize())
        return false;
    const uint64_t sectorSize = get(da::DAV_DISK_SECTOR_SIZE);
    if (sectorSize == 0 || sectorSize > std::numeric_limits<uint32_t>::max())
        return false;
    sector_size_ = static_cast<uint32_t>(sectorSize);
    const uint64_t disk = get(da::DAV_PART_DISK_ID);
    SplitPartition part;
    part.start = get(da::DAV_PART_START);
    part.size = get(da::DAV_PART_SIZE);
    const Region area = region();
    part.region_start = area.start;
    part.region_length = area.length;
    const uint64_t type = get(da::DAV_PP_FS_TYPE);
    const uint64_t cluster = get(da::DAV_PP_CLUSTER_SECTORS);
    const uint64_t primary = get(da::DAV_PART_IS_PRIMARY);
    part.minimum = get(da::DAV_LIMIT_SIZE_MIN);
    const std::optional<SplitSpan> to_region_end = split_span(kSplitToRegionEnd, part);
    if (!to_region_end)
        return false;
    const uint64_t regionEnd = to_region_end->span;  // from the start to the region's end

    uint64_t first = 0, start = part.start, span = 0;
    switch (phase_) {
        case kPhaseExecute: {
            first = split_run_first_size(part.size, part.minimum);
            const std::optional<SplitSpan> s =
                split_span(static_cast<SplitVariant>(tail_.variant), part);
            if (!s)
                return false;
            start = s->start;
            span = s->span;
            break;
        }
        // The trial shrinks the first to its minimum. The size noted here is used later, by the
        // plan and by the last rebalance, as the span both partitions share.
        case kPhaseLayoutCheck:
            tail_.variant = kSplitInPlace;
            tail_.size_at_check = part.size;
            first = part.minimum;
            span = part.size;
            break;
        case kPhasePlan: {
            // The smallest file system of the type the new partition can take: the open resize
            // turned into a format probe, read and dropped, so that nothing of it is applied.
            // Turns the open resize into a format with the given sectors per cluster.
            (void)set(da::DAC_OPT_CLUSTER_CONVERT, cluster);
            const uint64_t minimumNew = get(da::DAV_LIMIT_SIZE_MIN);
            drop();
            const SplitPlan planned =
                plan_split(tail_.size_at_check, tail_.expected_used_first,
                           tail_.expected_used_second, minimumNew, ratio_, sector_size_);
            // drop() ended the earlier resize along with the format probe, so a new one has to be
            // open before the start and size below are set.
            select(first_);
            if (!begin_resize())
                return false;
            first = planned.first_size;
            span = planned.span;
            break;
        }
        default:
            return false;
    }
    (void)set(da::DAC_OPT_START, start);
    (void)set(da::DAC_OPT_SIZE, first);
    if (!allowed())
        return false;
    // Trial and planned layouts are finished without progress, without the lock answer and without
    // the refreshes and rescans that follow a real change.
    const bool quietLayout = phase_ == kPhaseLayoutCheck || phase_ == kPhasePlan;
    auto commitStep = [&] {
        if (quietLayout) {
            finish();
            return;
        }
        DaStepProgressBridge bridge(&progress_, progress_callback_, kCreateWeight);
        LockQuestionOverride answer;
        finish();
    };
    commitStep();
    if (!quietLayout)
        refresh_file_system_info();

    // The second starts where the layer ended the first.
    select(first_);
    const uint64_t firstEnd = get(da::DAV_PART_START) + get(da::DAV_PART_SIZE);
    (void)set(da::DAC_SELECT_DISK, disk);
    (void)set(da::DAC_BEGIN_EDIT_LAST, 0);
    (void)set(da::DAC_SET_TARGET_DISK, disk);
    (void)set(da::DAC_OPT_START, firstEnd);
    // Whatever the layer added to the first is taken from the second. With start 2,048 and span
    // 1,000,000 the span ends at 1,002,048; if the first ends at 401,408, the second gets 600,640
    // sectors. The comparison below keeps the unsigned subtraction from wrapping.
    const uint64_t spanEnd = start + span;
    (void)set(da::DAC_OPT_SIZE,
              spanEnd > firstEnd ? spanEnd - firstEnd : split_second_size(span, first));
    // The new partition is of the first's kind: a primary beside a primary, a logical one
    // inside the extended partition that holds a logical first.
    (void)set(da::DAC_OPT_PRIMARY, primary != 0 ? 1 : 0);
    (void)set(da::DAC_OPT_FS_TYPE, type);
    // Only ext2 and ext3 are given the first's cluster value; for other types the option is not
    // set.
    if (is_ext(type))
        (void)set(da::DAC_OPT_CLUSTER_SIZE, cluster);
    bool ok = allowed();
    commitStep();
    // The last error, read without clearing it.
    ok = ok && get(da::DAV_LAST_ERROR) == 0;
    // The selection does not follow the created partition: the layer names it.
    second_ = ok ? da_services().made_partition() : 0;
    if (second_ != 0)
        select(second_);
    // Done before the failure test below, because the first partition has already been changed
    // even if the second could not be made.
    if (!quietLayout) {
        refresh_file_system_info();
        da_rescan_holders();
        da_reread_partition_tables();
    }
    // A second_ equal to first_ counts as failure: the same volume would otherwise be measured
    // twice and later be both source and target.
    if (!ok || second_ == 0 || second_ == first_)
        return false;
    if (phase_ != kPhasePlan && !measure_layout(static_cast<SplitVariant>(tail_.variant)))
        return false;
    // The in-place layout is measured by now. The two others are tried by moving the same pair of
    // partitions, under the undo that prepare() holds for this phase.
    if (phase_ == kPhaseLayoutCheck) {
        simulate_layout(kSplitToRegionEnd, first, part.start, regionEnd);
        simulate_layout(kSplitWholeRegion, first, part.region_start, part.region_length);
    }
    return true;
}

// Reads the cluster counts of both partitions, first then second. The slot in layout_ is written
// only if measure_split() accepts them; otherwise it keeps its former value.
bool Split::measure_layout(SplitVariant variant) {
    ClusterCounts counts[2];
    const uint32_t partitions[2] = {first_, second_};
    for (int i = 0; i < 2; ++i) {
        select(partitions[i]);
        counts[i].sectors_per_cluster = get(da::DAV_PP_CLUSTER_SECTORS);
        counts[i].total = get(da::DAV_PP_TOTAL_CLUSTERS);
        counts[i].free = get(da::DAV_PP_FREE_CLUSTERS);
    }
    const std::optional<SplitMeasurement> m = measure_split(counts[0], counts[1]);
    if (!m)
        return false;
    layout_[variant] = *m;
    return true;
}

// Moves the existing pair into another layout and measures it. If the layer refuses either edit,
// the function gives up on this variant and its slot in layout_ stays as it was.
void Split::simulate_layout(SplitVariant variant, uint64_t size, uint64_t start, uint64_t span) {
    select(first_);
    (void)set(da::DAC_BEGIN_FS_EDIT, 0);
    (void)set(da::DAC_OPT_START, start);
    (void)set(da::DAC_OPT_SIZE, size);
    bool ok = allowed();
    finish();
    if (!ok)
        return;
    // The layer puts the first on its own boundaries: the second starts where the first now
    // ends and keeps the rest of the span.
    select(first_);
    const uint64_t end = get(da::DAV_PART_START) + get(da::DAV_PART_SIZE);
    // With start 2,048, span 1,000 and a first that now ends at 2,500, the second gets 548
    // sectors. If the first reaches the end of the span, the size is 0 instead of a wrapped
    // number.
    select(second_);
    (void)set(da::DAC_BEGIN_FS_EDIT, 0);
    (void)set(da::DAC_OPT_START, end);
    (void)set(da::DAC_OPT_SIZE, start + span > end ? start + span - end : 0);
    ok = allowed();
    finish();
    if (ok)
        // Counts that do not add up leave the variant unmeasured, as a layout the layer refuses
        // does above
        (void)measure_layout(variant);
}

// Returns the id of the planned second partition, or 0 if it could not be laid out.
uint32_t Split::plan() {
    (void)OperationFrame::plan();
    return create_second_partition() ? second_ : 0;
}

bool Split::step() {
    // A failed rebalance leaves its state, and the list's step then ends the run.
    const bool finished = run_moves(kRunWeight, [this] {
        (void)rebalance(false);
        return true;
    });
    // The final share is set only after a finished run that moved everything or left some objects
    // behind. Other states keep the boundary where the last round put it.
    if (finished && (state() == kStateAllMoved || state() == kStateSomeLeft))
        (void)rebalance(true);
    return false;
}

// Between rounds, the first is shrunk to its minimum and the second takes the freed space, making
// room for more files. At the end, the whole span is divided by ratio_. Both need the partitions
// closed and both volumes taken before an edit begins.
bool Split::rebalance(bool final) {
    close_partitions();
    if (!take_both_volumes())
        return false;
    auto failed = [this] {
        set_state(kStateRunLayoutFailed);
        return false;
    };
    auto commitStep = [this] {
        commit(kStepWeight);
        refresh_file_system_info();
    };
    if (!final) {
        select(first_);
        (void)begin_resize();
        const uint64_t size = get(da::DAV_PART_SIZE);
        const uint64_t minimum = get(da::DAV_LIMIT_SIZE_MIN);
        // The first has nothing left to give. If the moves stopped for lack of room, another round
        // could not help, so the run ends as out of space; otherwise it goes on with the sizes
        // unchanged.
        if (size <= minimum) {
            drop();
            if (state() == kStateDestinationFull || state() == kStateOutOfSpace) {
                set_state(kStateOutOfSpace);
                return false;
            }
            set_state(kStateReady);
            return true;
        }
        (void)set(da::DAC_OPT_SIZE, minimum);
        if (!allowed())
            return failed();
        commitStep();
        // The shrink has to be committed before this, since the second can only grow into space
        // the first has already released.
        select(second_);
        (void)begin_resize();
        const uint64_t start = get(da::DAV_PART_START);
        const uint64_t regionStart = region().start;
        // The second grows downwards while its end stays put. If its region starts at 500,000 and
        // it holds 400,000 sectors from 600,000, the gap is 100,000 and the new size 500,000,
        // still ending at 1,000,000.
        const uint64_t gap = start > regionStart ? start - regionStart : 0;
        (void)set(da::DAC_OPT_START, regionStart);
        (void)set(da::DAC_OPT_SIZE, gap + get(da::DAV_PART_SIZE));
        if (!allowed())
            return failed();
        commitStep();
    } else {
        // The limits of each partition are read through a resize that is opened and then dropped,
        // so nothing changes until both minimums are known and the share is computed.
        select(second_);
        (void)begin_resize();
        const uint64_t minimumSecond = get(da::DAV_LIMIT_SIZE_MIN);
        const uint64_t startSecond = get(da::DAV_PART_START);
        const uint64_t sizeSecond = get(da::DAV_PART_SIZE);
        drop();
        select(first_);
        (void)begin_resize();
        const uint64_t startFirst = get(da::DAV_PART_START);
        const uint64_t minimumFirst = get(da::DAV_LIMIT_SIZE_MIN);
        drop();
        // Without a layout check the span is what the two hold now.
        uint64_t span = tail_.size_at_check;
        if (span == 0 && startSecond + sizeSecond > startFirst)
            span = startSecond + sizeSecond - startFirst;
        const SplitShare share = split_final_share(span, minimumFirst, minimumSecond, ratio_);
        const uint64_t newStart = startFirst + share.first;
        auto resizeFirst = [&] {
            select(first_);
            (void)begin_resize();
            (void)set(da::DAC_OPT_SIZE, share.first);
            if (!allowed())
                return false;
            commitStep();
            return true;
        };
        // The side that gives up space goes first, so the two never overlap. With the first at
        // 2,048 and a share of 500,000, the boundary is 502,048; a second starting at 402,048 must
        // move up before the first can grow by those 100,000 sectors. In the other direction the
        // first shrinks before the second extends down.
        if (newStart > startSecond) {
            select(second_);
            (void)begin_resize();
            (void)set(da::DAC_OPT_START, newStart);
            (void)set(da::DAC_OPT_SIZE, share.second);
            if (!allowed())
                return failed();
            commitStep();
            if (!resizeFirst())
                return failed();
        } else {
            if (!resizeFirst())
                return failed();
            select(second_);
            (void)begin_resize();
            (void)set(da::DAC_OPT_START, region().start);
            (void)set(da::DAC_OPT_SIZE, share.second);
            if (!allowed())
                return failed();
            commitStep();
        }
    }
    // Lets the moves continue after a round in between. The final pass leaves the state alone, so
    // it still tells whether everything was moved.
    if (!final)
        set_state(kStateReady);
    da_rescan_holders();
    da_reread_partition_tables();
    return true;
}

uint32_t Split::journal_value() {
    return static_cast<uint32_t>(tail_.sectors_to_move);
}

// Empty when the measurements cannot be packed, the same test by which prepare() refuses a layout
// check.
std::optional<std::vector<uint8_t>> Split::layout_blob() {
    return pack_split_layout(layout_);
}

// A null blob or one that does not unpack leaves layout_ untouched.
void Split::set_layout_blob(const uint8_t* blob, size_t size) {
    if (blob == nullptr)
        return;
    if (const std::optional<SplitMeasurements> m = unpack_split_layout(blob, size))
        layout_ = *m;
}

std::optional<std::vector<uint8_t>> Split::parameters_blob() {
    // The counts are kept in head_, so they are brought into tail_ just before packing; without
    // this the blob would carry old ones.
    tail_.counts = head_.counts;
    return pack_split_parameters(tail_);
}

// Null resets both parameter sets to their defaults with the in-place variant. A blob that does
// not unpack changes nothing.
void Split::set_parameters_blob(const uint8_t* blob, size_t size) {
    if (blob == nullptr) {
        head_ = OperationParameters();
        tail_ = SplitParameters();
        tail_.variant = kSplitInPlace;
        return;
    }
    if (const std::optional<SplitParameters> p = unpack_split_parameters(blob, size)) {
        tail_ = *p;
        head_.counts = p->counts;
        // The view is not restored from the blob, so it is cleared rather than kept beside counts
        // it may not match.
        head_.objects_view = nullptr;
    }
}

void Split::update_options_view() {
    options_view_ =
        RelocationOptions{{head_.counts.encrypted_files, 0, 0}, head_.counts.compressed_files};
}

// The object comes from a plain new, so the caller owns it and has to delete it.
MainOperation* make_split(StepProgress progress) {
    return new Split(progress);
}

}  // namespace dirizu_zudivezed
