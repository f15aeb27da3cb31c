/*
 * Walks the user through copying one disk to another: operations are recorded in the disk layer
 * step by step, and the commit comes at the end. getNextPage picks the next step from the present
 * one and the choices made, and getPageOfStep maps steps to pages, so several steps share one
 * page. On the way forward onEnterStep first lets leaveStep check and record the step being left,
 * then prepares the next. On the way back onBackStep undoes to named marks, so a mark has to be
 * set before the operations it covers. The browsers are shared by the pages and the step code, and
 * much of that code depends on which disk or space is current in the layer.
 */
#include "app/wizards/fxq_clone_wizard.h"

#include <climits>
#include <memory>

#include "app/browser/fxq_da_browser.h"
#include "app/fxq_da_app.h"
#include "app/shell/fxq_verb_handler.h"
#include "app/wizard/fxq_wizard_da_items.h"
#include "common/catalog/message_catalog.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/fs/fs_codes.h"
#include "disk_admin/types/da_ids.h"
#include "processor/diskadm/ext_volume_names.h"
#include "processor/diskadm/holder_interfaces.h"
#include "processor/diskadm/partition_names.h"
#include "toolkit/window/fx_dialog_box.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/app/fxq_message_box.h"
#include "widgetlib/wizard/fxq_wizard_items.h"

namespace {

// The resizer's "Unsupported FS version".
constexpr uint32_t kUnsupportedVersionCode = 0x7000A;

// The disk kinds the source list leaves out (hidden and not offered), the partition kinds the
// relayout pages offer and the disk kind they leave out.
constexpr int32_t kSourceHiddenKinds[] = {5, 6, 4};
constexpr int32_t kRelayoutKinds[] = {11, 12};
constexpr int32_t kHiddenDiskKind = 5;

constexpr uint32_t kWelcomeFlags = 0x20001;
constexpr uint32_t kIconOptions = 24;
constexpr FXColor kIconClear = 0xFF000000u;

// Many of these calls act on whatever an earlier call made current (disk, space, partition), so
// their order matters even where the lines look independent.
constexpr auto set = FXQDaSet;
constexpr auto get = FXQDaGet;

// A number without a text gives an empty string, so callers can use the result without a null
// check.
FXString message(uint32_t number) {
    const char16_t* text = catalog_message(number);
    return text != nullptr ? FXString(text) : FXString();
}

// A picture of the resource archive by name, through the owner's application (null without
// one, or when the archive lacks it: the wizard then shows none).
FXIcon* sharedIcon(FXWindow* owner, const char* name) {
    // The application comes from the owner because the constructor calls this while preparing the
    // arguments of its base class, when the wizard itself cannot be asked yet.
    auto* app = owner != nullptr ? dynamic_cast<FXQuelmarApp*>(owner->getApp()) : nullptr;
    return app != nullptr ? app->getSharedIcon(name, kIconOptions, kIconClear, true) : nullptr;
}

// The first step of the new-partition cycle the step belongs to, or -1.
int32_t cycleStart(int32_t step) {
    // A cycle is six steps in a row, so the distance from its start (0 to 5) tells the page in any
    // of the three cycles. With a start of 40, steps 40 to 45 belong to the cycle and 46 does not.
    for (int32_t start :
         {FXQCloneWizard::STEP_LAYOUT_CYCLE_AS_IS, FXQCloneWizard::STEP_LAYOUT_CYCLE_PROPORTIONAL,
          FXQCloneWizard::STEP_LAYOUT_CYCLE_RELAYOUT}) {
        if (step >= start && step < start + 6)
            return start;
    }
    return -1;
}

// The value is what the bound variable holds when this radio is chosen; label and description are
// numbers of texts in the message catalog.
struct Radio {
    int32_t value;
    uint32_t label;
    uint32_t description;
};

// A choice of radios bound to the value, with the chosen radio's description below it.
FXQWizardChooseItem* chooseWithDescription(uint32_t caption, int32_t* value,
                                           std::initializer_list<Radio> radios,
                                           uint32_t descriptionOptions) {
    // The value pointer is handed to the items, so it has to stay valid as long as the page does.
    // The callers pass members of the wizard.
    auto* choose = new FXQWizardChooseItem(nullptr, value, message(caption));
    for (const Radio& r : radios) {
        choose->addSubitem(new FXQWizardRadio(r.value, message(r.label), message(r.description),
                                              FXQDravoWizard::RADIO_OPTIONS, nullptr));
    }
    // Passing choose as the first argument links the column behind it. The function can therefore
    // return choose alone: it is the head of the chain, and the page reaches the description
    // through it.
    auto* column = new FXQWizardVerticalItem(choose, value, FXString());
    column->addSubitem(new FXQWizardDescription(choose, value, descriptionOptions));
    return choose;
}

}  // namespace

FXIMPLEMENT(FXQCloneWizard, FXQDravoWizard, nullptr, 0)

FXQCloneWizard::FXQCloneWizard(FXWindow* owner)
    : FXQDravoWizard(owner, message(2367), sharedIcon(owner, "banner_clone_hdd.png"),
                     sharedIcon(owner, "image_operation_disk_clone.png"),
                     sharedIcon(owner, "banner_url.png")) {
    setSettingsKey(FXString(u"CloneWizard"));
    plan = std::make_unique<FXQClonePlanner>();
    auto* quelmar = dynamic_cast<FXQuelmarApp*>(getApp());
    // This browser is given the wizard and ID_SOURCE_CHANGED; the relayout browser below is made
    // without either, and its selection is read when its page is updated or left.
    sourceBrowser = Processor::MakeObject<FXQDaBrowser>(quelmar, nullptr, this, ID_SOURCE_CHANGED);
    for (int32_t kind : kSourceHiddenKinds) {
        FXQDaBrowser::showKind(sourceBrowser.Get(), kind, false, false);
        FXQDaBrowser::enableKind(sourceBrowser.Get(), kind, false, false);
    }
    // The summary tells which partitions are copied unchanged, below the pending operations.
    if (FXQWizardPageInfo* summary = findPage(PAGE_SUMMARY); summary != nullptr) {
        // buildPages has not run yet, so this page comes from the base class and may already hold
        // items. The walk finds the tail of the chain; on a page without items last stays null and
        // the note becomes the head.
        FXQWizardBaseItem* last = summary->items;
        while (last != nullptr && last->next() != nullptr)
            last = last->next();
        auto* note = new FXQWizardVerticalItem(last, nullptr, FXString());
        // Starts empty; onStepShown fills it each time a summary step is shown, because the plan
        // can change in between.
        unchangedSummaryNote = new FXQWizardTextView(FXString(), 0x100400);
        note->addSubitem(unchangedSummaryNote);
        if (summary->items == nullptr)
            summary->items = note;
    }
    relayoutBrowser = Processor::MakeObject<FXQDaBrowser>(quelmar, nullptr, nullptr, 0);
    // Everything is switched off first and the partition kinds are then switched on again. The
    // reverse order would leave nothing to select.
    FXQDaBrowser::enableAllKinds(relayoutBrowser.Get(), false, false);
    for (int32_t kind : kRelayoutKinds)
        FXQDaBrowser::enableKind(relayoutBrowser.Get(), kind, true, false);
    FXQDaBrowser::showKind(relayoutBrowser.Get(), kHiddenDiskKind, false, false);
    // This has to come after the browsers are made, as the pages are given their raw pointers.
    buildPages();
}

// Each page is a chain of items: the first constructor argument names the item before, and the
// head of the chain is passed to page(). A page shown at several steps is built once, so its texts
// and notes are adjusted later, when a step is shown.
void FXQCloneWizard::buildPages() {
    auto page = [this](int32_t id, uint32_t title, uint32_t description, uint32_t flags,
                       FXQWizardBaseItem* items) {
        addItemsPage(id, title, description, flags, items);
    };
    // 0: the welcome page.
    {
        auto* welcome = new FXQWizardVerticalItem(nullptr, nullptr, FXString());
        welcome->addSubitem(new FXQWizardTextView(message(2368), 0x100C00));
        auto* goOn = new FXQWizardHorizontalItem(welcome, nullptr, FXString());
        goOn->setOptions(1024);
        goOn->addSubitem(new FXQWizardTextView(message(2324), 0x100400));
        page(PAGE_WELCOME, 0, 0, kWelcomeFlags, welcome);
    }
    // The values are those getNextPage tests: 0 leads to the automatic steps, 1 to the manual
    // ones, where source, destination, old disk and moving method are chosen by hand.
    page(PAGE_CLONE_MODE, 253, 252, 0,
         chooseWithDescription(251, &cloneMode, {{0, 247, 248}, {1, 249, 250}}, 15363));
    // What becomes of the old disk: 0 gives it a new partition layout, 1 leaves it as it is, 2
    // wipes it. getNextPage, onEnterStep and onFinish all compare with these numbers, so they must
    // change together.
    page(PAGE_OLD_DISK_USAGE, 399, 398, 0,
         chooseWithDescription(395, &oldDiskUsage, {{0, 396, 397}, {1, 400, 401}, {2, 402, 403}},
                               0));
    // The layer's methods count from 1 and these radios from 0; wipeSource adds the one.
    page(PAGE_WIPE_METHOD, 408, 407, 0,
         chooseWithDescription(404, &wipeMethod, {{0, 405, 406}, {1, 409, 410}}, 0));
    // 0 copies the partitions at their size, 1 scales them to the new disk, 2 starts from the
    // scaled plan and lets the user resize partitions one by one.
    page(PAGE_MOVING_METHOD, 392, 391, 0,
         chooseWithDescription(388, &movingMethod, {{0, 386, 387}, {1, 393, 394}, {2, 389, 390}},
                               0));
    // 21: the source disk.
    {
        auto* list = new FXQWizardVerticalItem(nullptr, nullptr, message(2074));
        // List, graph and colour legend are given the same browser, so they all work from one
        // selection.
        list->addSubitem(new FXQWizardDaDiskList(sourceBrowser.Get(), 3072));
        auto* graph = new FXQWizardHorizontalItem(list, nullptr, FXString());
        graph->setOptions(5120);
        graph->addSubitem(new FXQWizardDaGraphView(sourceBrowser.Get(), 0x503400));
        auto* legend = new FXQWizardHorizontalItem(graph, nullptr, FXString());
        legend->setOptions(66560);
        legend->addSubitem(new FXQWizardDaColorPanel(sourceBrowser.Get(), 0));
        page(PAGE_SOURCE, 2075, 2073, FXQWizardPageInfo::PAGE_VERTICAL, list);
    }
    // 17: both disks before and after the clone.
    {
        auto* before = new FXQWizardHorizontalItem(nullptr, nullptr, message(2108));
        before->setOptions(5120);
        before->addSubitem(new FXQWizardDaGraphView(sourceBrowser.Get(), 0x503400));
        auto* after = new FXQWizardHorizontalItem(before, nullptr, message(2178));
        after->setOptions(0x3400);
        // The graph above is given the source browser and this one the target browser, where the
        // planned copies are to be seen before anything is committed.
        after->addSubitem(new FXQWizardDaGraphView(targetBrowser.Get(), 0x503400));
        auto* legend = new FXQWizardHorizontalItem(after, nullptr, FXString());
        legend->setOptions(101417);
        legend->addSubitem(new FXQWizardDaColorPanel(targetBrowser.Get(), 0));
        auto* notes = new FXQWizardVerticalItem(legend, nullptr, FXString());
        notes->setOptions(1040);
        // Kept in a member because onStepShown shows or hides it, depending on whether an error
        // was reported while the plan was made.
        errorNote = new FXQWizardStatic(message(2041), attentionIcon, 0x128C00);
        notes->addSubitem(errorNote);
        notes->addSubitem(new FXQWizardTextView(message(1429), 0x100400));
        unchangedStructureNote = new FXQWizardTextView(FXString(), 0x100400);
        notes->addSubitem(unchangedStructureNote);
        page(PAGE_STRUCTURE, 1431, 1430, FXQWizardPageInfo::PAGE_VERTICAL, before);
    }
    // 18: whether to resize partitions of the destination one by one.
    {
        auto* before = new FXQWizardHorizontalItem(nullptr, nullptr, message(56));
        before->setOptions(37929);
        before->setPadding(2, 2, 0, 0);
        before->addSubitem(new FXQWizardDaGraphView(sourceBrowser.Get(), 0x503400));
        auto* after = new FXQWizardHorizontalItem(before, nullptr, message(2178));
        after->setOptions(37929);
        after->addSubitem(new FXQWizardDaGraphView(targetBrowser.Get(), 0x503400));
        // The check box writes proceedRelayout. While it is set, Next leads to the partition
        // selection and the size page and then back here; once it is cleared, Next leaves this
        // loop.
        auto* box = new FXQWizardVerticalItem(after, &proceedRelayout, FXString());
        box->addSubitem(new FXQWizardCheck(FXQWizardBaseSubitem::kAutoPosition, message(2038),
                                           FXString(), 0x100028, nullptr));
        auto* note = new FXQWizardVerticalItem(box, nullptr, FXString());
        relayoutErrorNote = new FXQWizardStatic(message(2041), attentionIcon, 0x128C00);
        note->addSubitem(relayoutErrorNote);
        auto* warning = new FXQWizardHorizontalItem(note, nullptr, FXString());
        warning->setOptions(1040);
        warning->addSubitem(new FXQWizardStatic(FXString(), attentionIcon, 0x128410));
        warning->addSubitem(new FXQWizardTextView(message(54), 0x100400));
        // The whole row is kept, not just its text, so that icon and text can be shown and hidden
        // together. onStepShown shows it once at least one resize has been made.
        relayoutBackWarning = warning;
        page(PAGE_RELAYOUT, 53, 55,
             FXQWizardPageInfo::PAGE_VERTICAL | FXQWizardPageInfo::PAGE_GROUP_START |
                 FXQWizardPageInfo::PAGE_IN_GROUP,
             before);
    }
    // 19: the partition of the destination to resize.
    {
        auto* graph = new FXQWizardHorizontalItem(nullptr, nullptr, message(1385));
        graph->setOptions(39977);
        graph->addSubitem(new FXQWizardDaGraphView(relayoutBrowser.Get(), 0x3400));
        auto* list = new FXQWizardVerticalItem(graph, nullptr, FXString());
        list->addSubitem(new FXQWizardDaPartitionList(relayoutBrowser.Get(), 0x80000C00));
        auto* note = new FXQWizardHorizontalItem(list, nullptr, FXString());
        // onUpdPageControl shows this request while no partition is selected and hides it
        // otherwise.
        selectPartitionNote = new FXQWizardStatic(message(1386), nullptr, 0x48C00);
        note->addSubitem(selectPartitionNote);
        page(PAGE_PARTITION_SELECTION, 1387, 1384, FXQWizardPageInfo::PAGE_IN_GROUP, graph);
    }
    // 20: its size and position.
    page(PAGE_RELAYOUT_SIZE, 371, 367, FXQWizardPageInfo::PAGE_IN_GROUP, makeSizeItems(0x2A8404));
}

// Returns steps, not pages. It changes nothing and depends only on the step and the stored
// choices; recording is left to onEnterStep, whose answer can also send the wizard to another step
// than the one named here.
int32_t FXQCloneWizard::getNextPage(int32_t step) {
    if (const int32_t start = cycleStart(step); start >= 0) {
        switch (step - start) {
            case 0:
                // The first page of a cycle asks whether to create a partition. With
                // createPartition at 0 the cycle ends on the summary; otherwise the next pages ask
                // for the details of one partition.
                return createPartition != 0 ? step + 1 : STEP_SUMMARY;
            case 4:
                // The label page is shown only when the new partition can have a label. With
                // labelSize 0 the cycle goes from its fifth step straight back to its first, ready
                // for another partition.
                return newPartition.labelSize != 0 ? step + 1 : start;
            case 5:
                return start;
            default:
                return step + 1;
        }
    }
    switch (step) {
        case STEP_WELCOME:
            return STEP_CLONE_MODE;
        case STEP_CLONE_MODE:
            return cloneMode == 0 ? STEP_AUTO_SOURCE : STEP_SOURCE;
        case STEP_AUTO_SOURCE:
            return STEP_AUTO_DESTINATION;
        case STEP_AUTO_DESTINATION:
        case STEP_DESTINATION: {
            // The automatic and the manual way ask the same questions about the destination but go
            // on along different steps, so the step itself has to carry which way it is.
            const bool automatic = step == STEP_AUTO_DESTINATION;
            const uint64_t disk = getTargetDisk();
            // Tested before the emptiness check, so a dynamic disk gets its own page whatever
            // isDiskEmpty would say of it.
            if (isDynamicDisk(disk))
                return automatic ? STEP_AUTO_NONEMPTY_DYNAMIC : STEP_NONEMPTY_DYNAMIC;
            if (!isDiskEmpty(disk))
                return automatic ? STEP_AUTO_NONEMPTY : STEP_NONEMPTY;
            // An empty destination needs no consent to delete anything. The automatic way then
            // goes on to the structure, while the manual way first asks about the old disk.
            return automatic ? STEP_AUTO_STRUCTURE : STEP_OLD_DISK_USAGE;
        }
        case STEP_AUTO_NONEMPTY:
        case STEP_AUTO_NONEMPTY_DYNAMIC:
            return STEP_AUTO_STRUCTURE;
        case STEP_AUTO_STRUCTURE:
            return STEP_AUTO_SUMMARY;
        case STEP_SOURCE:
            return STEP_DESTINATION;
        case STEP_NONEMPTY:
        case STEP_NONEMPTY_DYNAMIC:
            return STEP_OLD_DISK_USAGE;
        case STEP_OLD_DISK_USAGE:
            // Only a new layout needs the steps that end in a partition cycle. Keeping the disk
            // and wiping it both continue along the KEEP steps, the wipe with one more page for
            // its method.
            if (oldDiskUsage == 0)
                return STEP_LAYOUT_MOVING;
            return oldDiskUsage == 1 ? STEP_KEEP_MOVING : STEP_WIPE_METHOD;
        case STEP_WIPE_METHOD:
            return STEP_KEEP_MOVING;
        case STEP_LAYOUT_MOVING:
            if (movingMethod == 0)
                return STEP_LAYOUT_AS_IS;
            return movingMethod == 1 ? STEP_LAYOUT_PROPORTIONAL : STEP_LAYOUT_RELAYOUT;
        case STEP_LAYOUT_AS_IS:
            return STEP_LAYOUT_CYCLE_AS_IS;
        case STEP_LAYOUT_PROPORTIONAL:
            return STEP_LAYOUT_CYCLE_PROPORTIONAL;
        case STEP_LAYOUT_RELAYOUT:
            // One turn of the relayout loop is relayout, selection, resize, relayout. The size
            // page returns here without a condition, so the check box on this page is the one way
            // forward out of the loop.
            return proceedRelayout != 0 ? STEP_LAYOUT_SELECTION : STEP_LAYOUT_CYCLE_RELAYOUT;
        case STEP_LAYOUT_SELECTION:
            return STEP_LAYOUT_RESIZE;
        case STEP_LAYOUT_RESIZE:
            return STEP_LAYOUT_RELAYOUT;
        case STEP_KEEP_MOVING:
            if (movingMethod == 0)
                return STEP_KEEP_AS_IS;
            return movingMethod == 1 ? STEP_KEEP_PROPORTIONAL : STEP_KEEP_RELAYOUT;
        case STEP_KEEP_AS_IS:
        case STEP_KEEP_PROPORTIONAL:
            // The KEEP steps have no partition cycle, as the old disk gets no new layout; they go
            // straight to the summary.
            return STEP_SUMMARY;
        case STEP_KEEP_RELAYOUT:
            return proceedRelayout != 0 ? STEP_KEEP_SELECTION : int32_t{STEP_SUMMARY};
        case STEP_KEEP_SELECTION:
            return STEP_KEEP_RESIZE;
        case STEP_KEEP_RESIZE:
            return STEP_KEEP_RELAYOUT;
        default:
            // Before the first step the welcome page; after the closing steps the end.
            return step < 0 ? STEP_WELCOME : kFinished;
    }
}

// The inverse view of the steps: many steps to one page. A new step needs a case here as well as
// in getNextPage, or the base class is asked for its page.
int32_t FXQCloneWizard::getPageOfStep(int32_t step) {
    if (const int32_t start = cycleStart(step); start >= 0)
        return PAGE_NEW_PARTITION + (step - start);
    switch (step) {
        case STEP_CLONE_MODE:
            return PAGE_CLONE_MODE;
        case STEP_AUTO_SOURCE:
        case STEP_SOURCE:
            return PAGE_SOURCE;
        case STEP_AUTO_DESTINATION:
        case STEP_DESTINATION:
            return PAGE_DESTINATION;
        case STEP_AUTO_NONEMPTY:
        case STEP_NONEMPTY:
            return PAGE_NONEMPTY;
        case STEP_AUTO_NONEMPTY_DYNAMIC:
        case STEP_NONEMPTY_DYNAMIC:
            return PAGE_NONEMPTY_DYNAMIC;
        case STEP_AUTO_STRUCTURE:
        case STEP_LAYOUT_AS_IS:
        case STEP_LAYOUT_PROPORTIONAL:
        case STEP_KEEP_AS_IS:
        case STEP_KEEP_PROPORTIONAL:
            return PAGE_STRUCTURE;
        case STEP_AUTO_SUMMARY:
            return PAGE_SUMMARY;
        case STEP_OLD_DISK_USAGE:
            return PAGE_OLD_DISK_USAGE;
        case STEP_WIPE_METHOD:
            return PAGE_WIPE_METHOD;
        case STEP_LAYOUT_MOVING:
        case STEP_KEEP_MOVING:
            return PAGE_MOVING_METHOD;
        case STEP_LAYOUT_RELAYOUT:
        case STEP_KEEP_RELAYOUT:
            return PAGE_RELAYOUT;
        case STEP_LAYOUT_SELECTION:
        case STEP_KEEP_SELECTION:
            return PAGE_PARTITION_SELECTION;
        case STEP_LAYOUT_RESIZE:
        case STEP_KEEP_RESIZE:
            return PAGE_RELAYOUT_SIZE;
        default:
            return FXQDravoWizard::getPageOfStep(step);
    }
}

// 0 means that no disk is chosen.
uint64_t FXQCloneWizard::getSourceDisk() {
    return sourceBrowser ? diskOfItem(sourceBrowser->getCurrentItem()) : 0;
}

// Runs when the destination page is left, or when the disks were picked automatically. It makes
// the destination the current disk and gives it the geometry of the source, ahead of any deletion
// or copy recorded later.
void FXQCloneWizard::setupDiskPair() {
    const uint64_t source = getSourceDisk();
    const uint64_t destination = getTargetDisk();
    const FXQDaFrame frame({da::DA_NO_JOURNAL});
    set(da::DA_NO_JOURNAL, 0);
    // The mark comes before the change, so that undoToMark with the same name takes the geometry
    // back.
    setMark(kDiskPairMark);
    set(da::DA_CURRENT_DISK, destination);
    set(da::DA_DISK_TAKE_GEOMETRY, source);
    // Tells onBackStep that there is a mark to undo to, and leaveStep whether the pair has to be
    // recorded again.
    diskPairRecorded = true;
}

// Called on entering a summary, when copies and layout are already recorded. Its mark also covers
// a wipe recorded right after it, so one undo on the way back removes both.
void FXQCloneWizard::setupBootArea() {
    const uint64_t source = getSourceDisk();
    const uint64_t destination = getTargetDisk();
    const FXQDaFrame frame({da::DA_NO_JOURNAL});
    set(da::DA_NO_JOURNAL, 0);
    setMark(kBootAreaMark);
    set(da::DA_CURRENT_DISK, destination);
    set(da::DA_OP_END, 0);
    set(da::DA_DISK_COPY_BOOT_AREA, source);
}

// The method is passed counted from 1: wipeMethod 0 is sent as 1, and 1 as 2. It sets no mark of
// its own and relies on setupBootArea having set one just before.
void FXQCloneWizard::wipeSource() {
    const uint64_t source = getSourceDisk();
    const FXQDaFrame frame({da::DA_CURRENT_DISK, da::DA_NO_JOURNAL});
    set(da::DA_NO_JOURNAL, 0);
    set(da::DA_CURRENT_DISK, source);
    set(da::DA_DISK_CLEAR, static_cast<uint64_t>(wipeMethod) + 1);
}

// Leaves the first partition of the disk as the current space, passing over spaces that are not
// partitions. If the disk has none, the current space ends up as 0.
void FXQCloneWizard::selectFirstPartition(uint64_t disk) {
    set(da::DA_CURRENT_DISK, disk);
    set(da::DA_WALK_DISK, disk);
    set(da::DA_CURRENT_SPACE, 0);
    // The walk starts from space 0, which is also its end condition, so one step has to be taken
    // before the first test.
    do {
        set(da::DA_NEXT_SPACE, 0);
    } while (get(da::DA_CURRENT_SPACE) != 0 && get(da::DA_SPACE_IS_PARTITION) == 0);
}

// Tries to choose both disks without asking. True means that exactly two disks exist and one is an
// empty destination and the other a source with data, so the disk pages can be skipped. With three
// disks where the first holds data and the second is empty, both are chosen but the answer is
// false, and the user still sees the pages with that proposal.
bool FXQCloneWizard::autoPickDisks() {
    const uint64_t count = get(da::DA_DISK_COUNT);
    if (count <= 1)
        return false;
    uint64_t source = 0;
    uint64_t destination = 0;
    set(da::DA_CURRENT_DISK, 0);
    // Looks at the first two disks at most. A disk number of 0 after the step means that there are
    // no more.
    for (int32_t i = 0; i < 2; ++i) {
        set(da::DA_NEXT_DISK, 0);
        const uint64_t disk = get(da::DA_CURRENT_DISK);
        if (disk == 0)
            break;
        // acceptedDiskItem is given no disk and works on the current one, so the current disk is
        // set again before each probe, whatever the calls in between have selected.
        const bool empty = isDiskEmpty(disk);
        set(da::DA_CURRENT_DISK, disk);
        // Only a disk the list offers may be picked for it.
        std::unique_ptr<FXQDaBrowserItem> asDestination(empty && destination == 0 && targetBrowser
                                                            ? acceptedDiskItem(targetBrowser.Get())
                                                            : nullptr);
        set(da::DA_CURRENT_DISK, disk);
        std::unique_ptr<FXQDaBrowserItem> asSource(!empty && source == 0 && sourceBrowser
                                                       ? acceptedDiskItem(sourceBrowser.Get())
                                                       : nullptr);
        // An empty disk can become only the destination and a disk with data only the source, so
        // two empty disks or two full ones leave one side at 0 and nothing is chosen.
        if (asDestination)
            destination = disk;
        else if (asSource)
            source = disk;
    }
    if (source == 0 || destination == 0)
        return false;
    set(da::DA_CURRENT_DISK, source);
    // The probes made in the loop are already deleted, so new items are made here. They are handed
    // over to chooseItem and not deleted afterwards.
    chooseItem(sourceBrowser.Get(), acceptedDiskItem(sourceBrowser.Get()));
    set(da::DA_CURRENT_DISK, destination);
    chooseItem(targetBrowser.Get(), acceptedDiskItem(targetBrowser.Get()));
    return count == 2;
}

// Sets the flag onFinish uses to decide on a warning. It is cleared first, so the answer for a
// source chosen earlier does not remain when the new one cannot be examined.
void FXQCloneWizard::checkLinuxPartitions() {
    hasLinuxPartitions = false;
    if (!sourceBrowser)
        return;
    const FXQBrowserItem* disk = sourceBrowser->getCurrentItem();
    if (disk == nullptr || !FXQDaBrowser::isDiskItem(disk))
        return;
    std::unique_ptr<FXQBrowser::iterator> children(sourceBrowser->createIterator(disk, 1));
    if (!children)
        return;
    for (; children->isValid(); children->next()) {
        // Entries that are not disk items, or carry no object, are passed over; one Linux
        // partition is enough to end the search.
        const auto* item = dynamic_cast<const FXQDaBrowserItem*>(children->current());
        if (item == nullptr || !item->getObject())
            continue;
        auto partition = item->getObject().Query<DaProcessor::Partition>();
        if (partition && da_is_linux_fs(static_cast<uint32_t>(partition->GetFileSystem()))) {
            hasLinuxPartitions = true;
            return;
        }
    }
}

// Turns the outcome of a plan into an answer of onEnterStep: 1 enters the step, 0 stays on the
// present one, and a negative number goes to the step with that number, sign removed.
int32_t FXQCloneWizard::planAnswer(bool done, const FXQClonePlanResult& result) {
    if (done)
        return 1;
    // A plan that was refused stays on the page; one that does not fit ends on "not enough
    // free space".
    return result.status == FXQClonePlanResult::kDone ? 0 : -STEP_NO_ROOM;
}

// Makes a new plan from the disks chosen now; they are copied into the plan on each call because
// the user may have gone back and changed them. With scale the partitions are fitted to the new
// disk, without it they keep their size.
int32_t FXQCloneWizard::enterPlan(bool scale) {
    plan->sourceDisk = getSourceDisk();
    plan->destinationDisk = getTargetDisk();
    // The error notes tell of reports made while this plan is made.
    if (callback)
        callback->lastErrorCode = 0;
    FXQClonePlanResult result;
    const bool done = plan->runPlan(dynamic_cast<FXQuelmarApp*>(getApp()), scale, result);
    return planAnswer(done, result);
}

// Renews the plan after a partition was resized. The disks are not set again: they are those
// enterPlan stored on first entering the relayout page.
int32_t FXQCloneWizard::enterReplan() {
    if (callback)
        callback->lastErrorCode = 0;
    FXQClonePlanResult result;
    plan->replanRelayout(result);
    // Success is read from the status itself here, so the answer is either 1 or the jump to the
    // "no room" step, and never 0.
    return planAnswer(result.status == FXQClonePlanResult::kDone, result);
}

// Checks and records what the user chose on the step being left, on the way forward only. False
// keeps the wizard on the page, so a message has to be shown first where the reason is not
// evident.
bool FXQCloneWizard::leaveStep(int32_t current) {
    if (const int32_t start = cycleStart(current); start >= 0) {
        switch (current - start) {
            case 1:
                return leaveFreeSpace();
            case 2:
                return leaveFileSystem();
            case 3:
                return leavePartitionType();
            case 4:
                (void)leaveSize();
                return true;
            case 5:
                leaveLabel();
                return true;
            default:
                return true;
        }
    }
    switch (current) {
        case STEP_WELCOME:
            return openDisks();
        case STEP_AUTO_SOURCE:
        case STEP_SOURCE: {
            const FXQBrowserItem* item = sourceBrowser->getCurrentItem();
            // Without a selected disk there is nothing to go on with.
            if (item == nullptr)
                return false;
            const auto* da = dynamic_cast<const FXQDaBrowserItem*>(item);
            if (da != nullptr && da->getObject()) {
                auto disk = da->getObject().Query<DaProcessor::Disk>();
                if (disk && disk->IsUnsupported()) {
                    (void)FXQMessageBox::showMessage(this, FXQMessageBox::KIND_ERROR, message(812));
                    return false;
                }
            }
            const uint64_t source = getSourceDisk();
            // An empty disk has nothing to copy. The Next button is disabled for it too, but this
            // check also explains the refusal.
            if (isDiskEmpty(source)) {
                (void)FXQMessageBox::showMessage(this, FXQMessageBox::KIND_ERROR, message(671));
                return false;
            }
            checkLinuxPartitions();
            // A destination chosen on an earlier pass may be the disk now chosen as source. It is
            // deselected, so that a disk is not copied onto itself.
            if (getTargetDisk() == source)
                (void)targetBrowser->setCurrentItem(nullptr, true);
            set(da::DA_CURRENT_DISK, getTargetDisk());
            return true;
        }
        case STEP_AUTO_DESTINATION:
        case STEP_DESTINATION:
            // The geometry is recorded here, before the next page can record deletions, and
            // onBackStep relies on that order.
            setupDiskPair();
            if (targetBrowser->getCurrentItem() != nullptr)
                spaceBrowser->setCurrentFolder(targetBrowser->getCurrentItem(), false);
            return true;
        case STEP_AUTO_NONEMPTY:
        case STEP_AUTO_NONEMPTY_DYNAMIC:
        case STEP_NONEMPTY:
        case STEP_NONEMPTY_DYNAMIC: {
            // The deletion needs explicit consent: deletePartitions has to be 1, the value the
            // update handler requires for Next as well.
            if (deletePartitions != 1) {
                (void)FXQMessageBox::showMessage(this, FXQMessageBox::KIND_ERROR, message(1493),
                                                 message(1494));
                return false;
            }
            // Back to this page undid the geometry taken on the destination page with the
            // deletion: it is recorded again, in front of the deletion.
            if (!diskPairRecorded)
                setupDiskPair();
            const uint64_t destination = getTargetDisk();
            // A disk that is empty by now needs no deletion and passes; otherwise a failed
            // deletion keeps the wizard on the page.
            return isDiskEmpty(destination) || deleteAllPartitions(destination);
        }
        case STEP_LAYOUT_SELECTION:
        case STEP_KEEP_SELECTION:
            if (relayoutBrowser->getCurrentItem() != nullptr)
                // False only for an item the layer cannot find; the layer's selection then stays as
                // it was
                (void)FXQDaBrowser::selectInDa(relayoutBrowser->getCurrentItem());
            return true;
        case STEP_LAYOUT_RESIZE:
        case STEP_KEEP_RESIZE: {
            FXQClonePlanResult result;
            applyNewPartition(false, result);
            if (result.status == FXQClonePlanResult::kDone)
                return true;
            // A refused size stays on the page with the resize undone (back to before the
            // page's mark, which goes with it; the replay leaves no selection): the page marks
            // again and opens the edit on the same partition from its size before.
            setMark(kNewPartitionMark);
            if (relayoutBrowser->getCurrentItem() != nullptr)
                // False only for an item the layer cannot find; the layer's selection then stays as
                // it was
                (void)FXQDaBrowser::selectInDa(relayoutBrowser->getCurrentItem());
            set(da::DA_OP_BEGIN_RESIZE, 1);
            // The same three moves as on entering the size page: mark, begin the resize, and fall
            // back to file system type 0 when the layer reports a file system error for the space.
            // Keep the two places alike, or a refused size reopens the edit differently.
            if (get(da::DA_SPACE_FS_ERROR) != 0)
                set(da::DA_OP_FS_TYPE, 0);
            // The page stays the same, so it has to be told that the values behind it were set
            // back.
            notifyPageChanged();
            return false;
        }
        default:
            return true;
    }
}

// Leaves the present step and prepares the next. The order is fixed: what leaveStep records has to
// be in place before the preparation of the next step reads the layer.
int32_t FXQCloneWizard::onEnterStep(int32_t step) {
    const BusyScope busy(this);
    // The checks of the step being left; a failed one keeps the wizard where it is.
    if (!leaveStep(getCurrent()))
        return 0;
    // The step about to be entered.
    if (const int32_t start = cycleStart(step); start >= 0) {
        switch (step - start) {
            case 0:
                // The anchor equals the step when the cycle comes round to its start again, that
                // is, after a partition was made. On the first entry the old disk is prepared
                // instead and its partitions deleted, which must not happen a second time or the
                // new partitions would go too.
                if (getGroupAnchor() == step) {
                    ++createdCount;
                } else {
                    createdCount = 0;
                    set(da::DA_NO_JOURNAL, 0);
                    set(da::DA_OP_END, 0);
                    set(da::DA_NO_JOURNAL, 1);
                    const uint64_t source = getSourceDisk();
                    // A refusal keeps the wizard on the present step, and the deletion below is
                    // not tried.
                    if (!prepareDiskForLayout(source))
                        return 0;
                    // A deletion that fails is undone to the mark: the layout pages show the disk
                    // as it stands
                    (void)deleteAllPartitions(source);
                }
                return 1;
            case 2:
                enterFileSystem();
                return 1;
            case 3:
                // The flag is set when the user went back from this page. enterPartitionType is
                // then skipped, so the kind chosen before is not proposed afresh; the flag is
                // cleared at once and holds for a single entry.
                if ((stepFlags & kStepKindProposed) == 0)
                    enterPartitionType();
                stepFlags &= ~kStepKindProposed;
                return 1;
            default:
                return 1;
        }
    }
    switch (step) {
        case STEP_SUMMARY:
        case STEP_AUTO_SUMMARY:
            // The boot area is copied from the source, so it has to be recorded before the wipe of
            // that disk.
            setupBootArea();
            // Only the manual mode's "Destroy data" wipes the old disk: a choice made on the
            // usage page and left by going back to the automatic mode keeps it.
            if (cloneMode == 1 && oldDiskUsage == 2)
                wipeSource();
            return 1;
        case STEP_AUTO_SOURCE:
        case STEP_SOURCE:
            if (cloneMode == 0 && autoPickDisks()) {
                // The jump passes over the source and destination steps, so their part of
                // leaveStep does not run. The Linux check and the disk pair are done here in its
                // place.
                checkLinuxPartitions();
                setupDiskPair();
                return -STEP_AUTO_STRUCTURE;
            }
            // A source chosen before is kept on returning to the page; a proposal is made only
            // when there is none.
            if (sourceBrowser->getCurrentItem() == nullptr) {
                const uint64_t count = get(da::DA_DISK_COUNT);
                FXQDaBrowserItem* chosen = nullptr;
                // Disk numbers run from 1 to count. The loop keeps the last offered disk but stops
                // at the first that holds data: with disk 1 empty and disks 2 and 3 full, disk 1
                // is held, then replaced by 2, and 3 is not looked at. An empty disk is proposed
                // only if no offered disk has data.
                for (uint64_t i = 1; i <= count; ++i) {
                    set(da::DA_DISK_BY_NUMBER, i);
                    FXQDaBrowserItem* item = acceptedDiskItem(sourceBrowser.Get());
                    if (item == nullptr)
                        continue;
                    const bool empty = isDiskEmpty(get(da::DA_CURRENT_DISK));
                    // The item held so far belongs to this loop and is freed when a better one
                    // takes its place; on the first hit the pointer is null, which delete allows.
                    delete chosen;
                    chosen = item;
                    if (!empty)
                        break;
                }
                chooseItem(sourceBrowser.Get(), chosen);
            }
            return 1;
        case STEP_AUTO_DESTINATION:
        case STEP_DESTINATION: {
            FXQDaBrowser::enableAllKinds(targetBrowser.Get(), true, false);
            // Only the source is not offered (a source chosen before and changed since is
            // offered again).
            targetBrowser->clearSet(FXQBrowser::SET_DISABLED, false);
            const FXQBrowserItem* sourceItem = sourceBrowser->getCurrentItem();
            if (sourceItem != nullptr)
                (void)targetBrowser->getSet(FXQBrowser::SET_DISABLED).add(sourceItem, true);
            const uint64_t source = getSourceDisk();
            const uint64_t count = get(da::DA_DISK_COUNT);
            // Proposes the first offered disk other than the source. Passing over the source here
            // matters as much as disabling it in the list, since the choice is made in code and
            // not by the user.
            for (uint64_t i = 1; i <= count; ++i) {
                set(da::DA_DISK_BY_NUMBER, i);
                if (get(da::DA_CURRENT_DISK) == source)
                    continue;
                if (FXQDaBrowserItem* item = acceptedDiskItem(targetBrowser.Get())) {
                    chooseItem(targetBrowser.Get(), item);
                    break;
                }
            }
            return 1;
        }
        case STEP_AUTO_STRUCTURE:
        case STEP_LAYOUT_PROPORTIONAL:
        case STEP_KEEP_PROPORTIONAL:
            return enterPlan(true);
        case STEP_LAYOUT_AS_IS:
        case STEP_KEEP_AS_IS:
            return enterPlan(false);
        case STEP_LAYOUT_RELAYOUT:
        case STEP_KEEP_RELAYOUT:
            // Coming round from the size page keeps the plan and adjusts it, so earlier resizes
            // survive; arriving from elsewhere begins again from a scaled plan with the edit count
            // at 0.
            if (getGroupAnchor() == step) {
                ++relayoutEdits;
                return enterReplan();
            }
            relayoutEdits = 0;
            return enterPlan(true);
        case STEP_LAYOUT_SELECTION:
        case STEP_KEEP_SELECTION: {
            const uint64_t destination = getTargetDisk();
            const FXQBrowserItem* current = relayoutBrowser->getCurrentItem();
            // The selection may stem from an earlier pass with another destination. It counts only
            // if it is a partition and lies on the present destination.
            bool onDestination = false;
            if (current != nullptr && FXQDaBrowser::isPartitionItem(current)) {
                const FXQDaFrame frame(
                    {da::DA_CURRENT_DISK, da::DAV_OPT_166, da::DA_CURRENT_SPACE});
                // selectInDa has to succeed first, since the current disk read after it is the one
                // the item lies on.
                onDestination =
                    FXQDaBrowser::selectInDa(current) && get(da::DA_CURRENT_DISK) == destination;
            }
            if (!onDestination)
                selectFirstPartition(destination);
            // The browser is moved to the destination disk before the layer's selection is looked
            // up in it.
            if (targetBrowser->getCurrentItem() != nullptr)
                relayoutBrowser->setCurrentFolder(targetBrowser->getCurrentItem(), false);
            FXQDaBrowser::selectDaSelection(relayoutBrowser.Get(), false);
            return 1;
        }
        case STEP_LAYOUT_RESIZE:
        case STEP_KEEP_RESIZE:
            // Set before the resize begins, so that both Back and a refused size can return to the
            // state before the edit.
            setMark(kNewPartitionMark);
            set(da::DA_OP_BEGIN_RESIZE, 1);
            if (get(da::DA_SPACE_FS_ERROR) != 0)
                set(da::DA_OP_FS_TYPE, 0);
            return 1;
        default:
            return 1;
    }
}

// Works in two parts: the first switches undo what the step being left recorded, the last one
// prepares the step shown again. The undo comes first because the later operations have to go
// before the earlier ones they rest on.
bool FXQCloneWizard::onBackStep(int32_t step) {
    const BusyScope busy(this);
    const int32_t current = getCurrent();
    // What the step being left recorded.
    if (const int32_t start = cycleStart(current); start >= 0) {
        switch (current - start) {
            case 0:
                // Leaving the group undoes the layout of the old disk made in it.
                if (createdCount == 0)
                    stepFlags |= kStepKeepChoice;
                // This takes back the whole group and not just the last partition, so the count
                // returns to 0 whatever it was.
                undoToMark(kLayoutMark);
                createdCount = 0;
                newPartition.space = 0;
                break;
            case 1:
                // The user had declined to create a partition though there is free space. Going
                // back sets the choice to create again.
                if (newPartition.hasFreeSpace != 0 && createPartition == 0)
                    createPartition = 1;
                stepFlags |= kStepKeepChoice;
                break;
            case 3:
                // Read by onEnterStep when the user goes forward to this page again.
                stepFlags |= kStepKindProposed;
                break;
            default:
                break;
        }
    }
    switch (current) {
        case STEP_SUMMARY:
        case STEP_AUTO_SUMMARY:
            // The wipe was recorded after this mark as well, so leaving the summary backwards also
            // takes it back.
            undoToMark(kBootAreaMark);
            break;
        case STEP_AUTO_STRUCTURE:
        case STEP_LAYOUT_AS_IS:
        case STEP_LAYOUT_PROPORTIONAL:
        case STEP_LAYOUT_RELAYOUT:
        case STEP_KEEP_AS_IS:
        case STEP_KEEP_PROPORTIONAL:
        case STEP_KEEP_RELAYOUT:
            // Drops the copies together with the resizes made on top of them, so the edit count
            // starts again too.
            undoToMark(kClonePlanMark);
            relayoutEdits = 0;
            newPartition.space = 0;
            break;
        case STEP_LAYOUT_RESIZE:
        case STEP_KEEP_RESIZE:
            undoToMark(kNewPartitionMark);
            break;
        default:
            break;
    }
    // What the step shown again is to start from.
    switch (step) {
        case STEP_AUTO_SOURCE:
        case STEP_SOURCE:
            // The disks are to be chosen anew, so the consent to delete partitions given for the
            // former destination must not carry over.
            deletePartitions = 0;
            break;
        case STEP_AUTO_NONEMPTY:
        case STEP_AUTO_NONEMPTY_DYNAMIC:
        case STEP_NONEMPTY:
        case STEP_NONEMPTY_DYNAMIC:
            // With consent given the deletion was recorded, so it is undone first. The case then
            // runs on into the next one, because the geometry lies in front of the deletion and
            // goes after it.
            if (deletePartitions == 1)
                undoToMark(kDeletePartitionsMark);
            [[fallthrough]];
        case STEP_AUTO_DESTINATION:
        case STEP_DESTINATION:
            // The destination page chooses the disk again: the geometry taken for the disk
            // chosen before goes.
            if (diskPairRecorded)
                undoToMark(kDiskPairMark);
            diskPairRecorded = false;
            break;
        case STEP_CLONE_MODE:
            if (getApp() != nullptr)
                (void)getApp()->beginWaitCursor();
            da_rescan();
            if (getApp() != nullptr)
                (void)getApp()->endWaitCursor();
            // The disks were read again, so the pair counts as not recorded and is recorded afresh
            // when the destination is left.
            diskPairRecorded = false;
            break;
        default:
            // Going back to the second page of a cycle, the one for the free space, ends the
            // operation that the later pages were editing.
            if (cycleStart(step) >= 0 && step - cycleStart(step) == 1)
                set(da::DA_OP_END, 0);
            break;
    }
    return FXQDravoWizard::onBackStep(step);
}

// The control does not exist until the page has been built, in which case nothing is done. The
// early return when the state is already right matters because the update handler calls this
// repeatedly, and each change has the parent laid out again.
void FXQCloneWizard::showNote(FXQWizardStatic* note, bool shown) {
    if (note == nullptr || note->control() == nullptr)
        return;
    FXWindow* control = note->control();
    if (control->shown() == shown)
        return;
    if (shown)
        control->show();
    else
        control->hide();
    if (control->getParent() != nullptr)
        control->getParent()->recalc();
}

// Builds one line for each planned copy that keeps its exact content and size, with the reason,
// and returns an empty text when there is none. The frame names the current disk, space and
// partition because the loop moves them.
FXString FXQCloneWizard::unchangedCopiesText() {
    FXString text;
    if (!plan)
        return text;
    const FXQDaFrame frame(
        {da::DA_CURRENT_DISK, da::DA_CURRENT_SPACE, da::DA_CURRENT_PARTITION_ID});
    for (const FXQClonePlanEntry& e : plan->plan) {
        if (!e.unchanged || e.partitionId == 0)
            continue;
        set(da::DA_CURRENT_DISK, e.disk);
        set(da::DA_CURRENT_PARTITION_ID, e.partitionId);
        // Type and error belong to the partition made current just above, disk first and then
        // partition, so both have to be read before the selection moves on.
        const auto code = static_cast<uint32_t>(get(da::DA_OP_FS_TYPE));
        const Processor::String name = DaProcessor::SelectedFileSystemName(code);
        // Numbers in the plan count from 0 and the user sees them from 1: an entry with number 0
        // is shown as "Partition 1".
        FXString line;
        (void)line.format(u"Partition %u (", e.number + 1);
        line.append(FXString(name.getBuffer(), name.length()));
        // What the layer knows of the refusal: it read the file system and would not take it,
        // a driver knew the file system and refused it (the record keeps why), or nothing
        // knows the file system at all.
        const auto error = static_cast<uint32_t>(get(da::DA_SPACE_FS_ERROR));
        // Type 0 without an error means an unknown file system. Any error selects the branch with
        // the reason, whatever the type; a known type without an error is one this program can
        // copy but not resize.
        if (code == 0 && error == 0)
            line.append(
                u") is copied sector by sector, unchanged, and is not resized: this "
                u"program does not know its file system.");
        else if (error != 0) {
            // The refusal in the catalog's words (the record's own text where the catalog has
            // none).
            Processor::String reason;
            // The property carries a pointer to the text as an integer, hence the cast.
            DaProcessor::GetErrorText(
                reason, error, reinterpret_cast<const char16_t*>(get(da::DAV_PP_ERROR_TEXT)));
            const FXString words(reason.getBuffer(), reason.length());
            if (error == kUnsupportedVersionCode)
                line.append(
                    u") is copied sector by sector, unchanged, and is not resized: this "
                    u"program cannot resize a file system of this version or with these "
                    u"features (");
            else
                line.append(u") is copied sector by sector, unchanged, and is not resized (");
            line.append(words);
            line.append(u").");
        } else
            line.append(
                u") is copied sector by sector, unchanged, and is not resized: this "
                u"program cannot resize its file system.");
        // The line break goes between entries, so the text neither starts nor ends with one.
        if (!text.empty())
            text.append(u"\n");
        text.append(line);
    }
    if (!text.empty())
        text.append(u"\nThe space such a partition leaves on the new disk stays unallocated.");
    return text;
}

// Brings the notes of the page up to date before the base class takes its turn. enterPlan and
// enterReplan clear the error code, so a code found here was reported since the plan was last
// made.
void FXQCloneWizard::onStepShown(int32_t step) {
    const bool planError = callback && callback->lastErrorCode != 0;
    if (const int32_t start = cycleStart(step); start >= 0) {
        if (step == start)
            showNewPartition();
        else if (step == start + 1)
            showFreeSpace();
    }
    switch (step) {
        case STEP_AUTO_STRUCTURE:
        case STEP_LAYOUT_AS_IS:
        case STEP_LAYOUT_PROPORTIONAL:
        case STEP_KEEP_AS_IS:
        case STEP_KEEP_PROPORTIONAL:
            showNote(errorNote, planError);
            if (unchangedStructureNote != nullptr)
                unchangedStructureNote->setText(unchangedCopiesText());
            break;
        case STEP_SUMMARY:
        case STEP_AUTO_SUMMARY:
            if (unchangedSummaryNote != nullptr)
                unchangedSummaryNote->setText(unchangedCopiesText());
            break;
        case STEP_LAYOUT_RELAYOUT:
        case STEP_KEEP_RELAYOUT:
            // The row has no container until the page has been built. Once resizes exist, the
            // warning appears beside the Back button's page, since going back drops them.
            if (relayoutBackWarning != nullptr && relayoutBackWarning->container() != nullptr) {
                if (relayoutEdits != 0)
                    relayoutBackWarning->container()->show();
                else
                    relayoutBackWarning->container()->hide();
                relayoutBackWarning->container()->recalc();
            }
            showNote(relayoutErrorNote, planError);
            notifyPageChanged();
            break;
        default:
            break;
    }
    FXQDravoWizard::onStepShown(step);
}

// Enables Next according to the present selection and then passes on to the base class. The
// conditions match the checks of leaveStep, which still run when the step is left.
int32_t FXQCloneWizard::onUpdPageControl(FXObject* sender, int32_t step, void* data) {
    // The first four pages of a cycle have controls of their own to update; the size and label
    // pages go through the switch unmatched and on to the base class.
    if (const int32_t start = cycleStart(step); start >= 0 && step - start < 4) {
        updateNewPartitionControls(getPageOfStep(step));
        return FXQDravoWizard::onUpdPageControl(sender, step, data);
    }
    switch (step) {
        case STEP_AUTO_SOURCE:
        case STEP_SOURCE: {
            const uint64_t source = getSourceDisk();
            setNextEnabled(source != 0 && !isDiskEmpty(source));
            break;
        }
        case STEP_AUTO_DESTINATION:
        case STEP_DESTINATION: {
            const uint64_t destination = getTargetDisk();
            // 0 means that no destination is chosen, and the source itself is refused.
            setNextEnabled(destination > 0 && destination != getSourceDisk());
            break;
        }
        case STEP_AUTO_NONEMPTY:
        case STEP_AUTO_NONEMPTY_DYNAMIC:
        case STEP_NONEMPTY:
        case STEP_NONEMPTY_DYNAMIC:
            setNextEnabled(deletePartitions == 1);
            break;
        case STEP_LAYOUT_SELECTION:
        case STEP_KEEP_SELECTION: {
            const FXQBrowserItem* current = relayoutBrowser->getCurrentItem();
            const bool partition = current != nullptr && FXQDaBrowser::isPartitionItem(current);
            setNextEnabled(partition);
            showNote(selectPartitionNote, !partition);
            break;
        }
        default:
            break;
    }
    return FXQDravoWizard::onUpdPageControl(sender, step, data);
}

// Starts the recorded operations, provided that commitAllowed is set.
void FXQCloneWizard::onFinish() {
    if (!commitAllowed)
        return;
    hide();
    // The warning concerns copies whose partitions may change in size. The automatic mode scales
    // whatever movingMethod says, so cloneMode 0 with movingMethod 0 warns, while cloneMode 1 with
    // movingMethod 0 copies as is and does not. Declining ends here without a commit.
    if ((cloneMode == 0 || movingMethod != 0) && hasLinuxPartitions && !showLinuxWarning())
        return;
    // The callback is told about the two disks before the commit, because it is during the run
    // that errors reach it.
    if (callback) {
        callback->handleDeviceErrors = true;
        callback->sourceDisk = static_cast<uint32_t>(getSourceDisk());
        callback->destinationDisk = static_cast<uint32_t>(getTargetDisk());
        // A new layout or a wipe of the old disk comes after the copies in the same run: what
        // cannot be read from it then is lost for good, so it may not be skipped.
        callback->sourceReadsWhole = cloneMode == 1 && oldDiskUsage != 1;
    }
    commitAndReport(2366);
}

// Has to run before the wizard can be opened under the name "clone_bootable". The second argument
// of the maker is not used.
void FXQInstallCloneWizard() {
    FXQCVWizardMakers::add("clone_bootable", [](FXWindow* owner, int32_t) -> FXDialogBox* {
        return new FXQCloneWizard(owner);
    });
}
