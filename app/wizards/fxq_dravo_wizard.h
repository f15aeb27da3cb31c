// FXQDravoWizard: the common base of the start page's task wizards. A wizard dialog that knows
// the disk-administration layer: it opens the local computer's disks when the user leaves the
// welcome page, keeps the browsers of its disk lists and graphs, builds the twelve pages both
// tasks share (the destination disk, the two pages for a destination that holds partitions,
// the six pages of the new-partition sequence and the three closing pages) and offers the disk
// checks, the deletion, the creation of a partition and the journal marks the tasks roll back
// to. Steps are numbers of the derived wizard; steps 0 to 3 are shared: the welcome page, the
// summary, "not enough free space" and "cannot be performed".
//
// The disk clone task (FXQCloneWizard, app/wizards/fxq_clone_wizard.h) is the base with a
// source-disk list and a clone plan.
#pragma once

#include <cstdint>
#include <memory>

#include "app/browser/fxq_da_browser.h"
#include "app/commit/fxq_da_callback.h"
#include "app/wizards/fxq_clone_plan.h"
#include "processor/interface/ref_object.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/text/fx_string.h"
#include "widgetlib/wizard/fxq_wizard_dialog.h"

class FXIcon;
class FXQDaApp;
class FXQWizardBaseItem;
class FXQWizardTextView;

class FXQDravoWizard : public FXQWizardDialog {
    FXDECLARE(FXQDravoWizard)
public:
    // The message ids of the source and destination browsers.
    static constexpr uint32_t ID_SOURCE_CHANGED = 20076;
    static constexpr uint32_t ID_TARGET_CHANGED = 20077;
    // The options of every page's radio buttons: the indicator left of its caption, both at
    // the left (with no placement the indicator would be centred over the caption).
    static constexpr uint32_t RADIO_OPTIONS = 0x108000;

    // The shared steps and the pages they show.
    enum : int32_t { STEP_WELCOME = 0, STEP_SUMMARY = 1, STEP_NO_ROOM = 2, STEP_CANNOT = 3 };
    enum : int32_t {
        PAGE_WELCOME = 0,
        PAGE_NEW_PARTITION = 1,
        PAGE_FREE_SPACE = 2,
        PAGE_FILE_SYSTEM = 3,
        PAGE_PARTITION_TYPE = 4,
        PAGE_SIZE = 5,
        PAGE_LABEL = 6,
        PAGE_DESTINATION = 7,
        PAGE_NONEMPTY = 8,
        PAGE_NONEMPTY_DYNAMIC = 9,
        PAGE_SUMMARY = 10,
        PAGE_NO_ROOM = 11,
        PAGE_CANNOT = 12,
    };

    // The journal marks of the shared work.
    static constexpr uint64_t kLayoutMark = 257;
    // The attempt of one new partition (applyNewPartition's own mark).
    static constexpr uint64_t kNewPartitionMark = 262;

    // The file systems the new-partition pages offer, in radio order.
    static constexpr int32_t kFsCount = 11;
    // The table position of a file-system code, kFsCount when it is not in the table.
    static int32_t indexOfFs(uint32_t code);
    static uint32_t fsOfIndex(int32_t index);
    static const char16_t* fsLabel(int32_t index);

    // The parameters of the partition being created.
    struct NewPartition {
        int32_t fsType = 10;
        int32_t primary = 0;
        uint64_t space = 0;
        uint64_t start = 0;
        uint64_t size = 0;
        int32_t hasFreeSpace = 0;
        int32_t fsAvailable[kFsCount] = {};
        bool kindFixed = false;
        uint32_t labelSize = 0;
        FXString label;
    };

    // The clone wizard's plan owner, when there is one (the add-disk wizard has none).
    std::unique_ptr<FXQClonePlanner> plan;
    // The application's cached picture (the application owns it).
    FXIcon* attentionIcon = nullptr;
    // The browsers of the source list (the clone wizard's), of the destination list and of the
    // new-partition pages' free-space views.
    Processor::ObjectRef<FXQDaBrowser> sourceBrowser;
    Processor::ObjectRef<FXQDaBrowser> targetBrowser;
    Processor::ObjectRef<FXQDaBrowser> spaceBrowser;
    int32_t createPartition = 1;
    int32_t deletePartitions = 0;
    // Bit 0: the partition kind was already proposed this cycle; bit 1: keep the user's
    // "Create new partition" choice when page 1 shows again.
    uint32_t stepFlags = 0;
    NewPartition newPartition;
    FXQWizardBaseItem* backWarningItem = nullptr;
    // The destination page's note of what the partition-scheme readers found wrong on the
    // computer's disks (a GPT read from its backup, a table that cannot be read whole); hidden
    // when there is nothing to tell.
    FXQWizardBaseItem* diskWarningItem = nullptr;
    FXQWizardTextView* diskWarningNote = nullptr;
    int32_t createdCount = 0;
    bool disksOpened = false;
    bool commitAllowed = true;
    Processor::ObjectRef<FXQDravoCallback> callback;

    static constexpr uint32_t kStepKindProposed = 0x1;
    static constexpr uint32_t kStepKeepChoice = 0x2;

    FXQDravoWizard(FXWindow* owner, const FXString& caption, FXIcon* sideImage,
                   FXIcon* operationPicture, FXIcon* linkPicture);
    ~FXQDravoWizard() override;

    // The wait cursor and the wizard's busy state for a scope (the long steps and the hooks
    // that change the layer run under it).
    class BusyScope {
    public:
        explicit BusyScope(FXQWizardDialog* wizard) : wizard_(wizard) {
            if (wizard_->getApp() != nullptr)
                (void)wizard_->getApp()->beginWaitCursor();
            wizard_->beginBusy();
        }
        ~BusyScope() {
            wizard_->endBusy();
            if (wizard_->getApp() != nullptr)
                (void)wizard_->getApp()->endWaitCursor();
        }
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        FXQWizardDialog* wizard_;
    };

    int32_t getPageOfStep(int32_t step) override;
    bool onBackStep(int32_t step) override;
    void onStepShown(int32_t step) override;
    virtual Processor::ObjectRef<FXQDravoCallback> getCallback();

    void destroy() override;

    // The layer's handle of the disk of the destination list's current item (0: none), and of
    // the disk the free-space views show.
    uint64_t getTargetDisk();
    uint64_t getSpaceDisk();
    bool isDiskEmpty(uint64_t disk);
    bool isDynamicDisk(uint64_t disk);
    void setMark(uint64_t value);
    // Undoes back to the mark, keeping the layer's selection (when it survives the undo).
    void undoToMark(uint64_t value);
    bool deleteAllPartitions(uint64_t disk);
    bool prepareDiskForLayout(uint64_t disk);
    void selectFreeSpace();
    bool checkFreeSpace();
    // Records the create (create true) or the resize of the current partition from the open
    // edit's resolved place. A rejected one leaves nothing behind: what it recorded is undone,
    // the edit ended and journaling restored.
    void applyNewPartition(bool create, FXQClonePlanResult& result);
    bool showLinuxWarning();
    // One line per disk of the current computer whose scheme data the layer read past a damaged
    // copy or could not read whole: the disk's name and what was found, with the check that
    // failed. Empty when every disk read cleanly.
    FXString diskWarningsText();
    void showDiskWarnings();
    bool openDisks();

    // The new-partition sequence, for the derived wizards' steps (pages as above). Entering
    // answers false to stay on the current page.
    bool enterNewPartition(bool fromOutside, uint64_t disk);
    void showNewPartition();
    void showFreeSpace();
    bool leaveFreeSpace();
    void enterFileSystem();
    bool leaveFileSystem();
    void enterPartitionType();
    bool leavePartitionType();
    // True when the label page comes next; otherwise the partition was created.
    bool leaveSize();
    void leaveLabel();
    // Page controls while the pages are up: the check box of page 1, the radios of pages 3 and
    // 4, Next of page 2.
    void updateNewPartitionControls(int32_t page);

    int32_t onSourceChanged(FXObject* sender, FXSelector selector, void* argument);
    int32_t onTargetChanged(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXQDravoWizard() = default;
    FXQDaApp* daApp() const;

    // Enables or disables Next (when the wizard has one).
    void setNextEnabled(bool on);
    // Adds a page of items with the catalog's title and description (0: none).
    void addItemsPage(int32_t id, uint32_t title, uint32_t description, uint32_t flags,
                      FXQWizardBaseItem* items);
    // Runs the commit and tells how it ended: the success message (with the restart request and
    // the restart when the layer asks for one), nothing when the user cancelled, else message
    // 742 (with the count of skipped sectors when sectors were skipped).
    void commitAndReport(uint32_t successMessage);
    // The items of a size-and-position page on the open edit: the resizer, the smallest and
    // largest sizes (the smallest with its own field options) and the three size fields.
    static FXQWizardBaseItem* makeSizeItems(uint32_t minimumOptions);
    // The layer's handle of a disk item's disk (0 for no item or no disk); the selection is
    // kept.
    static uint64_t diskOfItem(const FXQBrowserItem* item);
    // The item of the layer's current disk when the browser lists and offers it, else null.
    static FXQDaBrowserItem* acceptedDiskItem(FXQDaBrowser* browser);
    // Makes the item the browser's selection and current folder, and takes it over.
    static void chooseItem(FXQDaBrowser* browser, FXQDaBrowserItem* item);

private:
    void buildPages();
    void createWithStatus(bool create, FXQClonePlanResult& result);
};
