// FXQCloneWizard: the start page's "Disk Clone" task. It copies the partitions of an old
// (source) disk to a new (destination) disk with the old disk's boot area, and may lay out the
// old disk anew or wipe it. Two modes share one table of 47 steps:
//
//     automatic: 0 welcome -> 4 mode -> 5 source -> 6 destination -> (7 | 8) -> 9 structure
//                -> 10 summary; with exactly two disks, one of them empty, 4 goes straight to 9
//     manual:    4 -> 11 source -> 12 destination -> (13 | 14) -> 15 old disk usage
//                new layout:  17 moving method -> 18 | 25 | 32 relayout, then the
//                             new-partition cycles 19-24, 26-31 or 35-40 on the old disk -> 1
//                keep / wipe: (16 wipe method) -> 41 moving method -> 42 | 43 | 44 relayout -> 1
//
// Everything is recorded in the layer's journal under marks (255 disk pair, 256 deletion of the
// destination, 257 layout of the old disk, 258 clone plan, 261 boot area and wipe, 262 one
// relayout resize) that Back undoes to; Proceed on the summary commits. The shell's verb
// "clone_bootable" makes it (FXQInstallCloneWizard installs the maker).
#pragma once

#include <cstdint>

#include "app/wizards/fxq_dravo_wizard.h"

class FXQWizardStatic;
class FXQWizardTextView;

class FXQCloneWizard : public FXQDravoWizard {
    FXDECLARE(FXQCloneWizard)
public:
    // The task's own pages beside the base's (0 to 12).
    enum : int32_t {
        PAGE_CLONE_MODE = 13,
        PAGE_OLD_DISK_USAGE = 14,
        PAGE_WIPE_METHOD = 15,
        PAGE_MOVING_METHOD = 16,
        PAGE_STRUCTURE = 17,
        PAGE_RELAYOUT = 18,
        PAGE_PARTITION_SELECTION = 19,
        PAGE_RELAYOUT_SIZE = 20,
        PAGE_SOURCE = 21,
    };
    // The task's steps beside the shared ones (0 to 3).
    enum : int32_t {
        STEP_CLONE_MODE = 4,
        STEP_AUTO_SOURCE = 5,
        STEP_AUTO_DESTINATION = 6,
        STEP_AUTO_NONEMPTY = 7,
        STEP_AUTO_NONEMPTY_DYNAMIC = 8,
        STEP_AUTO_STRUCTURE = 9,
        STEP_AUTO_SUMMARY = 10,
        STEP_SOURCE = 11,
        STEP_DESTINATION = 12,
        STEP_NONEMPTY = 13,
        STEP_NONEMPTY_DYNAMIC = 14,
        STEP_OLD_DISK_USAGE = 15,
        STEP_WIPE_METHOD = 16,
        STEP_LAYOUT_MOVING = 17,
        STEP_LAYOUT_AS_IS = 18,
        STEP_LAYOUT_CYCLE_AS_IS = 19,
        STEP_LAYOUT_PROPORTIONAL = 25,
        STEP_LAYOUT_CYCLE_PROPORTIONAL = 26,
        STEP_LAYOUT_RELAYOUT = 32,
        STEP_LAYOUT_SELECTION = 33,
        STEP_LAYOUT_RESIZE = 34,
        STEP_LAYOUT_CYCLE_RELAYOUT = 35,
        STEP_KEEP_MOVING = 41,
        STEP_KEEP_AS_IS = 42,
        STEP_KEEP_PROPORTIONAL = 43,
        STEP_KEEP_RELAYOUT = 44,
        STEP_KEEP_SELECTION = 45,
        STEP_KEEP_RESIZE = 46,
    };

    // The journal marks of the task's own work.
    static constexpr uint64_t kDiskPairMark = 255;
    static constexpr uint64_t kBootAreaMark = 261;

    explicit FXQCloneWizard(FXWindow* owner);

    int32_t getNextPage(int32_t step) override;
    int32_t getPageOfStep(int32_t step) override;
    int32_t onEnterStep(int32_t step) override;
    bool onBackStep(int32_t step) override;
    void onStepShown(int32_t step) override;
    int32_t onUpdPageControl(FXObject* sender, int32_t step, void* data) override;
    void onFinish() override;

    // The layer's handle of the source list's current disk (0: none).
    uint64_t getSourceDisk();
    // Records the destination taking the source's geometry after mark 255.
    void setupDiskPair();
    // Records the copy of the source's boot area to the destination after mark 261.
    void setupBootArea();
    // Records the wipe of the source disk (one pass or two as wipeMethod says).
    void wipeSource();
    // Makes the first partition of the disk the layer's current space (none: space 0).
    void selectFirstPartition(uint64_t disk);

    // Picks a source and a different destination that each list accepts; true only when the
    // machine has exactly these two disks (nothing changed when there are no such two).
    bool autoPickDisks();
    // Sets hasLinuxPartitions from the source disk's partitions.
    void checkLinuxPartitions();

    // The browser of the relayout pages (the destination's graph and partition list).
    Processor::ObjectRef<FXQDaBrowser> relayoutBrowser;
    int32_t cloneMode = 0;     // 0 automatic, 1 manual
    int32_t oldDiskUsage = 1;  // 0 new partition layout, 1 keep data, 2 destroy data
    int32_t wipeMethod = 0;    // 0 quick, 1 normal
    int32_t movingMethod = 1;  // 0 as is, 1 proportional, 2 manual
    FXQWizardStatic* errorNote = nullptr;
    // The structure and summary pages' notes of the partitions the plan copies unchanged.
    FXQWizardTextView* unchangedStructureNote = nullptr;
    FXQWizardTextView* unchangedSummaryNote = nullptr;
    int32_t proceedRelayout = 0;
    FXQWizardStatic* relayoutErrorNote = nullptr;
    FXQWizardBaseItem* relayoutBackWarning = nullptr;
    FXQWizardStatic* selectPartitionNote = nullptr;
    // Completed partition edits since the relayout page was entered from outside its group.
    int32_t relayoutEdits = 0;
    // The source holds a Linux file system (the warning is shown before it is changed).
    bool hasLinuxPartitions = false;
    // Mark 255 is in the journal (setupDiskPair ran and was not undone since).
    bool diskPairRecorded = false;

protected:
    FXQCloneWizard() = default;

private:
    void buildPages();
    // The plan of the disks chosen now, scaled or as it is, under the plan's mark; the step's
    // answer: 1 go on, 0 stay, -2 to "not enough free space".
    int32_t enterPlan(bool scale);
    int32_t enterReplan();
    int32_t planAnswer(bool done, const FXQClonePlanResult& result);
    // True when the current step's checks pass (the step being left).
    bool leaveStep(int32_t current);
    void showNote(FXQWizardStatic* note, bool shown);
    // One line for each partition of the plan that is copied sector by sector, unchanged and
    // not resized, with its file system's name and why; empty when there is none.
    FXString unchangedCopiesText();
};

// Installs the maker of the shell's verb "clone_bootable".
void FXQInstallCloneWizard();
