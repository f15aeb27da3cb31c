// Check marks. Without hierarchical checks the checked set simply lists the checked items. With
// them (option 0x100) a checked folder checks everything below it, the excluded set lists the
// items unchecked below a checked ancestor, and the nearest mark above an item (or on it)
// decides its state; a folder with marks of the other kind below it is partly checked.
#include <vector>

#include "widgetlib/browser/fxq_browser.h"
#include "widgetlib/browser/fxq_browser_iterators.h"

int32_t FXQBrowser::getItemCheck(const FXQBrowserItem* item) {
    if (item == nullptr) {
        return 0;
    }
    ItemSet& checked = *sets_[SET_CHECKED];
    if ((options_ & OPTION_HIERARCHICAL_CHECKS) == 0) {
        return checked.contains(item) ? 1 : 0;
    }
    ItemSet& excluded = *sets_[SET_EXCLUDED];
    if (!checked.contains(item)) {
        if (item->isFolder() && checked.firstContainedBy(item)) {
            return 2;
        }
        if (excluded.contains(item)) {
            return 0;
        }
        const std::unique_ptr<FXQBrowserItem> through = checked.innermostContaining(item);
        if (!through) {
            return 0;
        }
        const std::unique_ptr<FXQBrowserItem> exclusion = excluded.innermostContaining(item);
        if (exclusion && through->compare(exclusion.get()) == FXQBrowserItem::COMPARE_CONTAINS) {
            return 0;
        }
    }
    if (!item->isFolder()) {
        return 1;
    }
    return excluded.firstContainedBy(item) ? 2 : 1;
}

bool FXQBrowser::setItemCheck(const FXQBrowserItem* item, uint32_t, bool notify, int32_t state) {
    if (item == nullptr || !isItemEnabled(item)) {
        return false;
    }
    // The item may be an element of a set that the steps below change: work on a copy.
    const std::unique_ptr<FXQBrowserItem> target(item->clone());
    if (state == 2) {
        state = getItemCheck(target.get()) != 1 ? 1 : 0;
    }
    const bool hierarchical = (options_ & OPTION_HIERARCHICAL_CHECKS) != 0;
    ItemSet& checked = *sets_[SET_CHECKED];
    ItemSet& excluded = *sets_[SET_EXCLUDED];
    if (state == 0) {
        if (hierarchical && (root_ == nullptr || !target->isEqual(root_))) {
            (void)excluded.add(target.get(), notify);
        }
        setItemInSet(SET_CHECKED, target.get(), false, notify);
    } else {
        if ((options_ & OPTION_SINGLE) != 0) {
            checked.removeAllExcept(target.get(), notify);
        }
        bool add = true;
        if (hierarchical) {
            (void)excluded.remove(target.get(), notify);
            const std::unique_ptr<FXQBrowserItem> through =
                checked.innermostContaining(target.get());
            if (through) {
                const std::unique_ptr<FXQBrowserItem> exclusion =
                    excluded.innermostContaining(target.get());
                add = exclusion &&
                      through->compare(exclusion.get()) == FXQBrowserItem::COMPARE_CONTAINS;
            }
        }
        if (add) {
            setItemInSet(SET_CHECKED, target.get(), true, notify);
        }
    }
    if (hierarchical && target->isFolder()) {
        checked.removeContainedBy(target.get());
        excluded.removeContainedBy(target.get());
    }
    if (notify) {
        scheduleUpdate(REFRESH_CHECKS);
    }
    return true;
}

FXQBrowser::iterator* FXQBrowser::createSetIterator(int32_t index) {
    if (index < 0 || index >= SET_COUNT) {
        return nullptr;
    }
    iterator* made = nullptr;
    if (index == SET_CHECKED && (options_ & OPTION_HIERARCHICAL_CHECKS) != 0) {
        made = new FXQCheckIterator(this);
    } else {
        const ItemList& items = sets_[index]->items();
        made = new FXQStlBrowserIterator(items.begin(), items.end());
    }
    (void)made->start();
    return made;
}

void FXQBrowser::compactChecks(bool notify) {
    if ((options_ & OPTION_HIERARCHICAL_CHECKS) == 0) {
        return;
    }
    bool changed = true;
    // Every change lifts marks one level up, so the passes end; the bound guards a tree whose
    // answers change under the walk.
    for (int round = 0; changed && round < 4096; ++round) {
        changed = false;
        for (const int32_t index : {SET_CHECKED, SET_EXCLUDED}) {
            ItemSet& set = *sets_[index];
            const ItemSet& other = *sets_[index == SET_CHECKED ? SET_EXCLUDED : SET_CHECKED];
            ItemList elements;
            (void)set.copyTo(elements);
            std::vector<std::unique_ptr<FXQBrowserItem>> examined;
            std::unique_ptr<FXQBrowserItem> located;
            for (FXQBrowserItem* element : elements) {
                const std::unique_ptr<FXQBrowserItem> owned(element);
                const FXQBrowserItem* from =
                    located && located->compare(element) == FXQBrowserItem::COMPARE_CONTAINS
                        ? located.get()
                        : root_;
                located.reset(locateItem(from, element));
                if (!located || located->isEqual(element)) {
                    continue;
                }
                bool seen = false;
                for (const auto& node : examined) {
                    seen = seen || node->isEqual(located.get());
                }
                if (seen) {
                    continue;
                }
                examined.emplace_back(located->clone());
                // The parent takes its children's mark when every shown child carries it, and
                // none of them has a mark of the other kind below it: lifting the mark would
                // clear those and change what is checked.
                std::unique_ptr<iterator> children(createIterator(located.get(), 1));
                if (!children) {
                    continue;
                }
                int32_t count = 0;
                bool all = true;
                for (; all && children->isValid(); children->next()) {
                    const FXQBrowserItem* child = children->current();
                    if (child == nullptr || !isItemShown(child)) {
                        continue;
                    }
                    ++count;
                    all = set.contains(child) && !other.firstContainedBy(child);
                }
                children.reset();
                if (all && count > 0 &&
                    setItemCheck(located.get(), 0, notify, index == SET_CHECKED ? 1 : 0)) {
                    changed = true;
                }
            }
        }
    }
}
