// FXTreeList painting: the visible rows with their items, expander boxes and the dotted
// connector lines, and the ground below the last row.
#include <algorithm>

#include "toolkit/app/fx_image.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/paint/fx_region.h"
#include "toolkit/paint/fx_stipples.h"
#include "toolkit/widgets/fx_tree_list.h"

namespace {

FXRectangle Rect(int32_t x, int32_t y, int32_t w, int32_t h) {
    return FXRectangle{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w),
                       static_cast<int16_t>(h)};
}

// A one-pixel vertical line over rows y0 to y1 inclusive, in the present fill style.
void VLine(FXDC* dc, int32_t x, int32_t y0, int32_t y1) {
    // An inverted range draws nothing, and the box case below relies on it: in a row 8 high at y
    // 0, my is 4, so the upper segment would run from 0 to -1 and is left out.
    if (y1 >= y0) {
        dc->fillRectangle(x, y0, 1, y1 - y0 + 1);
    }
}

}  // namespace

// Walks the visible items in pre-order, adding up row heights from the scroll offset, and stops at
// the lower edge of the rectangle. Item, box and background get separate areas of a row, so none
// is painted over another.
void FXTreeList::drawDefault(FXDC* dc, const FXRectangle& rectangle) {
    int32_t ox = 0;
    int32_t oy = 0;
    dc->getOrigin(ox, oy);
    dc->setTextFont(font);
    const uint32_t options = getOptions();
    const bool lines = (options & TREELIST_LINES) != 0;
    const bool boxes = (options & TREELIST_BOXES) != 0;
    const bool rootConnectors = (options & TREELIST_ROOT_CONNECTORS) != 0;
    const bool hot = (options & TREELIST_HOT_TRACK) != 0;
    const int32_t rowWidth = std::max(contentWidth(), viewportWidth());
    const FXRegion paint(rectangle);
    const int32_t bottom = rectangle.y + rectangle.h;
    // The box image holds three frames of equal height, stacked top to bottom: collapsed,
    // expanded, loading.
    const int32_t boxFrame = boxImage != nullptr ? boxImage->getHeight() / 3 : 0;
    int32_t y = pos_y;
    for (FXTreeItem* item = firstItem; item != nullptr && y < bottom; item = visibleBelow(item)) {
        int32_t h = item->getHeight(this);
        if (h == 0 && item == firstItem) {
            h = 1;
        }
        // A row wholly above the rectangle is not painted, but its height still counts, or all
        // later rows would shift up.
        if (y + h <= rectangle.y) {
            y += h;
            continue;
        }
        const int32_t x = item->x + pos_x;
        const int32_t w = item->getWidth(this);
        dc->moveOrigin(x, y);
        item->draw(this, dc, w, h);
        dc->setOrigin(ox, oy);
        // The background is the full row less the item's own rectangle, which the item has just
        // painted.
        FXRegion row = FXRegion(pos_x, y, rowWidth, h) - FXRegion(x, y, w, h);
        const bool connected = item->parent != nullptr || rootConnectors;
        if ((lines || boxes) && connected) {
            // With indent 8, a root item at x 12 has its connector at 6.
            const int32_t cx = x - indent + 2;
            const int32_t my = y + h / 2;
            const bool expandable = item->hasItems() || item->first != nullptr;
            const bool box = boxes && expandable && boxImage != nullptr;
            if (box) {
                // Loading takes precedence over expansion, and hot tracking shows the expanded
                // frame whatever the item's state.
                const int32_t frame = item->isLoading() ? 2 : (item->isExpanded() || hot) ? 1 : 0;
                dc->drawImagePart(Rect(cx - 4, my - 4, boxImage->getWidth(), boxFrame), boxImage, 0,
                                  frame * boxFrame);
                row -= FXRegion(cx - 4, my - 4, boxImage->getWidth(), boxFrame);
            }
            dc->setForeground(getBackColor());
            dc->fillRegion(row * paint);
            if (lines) {
                dc->setForeground(lineColor.color());
                dc->setBackground(getBackColor());
                dc->setFillStyle(FILL_OPAQUESTIPPLED);
                // The parity of the scroll offset shifts the stipple, so the dots move with the
                // content.
                dc->setStipple(static_cast<uint32_t>(kFXStippleGray), pos_x & 1, pos_y & 1);
                // An ancestor with a later sibling needs its line carried through this row to
                // reach that sibling.
                for (const FXTreeItem* p = item->parent; p != nullptr; p = p->parent) {
                    if (p->next != nullptr && (p->parent != nullptr || rootConnectors)) {
                        VLine(dc, p->x + pos_x - indent + 2, y, y + h - 1);
                    }
                }
                const bool above = item->prev != nullptr || item->parent != nullptr;
                // The lines leave a gap for the box: with y 0 and h 20, my is 10, the box starts
                // at 6, and the segments cover 0 to 5 and 15 to 19.
                if (box) {
                    if (above) {
                        VLine(dc, cx, y, my - 5);
                    }
                    if (item->next != nullptr) {
                        VLine(dc, cx, my + 5, y + h - 1);
                    }
                } else {
                    if (above) {
                        VLine(dc, cx, y, my);
                    }
                    if (item->next != nullptr) {
                        VLine(dc, cx, my, y + h - 1);
                    }
                    if (x > cx) {
                        dc->fillRectangle(cx, my, x - cx, 1);
                    }
                }
                // The next row's item and background fills use the same device and need the solid
                // style back.
                dc->setFillStyle(FILL_SOLID);
                dc->setStipple(static_cast<uint32_t>(kFXStippleSolid), 0, 0);
            }
        } else {
            dc->setForeground(getBackColor());
            dc->fillRegion(row * paint);
        }
        y += h;
    }
    if (y < bottom) {
        // Rows may end above the rectangle: if they end at 40 and it starts at 60, filling starts
        // at 60.
        const int32_t top = std::max(y, static_cast<int32_t>(rectangle.y));
        dc->setForeground(getBackColor());
        dc->fillRectangle(rectangle.x, top, rectangle.w, bottom - top);
    }
    dc->setOrigin(ox, oy);
}
