#include "app/wizards/fxq_clone_plan.h"

#include <algorithm>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/ops/da_journal_replay.h"
#include "disk_admin/types/da_ids.h"
#include "widgetlib/app/fxq_app.h"

namespace {

// The special types of a disk the layer answers.
constexpr uint64_t kDynamicDisk = 0x42;
constexpr uint64_t kGptDisk = 0xEE;

constexpr uint64_t kBackupZoneType = 0xBC;
constexpr uint32_t kLinuxSwap = 11;

constexpr auto set = FXQDaSet;
constexpr auto get = FXQDaGet;

// The sectors of one cylinder of the current disk.
uint64_t cylinderOfCurrentDisk() {
    // The layer answers the head count (the last head plus one).
    return get(da::DAV_DISK_HEADS) * get(da::DA_DISK_SECTORS_PER_TRACK);
}

// The sectors the current disk's partition table can address: an MBR entry's 32-bit fields
// reach the first 2^32 sectors, and the rest of a larger disk stays free; a GPT addresses the
// whole disk.
uint64_t addressableOfCurrentDisk() {
    constexpr uint64_t kMbrSectors = uint64_t{1} << 32;
    const uint64_t size = get(da::DA_DISK_SIZE);
    return get(da::DA_DISK_SPECIAL_TYPE) == kGptDisk ? size : std::min(size, kMbrSectors);
}

void selectDisk(uint64_t disk) {
    FXQDaSelectDisk(disk);
}

using Frame = FXQDaFrame;

template <class Visit>
void walkSpacesOf(uint64_t disk, Visit visit) {
    FXQDaWalkSpacesOf(disk, visit);
}

// The place of the partition that starts last on the disk: the copy just recorded there.
void placedCopy(uint64_t disk, uint64_t& start, uint64_t& size) {
    walkSpacesOf(disk, [&] {
        if (get(da::DA_SPACE_IS_PARTITION) != 0 && get(da::DA_OP_START) >= start) {
            start = get(da::DA_OP_START);
            size = get(da::DA_OP_SIZE);
        }
        return true;
    });
    selectDisk(disk);
}

}  // namespace

namespace {

// A copy probed for its limits leaves its result in the model: it is recorded after a mark of
// its own, with journaling on, and undone when the scope ends.
class ProbeScope {
public:
    ProbeScope() : journalOff_(get(da::DA_NO_JOURNAL)) {
        set(da::DA_NO_JOURNAL, 0);
        FXQDravoSetMark(kCloneAttemptMark);
    }
    ~ProbeScope() {
        FXQDravoUndoToMark(kCloneAttemptMark);
        set(da::DA_NO_JOURNAL, journalOff_);
    }
    ProbeScope(const ProbeScope&) = delete;
    ProbeScope& operator=(const ProbeScope&) = delete;

private:
    uint64_t journalOff_;
};

}  // namespace

void FXQDravoSetMark(uint64_t value) {
    const uint64_t journalOff = get(da::DA_NO_JOURNAL);
    set(da::DA_NO_JOURNAL, 0);
    set(da::DA_JOURNAL_MARK, value);
    set(da::DA_NO_JOURNAL, journalOff);
}

void FXQDravoUndoToMark(uint64_t value) {
    const uint64_t journalOff = get(da::DA_NO_JOURNAL);
    set(da::DA_NO_JOURNAL, 0);
    uint64_t previous = 0;
    uint64_t reached = da_peek_undo_redo(false, 0);
    bool first = true;
    while (reached != value && (first || reached != previous)) {
        first = false;
        da_undo_redo(false, false, 0);
        previous = reached;
        reached = da_peek_undo_redo(false, 0);
    }
    da_undo_redo(false, false, 0);
    set(da::DA_NO_JOURNAL, journalOff);
    set(da::DA_OP_END, 0);
}

bool FXQDravoIsDiskEmpty(uint64_t disk) {
    const Frame frame({da::DA_CURRENT_DISK, da::DAV_OPT_166, da::DA_CURRENT_SPACE});
    selectDisk(disk);
    if (get(da::DA_DISK_SPECIAL_TYPE) != 0)
        return false;
    bool empty = true;
    walkSpacesOf(disk, [&] {
        empty = get(da::DA_SPACE_IS_PARTITION) == 0;
        return empty;
    });
    return empty;
}

bool FXQDravoIsDynamicDisk(uint64_t disk) {
    const Frame frame({da::DA_CURRENT_COMPUTER, da::DA_CURRENT_DISK, da::DA_CURRENT_SPACE});
    set(da::DA_CURRENT_DISK, disk);
    return get(da::DA_DISK_SPECIAL_TYPE) == kDynamicDisk;
}

bool FXQDravoDeleteAllPartitions(uint64_t disk) {
    const Frame frame({da::DA_CURRENT_DISK, da::DA_NO_JOURNAL});
    set(da::DA_CURRENT_DISK, disk);
    if (da_set_value(da::DA_DISK_LOCK, 1) == 0)
        return false;
    set(da::DA_NO_JOURNAL, 0);
    FXQDravoSetMark(kDeletePartitionsMark);
    set(da::DA_CURRENT_DISK, disk);
    set(da::DA_DISK_CLEAR, 0);
    if (get(da::DA_LAST_ERROR) != 0) {
        // A clear that failed half-way leaves nothing pending.
        FXQDravoUndoToMark(kDeletePartitionsMark);
        return false;
    }
    return true;
}

void FXQClonePlanner::readEntry(FXQClonePlanEntry& entry) {
    entry.computer = get(da::DA_CURRENT_COMPUTER);
    entry.disk = get(da::DA_CURRENT_DISK);
    if (get(da::DA_SPACE_IS_PARTITION) != 0) {
        entry.partitionId = get(da::DA_CURRENT_PARTITION_ID);
        entry.fsType = static_cast<uint32_t>(get(da::DA_OP_FS_TYPE));
        entry.primary = static_cast<uint8_t>(get(da::DA_OP_PRIMARY));
        entry.flag = static_cast<uint8_t>(get(da::DA_SPACE_FLAG));
        entry.number = static_cast<uint32_t>(get(da::DA_SPACE_NUMBER) - 1);
    }
    entry.start = get(da::DA_OP_START);
    entry.size = get(da::DA_OP_SIZE);
    entry.initialSize = entry.size;
    entry.sourceTag = get(da::DA_SPACE_SOURCE_TAG);
    entry.fixed = false;
}

bool FXQClonePlanner::distributeProportionally(FXQClonePlanEntry* plan, size_t count,
                                               uint64_t space, uint64_t cylinder) {
    uint64_t sum = 0;
    for (size_t i = 0; i < count; ++i) {
        if (!plan[i].fixed)
            sum += plan[i].initialSize;
    }
    for (size_t i = 0; i < count; ++i) {
        FXQClonePlanEntry& e = plan[i];
        if (e.fixed)
            continue;
        // The entry's share of what is left, in extended precision, truncated toward zero.
        long double share = 0;
        if (space != 0 && sum != 0) {
            share = static_cast<long double>(e.initialSize) /
                    (static_cast<long double>(sum) / static_cast<long double>(space));
        }
        const auto whole = static_cast<uint64_t>(share);
        e.size = cylinder != 0 ? whole / cylinder * cylinder : whole;
        space = e.size <= space ? space - e.size : 0;
        sum -= e.initialSize;
        if (e.minSize > e.size) {
            e.fixed = true;
            e.size = e.minSize;
            return false;
        }
        if (e.maxSize < e.size) {
            e.fixed = true;
            e.size = e.maxSize;
            return false;
        }
    }
    return true;
}

void FXQClonePlanner::shrinkOneStep(FXQClonePlanEntry* plan, size_t count, int64_t& position,
                                    uint64_t cylinder) {
    if (position < 0)
        return;
    if (position == static_cast<int64_t>(count))
        position = 0;
    // The search goes once round the plan from the position: the entries before it may still
    // give a cylinder when those after it cannot (one shrinkable copy before fixed ones).
    for (size_t k = 0; k < count; ++k) {
        const size_t i = (static_cast<size_t>(position) + k) % count;
        FXQClonePlanEntry& e = plan[i];
        // An entry gives a cylinder only while it stays within its limits afterwards.
        if (e.fixed || e.size > e.maxSize || e.size < cylinder || e.size - cylinder < e.minSize)
            continue;
        e.size -= cylinder;
        position = static_cast<int64_t>(i) + 1;
        return;
    }
    position = -1;
}

void FXQClonePlanner::collectPlan(uint64_t s, uint64_t d, bool includeFree,
                                  FXQClonePlanResult& result) {
    // The entries are read in one walk of the source. A copy probed on the destination changes
    // the model (the handles of free spaces among them), so the limits of the copies are asked
    // afterwards, each partition selected by its identifier, and the probes are undone.
    selectDisk(s);
    std::vector<FXQClonePlanEntry> entries;
    std::vector<bool> backupZone;
    walkSpacesOf(s, [&] {
        const bool partition = get(da::DA_SPACE_IS_PARTITION) != 0;
        if (!partition && !(includeFree && get(da::DA_SPACE_IS_FREE) != 0))
            return true;
        FXQClonePlanEntry e;
        readEntry(e);
        if (!partition || s == d) {
            e.minSize = partition ? get(da::DA_OP_MIN_SIZE) : e.initialSize;
            e.maxSize = partition ? get(da::DA_OP_MAX_SIZE) : e.initialSize;
        }
        entries.push_back(e);
        backupZone.push_back(partition && get(da::DA_SPACE_TYPE_BYTE) == kBackupZoneType);
        return true;
    });
    if (entries.empty()) {
        result.status = FXQClonePlanResult::kNoPartition;
        return;
    }
    plan = std::move(entries);
    result.status = FXQClonePlanResult::kDone;
    if (s == d)
        return;
    for (size_t n = 0; n < plan.size(); ++n) {
        FXQClonePlanEntry& e = plan[n];
        if (e.partitionId == 0)
            continue;
        // Each probe alone on the destination, so that the limits of one copy do not count the
        // copies probed before it.
        const ProbeScope probe;
        e.sourceTag = e.partitionId;
        set(da::DA_CURRENT_DISK, s);
        set(da::DA_CURRENT_PARTITION_ID, e.partitionId);
        // A volume the analysis did not know and a file-system driver refused (its record
        // keeps why) is copied as it is, at its size: it is named among the unchanged copies.
        const bool refused = e.fsType == 0 && get(da::DA_SPACE_FS_ERROR) != 0;
        set(da::DA_OP_BEGIN_COPY, 0);
        set(da::DA_OP_TARGET_DISK, d);
        if (get(da::DA_OP_VALID) == 0) {
            // Copied without file-system processing, at its size.
            e.fixed = true;
            e.unchanged = true;
            set(da::DA_OP_FS_TYPE, 0);
        }
        if (backupZone[n] || e.fsType == kLinuxSwap || get(da::DA_OP_FS_TYPE) == kLinuxSwap)
            e.fixed = true;
        if (get(da::DA_OP_VALID) == 0) {
            result = {FXQClonePlanResult::kRejected, get(da::DA_LAST_ERROR), n};
            set(da::DA_OP_END, 0);
            break;
        }
        e.minSize = get(da::DA_OP_MIN_SIZE);
        e.maxSize = get(da::DA_OP_MAX_SIZE);
        if (!e.fixed && e.minSize == e.maxSize) {
            e.fixed = true;
            e.size = e.maxSize;
        }
        if (refused && e.fixed)
            e.unchanged = true;
        set(da::DA_OP_END, 0);
    }
}

bool FXQClonePlanner::buildPlan(bool scale, FXQClonePlanResult& result) {
    result.status = FXQClonePlanResult::kDone;
    set(da::DA_CURRENT_DISK, sourceDisk);
    if (da_set_value(da::DA_DISK_LOCK, 1) == 0)
        return false;
    set(da::DA_CURRENT_DISK, destinationDisk);
    if (da_set_value(da::DA_DISK_LOCK, 1) == 0)
        return false;
    const uint64_t total = addressableOfCurrentDisk();
    const uint64_t cylinder = cylinderOfCurrentDisk();
    set(da::DA_CURRENT_DISK, sourceDisk);
    collectPlan(sourceDisk, destinationDisk, !scale, result);
    if (result.status != FXQClonePlanResult::kDone)
        return false;
    if (scale) {
        for (;;) {
            uint64_t fixedSum = 0;
            for (const FXQClonePlanEntry& e : plan) {
                if (e.fixed)
                    fixedSum += e.size;
            }
            if (fixedSum > total) {
                result = {FXQClonePlanResult::kNoRoom, 0, fixedSum};
                return false;
            }
            if (distributeProportionally(plan.data(), plan.size(), total - fixedSum, cylinder))
                break;
        }
    } else {
        for (FXQClonePlanEntry& e : plan)
            e.size = e.initialSize;
    }
    result.status = FXQClonePlanResult::kDone;
    return true;
}

void FXQClonePlanner::applyPlan(FXQClonePlanResult& result) {
    // The layer refuses a start in the rest of a cylinder that a copy of a size that is not a
    // whole number of cylinders leaves: each copy is asked for at the next cylinder boundary.
    const uint64_t journalOff = get(da::DA_NO_JOURNAL);
    set(da::DA_NO_JOURNAL, 1);
    set(da::DA_CURRENT_DISK, destinationDisk);
    const uint64_t cylinder = cylinderOfCurrentDisk();
    set(da::DA_NO_JOURNAL, journalOff);
    uint64_t a = 0;
    for (size_t i = 0; i < plan.size(); ++i) {
        FXQClonePlanEntry& e = plan[i];
        if (e.partitionId != 0) {
            if (cylinder != 0)
                a = (a + cylinder - 1) / cylinder * cylinder;
            set(da::DA_CURRENT_PARTITION_ID, e.sourceTag);
            set(da::DA_OP_BEGIN_COPY, 0);
            set(da::DA_OP_TARGET_DISK, destinationDisk);
            set(da::DA_OP_INHERIT_SOURCE, 1);
            set(da::DA_OP_START, a);
            set(da::DA_OP_SIZE, e.size);
            result.error = get(da::DA_LAST_ERROR);
            if (get(da::DA_OP_VALID) == 0)
                set(da::DA_OP_FS_TYPE, 0);
            if (get(da::DA_OP_VALID) == 0) {
                result.status = FXQClonePlanResult::kRejected;
                result.detail = get(da::DA_OP_ERROR_DETAIL);
                break;
            }
            set(da::DA_SPACE_SOURCE_TAG, e.sourceTag);
            set(da::DA_OP_END, 0);
            // The layer aligns the copy to whole cylinders: its place is read back from the
            // destination's layout.
            placedCopy(destinationDisk, a, e.size);
        }
        a += e.size;
    }
    set(da::DA_OP_END, 0);
}

bool FXQClonePlanner::planClone(bool scale, FXQClonePlanResult& result) {
    bool ok = false;
    {
        Frame frame(
            {da::DA_CURRENT_DISK, da::DAV_OPT_166, da::DA_CURRENT_SPACE, da::DA_NO_JOURNAL});
        const auto run = [&]() -> bool {
            set(da::DA_CURRENT_DISK, sourceDisk);
            if (da_set_value(da::DA_DISK_LOCK, 1) == 0)
                return false;
            set(da::DA_DISK_REFRESH_FS, 0);
            const uint64_t s = get(da::DA_DISK_SIZE);
            set(da::DA_CURRENT_DISK, destinationDisk);
            const uint64_t t = get(da::DA_DISK_SIZE);
            if (t == 0) {
                result.status = FXQClonePlanResult::kNoRoom;
                return false;
            }
            selectDisk(sourceDisk);
            if (!buildPlan(scale, result) || result.status != FXQClonePlanResult::kDone)
                return false;
            set(da::DA_NO_JOURNAL, 0);
            selectDisk(sourceDisk);
            int64_t position = 0;
            const uint64_t step = cylinderOfCurrentDisk();
            while (result.status == FXQClonePlanResult::kDone) {
                FXQDravoSetMark(kCloneAttemptMark);
                // The layer chooses the size of the last copy, unless it is a fixed one.
                if (scale && !plan.empty() && !plan.back().fixed)
                    plan.back().size = 0;
                applyPlan(result);
                if (!scale || plan.empty())
                    break;
                const FXQClonePlanEntry& last = plan.back();
                const bool lastTooSmall = last.size < last.initialSize && t > s;
                if (!lastTooSmall) {
                    if (result.status != FXQClonePlanResult::kRejected)
                        break;
                    if (result.error != 5 && result.error != 2)
                        break;
                }
                result.status = FXQClonePlanResult::kDone;
                shrinkOneStep(plan.data(), plan.size(), position, step);
                if (position == -1)
                    result.status = FXQClonePlanResult::kNoRoom;
                FXQDravoUndoToMark(kCloneAttemptMark);
            }
            return true;
        };
        ok = run();
    }
    set(da::DA_OP_END, 0);
    return ok;
}

bool FXQClonePlanner::runPlan(FXQuelmarApp* app, bool scale, FXQClonePlanResult& result) {
    if (app != nullptr)
        (void)app->beginWaitCursor(1);
    FXQDravoSetMark(kClonePlanMark);
    bool ran = false;
    if (app != nullptr)
        ran = app->runInWorkerMember(this, &FXQClonePlanner::planClone, scale, result);
    else
        ran = planClone(scale, result);
    const bool done = ran && result.status == FXQClonePlanResult::kDone;
    if (!done)
        FXQDravoUndoToMark(kClonePlanMark);
    if (app != nullptr)
        (void)app->endWaitCursor();
    return done;
}

void FXQClonePlanner::replanRelayout(FXQClonePlanResult& result) {
    {
        Frame frame(
            {da::DA_CURRENT_DISK, da::DAV_OPT_166, da::DA_CURRENT_PARTITION_ID, da::DA_NO_JOURNAL});
        selectDisk(destinationDisk);
        std::vector<uint64_t> tags;
        for (const FXQClonePlanEntry& e : plan) {
            if (e.partitionId != 0)
                tags.push_back(e.sourceTag);
        }
        collectPlan(destinationDisk, destinationDisk, true, result);
        size_t next = 0;
        for (FXQClonePlanEntry& e : plan) {
            if (e.partitionId != 0 && next < tags.size())
                e.sourceTag = tags[next++];
        }
        FXQDravoUndoToMark(kClonePlanMark);
        set(da::DA_NO_JOURNAL, 0);
        selectDisk(sourceDisk);
        FXQDravoSetMark(kClonePlanMark);
        applyPlan(result);
        if (result.status != FXQClonePlanResult::kDone)
            FXQDravoUndoToMark(kClonePlanMark);
    }
    set(da::DA_OP_END, 0);
}
