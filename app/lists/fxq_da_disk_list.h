// FXQDaDiskList and FXQDaDiskListItem: the disks of one computer in columns (name, capacity,
// model, number, interface). Whatever item it is given to list, the list shows the disks of the
// computer that holds it.
#pragma once

#include <cstdint>

#include "app/lists/fxq_da_list_view.h"

class FXQDaDiskListItem : public FXQDaListViewItem {
    FXDECLARE(FXQDaDiskListItem)
public:
    FXQDaDiskListItem() = default;
    FXQDaDiskListItem(FXQBrowserViewGroup* group, FXQBrowserItem* item)
        : FXQDaListViewItem(group, item) {}

    void refresh() override;
};

class FXQDaDiskList : public FXQDaListView {
    FXDECLARE(FXQDaDiskList)
public:
    enum Column : int32_t {
        COLUMN_NAME = 0,
        COLUMN_CAPACITY = 2,
        COLUMN_MODEL = 3,
        COLUMN_NUMBER = 4,
        COLUMN_INTERFACE = 5,
    };

    FXQDaDiskList(FXComposite* parent, const Processor::ObjectRef<FXQBrowser>& browser,
                  uint32_t options, int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0);

    FXQBrowserViewItem* createItem(FXQBrowserViewGroup* group, FXQBrowserItem* item) override;
    // Lists the computer of the item (the browser's root when it has none). Answers true, so
    // that the rows are made again, unless the listed item is the given item itself.
    bool setRootItem(const FXQBrowserItem* item) override;
    bool initColumns(FXQIconList::Column& column) override;
    void addDefaultColumns() override;

protected:
    FXQDaDiskList() = default;
};
