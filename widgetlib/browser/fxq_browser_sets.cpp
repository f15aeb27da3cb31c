// The browser's item sets. Every walk of a list holds the set's mutex; notifications go out
// after it is released, so that a view or target called by them may read or change any set
// (also from another thread) without waiting on this one.
#include <functional>
#include <utility>

#include "common/mutex.h"
#include "widgetlib/browser/fxq_browser.h"

namespace {

using ItemList = FXQBrowser::ItemList;

// Null in gives null out, so innermostContaining can pass on its result without a test of its own.
std::unique_ptr<FXQBrowserItem> cloneOf(const FXQBrowserItem* item) {
    return std::unique_ptr<FXQBrowserItem>(item != nullptr ? item->clone() : nullptr);
}

// Matches by isEqual rather than by address, because the sets hold clones while callers pass their
// own objects. It takes no lock, so a caller passing a set's own list must already hold that set's
// mutex.
bool listHas(const ItemList& list, const FXQBrowserItem* item) {
    for (const FXQBrowserItem* element : list) {
        if (element->isEqual(item)) {
            return true;
        }
    }
    return false;
}

}  // namespace

FXQBrowser::ItemSet::ItemSet(FXQBrowser* owner, int32_t index)
    : owner_(owner), index_(index), mutex_(mutex_create()) {}

FXQBrowser::ItemSet::~ItemSet() {
    // Must come before mutex_destroy, since clear locks the mutex. With notify false the owner is
    // not called during destruction.
    clear(false);
    mutex_destroy(mutex_);
}

void FXQBrowser::ItemSet::lock() const {
    mutex_lock(mutex_);
}

void FXQBrowser::ItemSet::unlock() const {
    mutex_unlock(mutex_);
}

bool FXQBrowser::ItemSet::tryLock() const {
    return mutex_->TryLock();
}

// Call this only after the mutex is released. The kind is 1 for an added element and 2 for a
// removed one; index_ tells the owner which of its sets changed.
void FXQBrowser::ItemSet::notifyChange(const FXQBrowserItem* item, int32_t kind) {
    owner_->notifySetChange(item, index_, kind);
}

bool FXQBrowser::ItemSet::add(const FXQBrowserItem* item, bool notify) {
    if (item == nullptr) {
        return false;
    }
    {
        // The test and the append under one hold, so that two threads adding the same item
        // leave one element.
        Common::MutexLock hold(mutex_);
        if (listHas(items_, item)) {
            return false;
        }
        // The set owns this clone through a raw pointer until one of the removal paths hands it to
        // a unique_ptr.
        items_.push_back(item->clone());
    }
    // The caller's item is reported, not the stored clone: once the hold has ended, another thread
    // may remove and delete that clone.
    if (notify) {
        notifyChange(item, 1);
    }
    return true;
}

bool FXQBrowser::ItemSet::remove(const FXQBrowserItem* item, bool notify) {
    // Declared outside the block so that the element outlives the hold; it can then be reported
    // without the mutex and is deleted on return.
    std::unique_ptr<FXQBrowserItem> removed;
    {
        Common::MutexLock hold(mutex_);
        for (auto it = items_.begin(); it != items_.end(); ++it) {
            if ((*it)->isEqual(item)) {
                removed.reset(*it);
                items_.erase(it);
                // The iterator is invalid after erase, and one match is enough because add refuses
                // an item equal to a stored one.
                break;
            }
        }
    }
    if (!removed) {
        return false;
    }
    if (notify) {
        notifyChange(removed.get(), 2);
    }
    return true;
}

namespace {

// Unlinks, under the mutex, every element the predicate picks; the caller owns them.
template <class Pick>
ItemList unlinkWhere(ItemList& items, Common::Mutex* mutex, Pick pick) {
    ItemList removed;
    // The predicate runs under this hold, which is why the lambdas passed in only compare items
    // and leave notifying to finishRemoval.
    Common::MutexLock hold(mutex);
    for (auto it = items.begin(); it != items.end();) {
        if (!pick(*it)) {
            ++it;
            continue;
        }
        removed.push_back(*it);
        it = items.erase(it);
    }
    return removed;
}

// Notifies kind 2 for every unlinked element, in order, and deletes it.
void finishRemoval(ItemList& removed, bool notify,
                   const std::function<void(const FXQBrowserItem*)>& tell) {
    for (FXQBrowserItem*& element : removed) {
        // Ownership leaves the list before the call, and the element is deleted at the end of its
        // turn. A listener may therefore use the pointer only during the call.
        std::unique_ptr<FXQBrowserItem> owned(std::exchange(element, nullptr));
        if (notify) {
            tell(owned.get());
        }
    }
}

}  // namespace

void FXQBrowser::ItemSet::removeAllExcept(const FXQBrowserItem* item, bool notify) {
    // A null item matches every element here, so removeAllExcept(nullptr) empties the set.
    ItemList removed = unlinkWhere(items_, mutex_, [item](const FXQBrowserItem* element) {
        return item == nullptr || !element->isEqual(item);
    });
    finishRemoval(removed, notify,
                  [this](const FXQBrowserItem* element) { notifyChange(element, 2); });
}

void FXQBrowser::ItemSet::clear(bool notify) {
    ItemList removed;
    {
        Common::MutexLock hold(mutex_);
        // The swap empties the set in one step, so the first notification already finds it without
        // the old elements.
        removed.swap(items_);
    }
    finishRemoval(removed, notify,
                  [this](const FXQBrowserItem* element) { notifyChange(element, 2); });
}

void FXQBrowser::ItemSet::replace(const ItemList& list, bool notify) {
    if (list.empty()) {
        clear(notify);
        return;
    }
    // Adding before removing leaves elements common to both lists untouched and unreported.
    // Replacing {A, B} by {B, C} refuses B, appends C with kind 1, then unlinks A with kind 2. The
    // mutex is released between these steps, so another thread may briefly see {A, B, C}.
    for (const FXQBrowserItem* item : list) {
        (void)add(item, notify);
    }
    ItemList removed = unlinkWhere(
        items_, mutex_, [&list](const FXQBrowserItem* element) { return !listHas(list, element); });
    finishRemoval(removed, notify,
                  [this](const FXQBrowserItem* element) { notifyChange(element, 2); });
}

bool FXQBrowser::ItemSet::contains(const FXQBrowserItem* item) const {
    if (item == nullptr) {
        return false;
    }
    Common::MutexLock hold(mutex_);
    return listHas(items_, item);
}

bool FXQBrowser::ItemSet::isEmpty() const {
    Common::MutexLock hold(mutex_);
    return items_.empty();
}

size_t FXQBrowser::ItemSet::size() const {
    Common::MutexLock hold(mutex_);
    return items_.size();
}

std::unique_ptr<FXQBrowserItem> FXQBrowser::ItemSet::first() const {
    Common::MutexLock hold(mutex_);
    // A clone is returned because a pointer into the list could be deleted by another thread as
    // soon as the hold ends.
    return items_.empty() ? nullptr : cloneOf(items_.front());
}

bool FXQBrowser::ItemSet::copyTo(ItemList& list) const {
    Common::MutexLock hold(mutex_);
    for (const FXQBrowserItem* element : items_) {
        // Clones are appended to whatever the list already holds, and the caller must delete them.
        // The result tells whether this set had elements, not whether the list is empty.
        list.push_back(element->clone());
    }
    return !items_.empty();
}

std::unique_ptr<FXQBrowserItem> FXQBrowser::ItemSet::firstContainedBy(
    const FXQBrowserItem* item) const {
    if (item == nullptr) {
        return nullptr;
    }
    Common::MutexLock hold(mutex_);
    for (const FXQBrowserItem* element : items_) {
        // The argument is the container here; innermostContaining asks the opposite way round. The
        // first match in list order wins.
        if (item->compare(element) == FXQBrowserItem::COMPARE_CONTAINS) {
            return cloneOf(element);
        }
    }
    return nullptr;
}

std::unique_ptr<FXQBrowserItem> FXQBrowser::ItemSet::innermostContaining(
    const FXQBrowserItem* item) const {
    if (item == nullptr) {
        return nullptr;
    }
    Common::MutexLock hold(mutex_);
    const FXQBrowserItem* kept = nullptr;
    for (const FXQBrowserItem* element : items_) {
        if (element->compare(item) != FXQBrowserItem::COMPARE_CONTAINS) {
            continue;
        }
        // Moves inwards whenever the kept element contains the new one. For /a/b/c with /a and
        // /a/b in the set, /a is kept first and then gives way to /a/b; in the reverse order /a/b
        // stays, as it does not contain /a.
        if (kept == nullptr || kept->compare(element) == FXQBrowserItem::COMPARE_CONTAINS) {
            kept = element;
        }
    }
    // kept points into the list, so it is cloned while the mutex is still held.
    return cloneOf(kept);
}

void FXQBrowser::ItemSet::removeContainedBy(const FXQBrowserItem* item) {
    if (item == nullptr) {
        return;
    }
    ItemList removed = unlinkWhere(items_, mutex_, [item](const FXQBrowserItem* element) {
        return item->compare(element) == FXQBrowserItem::COMPARE_CONTAINS;
    });
    // There is no notify parameter here: these removals are always reported.
    finishRemoval(removed, true,
                  [this](const FXQBrowserItem* element) { notifyChange(element, 2); });
}
