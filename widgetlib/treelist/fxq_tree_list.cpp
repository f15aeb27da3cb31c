// FXQTreeList: construction, the model's updates, the operations on items and the searches.
// The message handlers are in fxq_tree_list_input.cpp, the loader in fxq_tree_list_tasks.cpp.
#include "widgetlib/treelist/fxq_tree_list.h"

#include <algorithm>
#include <vector>

#include "toolkit/app/fx_image.h"
#include "toolkit/menu/fx_menu_pane.h"

FXQTreeList::FXQTreeList() = default;

// Whatever the caller passes, the 0x300000 bits are cleared and 0x400000 and the check boxes are
// switched on. The lock is created before the task manager, since getTaskManager() takes it around
// every read of taskManager_.
FXQTreeList::FXQTreeList(FXComposite* parent, const Processor::ObjectRef<FXQBrowser>& browser,
                         uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h)
    : FXTreeList(parent, 0, nullptr, 0, (options & ~0x300000u) | 0x400000u | TREELIST_CHECKBOXES, x,
                 y, w, h),
      browser_(browser),
      managerLock_(mutex_create()) {
    setFlags(0x8000u | FLAG_SELF_UPDATE);
    taskManager_ = Processor::ObjectRef<_taskManager>(new _taskManager(this));
}

FXQTreeList::~FXQTreeList() {
    // Without the manager first, so that no item leaving the tree touches the queue.
    Processor::ObjectRef<_taskManager> manager = stopTaskManager();
    if (FXQuelmarApp* app = quelmarApp()) {
        app->removePostedChores(this, 0);
    }
    // Cleared here and not left to the base destructor: virtual calls made meanwhile still reach
    // this class's overrides, such as deleteItem(), which drops the list's reference.
    clearItems(false);
    rootItem_ = nullptr;
    // The queue owns the cloned browser items in its entries, so they are deleted along with it.
    for (auto& entry : refreshQueue_) {
        delete entry.second;
    }
    refreshQueue_.clear();
    delete contextMenu_;
    contextMenu_ = nullptr;
    // destroy() may already have signed the view off, so the browser is asked first and is not
    // told twice.
    if (browser_ && browser_->hasView(this)) {
        (void)browser_->handle(this, FXSEL(SEL_DESTROY, 0), nullptr);
    }
    mutex_destroy(managerLock_);
    managerLock_ = nullptr;
    manager.Reset();
    browser_.Reset();
}

// Takes the manager out of the list under the lock, so that later getTaskManager() calls find
// none, then cuts its link to the list, asks it to stop and cancels its posted chores. The caller
// gets the reference and so decides when the manager may be freed. With the manager already gone
// this returns an empty reference.
Processor::ObjectRef<FXQTreeList::_taskManager> FXQTreeList::stopTaskManager() {
    Processor::ObjectRef<_taskManager> manager;
    mutex_lock(managerLock_);
    manager = std::move(taskManager_);
    mutex_unlock(managerLock_);
    if (manager) {
        manager->detach();
        manager->list = nullptr;
        manager->requestStop();
        if (FXQuelmarApp* app = quelmarApp()) {
            app->removePostedChores(manager.Get(), 0);
        }
    }
    return manager;
}

// Null when the application is of another class; callers check before they use its chore
// functions.
FXQuelmarApp* FXQTreeList::quelmarApp() const {
    return dynamic_cast<FXQuelmarApp*>(getApp());
}

void FXQTreeList::create() {
    // The check keeps a repeated create() from registering the view a second time.
    if (browser_ && !browser_->hasView(this)) {
        (void)browser_->handle(this, FXSEL(SEL_CREATE, 0), nullptr);
    }
    FXTreeList::create();
}

// From here on queueFill() has no manager and does nothing. The worker is stopped before the base
// class tears down the window.
void FXQTreeList::destroy() {
    if (contextMenu_ != nullptr) {
        contextMenu_->destroy();
        delete contextMenu_;
        contextMenu_ = nullptr;
    }
    Processor::ObjectRef<_taskManager> manager = stopTaskManager();
    // The last reference may go here: its destructor waits for the worker's current step.
    manager.Reset();
    FXTreeList::destroy();
    if (browser_ && browser_->hasView(this)) {
        (void)browser_->handle(this, FXSEL(SEL_DESTROY, 0), nullptr);
    }
}

int32_t FXQTreeList::getDefaultWidth() {
    return std::max(FXTreeList::getDefaultWidth(), 200);
}

// The copy made under the lock is a reference of the caller's own, so the manager stays alive for
// the caller even if stopTaskManager() runs right after.
Processor::ObjectRef<FXQTreeList::_taskManager> FXQTreeList::getTaskManager() {
    mutex_lock(managerLock_);
    Processor::ObjectRef<_taskManager> manager = taskManager_;
    mutex_unlock(managerLock_);
    return manager;
}

// Gives null for a null item, for a row of another class and for a row without a browser item, so
// callers need one check.
FXQBrowserItem* FXQTreeList::browserItemOf(const FXTreeItem* item) {
    const auto* tree = dynamic_cast<const FXQTreeItem*>(item);
    return tree != nullptr ? tree->getBrowserItem() : nullptr;
}

void FXQTreeList::setBackgroundCursor(bool busy) {
    setDefaultCursor(getApp()->getDefaultCursor(busy ? CURSOR_BACKGROUND : CURSOR_ARROW));
}

// ---- items ----

FXTreeItem* FXQTreeList::createItem(const FXString&, FXIcon*, FXIcon*, void*) {
    // Rows of this list come from makeItem(), which starts from a browser item. The base list's
    // way of making one from text and icons yields nothing.
    return nullptr;
}

FXQTreeItem* FXQTreeList::createTreeItem(FXQBrowserItem* item) {
    return new FXQTreeItem(item);
}

// The new row owns the browser item passed in. The AddRef() is the list's own reference, which
// deleteItem() gives back later. If initItem() refuses the row, its flag is cleared before the
// release, because initItem() may already have queued a probe that still holds the row.
FXQTreeItem* FXQTreeList::makeItem(FXQBrowserItem* item) {
    FXQTreeItem* tree = createTreeItem(item);
    if (tree == nullptr) {
        return nullptr;
    }
    tree->AddRef();
    if (!initItem(tree)) {
        tree->Lock();
        tree->loadFlags &= static_cast<uint8_t>(~FXQTreeItem::LOAD_IN_LIST);
        tree->Unlock();
        tree->Release();
        return nullptr;
    }
    return tree;
}

void FXQTreeList::deleteItem(FXTreeItem* item) {
    auto* tree = dynamic_cast<FXQTreeItem*>(item);
    if (tree == nullptr) {
        FXTreeList::deleteItem(item);
        return;
    }
    // Entries for the row must go now: they hold a plain pointer, and the row may be freed by the
    // Release() below.
    for (auto it = refreshQueue_.begin(); it != refreshQueue_.end();) {
        if (it->first == tree) {
            delete it->second;
            it = refreshQueue_.erase(it);
        } else {
            ++it;
        }
    }
    if (tree == rootItem_) {
        rootItem_ = nullptr;
    }
    // A loader task may still hold the row. Clearing the flag under the lock tells it that the
    // list has let go, and Release() in place of delete leaves the row alive until that task is
    // done.
    tree->Lock();
    tree->loadFlags &= static_cast<uint8_t>(~FXQTreeItem::LOAD_IN_LIST);
    tree->childMark = false;
    tree->Unlock();
    tree->Release();
}

// Call this after a change to the row's child links; the worker reads the mark instead of the
// links. Null is accepted, since a top-level row has no parent to note.
void FXQTreeList::noteChildren(FXQTreeItem* item) {
    if (item == nullptr) {
        return;
    }
    item->Lock();
    item->childMark = item->getFirst() != nullptr;
    item->Unlock();
}

void FXQTreeList::addChild(FXQTreeItem* parent, FXQTreeItem* child) {
    addItemLast(parent, child, false);
    noteChildren(parent);
}

void FXQTreeList::removeChild(FXQTreeItem* child, bool notify) {
    // The parent is read first, because removing the child may free it.
    auto* parent = static_cast<FXQTreeItem*>(child->getParent());
    removeItem(child, notify);
    noteChildren(parent);
}

void FXQTreeList::removeChildren(FXQTreeItem* item, bool notify) {
    if (item->getFirst() != nullptr) {
        removeItems(item->getFirst(), item->getLast(), notify);
    }
    noteChildren(item);
}

// Without QTREELIST_ALLITEMS only folders get this far; the browser may still hide what passes.
// With the option set, files are put to the browser too.
bool FXQTreeList::acceptItem(const FXQBrowserItem* item) {
    if (item == nullptr) {
        return false;
    }
    if ((getOptions() & QTREELIST_ALLITEMS) != 0 || item->isFolder()) {
        return browser_->isItemShown(item);
    }
    return false;
}

bool FXQTreeList::isItemSelected(FXQTreeItem* item) {
    return item != nullptr && browser_->isItemSelected(item->getBrowserItem());
}

bool FXQTreeList::isItemEnabled(FXQTreeItem* item) {
    return item != nullptr && browser_->isItemEnabled(item->getBrowserItem());
}

int32_t FXQTreeList::getItemCheck(FXQTreeItem* item) {
    return item != nullptr ? browser_->getItemCheck(item->getBrowserItem()) : 0;
}

// Compared with isEqual() and not by pointer, because rows hold clones of the model's items.
bool FXQTreeList::isCurrentItem(FXQTreeItem* item) {
    const FXQBrowserItem* current = browser_->getCurrentItem();
    return item != nullptr && current != nullptr && current->isEqual(item->getBrowserItem());
}

// The caller keeps its item. The clone is made before the row's old item is deleted, so passing
// the row's own browser item works as well.
void FXQTreeList::replaceBrowserItem(FXQTreeItem* item, const FXQBrowserItem* browserItem) {
    if (item != nullptr && browserItem != nullptr) {
        item->replaceBrowserItem(browserItem->clone());
    }
}

void FXQTreeList::updateHasItems(FXQTreeItem* item) {
    const bool has = item->getFirst() != nullptr;
    if (has != item->hasItems()) {
        item->setHasItems(has);
        updateItem(item);
    }
}

void FXQTreeList::refreshItem(FXQTreeItem* item) {
    const FXQBrowserItem* b = item->getBrowserItem();
    if (b == nullptr) {
        return;
    }
    if (b->isFolder()) {
        const int32_t state = b->getChildState();
        // State 2 does not settle whether there are children, so a probe is queued and its answer
        // arrives as TASK_PROBE in applyOperation(). State 0 clears the mark and other values set
        // it.
        if (state == 2) {
            queueFill(item, nullptr, TASK_PROBE, false);
        } else {
            item->setHasItems(state != 0);
        }
    }
    if (hasCheckBoxes()) {
        // An item that cannot be checked shows a cleared, read-only box. The read-only bit is what
        // initItem() and TASK_SYNCSTATE look at before they copy the model's check.
        if (browser_->isCheckable(b)) {
            item->setCheck(browser_->getItemCheck(b));
            item->setCheckReadOnly(false);
        } else {
            item->setCheck(0);
            item->setCheckReadOnly(true);
        }
    }
    item->setClosedIcon(browser_->getItemIcon(b, FXQBrowser::ICON_SMALL));
    item->setOpenIcon(browser_->getItemOpenIcon(b, FXQBrowser::ICON_SMALL));
    item->setText(browser_->getItemTitle(b));
}

bool FXQTreeList::initItem(FXQTreeItem* item) {
    refreshItem(item);
    const FXQBrowserItem* b = item->getBrowserItem();
    if (FXIcon* overlay = browser_->getOverlayIcon(b, 0, FXQBrowser::ICON_SMALL)) {
        item->setOverlayIcon(overlay);
    }
    // A new folder starts out expandable even if refreshItem() has just cleared the mark for child
    // state 0. A later probe or refresh corrects it.
    if (b != nullptr && b->isFolder()) {
        item->setHasItems(true);
    }
    item->setEnabled(isItemEnabled(item));
    // The model's current item is shown as selected even when it is not in the selection set.
    item->setSelected(isCurrentItem(item) || isItemSelected(item));
    if (hasCheckBoxes() && !(item->getState() & FXTreeItem::CHECKREADONLY)) {
        item->setCheck(getItemCheck(item));
    }
    return true;
}

FXQBrowser::iterator* FXQTreeList::createIterator(FXQTreeItem* item, uint32_t flags) {
    // Only the two lowest flag bits reach the browser: 5 is passed on as 1. A null row asks for an
    // iterator over a null item.
    return browser_->createIterator(item != nullptr ? item->getBrowserItem() : nullptr, flags & 3);
}

void FXQTreeList::selectItem(const FXQBrowserItem* item, uint32_t mode, uint32_t state) {
    (void)browser_->selectItem(item, mode, state, true);
}

void FXQTreeList::selectTreeItem(FXQTreeItem* item, uint32_t mode, uint32_t state) {
    if (item == nullptr) {
        return;
    }
    const FXQBrowserItem* b = item->getBrowserItem();
    // With QTREELIST_FOLLOWFOLDER a chosen folder becomes the browser's current folder, and for a
    // file it is the folder of the row above it. This happens before the selection itself is
    // changed.
    if ((getOptions() & QTREELIST_FOLLOWFOLDER) != 0) {
        if (b != nullptr && b->isFolder()) {
            browser_->setCurrentFolder(b, false);
        } else if (const FXQBrowserItem* parent = browserItemOf(item->getParent())) {
            browser_->setCurrentFolder(parent, false);
        }
    }
    selectItem(b, mode, state);
    setCurrentItem(item, false);
}

bool FXQTreeList::fillContextMenu(FXMenuPane* menu, FXQTreeItem* item) {
    if (item == nullptr) {
        return false;
    }
    return browser_->fillContextMenu(menu, item->getBrowserItem());
}

void FXQTreeList::toggleItem(FXQTreeItem* item) {
    if (item == nullptr) {
        return;
    }
    const FXQBrowserItem* b = item->getBrowserItem();
    // The model is asked, not the row's links, because a folder that has not been listed yet has
    // no child rows.
    if (!browser_->hasChildren(b)) {
        // Known to be empty: forget that, so that the next expansion asks the model again.
        item->setExpanded(false);
        browser_->setItemInSet(FXQBrowser::SET_CHILDLESS, b, false, false);
        updateItem(item);
        return;
    }
    if (item->isExpanded()) {
        collapseTree(item, true);
    } else {
        expandTree(item, true);
    }
}

// Refuses the immediate expansion and queues a listing instead. The row opens once TASK_EXPAND
// comes back through applyOperation(). The notify flag travels as mayExpand, so without it the
// children are requested but the row is not opened.
bool FXQTreeList::canExpandItem(FXTreeItem* item, bool notify) {
    if (auto* tree = dynamic_cast<FXQTreeItem*>(item)) {
        queueFill(tree, nullptr, TASK_EXPAND, notify);
    }
    return false;
}

// ---- the queue ----

void FXQTreeList::queueFill(FXQTreeItem* item, const FXQBrowserItem* target, uint32_t operations,
                            bool mayExpand) {
    Processor::ObjectRef<_taskManager> manager = getTaskManager();
    // Without a manager the call ends before the cursor or the row's loading mark changes, so
    // neither can stay busy for work that was not queued.
    if (!manager || item == nullptr) {
        return;
    }
    setBackgroundCursor(true);
    // Several tasks may be queued for one row; the mark is set and drawn just for the first.
    if (!item->isLoading()) {
        item->setLoading(true);
        updateItem(item);
    }
    manager->queueTask(item, target, operations, mayExpand);
}

// A request is dropped if an entry has the same row or an equal browser item. With (row A, null)
// queued, another request for A is ignored whatever item comes with it. The queue stores a clone,
// so the caller keeps its own item.
void FXQTreeList::queueRefresh(FXQTreeItem* item, const FXQBrowserItem* browserItem) {
    for (const auto& entry : refreshQueue_) {
        if ((item != nullptr && entry.first == item) ||
            (browserItem != nullptr && entry.second != nullptr &&
             entry.second->isEqual(browserItem))) {
            return;
        }
    }
    refreshQueue_.emplace_back(item, browserItem != nullptr ? browserItem->clone() : nullptr);
}

// ---- the result ----

void FXQTreeList::mergeChildren(FXQTreeItem* item, std::list<FXQBrowserItem*>& collected) {
    // Starts as the present child rows and ends as those the new listing lacks. With rows A, B, C
    // and a listing of B, C, D, rows B and C stay and get the new browser items, D is appended and
    // A is removed. Keeping the matched rows preserves their expansion and their own children.
    std::vector<FXQTreeItem*> noted;
    for (FXTreeItem* child = item->getFirst(); child != nullptr; child = child->getNext()) {
        noted.push_back(static_cast<FXQTreeItem*>(child));
    }
    // Takes over the collected items: each goes to a matched row or to makeItem(), and the list is
    // empty at the end.
    for (auto it = collected.begin(); it != collected.end(); it = collected.erase(it)) {
        FXQBrowserItem* b = *it;
        auto match = std::find_if(noted.begin(), noted.end(), [&](FXQTreeItem* child) {
            return child->getBrowserItem() != nullptr && child->getBrowserItem()->isEqual(b);
        });
        if (match != noted.end()) {
            (*match)->replaceBrowserItem(b);
            // A row can match once; a second equal item in the listing would get a row of its own.
            noted.erase(match);
            continue;
        }
        if (FXQTreeItem* made = makeItem(b)) {
            addItemLast(item, made, false);
        }
    }
    for (FXQTreeItem* gone : noted) {
        // Queued before the removal, while the row's browser item is still there to name the
        // target.
        if (gone == getCurrentItem() && rootItem_ != nullptr && gone->getBrowserItem() != nullptr) {
            // The selection finds its new place from the root.
            queueFill(rootItem_, gone->getBrowserItem(), TASK_SELECT, true);
        }
        removeItem(gone, false);
    }
    sortChildItems(item);
    noteChildren(item);
}

// Carries out one TASK_ bit for a row; a combined mask would match no case and do nothing, so
// applyLocated() splits masks first. In the searches viaChild is true when the row stands for the
// target itself, and false when it is the nearest row found above it. TASK_PROBE reads exact as
// its answer to whether there are children, while TASK_EXPAND does not open the row when exact is
// true.
void FXQTreeList::applyOperation(FXQTreeItem* item, const FXQBrowserItem* target,
                                 uint32_t operation, bool viaChild, bool mayExpand, bool exact) {
    if (item == nullptr) {
        return;
    }
    switch (operation) {
        case TASK_FILLEXPAND:
            queueFill(item, nullptr, TASK_EXPAND, true);
            break;
        case TASK_SYNCSTATE: {
            // The state is compared as a whole, so the row is redrawn once at most, and not at all
            // when nothing changed.
            const uint32_t before = item->getState();
            item->setSelected(isItemSelected(item));
            item->setEnabled(isItemEnabled(item));
            if (hasCheckBoxes() && !(item->getState() & FXTreeItem::CHECKREADONLY)) {
                item->setCheck(getItemCheck(item));
            }
            if (item->getState() != before) {
                updateItem(item);
            }
            break;
        }
        case TASK_SELECT:
            queueFill(item, target, TASK_EXPAND, mayExpand);
            setCurrentItem(item, false);
            // Becoming the current row does not select it by itself; the highlight follows the
            // model's selection.
            if (isItemSelected(item)) {
                item->setSelected(true);
            }
            makeItemVisible(item);
            updateItem(item);
            break;
        case TASK_EXPAND:
            if (!item->isExpanded() && mayExpand && !exact) {
                handle(this, FXSEL(SEL_EXPANDED, 0), item);
            }
            break;
        case TASK_RELOAD:
            queueFill(item, nullptr, TASK_REPLACE | TASK_EXPAND, true);
            break;
        // Reloads the open part of the tree level by level. If an open root has an open child A
        // and a closed child B, the root is listed again, then TASK_REFRESHCHILDREN sends A
        // through this case in turn, while B is refreshed without a listing.
        case TASK_RELOADOPEN:
            if (item->isExpanded()) {
                queueFill(item, nullptr, TASK_REPLACE | TASK_REFRESHCHILDREN, true);
            }
            break;
        case TASK_REFRESHCHILDREN:
            updateHasItems(item);
            for (FXTreeItem* child = item->getFirst(); child != nullptr; child = child->getNext()) {
                auto* tree = static_cast<FXQTreeItem*>(child);
                if (tree->isExpanded()) {
                    queueFill(tree, nullptr, TASK_RELOADOPEN | TASK_REFRESH, true);
                } else {
                    queueFill(tree, nullptr, TASK_NOLIST | TASK_REFRESH, true);
                }
            }
            break;
        case TASK_REFRESH: {
            // When the row is not the target's own, target belongs to something further down, and
            // storing it here would give the row the wrong identity.
            if (viaChild && target != nullptr) {
                replaceBrowserItem(item, target);
            }
            refreshItem(item);
            updateItem(item);
            auto* parent = static_cast<FXQTreeItem*>(item->getParent());
            // A new title may change the order among the siblings, so the parent is asked to sort.
            // A top-level row has no parent and skips this.
            if (parent != nullptr) {
                queueFill(parent, parent->getBrowserItem(), TASK_SORT, true);
            }
            break;
        }
        case TASK_REMOVE:
            // Without viaChild the row is a container of the target, and removing it would take
            // out the wrong branch.
            if (viaChild) {
                removeChild(item, true);
            }
            break;
        case TASK_INSERT:
            // With viaChild the target already has this row, so inserting would show it twice.
            if (!viaChild && target != nullptr) {
                if (FXQTreeItem* made = makeItem(target->clone())) {
                    addChild(item, made);
                    sortChildItems(item);
                    updateHasItems(item);
                }
            }
            break;
        case TASK_COLLAPSE:
            if (viaChild) {
                collapseTree(item, true);
            }
            break;
        case TASK_SORT:
            sortChildItems(item);
            break;
        case TASK_PROBE:
            if (item->hasItems() != exact) {
                item->setHasItems(exact);
                updateItem(item);
            }
            break;
        default:
            break;
    }
}

// ---- the searches ----

void FXQTreeList::applyLocated(FXQTreeItem* item, const FXQBrowserItem* b, uint32_t operations,
                               bool viaChild) {
    // An operation may take the item out of the tree; it stays valid until the last one.
    const Processor::ObjectRef<FXQTreeItem> keep(item);
    // Runs the set bits from lowest to highest, so the values of the TASK_ constants fix the
    // order: a mask of 5 runs 1, then 4. The unsigned shift turns the top bit into 0, which ends
    // the loop.
    for (uint32_t bit = 1; bit != 0; bit <<= 1) {
        if ((operations & bit) != 0) {
            applyOperation(item, b, bit, viaChild, true, false);
        }
    }
}

// Finds the row for b, or the nearest one above it, and applies the operations there. The starting
// point is the given row, else one found by climbing from the current row, else the mount that
// owns b, else the root. From there it descends through open rows. With create set, a closed row
// on the way gets a queued task; otherwise the request ends there. Items that acceptItem() refuses
// are ignored from the outset.
void FXQTreeList::locateAndApply(FXQTreeItem* start, const FXQBrowserItem* b, uint32_t operations,
                                 bool create) {
    if (b == nullptr || !acceptItem(b)) {
        return;
    }
    FXQTreeItem* item = start;
    if (item == nullptr) {
        // Climbs until a row equals or contains b. With the current row at A/B/C and b at A/D,
        // rows C and B are unrelated, A contains b, and the descent starts at A.
        for (auto* walk = static_cast<FXQTreeItem*>(getCurrentItem()); walk != nullptr;
             walk = static_cast<FXQTreeItem*>(walk->getParent())) {
            const FXQBrowserItem* own = walk->getBrowserItem();
            const int32_t relation =
                own != nullptr ? own->compare(b) : FXQBrowserItem::COMPARE_UNRELATED;
            if (relation == FXQBrowserItem::COMPARE_SAME) {
                applyLocated(walk, b, operations, true);
                return;
            }
            if (relation == FXQBrowserItem::COMPARE_CONTAINS) {
                item = walk;
                break;
            }
        }
    }
    if (item == nullptr) {
        // Reached when the climb found nothing. These lookups fill closed rows at once instead of
        // queuing them, and want an exact match; if the mount or its subRoot has no row, the
        // search goes on from the root.
        const FXQBrowser::Mount* mount = browser_->findOwner(b);
        if (mount != nullptr && rootItem_ != nullptr && mount->mountItem != nullptr) {
            FXQTreeItem* base = findItem(rootItem_, mount->mountItem, nullptr, true, true, true);
            FXQTreeItem* point = base;
            if (base != nullptr && (mount->flags & 1) == 0 && mount->subRoot != nullptr) {
                point = findItem(base, mount->subRoot, nullptr, true, true, true);
            }
            if (point != nullptr) {
                if (point->getBrowserItem() != nullptr && point->getBrowserItem()->isEqual(b)) {
                    applyLocated(point, b, operations, true);
                    return;
                }
                item = point;
            }
        }
    }
    if (item == nullptr) {
        item = rootItem_;
    }
    if (item == nullptr) {
        return;
    }
    // The loop below compares children only, so a match on the root itself has to be caught here.
    if (item == rootItem_ && item->getBrowserItem() != nullptr &&
        item->getBrowserItem()->isEqual(b)) {
        applyLocated(item, b, operations, true);
        return;
    }
    for (;;) {
        if (!item->isExpanded()) {
            if (create) {
                // TASK_EXPAND is added because the row's children must be listed before b can be
                // found among them.
                queueFill(item, b, operations | TASK_EXPAND, true);
            }
            return;
        }
        FXQTreeItem* next = nullptr;
        int32_t relation = FXQBrowserItem::COMPARE_UNRELATED;
        for (FXTreeItem* child = item->getFirst(); child != nullptr; child = child->getNext()) {
            const FXQBrowserItem* own = browserItemOf(child);
            relation = own != nullptr ? own->compare(b) : FXQBrowserItem::COMPARE_UNRELATED;
            if (relation != FXQBrowserItem::COMPARE_UNRELATED) {
                next = static_cast<FXQTreeItem*>(child);
                break;
            }
        }
        // No child equals or contains b, so this row is where b would belong. Passing false for
        // viaChild lets TASK_INSERT add it here and makes TASK_REMOVE do nothing.
        if (next == nullptr) {
            applyLocated(item, b, operations, false);
            return;
        }
        if (relation == FXQBrowserItem::COMPARE_SAME) {
            applyLocated(next, b, operations, true);
            return;
        }
        item = next;
    }
}

// Lists the children on the calling thread, without the queue, for searches that need the rows
// straight away. The iterator keeps the item it returns, so the row gets a clone. The closing
// SEL_EXPANDED goes to the list itself.
void FXQTreeList::fillNow(FXQTreeItem* item) {
    std::unique_ptr<FXQBrowser::iterator> children(createIterator(item, 1));
    if (children) {
        for (bool valid = children->isValid(); valid;
             children->next(), valid = children->isValid()) {
            FXQBrowserItem* child = children->current();
            if (child != nullptr && acceptItem(child)) {
                if (FXQTreeItem* made = makeItem(child->clone())) {
                    addItemLast(item, made, false);
                }
            }
        }
    }
    noteChildren(item);
    handle(this, FXSEL(SEL_EXPANDED, 0), item);
}

// Returns the row equal to b. Failing that, it returns null with exactOnly, or else the deepest
// row found to contain b, with the root as the fallback. Once inside a containing row the search
// does not come back out to its siblings. The skip row is passed over together with its subtree.
// Without startBelow, start and the siblings after it are examined too.
FXQTreeItem* FXQTreeList::findItem(FXQTreeItem* start, const FXQBrowserItem* b, FXQTreeItem* skip,
                                   bool exactOnly, bool startBelow, bool fill) {
    FXQTreeItem* best = rootItem_;
    if (start == nullptr || b == nullptr) {
        return exactOnly ? nullptr : best;
    }
    if (fill && !start->isExpanded()) {
        start->setExpanded(true);
        fillNow(start);
    }
    auto* child = static_cast<FXQTreeItem*>(startBelow ? start->getFirst() : start);
    while (child != nullptr) {
        if (child != skip) {
            const FXQBrowserItem* own = child->getBrowserItem();
            const int32_t relation =
                own != nullptr ? own->compare(b) : FXQBrowserItem::COMPARE_UNRELATED;
            if (relation == FXQBrowserItem::COMPARE_SAME) {
                return child;
            }
            if (relation == FXQBrowserItem::COMPARE_CONTAINS) {
                best = child;
                // Opens closed rows on the path to b, so a search with fill set changes what the
                // tree shows.
                if (fill && !child->isExpanded()) {
                    child->setExpanded(true);
                    fillNow(child);
                }
                child = static_cast<FXQTreeItem*>(child->getFirst());
                continue;
            }
        }
        child = static_cast<FXQTreeItem*>(child->getNext());
    }
    return exactOnly ? nullptr : best;
}

// ---- the model's updates ----

void FXQTreeList::sendUpdate(uint32_t mask) {
    if (!browser_) {
        return;
    }
    // Queued tasks are dropped first because they were meant for the tree as it was. An equal root
    // is reloaded in place, which keeps its open branches; a different one is removed and a new
    // row is built from a clone.
    if ((mask & FXQBrowser::REFRESH_ROOT) != 0) {
        if (Processor::ObjectRef<_taskManager> manager = getTaskManager()) {
            manager->dropQueuedTasks();
        }
        FXQBrowserItem* root = browser_->getRoot();
        if (rootItem_ != nullptr && root != nullptr && rootItem_->getBrowserItem() != nullptr &&
            rootItem_->getBrowserItem()->isEqual(root)) {
            queueFill(rootItem_, nullptr, TASK_RELOADOPEN, true);
        } else {
            if (rootItem_ != nullptr) {
                removeItem(rootItem_, false);
                rootItem_ = nullptr;
            }
            if (root != nullptr) {
                rootItem_ = makeItem(root->clone());
                if (rootItem_ != nullptr) {
                    addItemLast(nullptr, rootItem_, false);
                    queueFill(rootItem_, nullptr, TASK_EXPAND, true);
                }
            }
        }
    }
    // Handled after the root, so that when both bits are set the current item is looked up in the
    // new tree.
    if ((mask & FXQBrowser::REFRESH_CURRENT) != 0) {
        const FXQBrowserItem* current = browser_->getCurrentItem();
        if (current != nullptr) {
            const FXQBrowserItem* shown = browserItemOf(getCurrentItem());
            // If the current row already shows an equal item, the search and its scrolling are
            // skipped.
            if (shown == nullptr || !shown->isEqual(current)) {
                selectBrowserItem(current);
            }
        } else {
            setCurrentItem(nullptr, false);
        }
    }
}

void FXQTreeList::selectBrowserItem(const FXQBrowserItem* b) {
    if (auto* current = static_cast<FXQTreeItem*>(getCurrentItem())) {
        // The old row loses its focus, but keeps its highlight if the model still has it selected.
        // The current row then moves to the parent without a notification, and that is where the
        // climb in locateAndApply() begins.
        current->setFocus(false);
        if (!isItemSelected(current)) {
            current->setSelected(false);
        }
        updateItem(current);
        setCurrentItem(current->getParent(), false);
    }
    update();
    locateAndApply(nullptr, b, TASK_SELECT, true);
}

void FXQTreeList::setCheckPropagated(FXQTreeItem* item, uint32_t state, int32_t mode) {
    if (item == nullptr) {
        return;
    }
    // Mode 2 toggles: a state of 1 becomes 0, and anything else, a partly checked folder included,
    // becomes 1. Other modes are used as the value itself.
    const int32_t value = mode == 2 ? (getItemCheck(item) == 1 ? 0 : 1) : mode;
    FXQTreeItem* reached = item;
    // Climbs to the highest folder whose other children already have the value, so that one call
    // on it covers the branch. If A is checked and its sibling B gets checked, their parent is set
    // to 1 in place of B, provided it is checkable and not yet at 1. If B is cleared while A stays
    // checked, A differs and B alone is set.
    if ((browser_->getOptions() & FXQBrowser::OPTION_HIERARCHICAL_CHECKS) != 0) {
        while (auto* parent = static_cast<FXQTreeItem*>(reached->getParent())) {
            bool differs = false;
            for (FXTreeItem* sibling = parent->getFirst(); sibling != nullptr;
                 sibling = sibling->getNext()) {
                if (sibling != reached &&
                    getItemCheck(static_cast<FXQTreeItem*>(sibling)) != value) {
                    differs = true;
                    break;
                }
            }
            if (differs) {
                break;
            }
            if (value == 1 && getItemCheck(parent) == 1) {
                break;
            }
            // Applies to checking alone; clearing may climb through a folder that is not
            // checkable.
            if (value == 1 && !browser_->isCheckable(parent->getBrowserItem())) {
                break;
            }
            reached = parent;
        }
    }
    // The value worked out for the item, not a toggle: a folder reached by the climb may be
    // partly checked, and toggling it would set it where the item was cleared.
    (void)browser_->setItemCheck(reached->getBrowserItem(), state, true, value);
}
