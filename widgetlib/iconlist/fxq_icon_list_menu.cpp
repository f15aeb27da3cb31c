// FXQIconList: the context menu of the list's background.
#include "processor/nls/catalog_text.h"
#include "toolkit/core/fx_selector.h"
#include "toolkit/menu/fx_menu_caption.h"
#include "toolkit/menu/fx_menu_cascade.h"
#include "toolkit/menu/fx_menu_command.h"
#include "toolkit/menu/fx_menu_pane.h"
#include "widgetlib/browser/fxq_browser.h"
#include "widgetlib/iconlist/fxq_icon_list.h"

namespace {

// Catalog messages of the menu entries.
constexpr uint32_t kMsgView = 9;
constexpr uint32_t kMsgArrangeBy = 1402;
constexpr uint32_t kMsgChooseColumns = 1403;
constexpr uint32_t kMsgDetails = 1404;
constexpr uint32_t kMsgGroupBy = 1405;
constexpr uint32_t kMsgIcons = 1406;
constexpr uint32_t kMsgList = 1407;
constexpr uint32_t kMsgRefresh = 1408;
constexpr uint32_t kMsgTiles = 1409;

// The radio option of the style entries, and the cascade's of the view sub-menu.
constexpr uint32_t kMenuRadio = 0x4000000;
constexpr uint32_t kViewCascade = 0x6000000;

FXString Catalog(uint32_t number) {
    return FXString(Processor::CatalogText(number));
}

// Styles other than list, details and icons all fall back to the tiles text, so styles 4, 5 and 6
// show the same words unless they have a caption of their own.
uint32_t StyleMessage(int32_t style) {
    switch (style) {
        case FXQIconList::VIEW_LIST:
            return kMsgList;
        case FXQIconList::VIEW_DETAILS:
            return kMsgDetails;
        case FXQIconList::VIEW_ICONS:
            return kMsgIcons;
        default:
            return kMsgTiles;
    }
}

}  // namespace

// Entries appear in the order they are created: styles, grouping, sorting, columns, refresh. Bit 0
// of flags only moves the styles into a sub-menu. A call with an item goes to the browser's own
// menu instead.
bool FXQIconList::fillContextMenu(FXMenuPane* menu, const FXQBrowserItem* item, uint32_t flags) {
    if (item != nullptr) {
        return FXQBrowserView::fillContextMenu(menu, item, flags);
    }
    // Every cascade owns its pane, so that the menu takes its sub-menus along when it goes.
    const bool subMenu = (flags & 1) != 0;
    // With fewer than two styles there is nothing to choose, so the style entries, their sub-menu
    // and the separator all drop out together.
    const bool styles = allowedStyles.size() >= 2;
    FXMenuPane* viewPane = subMenu && styles ? new FXMenuPane(menu) : menu;
    if (styles) {
        for (const int32_t s : allowedStyles) {
            const FXString& caption = getStyle(s).caption;
            // The command id carries the style: ID_HEADER plus 2 selects style 2. In the flat menu
            // these entries go straight into menu, so this loop must run before anything else is
            // added to it.
            new FXMenuCommand(viewPane, caption.empty() ? Catalog(StyleMessage(s)) : caption,
                              nullptr, this, static_cast<uint32_t>(ID_HEADER + s), kMenuRadio);
        }
    }
    // The sort and group panes are filled before their cascades exist, because only their content
    // tells whether a cascade is wanted.
    auto* sortPane = new FXMenuPane(menu);
    fillSortMenu(sortPane);
    FXMenuPane* groupPane = nullptr;
    if (isGroupingEnabled()) {
        groupPane = new FXMenuPane(menu);
        fillGroupMenu(groupPane);
        if (groupPane->getFirst() == nullptr) {
            // No cascade will own an empty pane, so it has to be deleted here. The null then
            // stands both for grouping switched off and for no column to group by.
            delete groupPane;
            groupPane = nullptr;
        }
    }
    if (styles) {
        if (subMenu) {
            new FXMenuCascade(menu, Catalog(kMsgView), nullptr, viewPane, kViewCascade);
        }
        new FXMenuSeparator(menu);
    }
    if (groupPane != nullptr) {
        new FXMenuCascade(menu, Catalog(kMsgGroupBy), nullptr, groupPane, ENTRY_OWNS_PANE);
    }
    if (sortPane->getFirst() != nullptr) {
        new FXMenuCascade(menu, Catalog(kMsgArrangeBy), nullptr, sortPane, ENTRY_OWNS_PANE);
    } else {
        delete sortPane;
    }
    // The chooser depends on details being allowed, not on it being the style now shown.
    bool choosable = false;
    for (const int32_t s : allowedStyles) {
        choosable = choosable || s == VIEW_DETAILS;
    }
    if (choosable) {
        bool editable = false;
        for (int32_t i = 0; i < header->getNumItems() && !editable; ++i) {
            const uint32_t columnFlags = header->getItemColumn(i)->flags;
            const uint32_t stuck = COLUMN_HIDDEN | COLUMN_FIXED_VISIBILITY;
            // A listed column counts unless it is both hidden and fixed. One that is visible and
            // fixed still counts, as only one of the two stuck bits is set.
            editable = (columnFlags & COLUMN_NOT_LISTED) == 0 && (columnFlags & stuck) != stuck;
        }
        if (editable) {
            new FXMenuCommand(menu, Catalog(kMsgChooseColumns), nullptr, this, ID_CHOOSE_COLUMNS);
        }
    }
    new FXMenuCommand(menu, Catalog(kMsgRefresh), nullptr, this, ID_REFRESH);
    return true;
}

// Only a column that allows sorting sorts.
int32_t FXQIconList::onCmdSortBy(FXObject*, FXSelector selector, void*) {
    // The id holds the column's key, not its position; findColumn gives the position, negative if
    // no column has that key.
    const int32_t index =
        header->findColumn(static_cast<int32_t>(FXSELID(selector)) - ID_SORT_FIRST);
    if (index >= 0 && (header->getItemColumn(index)->flags & COLUMN_SORTABLE) != 0) {
        sortByColumn(header->getItemColumn(index));
    }
    return 1;
}

// The current group column chosen again ends the grouping; another one must exist and allow
// grouping.
int32_t FXQIconList::onCmdGroupBy(FXObject*, FXSelector selector, void*) {
    int32_t key = static_cast<int32_t>(FXSELID(selector)) - ID_GROUP_FIRST;
    // Ending the grouping skips the checks below, so it works even if the column has since lost
    // COLUMN_GROUPABLE.
    if (key == getGroupColumn()) {
        key = NO_GROUP_KEY;
    } else {
        const int32_t index = header->findColumn(key);
        if (index < 0 || (header->getItemColumn(index)->flags & COLUMN_GROUPABLE) == 0) {
            return 1;
        }
    }
    setGroupColumn(key);
    return 1;
}

int32_t FXQIconList::onCmdSortPopup(FXObject* sender, FXSelector, void*) {
    // The pane must outlive this call while it is popped up, so it stays in sortMenu until the
    // next call replaces it.
    delete sortMenu;
    sortMenu = new FXMenuPane(this);
    fillSortMenu(sortMenu);
    if (sortMenu->getFirst() == nullptr) {
        return 0;
    }
    sortMenu->create();
    int32_t x = 0;
    int32_t y = 0;
    if (auto* window = dynamic_cast<FXWindow*>(sender)) {
        // The point (0, height) is the sender's lower left corner: a sender at 100,50 in the root
        // and 20 high gives 100,70. A sender that is no window leaves 0,0.
        FXWindow::getRoot()->translateCoordinatesFrom(x, y, window, 0, window->getHeight());
    }
    sortMenu->popup(nullptr, x, y);
    return 1;
}
