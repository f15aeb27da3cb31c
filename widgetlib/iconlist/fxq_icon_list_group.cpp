// FXQIconList: splitting the items into groups by the value of a column, and the looks of a
// new group.
#include "widgetlib/browser/fxq_browser.h"
#include "widgetlib/iconlist/fxq_icon_group.h"
#include "widgetlib/iconlist/fxq_icon_item.h"
#include "widgetlib/iconlist/fxq_icon_list.h"

bool FXQIconList::isGrouped() const {
    // Both are needed: the permission to group and a chosen column. Either one alone leaves the
    // list ungrouped.
    return isGroupingEnabled() && getGroupColumn() != NO_GROUP_KEY;
}

// Finds the group whose first item has an equal value in the group column. If there is none, the
// number of groups serves as the new id: with only the ungrouped group present, "apple" gets 1;
// once that group exists, "Pear" gets 2, "APPLE" matches group 1 and "fig" gets 3.
int32_t FXQIconList::getGroupKey(const FXQBrowserItem* item) {
    if (!isGrouped() || item == nullptr) {
        return NO_GROUP_KEY;
    }
    auto* listed = dynamic_cast<FXQIconItem*>(findObject(item));
    if (listed == nullptr) {
        return NO_GROUP_KEY;
    }
    for (size_t i = 0; i < numGroups(); ++i) {
        FXQBrowserViewGroup* group = groupAt(i);
        // The ungrouped group holds mixed values, and an empty group has no first item to compare
        // with.
        if (group->getGroupId() == NO_GROUP_KEY || group->numChildren() == 0) {
            continue;
        }
        if (compareItems(group->childAt(0), listed, getGroupColumn()) == 0) {
            return group->getGroupId();
        }
    }
    return static_cast<int32_t>(numGroups());
}

// Moves the items of the ungrouped group into groups by value, making those that are needed. Items
// already in another group are not looked at.
void FXQIconList::regroupItems() {
    FXQBrowserViewGroup* ungrouped = nullptr;
    for (size_t i = 0; i < numGroups() && ungrouped == nullptr; ++i) {
        if (groupAt(i)->getGroupId() == NO_GROUP_KEY) {
            ungrouped = groupAt(i);
        }
    }
    if (ungrouped == nullptr) {
        return;
    }
    // A copy: the moves change the group's children.
    const FXQContainer::Children items = ungrouped->getChildren();
    for (FXQTerminal* child : items) {
        auto* item = static_cast<FXQBrowserViewItem*>(child);
        const int32_t key = getGroupKey(item->getItem());
        if (key == NO_GROUP_KEY) {
            continue;
        }
        FXQBrowserViewGroup* target = nullptr;
        for (size_t i = 0; i < numGroups() && target == nullptr; ++i) {
            if (groupAt(i)->getGroupId() == key) {
                target = groupAt(i);
            }
        }
        // The new group must receive its item below before the next item asks for its key, as
        // getGroupKey() passes over empty groups.
        if (target == nullptr) {
            target = createGroup(key, item->getItem());
            if (auto* made = dynamic_cast<FXQIconGroup*>(target)) {
                if (const auto* icon = dynamic_cast<const FXQIconItem*>(item)) {
                    made->setCaption(icon->getText(getGroupColumn()));
                    made->setIcon(icon->getIcon(getGroupColumn()));
                }
            }
        }
        if (target != ungrouped) {
            item->reparent(target);
        }
    }
    recalcItems(true);
}

// The box starts from the key item's own check and is never partial here; a group without a key
// item starts unchecked and gets no caption or icon.
void FXQIconList::addGroup(FXQBrowserViewGroup* made) {
    FXQBrowserView::addGroup(made);
    auto* group = dynamic_cast<FXQIconGroup*>(made);
    if (group == nullptr) {
        return;
    }
    const FXQBrowserItem* item = group->getKey();
    if ((getOptions() & ICONLIST_GROUP_CHECKS) != 0) {
        group->setCheck(item != nullptr && browser && browser->getItemCheck(item) != 0 ? 1 : 0);
    }
    if ((getOptions() & ICONLIST_EXPANDABLE_GROUPS) != 0) {
        group->setExpanded(0, false);
    }
    if (item != nullptr && browser) {
        group->setCaption(browser->getItemTitle(item));
        group->setIcon(browser->getItemIcon(item, FXQBrowser::ICON_SMALL));
    }
}

int32_t FXQIconList::compareGroups(FXQBrowserViewGroup* a, FXQBrowserViewGroup* b) {
    // With an empty group there is no item to compare, so the two count as equal.
    if (!isGroupingEnabled() || a->numChildren() == 0 || b->numChildren() == 0) {
        return 0;
    }
    return compareItems(a->childAt(0), b->childAt(0), getGroupColumn());
}

void FXQIconList::setGroupColumn(int32_t key) {
    if (key == getGroupColumn()) {
        return;
    }
    const int32_t old = header->findColumn(getGroupColumn());
    // COLUMN_GROUP_HIDDEN marks a column that grouping itself hid; only such a column is shown
    // again.
    if (old >= 0 && (header->getItemColumn(old)->flags & COLUMN_GROUP_HIDDEN) != 0) {
        header->showColumn(old, true);
    }
    // No grouping shares its key with the check column, which it must leave alone.
    const int32_t index = key == NO_GROUP_KEY ? -1 : header->findColumn(key);
    if (index >= 0) {
        Column* column = header->getItemColumn(index);
        // A column that was already hidden loses the mark, so it stays hidden when the grouping
        // moves on.
        if ((column->flags & COLUMN_HIDDEN) != 0) {
            column->flags &= ~COLUMN_GROUP_HIDDEN;
        } else {
            column->flags |= COLUMN_GROUP_HIDDEN;
            header->hideColumn(index, true);
        }
    }
    // Comes after the header changes, since getGroupColumn() has to name the old column until
    // then.
    setGroupKey(key);
    // As an unsigned value, -1 has every bit set and so asks for every kind of refresh.
    sendUpdate(static_cast<uint32_t>(-1));
}
