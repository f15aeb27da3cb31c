// FXQDirTreeList: the file browser's specialisation of the tree list.
#include "widgetlib/filedialog/fxq_dir_tree_list.h"

#include <algorithm>
#include <memory>

#include "common/file/io_error_handler.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/core/fx_keys.h"

// The node class has no message map of its own; it only adds the watching flag and its own
// construction.
FXIMPLEMENT(FXQDirTreeItem, FXQTreeItem, nullptr, 0)

const FXMapEntry FXQDirTreeListMap[] = {
    FXMAPFUNC(SEL_KEY_PRESS, 0, FXQDirTreeList::onKeyPress),
    FXMAPFUNC(SEL_EXPANDED, 0, FXQDirTreeList::onExpanded),
    FXMAPFUNC(SEL_COLLAPSED, 0, FXQDirTreeList::onCollapsed),
    FXMAPFUNC(SEL_COMMAND, FXQDocument::ID_REFRESH, FXQDirTreeList::onBrowserChange),
    FXMAPFUNC(SEL_CHORE, FXQDirTreeList::ID_CHORE_PENDING, FXQDirTreeList::onChorePending),
    FXMAPFUNC(SEL_CHORE, FXQDirTreeList::ID_CHORE_UPDATE, FXQDirTreeList::onChoreUpdate),
    FXMAPFUNC(SEL_DOUBLE_CLICKED, 0, FXQDirTreeList::onDoubleClicked),
};
// The map's length is taken from the table, so a new entry needs no second edit. Messages not
// listed there go on to FXQTreeList.
FXIMPLEMENT(FXQDirTreeList, FXQTreeList, FXQDirTreeListMap, ARRAYNUMBER(FXQDirTreeListMap))

namespace {

// Answers nullptr for a node of another class and for a node whose browser item is not a file
// item; callers use that as the test for "not ours".
const FXQFileBrowserItem* FileItemOf(const FXTreeItem* node) {
    const auto* tree = dynamic_cast<const FXQTreeItem*>(node);
    return tree != nullptr ? fxqFileItem(tree->getBrowserItem()) : nullptr;
}

// The link's target looked up again on a worker thread: the lookup may wait on a slow or
// unreachable file system while the GUI thread keeps serving events. The worker works on a copy
// of its own, so that the node's item (which the tree's loader may read meanwhile) is left alone.
struct LinkLookup {
    // Must be set to a clone of a file item before LookUpLink runs, which uses it without a check.
    std::unique_ptr<FXQBrowserItem> link;
    // Stays empty when the link leads nowhere.
    std::unique_ptr<FXQBrowserItem> target;
};

// Touches nothing but the LinkLookup it is given, so it needs no node lock. The result goes back
// through the target field; the return value is 1 when a target was found and 0 otherwise.
int32_t LookUpLink(void* argument) {
    auto* lookup = static_cast<LinkLookup*>(argument);
    // Holds for the whole lookup, so that a broken link or an unreachable folder fails quietly on
    // the worker.
    io_error_quiet_scope quiet;
    const FXQFileBrowserItem* found = fxqFileItem(lookup->link.get())->getLinkTarget();
    if (found != nullptr) {
        lookup->target.reset(found->clone());
    }
    return found != nullptr ? 1 : 0;
}

}  // namespace

FXQDirTreeList::FXQDirTreeList() {
    // Without a browser compareNodes falls back to comparing the texts.
    setSortFunc(&FXQDirTreeList::compareNodes, nullptr);
}

FXQDirTreeList::FXQDirTreeList(FXComposite* parent,
                               const Processor::ObjectRef<FXQFileBrowser>& browser,
                               uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h)
    : FXQTreeList(parent, Processor::ObjectRef<FXQBrowser>(browser.Get()), options, x, y, w, h) {
    setFlags(0x20000000u | 0x8000u);
    // The sort data is a plain FXQFileBrowser pointer, and compareNodes casts it back to exactly
    // that type. Passing a pointer of another class here would break the cast.
    setSortFunc(&FXQDirTreeList::compareNodes, browser.Get());
}

// Undoes in turn what the list has registered elsewhere: the wait cursor, the two idle chores and
// the folder watches. Both chores name this list as their target, so neither may be left to fire
// once it is gone.
FXQDirTreeList::~FXQDirTreeList() {
    endWaitCursor();
    if (static_cast<bool>(updateChore_)) {
        getApp()->removeChore(updateChore_);
        updateChore_ = FXChore();
    }
    if (static_cast<bool>(pendingChore_)) {
        getApp()->removeChore(pendingChore_);
        pendingChore_ = FXChore();
    }
    pendingItems_.clear();
    // The nodes still in the tree stop their watches before the tree list takes them away.
    for (FXTreeItem* node = getFirstItem(); node != nullptr; node = node->getBelow()) {
        if (auto* dir = dynamic_cast<FXQDirTreeItem*>(node)) {
            stopWatching(dir);
        }
    }
}

FXQFileBrowser* FXQDirTreeList::getFileBrowser() const {
    return dynamic_cast<FXQFileBrowser*>(getBrowser());
}

int32_t FXQDirTreeList::compareNodes(const FXTreeItem* a, const FXTreeItem* b, void* data) {
    // Matches the pointer type handed to setSortFunc in the constructor.
    auto* browser = static_cast<FXQFileBrowser*>(data);
    const auto* ta = dynamic_cast<const FXQTreeItem*>(a);
    const auto* tb = dynamic_cast<const FXQTreeItem*>(b);
    if (browser == nullptr || ta == nullptr || tb == nullptr) {
        return compare(a->getText(), b->getText());
    }
    return browser->compareItems(ta->getBrowserItem(), a->getText(), tb->getBrowserItem(),
                                 b->getText());
}

// Drops a deferred refresh instead of running it. The mask is cleared with the chore, otherwise
// its old bits would join the next deferred refresh, and the wait cursor ends here because
// onChoreUpdate will no longer come to end it.
void FXQDirTreeList::destroy() {
    if (static_cast<bool>(updateChore_)) {
        getApp()->removeChore(updateChore_);
        updateChore_ = FXChore();
        updateMask_ = 0;
        endWaitCursor();
    }
    FXQTreeList::destroy();
}

// The waitCursor_ flag pairs each begin in sendUpdate with one end, so this may be called from the
// destructor, destroy and onChoreUpdate in any order and does nothing when no cursor is owed.
void FXQDirTreeList::endWaitCursor() {
    if (waitCursor_) {
        waitCursor_ = false;
        if (getApp() != nullptr) {
            (void)getApp()->endWaitCursor();
        }
    }
}

// ---- which entries, and how they look ----

bool FXQDirTreeList::acceptItem(const FXQBrowserItem* item) {
    // Items of other kinds are left to the tree list's own rule. File items pass three filters in
    // turn: folders only, hidden entries, then the browser's own choice. With neither option set,
    // a plain file "f.txt" stops at the first and a folder ".hidden" at the second.
    const FXQFileBrowserItem* file = fxqFileItem(item);
    if (file == nullptr) {
        return FXQTreeList::acceptItem(item);
    }
    if ((getOptions() & QTREELIST_ALLITEMS) == 0 && !file->isDirectory()) {
        return false;
    }
    if ((getOptions() & DIRTREELIST_SHOW_HIDDEN) == 0 &&
        (file->getFlags() & FXQFileBrowserItem::HIDDEN) != 0) {
        return false;
    }
    return getBrowser()->isItemShown(item);
}

FXQTreeItem* FXQDirTreeList::createTreeItem(FXQBrowserItem* item) {
    return new FXQDirTreeItem(item);
}

// Fills a new node with what is cheap to get and leaves its details to onChorePending. A false
// result rejects the node.
bool FXQDirTreeList::initItem(FXQTreeItem* item) {
    FXQBrowser* browser = getBrowser();
    FXQFileBrowser* files = getFileBrowser();
    const FXQBrowserItem* b = item->getBrowserItem();
    const FXQFileBrowserItem* file = fxqFileItem(b);
    // File items that cannot contain anything share one icon for open and closed, and skip the
    // overlay and child queries below.
    if (file != nullptr && !file->isContainer() && files != nullptr) {
        FXIcon* icon = files->getIcon(4);
        item->setOpenIcon(icon);
        item->setClosedIcon(icon);
    } else {
        item->setOpenIcon(browser->getItemOpenIcon(b, FXQBrowser::ICON_SMALL));
        item->setClosedIcon(browser->getItemIcon(b, FXQBrowser::ICON_SMALL));
        if (FXIcon* third = browser->getOverlayIcon(b, 0, FXQBrowser::ICON_SMALL)) {
            item->setOverlayIcon(third);
        }
        // Marks the node as having children before any are listed, so it can be offered for
        // expansion.
        if (b != nullptr && b->isFolder() && browser->hasChildren(b)) {
            item->setHasItems(true);
        }
    }
    const FXString text = b != nullptr ? browser->getItemTitle(b) : FXString();
    // An entry without a title is refused, except for the root. The test comes before the node
    // enters pendingItems_, so a refused node is not left in the queue by this method.
    if (text.empty() && !FXQBrowserItem::same(b, browser->getRoot())) {
        return false;
    }
    item->setText(text);
    // One chore serves the whole queue; it is added only when none is waiting. It may find the
    // queue empty if the node turns out not to be a file item, which onChorePending allows for.
    if (!pendingChore_) {
        pendingChore_ = getApp()->addChore(this, ID_CHORE_PENDING);
    }
    if (FXQBrowserItem::same(browser->getCurrentItem(), b)) {
        setCurrentItem(item, false);
    }
    if (file != nullptr) {
        pendingItems_.push_back(item);
    }
    item->setEnabled(isItemEnabled(item));
    item->setSelected(isItemSelected(item));
    return true;
}

int32_t FXQDirTreeList::onChorePending(FXObject*, FXSelector, void*) {
    // The chore has fired, so its handle is cleared first. initItem tests this handle, and a stale
    // one would keep it from scheduling further work.
    pendingChore_ = FXChore();
    if (!pendingItems_.empty()) {
        FXQTreeItem* node = pendingItems_.front();
        // Taken off the queue before the refresh, one node per pass: three waiting nodes take
        // three idle passes, with events served in between.
        pendingItems_.pop_front();
        refreshItem(node);
        updateItem(node);
        if (!pendingItems_.empty()) {
            pendingChore_ = getApp()->addChore(this, ID_CHORE_PENDING);
        }
    }
    return 1;
}

FXQBrowser::iterator* FXQDirTreeList::createIterator(FXQTreeItem* item, uint32_t flags) {
    // The quiet scope covers only the creation of the iterator by the base class; it has ended by
    // the time the caller steps through the entries.
    if ((flags & 0x2u) != 0 && (item == nullptr || FileItemOf(item) != nullptr)) {
        io_error_quiet_scope quiet;
        return FXQTreeList::createIterator(item, flags);
    }
    return FXQTreeList::createIterator(item, flags);
}

// ---- change notification of expanded folders ----

// The loader's worker copies a node's item (and so uses its directory objects) under the
// node's lock; the GUI thread's calls that use those directory objects take the lock as well.
void FXQDirTreeList::startWatching(FXQDirTreeItem* node) {
    FXQFileBrowser* files = getFileBrowser();
    // The watching flag makes a repeated call harmless: a second SEL_EXPANDED for the same node
    // does not add a second watch.
    if (node == nullptr || node->watching || files == nullptr || FileItemOf(node) == nullptr) {
        return;
    }
    node->Lock();
    // Keeps the browser's answer, so a failed attempt leaves the flag false and the next expansion
    // tries again.
    node->watching = files->watchFolder(node->getBrowserItem());
    node->Unlock();
}

// The base refresh works on the node's browser item, which the loader may be copying at that
// moment; the lock keeps the two apart.
void FXQDirTreeList::refreshItem(FXQTreeItem* item) {
    item->Lock();
    FXQTreeList::refreshItem(item);
    item->Unlock();
}

// The counterpart of startWatching. It accepts a null node and one that is not watched, so callers
// can pass the result of a cast straight in.
void FXQDirTreeList::stopWatching(FXQDirTreeItem* node) {
    FXQFileBrowser* files = getFileBrowser();
    if (node == nullptr || !node->watching) {
        return;
    }
    // Cleared even if the browser is gone, so the flag never claims a watch that nobody can end.
    node->watching = false;
    if (files != nullptr) {
        node->Lock();
        (void)files->unwatchFolder(node->getBrowserItem());
        node->Unlock();
    }
}

int32_t FXQDirTreeList::onExpanded(FXObject* sender, FXSelector selector, void* argument) {
    auto* node = dynamic_cast<FXQDirTreeItem*>(static_cast<FXTreeItem*>(argument));
    // A node that has no child nodes yet is not watched by this call.
    if (node != nullptr && node->getFirst() != nullptr) {
        startWatching(node);
    }
    return FXQTreeList::onExpanded(sender, selector, argument);
}

int32_t FXQDirTreeList::onCollapsed(FXObject* sender, FXSelector selector, void* argument) {
    stopWatching(dynamic_cast<FXQDirTreeItem*>(static_cast<FXTreeItem*>(argument)));
    return FXQTreeList::onCollapsed(sender, selector, argument);
}

// Both steps must come before the base class deletes the node: unwatching still needs its browser
// item, and a pointer left in pendingItems_ would be used by a later onChorePending.
void FXQDirTreeList::deleteItem(FXTreeItem* item) {
    if (auto* node = dynamic_cast<FXQDirTreeItem*>(item)) {
        stopWatching(node);
        pendingItems_.remove(node);
    }
    FXQTreeList::deleteItem(item);
}

void FXQDirTreeList::replaceBrowserItem(FXQTreeItem* item, const FXQBrowserItem* browserItem) {
    auto* node = dynamic_cast<FXQDirTreeItem*>(item);
    // Remembered here because stopWatching clears the flag. The watch was registered through the
    // old browser item, so it must be ended with that item before the swap and started again with
    // the new one after it.
    const bool watched = node != nullptr && node->watching;
    if (watched) {
        stopWatching(node);
    }
    FXQTreeList::replaceBrowserItem(item, browserItem);
    if (watched) {
        startWatching(node);
    }
}

// ---- expansion and selection ----

bool FXQDirTreeList::canExpandItem(FXTreeItem* item, bool notify) {
    if (const FXQFileBrowserItem* file = FileItemOf(item)) {
        // Only a definite "no children" stops the expansion here; other answers go on to the link
        // test and then to the base class.
        if (file->hasChildren() == 0) {
            return false;
        }
        if (file->isLink()) {
            // The loader may read the node's item on its worker: the lazy lookup of the target
            // runs under the node's lock.
            auto* tree = static_cast<FXQTreeItem*>(item);
            std::unique_ptr<FXQBrowserItem> copy;
            tree->Lock();
            const FXQFileBrowserItem* target = file->getLinkTarget();
            if (target != nullptr && target->isDirectory()) {
                // Cloned while the lock is held, because the target belongs to the node's item and
                // may not be relied on after Unlock.
                copy.reset(target->clone());
            }
            tree->Unlock();
            if (copy != nullptr) {
                // A link to a folder opens the folder itself, in its own place in the tree.
                collapseTree(item, false);
                queueFill(getRootItem(), copy.get(), TASK_FILLEXPAND, true);
                selectItem(copy.get(), 0, 0);
                // Refuses the expansion of the link node itself: the target was queued for opening
                // from the root and selected instead, so its contents are not shown a second time
                // beneath the link.
                return false;
            }
        }
    }
    return FXQTreeList::canExpandItem(item, notify);
}

void FXQDirTreeList::selectItem(const FXQBrowserItem* item, uint32_t mode, uint32_t state) {
    FXQFileBrowser* files = getFileBrowser();
    const FXQFileBrowserItem* file = fxqFileItem(item);
    if (files == nullptr || file == nullptr) {
        FXQTreeList::selectItem(item, mode, state);
        return;
    }
    // A container is opened itself, any other entry through the folder it lies in.
    rio_dir* folder = file->isContainer() ? file->getDirectory() : file->getParentDir();
    if (folder != nullptr) {
        files->openDirectory(folder, false);
    }
    // Read after openDirectory, so the comparison below sees the browser's state following the
    // folder change.
    const FXQFileBrowserItem* current = files->getCurrentFileItem();
    // The name is carried over only for a plain selection (mode 0) of something that is not a
    // file, while the current item has a name and is a different entry.
    if (mode == 0 && folder != nullptr && !file->isFile() && current != nullptr &&
        !current->getName().empty() && !current->isSameEntry(file)) {
        const bool exists = current->isValid();
        // A current item that is an existing folder is not a typed name and is left alone.
        if (!exists || !current->isDirectory()) {
            // A typed name follows the folder change: the same name in the newly selected
            // folder.
            std::unique_ptr<FXQBrowserItem> moved(
                new FXQFileBrowserItem(folder, current->getName(), false));
            // With "a/typed.txt" current and folder "b" selected, moved becomes "b/typed.txt". It
            // differs from the current item, so it is made the new item and selected in the
            // browser, and the tree list's own selection is skipped. If moved is the same entry as
            // the current one, this happens only when the selected item is marked gone.
            const bool gone = (file->getFlags() & FXQFileBrowserItem::GONE) != 0;
            if (gone || !fxqFileItem(moved.get())->isSameEntry(current)) {
                files->setNewItem(moved.get());
                (void)files->FXQBrowser::selectItem(moved.get(), 0, state, true);
                return;
            }
        }
    }
    FXQTreeList::selectItem(item, mode, state);
}

void FXQDirTreeList::applyOperation(FXQTreeItem* item, const FXQBrowserItem* target,
                                    uint32_t operation, bool viaChild, bool mayExpand, bool exact) {
    if (operation == TASK_SELECT) {
        if (viaChild) {
            const FXQFileBrowserItem* file = fxqFileItem(target);
            // On the way down to the target, a collapsed node is queued for expansion if the
            // target is the work directory, so that its place in the tree becomes visible.
            if (item != nullptr && !item->isExpanded() && file != nullptr &&
                (file->getFlags() & FXQFileBrowserItem::WORK_DIRECTORY) != 0) {
                queueFill(item, target, TASK_EXPAND, true);
            }
        } else {
            // The node is never a file item itself, so the search always goes on through
            // the children.
            viaChild = true;
        }
    }
    FXQTreeList::applyOperation(item, target, operation, viaChild, mayExpand, exact);
}

// ---- the model's updates ----

int32_t FXQDirTreeList::onBrowserChange(FXObject*, FXSelector, void* argument) {
    // The argument points to a FolderChange; kinds outside 1 to 5 are reported as handled and
    // ignored.
    const auto* change = static_cast<const FXQFileBrowser::FolderChange*>(argument);
    if (change == nullptr || change->second < 1 || change->second > 5) {
        return 1;
    }
    const FXQBrowserItem* first = change->item;
    switch (change->second) {
        case 1:
            if (first != nullptr) {
                locateAndApply(nullptr, first, TASK_INSERT, false);
            }
            break;
        case 2:
        case 3:
            if (first != nullptr) {
                locateAndApply(nullptr, first, TASK_REMOVE, false);
            }
            break;
        case 4:
            if (first != nullptr) {
                // For a change of a known folder two operations are applied in this order, the
                // reload of open nodes and then the refresh. A change without an item cannot be
                // located and refreshes the whole tree.
                locateAndApply(nullptr, first, TASK_RELOADOPEN, false);
                locateAndApply(nullptr, first, TASK_REFRESH, false);
            } else {
                sendUpdate(FXQBrowser::REFRESH_ALL);
            }
            break;
        case 5:
            if (first != nullptr) {
                locateAndApply(nullptr, first, TASK_COLLAPSE, false);
            }
            break;
        default:
            break;
    }
    return 1;
}

// Sorts requests into heavy ones, which are put off to one idle chore, and light ones, which run
// at once.
void FXQDirTreeList::sendUpdate(uint32_t mask) {
    if (static_cast<bool>(updateChore_)) {
        // While a chore waits, every request is merged into its mask, light ones included. Sixteen
        // requests in a row thus give one chore and one refresh: the first adds the chore, the
        // other fifteen only add bits.
        updateMask_ |= mask;
        return;
    }
    if ((mask & 0x11u) != 0) {
        if (!waitCursor_) {
            waitCursor_ = true;
            (void)getApp()->beginWaitCursor();
        }
        updateChore_ = getApp()->addChore(this, ID_CHORE_UPDATE);
        updateMask_ |= mask;
        return;
    }
    // Light requests are passed on first; what follows only brings the current node in line with
    // the browser's current item.
    FXQTreeList::sendUpdate(mask);
    if ((mask & (FXQBrowser::REFRESH_CURRENT | FXQBrowser::REFRESH_TOUCHED)) == 0) {
        return;
    }
    FXQFileBrowser* files = getFileBrowser();
    auto* node = dynamic_cast<FXQTreeItem*>(getCurrentItem());
    const FXQFileBrowserItem* current = files != nullptr ? files->getCurrentFileItem() : nullptr;
    // The update applies only if the tree's current node and the browser's current item stand for
    // the same entry; otherwise the node would be given a foreign item.
    if (node == nullptr || current == nullptr || node->getBrowserItem() == nullptr ||
        !current->isSameEntry(node->getBrowserItem())) {
        return;
    }
    if ((current->getFlags() & FXQFileBrowserItem::WORK_DIRECTORY) != 0 && !node->isExpanded()) {
        queueFill(node, nullptr, TASK_EXPAND, true);
    }
    // Goes through the override above, so a watched node keeps its watch across the exchange.
    replaceBrowserItem(node, current);
}

int32_t FXQDirTreeList::onChoreUpdate(FXObject*, FXSelector, void*) {
    // Handle and mask are reset before the refresh runs, so a request raised during it queues a
    // new chore instead of being added to a mask nobody reads again.
    updateChore_ = FXChore();
    const uint32_t mask = updateMask_;
    updateMask_ = 0;
    // Calls the base version on purpose: this class's own sendUpdate would defer the same mask
    // again, and the refresh would never run.
    FXQTreeList::sendUpdate(mask);
    endWaitCursor();
    return 1;
}

// ---- keys and the pointer ----

int32_t FXQDirTreeList::onKeyPress(FXObject* sender, FXSelector selector, void* argument) {
    const auto* event = static_cast<const FXEvent*>(argument);
    clearFlags(FLAG_TIP);
    // A disabled list does not refresh on F5; the key goes on to the base class like any other.
    if (isEnabled() && event != nullptr && event->code == KEY_F5) {
        // Everything is listed afresh at the next idle pass.
        (void)handle(this, FXSEL(SEL_CHANGED, FXQDocument::ID_REFRESH),
                     reinterpret_cast<void*>(static_cast<uintptr_t>(0xFFFFFFFFu)));
        return 1;
    }
    return FXQTreeList::onKeyPress(sender, selector, argument);
}

int32_t FXQDirTreeList::onDoubleClicked(FXObject* sender, FXSelector selector, void* argument) {
    auto* node = dynamic_cast<FXQTreeItem*>(static_cast<FXTreeItem*>(argument));
    auto* file = node != nullptr ? const_cast<FXQFileBrowserItem*>(FileItemOf(node)) : nullptr;
    if (file != nullptr) {
        // The gone mark, the cached link target and the clone are all handled under one lock, so
        // the loader cannot copy the item halfway through.
        node->Lock();
        (void)file->setGone(false);
        const bool link = file->isLink();
        LinkLookup lookup;
        if (link) {
            // Forgets the cached target before cloning, so the worker looks the link up afresh and
            // notices one that has been pointed elsewhere since the last double click.
            file->dropLinkTarget();
            lookup.link.reset(file->clone());
        }
        // Released before the worker starts, so a slow lookup does not hold up the loader on this
        // node.
        node->Unlock();
        auto* app = dynamic_cast<FXQuelmarApp*>(getApp());
        if (link && app != nullptr) {
            (void)app->beginWaitCursor(1);
            (void)app->runInWorker(&LookUpLink, &lookup);
            (void)app->endWaitCursor();
            // Lookup lives on this stack frame and is read directly after the worker call, so that
            // call must not return before the worker has finished. Without a target the double
            // click is handled as for an ordinary node.
            if (lookup.target != nullptr) {
                selectItem(lookup.target.get(), 0, 0);
                return 1;
            }
        }
    }
    return FXQTreeList::onDoubleClicked(sender, selector, argument);
}
