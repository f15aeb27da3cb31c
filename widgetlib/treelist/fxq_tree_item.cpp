/*
 * Ties a tree row to the browser item it owns, and guards the swap of that item and the read of
 * the in-the-list flag with the row's lock.
 */
#include "widgetlib/treelist/fxq_tree_item.h"

#include "toolkit/app/fx_image.h"
#include "widgetlib/browser/fxq_browser_item.h"

FXIMPLEMENT(FXQTreeItem, FXTreeItem, nullptr, 0)

FXQTreeItem::FXQTreeItem() = default;

FXQTreeItem::FXQTreeItem(FXQBrowserItem* item) : item_(item) {}

FXQTreeItem::~FXQTreeItem() {
    delete item_;
    item_ = nullptr;
}

namespace {

void CreateIcon(FXIcon* icon) {
    if (icon != nullptr) {
        icon->create();
    }
}

}  // namespace

void FXQTreeItem::setOpenIcon(FXIcon* icon) {
    FXTreeItem::setOpenIcon(icon);
    CreateIcon(icon);
}

void FXQTreeItem::setClosedIcon(FXIcon* icon) {
    FXTreeItem::setClosedIcon(icon);
    CreateIcon(icon);
}

void FXQTreeItem::setOverlayIcon(FXIcon* icon) {
    FXTreeItem::setOverlayIcon(icon);
    CreateIcon(icon);
}

// A reader holding the lock sees either the old item or the new one. Pointers fetched earlier
// through getBrowserItem() dangle afterwards.
void FXQTreeItem::replaceBrowserItem(FXQBrowserItem* item) {
    Lock();
    delete item_;
    item_ = item;
    Unlock();
}

bool FXQTreeItem::isInList() const {
    Lock();
    const bool inList = (loadFlags & LOAD_IN_LIST) != 0;
    Unlock();
    return inList;
}
