/*
 * Runs one page of a wizard: the wizard's messages reach the page through a message map, and small
 * adapters turn them into virtual calls whose results go back as 1 or 0. The base page stores what
 * it is given at init and has neutral answers for the rest. The item-built page walks its chain of
 * items at init to create containers and controls, giving each control an id that encodes its item
 * and sub-item. Later control messages are decoded from that id, passed to the item to update its
 * variable, and reported to the page's target. Items must be set before init, because init builds
 * from them.
 */
#include "widgetlib/wizard/fxq_wizard_page.h"

#include <algorithm>

#include "toolkit/core/fx_error.h"
#include "toolkit/widgets/fx_matrix.h"
#include "toolkit/widgets/fx_vertical_frame.h"
#include "toolkit/window/fx_shell.h"
#include "widgetlib/wizard/fxq_wizard_items.h"

namespace {

// Composites start hidden in this toolkit; the parts built here are part of the page at once.
template <class Window>
Window* Shown(Window* window) {
    window->show();
    return window;
}

// These adapters answer the wizard itself. The item-built page names this class as its base below,
// so messages missing from its own map are looked up here.
const FXMapEntry FXQWizardPageMap[] = {
    FXMAPFUNC(SEL_COMMAND, FXQWizardDialog::ID_PAGE_INIT, FXQWizardPage::onMsgInit),
    FXMAPFUNC(SEL_COMMAND, FXQWizardDialog::ID_PAGE_DESTROY, FXQWizardPage::onMsgDestroy),
    FXMAPFUNC(SEL_COMMAND, ID_SHELL_HELP, FXQWizardPage::onMsgHelp),
    FXMAPFUNC(SEL_COMMAND, FXQWizardDialog::ID_NEXT, FXQWizardPage::onMsgNext),
    FXMAPFUNC(SEL_COMMAND, FXQWizardDialog::ID_BACK, FXQWizardPage::onMsgBack),
    FXMAPFUNC(SEL_COMMAND, ID_CANCEL, FXQWizardPage::onMsgCancel),
    FXMAPFUNC(SEL_COMMAND, FXQWizardDialog::ID_GET_TITLE, FXQWizardPage::onMsgGetTitle),
    FXMAPFUNC(SEL_COMMAND, FXQWizardDialog::ID_GET_DESCRIPTION, FXQWizardPage::onMsgGetDescription),
    FXMAPFUNC(SEL_COMMAND, FXQWizardDialog::ID_PAGE_ACTIVATE, FXQWizardPage::onMsgActivate),
    FXMAPFUNC(SEL_COMMAND, FXQWizardDialog::ID_PAGE_DEACTIVATE, FXQWizardPage::onMsgDeactivate),
};

// SEL_COMMAND and SEL_CHANGED from controls share one handler, which tells them apart by the
// selector's type. The ranges cover the ids that onCmdInit hands out, so a control given an id
// outside them would get no answer here.
const FXMapEntry FXQWizardChoosePageMap[] = {
    FXMAPFUNCS(SEL_COMMAND, FXQWizardChoosePage::ID_CONTROL_FIRST,
               FXQWizardChoosePage::ID_CONTROL_LAST, FXQWizardChoosePage::onCmdControl),
    FXMAPFUNCS(SEL_CHANGED, FXQWizardChoosePage::ID_CONTROL_FIRST,
               FXQWizardChoosePage::ID_CONTROL_LAST, FXQWizardChoosePage::onCmdControl),
    FXMAPFUNCS(SEL_UPDATE, FXQWizardChoosePage::ID_CONTROL_FIRST,
               FXQWizardChoosePage::ID_CONTROL_LAST, FXQWizardChoosePage::onUpdControl),
    FXMAPFUNCS(SEL_SELECTED, FXQWizardChoosePage::ID_CONTROL_FIRST,
               FXQWizardChoosePage::ID_CONTROL_LAST, FXQWizardChoosePage::onSelControl),
    FXMAPFUNCS(SEL_DESELECTED, FXQWizardChoosePage::ID_CONTROL_FIRST,
               FXQWizardChoosePage::ID_CONTROL_LAST, FXQWizardChoosePage::onDeselControl),
    FXMAPFUNC(SEL_CHANGED, 0, FXQWizardChoosePage::onChgRefresh),
};

// Layout of the page's top container: a one-column matrix, or a plain column for vertical
// pages.
constexpr uint32_t kTopMatrixOptions = 0x20C00;
constexpr uint32_t kTopColumnOptions = 0xC00;

// The item index and sub-item position a control's id stands for.
void DecodeId(FXSelector selector, int32_t& index, int32_t& position) {
    // The low byte of the offset is the item index and the next byte the position. An offset of
    // 0x0203 gives index 3 and position 2. Building an id must use the same layout.
    const uint32_t offset = FXSELID(selector) - FXQWizardChoosePage::ID_CONTROL_FIRST;
    index = static_cast<int32_t>(offset & 0xFF);
    position = static_cast<int32_t>((offset >> 8) & 0xFF);
}

}  // namespace

FXIMPLEMENT(FXQWizardPage, FXId, FXQWizardPageMap, ARRAYNUMBER(FXQWizardPageMap))
FXIMPLEMENT(FXQWizardChoosePage, FXQWizardPage, FXQWizardChoosePageMap,
            ARRAYNUMBER(FXQWizardChoosePageMap))

bool FXQWizardPage::onCmdInit(const FXQWizardDialog::PageInit& init) {
    // Help entries and containers need frame_, and notifications need target_ and idBase_, so a
    // derived page has to run this before using any of them. With a null wizard, app_ is left as
    // it was.
    wizard_ = init.wizard;
    pageId_ = init.pageId;
    frame_ = init.frame;
    target_ = init.target;
    idBase_ = init.idBase;
    flags_ = init.flags;
    if (wizard_ != nullptr) {
        app_ = wizard_->getApp();
    }
    return true;
}

void FXQWizardPage::onCmdDestroy() {}
// The defaults for help, next, back and cancel agree to the request. A derived page overrides one
// and returns false to have the sender receive 0.
bool FXQWizardPage::onCmdHelp() {
    return true;
}
bool FXQWizardPage::onCmdNext() {
    return true;
}
bool FXQWizardPage::onCmdBack() {
    return true;
}
bool FXQWizardPage::onCmdCancel() {
    return true;
}
// False means the page has no text of its own to offer; the caller's string is left untouched and
// the message returns 0.
bool FXQWizardPage::getTitle(FXString&) {
    return false;
}
bool FXQWizardPage::getDescription(FXString&) {
    return false;
}
void FXQWizardPage::onActivate() {}
void FXQWizardPage::onDeactivate() {}
void FXQWizardPage::setItems(FXQWizardBaseItem*) {}
void FXQWizardPage::setExtension(const std::shared_ptr<void>&) {}
void FXQWizardPage::setUserData(uintptr_t data) {
    userData_ = data;
}

void FXQWizardPage::addHelpEntry(int32_t key, FXWindow* window, const FXString& text) {
    // Before init there is no frame and so no shell to hold the entry. The entry is also dropped
    // silently when the frame's shell is not an FXShell.
    if (frame_ == nullptr) {
        return;
    }
    if (auto* shell = dynamic_cast<FXShell*>(frame_->getShell())) {
        shell->addHelpEntry(key, window, text);
    }
}

void FXQWizardPage::setHelpEntry(int32_t key, const FXString& text) {
    if (frame_ == nullptr) {
        return;
    }
    if (auto* shell = dynamic_cast<FXShell*>(frame_->getShell())) {
        shell->setHelpEntry(key, text);
    }
}

int32_t FXQWizardPage::onMsgInit(FXObject*, FXSelector, void* argument) {
    if (argument == nullptr) {
        return 0;
    }
    return onCmdInit(*static_cast<const FXQWizardDialog::PageInit*>(argument)) ? 1 : 0;
}

int32_t FXQWizardPage::onMsgDestroy(FXObject*, FXSelector, void*) {
    onCmdDestroy();
    return 1;
}

int32_t FXQWizardPage::onMsgHelp(FXObject*, FXSelector, void*) {
    return onCmdHelp() ? 1 : 0;
}

int32_t FXQWizardPage::onMsgNext(FXObject*, FXSelector, void*) {
    return onCmdNext() ? 1 : 0;
}

int32_t FXQWizardPage::onMsgBack(FXObject*, FXSelector, void*) {
    return onCmdBack() ? 1 : 0;
}

int32_t FXQWizardPage::onMsgCancel(FXObject*, FXSelector, void*) {
    return onCmdCancel() ? 1 : 0;
}

int32_t FXQWizardPage::onMsgGetTitle(FXObject*, FXSelector, void* argument) {
    // The conditional applies to the whole && expression, so a null argument gives 0 without
    // getTitle being asked.
    return argument != nullptr && getTitle(*static_cast<FXString*>(argument)) ? 1 : 0;
}

int32_t FXQWizardPage::onMsgGetDescription(FXObject*, FXSelector, void* argument) {
    return argument != nullptr && getDescription(*static_cast<FXString*>(argument)) ? 1 : 0;
}

int32_t FXQWizardPage::onMsgActivate(FXObject*, FXSelector, void*) {
    // Activation and deactivation answer 0 even when the page acted on them, so the result tells
    // the sender nothing about success.
    onActivate();
    return 0;
}

int32_t FXQWizardPage::onMsgDeactivate(FXObject*, FXSelector, void*) {
    onDeactivate();
    return 0;
}

// Keeps only a pointer and deletes nothing here; the chain has to outlive its use by the page.
void FXQWizardChoosePage::setItems(FXQWizardBaseItem* first) {
    items_ = first;
}

FXQWizardBaseItem* FXQWizardChoosePage::findItem(int32_t index) const {
    // Matches the index that onCmdInit stored. Items start at -1, so a decoded index, which is 0
    // to 255, finds nothing in a chain that has not been built.
    for (FXQWizardBaseItem* item = items_; item != nullptr; item = item->next()) {
        if (item->index() == index) {
            return item;
        }
    }
    return nullptr;
}

bool FXQWizardChoosePage::onCmdInit(const FXQWizardDialog::PageInit& init) {
    (void)FXQWizardPage::onCmdInit(init);
    // The base init has just set frame_, the parent of the top container. Its result can be
    // dropped because it returns true in all cases.
    FXComposite* top = nullptr;
    if ((init.flags & FXQWizardPageInfo::PAGE_VERTICAL) != 0) {
        top = Shown(new FXVerticalFrame(frame_, kTopColumnOptions, 0, 0, 0, 0, 5, 5, 0, 0, 4, 4));
    } else {
        top = Shown(new FXMatrix(frame_, 0, kTopMatrixOptions, 0, 0, 0, 0, 10, 10, 4, 4, 4, 4));
    }
    FXComposite* parent = top;
    FXWindow* initial = nullptr;
    int32_t index = 0;
    for (FXQWizardBaseItem* item = items_; item != nullptr; item = item->next(), ++index) {
        // Each control's id holds the item index and the sub-item position in one byte each,
        // inside the range this page serves: a chain past that would give two controls one id
        // (or ids nobody serves), so it is refused before any control is made.
        if (index > kMaxIndex) {
            fxerror("FXQWizardChoosePage::onCmdInit: page %d has more than %d items.\n", pageId_,
                    kMaxIndex + 1);
        }
        // Packers and end markers use up an index too: a packer followed by an ordinary item gives
        // them 0 and 1.
        item->setIndex(index);
        // An end marker goes straight back to the top container, however many packers were opened
        // before it, not one level up.
        if (item->kind() == FXQWizardItemsPacker::KIND_END) {
            parent = top;
            continue;
        }
        if (item->kind() != 0) {
            // Packers nest: the next one is created inside this container. If no container comes
            // back, the following items stay in the current parent.
            if (FXComposite* container = item->createFrame(parent)) {
                parent = container;
            }
            continue;
        }
        item->createLabel(parent);
        FXComposite* container = item->createFrame(parent);
        if (item->helpText() != nullptr) {
            addHelpEntry(static_cast<int32_t>(ID_CONTROL_FIRST) + index, container,
                         FXString(item->helpText()));
        }
        // The highest given position must be known before any automatic one is assigned, hence the
        // separate pass. Automatic sub-items hold -1 and cannot raise the starting 0.
        int32_t highest = 0;
        for (FXQWizardBaseSubitem* sub = item->firstSubitem(); sub != nullptr; sub = sub->next()) {
            highest = std::max(highest, sub->position());
        }
        for (FXQWizardBaseSubitem* sub = item->firstSubitem(); sub != nullptr; sub = sub->next()) {
            // A sub-item without a variable of its own shares the item's, as the choices of a
            // radio group do. The pointer is stored in the sub-item, so it remains set if the page
            // is built again.
            if (sub->value() == nullptr) {
                sub->setValue(item->value());
            }
            if (sub->position() == FXQWizardBaseSubitem::kAutoPosition) {
                // Automatic positions count down from below the largest given one.
                sub->setPosition(49 - highest);
                ++highest;
            }
            const uint32_t id = controlId(index, sub->position());
            // Tested after automatic numbering so that both kinds are covered. A given position of
            // 50, for example, would turn the first automatic one into -1.
            if (sub->position() < 0 || sub->position() > kMaxPosition || id > ID_CONTROL_LAST) {
                fxerror(
                    "FXQWizardChoosePage::onCmdInit: position %d of item %d of page %d gives "
                    "no control id of its own.\n",
                    sub->position(), index, pageId_);
            }
            // The control's parent is whatever createLabel returns: a new row when there is a
            // label, otherwise the container. Passing this page as target with the id is what
            // brings the control's messages back to the handlers below.
            FXComposite* p = sub->createLabel(container);
            sub->createControl(p, this, id);
            if (sub->helpText() != nullptr && sub->control() != nullptr) {
                addHelpEntry(static_cast<int32_t>(id), sub->control(), FXString(sub->helpText()));
            }
            // If several sub-items qualify, the last in page order wins. The mark is set on its
            // control only after the whole page is built.
            if (sub->control() != nullptr && sub->isInitial(item->value())) {
                initial = sub->control();
            }
        }
        item->finishFrame(container);
    }
    if (initial != nullptr) {
        initial->setInitial(true);
    }
    return true;
}

void FXQWizardChoosePage::onCmdDestroy() {
    // Only the sub-items are released; the items and the chain itself stay in place.
    for (FXQWizardBaseItem* item = items_; item != nullptr; item = item->next()) {
        for (FXQWizardBaseSubitem* sub = item->firstSubitem(); sub != nullptr; sub = sub->next()) {
            sub->release();
        }
    }
}

bool FXQWizardChoosePage::onCmdNext() {
    // Stops at the first item that fails, so later items are not validated. An empty chain passes.
    for (FXQWizardBaseItem* item = items_; item != nullptr; item = item->next()) {
        if (!item->validate()) {
            return false;
        }
    }
    return true;
}

void FXQWizardChoosePage::onActivate() {
    for (FXQWizardBaseItem* item = items_; item != nullptr; item = item->next()) {
        // Each item is activated before its variables are pushed into its controls. onChgRefresh
        // runs this same sequence on a page that is already showing.
        item->activate();
        item->update();
    }
}

// A kept page's frame survives the leave: its controls stay bound to the variables, so that
// what the user changes on a later visit still reaches them.
void FXQWizardChoosePage::onDeactivate() {
    if ((flags_ & FXQWizardPageInfo::PAGE_KEEP) != 0) {
        return;
    }
    for (FXQWizardBaseItem* item = items_; item != nullptr; item = item->next()) {
        item->deactivate();
    }
}

void FXQWizardChoosePage::updateAll() {
    // Refreshes all items, not just the one that changed, because others may depend on the same
    // variable, such as a description showing the name of the chosen position.
    for (FXQWizardBaseItem* item = items_; item != nullptr; item = item->next()) {
        item->update();
    }
}

int32_t FXQWizardChoosePage::notify(uint32_t type, void* data) {
    // Without a target the answer is 0, the same as a target that did not handle the message, so
    // callers need no separate test.
    if (target_ == nullptr) {
        return 0;
    }
    return target_->handle(this, FXSEL(type, static_cast<uint32_t>(idBase_)), data);
}

int32_t FXQWizardChoosePage::onCmdControl(FXObject*, FXSelector selector, void* argument) {
    int32_t index = 0;
    int32_t position = 0;
    DecodeId(selector, index, position);
    FXQWizardBaseItem* item = findItem(index);
    if (item == nullptr) {
        return 0;
    }
    (void)notify(SEL_CHANGED, item);
    // The target has already had SEL_CHANGED at this point, while the variable still held its old
    // value. SEL_COMMAND follows only if the item reports a real change.
    const bool changed = FXSELTYPE(selector) == SEL_COMMAND ? item->onCommand(position, argument)
                                                            : item->onChanged(position, argument);
    if (!changed) {
        return 0;
    }
    // The target's answer decides on the refresh: 0, or no target, leaves the other controls as
    // they are.
    if (notify(SEL_COMMAND, item) == 0) {
        return 0;
    }
    updateAll();
    return 1;
}

// A selection change goes the way of a command; the wizard hears of it after the change and
// its answer does not matter.
int32_t FXQWizardChoosePage::onSelectionControl(FXSelector selector, void* argument,
                                                bool selected) {
    // Unlike a command, this sends no notice beforehand and does not call updateAll, so other
    // controls on the same variable are not refreshed from here.
    int32_t index = 0;
    int32_t position = 0;
    DecodeId(selector, index, position);
    if (FXQWizardBaseItem* item = findItem(index)) {
        const bool changed = selected ? item->onSelected(position, argument)
                                      : item->onDeselected(position, argument);
        if (changed) {
            (void)notify(selected ? SEL_SELECTED : SEL_DESELECTED, item);
        }
    }
    return 1;
}

int32_t FXQWizardChoosePage::onSelControl(FXObject*, FXSelector selector, void* argument) {
    return onSelectionControl(selector, argument, true);
}

int32_t FXQWizardChoosePage::onDeselControl(FXObject*, FXSelector selector, void* argument) {
    return onSelectionControl(selector, argument, false);
}

int32_t FXQWizardChoosePage::onUpdControl(FXObject*, FXSelector selector, void*) {
    int32_t index = 0;
    int32_t position = 0;
    DecodeId(selector, index, position);
    FXQWizardBaseItem* item = findItem(index);
    FXQWizardBaseSubitem* sub = item != nullptr ? item->findSubitem(position) : nullptr;
    // An id that matches no sub-item counts as handled, and the target is not asked.
    if (sub == nullptr) {
        return 1;
    }
    // The target receives the sub-item here, whereas the other notifications pass the item, so it
    // must pick the type of the data by the message type.
    return notify(SEL_UPDATE, sub) != 0 ? 1 : 0;
}

int32_t FXQWizardChoosePage::onChgRefresh(FXObject*, FXSelector, void*) {
    onActivate();
    return 1;
}
