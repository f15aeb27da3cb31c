// The layout of a disk clone: how the partitions of the source disk are laid out on the
// destination disk. A plan is one entry per partition (and, for a layout kept as it is, per free
// space) of a disk in disk order. Building a plan reads the source disk through the layer's
// numeric ids; applying it records one pending copy per partition on the destination, laid out
// one after the other from sector 0. Sizes and positions are 64-bit sectors: what an MBR entry
// cannot hold is the layer's refusal of the copy, never a cut size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/types/da_ids.h"

class FXQuelmarApp;

// One entry of a clone plan.
struct FXQClonePlanEntry {
    uint64_t computer = 0;
    uint64_t disk = 0;
    uint64_t partitionId = 0;  // 0 for a free space
    uint64_t start = 0;
    uint64_t size = 0;  // the size to give the entry; first the initial size
    uint64_t minSize = 0;
    uint64_t maxSize = 0;
    uint32_t fsType = 0;
    uint8_t primary = 0;
    uint8_t flag = 0;
    uint32_t number = 0;  // the partition's number on its disk, from 0
    uint64_t initialSize = 0;
    uint64_t sourceTag = 0;  // the partition the entry is copied from
    bool fixed = false;      // the size may not be scaled
    // Copied sector by sector at its size: the layer takes no file-system processing of the
    // copy, so it is neither resized nor checked.
    bool unchanged = false;
};

// What a planning step answers.
struct FXQClonePlanResult {
    enum : uint32_t { kDone = 1, kNoRoom = 2, kRejected = 3, kNoPartition = 5 };
    uint32_t status = kDone;
    uint64_t error = 0;   // the layer's last error
    uint64_t detail = 0;  // the rejected entry's index, the fixed sum, or the layer's detail
};

// The journal marks of the wizards: a whole clone plan and one attempt of it.
inline constexpr uint64_t kClonePlanMark = 258;
inline constexpr uint64_t kCloneAttemptMark = 259;

// The layer's value helpers the planner and the wizards share.
inline void FXQDaSet(uint32_t id, uint64_t value) {
    (void)da_set_value(id, value);
}
inline uint64_t FXQDaGet(uint32_t id) {
    return da_get_value(id);
}
// Makes the disk the current disk and the walk disk.
inline void FXQDaSelectDisk(uint64_t disk) {
    (void)da_set_value(da::DA_CURRENT_DISK, disk);  // current disk
    (void)da_set_value(da::DA_WALK_DISK, disk);     // walk disk
}

// A save-stack frame with the given ids saved; popped when it goes out of scope.
class FXQDaFrame {
public:
    FXQDaFrame(std::initializer_list<uint32_t> ids) {
        (void)da_set_value(da::DA_PUSH, kFrame);
        for (uint32_t id : ids)
            (void)da_set_value(da::DA_PUSH, id);
    }
    ~FXQDaFrame() { (void)da_set_value(da::DA_POP, kFrame); }
    FXQDaFrame(const FXQDaFrame&) = delete;
    FXQDaFrame& operator=(const FXQDaFrame&) = delete;

private:
    static constexpr uint32_t kFrame = 172;
};

// Walks the spaces of the disk, each one current in turn, while the visit answers true. The walk
// disk (166) keeps the layer's walk to that disk while it runs; its former value is put back.
template <class Visit>
void FXQDaWalkSpacesOf(uint64_t disk, Visit visit) {
    if (disk == 0)
        return;
    const uint64_t walked = da_get_value(da::DAV_OPT_166);
    (void)da_set_value(da::DA_WALK_DISK, disk);
    (void)da_set_value(da::DA_CURRENT_SPACE, 0);
    for ((void)da_set_value(da::DA_NEXT_SPACE, 0); da_get_value(da::DA_CURRENT_SPACE) != 0;
         (void)da_set_value(da::DA_NEXT_SPACE, 0)) {
        if (!visit())
            break;
    }
    (void)da_set_value(da::DA_WALK_DISK, walked);
}

// Records a marker carrying the value in the layer's journal (with journaling on meanwhile).
void FXQDravoSetMark(uint64_t value);
// Undoes back to the marker of the value and removes it and everything after it. When the mark
// is not in the journal the undoing stops once an undo makes no progress, and undoes once more.
void FXQDravoUndoToMark(uint64_t value);

// The disk checks and the deletion the wizards share (disk handles of the layer). Each keeps the
// layer's selection in a frame of the save stack.
// Not empty when it is a special (dynamic) disk or holds a partition.
bool FXQDravoIsDiskEmpty(uint64_t disk);
bool FXQDravoIsDynamicDisk(uint64_t disk);
// Records the deletion of every partition of the disk after mark 256. False when the disk cannot
// be locked or the deletion leaves an error; what it recorded is then undone to the mark.
bool FXQDravoDeleteAllPartitions(uint64_t disk);
inline constexpr uint64_t kDeletePartitionsMark = 256;

// The plan and the disks it goes between; the clone wizard keeps one.
class FXQClonePlanner {
public:
    uint64_t sourceDisk = 0;
    uint64_t destinationDisk = 0;
    std::vector<FXQClonePlanEntry> plan;

    // Reads the current space of the layer into the entry.
    static void readEntry(FXQClonePlanEntry& entry);
    // One pass of proportional scaling over the entries that are not fixed. False when an entry
    // had to be fixed at its smallest or largest size (the pass is to be run again).
    static bool distributeProportionally(FXQClonePlanEntry* plan, size_t count, uint64_t space,
                                         uint64_t cylinder);
    // Takes one cylinder from the next entry from the position on that can give one and stay
    // within its limits; the position becomes the entry after it, or -1 when none can.
    static void shrinkOneStep(FXQClonePlanEntry* plan, size_t count, int64_t& position,
                              uint64_t cylinder);

    // Builds the plan from the partitions (and with includeFree the free spaces) of disk s, the
    // limits of each copied onto d (s == d: the limits of the partitions themselves).
    void collectPlan(uint64_t s, uint64_t d, bool includeFree, FXQClonePlanResult& result);
    // Collects and sizes the plan for the two disks: scaled to the destination, or as it is.
    bool buildPlan(bool scale, FXQClonePlanResult& result);
    // Records the copies of the plan on the destination disk.
    void applyPlan(FXQClonePlanResult& result);
    // Builds, applies and, when scaling, retries until the plan fits. The frame it pushes is
    // popped and the open operation ended on every path.
    bool planClone(bool scale, FXQClonePlanResult& result);
    // planClone on a worker of the application (directly without one) under the mark of a whole
    // plan; everything back to that mark is undone when it fails.
    bool runPlan(FXQuelmarApp* app, bool scale, FXQClonePlanResult& result);
    // Re-applies the plan from the destination's current layout after a manual relayout.
    void replanRelayout(FXQClonePlanResult& result);
};
