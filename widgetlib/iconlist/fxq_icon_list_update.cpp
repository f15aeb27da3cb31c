// FXQIconList: the refresh from the browser, with the check column and the group boxes.
#include "widgetlib/browser/fxq_browser.h"
#include "widgetlib/iconlist/fxq_icon_group.h"
#include "widgetlib/iconlist/fxq_icon_list.h"

namespace {

// The browser's option of check boxes on its items.
constexpr uint32_t kBrowserChecks = 0x10;

}  // namespace

void FXQIconList::sendUpdate(uint32_t mask) {
    const bool rebuild = (mask & BROWSERVIEW_REFRESH_REBUILD) != 0;
    if (rebuild && browser && (browser->getOptions() & kBrowserChecks) != 0) {
        int32_t index = header->findColumn(COLUMN_KEY_CHECK);
        if (index < 0) {
            Column column;
            column.key = COLUMN_KEY_CHECK;
            column.flags = COLUMN_SORTABLE;
            if (initColumns(column)) {
                header->insertColumn(0, column, true);
                index = header->findColumn(COLUMN_KEY_CHECK);
            }
        }
        if (index >= 0) {
            header->showColumn(index, true);
        }
    }
    FXQBrowserView::sendUpdate(mask);
    // An item renamed in place that is no longer listed takes the editor with it.
    if (isEditing() && (editItem == nullptr || findObject(editItem) == nullptr)) {
        endEdit(false);
    }
    if (rebuild && (getOptions() & ICONLIST_GROUP_CHECKS) != 0) {
        for (size_t i = 0; i < numGroups(); ++i) {
            if (auto* group = dynamic_cast<FXQIconGroup*>(groupAt(i))) {
                updateGroupCheck(group);
            }
        }
    }
}
