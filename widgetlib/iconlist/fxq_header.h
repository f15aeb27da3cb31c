// FXQHeader: the column header of the icon list's detail style. It is the toolkit header with
// one column descriptor per item (FXQHeaderItem owns a copy of the descriptor it was made
// from), columns that can be hidden and shown again (a hidden column keeps its item and counts
// as width 0), and a column menu on a right click that toggles each column's visibility.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/layout/fx_header.h"
#include "toolkit/text/fx_string.h"

class FXIcon;
class FXMenuPane;

// One column of an icon list. The list reaches it as FXQIconList::Column; each header item
// owns a copy, which the list reads and changes through FXQHeader::getItemColumn.
struct FXQIconListColumn {
    int32_t key = -1;           // 0 the name column, 0x7FFFFFFE details, 0x7FFFFFFF check
    int32_t defaultWidth = -1;  // -1: take the content width when the item has no width
    int32_t contentWidth = -1;  // widest content, -1 when not yet measured
    FXString title;
    FXIcon* icon = nullptr;  // never owned
    uint32_t flags = 0;
    int32_t sortDirection = 0;  // 1 ascending, -1 descending, 0 not yet sorted
    FXString name;              // the column's name in the settings
    // Carried for derived lists; the icon list does not read them.
    FXString extraText1;
    FXString extraText2;
    std::vector<FXString> extraList;
    uintptr_t userData = 0;  // becomes the header item's user data
};

// Column flag bits.
inline constexpr uint32_t COLUMN_CENTER = 0x1;
inline constexpr uint32_t COLUMN_RIGHT = 0x2;
inline constexpr uint32_t COLUMN_CHECK_MARK = 0x4;
inline constexpr uint32_t COLUMN_STRETCH = 0x20;
inline constexpr uint32_t COLUMN_SORTABLE = 0x100;
inline constexpr uint32_t COLUMN_GROUP_HIDDEN = 0x200;
inline constexpr uint32_t COLUMN_HIDDEN = 0x400;
inline constexpr uint32_t COLUMN_FIXED_VISIBILITY = 0x800;
inline constexpr uint32_t COLUMN_NOT_LISTED = 0x1000;
inline constexpr uint32_t COLUMN_NO_SORT_MENU = 0x2000;
inline constexpr uint32_t COLUMN_NUMERIC = 0x4000;
inline constexpr uint32_t COLUMN_MODEL_ORDER = 0x8000;
inline constexpr uint32_t COLUMN_NAME_MARK = 0x10000;
inline constexpr uint32_t COLUMN_FORMATTED = 0x20000;
inline constexpr uint32_t COLUMN_PROGRESS = 0x40000;
inline constexpr uint32_t COLUMN_GROUPABLE = 0x80000;

class FXQHeaderItem : public FXHeaderItem {
    FXDECLARE(FXQHeaderItem)
public:
    // For the object factory: empty text and no column.
    FXQHeaderItem() = default;
    // Text, icon, size and user data from the descriptor, which is copied.
    explicit FXQHeaderItem(const FXQIconListColumn& column);
    ~FXQHeaderItem() override;

    FXQIconListColumn* getColumn() const { return column_; }

private:
    FXQIconListColumn* column_ = nullptr;
};

class FXQHeader : public FXHeader {
    FXDECLARE(FXQHeader)
public:
    enum {
        ID_COLUMN_MENU = 40,
        ID_COLUMN_FIRST = 63,
        ID_COLUMN_LAST = 1063,
        ID_COLUMN_CHANGED = 1064,
    };

    FXQHeader(FXWindow* parent, FXObject* target, uint32_t message, uint32_t options, int32_t x = 0,
              int32_t y = 0, int32_t w = 0, int32_t h = 0, int32_t padleft = 0,
              int32_t padright = 0, int32_t padtop = 0, int32_t padbottom = 0);
    ~FXQHeader() override;

    void create() override;
    void destroy() override;

    // Every item a header makes is an FXQHeaderItem; `data` is the column descriptor, or null
    // for an item without one.
    FXHeaderItem* createItem(const FXString& text, FXIcon* icon, int32_t size, void* data) override;
    bool isItemShown(int32_t index) const override;
    virtual FXHeaderItem* makeItem(const FXQIconListColumn* column);
    // Adds a command per listed column; false when none was added.
    virtual bool fillColumnMenu(FXMenuPane* menu);

    // The descriptor owned by item index; a bad index ends the program as the toolkit
    // header's item operations do.
    FXQIconListColumn* getItemColumn(int32_t index) const;
    int32_t findColumn(int32_t key) const;
    int32_t findColumnByName(const FXString& name) const;
    void appendColumn(const FXQIconListColumn& column, bool notify);
    void insertColumn(int32_t index, const FXQIconListColumn& column, bool notify);
    void showColumn(int32_t index, bool notify);
    void hideColumn(int32_t index, bool notify);
    // The item size, 0 for a hidden column.
    int32_t getShownSize(int32_t index) const;
    // Text, icon, paddings and borders of item index; 0 for a bad index.
    int32_t getNaturalWidth(int32_t index) const;

    FXMenuPane* getColumnMenu() const { return menu_; }

    int32_t onRightBtnPress(FXObject* sender, FXSelector selector, void* argument);
    int32_t onRightBtnRelease(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdColumnMenu(FXObject* sender, FXSelector selector, void* argument);
    int32_t onUpdColumn(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdColumn(FXObject* sender, FXSelector selector, void* argument);
    int32_t onCmdColumnChanged(FXObject* sender, FXSelector selector, void* argument);

protected:
    FXQHeader() = default;

private:
    // Sets or clears the hidden bit of column index; tells the target when asked.
    void setColumnShown(int32_t index, bool shown, bool notify);
    void dropMenu();

    FXMenuPane* menu_ = nullptr;
};
