/*
 * Leads the user through preparing an added disk: choose it, delete what it holds, lay out new
 * partitions in a repeatable cycle, then commit. getNextPage picks the following step from the
 * current state, and onEnterStep applies the step being left before it prepares the one being
 * entered. onBackStep takes back pending work when the user returns, while onStepShown and
 * onUpdPageControl keep the visible page and its Next button current. Edits gather in the disk
 * layer, whose current disk and open edit are shared state, and onFinish starts the commit.
 */
#include "app/wizards/fxq_add_disk_wizard.h"

#include <climits>

#include "app/fxq_da_app.h"
#include "app/shell/fxq_verb_handler.h"
#include "common/catalog/message_catalog.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/types/da_ids.h"
#include "toolkit/window/fx_dialog_box.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/app/fxq_message_box.h"
#include "widgetlib/wizard/fxq_wizard_items.h"

namespace {

// The mark of the destination's deletion.
constexpr uint64_t kDeletionMark = 256;

// The welcome page's side layout, items stacked.
constexpr uint32_t kWelcomeFlags = 0x20001;

constexpr uint32_t kIconOptions = 24;
constexpr FXColor kIconClear = 0xFF000000u;

// A number without a text gives an empty string, so callers need no null check.
FXString message(uint32_t number) {
    const char16_t* text = catalog_message(number);
    return text != nullptr ? FXString(text) : FXString();
}

// A picture of the resource archive by name, through the owner's application (null without
// one, or when the archive lacks it: the wizard then shows none).
FXIcon* sharedIcon(FXWindow* owner, const char* name) {
    auto* app = owner != nullptr ? dynamic_cast<FXQuelmarApp*>(owner->getApp()) : nullptr;
    return app != nullptr ? app->getSharedIcon(name, kIconOptions, kIconClear, true) : nullptr;
}

}  // namespace

FXIMPLEMENT(FXQAddDiskWizard, FXQDravoWizard, nullptr, 0)

FXQAddDiskWizard::FXQAddDiskWizard(FXWindow* owner)
    : FXQDravoWizard(owner, message(2357), sharedIcon(owner, "banner_add_hdd.png"),
                     sharedIcon(owner, "image_operation_disk_add.png"),
                     sharedIcon(owner, "banner_url.png")) {
    setSettingsKey(FXString(u"AddDiskWizard"));
    auto* welcome = new FXQWizardVerticalItem(nullptr, nullptr, FXString());
    welcome->addSubitem(new FXQWizardTextView(message(2358), 0x100C00));
    // The row names the welcome item as its parent, so handing welcome to the page below brings
    // the row along.
    auto* goOn = new FXQWizardHorizontalItem(welcome, nullptr, FXString());
    goOn->setOptions(1024);
    goOn->addSubitem(new FXQWizardTextView(message(2324), 0x100400));
    FXQWizardPageInfo page;
    page.id = PAGE_WELCOME;
    page.kind = FXQWizardPageInfo::PAGE_CHOOSE;
    page.flags = kWelcomeFlags;
    page.items = welcome;
    (void)addPage(page);
}

// Looks at the layer's operation list by switching the list mode on, resetting the position and
// reading one entry; a value other than 0 means something is pending. The answer is held in a
// local because the mode has to be switched off again before returning.
bool FXQAddDiskWizard::hasPendingOperation() {
    (void)da_set_value(da::DA_OPLIST_MODE, 1);
    (void)da_set_value(da::DA_OPLIST_NEXT, 0);
    const bool pending = da_get_value(da::DA_OPLIST_NEXT) != 0;
    (void)da_set_value(da::DA_OPLIST_MODE, 0);
    return pending;
}

// Returns a step, not a page, despite the name; getPageOfStep turns it into a page.
int32_t FXQAddDiskWizard::getNextPage(int32_t step) {
    switch (step) {
        case STEP_WELCOME:
            return STEP_DESTINATION;
        case STEP_DESTINATION: {
            const uint64_t disk = getTargetDisk();
            // Tested first, so a dynamic disk gets its own page whether or not isDiskEmpty would
            // call it empty.
            if (isDynamicDisk(disk))
                return STEP_NONEMPTY_DYNAMIC;
            return isDiskEmpty(disk) ? STEP_NEW_PARTITION : STEP_NONEMPTY;
        }
        case STEP_NONEMPTY:
        case STEP_NONEMPTY_DYNAMIC:
            return STEP_NEW_PARTITION;
        case STEP_NEW_PARTITION:
            // Each partition is one round: free space, file system, type, size, perhaps label, and
            // back here. A createPartition of 0 ends the rounds, and the summary follows only if
            // there is something to commit.
            if (createPartition != 0)
                return STEP_FREE_SPACE;
            return hasPendingOperation() ? STEP_SUMMARY : STEP_CANNOT;
        case STEP_FREE_SPACE:
            return STEP_FILE_SYSTEM;
        case STEP_FILE_SYSTEM:
            return STEP_PARTITION_TYPE;
        case STEP_PARTITION_TYPE:
            return STEP_SIZE;
        case STEP_SIZE:
            // A label size of 0 means there is no label to enter, so the round closes without the
            // label page.
            return newPartition.labelSize != 0 ? STEP_LABEL : STEP_NEW_PARTITION;
        case STEP_LABEL:
            return STEP_NEW_PARTITION;
        default:
            // Before the first step the welcome page; after the closing steps the end.
            return step < 0 ? STEP_WELCOME : kFinished;
    }
}

int32_t FXQAddDiskWizard::getPageOfStep(int32_t step) {
    switch (step) {
        case STEP_DESTINATION:
            return PAGE_DESTINATION;
        case STEP_NONEMPTY:
            return PAGE_NONEMPTY;
        case STEP_NONEMPTY_DYNAMIC:
            return PAGE_NONEMPTY_DYNAMIC;
        case STEP_NEW_PARTITION:
            return PAGE_NEW_PARTITION;
        case STEP_FREE_SPACE:
            return PAGE_FREE_SPACE;
        case STEP_FILE_SYSTEM:
            return PAGE_FILE_SYSTEM;
        case STEP_PARTITION_TYPE:
            return PAGE_PARTITION_TYPE;
        case STEP_SIZE:
            return PAGE_SIZE;
        case STEP_LABEL:
            return PAGE_LABEL;
        default:
            // Steps not listed above, among them the welcome, summary and cannot steps, are left
            // to the base class.
            return FXQDravoWizard::getPageOfStep(step);
    }
}

// Returning 0 refuses the move. getCurrent() is still the step being left here, while the argument
// is the one to come, so the leaving work must be done first: entering may depend on what it put
// into the layer.
int32_t FXQAddDiskWizard::onEnterStep(int32_t step) {
    const BusyScope busy(this);
    // The checks of the step being left; a failed one keeps the wizard where it is.
    switch (getCurrent()) {
        case STEP_WELCOME:
            if (!openDisks())
                return 0;
            break;
        case STEP_DESTINATION:
            (void)da_set_value(da::DA_CURRENT_DISK, getTargetDisk());
            // Points the free-space list at the chosen disk; with no current item the list keeps
            // its folder.
            if (targetBrowser->getCurrentItem() != nullptr)
                spaceBrowser->setCurrentFolder(targetBrowser->getCurrentItem(), false);
            break;
        case STEP_NONEMPTY:
        case STEP_NONEMPTY_DYNAMIC: {
            // The same condition that enables Next on these pages.
            if (deletePartitions != 1)
                return 0;
            const uint64_t disk = getTargetDisk();
            // Emptiness is asked first, so a disk that already counts as empty gets no second
            // deletion. A deletion that fails keeps the wizard on this page.
            if (!isDiskEmpty(disk) && !deleteAllPartitions(disk))
                return 0;
            break;
        }
        case STEP_FREE_SPACE:
            if (!leaveFreeSpace())
                return 0;
            break;
        case STEP_FILE_SYSTEM:
            if (!leaveFileSystem())
                return 0;
            break;
        case STEP_PARTITION_TYPE:
            if (!leavePartitionType())
                return 0;
            break;
        case STEP_SIZE:
            (void)leaveSize();
            break;
        case STEP_LABEL:
            leaveLabel();
            break;
        default:
            break;
    }
    // The step about to be entered.
    switch (step) {
        case STEP_NEW_PARTITION:
            // Back at the group's start from the end of a cycle, or entered from outside it.
            if (!enterNewPartition(getGroupAnchor() != STEP_NEW_PARTITION, getSpaceDisk()))
                return 0;
            break;
        case STEP_DESTINATION:
            FXQDaBrowser::enableAllKinds(targetBrowser.Get(), true, false);
            break;
        case STEP_FILE_SYSTEM:
            enterFileSystem();
            break;
        case STEP_PARTITION_TYPE:
            // Set when the user goes back from the type page. The next entry then skips
            // enterPartitionType once, and clearing the flag below lets later rounds run it again.
            if ((stepFlags & kStepKindProposed) == 0)
                enterPartitionType();
            stepFlags &= ~kStepKindProposed;
            break;
        default:
            break;
    }
    return 1;
}

// Works in two parts: first what leaving the current step undoes, then what arriving at the target
// step undoes. The base class makes the move last.
bool FXQAddDiskWizard::onBackStep(int32_t step) {
    const BusyScope busy(this);
    switch (getCurrent()) {
        case STEP_FREE_SPACE:
            // Sets a choice that has become 0 back to 1 while free space remains, so that Next on
            // the new-partition page leads into the round again instead of ending it.
            if (newPartition.hasFreeSpace != 0 && createPartition == 0)
                createPartition = 1;
            stepFlags |= kStepKeepChoice;
            break;
        case STEP_PARTITION_TYPE:
            stepFlags |= kStepKindProposed;
            break;
        case STEP_NEW_PARTITION:
            // Leaving the group undoes the layout made in it.
            if (createdCount == 0)
                stepFlags |= kStepKeepChoice;
            undoToMark(kLayoutMark);
            // Reset only after the test above has used it: the keep-choice flag is set if no
            // partition was made in the group.
            createdCount = 0;
            newPartition.space = 0;
            break;
        default:
            break;
    }
    // Coming from the new-partition step, the layout was already undone above, so the deletion is
    // undone after the work built on top of it. Without the user's consent to delete, onEnterStep
    // made no deletion and there is nothing to undo.
    if (step == STEP_NONEMPTY || step == STEP_NONEMPTY_DYNAMIC) {
        if (deletePartitions == 1)
            undoToMark(kDeletionMark);
    } else if (step == STEP_WELCOME) {
        // Back at the start nothing of the task stays pending.
        da_rescan();
    } else if (step == STEP_FREE_SPACE) {
        // The create edit that the free-space check opened ends.
        (void)da_set_value(da::DA_OP_END, 0);
    }
    return FXQDravoWizard::onBackStep(step);
}

void FXQAddDiskWizard::onStepShown(int32_t step) {
    switch (step) {
        case STEP_NEW_PARTITION:
            showNewPartition();
            break;
        case STEP_FREE_SPACE:
            showFreeSpace();
            break;
        case STEP_DESTINATION: {
            // The free-space views follow the destination list until a disk is laid out.
            if (getSpaceDisk() == 0 && targetBrowser->getCurrentItem() != nullptr)
                spaceBrowser->setCurrentFolder(targetBrowser->getCurrentItem(), false);
            // Asked again after the views may have moved to another disk, so that both layer
            // values below get the disk as it stands now.
            const uint64_t disk = getSpaceDisk();
            (void)da_set_value(da::DA_CURRENT_DISK, disk);
            (void)da_set_value(da::DA_WALK_DISK, disk);
            (void)onTargetChanged(nullptr, 0, nullptr);
            break;
        }
        default:
            break;
    }
    FXQDravoWizard::onStepShown(step);
}

int32_t FXQAddDiskWizard::onUpdPageControl(FXObject* sender, int32_t step, void* data) {
    switch (step) {
        case STEP_DESTINATION:
            // Disk 0 stands for no choice, so Next stays disabled until a disk is selected.
            setNextEnabled(getTargetDisk() > 0);
            break;
        case STEP_NONEMPTY:
        case STEP_NONEMPTY_DYNAMIC:
            setNextEnabled(deletePartitions == 1);
            break;
        case STEP_NEW_PARTITION:
        case STEP_FREE_SPACE:
        case STEP_FILE_SYSTEM:
        case STEP_PARTITION_TYPE:
            updateNewPartitionControls(getPageOfStep(step));
            break;
        default:
            break;
    }
    return FXQDravoWizard::onUpdPageControl(sender, step, data);
}

void FXQAddDiskWizard::onFinish() {
    // Without permission to commit the window stays open and nothing is started.
    if (!commitAllowed)
        return;
    hide();
    const uint64_t destination = getTargetDisk();
    // The callback is optional. Its fields are filled before the commit starts, with 0 as the
    // source because adding a disk copies from none.
    if (callback) {
        callback->handleDeviceErrors = true;
        callback->sourceDisk = 0;
        callback->destinationDisk = static_cast<uint32_t>(destination);
    }
    commitAndReport(2356);
}

// Registers the maker under its name, so this has to run before a wizard of that name is
// requested. Each request builds a new wizard for the given owner; the number passed along is
// ignored.
void FXQInstallAddDiskWizard() {
    FXQCVWizardMakers::add("clone_additional", [](FXWindow* owner, int32_t) -> FXDialogBox* {
        return new FXQAddDiskWizard(owner);
    });
}
