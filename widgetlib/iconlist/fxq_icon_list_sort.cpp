// FXQIconList: the order of its items by a column, and the view style, columns, sort and group
// columns kept in the application's settings.
#include <cmath>

#include "toolkit/settings/fx_settings.h"
#include "toolkit/settings/fx_window_settings.h"
#include "toolkit/text/fx_number.h"
#include "widgetlib/browser/fxq_browser.h"
#include "widgetlib/iconlist/fxq_icon_item.h"
#include "widgetlib/iconlist/fxq_icon_list.h"

namespace {

int32_t Sign(int64_t value) {
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// A cell's text as a number: false for NaN and for a text of which nothing parsed (the value
// alone cannot tell, as it is 0 then).
bool NumberOf(const FXString& text, double& value) {
    const icu::NumberFormat* format = fxnumberformat();
    if (format == nullptr) {
        return false;
    }
    icu::Formattable parsed;
    icu::ParsePosition position(0);
    format->parse(text.unicodeString(), parsed, position);
    if (position.getIndex() <= 0) {
        return false;
    }
    value = FXDoubleVal(text);
    return !std::isnan(value);
}

// Numbers first, by value; then the texts that are no number, by their folded text. Each
// side is classed on its own, so that the order is a total one whatever the texts.
int32_t CompareNumeric(const FXString& a, const FXString& b) {
    double x = 0;
    double y = 0;
    const bool numberA = NumberOf(a, x);
    const bool numberB = NumberOf(b, y);
    if (numberA && numberB) {
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (numberA != numberB) {
        return numberA ? -1 : 1;
    }
    return Sign(comparecase(a, b));
}

}  // namespace

int32_t FXQIconList::compareItems(FXQTerminal* a, FXQTerminal* b, int32_t key) {
    const int32_t index = header->findColumn(key);
    if (index < 0) {
        return 0;
    }
    const Column* column = header->getItemColumn(index);
    const FXQBrowserItem* itemA = itemOf(a);
    const FXQBrowserItem* itemB = itemOf(b);
    if (key == COLUMN_KEY_CHECK) {
        if (!browser || itemA == nullptr || itemB == nullptr) {
            return 0;
        }
        return Sign(static_cast<int64_t>(browser->getItemCheck(itemA)) -
                    browser->getItemCheck(itemB));
    }
    if ((column->flags & COLUMN_MODEL_ORDER) != 0) {
        if (itemA == nullptr || itemB == nullptr) {
            return 0;
        }
        return itemA->data < itemB->data ? -1 : (itemA->data > itemB->data ? 1 : 0);
    }
    const auto* iconA = dynamic_cast<const FXQIconItem*>(a);
    const auto* iconB = dynamic_cast<const FXQIconItem*>(b);
    const FXString textA = iconA != nullptr ? iconA->getText(key) : FXString();
    const FXString textB = iconB != nullptr ? iconB->getText(key) : FXString();
    if ((column->flags & COLUMN_NUMERIC) != 0) {
        return CompareNumeric(textA, textB);
    }
    return Sign(comparecase(textA, textB));
}

// The current sort column turns its direction; another column keeps its last one (ascending
// the first time).
void FXQIconList::sortByColumn(Column* column) {
    if (column == nullptr) {
        return;
    }
    if (column->key == getSortColumn()) {
        if (column->sortDirection == 0) {
            column->sortDirection = getSortOrder();
        }
        column->sortDirection = column->sortDirection == 1 ? -1 : 1;
    } else if (column->sortDirection == 0) {
        column->sortDirection = 1;
    }
    setSortKey(column->key, column->sortDirection);
    if (isAutoSort()) {
        sortItems();
    }
}

void FXQIconList::saveSettings() {
    FXWindowSettings settings(*this);
    if (!settings.isValid()) {
        return;
    }
    FXSettings* store = settings.store();
    const FXString& section = settings.section();
    store->writeStringEntry(section, u"ViewStyle", getViewStyleName(viewStyle));
    const int32_t count = header->getNumItems();
    if (count == 0) {
        return;
    }
    const int32_t sortIndex = header->findColumn(getSortColumn());
    if (sortIndex >= 0) {
        store->writeStringEntry(section, u"SortColumnN", header->getItemColumn(sortIndex)->name);
        settings.writeIntEntry(u"SortOrder", getSortOrder());
    }
    const int32_t groupIndex = header->findColumn(getGroupColumn());
    if (isGroupingEnabled() && getGroupColumn() != NO_GROUP_KEY && groupIndex >= 0) {
        store->writeStringEntry(section, u"GroupColumnN", header->getItemColumn(groupIndex)->name);
    }
    FXString order;
    FXString visible;
    for (int32_t i = 0; i < count; ++i) {
        const Column* column = header->getItemColumn(i);
        order += column->name;
        order += u",";
        if ((column->flags & COLUMN_HIDDEN) == 0) {
            visible += column->name;
            visible += u",";
        }
    }
    store->writeStringEntry(section, u"ColVis", visible);
    store->writeStringEntry(section, u"ColOrd", order);
}

bool FXQIconList::loadSettings() {
    FXWindowSettings settings(*this);
    if (!settings.isValid()) {
        return false;
    }
    FXSettings* store = settings.store();
    const FXString& section = settings.section();
    setViewStyleByName(store->readStringEntry(section, u"ViewStyle", getViewStyleName(viewStyle)));
    const int32_t count = header->getNumItems();
    if (count > 0) {
        const FXString order = store->readStringEntry(section, u"ColOrd", FXString());
        int32_t placed = 0;
        for (int32_t field = 0; field < count && placed < count; ++field) {
            const FXString name = order.section(field, u',');
            const int32_t found = name.empty() ? -1 : header->findColumnByName(name);
            if (found < 0) {
                continue;
            }
            // Moves the column to its place by neighbour swaps, which keep the others' order.
            for (int32_t at = found; at > placed; --at) {
                header->swapItems(at - 1, at);
            }
            for (int32_t at = found; at < placed; ++at) {
                header->swapItems(at, at + 1);
            }
            ++placed;
        }
        const FXString visible = store->readStringEntry(section, u"ColVis", FXString());
        if (!visible.empty()) {
            for (int32_t i = 0; i < count; ++i) {
                header->getItemColumn(i)->flags |= COLUMN_HIDDEN;
            }
            int32_t fields = 1;
            for (int32_t i = 0; i < visible.length(); ++i) {
                fields += visible[i] == u',' ? 1 : 0;
            }
            for (int32_t field = 0; field < fields; ++field) {
                const FXString name = visible.section(field, u',');
                const int32_t found = name.empty() ? -1 : header->findColumnByName(name);
                if (found >= 0) {
                    header->getItemColumn(found)->flags &= ~COLUMN_HIDDEN;
                }
            }
        }
        header->recalc();
        recalc();
        markDirty();
    }
    const int32_t sortIndex =
        header->findColumnByName(store->readStringEntry(section, u"SortColumnN", FXString()));
    if (sortIndex >= 0) {
        // The stored direction is outside data: any negative number is descending, anything
        // else (0 included) ascending, so that a list is never left without a direction.
        const int32_t stored = settings.readIntEntry(u"SortOrder", getSortOrder());
        Column* column = header->getItemColumn(sortIndex);
        column->sortDirection = stored < 0 ? -1 : 1;
        setSortColumn(column->key, column->sortDirection);
    }
    if (isGroupingEnabled()) {
        const int32_t groupIndex =
            header->findColumnByName(store->readStringEntry(section, u"GroupColumnN", FXString()));
        if (groupIndex >= 0) {
            setGroupKey(header->getItemColumn(groupIndex)->key);
        }
    }
    return true;
}
