/*
 * Builds the pages of a disk wizard and drives the disk-administration layer behind them: it opens
 * the disks, picks a source and a destination, lets the user lay out new partitions in free space,
 * and commits the result. Data passes through two stores: the wizard's own fields, to which the
 * page items are bound by address, and the layer's current selection and open edit, reached by id
 * through get and set. A new partition runs from selectFreeSpace to checkFreeSpace, which opens
 * the edit, through the enter and leave methods of the file system, kind and size pages, and ends
 * in applyNewPartition. That method reads the edit back, closes it and repeats the operation with
 * journaling on. Marks set along the way let a rejected step or a whole layout be undone.
 */
#include "app/wizards/fxq_dravo_wizard.h"

#include <climits>

#include "app/browser/fxq_da_browser.h"
#include "app/commit/fxq_da_processor.h"
#include "app/fxq_da_app.h"
#include "app/wizard/fxq_wizard_da_items.h"
#include "common/catalog/message_catalog.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/fs/fs_codes.h"
#include "disk_admin/holder/disk_walk.h"
#include "disk_admin/types/da_ids.h"
#include "processor/diskadm/holder_interfaces.h"
#include "processor/diskadm/parameter_controls.h"
#include "processor/diskadm_batch/create_operation.h"
#include "toolkit/core/fx_selector.h"
#include "widgetlib/app/fxq_format_arg.h"
#include "widgetlib/app/fxq_message_box.h"
#include "widgetlib/wizard/fxq_wizard_items.h"

namespace {

// Alpha, blended over the background.
constexpr uint32_t kAttentionIconOptions = 0x18;

constexpr uint32_t kComputerLocal = 7;
// "Disk {0}" with the disk's number.
constexpr uint32_t kDiskNameMessage = 515;

// The wizard's option words, without and with help.
constexpr uint32_t kOptions = 0xE0720000u;
constexpr uint32_t kOptionsWithHelp = 0xF2720000u;

// The free-space kind and the disk kind the lists leave out.
constexpr int32_t kFreeSpaceKind = 10;
constexpr int32_t kHiddenDiskKind = 5;

// Several ids act as commands or move the current selection instead of just storing a number, for
// example DA_OP_END and DA_CURRENT_SPACE. The order of these calls therefore matters throughout,
// and swapping two of them can change what a later get answers.
constexpr auto set = FXQDaSet;
constexpr auto get = FXQDaGet;

// A number without a catalog text gives an empty string, so callers can append or display the
// result without a null test.
FXString message(uint32_t number) {
    const char16_t* text = catalog_message(number);
    return text != nullptr ? FXString(text) : FXString();
}

struct FsEntry {
    uint32_t code;
    uint32_t label;
    uint32_t description;
};

// The position in this table is the index shared by gFsLabels, gFsDescriptions and
// newPartition.fsAvailable, while the layer and the radio buttons use the code. Code 9 stands at
// index 1 and code 7 at index 3, so the two must be converted with indexOfFs and fsOfIndex. The
// order also sets the preference in enterFileSystem, and entry 0 has to stay first because the
// fallback search there starts at index 1.
constexpr FsEntry kFileSystems[FXQDravoWizard::kFsCount] = {
    {0, 357, 358},  {9, 333, 334}, {10, 335, 336}, {7, 359, 360}, {5, 329, 330}, {4, 331, 332},
    {11, 352, 353}, {2, 365, 366}, {6, 377, 378},  {3, 344, 345}, {1, 363, 364}};

// The two text tables, filled when the first wizard is made.
const char16_t* gFsLabels[FXQDravoWizard::kFsCount] = {};
const char16_t* gFsDescriptions[FXQDravoWizard::kFsCount] = {};

void fillFsTexts() {
    // The first label doubles as the filled flag. If its lookup gave null, the next wizard fills
    // both tables again.
    if (gFsLabels[0] != nullptr)
        return;
    for (int32_t i = 0; i < FXQDravoWizard::kFsCount; ++i) {
        gFsLabels[i] = catalog_message(kFileSystems[i].label);
        gFsDescriptions[i] = catalog_message(kFileSystems[i].description);
    }
}

}  // namespace

namespace {

const FXMapEntry FXQDravoWizardMap[] = {
    FXMAPFUNC(SEL_CHANGED, FXQDravoWizard::ID_SOURCE_CHANGED, FXQDravoWizard::onSourceChanged),
    FXMAPFUNC(SEL_CHANGED, FXQDravoWizard::ID_TARGET_CHANGED, FXQDravoWizard::onTargetChanged),
};

}  // namespace

FXIMPLEMENT(FXQDravoWizard, FXQWizardDialog, FXQDravoWizardMap, ARRAYNUMBER(FXQDravoWizardMap))

int32_t FXQDravoWizard::indexOfFs(uint32_t code) {
    // A linear search that turns code 10 into index 2, for instance. An unknown code gives
    // kFsCount, one past the last entry, so callers compare the result with kFsCount before they
    // index an array with it.
    for (int32_t i = 0; i < kFsCount; ++i) {
        if (kFileSystems[i].code == code)
            return i;
    }
    return kFsCount;
}

uint32_t FXQDravoWizard::fsOfIndex(int32_t index) {
    // An index out of range gives 0, which is also the code of entry 0, so the result alone does
    // not tell the two cases apart.
    return index >= 0 && index < kFsCount ? kFileSystems[index].code : 0;
}

const char16_t* FXQDravoWizard::fsLabel(int32_t index) {
    return index >= 0 && index < kFsCount ? gFsLabels[index] : nullptr;
}

// The order in the body matters. The label tables must be filled and the target and space browsers
// made before buildPages, which copies the texts and hands the browser pointers to its items. The
// source browser is not made here, so the methods that use it test it first.
FXQDravoWizard::FXQDravoWizard(FXWindow* owner, const FXString& caption, FXIcon* sideImage,
                               FXIcon* operationPicture, FXIcon* linkPicture)
    : FXQWizardDialog(
          owner, caption, sideImage, operationPicture, linkPicture, FXString(), FXString(), 0,
          FXQDaApp::instance() != nullptr && FXQDaApp::instance()->hasHelp() ? kOptionsWithHelp
                                                                             : kOptions,
          10, 10, 500, 400, 4, 4) {
    fillFsTexts();
    FXQDaApp* app = daApp();
    // The browsers and the picture come from the wizard's application; the layer's computer
    // and the commit from the disk-administration application, when there is one.
    auto* quelmar = dynamic_cast<FXQuelmarApp*>(getApp());
    // The attention picture is one 32-pixel picture with alpha: the default icon options take
    // a picture as three stacked frames and showed only its top third.
    if (quelmar != nullptr)
        attentionIcon = quelmar->createIcon(reinterpret_cast<const uint8_t*>("attention.png"), 0,
                                            kAttentionIconOptions, 0, true);
    callback = Processor::MakeObject<FXQDravoCallback>(app);
    // The wizard and ID_TARGET_CHANGED are passed as target and selector, so a change in this
    // browser reaches onTargetChanged through the message map. The space browser below gets no
    // target.
    targetBrowser = Processor::MakeObject<FXQDaBrowser>(quelmar, nullptr, this, ID_TARGET_CHANGED);
    spaceBrowser = Processor::MakeObject<FXQDaBrowser>(quelmar, nullptr, nullptr, 0);
    FXQDaBrowser::showKind(targetBrowser.Get(), kHiddenDiskKind, false, false);
    // All kinds are turned off first and then free space alone is turned on. With the two calls
    // swapped, the second would disable free space again and nothing could be picked.
    FXQDaBrowser::enableAllKinds(spaceBrowser.Get(), false, false);
    FXQDaBrowser::enableKind(spaceBrowser.Get(), kFreeSpaceKind, true, false);
    FXQDaBrowser::showKind(spaceBrowser.Get(), kHiddenDiskKind, false, false);
    buildPages();
}

FXQDravoWizard::~FXQDravoWizard() {
    plan.reset();
    // destroy may already have called Unregister, because it keeps the reference. The call has to
    // come before the reference is dropped in the next step.
    if (callback)
        callback->Unregister();
    callback = Processor::ObjectRef<FXQDravoCallback>();
    sourceBrowser = Processor::ObjectRef<FXQDaBrowser>();
    targetBrowser = Processor::ObjectRef<FXQDaBrowser>();
    spaceBrowser = Processor::ObjectRef<FXQDaBrowser>();
}

FXQDaApp* FXQDravoWizard::daApp() const {
    return FXQDaApp::instance();
}

// Each page is a tree of items: the first constructor argument names the parent, and only the
// outermost item is handed to addItemsPage. Many items keep the address of a wizard field, which
// updateNewPartitionControls later compares to find them, so binding an item to another field also
// means changing that method. Pages are found by id, not by the order in which they are added
// here.
void FXQDravoWizard::buildPages() {
    auto page = [this](int32_t id, uint32_t title, uint32_t description, uint32_t flags,
                       FXQWizardBaseItem* items) {
        addItemsPage(id, title, description, flags, items);
    };
    // Builds a page with two radio buttons and a description column, all bound to the same field.
    // The numeric value comes last in each group of three: for the partition kind, the button with
    // label 361 stores 1 and the one with label 354 stores 0.
    auto chooseWithDescription = [](uint32_t caption, int32_t* value, uint32_t firstLabel,
                                    uint32_t firstName, int32_t firstValue, uint32_t secondLabel,
                                    uint32_t secondName, int32_t secondValue) {
        auto* choose = new FXQWizardChooseItem(nullptr, value, message(caption));
        choose->addSubitem(new FXQWizardRadio(firstValue, message(firstLabel), message(firstName),
                                              RADIO_OPTIONS, nullptr));
        choose->addSubitem(new FXQWizardRadio(secondValue, message(secondLabel),
                                              message(secondName), RADIO_OPTIONS, nullptr));
        auto* column = new FXQWizardVerticalItem(choose, value, FXString());
        column->addSubitem(new FXQWizardDescription(choose, value, 0));
        return choose;
    };

    // 3: the file system.
    {
        auto* matrix = new FXQWizardMatrixItem(nullptr, &newPartition.fsType, message(339), 4);
        matrix->setOptions(3113);
        matrix->setSpacing(10, 50);
        matrix->setPadding(30, 20, 10, 10);
        for (int32_t i = 0; i < kFsCount; ++i) {
            // The radio's value is the file system's code and not the loop index.
            // updateNewPartitionControls reads it back through position() and converts it with
            // indexOfFs.
            matrix->addSubitem(new FXQWizardRadio(
                static_cast<int32_t>(kFileSystems[i].code), FXString(gFsLabels[i]),
                FXString(gFsDescriptions[i]), RADIO_OPTIONS, nullptr));
        }
        auto* column = new FXQWizardVerticalItem(matrix, &newPartition.fsType, FXString());
        column->addSubitem(new FXQWizardDescription(matrix, &newPartition.fsType, 15363));
        page(PAGE_FILE_SYSTEM, 340, 338, FXQWizardPageInfo::PAGE_IN_GROUP, matrix);
    }
    // 4: the partition kind.
    page(PAGE_PARTITION_TYPE, 376, 374, FXQWizardPageInfo::PAGE_IN_GROUP,
         chooseWithDescription(375, &newPartition.primary, 361, 362, 1, 354, 355, 0));
    // 5: size and position on the open edit.
    page(PAGE_SIZE, 371, 367, FXQWizardPageInfo::PAGE_IN_GROUP, makeSizeItems(0x2A0404));
    // 6: the label.
    {
        auto* row = new FXQWizardHorizontalItem(nullptr, &newPartition.label, message(348));
        row->setPadding(0, 0, 10, 0);
        // The page's only field takes the keyboard when the page shows (the caption above it
        // is a text view that could take it otherwise).
        auto* field = new FXQWizardDALabel(&newPartition.label, FXString(), 0x10001008);
        field->setInitial(true);
        row->addSubitem(field);
        page(PAGE_LABEL, 349, 347, FXQWizardPageInfo::PAGE_IN_GROUP, row);
    }
    // 1: the new partition, the group's start.
    {
        auto* graph = new FXQWizardHorizontalItem(nullptr, nullptr, message(321));
        graph->setOptions(5120);
        graph->setSpacing(0, 0);
        graph->addSubitem(new FXQWizardDaGraphView(spaceBrowser.Get(), 0x103400));
        auto* legend = new FXQWizardHorizontalItem(graph, nullptr, FXString());
        legend->setOptions(101417);
        legend->addSubitem(new FXQWizardDaColorPanel(spaceBrowser.Get(), 0));
        // The check box has no binding of its own. Its parent item carries the address of
        // createPartition, and updateNewPartitionControls recognises the box by that.
        auto* box = new FXQWizardVerticalItem(legend, &createPartition, FXString());
        box->addSubitem(new FXQWizardCheck(FXQWizardBaseSubitem::kAutoPosition, message(324),
                                           FXString(), 0x100028, nullptr));
        auto* warning = new FXQWizardHorizontalItem(box, nullptr, FXString());
        warning->setOptions(1040);
        warning->addSubitem(new FXQWizardStatic(FXString(), attentionIcon, 0x28C00));
        warning->addSubitem(new FXQWizardTextView(message(320), 0x100400));
        // Kept so that showNewPartition can show this row once a partition has been made and hide
        // it before that.
        backWarningItem = warning;
        page(PAGE_NEW_PARTITION, 323, 322,
             FXQWizardPageInfo::PAGE_VERTICAL | FXQWizardPageInfo::PAGE_GROUP_START |
                 FXQWizardPageInfo::PAGE_IN_GROUP,
             graph);
    }
    // 2: the free space.
    {
        auto* graph = new FXQWizardHorizontalItem(nullptr, nullptr, message(341));
        graph->setOptions(0x3400);
        graph->setSpacing(0, 0);
        graph->addSubitem(new FXQWizardDaGraphView(spaceBrowser.Get(), 0x3400));
        auto* list = new FXQWizardVerticalItem(graph, nullptr, FXString());
        list->setOptions(3072);
        list->addSubitem(new FXQWizardDaPartitionList(spaceBrowser.Get(), 0x80000C00));
        auto* legend = new FXQWizardHorizontalItem(list, nullptr, FXString());
        legend->setOptions(66576);
        legend->addSubitem(new FXQWizardDaColorPanel(spaceBrowser.Get(), 0));
        page(PAGE_FREE_SPACE, 343, 342,
             FXQWizardPageInfo::PAGE_VERTICAL | FXQWizardPageInfo::PAGE_IN_GROUP, graph);
    }
    // 7: the destination disk.
    {
        auto* list = new FXQWizardVerticalItem(nullptr, nullptr, message(2071));
        list->addSubitem(new FXQWizardDaDiskList(targetBrowser.Get(), 3072));
        auto* graph = new FXQWizardHorizontalItem(list, nullptr, FXString());
        graph->setOptions(5120);
        graph->addSubitem(new FXQWizardDaGraphView(targetBrowser.Get(), 0x503400));
        auto* legend = new FXQWizardHorizontalItem(graph, nullptr, FXString());
        legend->setOptions(66560);
        legend->addSubitem(new FXQWizardDaColorPanel(targetBrowser.Get(), 0));
        auto* warning = new FXQWizardHorizontalItem(legend, nullptr, FXString());
        warning->setOptions(0x400);
        // The picture keeps its width beside a text that fills the rest of the row.
        warning->addSubitem(new FXQWizardStatic(FXString(), attentionIcon, 0x128000));
        // Starts empty because the text depends on the disks found later; showDiskWarnings fills
        // it when the destination page is shown.
        diskWarningNote = new FXQWizardTextView(FXString(), 0x100400);
        warning->addSubitem(diskWarningNote);
        diskWarningItem = warning;
        page(PAGE_DESTINATION, 2072, 2070, FXQWizardPageInfo::PAGE_VERTICAL, list);
    }
    // 8 and 9: a destination that holds partitions.
    page(PAGE_NONEMPTY, 1506, 1495, 0,
         chooseWithDescription(1505, &deletePartitions, 1507, 1508, 1, 1503, 1504, 0));
    // Both pages for a destination with partitions write the same deletePartitions field, so an
    // answer given on one is also the state of the other.
    page(PAGE_NONEMPTY_DYNAMIC, 1500, 1496, 0,
         chooseWithDescription(1499, &deletePartitions, 1501, 1502, 1, 1497, 1498, 0));
    // 10: the summary.
    {
        auto* list = new FXQWizardVerticalItem(nullptr, nullptr, message(1252));
        list->addSubitem(new FXQWizardDASchedule(0x3C00, false));
        auto* hint = new FXQWizardHorizontalItem(list, nullptr, FXString());
        hint->addSubitem(new FXQWizardStatic(FXString(), attentionIcon, 0x128410));
        hint->addSubitem(new FXQWizardTextView(message(1244), 0x100400));
        page(PAGE_SUMMARY, 0, 0, FXQWizardPageInfo::PAGE_SIDEBAR | FXQWizardPageInfo::PAGE_PROCEED,
             list);
    }
    // 12 and 11: the closing error pages.
    page(PAGE_CANNOT, 0, 0, FXQWizardPageInfo::PAGE_SIDEBAR | FXQWizardPageInfo::PAGE_FINISH,
         new FXQWizardVerticalItem(nullptr, nullptr, message(1253)));
    page(PAGE_NO_ROOM, 0, 0, FXQWizardPageInfo::PAGE_SIDEBAR | FXQWizardPageInfo::PAGE_FINISH,
         new FXQWizardHorizontalItem(nullptr, nullptr, message(1639)));
}

// Maps only the steps with a fixed page. For every other step the answer is INT_MAX, meaning that
// no page is known for it here.
int32_t FXQDravoWizard::getPageOfStep(int32_t step) {
    switch (step) {
        case STEP_WELCOME:
            return PAGE_WELCOME;
        case STEP_SUMMARY:
            return PAGE_SUMMARY;
        case STEP_NO_ROOM:
            return PAGE_NO_ROOM;
        case STEP_CANNOT:
            return PAGE_CANNOT;
        default:
            return INT_MAX;
    }
}

bool FXQDravoWizard::onBackStep(int32_t) {
    const FXQDravoWizard::BusyScope busy(this);
    const int32_t current = getCurrent();
    // Going back from the summary would make selectFreeSpace work out createPartition afresh and
    // lose what the user had ticked. The flag makes its next run keep the choice.
    if (current == STEP_SUMMARY && newPartition.hasFreeSpace != 0)
        stepFlags |= kStepKeepChoice;
    // The two error steps switch commitAllowed off in onStepShown, so leaving them backwards has
    // to switch it on again, or the user could correct the cause and still not commit.
    if (current == STEP_NO_ROOM || current == STEP_CANNOT)
        commitAllowed = true;
    return true;
}

void FXQDravoWizard::onStepShown(int32_t step) {
    if (step == STEP_NO_ROOM || step == STEP_CANNOT)
        commitAllowed = false;
    if (getPageOfStep(step) == PAGE_DESTINATION)
        showDiskWarnings();
}

// Gives one line for each disk of the current computer whose partition scheme left an error,
// joined by line breaks without a trailing one. Disk 2 with an error that has code 0x10 and
// neither message nor cause becomes "Disk 2: the partition table cannot be read as it stands
// (error 0x10)." An empty result means there is nothing to warn about, and showDiskWarnings hides
// the row on it.
FXString FXQDravoWizard::diskWarningsText() {
    FXString text;
    // The disks of the current computer in its order, read without changing the selection.
    const auto computer = static_cast<uint32_t>(da_get_value(da::DAV_COMPUTER_ID));
    for (const stddisk* disk = da_next_disk(nullptr); disk != nullptr; disk = da_next_disk(disk)) {
        // Skips disks that belong to no computer or to another one, disks that are not present,
        // and disks whose scheme record holds no error.
        if (disk->computer() == nullptr || disk->computer()->computer_id() != computer ||
            !disk->present() || disk->scheme_record().IsEmpty())
            continue;
        const Common::Error& record = disk->scheme_record();
        FXString line;
        (void)formatMessage(line, FXString(catalog_message(kDiskNameMessage)),
                            FXQFormatArg(static_cast<unsigned long long>(disk->chain_length())));
        line.append(u": ");
        const UString own = record.GetMessage();
        if (own.empty()) {
            // A reader's error that carries only its code.
            FXString code;
            (void)code.format(u"the partition table cannot be read as it stands (error 0x%X)",
                              record.GetCode());
            line.append(code);
        } else
            line.append(FXString(own.data(), static_cast<int32_t>(own.size())));
        // The cause, when it has a text of its own, follows in brackets before the full stop.
        const UString why = record.GetCause().GetMessage();
        if (!why.empty()) {
            line.append(u" (");
            line.append(FXString(why.data(), static_cast<int32_t>(why.size())));
            line.append(u")");
        }
        line.append(u".");
        if (!text.empty())
            text.append(u"\n");
        text.append(line);
    }
    return text;
}

void FXQDravoWizard::showDiskWarnings() {
    if (diskWarningNote == nullptr || diskWarningItem == nullptr)
        return;
    const FXString text = diskWarningsText();
    diskWarningNote->setText(text);
    // The container exists only once the page's controls have been created. Before that the text
    // is still set, but there is nothing to show or hide. The recalc makes the page lay itself out
    // again after the row appears or disappears.
    if (FXWindow* container = diskWarningItem->container()) {
        if (text.empty())
            container->hide();
        else
            container->show();
        container->recalc();
    }
}

Processor::ObjectRef<FXQDravoCallback> FXQDravoWizard::getCallback() {
    return callback;
}

int32_t FXQDravoWizard::onSourceChanged(FXObject*, FXSelector, void*) {
    FXQWizardButton* next = getNextButton();
    // Next is usable only while the source browser has something selected. Without a button or a
    // browser the message is simply ignored.
    if (next != nullptr && sourceBrowser) {
        if (sourceBrowser->isSetEmpty(0))
            next->disable();
        else
            next->enable();
    }
    return 0;
}

int32_t FXQDravoWizard::onTargetChanged(FXObject*, FXSelector, void*) {
    FXQWizardButton* next = getNextButton();
    // Same rule as for the source: an empty selection blocks Next, so the wizard cannot leave the
    // page without a destination.
    if (next != nullptr && targetBrowser) {
        if (targetBrowser->isSetEmpty(0))
            next->disable();
        else
            next->enable();
    }
    return 0;
}

void FXQDravoWizard::destroy() {
    // Only an opened computer is closed, and clearing the flag makes a second call skip this part.
    // The layer is shut down before the base class destroys the window, and the callback is
    // unregistered before the rescan.
    if (disksOpened) {
        FXQDaApp* app = daApp();
        if (app != nullptr)
            (void)app->closeComputer(kComputerLocal);
        if (callback)
            callback->Unregister();
        da_rescan();
        disksOpened = false;
    }
    FXQWizardDialog::destroy();
}

// Reads the browser's current item, while getSpaceDisk reads the current folder: in the space
// browser the disk is the folder and the current item can be a space inside it. Both give 0 when
// there is no browser or the item is not a disk.
uint64_t FXQDravoWizard::getTargetDisk() {
    return targetBrowser ? diskOfItem(targetBrowser->getCurrentItem()) : 0;
}

uint64_t FXQDravoWizard::getSpaceDisk() {
    return spaceBrowser ? diskOfItem(spaceBrowser->getCurrentFolder()) : 0;
}

bool FXQDravoWizard::isDiskEmpty(uint64_t disk) {
    return FXQDravoIsDiskEmpty(disk);
}

bool FXQDravoWizard::isDynamicDisk(uint64_t disk) {
    return FXQDravoIsDynamicDisk(disk);
}

void FXQDravoWizard::setMark(uint64_t value) {
    FXQDravoSetMark(value);
}

void FXQDravoWizard::undoToMark(uint64_t value) {
    if (getApp() != nullptr)
        (void)getApp()->beginWaitCursor();
    // The selection is remembered before the undo and restored afterwards, because the undo can
    // move it. The item is owned here and freed on return.
    std::unique_ptr<FXQDaBrowserItem> selected(FXQDaBrowser::itemForDaSelection());
    FXQDravoUndoToMark(value);
    if (selected)
        // False only for an item whose holder the undo removed; the selection then stays where the
        // undo left it
        (void)FXQDaBrowser::selectInDa(selected.get());
    if (getApp() != nullptr)
        (void)getApp()->endWaitCursor();
}

bool FXQDravoWizard::deleteAllPartitions(uint64_t disk) {
    return FXQDravoDeleteAllPartitions(disk);
}

// Starts a layout on the given disk. The mark is set first, so that everything journaled
// afterwards lies behind it. The result is false when the layer refuses the disk lock, and the
// caller must not go on with the layout then.
bool FXQDravoWizard::prepareDiskForLayout(uint64_t disk) {
    setMark(kLayoutMark);
    FXQDaSelectDisk(disk);
    set(da::DA_CURRENT_SPACE, 0);
    // With the disk selected and the current space set to 0, the selection stands for the disk
    // itself. It becomes the folder that getSpaceDisk later reads.
    std::unique_ptr<FXQDaBrowserItem> item(FXQDaBrowser::itemForDaSelection());
    if (item)
        spaceBrowser->setCurrentFolder(item.get(), false);
    return da_set_value(da::DA_DISK_LOCK, 1) != 0;
}

// Looks for a space where a partition can be created and sets the default for the check box from
// it. One usable space that is not preferred gives hasFreeSpace 1 and createPartition 0; a
// preferred one gives 1 and 1 and also becomes the current space. With no usable space both are 0,
// even if the user's choice was to be kept.
void FXQDravoWizard::selectFreeSpace() {
    const uint64_t disk = getSpaceDisk();
    FXQDaSelectDisk(disk);
    bool usable = false;
    bool preferred = false;
    FXQDaWalkSpacesOf(disk, [&] {
        if (get(da::DA_SPACE_IS_FREE) != 0 && get(da::DA_SPACE_CAN_CREATE) != 0) {
            usable = true;
            if (get(da::DA_SPACE_PREFERRED) != 0) {
                preferred = true;
                newPartition.space = get(da::DA_CURRENT_SPACE);
                // The first preferred space ends the walk; a space that is merely usable does not,
                // since a preferred one may still follow.
                return false;
            }
        }
        return true;
    });
    // The walk moves the layer's current space, so the disk is selected anew before a space is
    // chosen on it.
    FXQDaSelectDisk(disk);
    newPartition.hasFreeSpace = usable ? 1 : 0;
    if (!usable) {
        createPartition = 0;
    } else {
        if (preferred)
            set(da::DA_CURRENT_SPACE, newPartition.space);
        if ((stepFlags & kStepKeepChoice) == 0)
            createPartition = preferred ? 1 : 0;
    }
    // The flag works once: after this run the default is worked out from the spaces again.
    stepFlags &= ~kStepKeepChoice;
    // Brings the space browser in line with the layer, whose selection was changed directly above.
    FXQDaBrowser::selectDaSelection(spaceBrowser.Get(), false);
}

// Opens the create operation in the chosen space. On success the edit stays open on purpose,
// because the file system, kind and size pages all read and write it until applyNewPartition
// closes it. On refusal the edit is ended, the user gets a message and the result is false. If the
// current item is not a disk space, nothing is prepared and the result is true.
bool FXQDravoWizard::checkFreeSpace() {
    FXQDaProcessor processor(spaceBrowser.Get(), daApp());
    auto create = Processor::MakeObject<DaProcessor::Create>(processor.getFsManager());
    const FXQBrowserItem* current = spaceBrowser->getCurrentItem();
    if (current != nullptr && FXQDaBrowser::isDiskSpaceItem(current)) {
        // False only for an item the layer cannot find; the preparation below then refuses with its
        // message
        (void)FXQDaBrowser::selectInDa(current);
        if (!create->PrepareInFreeSpace()) {
            set(da::DA_OP_END, 0);
            (void)FXQMessageBox::showMessage(this, FXQMessageBox::KIND_ERROR, message(653),
                                             message(654));
            return false;
        }
    }
    return true;
}

// Turns the trial edit into a journaled operation: it takes the values from the open edit, ends
// that edit, and enters the same values again with journaling on. With create false it does this
// for the partition that is current on entry. The outcome goes into result: kDone with error 0, or
// status 4 with the layer's last error.
void FXQDravoWizard::applyNewPartition(bool create, FXQClonePlanResult& result) {
    uint64_t partition = 0;
    // The kind, the file system and the place as the edit's placement holds them (the layer's
    // own answers to the fit ids are the limits of the space around the partition).
    if (create) {
        newPartition.primary = static_cast<int32_t>(DaProcessor::ReadEditValue(da::DA_OP_PRIMARY));
        newPartition.fsType = static_cast<int32_t>(DaProcessor::ReadEditValue(da::DA_OP_FS_TYPE));
    } else {
        // Read now because the edit is about to end; setting the same id again further down puts
        // the operation back on this partition.
        partition = get(da::DA_CURRENT_PARTITION_ID);
    }
    // The place must be read before DA_OP_END, since these values belong to the open edit.
    newPartition.start = DaProcessor::ReadEditValue(da::DA_OP_FIT_START);
    newPartition.size = DaProcessor::ReadEditValue(da::DA_OP_FIT_SIZE);
    set(da::DA_OP_END, 0);
    // The previous journaling setting is saved so that the rejected path can put it back after its
    // undo.
    const uint64_t journalOff = get(da::DA_NO_JOURNAL);
    set(da::DA_NO_JOURNAL, 0);
    // The attempt's own mark: a rejected one is undone back to it. A resize has its mark
    // already, set by the size page on entry with nothing journaled behind it: a second mark of
    // the same value right after it would stop undoToMark one mark short of the plan's.
    if (create) {
        FXQDravoSetMark(kNewPartitionMark);
        set(da::DA_CURRENT_DISK, getSpaceDisk());
        set(da::DA_CURRENT_SPACE, newPartition.space);
        set(da::DA_OP_BEGIN_CREATE, 0);
        set(da::DA_OP_FS_TYPE, static_cast<uint64_t>(newPartition.fsType));
        set(da::DA_OP_PRIMARY, static_cast<uint64_t>(newPartition.primary));
    } else {
        set(da::DA_CURRENT_PARTITION_ID, partition);
    }
    set(da::DA_OP_START, newPartition.start);
    set(da::DA_OP_SIZE, newPartition.size);
    // labelSize comes from leaveFileSystem. With 0 the file system takes no label, and the layer
    // is not given one.
    if (newPartition.labelSize != 0)
        (void)labelToLayer(newPartition.label);
    // Validity is asked while the edit is still open and after all its values are set, so the
    // answer covers the whole combination.
    if (get(da::DA_OP_VALID) != 0) {
        set(da::DA_NO_JOURNAL, 1);
        set(da::DA_OP_END, 0);
        result.status = FXQClonePlanResult::kDone;
        result.error = 0;
        return;
    }
    result.status = 4;
    // The error is fetched before the edit is ended and undone, as those calls go through the same
    // layer and could replace it.
    result.error = get(da::DA_LAST_ERROR);
    // Nothing of the rejected operation stays: no open edit, nothing journaled, journaling as
    // it was.
    set(da::DA_OP_END, 0);
    FXQDravoUndoToMark(kNewPartitionMark);
    set(da::DA_NO_JOURNAL, journalOff);
}

bool FXQDravoWizard::showLinuxWarning() {
    FXQMessageBox::Request request;
    request.owner = this;
    request.options = FXQMessageBox::KIND_WARNING | FXQMessageBox::OPTION_DONT_SHOW;
    request.text = message(1273);
    request.buttons = 0x10000003u;
    request.key = FXString(u"LinuxWarning");
    // Only the lowest bit of the answer counts: 1 or 3 gives true, 2 gives false.
    return (FXQMessageBox::show(request) & 1) != 0;
}

// Opens the local computer and selects a starting source and destination. False means that there
// is no application, that the computer could not be opened, or that fewer than two disks were
// found; only the last case shows a message here.
bool FXQDravoWizard::openDisks() {
    FXQDaApp* app = daApp();
    if (app == nullptr || !app->openLocalComputer(kComputerLocal))
        return false;
    // Set before the disk count is checked, so that destroy also closes the computer when this
    // method gives up below.
    disksOpened = true;
    if (callback)
        callback->Register();
    const uint64_t count = get(da::DA_DISK_COUNT);
    if (count < 2) {
        (void)FXQMessageBox::showMessage(this, FXQMessageBox::KIND_ERROR, message(1533),
                                         message(1534));
        return false;
    }
    uint64_t source = 0;
    if (sourceBrowser) {
        // Disk numbers start at 1, which leaves 0 in source to mean that none was accepted. The
        // first disk that the browser shows and enables wins.
        for (uint64_t i = 1; i <= count; ++i) {
            set(da::DA_DISK_BY_NUMBER, i);
            if (FXQDaBrowserItem* item = acceptedDiskItem(sourceBrowser.Get())) {
                chooseItem(sourceBrowser.Get(), item);
                source = i;
                break;
            }
        }
    }
    if (targetBrowser) {
        // The search starts behind the source and never before disk 2. Source 0 or 1 starts at 2,
        // source 3 starts at 4. If no disk from there on is accepted, no destination is
        // preselected and the method still returns true.
        for (uint64_t i = source + 1 < 2 ? 2 : source + 1; i <= count; ++i) {
            set(da::DA_DISK_BY_NUMBER, i);
            if (FXQDaBrowserItem* item = acceptedDiskItem(targetBrowser.Get())) {
                chooseItem(targetBrowser.Get(), item);
                break;
            }
        }
    }
    return true;
}

// Coming from outside the group starts a new layout with the counter at 0. Coming from within it
// means another round, so the counter goes up and the disk is not marked or locked a second time.
bool FXQDravoWizard::enterNewPartition(bool fromOutside, uint64_t disk) {
    if (fromOutside) {
        createdCount = 0;
        return prepareDiskForLayout(disk);
    }
    ++createdCount;
    return true;
}

void FXQDravoWizard::showNewPartition() {
    selectFreeSpace();
    // The warning about going back matters only after at least one round, so createdCount decides
    // whether it shows. Before the controls exist there is no container to change.
    if (backWarningItem != nullptr && backWarningItem->container() != nullptr) {
        if (createdCount != 0)
            backWarningItem->container()->show();
        else
            backWarningItem->container()->hide();
        backWarningItem->container()->recalc();
    }
    notifyPageChanged();
}

void FXQDravoWizard::showFreeSpace() {
    selectFreeSpace();
    notifyPageChanged();
}

bool FXQDravoWizard::leaveFreeSpace() {
    // Kept because applyNewPartition closes the edit and has to select this same space again
    // before it begins the journaled one.
    newPartition.space = get(da::DA_CURRENT_SPACE);
    const FXQDravoWizard::BusyScope busy(this);
    return checkFreeSpace();
}

void FXQDravoWizard::enterFileSystem() {
    const FXQDravoWizard::BusyScope busy(this);
    // Tests each file system by setting it on the open edit and asking whether the edit is still
    // valid. This leaves the last table entry set in the edit, so the chosen type must be written
    // back at the end of the method.
    for (int32_t i = 0; i < kFsCount; ++i) {
        set(da::DA_OP_FS_TYPE, kFileSystems[i].code);
        newPartition.fsAvailable[i] = get(da::DA_OP_VALID) != 0 ? 1 : 0;
    }
    const int32_t index = indexOfFs(static_cast<uint32_t>(newPartition.fsType));
    // Keeps the earlier choice if it is still possible. Otherwise the first available entry from
    // index 1 on is taken: with code 7 no longer available, code 9 is tried, then 10, and so on.
    // Code 0 remains only when none of them is available.
    if (index >= kFsCount || newPartition.fsAvailable[index] == 0) {
        newPartition.fsType = 0;
        for (int32_t i = 1; i < kFsCount; ++i) {
            if (newPartition.fsAvailable[i] != 0) {
                newPartition.fsType = static_cast<int32_t>(kFileSystems[i].code);
                break;
            }
        }
    }
    set(da::DA_OP_FS_TYPE, static_cast<uint64_t>(newPartition.fsType));
}

bool FXQDravoWizard::leaveFileSystem() {
    set(da::DA_OP_FS_TYPE, static_cast<uint64_t>(newPartition.fsType));
    // This size decides the further path: with 0, leaveSize skips the label page and
    // applyNewPartition sets no label.
    newPartition.labelSize = da_fs_label_size(static_cast<uint32_t>(newPartition.fsType));
    return get(da::DA_LAST_ERROR) == 0;
}

void FXQDravoWizard::enterPartitionType() {
    newPartition.primary = static_cast<int32_t>(DaProcessor::ReadEditValue(da::DA_OP_PRIMARY));
    // When the layer fixes the kind, the value just read is kept and updateNewPartitionControls
    // disables the other button. When it is free, the page starts at 0 whatever the edit held.
    newPartition.kindFixed = get(da::DA_OP_KIND_FIXED) != 0;
    if (!newPartition.kindFixed)
        newPartition.primary = 0;
}

bool FXQDravoWizard::leavePartitionType() {
    set(da::DA_OP_PRIMARY, static_cast<uint64_t>(newPartition.primary));
    return get(da::DA_LAST_ERROR) == 0;
}

// True leads on to the label page. False is not a failure: for a file system without labels the
// partition is made right here through leaveLabel, and there is no label page to go to.
bool FXQDravoWizard::leaveSize() {
    if (newPartition.labelSize != 0)
        return true;
    leaveLabel();
    return false;
}

void FXQDravoWizard::leaveLabel() {
    const FXQDravoWizard::BusyScope busy(this);
    FXQClonePlanResult result;
    applyNewPartition(true, result);
    // The label belongs to the partition just made: the next one's field starts empty, so
    // that what is typed there is the whole label and not an addition to this one.
    newPartition.label = FXString();
}

// Adjusts the enabled state of one page's controls to the current newPartition data. Items are
// recognised by the address of the field they are bound to, so both the page id and the binding
// must match. Subitems whose control has not been created yet are passed over.
void FXQDravoWizard::updateNewPartitionControls(int32_t page) {
    FXQWizardPageInfo* info = findPage(page);
    if (info == nullptr)
        return;
    for (FXQWizardBaseItem* item = info->items; item != nullptr; item = item->next()) {
        for (FXQWizardBaseSubitem* sub = item->firstSubitem(); sub != nullptr; sub = sub->next()) {
            if (sub->control() == nullptr)
                continue;
            if (page == PAGE_NEW_PARTITION && item->value() == &createPartition) {
                // Without usable space the field is cleared and written to the control first, so
                // that the disabled box does not keep showing a tick.
                if (newPartition.hasFreeSpace == 0) {
                    createPartition = 0;
                    sub->writeValue();
                    sub->disable();
                } else {
                    sub->enable();
                }
            } else if (page == PAGE_FILE_SYSTEM && item->value() == &newPartition.fsType &&
                       item->kind() == 0 && sub->position() >= 0) {
                const int32_t index = indexOfFs(static_cast<uint32_t>(sub->position()));
                // The range test comes first because indexOfFs gives kFsCount for an unknown code,
                // which must not be used as an index. Such a button stays enabled.
                if (index < kFsCount && newPartition.fsAvailable[index] == 0)
                    sub->disable();
                else
                    sub->enable();
            } else if (page == PAGE_PARTITION_TYPE && item->value() == &newPartition.primary &&
                       sub->position() >= 0) {
                // With a fixed kind of 1, the button for 0 is disabled and the one for 1 stays
                // enabled, so the page still shows which kind applies.
                if (newPartition.kindFixed && sub->position() != newPartition.primary)
                    sub->disable();
                else
                    sub->enable();
            }
        }
    }
    // On this page Next depends on the layer's current space, so the layer's selection must be up
    // to date before this method runs.
    if (page == PAGE_FREE_SPACE && getNextButton() != nullptr) {
        if (get(da::DA_SPACE_CAN_CREATE) != 0)
            getNextButton()->enable();
        else
            getNextButton()->disable();
    }
}

// Finds the layer's disk id by selecting the item's holder and reading the current disk. The
// result is 0 for a null item, an item that is not a disk, an item without a holder, or a holder
// that cannot be selected.
uint64_t FXQDravoWizard::diskOfItem(const FXQBrowserItem* item) {
    if (item == nullptr || !FXQDaBrowser::isDiskItem(item))
        return 0;
    const FXQDaBrowserItem* da = dynamic_cast<const FXQDaBrowserItem*>(item);
    if (da == nullptr || !da->has<DaProcessor::Disk>())
        return 0;
    auto holder = da->getHolder();
    if (!holder)
        return 0;
    // The frame names the two selection values that this query touches: the space is set to 0
    // below and Select moves the current disk.
    const FXQDaFrame frame({da::DA_CURRENT_DISK, da::DA_CURRENT_SPACE});
    set(da::DA_CURRENT_SPACE, 0);
    if (!holder->Select())
        return 0;
    return get(da::DA_CURRENT_DISK);
}

// Expects the caller to have made the disk current. A returned item belongs to the caller, which
// passes it on to chooseItem; an item that the browser hides or disables is freed here and null is
// returned.
FXQDaBrowserItem* FXQDravoWizard::acceptedDiskItem(FXQDaBrowser* browser) {
    set(da::DA_CURRENT_SPACE, 0);
    FXQDaBrowserItem* item = FXQDaBrowser::itemForDaSelection();
    if (item == nullptr)
        return nullptr;
    if (!FXQDaBrowser::isDiskItem(item) || !browser->isItemShown(item) ||
        !browser->isItemEnabled(item)) {
        delete item;
        return nullptr;
    }
    return item;
}

// Takes over the item and frees it at the end, so the caller must not use the pointer afterwards.
// Null is accepted and does nothing.
void FXQDravoWizard::chooseItem(FXQDaBrowser* browser, FXQDaBrowserItem* item) {
    if (item == nullptr)
        return;
    (void)browser->setCurrentItem(item, true);
    (void)browser->selectItem(item, 0, 0, true);
    browser->setCurrentFolder(item, false);
    delete item;
}

// Returns the outermost row, with the limits and the number fields hanging below it. The options
// argument applies to the minimum size field alone.
FXQWizardBaseItem* FXQDravoWizard::makeSizeItems(uint32_t minimumOptions) {
    auto* resizerRow = new FXQWizardHorizontalItem(nullptr, nullptr, message(368));
    resizerRow->addSubitem(new FXQWizardDaResizer(0x700C00));
    auto* limits = new FXQWizardHorizontalItem(resizerRow, nullptr, FXString());
    limits->setPadding(20, 20, 0, 20);
    limits->setSpacing(0, 20);
    // The limits pass 0 as their first id. The partition size below passes DA_OP_SIZE and
    // DA_OP_FIT_SIZE, the same pair that applyNewPartition writes and reads.
    limits->addSubitem(new FXQWizardDANumber(0, da::DA_OP_MIN_SIZE, FXString(u"Minimum size:"),
                                             minimumOptions, 5));
    limits->addSubitem(
        new FXQWizardDANumber(0, da::DA_OP_MAX_SIZE, FXString(u"Maximum size:"), 0x2A0404, 5));
    auto* numbers = new FXQWizardChooseItem(limits, nullptr, FXString());
    numbers->setOptions(101417);
    numbers->addSubitem(
        new FXQWizardDAFreeBefore(FXString(u"&Unallocated space before:"), 0xA1004));
    numbers->addSubitem(new FXQWizardDANumber(da::DA_OP_SIZE, da::DA_OP_FIT_SIZE,
                                              FXString(u"Partition &size:"), 0xA1004, 10));
    numbers->addSubitem(
        new FXQWizardDAFreeAfter(FXString(u"Unallocated space a&fter:"), 0xA1004, 10));
    return resizerRow;
}

// A title or description number of 0 means that the page has none, as on the summary and closing
// pages, and the catalog is not asked.
void FXQDravoWizard::addItemsPage(int32_t id, uint32_t title, uint32_t description, uint32_t flags,
                                  FXQWizardBaseItem* items) {
    FXQWizardPageInfo info;
    info.id = id;
    info.kind = FXQWizardPageInfo::PAGE_CHOOSE;
    if (title != 0)
        info.title = message(title);
    if (description != 0)
        info.description = message(description);
    info.flags = flags;
    info.items = items;
    (void)addPage(info);
}

// Runs the pending operations and tells the user how they ended. A cancelled commit is the one
// outcome that shows no message, since the user already knows. The boxes belong to the wizard's
// owner and not to the wizard itself.
void FXQDravoWizard::commitAndReport(uint32_t successMessage) {
    FXQDaApp* app = daApp();
    if (app == nullptr)
        return;
    const int32_t result = app->commitOperations();
    if (result == 0) {
        // When a restart is needed, the notice is added to the success text after a blank line,
        // and the box is shown before the reboot is requested so that the user can read it.
        if (da_get_value(da::DA_RESTART_NEEDED) != 0) {
            FXString text = message(successMessage);
            text.append(u"\n\n");
            text.append(message(1489));
            (void)FXQMessageBox::showMessage(getOwner(), FXQMessageBox::KIND_INFORMATION, text);
            app->reboot();
        } else {
            (void)FXQMessageBox::showMessage(getOwner(), FXQMessageBox::KIND_INFORMATION,
                                             message(successMessage));
        }
    } else if (result == FXQDaApp::kSkippedSectorsCode) {
        // Sectors that could not be read or written were skipped: the work is not whole, and
        // the message says how many and on which disk.
        FXString text = message(742);
        text.append(u"\n\n");
        // The empty error passed here adds no cause of its own; the details come from what the
        // application has to say about the commit.
        text.append(app->getErrorText(Common::Error()));
        (void)FXQMessageBox::showMessage(getOwner(), FXQMessageBox::KIND_ERROR, text);
    } else if (result != FXQDaApp::kCancelledCode) {
        (void)FXQMessageBox::showMessage(getOwner(), FXQMessageBox::KIND_ERROR, message(742));
    }
}

// Does nothing while the wizard has no Next button, so callers need not test for it.
void FXQDravoWizard::setNextEnabled(bool on) {
    FXQWizardButton* next = getNextButton();
    if (next == nullptr)
        return;
    if (on)
        next->enable();
    else
        next->disable();
}
