// FXQSimpleList: a list whose rows the program fills itself instead of loading them from a
// data source. It is an icon list in the detail style over a private, plain browser model, whose
// items carry nothing but a row number and the data word; the current row, the selection, the
// check marks and the enabled states live in that browser, so keys, check boxes and selection
// messages to the target work as in any other list. Rows are text lines in view groups.
//
//     auto* list = new FXQSimpleList(frame, LAYOUT_FILL_X | LAYOUT_FILL_Y, this, ID_LIST);
//     list->addColumn(FXString(u"Name"), COLUMN_STRETCH, 0);
//     FXQIconItem* row = list->appendItem(FXString(u"First"));
//     list->setItemChecked(row, true, false);
#pragma once

#include <cstdint>

#include "widgetlib/browser/fxq_browser.h"
#include "widgetlib/browser/fxq_browser_item.h"
#include "widgetlib/iconlist/fxq_icon_list.h"

class FXQIconGroup;
class FXQIconItem;

// A row of a simple list in its browser: one number, given when the row is made. Two items
// stand for the same row exactly when their numbers are equal. The data word (copied with the
// item) ties a row to a record of the list's owner.
class FXQSimpleBrowserItem : public FXQBrowserItem {
public:
    explicit FXQSimpleBrowserItem(uint32_t id = 0) : id(id) {}
    FXQSimpleBrowserItem(const FXQSimpleBrowserItem& other) = default;
    FXQSimpleBrowserItem& operator=(const FXQSimpleBrowserItem& other) = default;
    ~FXQSimpleBrowserItem() override = default;

    int32_t compare(const FXQBrowserItem* other) const override;
    FXQBrowserItem* clone() const override;

    uint32_t id = 0;
};

class FXQSimpleList : public FXQIconList {
    FXDECLARE(FXQSimpleList)
public:
    // The group of appendItem.
    static constexpr int32_t DEFAULT_GROUP = 2147483647;

    FXQSimpleList(FXComposite* parent, uint32_t options, FXObject* target, uint32_t message);
    ~FXQSimpleList() override;

    using FXQIconList::addColumn;
    using FXQIconList::addGroup;

    // Appends a header column with the text and the column flags; its key is the id, or the
    // next automatic number when the id is 0. Answers the last automatic number given (-1
    // before the first).
    int32_t addColumn(const FXString& text, uint32_t flags, int32_t id);
    // The group with that id, made with the title when there is none (an existing group keeps
    // its title).
    FXQIconGroup* addGroup(int32_t groupId, const FXString& title);
    // A new row with the text in column 0 at the end of the group; null when the list has no
    // group with that id. The first row of an empty list becomes the current row (and is
    // selected when the browser selects its current item).
    FXQIconItem* addItem(int32_t groupId, const FXString& text);
    // addItem into the default group, made untitled on first use.
    FXQIconItem* appendItem(const FXString& text);

    // The row's state in the browser: selected (set 0), checked (set 1), enabled (set 3; a
    // disabled row leaves the selection); the current row.
    void setItemSelected(FXQBrowserViewItem* row, bool on, bool notify);
    void setItemChecked(FXQBrowserViewItem* row, bool on, bool notify);
    void setItemEnabled(FXQBrowserViewItem* row, bool enabled, bool notify);
    void makeCurrent(FXQBrowserViewItem* row, bool notify);
    // The focused row, or null when nothing or a group caption is focused.
    FXQIconItem* getFocusIconItem() const;

    // The rows are the list's own: the icon list never reloads them from the browser's folder.
    void sendUpdate(uint32_t mask) override;

    int32_t getItemCount() const { return itemCount; }
    int32_t getNextColumnId() const { return nextColumnId; }

protected:
    FXQSimpleList();

private:
    int32_t nextColumnId = 0;
    // Rows made so far; row numbers start at 1 and are never given twice.
    int32_t itemCount = 0;
};
