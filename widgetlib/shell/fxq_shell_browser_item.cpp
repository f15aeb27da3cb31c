/*
 * Implements a category item as a plain key, a name with a number, that can be compared and
 * copied.
 */
#include "widgetlib/shell/fxq_shell_browser_item.h"

FXIMPLEMENT_ABSTRACT(FXQShellBrowserItem, FXQBrowserItem, nullptr, 0)

FXQShellBrowserItem::FXQShellBrowserItem(const std::string& itemName, int32_t itemNumber)
    : name(itemName), number(itemNumber) {
    ownerId = 0;
}

int32_t FXQShellBrowserItem::compare(const FXQBrowserItem* other) const {
    const auto* item = dynamic_cast<const FXQShellBrowserItem*>(other);
    if (item == nullptr) {
        return COMPARE_UNRELATED;
    }
    // There is no ordering: equal names with numbers 1 and 2 are as unrelated as two different
    // names.
    return item->number == number && item->name == name ? COMPARE_SAME : COMPARE_UNRELATED;
}

FXQBrowserItem* FXQShellBrowserItem::clone() const {
    return new FXQShellBrowserItem(*this);
}
