/*
 * Lays out, measures and draws the packing composite and its left-to-right variant. FXPacker hands
 * placement, size queries and the focus search to the shared FXPack functions, with the insets
 * taken from the current border and paddings. FXHorizontalFrame does its own arithmetic:
 * distributeWidths settles each child's layoutX and layoutWidth, and the heights follow from those
 * widths, so the widths must come first. FLAG_DIRTY links layout and measuring: while it is set, a
 * height query shares out the widths itself, and layout clears it.
 */
#include "toolkit/layout/fx_packer.h"

#include <algorithm>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_theme.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/stream/fx_stream.h"
#include "toolkit/window/fx_pack_rules.h"

namespace {

const FXMapEntry FXPackerMap[] = {
    FXMAPFUNC(SEL_FOCUS_RIGHT, 0, FXPacker::onFocusRight),
    FXMAPFUNC(SEL_FOCUS_LEFT, 0, FXPacker::onFocusLeft),
    FXMAPFUNC(SEL_FOCUS_DOWN, 0, FXPacker::onFocusDown),
    FXMAPFUNC(SEL_FOCUS_UP, 0, FXPacker::onFocusUp),
};

// Adds next and previous to the moves. The four directional messages are still found in
// FXPackerMap, since the packer is the base class in the class record.
const FXMapEntry FXHorizontalFrameMap[] = {
    FXMAPFUNC(SEL_FOCUS_NEXT, 0, FXPacker::onFocusRight),
    FXMAPFUNC(SEL_FOCUS_PREVIOUS, 0, FXPacker::onFocusLeft),
};

// True only when every one of the bits is set. A plain & test would also accept hints that share a
// single bit with the one asked for.
bool Has(uint32_t hints, uint32_t bits) {
    return (hints & bits) == bits;
}

}  // namespace

FXIMPLEMENT(FXPacker, FXComposite, FXPackerMap, ARRAYNUMBER(FXPackerMap))
FXIMPLEMENT(FXHorizontalFrame, FXPacker, FXHorizontalFrameMap, ARRAYNUMBER(FXHorizontalFrameMap))

FXPacker::FXPacker() {
    setFlags(FLAG_SHOWN);
}

FXPacker::FXPacker(FXWindow* parent, uint32_t options, int32_t x, int32_t y, int32_t w, int32_t h,
                   int32_t padleft, int32_t padright, int32_t padtop, int32_t padbottom,
                   int32_t hspacing, int32_t vspacing)
    : FXFramedWindow(FX_COLOR_SHADOW,
                     FXPackInsets{padleft, padright, padtop, padbottom, hspacing, vspacing}, parent,
                     options, x, y, w, h) {
    // Without a value until getSystemColor returns true, so it is read only inside the branch.
    // With no theme, or no such colour in it, the border colour stays as the base class set it.
    FXColor themed;
    if (getApp()->getTheme() != nullptr && getApp()->getTheme()->getSystemColor(themed, 8)) {
        borderColor_.setValue(themed);
    }
}

void FXPacker::setFrameStyle(uint32_t style) {
    changeOptions(FRAME_MASK, style);
    // Derived from the options just changed, so it must follow changeOptions. The border is part
    // of the insets, which is why recalc is needed here while the colour setters only repaint.
    border_ = FrameBorderWidth(getOptions());
    recalc();
    update();
}

void FXPacker::setBaseColor(const FXResourceRef& color) {
    baseColor_ = color;
    update();
}
void FXPacker::setHiliteColor(const FXResourceRef& color) {
    hiliteColor_ = color;
    update();
}
void FXPacker::setShadowColor(const FXResourceRef& color) {
    shadowColor_ = color;
    update();
}
void FXPacker::setBorderColor(const FXResourceRef& color) {
    borderColor_ = color;
    update();
}

void FXPacker::enable() {
    // A packer that is already enabled leaves its children untouched, so a child disabled by
    // itself stays so. After a disable and enable of the packer every child is enabled, as single
    // states are not remembered.
    if ((flags() & FLAG_ENABLED) != 0) {
        return;
    }
    FXComposite::enable();
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        child->enable();
    }
}

void FXPacker::disable() {
    if ((flags() & FLAG_ENABLED) == 0) {
        return;
    }
    FXComposite::disable();
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        child->disable();
    }
}

// The packer's groove is its own; only a frame's asks the theme.
void FXPacker::drawDefault(FXDC* dc, const FXRectangle& rectangle) {
    // A windowless packer fills no background, so what was painted beneath it stays visible
    // between the children.
    if (!isWindowless()) {
        dc->setForeground(getBackColor());
        dc->fillRectangle(rectangle.x, rectangle.y, rectangle.w, rectangle.h);
    }
    DrawFrameBands(dc, getFrameStyle(), colors(), 0, 0, getWidth(), getHeight());
}

FXPackInsets FXPacker::insets() const {
    return packInsets(border_);
}

void FXPacker::layout() {
    FXPackLayout(this, insets(), FXSideSizing::kWidthFirst);
}

int32_t FXPacker::childWidth(FXWindow* child, int32_t mw, bool forHeight, int32_t height) {
    return FXPackChildWidth(this, child, mw, forHeight, height);
}

int32_t FXPacker::getDefaultWidth() {
    // The flag chooses the children's width-for-height query. Here it is off and the 0 merely
    // fills the height argument.
    return FXPackDefaultWidth(this, insets(), false, 0);
}
int32_t FXPacker::getDefaultHeight(int32_t width) {
    return FXPackDefaultHeight(this, insets(), false, width);
}
int32_t FXPacker::getWidthForHeight(int32_t height) {
    return FXPackDefaultWidth(this, insets(), true, height);
}
int32_t FXPacker::getHeightForWidth(int32_t width) {
    return FXPackDefaultHeight(this, insets(), true, width);
}

int32_t FXPacker::focusToward(FXSelector selector, void* argument, bool horizontal, bool forward) {
    return FXPackFocusToward(this, selector, argument, horizontal, forward);
}

int32_t FXPacker::onFocusRight(FXObject*, FXSelector selector, void* argument) {
    return focusToward(selector, argument, true, true);
}
int32_t FXPacker::onFocusLeft(FXObject*, FXSelector selector, void* argument) {
    return focusToward(selector, argument, true, false);
}
int32_t FXPacker::onFocusDown(FXObject*, FXSelector selector, void* argument) {
    return focusToward(selector, argument, false, true);
}
int32_t FXPacker::onFocusUp(FXObject*, FXSelector selector, void* argument) {
    return focusToward(selector, argument, false, false);
}

// load must read in exactly this order. The border width is stored as well as the options, so
// loading does not derive it again.
void FXPacker::save(FXStream& store) const {
    FXWindow::save(store);
    saveColors(store);
    savePadsAndSpacings(store);
    store << border_;
}

void FXPacker::load(FXStream& store) {
    FXWindow::load(store);
    loadColors(store);
    loadPadsAndSpacings(store);
    store >> border_;
}

void FXHorizontalFrame::layout() {
    // With height 40, border 2 and paddings 3 and 4, top is 5, bottom is 34 and avail is 29.
    const int32_t top = border_ + padtop_;
    const int32_t bottom = getHeight() - border_ - padbottom_;
    const int32_t avail = bottom - top;
    const int32_t mh = (getOptions() & PACK_UNIFORM_HEIGHT) != 0
                           ? maxChildHeight(getWidth() - padleft_ - padright_ - 2 * border_)
                           : 0;
    // Must run before the loop, which reads layoutX and layoutWidth and asks for default heights
    // at that width.
    distributeWidths(getWidth(), border_ + padleft_, border_ + padright_, hspacing_);
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        if (!child->shown()) {
            continue;
        }
        const uint32_t hints = child->getLayoutHints();
        int32_t h;
        // A fixed height counts only without the fill hint. Uniform height then beats filling, and
        // a default height is cut to the space: 35 wanted with 29 available gives 29.
        if ((hints & LAYOUT_FIX_HEIGHT) != 0 && (hints & LAYOUT_FILL_Y) == 0) {
            h = child->getHeight();
        } else if ((getOptions() & PACK_UNIFORM_HEIGHT) != 0) {
            h = mh;
        } else if ((hints & LAYOUT_FILL_Y) != 0) {
            h = avail;
        } else {
            h = std::min(child->getDefaultHeight(child->layoutWidth), avail);
        }
        int32_t y;
        // The fixed position is tested first and wins over bottom and centre. A child too tall to
        // centre starts at the top; one of height 10 in 29 gets 9 above it and 10 below.
        if (Has(hints, LAYOUT_FIX_Y)) {
            y = child->getY();
        } else if ((hints & LAYOUT_BOTTOM) != 0) {
            y = bottom - h;
        } else if ((hints & LAYOUT_CENTER_Y) != 0 && h < avail) {
            y = top + (avail - h) / 2;
        } else {
            y = top;
        }
        child->position(child->layoutX, y, child->layoutWidth, h);
    }
    clearFlags(FLAG_DIRTY);
}

// Takes the larger of two extents: the row of ordinary children with their spacing, and the
// farthest right edge of a fixed-x child. Widths 10 and 20 with spacing 5 make 35; a child of
// width 17 fixed at 30 reaches 47, so 47 is used.
int32_t FXHorizontalFrame::sumWidth(bool forHeight, int32_t height) {
    const int32_t mw = (getOptions() & PACK_UNIFORM_WIDTH) != 0 ? maxChildWidth() : 0;
    int32_t wsum = 0;
    int32_t wmax = 0;
    int32_t n = 0;
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        if (!child->shown()) {
            continue;
        }
        int32_t w = childWidth(child, mw, forHeight, height);
        if (Has(child->getLayoutHints(), LAYOUT_FIX_X)) {
            w += child->getX();
        } else {
            wsum += w;
            n += 1;
        }
        wmax = std::max(wmax, w);
    }
    // Hidden and fixed-x children are not in n, so they add no spacing.
    if (n > 1) {
        wsum += (n - 1) * hspacing_;
    }
    return padleft_ + padright_ + std::max(wmax, wsum) + 2 * border_;
}

int32_t FXHorizontalFrame::tallest(bool forWidth, int32_t width) {
    const int32_t iw = width - padleft_ - padright_ - 2 * border_;
    // The children's layoutWidth may be stale while the frame is dirty. The default width of -1
    // leaves no inner space, and then nothing is distributed.
    if ((flags() & FLAG_DIRTY) != 0 && iw > 0) {
        distributeWidths(width, border_ + padleft_, border_ + padright_, hspacing_);
    }
    const int32_t mh = (getOptions() & PACK_UNIFORM_HEIGHT) != 0 ? maxChildHeight(iw) : 0;
    int32_t hmax = 0;
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        if (!child->shown()) {
            continue;
        }
        const uint32_t hints = child->getLayoutHints();
        int32_t h = FXPackChildHeight(this, child, mh, forWidth, child->layoutWidth);
        if (Has(hints, LAYOUT_FIX_Y)) {
            h += child->getY();
        }
        hmax = std::max(hmax, h);
    }
    // Without any child height the result is 0, with no paddings or border added, unlike a plain
    // packer's.
    return hmax == 0 ? 0 : padtop_ + padbottom_ + hmax + 2 * border_;
}

int32_t FXHorizontalFrame::getDefaultWidth() {
    return sumWidth(false, 0);
}
int32_t FXHorizontalFrame::getWidthForHeight(int32_t height) {
    return sumWidth(true, height);
}
int32_t FXHorizontalFrame::getDefaultHeight(int32_t width) {
    return tallest(false, width);
}
int32_t FXHorizontalFrame::getHeightForWidth(int32_t width) {
    return tallest(true, width);
}
