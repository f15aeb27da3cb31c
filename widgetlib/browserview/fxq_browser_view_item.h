// FXQBrowserViewItem and FXQBrowserViewGroup: the light objects of a browser view. A view item
// is a terminal that owns a copy of the browser item it shows; a group is a container of view
// items that may own a copy of the browser item standing for the group (its key).
#pragma once

#include <cstdint>

#include "widgetlib/views/fxq_container.h"

class FXQBrowserItem;
class FXQBrowserView;
class FXQBrowserViewGroup;

class FXQBrowserViewItem : public FXQTerminal {
    FXDECLARE(FXQBrowserViewItem)
public:
    // For the object factory: no browser item.
    FXQBrowserViewItem();
    // Appended to the group; the item (a copy made for the view) passes to the view item.
    FXQBrowserViewItem(FXQBrowserViewGroup* group, FXQBrowserItem* item);
    ~FXQBrowserViewItem() override;

    // Reloads the item's own display data from its browser item; nothing here.
    virtual void refresh();

    FXQBrowserItem* getItem() const { return item; }
    FXQBrowserViewGroup* getGroup() const;
    // A word of the view's while it sorts (the item's place in what it prepared for the sort).
    void setSortSlot(uint32_t slot) { sortSlot = slot; }
    uint32_t getSortSlot() const { return sortSlot; }

protected:
    FXQBrowserItem* item = nullptr;
    uint32_t sortSlot = 0;
};

// The group number of the single group of a view that does not group.
inline constexpr int32_t BROWSERVIEW_SINGLE_GROUP = 2147483647;

class FXQBrowserViewGroup : public FXQContainer {
    FXDECLARE(FXQBrowserViewGroup)
public:
    // For the object factory: group number 2147483647, no key.
    FXQBrowserViewGroup();
    // Appended to the view's root; the key (a copy, or null) passes to the group.
    FXQBrowserViewGroup(FXQBrowserView* view, int32_t groupId, FXQBrowserItem* key);
    ~FXQBrowserViewGroup() override;

    // Reloads the group's own display data; nothing here.
    virtual void refresh();

    int32_t getGroupId() const { return groupId; }
    FXQBrowserItem* getKey() const { return key; }
    // The view items of the group, in list order.
    FXQBrowserViewItem* itemAt(size_t index) const;

protected:
    int32_t groupId = BROWSERVIEW_SINGLE_GROUP;
    FXQBrowserItem* key = nullptr;
};
