/*
 * Shows the items of a browser as groups of display objects under one container, and keeps focus
 * and sorting in step with the model. A refresh enters through sendUpdate, which settles the root
 * item, rebuilds the groups through fillItems and addItem when needed, and then brings the focus
 * to the browser's current item. Overrides of the virtual defaults shape grouping, recursion,
 * comparison and item creation. The focus is a borrowed pointer into the display tree, so code
 * that deletes display objects must clear it first. Selections go to the browser, and the focus
 * follows at a later refresh.
 */
#include "widgetlib/browserview/fxq_browser_view.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/menu/fx_menu_pane.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/browser/fxq_browser_item.h"
#include "widgetlib/browserview/fxq_stable_sort.h"

namespace {

// A flag of the window word that the view sets and nothing in it reads.
constexpr uint32_t kFlagReserved = 0x8000;
// The help query's id.
constexpr uint32_t kQueryHelp = 31;
// Flags of the context menu's fill: the item's commands and the view's.
constexpr uint32_t kContextMenuFlags = 3;

const FXMapEntry FXQBrowserViewMap[] = {
    FXMAPFUNC(SEL_FOCUS_IN, 0, FXQBrowserView::onFocusIn),
    FXMAPFUNC(SEL_FOCUS_OUT, 0, FXQBrowserView::onFocusOut),
    FXMAPFUNC(SEL_LEFT_BUTTON_PRESS, 0, FXQBrowserView::onLeftBtnPress),
    FXMAPFUNC(SEL_RIGHT_BUTTON_RELEASE, 0, FXQBrowserView::onRightBtnRelease),
    FXMAPFUNC(SEL_CLICKED, 0, FXQBrowserView::onClicked),
    FXMAPFUNC(SEL_DOUBLE_CLICKED, 0, FXQBrowserView::onDoubleClicked),
    FXMAPFUNC(SEL_UPDATE, ID_QUERY_TIP, FXQBrowserView::onQueryTip),
    FXMAPFUNC(SEL_UPDATE, kQueryHelp, FXQBrowserView::onQueryHelp),
    FXMAPFUNC(SEL_COMMAND, ID_CONTEXT_MENU, FXQBrowserView::onCmdContextMenu),
    FXMAPFUNC(SEL_COMMAND, FXQBrowserView::ID_TOGGLE_CHECK, FXQBrowserView::onCmdToggleCheck),
    FXMAPFUNC(SEL_COMMAND, FXQBrowserView::ID_TOGGLE_GROUP_CHECK,
              FXQBrowserView::onCmdToggleGroupCheck),
    FXMAPFUNC(SEL_COMMAND, FXQBrowserView::ID_ITEM_CHECKED, FXQBrowserView::onCmdItemChecked),
    FXMAPFUNC(SEL_COMMAND, FXQBrowserView::ID_ITEM_UNCHECKED, FXQBrowserView::onCmdItemUnchecked),
    FXMAPFUNC(SEL_COMMAND, FXQBrowserView::ID_GROUP_CHECKED, FXQBrowserView::onCmdGroupChecked),
    FXMAPFUNC(SEL_COMMAND, FXQBrowserView::ID_GROUP_UNCHECKED, FXQBrowserView::onCmdGroupUnchecked),
    FXMAPFUNC(SEL_COMMAND, FXQBrowserView::ID_ACTIVATE_ITEM, FXQBrowserView::onCmdActivateItem),
    FXMAPFUNC(SEL_COMMAND, FXQBrowserView::ID_ACTIVATE_GROUP, FXQBrowserView::onCmdActivateGroup),
    FXMAPFUNC(SEL_VERIFY, FXQDocument::ID_REFRESH, FXQBrowserView::onItemChanged),
    FXMAPFUNC(SEL_DESELECTED, FXQDocument::ID_REFRESH, FXQBrowserView::onItemUnset),
    FXMAPFUNC(SEL_SELECTED, FXQDocument::ID_REFRESH, FXQBrowserView::onItemSet),
    FXMAPFUNC(SEL_INSERTED, FXQDocument::ID_REFRESH, FXQBrowserView::onItemInserted),
    FXMAPFUNC(SEL_DELETED, FXQDocument::ID_REFRESH, FXQBrowserView::onItemDeleted),
};

void* AsData(const void* pointer) {
    return const_cast<void*>(pointer);
}

}  // namespace

FXIMPLEMENT(FXQBrowserView, FXQContainerWindow, FXQBrowserViewMap, ARRAYNUMBER(FXQBrowserViewMap))

// ---- iterator ----

FXQBrowserView::iterator::iterator(const FXQContainer* root, size_t group, size_t item)
    : end_(false), root_(root), group_(group), item_(item) {
    // The given position may name an empty or finished group, so it is moved at once to a real
    // item or to the end.
    settleForward();
}

// Keeps the iterator's rule that it stands on an existing item or is marked as ended. With groups
// of 2, 0 and 3 items, position (0, 2) moves past the empty group to (2, 0).
void FXQBrowserView::iterator::settleForward() {
    while (group_ < root_->numChildren() &&
           item_ >= static_cast<const FXQContainer*>(root_->childAt(group_))->numChildren()) {
        ++group_;
        item_ = 0;
    }
    if (group_ >= root_->numChildren()) {
        end_ = true;
    }
}

FXQBrowserViewItem* FXQBrowserView::iterator::operator*() const {
    if (end_) {
        return nullptr;
    }
    const auto* group = static_cast<const FXQContainer*>(root_->childAt(group_));
    return static_cast<FXQBrowserViewItem*>(group->childAt(item_));
}

FXQBrowserView::iterator& FXQBrowserView::iterator::operator++() {
    if (!end_) {
        ++item_;
        settleForward();
    }
    return *this;
}

FXQBrowserView::iterator& FXQBrowserView::iterator::operator--() {
    if (root_ == nullptr) {
        return *this;
    }
    // The end counts as lying after the last group, so stepping back from it reaches the last
    // item. With groups of 2, 0 and 3 items, (2, 0) steps back to (0, 1); from the first item the
    // result is the end.
    size_t group = end_ ? root_->numChildren() : group_;
    if (!end_ && item_ > 0) {
        --item_;
        return *this;
    }
    // The last item of the nearest non-empty group before this one.
    while (group > 0) {
        --group;
        const auto* g = static_cast<const FXQContainer*>(root_->childAt(group));
        if (g->numChildren() > 0) {
            end_ = false;
            group_ = group;
            item_ = g->numChildren() - 1;
            return *this;
        }
    }
    end_ = true;
    return *this;
}

bool FXQBrowserView::iterator::operator==(const iterator& other) const {
    if (end_ || other.end_) {
        return end_ == other.end_;
    }
    return group_ == other.group_ && item_ == other.item_;
}

// ---- construction ----

FXQBrowserView::FXQBrowserView() = default;

FXQBrowserView::FXQBrowserView(FXComposite* parent, const Processor::ObjectRef<FXQBrowser>& model,
                               uint32_t options)
    : FXQContainerWindow(parent, options), browser(model) {
    setFlags(FLAG_ENABLED | FLAG_RECALC | kFlagReserved | FLAG_SELF_UPDATE);
}

FXQBrowserView::~FXQBrowserView() {
    // A view deleted without being destroyed first leaves its browser all the same, so that
    // the browser never notifies a deleted view.
    if (browser && browser->hasView(this)) {
        (void)browser->handle(this, FXSEL(SEL_DESTROY, 0), nullptr);
    }
    delete contextMenu;
    contextMenu = nullptr;
    delete rootItem;
    rootItem = nullptr;
    focus = nullptr;
    // The groups and items go with the container window; they must not see a focus or a
    // browser any more.
    clearItems();
    browser.Reset();
}

void FXQBrowserView::create() {
    if (isCreated()) {
        return;
    }
    FXQContainerWindow::create();
    // The window is created before the browser learns of the view, so a message sent during
    // registration finds it ready. The isCreated guard above keeps a second call from registering
    // again.
    if (browser) {
        (void)browser->handle(this, FXSEL(SEL_CREATE, 0), nullptr);
    }
}

void FXQBrowserView::destroy() {
    if (isCreated()) {
        // The view leaves the browser before its window goes, the reverse of create, so that
        // notices do not reach a half-destroyed view.
        if (browser) {
            (void)browser->handle(this, FXSEL(SEL_DESTROY, 0), nullptr);
        }
        if (contextMenu != nullptr) {
            contextMenu->destroy();
        }
    }
    FXQContainerWindow::destroy();
}

void FXQBrowserView::resize(int32_t w, int32_t h) {
    if (w != getWidth() || h != getHeight()) {
        setFlags(FLAG_RECALC);
    }
    FXQContainerWindow::resize(w, h);
}

bool FXQBrowserView::canFocus() const {
    return true;
}

void FXQBrowserView::position(int32_t x, int32_t y, int32_t w, int32_t h) {
    // A pure move keeps the layout; a new width or height needs a fresh one.
    if (w != getWidth() || h != getHeight()) {
        setFlags(FLAG_RECALC);
    }
    FXQContainerWindow::position(x, y, w, h);
}

void FXQBrowserView::recalc() {
    FXWindow::recalc();
}

// ---- rebuild and follow-up ----

void FXQBrowserView::sendUpdate(uint32_t mask) {
    if (!browser) {
        return;
    }
    // While the application runs work on its worker thread (a plan, a rescan), that work owns
    // the model the browser reads: the refresh waits for a pass after the worker has finished.
    const auto* application = dynamic_cast<const FXQuelmarApp*>(getApp());
    if (application != nullptr && application->busyWorkerCount() != 0) {
        addPendingRefresh(mask);
        return;
    }
    // The root is settled first because a new root forces a rebuild even when the mask does not
    // ask for one.
    const bool changed = setRootItem(getRootItem());
    if (changed || (mask & BROWSERVIEW_REFRESH_REBUILD) != 0) {
        std::unique_ptr<FXQBrowserItem> keep;
        // clearItems deletes the display objects, so the focused item is cloned to be searched for
        // by equality afterwards.
        if (const FXQBrowserItem* focused = getFocusedItem()) {
            keep.reset(focused->clone());
        }
        clearItems();
        getApp()->beginWaitCursor();
        fillItems(rootItem, isRecursive());
        // addItem has just loaded and refreshed the new items, so the later step for the focused
        // object's data would repeat that work.
        mask &= ~BROWSERVIEW_REFRESH_CURRENT_DATA;
        if (focus == nullptr && !(begin() == end())) {
            // findItem looks through items and not through group keys, so a focused group is lost
            // here unless an item equals its key. The focus then falls to the first item, as it
            // does when the old item is gone.
            const iterator kept = keep ? findItem(keep.get()) : end();
            focus = kept == end() ? *begin() : *kept;
        }
        keep.reset();
        root.create();
        // The focus was chosen before the sort, so a fallback is the first item in the browser's
        // order and need not be the first one shown afterwards.
        if (isAutoSort()) {
            sortItems();
        }
        getApp()->endWaitCursor();
        update();
    }
    if ((mask & BROWSERVIEW_REFRESH_CURRENT) != 0) {
        const FXQBrowserItem* current = browser->getCurrentItem();
        // Without a current item the focus stays where it is; an equal item is left alone so that
        // the view does not scroll or repaint for nothing.
        if (current != nullptr) {
            const FXQBrowserItem* focused = getFocusedItem();
            if (focused == nullptr || !focused->isEqual(current)) {
                focusItem(current);
            }
        }
    }
    if ((mask & BROWSERVIEW_REFRESH_CURRENT_DATA) != 0 && focus != nullptr) {
        if (focus->isLeaf()) {
            updateItem(static_cast<FXQBrowserViewItem*>(focus));
        } else {
            updateGroup(static_cast<FXQBrowserViewGroup*>(focus));
        }
        update();
    }
}

const FXQBrowserItem* FXQBrowserView::getRootItem() {
    if (!browser) {
        return nullptr;
    }
    // Without BROWSERVIEW_ITEMFOLDER the view lists the current folder. With it, a current item
    // that is a folder is listed itself, and for another item such as "/a/f" the folder "/a" that
    // holds it.
    if ((getOptions() & BROWSERVIEW_ITEMFOLDER) == 0) {
        return browser->getCurrentFolder();
    }
    const FXQBrowserItem* current = browser->getCurrentItem();
    if (current == nullptr || current->isFolder()) {
        return current;
    }
    // getParent returns an item that must be deleted, so the member keeps it alive for the caller;
    // the pointer holds until a later call replaces it. An item without a parent falls back to the
    // browser's root.
    parentOfCurrent.reset(current->getParent());
    return parentOfCurrent ? parentOfCurrent.get() : browser->getRoot();
}

bool FXQBrowserView::setRootItem(const FXQBrowserItem* item) {
    // An equal root is kept and reported as unchanged. This also covers being given rootItem
    // itself, which the delete below would otherwise free before it is cloned.
    if (rootItem != nullptr && item != nullptr && rootItem->isEqual(item)) {
        return false;
    }
    const bool had = rootItem != nullptr;
    delete rootItem;
    rootItem = item != nullptr ? item->clone() : nullptr;
    return item != nullptr || had;
}

void FXQBrowserView::replaceRootItem(const FXQBrowserItem* item) {
    // Takes an equal item too. The old root is deleted before the new one is cloned, so item must
    // not be rootItem itself.
    delete rootItem;
    rootItem = item != nullptr ? item->clone() : nullptr;
}

void FXQBrowserView::clearItems() {
    // The focus points into the tree about to be deleted. The loop ends because a deleted child
    // takes itself out of root's list, which makes the next one child 0.
    focus = nullptr;
    while (root.numChildren() > 0) {
        delete root.childAt(0);
    }
}

// Walks depth first: an accepted child is added, and then its own children if the view is
// recursive. onNoItems is called for each parent that yielded no item directly, even when deeper
// levels did.
void FXQBrowserView::fillItems(const FXQBrowserItem* parentItem, bool recursive) {
    bool added = false;
    std::unique_ptr<FXQBrowser::iterator> it(browser->createIterator(parentItem, 1));
    if (it) {
        for (; it->isValid(); it->next()) {
            const FXQBrowserItem* child = it->current();
            if (child == nullptr) {
                continue;
            }
            if (acceptItem(child)) {
                (void)addItem(child->clone());
                added = true;
            }
            // A folder that acceptItem refuses is still entered if the browser shows it. Grouping
            // by key relies on this: the folders drop out as items while their contents are
            // listed.
            if (recursive && child->isFolder() && browser->isItemShown(child)) {
                fillItems(child, true);
            }
        }
    }
    if (!added) {
        (void)onNoItems(parentItem);
    }
}

FXQBrowserViewItem* FXQBrowserView::addItem(FXQBrowserItem* item) {
    FXQBrowserViewGroup* group = nullptr;
    int32_t id = BROWSERVIEW_SINGLE_GROUP;
    if (groupsByKey()) {
        // This key serves the comparison and is freed at the end of the block; createGroup asks
        // groupKeyOf for another one to give to the group. An item without a key matches no group
        // and so starts a new one.
        const std::unique_ptr<FXQBrowserItem> key(groupKeyOf(item));
        if (key) {
            for (size_t i = 0; i < numGroups() && group == nullptr; ++i) {
                FXQBrowserViewGroup* g = groupAt(i);
                if (g->getKey() != nullptr && g->getKey()->isEqual(key.get())) {
                    group = g;
                }
            }
        }
    } else {
        // Outside key grouping the id decides, and with isSingleGroup the items share
        // BROWSERVIEW_SINGLE_GROUP without groupIdOf being asked.
        if (!isSingleGroup()) {
            id = groupIdOf(item);
        }
        for (size_t i = 0; i < numGroups() && group == nullptr; ++i) {
            if (groupAt(i)->getGroupId() == id) {
                group = groupAt(i);
            }
        }
    }
    if (group == nullptr) {
        group = createGroup(id, item);
        addGroup(group);
    }
    FXQBrowserViewItem* made = createItem(group, item);
    // An override may decline to make an item by returning null; the group found or created stays.
    if (made != nullptr) {
        updateItem(made);
    }
    recalc();
    return made;
}

// ---- virtual defaults ----

bool FXQBrowserView::fillContextMenu(FXMenuPane* menu, const FXQBrowserItem* item, uint32_t) {
    return browser->fillContextMenu(menu, AsData(item));
}

bool FXQBrowserView::isItemSelected(const FXQBrowserItem* item) {
    return browser->isItemSelected(item);
}

bool FXQBrowserView::isSelected(const FXQBrowserViewItem* item) {
    return isItemSelected(item->getItem());
}

bool FXQBrowserView::isItemEnabled(const FXQBrowserItem* item) {
    // A read-only view reports its items as enabled without asking the browser.
    return (getOptions() & BROWSERVIEW_READONLY) != 0 || browser->isItemEnabled(item);
}

bool FXQBrowserView::isEnabled(const FXQBrowserViewItem* item) {
    return isItemEnabled(item->getItem());
}

bool FXQBrowserView::isItemFocused(const FXQBrowserItem* item) {
    const FXQBrowserItem* focused = getFocusedItem();
    // The window itself must have the keyboard focus too, and a read-only view reports no item as
    // focused.
    return hasFocus() && focused != nullptr && focused->isEqual(item) &&
           (getOptions() & BROWSERVIEW_READONLY) == 0;
}

bool FXQBrowserView::isFocused(const FXQBrowserViewItem* item) {
    return isItemFocused(item->getItem());
}

int32_t FXQBrowserView::getItemCheck(const FXQBrowserItem* item) {
    return browser->getItemCheck(item);
}

int32_t FXQBrowserView::getCheck(const FXQBrowserViewItem* item) {
    return getItemCheck(item->getItem());
}

void FXQBrowserView::makeVisible(FXQTerminal* object) {
    if (object == nullptr) {
        return;
    }
    FXQRect r{0, 0, object->getWidth(), object->getHeight()};
    object->rectToView(r);
    int32_t vw = getViewportWidth();
    if (vertical != nullptr && vertical->shown()) {
        vw -= vertical->getWidth();
    }
    int32_t vh = getViewportHeight();
    if (horizontal != nullptr && horizontal->shown()) {
        vh -= horizontal->getHeight();
    }
    int32_t px = pos_x;
    int32_t py = pos_y;
    int32_t rx = r.x;
    int32_t ry = r.y;
    // The far edge is corrected first and the near edge second, so an object too big for the view
    // shows its start. In a width of 100, an object at 10 with width 150 gives d = -60 and rx =
    // -50; the next step adds 50 back, so the total shift is -10 and its left edge lands at 0.
    if (rx + r.w >= vw) {
        const int32_t d = vw - rx - r.w;
        rx += d;
        px += d;
    }
    if (rx <= 0) {
        px -= rx;
    }
    if (ry + r.h >= vh) {
        const int32_t d = vh - ry - r.h;
        ry += d;
        py += d;
    }
    if (ry <= 0) {
        py -= ry;
    }
    setPosition(px, py);
}

void FXQBrowserView::recalcItems(bool all) {
    FXWindow::recalc();
    if (!all) {
        return;
    }
    for (size_t i = 0; i < numGroups(); ++i) {
        groupAt(i)->markLayout();
    }
    setFlags(FLAG_RECALC);
}

bool FXQBrowserView::isRecursive() {
    return false;
}

bool FXQBrowserView::groupsByKey() {
    return false;
}

bool FXQBrowserView::isSingleGroup() {
    return false;
}

// With this default, items land in one group although isSingleGroup says false.
int32_t FXQBrowserView::groupIdOf(const FXQBrowserItem*) {
    return BROWSERVIEW_SINGLE_GROUP;
}

// The caller owns the key an override returns: addItem frees the one it compares with, and
// createGroup passes one on to the new group.
FXQBrowserItem* FXQBrowserView::groupKeyOf(const FXQBrowserItem*) {
    return nullptr;
}

FXQBrowserViewGroup* FXQBrowserView::createGroup(int32_t groupId, const FXQBrowserItem* item) {
    return new FXQBrowserViewGroup(this, groupId, item != nullptr ? groupKeyOf(item) : nullptr);
}

void FXQBrowserView::addGroup(FXQBrowserViewGroup* group) {
    updateGroup(group);
}

bool FXQBrowserView::onNoItems(const FXQBrowserItem*) {
    return false;
}

FXQBrowserViewItem* FXQBrowserView::createItem(FXQBrowserViewGroup* group, FXQBrowserItem* item) {
    return new FXQBrowserViewItem(group, item);
}

void FXQBrowserView::updateItem(FXQBrowserViewItem* item) {
    if (item->getItem() != nullptr) {
        (void)browser->loadItemDetails(item->getItem());
    }
    item->refresh();
}

void FXQBrowserView::updateGroup(FXQBrowserViewGroup* group) {
    if (group->getKey() != nullptr) {
        (void)browser->loadItemDetails(group->getKey());
    }
    group->refresh();
}

bool FXQBrowserView::acceptItem(const FXQBrowserItem* item) {
    // When items are grouped by key, folders are not listed as items, whatever the browser says
    // about showing them.
    if (groupsByKey() && item->isFolder()) {
        return false;
    }
    return browser->isItemShown(item);
}

void FXQBrowserView::selectItem(const FXQBrowserItem* item, uint32_t mode, uint32_t state) {
    (void)browser->selectItem(item, mode, state, true);
    if ((getOptions() & BROWSERVIEW_FOLLOWFOLDER) != 0 && item != nullptr && item->isFolder()) {
        browser->setCurrentFolder(item, true);
    }
    const FXQBrowserItem* current = browser->getCurrentItem();
    const FXQBrowserItem* focused = getFocusedItem();
    // The first test catches one of the two being null, so isEqual in the second gets two real
    // items. A mismatch is queued, and sendUpdate then moves the focus to the current item.
    if ((current == nullptr) != (focused == nullptr) ||
        (current != nullptr && !current->isEqual(focused))) {
        addPendingRefresh(BROWSERVIEW_REFRESH_CURRENT);
    }
}

FXMenuPane* FXQBrowserView::createContextMenu(const FXQBrowserItem* item) {
    // The view keeps one context menu at a time, so a pointer returned earlier dies with the next
    // call. If the fill returns false, the fresh menu is deleted and the answer is null.
    if (contextMenu != nullptr) {
        contextMenu->destroy();
        delete contextMenu;
        contextMenu = nullptr;
    }
    contextMenu = new FXMenuPane(this);
    if (!fillContextMenu(contextMenu, item, kContextMenuFlags)) {
        delete contextMenu;
        contextMenu = nullptr;
    }
    return contextMenu;
}

int32_t FXQBrowserView::compareItems(FXQTerminal*, FXQTerminal*, int32_t) {
    return 0;
}

int32_t FXQBrowserView::compareGroups(FXQBrowserViewGroup*, FXQBrowserViewGroup*) {
    return 0;
}

bool FXQBrowserView::isAutoSort() {
    return false;
}

void FXQBrowserView::moveFocusTo(FXQTerminal* object) {
    repaintObject(focus);
    if (object != nullptr) {
        // With a layout pending, the object's position may be out of date, so scrolling is put off
        // by setting a flag.
        if ((flags() & (FLAG_DIRTY | FLAG_RECALC)) != 0) {
            viewFlags |= BROWSERVIEW_SHOW_FOCUS;
        } else {
            makeVisible(object);
        }
        repaintObject(object);
    }
    focus = object;
}

void FXQBrowserView::focusItem(const FXQBrowserItem* item) {
    // An item that is not shown gives null, which clears the focus.
    moveFocusTo(findObject(item));
}

void FXQBrowserView::selectObject(FXQTerminal* object, uint32_t mode, uint32_t state) {
    if (object != nullptr && object->isLeaf()) {
        selectItem(static_cast<FXQBrowserViewItem*>(object)->getItem(), mode, state);
        return;
    }
    // Unlike this path, selectItem leaves moving the focus to a later refresh. A group without a
    // key has nothing the browser could select, so the focus moves here directly; a null object
    // clears it.
    auto* group = static_cast<FXQBrowserViewGroup*>(object);
    if (group != nullptr && group->getKey() != nullptr) {
        selectItem(group->getKey(), mode, state);
        return;
    }
    moveFocusTo(object);
}

FXQBrowserItem* FXQBrowserView::itemOf(const FXQTerminal* object) const {
    if (object == nullptr) {
        return nullptr;
    }
    // The casts rest on the tree's shape: leaves are items, and the other objects are groups.
    if (object->isLeaf()) {
        return static_cast<const FXQBrowserViewItem*>(object)->getItem();
    }
    return static_cast<const FXQBrowserViewGroup*>(object)->getKey();
}

// ---- lookups ----

FXQBrowserItem* FXQBrowserView::getFocusedItem() const {
    return itemOf(focus);
}

FXQBrowserViewGroup* FXQBrowserView::getFocusedGroup() const {
    if (focus == nullptr) {
        return nullptr;
    }
    if (!focus->isLeaf()) {
        return static_cast<FXQBrowserViewGroup*>(focus);
    }
    return static_cast<FXQBrowserViewGroup*>(focus->getParent());
}

FXQBrowserItem* FXQBrowserView::itemAt(int32_t x, int32_t y) {
    return itemOf(findItemAt(x, y));
}

FXQTerminal* FXQBrowserView::findObject(const FXQBrowserItem* item) const {
    if (item == nullptr) {
        return nullptr;
    }
    // Items are searched before group keys, so an item wins over a group whose key equals it.
    const iterator found = findItem(item);
    if (!(found == end())) {
        return *found;
    }
    for (size_t i = 0; i < numGroups(); ++i) {
        FXQBrowserViewGroup* group = groupAt(i);
        if (group->getKey() != nullptr && group->getKey()->isEqual(item)) {
            return group;
        }
    }
    return nullptr;
}

FXQBrowserViewGroup* FXQBrowserView::groupAt(size_t index) const {
    return static_cast<FXQBrowserViewGroup*>(root.childAt(index));
}

bool FXQBrowserView::holds(const FXQTerminal* object, const FXQTerminal* part) {
    // An object counts as holding itself, and a null part is held by nothing.
    for (const FXQTerminal* t = part; t != nullptr; t = t->getParent()) {
        if (t == object) {
            return true;
        }
    }
    return false;
}

bool FXQBrowserView::holdsFocus(const FXQTerminal* object) const {
    return holds(object, focus);
}

void FXQBrowserView::repaintObject(FXQTerminal* object) {
    if (object != nullptr) {
        object->update();
    }
}

void FXQBrowserView::sortStarting() {}

void FXQBrowserView::sortEnded() {}

void FXQBrowserView::sortItems() {
    sortStarting();
    FXQStableMergeSort(root.childList(), [this](FXQTerminal* a, FXQTerminal* b) {
        return compareGroups(static_cast<FXQBrowserViewGroup*>(a),
                             static_cast<FXQBrowserViewGroup*>(b)) < 0;
    });
    for (size_t i = 0; i < numGroups(); ++i) {
        sortGroupItems(groupAt(i));
    }
    sortEnded();
    recalcItems(true);
}

void FXQBrowserView::sortGroupItems(FXQBrowserViewGroup* group) {
    FXQStableMergeSort(static_cast<FXQContainer&>(*group).childList(),
                       [this](FXQTerminal* a, FXQTerminal* b) {
                           // The test is for equality and not for sign, so compareItems must
                           // answer -1, 0 or 1 and no larger step. With sortOrder 1 an answer of
                           // -1 puts a before b; with sortOrder -1 an answer of 1 does.
                           return compareItems(a, b, sortColumn) == -sortOrder;
                       });
}

// ---- iteration and stepping ----

FXQBrowserView::iterator FXQBrowserView::begin() const {
    return iterator(&root, 0, 0);
}

FXQBrowserView::iterator FXQBrowserView::end() const {
    iterator it;
    // The root is set even for the end so that stepping back from it can find the last item.
    it.root_ = &root;
    return it;
}

FXQBrowserView::iterator FXQBrowserView::findItem(const FXQBrowserItem* item) const {
    for (iterator it = begin(); !it.atEnd(); ++it) {
        const FXQBrowserItem* shown = (*it)->getItem();
        if (shown != nullptr && shown->isEqual(item)) {
            return it;
        }
    }
    return end();
}

FXQBrowserView::iterator FXQBrowserView::findPosition(const FXQTerminal* object) const {
    // Matches the object itself, not an equal item. A group gives the end, which nextEnabled and
    // prevEnabled use to recognise a focused group.
    if (object == nullptr || !object->isLeaf() || object->getParent() == nullptr) {
        return end();
    }
    const FXQContainer* group = object->getParent();
    for (size_t g = 0; g < root.numChildren(); ++g) {
        if (root.childAt(g) != group) {
            continue;
        }
        for (size_t i = 0; i < group->numChildren(); ++i) {
            if (group->childAt(i) == object) {
                return iterator(&root, g, i);
            }
        }
    }
    return end();
}

FXQBrowserView::iterator FXQBrowserView::nextEnabled() {
    if (begin() == end()) {
        return end();
    }
    if (focus == nullptr) {
        // Without a focus the first item is the answer, even a disabled one.
        return begin();
    }
    iterator it = findPosition(focus);
    if (it == end()) {
        // A focused group: the search starts at its first item.
        for (size_t g = 0; g < root.numChildren(); ++g) {
            if (root.childAt(g) == focus) {
                // For an empty group the iterator settles on the first item of a later group. A
                // disabled item found here is where the loop below starts, and it steps past it.
                it = iterator(&root, g, 0);
                if (!it.atEnd() && isItemEnabled((*it)->getItem())) {
                    return it;
                }
                break;
            }
        }
        if (it == end()) {
            return end();
        }
    }
    for (++it; !it.atEnd(); ++it) {
        if (isItemEnabled((*it)->getItem())) {
            return it;
        }
    }
    return end();
}

FXQBrowserView::iterator FXQBrowserView::prevEnabled() {
    if (begin() == end()) {
        return end();
    }
    iterator it = end();
    if (focus == nullptr) {
        // Without a focus the last item is the answer, enabled or not.
        return --it;
    }
    it = findPosition(focus);
    if (it == end()) {
        // A focused group: the search starts after its last item.
        for (size_t g = 0; g < root.numChildren(); ++g) {
            if (root.childAt(g) == focus) {
                it = iterator(&root, g + 1, 0);
                break;
            }
        }
    }
    const iterator first = begin();
    if (it == first) {
        return it;
    }
    // The list is not empty here, so the loop reaches the first item at the latest and returns it
    // even when it is disabled. Once there are items, this search does not answer the end.
    while (true) {
        --it;
        if (it == first || isEnabled(*it)) {
            return it;
        }
    }
}

FXQTerminal* FXQBrowserView::stepItem(bool forward, bool captionStops) {
    if (focus == nullptr) {
        if (begin() == end()) {
            return nullptr;
        }
        iterator last = end();
        return forward ? *begin() : *--last;
    }
    // Every group's caption, then its items, in list order, each marked whether it is a stop;
    // the answer is the stop nearest the current object on the wanted side.
    std::vector<std::pair<FXQTerminal*, bool>> order;
    size_t at = SIZE_MAX;
    for (size_t g = 0; g < numGroups(); ++g) {
        FXQBrowserViewGroup* group = groupAt(g);
        if (group == focus) {
            at = order.size();
        }
        // A group without a key has no item that could be disabled, so its caption is a stop
        // whenever captionStops is set.
        order.emplace_back(
            group, captionStops && (group->getKey() == nullptr || isItemEnabled(group->getKey())));
        for (size_t i = 0; i < group->numChildren(); ++i) {
            FXQBrowserViewItem* item = group->itemAt(i);
            if (item == focus) {
                at = order.size();
            }
            order.emplace_back(item, isEnabled(item));
        }
    }
    if (at == SIZE_MAX) {
        return nullptr;
    }
    if (forward) {
        // In the order G1, a, b, G2, c with b disabled and the focus on a, the forward step gives
        // G2 if captions stop and c if not.
        for (size_t i = at + 1; i < order.size(); ++i) {
            if (order[i].second) {
                return order[i].first;
            }
        }
        return nullptr;
    }
    // Counting i down to 1 and reading i - 1 keeps the unsigned index from wrapping at the start.
    for (size_t i = at; i > 0; --i) {
        if (order[i - 1].second) {
            return order[i - 1].first;
        }
    }
    return nullptr;
}

FXQTerminal* FXQBrowserView::previousItem(bool captionStops) {
    return stepItem(false, captionStops);
}

FXQTerminal* FXQBrowserView::nextItem(bool captionStops) {
    return stepItem(true, captionStops);
}

FXQBrowserView::iterator FXQBrowserView::neighbour(int32_t direction) {
    if (begin() == end()) {
        return end();
    }
    if (focus == nullptr) {
        return begin();
    }
    FXQRect r{0, 0, focus->getWidth(), focus->getHeight()};
    focus->getDirectionalRect(r, direction);
    FXQDirectionSearch search;
    search.refL = r.x;
    search.refR = r.x + r.w;
    search.refT = r.y;
    search.refB = r.y + r.h;
    iterator result = end();
    for (iterator it = begin(); !it.atEnd(); ++it) {
        // The same search object goes through the probes, so it can carry what earlier ones found.
        // The last accepted item is the answer, and the end if none is accepted.
        if (*it != focus && (*it)->probeDirection(search, direction, 0)) {
            result = it;
        }
    }
    return result;
}

FXQBrowserViewItem* FXQBrowserView::findGroupItem(FXQBrowserViewGroup* group,
                                                  const FXQBrowserItem* item) {
    for (size_t i = 0; i < group->numChildren(); ++i) {
        FXQBrowserViewItem* shown = group->itemAt(i);
        if (shown->getItem() != nullptr && shown->getItem()->isEqual(item)) {
            return shown;
        }
    }
    return nullptr;
}

FXQBrowserViewItem* FXQBrowserView::nextEnabledInGroup(FXQBrowserViewGroup* group,
                                                       const FXQBrowserItem* item) {
    size_t start = 0;
    if (item != nullptr) {
        // An item that is not in the group gives null, while a null item starts the search at the
        // group's first.
        FXQBrowserViewItem* from = findGroupItem(group, item);
        if (from == nullptr) {
            return nullptr;
        }
        const auto& kids = group->getChildren();
        // The item was just found among the children, so std::find cannot miss; the added 1 starts
        // the search behind it.
        start = static_cast<size_t>(std::find(kids.begin(), kids.end(), from) - kids.begin()) + 1;
    }
    for (size_t i = start; i < group->numChildren(); ++i) {
        if (isEnabled(group->itemAt(i))) {
            return group->itemAt(i);
        }
    }
    return nullptr;
}

FXQBrowserViewItem* FXQBrowserView::prevEnabledInGroup(FXQBrowserViewGroup* group,
                                                       const FXQBrowserItem* item) {
    // The bound is exclusive: with the item at index 3 the search tries 2, 1 and 0, and a null
    // item makes it begin at the group's last.
    size_t stop = group->numChildren();
    if (item != nullptr) {
        FXQBrowserViewItem* from = findGroupItem(group, item);
        if (from == nullptr) {
            return nullptr;
        }
        const auto& kids = group->getChildren();
        stop = static_cast<size_t>(std::find(kids.begin(), kids.end(), from) - kids.begin());
    }
    for (size_t i = stop; i > 0; --i) {
        if (isEnabled(group->itemAt(i - 1))) {
            return group->itemAt(i - 1);
        }
    }
    return nullptr;
}
