// FXQAddDiskWizard: the start page's "Add New Disk" task. The user picks the new disk, clears it
// when it already holds partitions, and creates partitions in its free space one after the other
// (file system, kind, size and place, label). Everything but the welcome page is the common
// base's: its destination page, the pages of a non-empty destination, the new-partition sequence
// and the closing pages, walked in the task's own thirteen steps:
//
//     0 welcome -> 4 destination -> (5 non-empty | 6 non-empty dynamic) -> 7 new partition
//     7 -> 8 free space -> 9 file system -> 10 kind -> 11 size -> (12 label) -> 7 ...
//     7 unchecked -> 1 summary (something is pending) or 3 "cannot be performed" (nothing is)
//
// The shell's verb "clone_additional" makes it (FXQInstallAddDiskWizard installs the maker).
#pragma once

#include <cstdint>

#include "app/wizards/fxq_dravo_wizard.h"

class FXQAddDiskWizard : public FXQDravoWizard {
    FXDECLARE(FXQAddDiskWizard)
public:
    // The task's own steps beside the shared ones (0 to 3).
    enum : int32_t {
        STEP_DESTINATION = 4,
        STEP_NONEMPTY = 5,
        STEP_NONEMPTY_DYNAMIC = 6,
        STEP_NEW_PARTITION = 7,
        STEP_FREE_SPACE = 8,
        STEP_FILE_SYSTEM = 9,
        STEP_PARTITION_TYPE = 10,
        STEP_SIZE = 11,
        STEP_LABEL = 12,
    };

    explicit FXQAddDiskWizard(FXWindow* owner);

    int32_t getNextPage(int32_t step) override;
    int32_t getPageOfStep(int32_t step) override;
    int32_t onEnterStep(int32_t step) override;
    bool onBackStep(int32_t step) override;
    void onStepShown(int32_t step) override;
    int32_t onUpdPageControl(FXObject* sender, int32_t step, void* data) override;
    void onFinish() override;

    // Whether the layer's journal holds a pending operation.
    static bool hasPendingOperation();

protected:
    FXQAddDiskWizard() = default;
};

// Installs the maker of the shell's verb "clone_additional".
void FXQInstallAddDiskWizard();
