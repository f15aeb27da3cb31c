/*
 * Gives the neutral answers of a node without name, handle or parent, so a derived item overrides
 * just what it can tell.
 */
#include "widgetlib/browser/fxq_browser_item.h"

FXIMPLEMENT_ABSTRACT(FXQBrowserItem, FXObject, nullptr, 0)

FXString FXQBrowserItem::getFullName() const {
    return FXString();
}

FXString FXQBrowserItem::getName() const {
    return FXString();
}

void* FXQBrowserItem::getHandle() const {
    return nullptr;
}

int32_t FXQBrowserItem::compare(const FXQBrowserItem* other) const {
    return other == this ? COMPARE_SAME : COMPARE_UNRELATED;
}

bool FXQBrowserItem::isEqual(const FXQBrowserItem* other) const {
    // Goes through the virtual compare, so a derived item that overrides compare alone gets a
    // matching isEqual.
    return other != nullptr && compare(other) == COMPARE_SAME;
}

FXQBrowserItem* FXQBrowserItem::clone() const {
    // A derived item that does not override this is cut down to the base part.
    return new FXQBrowserItem(*this);
}

bool FXQBrowserItem::isFolder() const {
    return false;
}

bool FXQBrowserItem::hasAttribute(int32_t) const {
    return false;
}

int32_t FXQBrowserItem::getChildState() const {
    return 1;
}

void FXQBrowserItem::loadDetails() {}

void FXQBrowserItem::invalidate() {}

FXQBrowserItem* FXQBrowserItem::getParent() const {
    return nullptr;
}
