/*
 * Ties the life of browser items to the view objects that hold them. Each view item and group
 * takes over a raw pointer when constructed and deletes it when destroyed, so one browser item
 * must not be given to two of them.
 */
#include "widgetlib/browserview/fxq_browser_view_item.h"

#include "widgetlib/browser/fxq_browser_item.h"
#include "widgetlib/browserview/fxq_browser_view.h"

FXIMPLEMENT(FXQBrowserViewItem, FXQTerminal, nullptr, 0)

FXQBrowserViewItem::FXQBrowserViewItem() = default;

FXQBrowserViewItem::FXQBrowserViewItem(FXQBrowserViewGroup* group, FXQBrowserItem* shown)
    : FXQTerminal(group), item(shown) {}

FXQBrowserViewItem::~FXQBrowserViewItem() {
    delete item;
}

void FXQBrowserViewItem::refresh() {}

FXQBrowserViewGroup* FXQBrowserViewItem::getGroup() const {
    return static_cast<FXQBrowserViewGroup*>(parent);
}

FXIMPLEMENT(FXQBrowserViewGroup, FXQContainer, nullptr, 0)

FXQBrowserViewGroup::FXQBrowserViewGroup() = default;

FXQBrowserViewGroup::FXQBrowserViewGroup(FXQBrowserView* view, int32_t id, FXQBrowserItem* groupKey)
    : FXQContainer(view), groupId(id), key(groupKey) {}

FXQBrowserViewGroup::~FXQBrowserViewGroup() {
    delete key;
}

void FXQBrowserViewGroup::refresh() {}

FXQBrowserViewItem* FXQBrowserViewGroup::itemAt(size_t index) const {
    // Unchecked: the index must be below numChildren(), and a group's children must all be view
    // items.
    return static_cast<FXQBrowserViewItem*>(children[index]);
}
