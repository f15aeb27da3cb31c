#include "app/wizards/fxq_clone_plan.h"

#include <algorithm>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/ops/da_journal_replay.h"
#include "processor/diskadm/edit_ids.h"
#include "widgetlib/app/fxq_app.h"

namespace {

// The layer's property and command ids the planner uses.
constexpr uint32_t kSpaceFlag = 2;
constexpr uint32_t kBeginCopy = 10;
constexpr uint32_t kEndOperation = 16;
constexpr uint32_t kRefreshFs = 28;
constexpr uint32_t kNextSpace = 33;
constexpr uint32_t kClearDisk = 40;
constexpr uint32_t kCurrentComputer = 41;
constexpr uint32_t kSpaceNumber = 48;
constexpr uint32_t kCurrentDisk = 49;
constexpr uint32_t kCurrentSpace = 60;
constexpr uint32_t kCurrentPartitionId = 61;
constexpr uint32_t kJournalMark = 69;
constexpr uint32_t kPop = 74;
constexpr uint32_t kPush = 75;
constexpr uint32_t kTypeByte = 87;
constexpr uint32_t kSourceTag = 88;
constexpr uint32_t kInheritSource = 95;
constexpr uint32_t kTargetDisk = 97;
constexpr uint32_t kStart = 99;
constexpr uint32_t kFsType = 105;
constexpr uint32_t kPrimary = 118;
constexpr uint32_t kSize = 120;
constexpr uint32_t kLockDisk = 143;
constexpr uint32_t kLastError = 148;
constexpr uint32_t kWalkDisk = 166;
constexpr uint32_t kFrame = 172;
constexpr uint32_t kNoJournal = 175;
constexpr uint32_t kDiskSize = 239;
constexpr uint32_t kSpecialType = 242;
constexpr uint64_t kDynamicDisk = 0x42;
constexpr uint64_t kGptDisk = 0xEE;
constexpr uint32_t kValid = 266;
constexpr uint32_t kIsFree = 270;
constexpr uint32_t kIsPartition = 274;
// The layer answers the head count at 287 (a cylinder is 287 times 288 sectors), the smallest
// size of the open operation at 289 and the largest at 290.
constexpr uint32_t kMinSize = DA_OP_MIN_SIZE;
constexpr uint32_t kMaxSize = DA_OP_MAX_SIZE;
constexpr uint32_t kErrorDetail = 293;

constexpr uint64_t kBackupZoneType = 0xBC;
constexpr uint32_t kLinuxSwap = 11;

constexpr auto set = FXQDaSet;
constexpr auto get = FXQDaGet;

// The sectors of one cylinder of the current disk.
uint64_t cylinderOfCurrentDisk() {
    return get(DA_DISK_HEADS) * get(DA_DISK_SECTORS_PER_TRACK);
}

// The sectors the current disk's partition table can address: an MBR entry's 32-bit fields
// reach the first 2^32 sectors, and the rest of a larger disk stays free; a GPT addresses the
// whole disk.
uint64_t addressableOfCurrentDisk() {
    constexpr uint64_t kMbrSectors = uint64_t{1} << 32;
    const uint64_t size = get(kDiskSize);
    return get(kSpecialType) == kGptDisk ? size : std::min(size, kMbrSectors);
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
        if (get(kIsPartition) != 0 && get(kStart) >= start) {
            start = get(kStart);
            size = get(kSize);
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
    ProbeScope() : journalOff_(get(kNoJournal)) {
        set(kNoJournal, 0);
        FXQDravoSetMark(kCloneAttemptMark);
    }
    ~ProbeScope() {
        FXQDravoUndoToMark(kCloneAttemptMark);
        set(kNoJournal, journalOff_);
    }
    ProbeScope(const ProbeScope&) = delete;
    ProbeScope& operator=(const ProbeScope&) = delete;

private:
    uint64_t journalOff_;
};

}  // namespace

void FXQDravoSetMark(uint64_t value) {
    const uint64_t journalOff = get(kNoJournal);
    set(kNoJournal, 0);
    set(kJournalMark, value);
    set(kNoJournal, journalOff);
}

void FXQDravoUndoToMark(uint64_t value) {
    const uint64_t journalOff = get(kNoJournal);
    set(kNoJournal, 0);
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
    set(kNoJournal, journalOff);
    set(kEndOperation, 0);
}

bool FXQDravoIsDiskEmpty(uint64_t disk) {
    const Frame frame({kCurrentDisk, kWalkDisk, kCurrentSpace});
    selectDisk(disk);
    if (get(kSpecialType) != 0)
        return false;
    bool empty = true;
    walkSpacesOf(disk, [&] {
        empty = get(kIsPartition) == 0;
        return empty;
    });
    return empty;
}

bool FXQDravoIsDynamicDisk(uint64_t disk) {
    const Frame frame({kCurrentComputer, kCurrentDisk, kCurrentSpace});
    set(kCurrentDisk, disk);
    return get(kSpecialType) == kDynamicDisk;
}

bool FXQDravoDeleteAllPartitions(uint64_t disk) {
    const Frame frame({kCurrentDisk, kNoJournal});
    set(kCurrentDisk, disk);
    if (da_set_value(kLockDisk, 1) == 0)
        return false;
    set(kNoJournal, 0);
    FXQDravoSetMark(kDeletePartitionsMark);
    set(kCurrentDisk, disk);
    set(kClearDisk, 0);
    if (get(kLastError) != 0) {
        // A clear that failed half-way leaves nothing pending.
        FXQDravoUndoToMark(kDeletePartitionsMark);
        return false;
    }
    return true;
}

void FXQClonePlanner::readEntry(FXQClonePlanEntry& entry) {
    entry.computer = get(kCurrentComputer);
    entry.disk = get(kCurrentDisk);
    if (get(kIsPartition) != 0) {
        entry.partitionId = get(kCurrentPartitionId);
        entry.fsType = static_cast<uint32_t>(get(kFsType));
        entry.primary = static_cast<uint8_t>(get(kPrimary));
        entry.flag = static_cast<uint8_t>(get(kSpaceFlag));
        entry.number = static_cast<uint32_t>(get(kSpaceNumber) - 1);
    }
    entry.start = get(kStart);
    entry.size = get(kSize);
    entry.initialSize = entry.size;
    entry.sourceTag = get(kSourceTag);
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
        const bool partition = get(kIsPartition) != 0;
        if (!partition && !(includeFree && get(kIsFree) != 0))
            return true;
        FXQClonePlanEntry e;
        readEntry(e);
        if (!partition || s == d) {
            e.minSize = partition ? get(kMinSize) : e.initialSize;
            e.maxSize = partition ? get(kMaxSize) : e.initialSize;
        }
        entries.push_back(e);
        backupZone.push_back(partition && get(kTypeByte) == kBackupZoneType);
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
        set(kCurrentDisk, s);
        set(kCurrentPartitionId, e.partitionId);
        set(kBeginCopy, 0);
        set(kTargetDisk, d);
        if (get(kValid) == 0) {
            // Copied without file-system processing, at its size.
            e.fixed = true;
            e.unchanged = true;
            set(kFsType, 0);
        }
        if (backupZone[n] || e.fsType == kLinuxSwap || get(kFsType) == kLinuxSwap)
            e.fixed = true;
        if (get(kValid) == 0) {
            result = {FXQClonePlanResult::kRejected, get(kLastError), n};
            set(kEndOperation, 0);
            break;
        }
        e.minSize = get(kMinSize);
        e.maxSize = get(kMaxSize);
        if (!e.fixed && e.minSize == e.maxSize) {
            e.fixed = true;
            e.size = e.maxSize;
        }
        set(kEndOperation, 0);
    }
}

bool FXQClonePlanner::buildPlan(bool scale, FXQClonePlanResult& result) {
    result.status = FXQClonePlanResult::kDone;
    set(kCurrentDisk, sourceDisk);
    if (da_set_value(kLockDisk, 1) == 0)
        return false;
    set(kCurrentDisk, destinationDisk);
    if (da_set_value(kLockDisk, 1) == 0)
        return false;
    const uint64_t total = addressableOfCurrentDisk();
    const uint64_t cylinder = cylinderOfCurrentDisk();
    set(kCurrentDisk, sourceDisk);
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
    const uint64_t journalOff = get(kNoJournal);
    set(kNoJournal, 1);
    set(kCurrentDisk, destinationDisk);
    const uint64_t cylinder = cylinderOfCurrentDisk();
    set(kNoJournal, journalOff);
    uint64_t a = 0;
    for (size_t i = 0; i < plan.size(); ++i) {
        FXQClonePlanEntry& e = plan[i];
        if (e.partitionId != 0) {
            if (cylinder != 0)
                a = (a + cylinder - 1) / cylinder * cylinder;
            set(kCurrentPartitionId, e.sourceTag);
            set(kBeginCopy, 0);
            set(kTargetDisk, destinationDisk);
            set(kInheritSource, 1);
            set(kStart, a);
            set(kSize, e.size);
            result.error = get(kLastError);
            if (get(kValid) == 0)
                set(kFsType, 0);
            if (get(kValid) == 0) {
                result.status = FXQClonePlanResult::kRejected;
                result.detail = get(kErrorDetail);
                break;
            }
            set(kSourceTag, e.sourceTag);
            set(kEndOperation, 0);
            // The layer aligns the copy to whole cylinders: its place is read back from the
            // destination's layout.
            placedCopy(destinationDisk, a, e.size);
        }
        a += e.size;
    }
    set(kEndOperation, 0);
}

bool FXQClonePlanner::planClone(bool scale, FXQClonePlanResult& result) {
    bool ok = false;
    {
        Frame frame({kCurrentDisk, kWalkDisk, kCurrentSpace, kNoJournal});
        const auto run = [&]() -> bool {
            set(kCurrentDisk, sourceDisk);
            if (da_set_value(kLockDisk, 1) == 0)
                return false;
            set(kRefreshFs, 0);
            const uint64_t s = get(kDiskSize);
            set(kCurrentDisk, destinationDisk);
            const uint64_t t = get(kDiskSize);
            if (t == 0) {
                result.status = FXQClonePlanResult::kNoRoom;
                return false;
            }
            selectDisk(sourceDisk);
            if (!buildPlan(scale, result) || result.status != FXQClonePlanResult::kDone)
                return false;
            set(kNoJournal, 0);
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
    set(kEndOperation, 0);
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
        Frame frame({kCurrentDisk, kWalkDisk, kCurrentPartitionId, kNoJournal});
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
        set(kNoJournal, 0);
        selectDisk(sourceDisk);
        FXQDravoSetMark(kClonePlanMark);
        applyPlan(result);
        if (result.status != FXQClonePlanResult::kDone)
            FXQDravoUndoToMark(kClonePlanMark);
    }
    set(kEndOperation, 0);
}
