/*
 * Puts rows the caller makes one by one on top of the icon list, each backed by a numbered item in
 * a browser created for this list alone. The base list's factories build groups and rows;
 * selection, checks, enabled state and the current row are passed on to the browser, keyed by the
 * row's item. A group has to exist before a row can go into it. Changes in the browser come back
 * through sendUpdate, which holds back the bits that would replace the rows.
 */
#include "widgetlib/iconlist/fxq_simple_list.h"

#include "processor/interface/ref_object.h"
#include "widgetlib/app/fxq_app.h"
#include "widgetlib/iconlist/fxq_icon_group.h"
#include "widgetlib/iconlist/fxq_icon_item.h"

namespace {

// Browser changes that would make the icon list reload its rows from the browser's folder or
// refresh the current row from the browser: the rows are the list's own.
constexpr uint32_t kReloadBits = 0x1 | 0x10 | 0x400;

// Called while the base class is being constructed, so it can use only the parent. Without a
// parent, or under another kind of application, the browser is made with a null app.
Processor::ObjectRef<FXQBrowser> PlainBrowser(FXComposite* parent) {
    auto* app = parent != nullptr ? dynamic_cast<FXQuelmarApp*>(parent->getApp()) : nullptr;
    return Processor::MakeObject<FXQBrowser>(app);
}

}  // namespace

// ---- the row item ----

int32_t FXQSimpleBrowserItem::compare(const FXQBrowserItem* other) const {
    // The cast yields null for a null item as well as for another item type, so both count as
    // unrelated. Numbers give no order: 3 against 4 is unrelated, not smaller.
    const auto* row = dynamic_cast<const FXQSimpleBrowserItem*>(other);
    return row != nullptr && row->id == id ? COMPARE_SAME : COMPARE_UNRELATED;
}

FXQBrowserItem* FXQSimpleBrowserItem::clone() const {
    return new FXQSimpleBrowserItem(*this);
}

// ---- the list ----

FXIMPLEMENT(FXQSimpleList, FXQIconList, nullptr, 0)

FXQSimpleList::FXQSimpleList() = default;

FXQSimpleList::FXQSimpleList(FXComposite* parent, uint32_t options, FXObject* target,
                             uint32_t message)
    : FXQIconList(parent, PlainBrowser(parent), options) {
    addViewStyle(VIEW_DETAILS);
    setViewStyle(VIEW_DETAILS, true);
    // The target is set on the browser, so the messages it receives are the browser's.
    browser->setTarget(target, message);
}

FXQSimpleList::~FXQSimpleList() = default;

int32_t FXQSimpleList::addColumn(const FXString& text, uint32_t flags, int32_t id) {
    Column column;
    // The counter moves only when the id is 0. Ids 7, 0, 0 on a new list give keys 7, 0, 1 and
    // answers -1, 0, 1, so the answer is the new column's key only for id 0.
    column.key = id != 0 ? id : nextColumnId++;
    column.title = text;
    column.flags = flags;
    header->appendColumn(column, false);
    fitPending = true;
    recalcItems(true);
    return nextColumnId - 1;
}

FXQIconGroup* FXQSimpleList::addGroup(int32_t groupId, const FXString& title) {
    for (size_t i = 0; i < numGroups(); ++i) {
        if (groupAt(i)->getGroupId() == groupId) {
            return dynamic_cast<FXQIconGroup*>(groupAt(i));
        }
    }
    auto* group = dynamic_cast<FXQIconGroup*>(createGroup(groupId, nullptr));
    if (group != nullptr && group->getCaption() != title) {
        group->setCaption(title);
        group->update();
    }
    return group;
}

FXQIconItem* FXQSimpleList::addItem(int32_t groupId, const FXString& text) {
    FXQBrowserViewGroup* group = nullptr;
    for (size_t i = 0; i < numGroups() && group == nullptr; ++i) {
        if (groupAt(i)->getGroupId() == groupId) {
            group = groupAt(i);
        }
    }
    if (group == nullptr) {
        return nullptr;
    }
    // Counted after the group check, so a refused row uses up no number.
    ++itemCount;
    // Must be read before createItem, which adds the row and would make the list look filled. A
    // list that was cleared counts as empty again.
    const bool wasEmpty = begin() == end();
    FXQBrowserViewItem* made =
        createItem(group, new FXQSimpleBrowserItem(static_cast<uint32_t>(itemCount)));
    auto* row = dynamic_cast<FXQIconItem*>(made);
    if (made != nullptr) {
        updateItem(made);
    }
    recalc();
    if (row != nullptr) {
        row->setText(COLUMN_KEY_NAME, text);
    }
    if (wasEmpty && made != nullptr && made->getItem() != nullptr) {
        (void)browser->setCurrentItem(made->getItem(), true);
        if ((browser->getOptions() & FXQBrowser::OPTION_SELECT) != 0) {
            (void)browser->getSet(FXQBrowser::SET_SELECTED).add(made->getItem(), false);
        }
    }
    return row;
}

FXQIconItem* FXQSimpleList::appendItem(const FXString& text) {
    (void)addGroup(DEFAULT_GROUP, FXString());
    return addItem(DEFAULT_GROUP, text);
}

void FXQSimpleList::setItemSelected(FXQBrowserViewItem* row, bool on, bool notify) {
    if (row != nullptr && row->getItem() != nullptr) {
        browser->setItemInSet(FXQBrowser::SET_SELECTED, row->getItem(), on, notify);
    }
}

void FXQSimpleList::setItemChecked(FXQBrowserViewItem* row, bool on, bool notify) {
    if (row != nullptr && row->getItem() != nullptr) {
        browser->setItemChecked(row->getItem(), on, notify);
    }
}

void FXQSimpleList::setItemEnabled(FXQBrowserViewItem* row, bool enabled, bool notify) {
    if (row != nullptr && row->getItem() != nullptr) {
        browser->setItemEnabled(row->getItem(), enabled, notify);
    }
}

// A null row leaves the current row as it is; it does not clear it.
void FXQSimpleList::makeCurrent(FXQBrowserViewItem* row, bool notify) {
    if (row != nullptr && row->getItem() != nullptr) {
        (void)browser->setCurrentItem(row->getItem(), notify);
    }
}

FXQIconItem* FXQSimpleList::getFocusIconItem() const {
    return dynamic_cast<FXQIconItem*>(getFocusObject());
}

void FXQSimpleList::sendUpdate(uint32_t mask) {
    // A mask of 0x411 reaches the base as 0. The call is still made, because the base also ends an
    // edit whose item is no longer listed.
    FXQIconList::sendUpdate(mask & ~kReloadBits);
    // Tests the unstripped mask: 0x411 regroups a single-group list, 0x400 alone does not.
    if ((mask & (0x1 | 0x10)) != 0 && isSingleGroup()) {
        regroupItems();
    }
}
