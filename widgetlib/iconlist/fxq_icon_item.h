// FXQIconItem: one item of an icon list, the view of one browser item. It keeps one cell per
// column key: the cell's text content (simple, formatted or progress), its icon lines (the
// item's own icon and overlays, each in three sizes) and the icon and text rectangles that
// the layout for the list's view style places.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "toolkit/paint/fx_color.h"
#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/text/fx_string.h"
#include "widgetlib/browserview/fxq_browser_view_item.h"
#include "widgetlib/iconlist/fxq_icon_item_contents.h"

class FXIcon;
class FXQIconList;

// The key of the check column's cell.
inline constexpr int32_t ICONITEM_CHECK_KEY = 0x7FFFFFFF;

class FXQIconItem : public FXQBrowserViewItem {
    FXDECLARE(FXQIconItem)
public:
    // One column's part of the item, in item coordinates.
    struct Cell {
        FXRectangle iconRect{0, 0, 0, 0};
        FXRectangle textRect{0, 0, 0, 0};
        std::unique_ptr<FXQIconItemText> content;  // null in the check column
        // Line 0 is the item's icon, further lines overlays; small, large, huge (not owned).
        std::vector<std::array<FXIcon*, 3>> lines;
    };

    FXQIconItem();
    // Appended to the group; the browser item (a copy) passes to the view item.
    FXQIconItem(FXQBrowserViewGroup* group, FXQBrowserItem* item);
    ~FXQIconItem() override;

    void create() override;
    int32_t getDefaultWidth() override { return getNaturalWidth(0); }
    void layout() override;
    void draw(FXDC* dc, const FXQRect& r, FXRegion& pending) override;

    virtual int32_t getHeightForWidth(int32_t w);
    virtual void columnInserted(int32_t key);
    virtual void columnRemoved(int32_t key);
    virtual void setText(int32_t key, const FXString& text);
    // Outside text (a model's name or label): quoted first when the cell holds markup, so that
    // it shows as written and opens no link or picture.
    void setPlainText(int32_t key, const FXString& text);
    virtual void setIcon(int32_t key, int32_t line, FXIcon* icon, int32_t size);
    virtual int32_t getNaturalWidth(int32_t key);
    virtual FXRectangle getTextRect(int32_t key);
    virtual void drawCell(FXDC* dc, int32_t key, const FXRectangle& r, bool overImage);
    virtual void layoutCell(int32_t key, const FXRectangle& r);
    virtual bool hasFocusFrame();

    // The cell of a key, made (or remade for another kind of content) as the column asks.
    Cell* getCell(int32_t key);
    // The cell when it exists; never makes one.
    Cell* findCell(int32_t key) const;
    FXString getText(int32_t key) const;
    FXIcon* getIcon(int32_t key) const;
    FXQIconList* getList() const;
    const std::map<int32_t, std::unique_ptr<Cell>>& getCells() const { return cells; }

protected:
    std::map<int32_t, std::unique_ptr<Cell>> cells;

private:
    // The colour of the item's background: the selection colour of a selected detail row.
    FXColor backColor(FXQIconList* list);
    // The item's label is open in the list's editor.
    bool isEdited(FXQIconList* list, int32_t key) const;
    // Clips to the rectangle within the clip in force, draws the cell, restores the clip.
    void drawCellClipped(FXDC* dc, int32_t key, const FXRectangle& r, bool overImage);
};
