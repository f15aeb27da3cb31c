// The blocks and lines of the disk graph. A line (FXQDaGraphViewLine) holds one disk: its first
// block is the disk's label block (FXQDaGraphDiskItem), the others are the disk's spaces
// (FXQDaGraphHolderItem) in disk order, each as wide as its share of the line by its size. Every
// block keeps its drawing in a cached picture of its size, dropped when its colour or size
// changes.
//
// All disk blocks are as wide as the widest one needed so far in the run; that width only grows.
#pragma once

#include <cstdint>

#include "toolkit/paint/fx_color.h"
#include "toolkit/text/fx_string.h"
#include "widgetlib/browserview/fxq_browser_view_item.h"

class FXDC;
class FXIcon;
class FXImage;
class FXQDaGraphView;

class FXQDaGraphViewItem : public FXQBrowserViewItem {
    FXDECLARE_ABSTRACT(FXQDaGraphViewItem)
public:
    FXQDaGraphViewItem(FXQBrowserViewGroup* group, FXQBrowserItem* item);
    ~FXQDaGraphViewItem() override;

    void position(int32_t x, int32_t y, int32_t w, int32_t h) override;

    virtual FXString tipText() = 0;
    // The block's share of its line; 0 here.
    virtual uint64_t weight();
    virtual void setIcon(FXIcon* icon);
    // Stores a new colour; a block already drawn drops its picture and is repainted.
    virtual void setColor(FXColor color);
    virtual void dropCachedPicture();

    FXColor getColor() const { return color; }
    FXImage* getCachedPicture() const { return cachedPicture; }
    // The view the block belongs to, or null.
    FXQDaGraphView* getView() const;

protected:
    FXQDaGraphViewItem() = default;
    FXColor color = 0xFF000000;
    FXImage* cachedPicture = nullptr;
};

class FXQDaGraphDiskItem : public FXQDaGraphViewItem {
    FXDECLARE_ABSTRACT(FXQDaGraphDiskItem)
public:
    // Reads the texts: "Dynamic" below for a dynamic disk, else the number above (numbered disks
    // only) and the capacity below.
    FXQDaGraphDiskItem(FXQBrowserViewGroup* group, FXQBrowserItem* item);

    int32_t getDefaultWidth() override;
    void layout() override;
    void draw(FXDC* dc, const FXQRect& r, FXRegion& pending) override;
    FXString tipText() override;
    void setIcon(FXIcon* icon) override;

    // The width every disk block takes: the largest needed so far.
    static int32_t diskWidth();
    // Forgets the widths of the run (for tests that start over).
    static void resetDiskWidth();

    const FXString& getFirstText() const { return firstText; }
    const FXString& getSecondText() const { return secondText; }
    FXRectangle getIconRect() const { return iconRect; }
    int32_t getNeededWidth() const { return neededWidth; }
    int32_t getTextLeft() const { return textLeft; }
    int32_t getTextTop() const { return textTop; }
    // Where the first text is drawn: right of the icon rectangle, so that the icon and the number
    // stay together on every disk, however wide its texts.
    int32_t firstTextX() const;

private:
    // Measures the texts and widens the disk width when this block needs more.
    void measure();

    FXIcon* icon = nullptr;
    FXString firstText;
    FXString secondText;
    int32_t textLeft = 0;
    int32_t textTop = 0;
    int32_t neededWidth = 80;
    bool measured = false;
    FXRectangle iconRect{0, 0, 0, 0};
};

class FXQDaGraphHolderItem : public FXQDaGraphViewItem {
    FXDECLARE_ABSTRACT(FXQDaGraphHolderItem)
public:
    FXQDaGraphHolderItem(FXQBrowserViewGroup* group, FXQBrowserItem* item);

    int32_t getDefaultWidth() override;
    void draw(FXDC* dc, const FXQRect& r, FXRegion& pending) override;
    FXString tipText() override;
    // The space's length in sectors.
    uint64_t weight() override;
};

class FXQDaGraphViewLine : public FXQBrowserViewGroup {
    FXDECLARE(FXQDaGraphViewLine)
public:
    FXQDaGraphViewLine() = default;
    FXQDaGraphViewLine(FXQBrowserView* view, int32_t groupId, FXQBrowserItem* key);

    int32_t getDefaultWidth() override;
    // Places the blocks: the disk block at the left with the disk width, the spaces after it by
    // their weights (FXQDaGraphLayout::SpaceWidths).
    void layout() override;
    // The blocks tile the line without overlapping: the part still to paint is clipped once,
    // not once a block.
    void draw(FXDC* dc, const FXQRect& r, FXRegion& pending) override;

    // The word of the line's own; -1 from the start.
    int32_t mark = -1;
};
