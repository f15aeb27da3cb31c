// FXQIconList: the order of its items by a column, and the view style, columns, sort and group
// columns kept in the application's settings.
#include <unicode/uchar.h>

#include <cmath>
#include <vector>

#include "toolkit/settings/fx_settings.h"
#include "toolkit/settings/fx_window_settings.h"
#include "toolkit/text/fx_number.h"
#include "widgetlib/browser/fxq_browser.h"
#include "widgetlib/browserview/fxq_stable_sort.h"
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

}  // namespace

// A cell's text is folded once here; a numeric column's text is parsed once.
FXQIconList::SortKey FXQIconList::makeSortKey(const FXQTerminal* object, int32_t key,
                                              uint32_t flags) {
    SortKey made;
    made.item = object;
    if (key == COLUMN_KEY_CHECK || (flags & COLUMN_MODEL_ORDER) != 0) {
        const FXQBrowserItem* item = itemOf(object);
        if (item == nullptr || (key == COLUMN_KEY_CHECK && !browser)) {
            return made;
        }
        made.known = true;
        made.order = key == COLUMN_KEY_CHECK ? browser->getItemCheck(item) : item->data;
        return made;
    }
    const auto* icon = dynamic_cast<const FXQIconItem*>(object);
    const FXString text = icon != nullptr ? icon->getText(key) : FXString();
    if ((flags & COLUMN_NUMERIC) != 0) {
        made.isNumber = NumberOf(text, made.number);
    }
    if (!made.isNumber) {
        made.folded = text.unicodeString();
        made.folded.foldCase(U_FOLD_CASE_DEFAULT);
    }
    return made;
}

namespace {

// Numbers first, by value; then the texts that are no number, by their folded text. Each side
// is classed on its own, so that the order is a total one whatever the texts. Comparing two
// folded texts by code unit is what comparecase does with the texts.
int32_t CompareKeys(const FXQIconList::SortKey& a, const FXQIconList::SortKey& b, int32_t key,
                    uint32_t flags) {
    if (key == FXQIconList::COLUMN_KEY_CHECK || (flags & COLUMN_MODEL_ORDER) != 0) {
        if (!a.known || !b.known) {
            return 0;
        }
        return a.order < b.order ? -1 : (a.order > b.order ? 1 : 0);
    }
    if (a.isNumber && b.isNumber) {
        return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    }
    if (a.isNumber != b.isNumber) {
        return a.isNumber ? -1 : 1;
    }
    return Sign(a.folded.compare(b.folded));
}

}  // namespace

int32_t FXQIconList::compareItems(FXQTerminal* a, FXQTerminal* b, int32_t key) {
    if (sortKeysReady && key == sortKeysColumn) {
        const SortKey* keyA = preparedKey(a);
        const SortKey* keyB = preparedKey(b);
        if (keyA != nullptr && keyB != nullptr) {
            return CompareKeys(*keyA, *keyB, key, sortKeysFlags);
        }
    }
    const int32_t index = header->findColumn(key);
    if (index < 0) {
        return 0;
    }
    const uint32_t flags = header->getItemColumn(index)->flags;
    return CompareKeys(makeSortKey(a, key, flags), makeSortKey(b, key, flags), key, flags);
}

// The items of a view's groups are its view items (leaves); what is not one has no key.
const FXQIconList::SortKey* FXQIconList::preparedKey(const FXQTerminal* object) const {
    if (object == nullptr || !object->isLeaf()) {
        return nullptr;
    }
    const uint32_t slot = static_cast<const FXQBrowserViewItem*>(object)->getSortSlot();
    if (slot >= sortKeys.size()) {
        return nullptr;
    }
    const SortKey& key = sortKeys[slot];
    return key.item == object ? &key : nullptr;
}

void FXQIconList::sortStarting() {
    sortKeys.clear();
    sortKeysReady = false;
    const int32_t index = header->findColumn(getSortColumn());
    if (index < 0) {
        return;
    }
    const uint32_t flags = header->getItemColumn(index)->flags;
    for (size_t g = 0; g < numGroups(); ++g) {
        for (FXQTerminal* child : groupAt(g)->getChildren()) {
            if (child->isLeaf()) {
                static_cast<FXQBrowserViewItem*>(child)->setSortSlot(
                    static_cast<uint32_t>(sortKeys.size()));
                sortKeys.push_back(makeSortKey(child, getSortColumn(), flags));
            }
        }
    }
    sortKeysColumn = getSortColumn();
    sortKeysFlags = flags;
    sortKeysReady = true;
}

void FXQIconList::sortGroupItems(FXQBrowserViewGroup* group) {
    FXQContainer::Children& children = static_cast<FXQContainer&>(*group).childList();
    std::vector<const SortKey*> keys;
    if (sortKeysReady && sortKeysColumn == getSortColumn()) {
        keys.reserve(children.size());
        for (const FXQTerminal* child : children) {
            const SortKey* key = preparedKey(child);
            if (key == nullptr) {
                break;
            }
            keys.push_back(key);
        }
    }
    if (keys.size() != children.size()) {
        FXQBrowserView::sortGroupItems(group);
        return;
    }
    // The predicate of FXQBrowserView's sort over the values compareItems answers, so that
    // the order is the one it would give.
    const int32_t order = getSortOrder();
    FXQStableMergeSort(keys, [this, order](const SortKey* a, const SortKey* b) {
        return CompareKeys(*a, *b, sortKeysColumn, sortKeysFlags) == -order;
    });
    for (size_t i = 0; i < keys.size(); ++i) {
        children[i] = const_cast<FXQTerminal*>(keys[i]->item);
    }
}

void FXQIconList::sortEnded() {
    sortKeysReady = false;
    sortKeys.clear();
    sortKeys.shrink_to_fit();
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
        int32_t fields = visible.empty() ? 0 : 1;
        for (int32_t i = 0; i < visible.length(); ++i) {
            fields += visible[i] == u',' ? 1 : 0;
        }
        std::vector<int32_t> shown;
        for (int32_t field = 0; field < fields; ++field) {
            const FXString name = visible.section(field, u',');
            const int32_t found = name.empty() ? -1 : header->findColumnByName(name);
            if (found >= 0) {
                shown.push_back(found);
            }
        }
        // The entry is outside data: one that names no column of the list would hide every
        // column (and would not come back from saving, which then writes an empty list), so it
        // is taken like an empty one and changes nothing.
        if (!shown.empty()) {
            for (int32_t i = 0; i < count; ++i) {
                header->getItemColumn(i)->flags |= COLUMN_HIDDEN;
            }
            for (const int32_t index : shown) {
                header->getItemColumn(index)->flags &= ~COLUMN_HIDDEN;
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
