// FXQIconList: the commands of its menus and header (view styles, sorting, select and deselect
// all, refresh, the column chooser) and the marks of their menu entries.
#include <memory>

#include "toolkit/core/fx_selector.h"
#include "toolkit/menu/fx_menu_command.h"
#include "widgetlib/app/fxq_dialogs.h"
#include "widgetlib/browser/fxq_browser.h"
#include "widgetlib/iconlist/fxq_icon_group.h"
#include "widgetlib/iconlist/fxq_icon_list.h"

namespace {

// Where the column chooser appears: centred on the screen.
constexpr uint32_t kPlacementScreen = 4;

int32_t IdOf(FXSelector selector) {
    return static_cast<int32_t>(FXSELID(selector));
}

// Sets or clears the radio mark (or the check mark) of a menu entry that asks.
void MarkRadio(FXObject* sender, bool on) {
    if (auto* command = dynamic_cast<FXMenuCommand*>(sender)) {
        on ? command->checkRadio() : command->uncheckRadio();
    }
}

void MarkCheck(FXObject* sender, bool on) {
    if (auto* command = dynamic_cast<FXMenuCommand*>(sender)) {
        on ? command->check() : command->uncheck();
    }
}

}  // namespace

int32_t FXQIconList::onUpdViewStyle(FXObject* sender, FXSelector selector, void*) {
    MarkRadio(sender, IdOf(selector) - ID_HEADER == viewStyle);
    return 1;
}

int32_t FXQIconList::onUpdSortBy(FXObject* sender, FXSelector selector, void*) {
    MarkRadio(sender, IdOf(selector) - ID_SORT_FIRST == getSortColumn());
    return 1;
}

int32_t FXQIconList::onUpdGroupBy(FXObject* sender, FXSelector selector, void*) {
    MarkCheck(sender, IdOf(selector) - ID_GROUP_FIRST == getGroupColumn());
    return 1;
}

int32_t FXQIconList::onUpdAlways(FXObject*, FXSelector, void*) {
    return 1;
}

int32_t FXQIconList::onCmdHeaderClicked(FXObject*, FXSelector, void* argument) {
    const auto index = static_cast<int32_t>(reinterpret_cast<intptr_t>(argument));
    if (index < 0 || index >= header->getNumItems()) {
        return 0;
    }
    Column* column = header->getItemColumn(index);
    if ((column->flags & COLUMN_SORTABLE) != 0) {
        sortByColumn(column);
    }
    return 1;
}

int32_t FXQIconList::onCmdViewStyle(FXObject*, FXSelector selector, void*) {
    setViewStyle(IdOf(selector) - ID_HEADER, true);
    return 1;
}

// Selects every enabled item in list order; each addition is told to the views.
int32_t FXQIconList::onCmdSelectAll(FXObject*, FXSelector, void*) {
    if (!browser) {
        return 0;
    }
    FXQBrowser::ItemSet& selected = browser->getSet(FXQBrowser::SET_SELECTED);
    for (iterator it = begin(); !it.atEnd(); ++it) {
        const FXQBrowserViewItem* item = *it;
        if (item->getItem() != nullptr && isEnabled(item)) {
            (void)selected.add(item->getItem(), true);
        }
    }
    return 1;
}

int32_t FXQIconList::onCmdDeselectAll(FXObject*, FXSelector, void*) {
    if (!browser) {
        return 0;
    }
    FXQBrowser::ItemSet& selected = browser->getSet(FXQBrowser::SET_SELECTED);
    for (iterator it = begin(); !it.atEnd(); ++it) {
        if (const FXQBrowserItem* item = (*it)->getItem()) {
            (void)selected.remove(item, true);
        }
    }
    return 1;
}

int32_t FXQIconList::onCmdRefresh(FXObject*, FXSelector, void*) {
    if (browser) {
        browser->scheduleUpdate(FXQBrowser::REFRESH_ALL);
    }
    return 1;
}

// The chooser changes the header's columns in place; the cells and the layout follow them
// afterwards. Without a chooser installed nothing is shown.
int32_t FXQIconList::onCmdChooseColumns(FXObject*, FXSelector, void*) {
    auto* maker = fxqdialogmakers().chooseDetailsDialog;
    if (maker == nullptr) {
        return 0;
    }
    const std::unique_ptr<FXQChooseDetailsDialog> dialog(maker(getApp(), getShell(), header));
    if (!dialog) {
        return 0;
    }
    (void)dialog->execute(kPlacementScreen);
    // Every shown column gets its cells, whether or not the chooser told of the change.
    for (int32_t i = 0; i < header->getNumItems(); ++i) {
        if (!header->isItemShown(i)) {
            continue;
        }
        const int32_t key = header->getItemColumn(i)->key;
        for (size_t g = 0; g < numGroups(); ++g) {
            if (auto* group = dynamic_cast<FXQIconGroup*>(groupAt(g))) {
                group->columnInserted(key);
            }
        }
    }
    header->recalc();
    measureColumns();
    recalcItems(true);
    update();
    return 1;
}
