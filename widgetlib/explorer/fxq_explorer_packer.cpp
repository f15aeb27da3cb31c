/*
 * Lays children out in rows, left to right, over a skin picture rendered once and reused. Which
 * children start a row is kept in rowStarts and rebuilt on demand while kRowsPending is set;
 * layout and both size methods go through getRowStarts first. The background is made by the first
 * draw that finds none, and dropped when layout sees another size, when the display or resources
 * change, and on destroy. Layout therefore has to run after a resize and before the next draw.
 */
#include "widgetlib/explorer/fxq_explorer_packer.h"

#include <algorithm>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/fx_png.h"
#include "toolkit/app/fx_toolkit_art.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/window/fx_paint_device.h"
#include "toolkit/window/fx_skin_paint.h"

namespace {

const FXMapEntry FXQExplorerPackerMap[] = {
    FXMAPFUNC(SEL_COMMAND, ID_EXPLORERPACKER_ROWS, FXQExplorerPacker::onCmdRows),
    FXMAPFUNC(SEL_DISPLAY_CHANGED, 0, FXQExplorerPacker::onDisplayChanged),
    FXMAPFUNC(SEL_RESOURCES_CHANGED, 0, FXQExplorerPacker::onResourcesChanged),
};

// The layout hint that makes a child a row's leading tab.
constexpr uint32_t kRowTab = 0x2;
// The skin's alpha blended against the device's background.
constexpr uint32_t kSkinOptions = IMAGE_NEAREST | IMAGE_ALPHA | IMAGE_OPAQUE_BLEND;
// Corners kept, edges and middle stretched, composed off screen on low colour depths.
constexpr uint32_t kSkinFlags = SKIN_ALL | SKIN_OFFSCREEN;

// Decides only whether children go without windows of their own; the background is rendered from
// the skin either way.
bool Skinned() {
    return fxpaintentry() == FXPaintEntry::kDraw;
}

// Coordinates and sizes must fit in 16 bits, as the casts would not keep larger values.
FXRectangle Rect(int32_t x, int32_t y, int32_t w, int32_t h) {
    return FXRectangle{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w),
                       static_cast<int16_t>(h)};
}

}  // namespace

FXIMPLEMENT(FXQExplorerPacker, FXPacker, FXQExplorerPackerMap, ARRAYNUMBER(FXQExplorerPackerMap))

FXQExplorerPacker::FXQExplorerPacker(FXWindow* parent, uint32_t options, int32_t x, int32_t y,
                                     int32_t w, int32_t h, int32_t padleft, int32_t padright,
                                     int32_t padtop, int32_t padbottom, int32_t hspacing,
                                     int32_t vspacing)
    : FXPacker(parent, options, x, y, w, h, padleft, padright, padtop, padbottom, hspacing,
               vspacing) {
    // No rows are known yet, so the first getRowStarts call builds them.
    setFlags(kRowsPending);
    if (Skinned()) {
        setFlags(FLAG_WINDOWLESS_CHILDREN);
    }
}

FXQExplorerPacker::~FXQExplorerPacker() {
    dropBackground();
}

void FXQExplorerPacker::destroy() {
    dropBackground();
    FXPacker::destroy();
}

// Leaves the pointer null, so it can be called repeatedly, as destroy followed by the destructor
// does, and the next draw renders anew.
void FXQExplorerPacker::dropBackground() {
    if (background != nullptr) {
        background->destroy();
        delete background;
        background = nullptr;
    }
}

// A tab child starts a new row and leads it; the children after it up to the next tab are in
// its row. Children before the first tab form a row led by the first child.
void FXQExplorerPacker::rebuildRows() {
    rowStarts.clear();
    FXWindow* marker = getFirst();
    // True while the next tab may start a row at once. After a tab it is false until a shown child
    // follows, so of tabs A and B with nothing shown between them, B starts a row only if a shown
    // child comes after it. With A alone in the set, B is placed on A's row.
    bool open = true;
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        if ((child->getLayoutHints() & kRowTab) != 0) {
            marker = child;
            if (open) {
                rowStarts.insert(child);
            }
            open = false;
        } else if (child->shown()) {
            // Inserting the same marker for each further child of the row changes nothing, since
            // rowStarts is a set.
            rowStarts.insert(marker);
            open = true;
        }
    }
    clearFlags(kRowsPending);
}

const std::set<FXWindow*>& FXQExplorerPacker::getRowStarts() {
    if ((flags() & kRowsPending) != 0) {
        rebuildRows();
    }
    return rowStarts;
}

void FXQExplorerPacker::layout() {
    getRowStarts();
    // The picture is drawn unscaled, so one of another size cannot be reused.
    if (background != nullptr &&
        (background->getWidth() != getWidth() || background->getHeight() != getHeight())) {
        dropBackground();
    }
    const int32_t left = padleft_ + border_;
    // With a width of 200, paddings of 5 and a border of 1, this is 188 and left is 6. A fixed
    // child 60 wide then sits at 6, and a filling child after it at 66 with the remaining 128.
    const int32_t available = getWidth() - padleft_ - padright_ - 2 * border_;
    int32_t x = left;
    int32_t y = padtop_ + border_;
    int32_t remaining = available;
    int32_t lastHeight = 0;
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        if (!child->shown()) {
            continue;
        }
        if (rowStarts.count(child) != 0) {
            // Moves down by the height of the child placed just before, which is 0 at the first
            // row.
            y += lastHeight;
            x = left;
            remaining = available;
        }
        // A filling child takes all that is left of its row, so a second one after it would get a
        // width of 0.
        const int32_t w =
            (child->getLayoutHints() & LAYOUT_FILL_X) != 0 ? remaining : child->getDefaultWidth();
        const int32_t h = child->getHeightForWidth(w);
        lastHeight = h;
        child->position(x, y, w, h);
        x += w;
        remaining -= w;
    }
    clearFlags(FLAG_DIRTY);
}

// The widest row: each row's children summed, the row ended where the next one starts and after
// the last child.
int32_t FXQExplorerPacker::getDefaultWidth() {
    getRowStarts();
    int32_t widest = 0;
    int32_t row = 0;
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        if (!child->shown()) {
            continue;
        }
        // The first row start closes an empty row of 0, which cannot change the maximum. Rows of
        // 40 + 60 and 30 + 90 give 120.
        if (rowStarts.count(child) != 0) {
            widest = std::max(widest, row);
            row = 0;
        }
        row += child->getDefaultWidth();
    }
    widest = std::max(widest, row);
    return widest + padleft_ + padright_ + 2 * border_;
}

int32_t FXQExplorerPacker::getHeightForWidth(int32_t width) {
    getRowStarts();
    const int32_t inner = width - padleft_ - padright_ - 2 * border_;
    int32_t h = 0;
    // The set is ordered by address, not by child order. That does not matter to a sum, but
    // anything that needs positions has to walk the child list, as layout does. Each row counts
    // with its leading child's height at the full inner width.
    for (FXWindow* start : rowStarts) {
        h += start->getHeightForWidth(inner);
    }
    return h + padtop_ + padbottom_ + 2 * border_;
}

void FXQExplorerPacker::renderBackground() {
    const int32_t w = getWidth();
    const int32_t h = getHeight();
    auto* skin = new FXPNGImage(getApp(), fxExplorerPackerArt.data, fxExplorerPackerArt.size,
                                kSkinOptions, 1, 1);
    skin->create();
    background = new FXImage(getApp(), nullptr, 0, w, h);
    background->create();
    {
        // The inner block ends the painting before the skin is destroyed and deleted.
        FXPaintScope scope(background);
        // The back colour is what the skin's see-through corners are composed on.
        scope->setForeground(getBackColor());
        scope->setBackground(getBackColor());
        const int32_t sw = skin->getWidth();
        const int32_t sh = skin->getHeight();
        // A packer narrower than the skin shows the skin's left part at the skin's own width.
        const int32_t toWidth = w < sw ? sw : w;
        fxdrawSkinImage(scope.device(), Rect(0, 0, toWidth, h), skin, Rect(0, 0, sw, sh),
                        kSkinFlags);
    }
    skin->destroy();
    delete skin;
    ++renders_;
}

void FXQExplorerPacker::draw(FXDC* dc, const FXRectangle& rectangle) {
    if (background == nullptr) {
        renderBackground();
    }
    // Source and destination share the same coordinates because the picture covers the whole
    // window, so a partial repaint copies just its own piece.
    dc->drawImagePart(rectangle, background, rectangle.x, rectangle.y);
}

// Only marks the rows; they are rebuilt when layout or a size is next asked for.
int32_t FXQExplorerPacker::onCmdRows(FXObject*, FXSelector, void*) {
    setFlags(kRowsPending);
    return 0;
}

int32_t FXQExplorerPacker::onDisplayChanged(FXObject* sender, FXSelector selector, void* argument) {
    dropBackground();
    if (Skinned()) {
        setFlags(FLAG_WINDOWLESS_CHILDREN);
        // The flag alone is set in the constructor, before there are children; here existing ones
        // have to be converted one by one.
        for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
            child->makeWindowless();
        }
    }
    FXWindow::onDisplayChanged(sender, selector, argument);
    return 1;
}

int32_t FXQExplorerPacker::onResourcesChanged(FXObject* sender, FXSelector selector,
                                              void* argument) {
    dropBackground();
    return FXWindow::onResourcesChanged(sender, selector, argument);
}

// A null button is ignored, so callers need not test for one.
void setButtonEnabled(FXWindow* button, bool enabled) {
    if (button == nullptr) {
        return;
    }
    if (enabled) {
        button->enable();
    } else {
        button->disable();
    }
}
