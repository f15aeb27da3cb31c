// FXQDaPartitionList and FXQDaPartitionListItem: the spaces of the disks (partitions, free
// spaces and the other spaces the views show) in nineteen columns, from the name and the flags
// to the numbers the other systems give a partition. Rows sort by the spaces' own figures, not
// by the texts of the cells: sizes and sectors are 64-bit, and a missing letter sorts last.
#pragma once

#include <cstdint>

#include "app/lists/fxq_da_list_view.h"

// List the spaces of every disk below the listed computer.
inline constexpr uint32_t DALIST_RECURSIVE = 0x80000000;
// List the MBR area as well.
inline constexpr uint32_t DALIST_SHOW_MBR = 0x40000000;

class FXQDaPartitionListItem : public FXQDaListViewItem {
    FXDECLARE(FXQDaPartitionListItem)
public:
    FXQDaPartitionListItem() = default;
    FXQDaPartitionListItem(FXQBrowserViewGroup* group, FXQBrowserItem* item)
        : FXQDaListViewItem(group, item) {}

    void refresh() override;
};

class FXQDaPartitionList : public FXQDaListView {
    FXDECLARE(FXQDaPartitionList)
public:
    enum Column : int32_t {
        COLUMN_NAME = 0,
        COLUMN_PATH = 1,
        COLUMN_FLAGS = 2,
        COLUMN_LETTER = 3,
        COLUMN_LABEL = 4,
        COLUMN_CAPACITY = 5,
        COLUMN_FREE = 6,
        COLUMN_FREE_PERCENT = 7,
        COLUMN_USED = 8,
        COLUMN_USED_PERCENT = 9,
        COLUMN_TYPE = 10,
        COLUMN_TYPE_NUMBER = 11,
        COLUMN_NUMBER = 12,
        COLUMN_BEGIN = 13,
        COLUMN_END = 14,
        COLUMN_LETTER95 = 15,
        COLUMN_LETTER9X = 16,
        COLUMN_NUMBER_NT = 17,
        COLUMN_NUMBER_LINUX = 18,
    };
    static constexpr int32_t kColumnCount = 19;

    FXQDaPartitionList(FXComposite* parent, const Processor::ObjectRef<FXQBrowser>& browser,
                       uint32_t options, int32_t x = 0, int32_t y = 0, int32_t w = 0,
                       int32_t h = 0);

    bool isRecursive() override;
    FXQBrowserViewItem* createItem(FXQBrowserViewGroup* group, FXQBrowserItem* item) override;
    // Shown partitions, free spaces and other listed spaces; the MBR area with DALIST_SHOW_MBR.
    bool acceptItem(const FXQBrowserItem* item) override;
    int32_t compareItems(FXQTerminal* a, FXQTerminal* b, int32_t column) override;
    // Groups keep the order in which they were made (the disks' order).
    int32_t compareGroups(FXQBrowserViewGroup* a, FXQBrowserViewGroup* b) override;
    // The columns that compare the spaces' figures sort through compareItems; the others by
    // the icon list's prepared cell keys.
    void sortGroupItems(FXQBrowserViewGroup* group) override;
    bool initColumns(FXQIconList::Column& column) override;
    void addDefaultColumns() override;

    static bool usesLinuxNaming() { return FXQDaListView::usesLinuxNaming(); }
    // Compares two spaces by the column's figures (-1, 0, 1 into result); false when the
    // column or the items are compared by the cells' texts instead.
    static bool compareSpaces(const FXQBrowserItem* a, const FXQBrowserItem* b, int32_t column,
                              bool linuxNaming, int32_t& result);
    // Whether the column compares figures rather than texts (for spaces).
    static bool comparesFigures(int32_t column);

protected:
    FXQDaPartitionList() = default;
};
