// The browser's tree: delegation to mounted sub-browsers, child enumeration, mounts, finding
// items, walking the tree and bringing the sets in step with it.
#include <vector>

#include "widgetlib/browser/fxq_browser.h"
#include "widgetlib/browser/fxq_browser_delegate.h"

namespace {

// Mounts nest at most this deep; a deeper chain is a cycle of mounts.
constexpr int kMaxMountDepth = 32;

std::unique_ptr<FXQBrowserItem> cloneOf(const FXQBrowserItem* item) {
    return std::unique_ptr<FXQBrowserItem>(item != nullptr ? item->clone() : nullptr);
}

}  // namespace

// Resolves one level of mounting. A null browser in the result means that the calling browser
// answers for the item itself.
FXQOwnerCall fxqOwnerOf(const FXQBrowser& browser, const FXQBrowserItem* item) {
    FXQOwnerCall call;
    call.item = item;
    const FXQBrowser::Mount* record = browser.findOwner(item);
    // A mount that names this very browser counts as no owner; otherwise the delegating methods
    // below would call themselves without end.
    if (record == nullptr || !record->browser || record->browser.Get() == &browser) {
        return call;
    }
    call.browser = record->browser.Get();
    // An ownerId is a key in this browser's mount table only. Passed on unchanged, an id of 2
    // could pick the sub-browser's own second mount, so the sub-browser gets a copy with 0. That
    // copy lives in call.local, and call.item is valid only as long as the result is kept.
    if (item != nullptr && item->ownerId != 0) {
        call.local.reset(item->clone());
        call.local->ownerId = 0;
        call.item = call.local.get();
    }
    return call;
}

// Follows the mounts down to the last browser. The result's browser is never null: with no mount
// involved it is the one passed in, with the item unchanged.
FXQOwnerCall fxqInnermostOwnerOf(FXQBrowser& browser, const FXQBrowserItem* item) {
    FXQOwnerCall innermost;
    innermost.browser = &browser;
    innermost.item = item;
    // The limit ends the search when browsers mount each other in a circle.
    for (int depth = 0; depth < kMaxMountDepth; ++depth) {
        FXQOwnerCall next = fxqOwnerOf(*innermost.browser, innermost.item);
        if (next.browser == nullptr) {
            break;
        }
        // Without this, the assignment below would delete the copy that next.item still points to.
        // Moving the unique_ptr leaves the object's address unchanged.
        if (!next.local && innermost.local) {
            // The item is still the copy held by the level above.
            next.local = std::move(innermost.local);
        }
        innermost = std::move(next);
    }
    return innermost;
}

const FXQBrowser::Mount* FXQBrowser::findOwner(const FXQBrowserItem* item) const {
    if (item == nullptr) {
        return nullptr;
    }
    // The id is the quick way. An id that is not in the table is no error: the search falls
    // through to comparing the item with each mounted tree.
    if (item->ownerId != 0) {
        auto found = mounts_.find(item->ownerId);
        if (found != mounts_.end()) {
            return &found->second;
        }
    }
    // The first record whose subRoot is not unrelated to the item wins, so with overlapping trees
    // the table's order decides.
    for (const auto& [id, record] : mounts_) {
        if (record.subRoot != nullptr &&
            record.subRoot->compare(item) != FXQBrowserItem::COMPARE_UNRELATED) {
            return &record;
        }
    }
    return nullptr;
}

FXQBrowser* FXQBrowser::ownerBrowser(const FXQBrowserItem* item) const {
    return fxqOwnerOf(*this, item).browser;
}

int32_t FXQBrowser::mount(const FXQBrowserItem* mountItem, const FXQBrowserItem* subRoot,
                          FXQBrowser* subBrowser, uint32_t flags) {
    // Mounting a browser in itself leaves a record without a sub-browser, which fxqOwnerOf treats
    // as not delegated.
    if (subBrowser == this) {
        subBrowser = nullptr;
    }
    // Ids start at 1 because an ownerId of 0 means no owner. They stay distinct as long as no
    // record leaves mounts_: after two mounts the next id is 3.
    const auto id = static_cast<int32_t>(mounts_.size() + 1);
    if (subBrowser != nullptr) {
        // Registers this browser as a view of the sub-browser, so that its changes reach us.
        (void)subBrowser->handle(this, FXSEL(SEL_CREATE, 0), nullptr);
    }
    Mount& record = mounts_[id];
    // The record keeps its own clones, so the caller still owns both items passed in.
    record.mountItem = mountItem != nullptr ? mountItem->clone() : nullptr;
    record.subRoot = subRoot != nullptr ? subRoot->clone() : nullptr;
    if (record.subRoot != nullptr) {
        // With its id set, the subRoot leads findOwner straight to this record.
        record.subRoot->ownerId = id;
    }
    record.browser.Reset(subBrowser);
    record.flags = flags;
    return id;
}

// Delegated questions.

bool FXQBrowser::isItemShown(const FXQBrowserItem* item) {
    // The pattern of the delegated questions: the sub-browser's method resolves the item again, so
    // nested mounts are followed one level per call. The owner variable must live until the call
    // returns, because owner.item may point to the copy it holds.
    FXQOwnerCall owner = fxqOwnerOf(*this, item);
    return owner.browser != nullptr ? owner.browser->isItemShown(owner.item) : true;
}

bool FXQBrowser::hasChildren(const FXQBrowserItem* item) {
    FXQOwnerCall owner = fxqOwnerOf(*this, item);
    if (owner.browser != nullptr) {
        return owner.browser->hasChildren(owner.item);
    }
    // An item counts as having children until markChildless has recorded otherwise, so an empty
    // folder may answer true before it is first enumerated.
    return isInSet(SET_CHILDLESS, item) == 0;
}

bool FXQBrowser::isCheckable(const FXQBrowserItem* item) {
    FXQOwnerCall owner = fxqOwnerOf(*this, item);
    return owner.browser != nullptr ? owner.browser->isCheckable(owner.item) : true;
}

FXIcon* FXQBrowser::getItemIcon(const FXQBrowserItem* item, int32_t size) {
    FXQOwnerCall owner = fxqOwnerOf(*this, item);
    return owner.browser != nullptr ? owner.browser->getItemIcon(owner.item, size) : nullptr;
}

FXIcon* FXQBrowser::getItemOpenIcon(const FXQBrowserItem* item, int32_t size) {
    FXQOwnerCall owner = fxqOwnerOf(*this, item);
    return owner.browser != nullptr ? owner.browser->getItemOpenIcon(owner.item, size) : nullptr;
}

int32_t FXQBrowser::getItemKind(const FXQBrowserItem* item) {
    FXQOwnerCall owner = fxqOwnerOf(*this, item);
    return owner.browser != nullptr ? owner.browser->getItemKind(owner.item) : 0;
}

FXIcon* FXQBrowser::getOverlayIcon(const FXQBrowserItem* item, int32_t state, int32_t size) {
    FXQOwnerCall owner = fxqOwnerOf(*this, item);
    return owner.browser != nullptr ? owner.browser->getOverlayIcon(owner.item, state, size)
                                    : nullptr;
}

FXString FXQBrowser::getItemTitle(const FXQBrowserItem* item) {
    FXQOwnerCall owner = fxqOwnerOf(*this, item);
    return owner.browser != nullptr ? owner.browser->getItemTitle(owner.item) : FXString();
}

FXString FXQBrowser::getItemHelp(const FXQBrowserItem* item) {
    FXQOwnerCall owner = fxqOwnerOf(*this, item);
    return owner.browser != nullptr ? owner.browser->getItemHelp(owner.item) : FXString();
}

FXString FXQBrowser::getItemDescription(const FXQBrowserItem* item) {
    FXQOwnerCall owner = fxqOwnerOf(*this, item);
    return owner.browser != nullptr ? owner.browser->getItemDescription(owner.item) : FXString();
}

FXString FXQBrowser::getItemTip(const FXQBrowserItem* item) {
    FXQOwnerCall owner = fxqOwnerOf(*this, item);
    // Without an owner the tip falls back to the help text.
    return owner.browser != nullptr ? owner.browser->getItemTip(owner.item) : getItemHelp(item);
}

int32_t FXQBrowser::compareItems(const FXQBrowserItem* item1, const FXString& text1,
                                 const FXQBrowserItem* item2, const FXString& text2) {
    FXQOwnerCall owner = fxqOwnerOf(*this, item1);
    // The owner of the first item decides; the second item's owner is asked only when the first
    // has none. With neither, the texts alone determine the order.
    if (owner.browser == nullptr) {
        owner = fxqOwnerOf(*this, item2);
    }
    if (owner.browser != nullptr) {
        return owner.browser->compareItems(item1, text1, item2, text2);
    }
    return compare(text1, text2);
}

bool FXQBrowser::loadItemDetails(FXQBrowserItem* item) {
    if (item != nullptr) {
        item->loadDetails();
    }
    return true;
}

FXQBrowserItem* FXQBrowser::copyItem(const FXQBrowserItem* item) {
    return item != nullptr ? item->clone() : nullptr;
}

FXQBrowserItem* FXQBrowser::getCurrentItemCopy(FXQBrowser** owner) {
    if (currentItem_ == nullptr) {
        if (owner != nullptr) {
            *owner = nullptr;
        }
        return nullptr;
    }
    FXQOwnerCall call = fxqOwnerOf(*this, currentItem_);
    // The browser that owns the current item makes the copy and is reported through owner, so the
    // caller knows whom to ask about it. The returned item belongs to the caller.
    FXQBrowser* answering = call.browser != nullptr ? call.browser : this;
    if (owner != nullptr) {
        *owner = answering;
    }
    return answering->copyItem(currentItem_);
}

// Child enumeration.

FXQBrowser::iterator* FXQBrowser::createIterator(const FXQBrowserItem* parent, uint32_t flags) {
    // A null parent stands for the root. The caller owns the returned iterator, and a null result
    // means there is nothing to enumerate.
    const FXQBrowserItem* node = parent != nullptr ? parent : root_;
    // A node already marked childless stops here, without another attempt to build an iterator.
    if (node == nullptr || !hasChildren(node)) {
        return nullptr;
    }
    FXQOwnerCall owner = fxqOwnerOf(*this, node);
    if (owner.browser != nullptr) {
        return owner.browser->createIterator(owner.item, flags);
    }
    iterator* children = createChildIterator(node, mounts_, flags);
    if (children == nullptr) {
        // Only a null iterator marks the node; one that exists but yields no items leaves it
        // unmarked.
        markChildless(node);
        return nullptr;
    }
    // Flag bit 1 asks for an iterator that is already started. walkTree and locateItem pass it
    // because they test isValid straight away. For a delegated node the flags travel along and the
    // sub-browser does the starting.
    if ((flags & 1) != 0) {
        (void)children->start();
    }
    return children;
}

FXQBrowser::iterator* FXQBrowser::createChildIterator(const FXQBrowserItem*, const MountTable&,
                                                      uint32_t) {
    return nullptr;
}

void FXQBrowser::markChildless(const FXQBrowserItem* item) {
    // The mark goes into the innermost browser's set because hasChildren, passed from mount to
    // mount, ends up reading that one. It is added without a notification.
    FXQOwnerCall owner = fxqInnermostOwnerOf(*this, item);
    (void)owner.browser->getSet(SET_CHILDLESS).add(owner.item, false);
}

FXQBrowserItem* FXQBrowser::createChildItem(const FXQBrowserItem* parent, const FXString& name,
                                            bool existingOnly) {
    // Goes to the innermost browser in one step, so makeChildItem runs where the parent really
    // lives and gets the parent in that browser's own form.
    FXQOwnerCall owner = fxqInnermostOwnerOf(*this, parent);
    return owner.browser->makeChildItem(owner.item, name, existingOnly);
}

FXQBrowserItem* FXQBrowser::makeChildItem(const FXQBrowserItem*, const FXString&, bool) {
    return nullptr;
}

FXQBrowserItem* FXQBrowser::findItemByPath(const FXQBrowserItem*, const FXString&) {
    return nullptr;
}

FXQBrowserItem* FXQBrowser::findItemByName(const FXQBrowserItem*, const FXString&) {
    return nullptr;
}

namespace {

using Finder = FXQBrowserItem* (FXQBrowser::*)(const FXQBrowserItem*, const FXString&);

// Asks the sub-browsers whose trees hold the parent (all of them for no parent), in mount id
// order, then this browser from the parent (or its root).
FXQBrowserItem* findThroughOwners(FXQBrowser& browser, const FXQBrowserItem* parent,
                                  const FXString& text, Finder finder) {
    for (const auto& [id, record] : browser.getMounts()) {
        if (!record.browser || record.subRoot == nullptr) {
            continue;
        }
        // With no parent, each sub-browser searches from its own subRoot; with one, the search
        // starts at the parent itself.
        const FXQBrowserItem* node = record.subRoot;
        if (parent != nullptr) {
            if (record.subRoot->compare(parent) == FXQBrowserItem::COMPARE_UNRELATED) {
                continue;
            }
            node = parent;
        }
        std::unique_ptr<FXQBrowserItem> local(node->clone());
        local->ownerId = 0;
        FXQBrowserItem* found = (record.browser.Get()->*finder)(local.get(), text);
        if (found != nullptr) {
            // Marks the result with the mount it came from, so that later questions put to this
            // browser are passed to the same sub-browser. The first hit ends the search.
            found->ownerId = id;
            return found;
        }
    }
    // Also reached when the sub-browsers were asked but found nothing.
    const FXQBrowserItem* node = parent != nullptr ? parent : browser.getRoot();
    if (node == nullptr) {
        return nullptr;
    }
    return (browser.*finder)(node, text);
}

}  // namespace

FXQBrowserItem* FXQBrowser::findItem(const FXQBrowserItem* parent, const FXString& name) {
    return findThroughOwners(*this, parent, name, &FXQBrowser::findItemByName);
}

FXQBrowserItem* FXQBrowser::findItemAtPath(const FXQBrowserItem* parent, const FXString& text) {
    return findThroughOwners(*this, parent, text, &FXQBrowser::findItemByPath);
}

FXQBrowserItem* FXQBrowser::locateItem(const FXQBrowserItem* parent, const FXQBrowserItem* item) {
    // Descends from the start node through the children that contain the item and returns a copy
    // of the last node reached, which the caller owns. For /t/a/b/f2 below /t it passes /t/a and
    // /t/a/b, and returns the latter if no child there contains the item. A null item gives a copy
    // of the start node; null comes back only when there is no start node.
    std::unique_ptr<FXQBrowserItem> node = cloneOf(parent != nullptr ? parent : root_);
    if (node == nullptr || item == nullptr) {
        return node.release();
    }
    // Each step goes one level down; a tree that answers "contains" forever is cut off.
    for (int depth = 0; depth < 4096; ++depth) {
        std::unique_ptr<iterator> children(createIterator(node.get(), 1));
        if (!children) {
            break;
        }
        std::unique_ptr<FXQBrowserItem> next;
        for (; children->isValid(); children->next()) {
            const FXQBrowserItem* child = children->current();
            if (child != nullptr && child->compare(item) == FXQBrowserItem::COMPARE_CONTAINS) {
                // The child is cloned because the iterator is destroyed at the end of this turn,
                // while the next turn still needs the node.
                next = cloneOf(child);
                break;
            }
        }
        if (!next) {
            break;
        }
        node = std::move(next);
    }
    return node.release();
}

bool FXQBrowser::walkTree(Visitor visitor, void* context, const FXQBrowserItem* from,
                          bool recursive) {
    // A node without children counts as a completed walk and gives true; false means only that the
    // visitor asked to stop.
    std::unique_ptr<iterator> children(createIterator(from, 1));
    if (!children) {
        return true;
    }
    for (; children->isValid(); children->next()) {
        FXQBrowserItem* child = children->current();
        if (child == nullptr) {
            continue;
        }
        if (!visitor(context, child)) {
            return false;
        }
        // The visitor sees a folder before its contents. A stop from deeper down is passed up
        // through every level, and this level's iterator does not advance until the subtree is
        // done.
        if (recursive && child->isFolder() && !walkTree(visitor, context, child, true)) {
            return false;
        }
    }
    return true;
}

void FXQBrowser::resynchronise() {
    // The nodes of the tree, each once; the root belongs to the tree too.
    struct Collected {
        std::vector<std::unique_ptr<FXQBrowserItem>> nodes;
        bool has(const FXQBrowserItem* item) const {
            for (const auto& node : nodes) {
                if (node->isEqual(item)) {
                    return true;
                }
            }
            return false;
        }
    } collected;
    // Added by hand because walkTree starts with the root's children.
    if (root_ != nullptr) {
        collected.nodes.push_back(cloneOf(root_));
    }
    (void)walkTree(
        [](void* context, FXQBrowserItem* child) {
            auto* into = static_cast<Collected*>(context);
            // Each lookup scans all nodes collected so far, so the cost grows with the square of
            // the tree: 1,000 distinct items take about 500,000 comparisons.
            if (!into->has(child)) {
                into->nodes.push_back(cloneOf(child));
            }
            return true;
        },
        &collected, nullptr, true);
    // The walk is complete by now, so what the listeners of these changes do cannot disturb the
    // collection.
    if (currentItem_ != nullptr && !collected.has(currentItem_)) {
        (void)setCurrentItem(nullptr, true);
    }
    for (auto& set : sets_) {
        // Works on a copy because remove locks the set's mutex itself and its notifications may
        // change the set. An element that has gone in the meantime makes remove return false
        // without notifying. The copies are owned here and deleted one by one.
        ItemList elements;
        (void)set->copyTo(elements);
        for (FXQBrowserItem* element : elements) {
            if (!collected.has(element)) {
                (void)set->remove(element, true);
            }
            delete element;
        }
    }
}
