/*
 * Measures and places a tool bar's children in wrapping rows or columns, moves the bar between a
 * dock site and a floating wet dock, and runs the drag that chooses between them. Default sizes
 * and layout() both start from shownSizes(), so measuring and placing agree on each child's size.
 * A drag starts in onBeginDragGrip, which records the starting state; each move then goes through
 * findDockPosition, which updates the outline and the docking candidate, and the release hands
 * that candidate to dock() or calls undock(). The outline is drawn by XOR, so it must be erased
 * with the same rectangle it was drawn with before anything changes that rectangle. The side bits
 * in the layout hints decide between rows and columns throughout.
 */
#include "toolkit/widgets/fx_toolbar.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/stream/fx_stream.h"
#include "toolkit/stream/fx_typed_load.h"
#include "toolkit/widgets/fx_toolbar_grip.h"
#include "toolkit/window/fx_paint_device.h"

namespace {

const FXMapEntry FXToolbarMap[] = {
    FXMAPFUNC(SEL_COMMAND, ID_UNDOCK, FXToolbar::onCmdUndock),
    FXMAPFUNC(SEL_COMMAND, ID_DOCK_TOP, FXToolbar::onCmdDockTop),
    FXMAPFUNC(SEL_COMMAND, ID_DOCK_BOTTOM, FXToolbar::onCmdDockBottom),
    FXMAPFUNC(SEL_COMMAND, ID_DOCK_LEFT, FXToolbar::onCmdDockLeft),
    FXMAPFUNC(SEL_COMMAND, ID_DOCK_RIGHT, FXToolbar::onCmdDockRight),
    FXMAPFUNC(SEL_UPDATE, ID_UNDOCK, FXToolbar::onUpdUndock),
    FXMAPFUNC(SEL_UPDATE, ID_DOCK_TOP, FXToolbar::onUpdDockTop),
    FXMAPFUNC(SEL_UPDATE, ID_DOCK_BOTTOM, FXToolbar::onUpdDockBottom),
    FXMAPFUNC(SEL_UPDATE, ID_DOCK_LEFT, FXToolbar::onUpdDockLeft),
    FXMAPFUNC(SEL_UPDATE, ID_DOCK_RIGHT, FXToolbar::onUpdDockRight),
    FXMAPFUNC(SEL_BEGIN_DRAG, ID_TOOLBARGRIP, FXToolbar::onBeginDragGrip),
    FXMAPFUNC(SEL_END_DRAG, ID_TOOLBARGRIP, FXToolbar::onEndDragGrip),
    FXMAPFUNC(SEL_DRAGGED, ID_TOOLBARGRIP, FXToolbar::onDraggedGrip),
    FXMAPFUNC(SEL_UNGRABBED, ID_TOOLBARGRIP, FXToolbar::onUngrabbedGrip),
};

// Raster functions: plain copy, and source XOR destination.
constexpr uint32_t kCopy = 3;
constexpr uint32_t kXor = 6;
// How near an edge of the free area the dragged tool bar's corner snaps to it.
constexpr int32_t kSnap = 30;
// The outline's thickness.
constexpr int32_t kBand = 3;
// The sibling marker of dock: after the last child before the first that fills both ways.
FXWindow* const kAutoSibling = reinterpret_cast<FXWindow*>(-1);

// Both bits must be set: a child that fills only across or only down does not end the searches
// that use this test.
bool FillsBoth(const FXWindow* w) {
    return (w->getLayoutHints() & (LAYOUT_FILL_X | LAYOUT_FILL_Y)) ==
           (LAYOUT_FILL_X | LAYOUT_FILL_Y);
}

bool IsGrip(FXWindow* w) {
    return w->isMemberOf(&FXToolbarGrip::metaClass);
}

// The last child of the dock before the first that fills both ways, the tool bar itself left out
// (null when there is none before it).
FXWindow* SiblingBeforeFill(FXWindow* dock, const FXWindow* self) {
    FXWindow* sibling = nullptr;
    for (FXWindow* child = dock->getFirst(); child != nullptr; child = child->getNext()) {
        // The fill test comes before the test for self, so a tool bar that itself fills both ways
        // also ends the walk.
        if (FillsBoth(child)) {
            break;
        }
        if (child != self) {
            sibling = child;
        }
    }
    return sibling;
}

// The alignment and fill hints of each orientation, pair by pair: right and bottom, centred
// across, filling. Fixed x and y are right plus centred, so they exchange too.
constexpr uint32_t kHorizontalHints = LAYOUT_RIGHT | LAYOUT_CENTER_X | LAYOUT_FILL_X;
constexpr uint32_t kVerticalHints = LAYOUT_BOTTOM | LAYOUT_CENTER_Y | LAYOUT_FILL_Y;
// A fixed width or height means the same on any side, so these bits are carried over unchanged
// while the alignment and fill bits are exchanged.
constexpr uint32_t kFixedSizes = LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT;

// Sides are numbered 0 top, 1 bottom, 2 left, 3 right, so bit 1 alone tells the orientation: 3 & 2
// is set for right, 1 & 2 is clear for bottom.
bool VerticalSide(uint32_t side) {
    return (side & 0x2) != 0;
}

// Each bit is translated on its own, so a combination survives: right plus centred across, which
// is fixed x, becomes bottom plus centred down, which is fixed y.
uint32_t HorizontalToVertical(uint32_t hints) {
    return ((hints & LAYOUT_RIGHT) != 0 ? LAYOUT_BOTTOM : 0) |
           ((hints & LAYOUT_CENTER_X) != 0 ? LAYOUT_CENTER_Y : 0) |
           ((hints & LAYOUT_FILL_X) != 0 ? LAYOUT_FILL_Y : 0);
}

uint32_t VerticalToHorizontal(uint32_t hints) {
    return ((hints & LAYOUT_BOTTOM) != 0 ? LAYOUT_RIGHT : 0) |
           ((hints & LAYOUT_CENTER_Y) != 0 ? LAYOUT_CENTER_X : 0) |
           ((hints & LAYOUT_FILL_Y) != 0 ? LAYOUT_FILL_X : 0);
}

// The layout hints of a tool bar with the options `old` moved to another side.
uint32_t SideHints(uint32_t old, uint32_t side) {
    // Only the bits of the old orientation are read. Moving from top to left with LAYOUT_FILL_X |
    // LAYOUT_RIGHT gives LAYOUT_FILL_Y | LAYOUT_BOTTOM; moving from top to bottom keeps both hints
    // as they are.
    uint32_t hints = 0;
    if (VerticalSide(side)) {
        hints = VerticalSide(old) ? old & kVerticalHints : HorizontalToVertical(old);
    } else {
        hints = VerticalSide(old) ? VerticalToHorizontal(old) : old & kHorizontalHints;
    }
    // The side is ORed in unmasked, so callers must pass a value from 0 to 3.
    return hints | (old & kFixedSizes) | side;
}

// The candidate corner: the pointer less the press offset in the grip and the grip's place.
void CandidatePoint(const FXWindow* grip, const void* argument, int32_t& x, int32_t& y) {
    const auto* event = static_cast<const FXEvent*>(argument);
    // With the pointer at 500 on the screen, the press 4 pixels into the grip and the grip 2
    // pixels into the tool bar, the bar's left edge belongs at 500 - 4 - 2 = 494.
    x = event->root_x - event->click_x - grip->getX();
    y = event->root_y - event->click_y - grip->getY();
}

}  // namespace

FXIMPLEMENT(FXToolbar, FXPacker, FXToolbarMap, ARRAYNUMBER(FXToolbarMap))

FXToolbar::FXToolbar(FXComposite* dockSite, FXComposite* wetDock, uint32_t options, int32_t x,
                     int32_t y, int32_t w, int32_t h, int32_t padleft, int32_t padright,
                     int32_t padtop, int32_t padbottom, int32_t hspacing, int32_t vspacing)
    : FXPacker(dockSite, options, x, y, w, h, padleft, padright, padtop, padbottom, hspacing,
               vspacing),
      dockSite_(dockSite),
      wetDock_(wetDock) {}

// Both docks stay null here, so isDocked() holds and undock() does nothing until setWetDock()
// supplies a window.
FXToolbar::FXToolbar(FXComposite* parent, uint32_t options, int32_t x, int32_t y, int32_t w,
                     int32_t h, int32_t padleft, int32_t padright, int32_t padtop,
                     int32_t padbottom, int32_t hspacing, int32_t vspacing)
    : FXPacker(parent, options, x, y, w, h, padleft, padright, padtop, padbottom, hspacing,
               vspacing) {}

// The docks are not owned; the tool bar forgets them.
FXToolbar::~FXToolbar() {
    dockSite_ = nullptr;
    wetDock_ = nullptr;
}

bool FXToolbar::isDocked() const {
    return wetDock_ == nullptr || getParent() != wetDock_;
}

// The side is set before any move, so the hints already suit the new orientation when the bar
// arrives, and they change even if the bar has no parent. The sibling is not checked: apart from
// the marker it must be a child of the parent the bar ends up in.
void FXToolbar::dock(uint32_t side, FXWindow* sibling) {
    setDockingSide(side);
    // Not being docked implies a non-null wetDock_, which is why it is used below without a test
    // of its own.
    if (dockSite_ != nullptr && !isDocked()) {
        reparent(dockSite_);
        wetDock_->hide();
    }
    if (getParent() == nullptr) {
        return;
    }
    // Resolved only after the reparenting, because the search has to walk the children of the new
    // parent.
    if (sibling == kAutoSibling) {
        sibling = SiblingBeforeFill(getParent(), this);
    }
    linkAfter(sibling);
}

void FXToolbar::undock() {
    if (wetDock_ == nullptr || !isDocked()) {
        return;
    }
    // The wet dock opens 8 pixels right of and below the bar's old corner: a bar at (100, 50) on
    // the screen gives a window at (108, 58). The point must be mapped before reparent(), while
    // the bar's coordinates still refer to its docked place.
    int16_t x = 8;
    int16_t y = 8;
    mapToRoot(x, y);
    reparent(wetDock_);
    // Measured after the reparenting, with the tool bar already among the window's children.
    wetDock_->position(x, y, wetDock_->getDefaultWidth(), wetDock_->getDefaultHeight(0));
    wetDock_->show();
}

// The bar itself moves only if it sits in the old site at this moment and the new one is created.
// Otherwise just the pointer changes: a floating bar keeps floating and uses the new site at the
// next dock().
void FXToolbar::setDryDock(FXComposite* dock) {
    if (dock != nullptr && dock->isCreated() && getParent() == dockSite_ && dockSite_ != nullptr &&
        dock != dockSite_) {
        reparent(dock);
        FXWindow* sibling = SiblingBeforeFill(dock, this);
        linkAfter(sibling);
    }
    dockSite_ = dock;
}

void FXToolbar::setWetDock(FXComposite* dock) {
    if (dock != nullptr && dock->isCreated() && wetDock_ != nullptr && getParent() == wetDock_ &&
        dock != wetDock_) {
        reparent(dock);
    }
    wetDock_ = dock;
}

// load() has to read in this same order: the packer's data, the dock site, the wet dock. The state
// of a drag is not stored.
void FXToolbar::save(FXStream& store) const {
    FXPacker::save(store);
    store.saveObject(dockSite_);
    store.saveObject(wetDock_);
}

void FXToolbar::load(FXStream& store) {
    FXPacker::load(store);
    fxloadobjects(store, dockSite_, wetDock_);
}

std::vector<FXToolbar::Sized> FXToolbar::shownSizes() {
    std::vector<Sized> sized;
    int32_t uniformW = 0;
    int32_t uniformH = 0;
    // The first pass finds the uniform sizes, which must be known before any child is given its
    // size. Grips and children of fixed size count towards these maxima too, with their default
    // sizes.
    for (FXWindow* child = getFirst(); child != nullptr; child = child->getNext()) {
        if (child->shown()) {
            const int32_t cw = child->getDefaultWidth();
            uniformW = std::max(uniformW, cw);
            uniformH = std::max(uniformH, child->getDefaultHeight(cw));
            sized.push_back({child, 0, 0});
        }
    }
    for (Sized& s : sized) {
        FXWindow* child = s.child;
        const uint32_t hints = child->getLayoutHints();
        // A grip ignores both the fixed and the uniform options; layout() later stretches it
        // across its row or column.
        if (IsGrip(child)) {
            s.w = child->getDefaultWidth();
            s.h = child->getDefaultHeight(s.w);
            continue;
        }
        if ((hints & LAYOUT_FIX_WIDTH) != 0) {
            s.w = child->getWidth();
        } else if ((getOptions() & PACK_UNIFORM_WIDTH) != 0) {
            s.w = uniformW;
        } else {
            s.w = child->getDefaultWidth();
        }
        if ((hints & LAYOUT_FIX_HEIGHT) != 0) {
            s.h = child->getHeight();
        } else if ((getOptions() & PACK_UNIFORM_HEIGHT) != 0) {
            s.h = uniformH;
        } else {
            // The height is asked for at the width just chosen, so a child whose height depends on
            // its width is measured at the width it will get. The width therefore has to be
            // settled first.
            s.h = child->getDefaultHeight(s.w);
        }
    }
    return sized;
}

// The width of a single unwrapped row, or of the widest child on a vertical side. LAYOUT_SIDE_LEFT
// works as a bit test that right also passes. Three children of 20, 30 and 40 with a spacing of 4
// give 90 + 2 * 4 = 98, plus padding and border.
int32_t FXToolbar::getDefaultWidth() {
    const bool vertical = (getOptions() & LAYOUT_SIDE_LEFT) != 0;
    const std::vector<Sized> sized = shownSizes();
    int32_t total = 0;
    for (const Sized& s : sized) {
        total = vertical ? std::max(total, s.w) : total + s.w;
    }
    if (!vertical && sized.size() > 1) {
        total += static_cast<int32_t>(sized.size() - 1) * hspacing_;
    }
    return total + padleft_ + padright_ + 2 * border_;
}

// Rows at the width (a horizontal tool bar); a vertical one is as high as its column of children.
int32_t FXToolbar::getDefaultHeight(int32_t width) {
    const std::vector<Sized> sized = shownSizes();
    const int32_t frame = padtop_ + padbottom_ + 2 * border_;
    if ((getOptions() & LAYOUT_SIDE_LEFT) != 0) {
        int32_t column = 0;
        for (const Sized& s : sized) {
            column += s.h;
        }
        if (sized.size() > 1) {
            column += static_cast<int32_t>(sized.size() - 1) * vspacing_;
        }
        return column + frame;
    }
    const int32_t available = width - padleft_ - padright_ - 2 * border_;
    int32_t tallest = 0;
    int32_t rows = 0;
    int32_t rowWidth = 0;
    for (const Sized& s : sized) {
        tallest = std::max(tallest, s.h);
        // A width that leaves no room, such as the default -1 or 0, means "do not wrap" and gives
        // one row. With 100 available, a spacing of 5 and three children 40 wide, the second ends
        // at 85 and fits, while the third would end at 130 and opens row two.
        if (rows == 0 || (available >= 1 && rowWidth + s.w > available)) {
            ++rows;
            rowWidth = 0;
        }
        rowWidth += s.w + hspacing_;
    }
    // Each row is as high as the tallest child and no spacing is added between rows, matching the
    // step layout() takes. With no shown children rows is 0 and only the frame remains.
    return rows * tallest + frame;
}

// The counterpart of the row count, for columns. The available height is raised to at least 1, so
// a tiny height wraps instead of switching wrapping off. With 50 available, a spacing of 5 and
// three children 20 high, two fit (ending at 45) and the third starts a second column.
int32_t FXToolbar::getWidthForHeight(int32_t height) {
    const int32_t available = std::max(1, height - padtop_ - padbottom_ - 2 * border_);
    int32_t widest = 0;
    int32_t columns = 0;
    int32_t columnHeight = 0;
    for (const Sized& s : shownSizes()) {
        widest = std::max(widest, s.w);
        if (columns == 0 || columnHeight + s.h > available) {
            ++columns;
            columnHeight = 0;
        }
        columnHeight += s.h + vspacing_;
    }
    return columns * widest + padleft_ + padright_ + 2 * border_;
}

// Rows from the top left, and the right-aligned children in rows from the bottom right; columns
// likewise on a vertical side. A row always takes its first child, however wide, so that a child
// wider than the tool bar cannot push the rows along for ever.
void FXToolbar::layout() {
    // The largest width and height over all shown children give the pitch of the columns and rows,
    // so one big child widens the step for every line, not just its own.
    const std::vector<Sized> sized = shownSizes();
    int32_t widest = 0;
    int32_t tallest = 0;
    for (const Sized& s : sized) {
        widest = std::max(widest, s.w);
        tallest = std::max(tallest, s.h);
    }
    const int32_t left = border_ + padleft_;
    const int32_t right = getWidth() - border_ - padright_;
    const int32_t top = border_ + padtop_;
    const int32_t bottom = getHeight() - border_ - padbottom_;
    const bool vertical = (getOptions() & LAYOUT_SIDE_LEFT) != 0;
    // Forward flow (from the top left) and backward flow (from the bottom right): the place of
    // the next child and whether its row or column holds a child already.
    int32_t fx = left;
    int32_t fy = top;
    bool forwardUsed = false;
    // In the direction of flow the backward position is the far edge of the next child; across it,
    // it is the near edge of the line. So on a horizontal side bx starts at the right limit and by
    // at the top of the bottom row, and on a vertical side the roles are swapped.
    int32_t bx = vertical ? right - widest : right;
    int32_t by = vertical ? bottom : bottom - tallest;
    bool backwardUsed = false;
    for (const Sized& s : sized) {
        FXWindow* child = s.child;
        int32_t w = s.w;
        int32_t h = s.h;
        const uint32_t hints = child->getLayoutHints();
        if (!vertical) {
            if (IsGrip(child)) {
                h = tallest;
            }
            // LAYOUT_FIX_X is right plus centred, so comparing under that mask accepts right
            // alone. Children that are centred or have a fixed x go into the forward flow.
            if ((hints & LAYOUT_FIX_X) == LAYOUT_RIGHT) {
                if (backwardUsed && bx - w < left) {
                    bx = right;
                    by -= tallest;
                }
                // A child lower than the row is centred in it: with a tallest of 30 and a height
                // of 20 it sits 5 pixels down. A grip, already stretched to the tallest, gets an
                // offset of 0.
                child->position(bx - w, by + (tallest - h) / 2, w, h);
                bx -= w + hspacing_;
                backwardUsed = true;
            } else {
                // The spacing after the previous child is already in fx, so only the child's own
                // width is compared. Without forwardUsed, a child that is too wide would leave an
                // empty row before it.
                if (forwardUsed && fx + w > right) {
                    fx = left;
                    fy += tallest;
                }
                child->position(fx, fy + (tallest - h) / 2, w, h);
                fx += w + hspacing_;
                forwardUsed = true;
            }
            continue;
        }
        // From here on the same scheme turned by a quarter: grips are stretched in width, children
        // run down or up, and a full column moves the flow sideways by the widest child.
        if (IsGrip(child)) {
            w = widest;
        }
        if ((hints & LAYOUT_FIX_Y) == LAYOUT_BOTTOM) {
            if (backwardUsed && by - h < top) {
                by = bottom;
                bx -= widest;
            }
            child->position(bx + (widest - w) / 2, by - h, w, h);
            by -= h + vspacing_;
            backwardUsed = true;
        } else {
            if (forwardUsed && fy + h > bottom) {
                fy = top;
                fx += widest;
            }
            child->position(fx + (widest - w) / 2, fy, w, h);
            fy += h + vspacing_;
            forwardUsed = true;
        }
    }
    clearFlags(FLAG_DIRTY);
}

// Called once it shows the band and called again with the same outX_, outY_, outW_ and outH_ it
// restores the pixels, so those fields must not change between the two calls.
void FXToolbar::drawOutline() const {
    FXWindow* root = getRoot();
    if (root == nullptr || root->surface() == nullptr || outW_ <= 0 || outH_ <= 0) {
        return;
    }
    FXPaintDevice* dc = FXPaintDevice::beginWindow(root);
    dc->setContextSource(false);
    dc->setFunction(kXor);
    // All bits set, so the XOR flips every bit of a pixel and the band shows on any background
    // colour.
    dc->setForeground(0xFFFFFFFF);
    dc->setLineWidth(kBand);
    // The band as four strips that do not overlap, so that each pixel is inverted once.
    const int32_t x = outX_;
    const int32_t y = outY_;
    const int32_t w = outW_;
    const int32_t h = outH_;
    // At 6 pixels or less in either direction the strips would meet or overlap, and a pixel
    // inverted twice would vanish, so the whole rectangle is filled. A 100 by 40 outline gets
    // full-width strips at top and bottom and side strips 34 high between them.
    if (w <= 2 * kBand || h <= 2 * kBand) {
        dc->fillRectangle(x, y, w, h);
    } else {
        dc->fillRectangle(x, y, w, kBand);
        dc->fillRectangle(x, y + h - kBand, w, kBand);
        dc->fillRectangle(x, y + kBand, kBand, h - 2 * kBand);
        dc->fillRectangle(x + w - kBand, y + kBand, kBand, h - 2 * kBand);
    }
    dc->setFunction(kCopy);
    FXPaintDevice::endAndDelete(dc);
}

// The flag makes repeated calls harmless: a second XOR would bring the outline back. Call this
// before changing the rectangle or moving windows beneath it.
void FXToolbar::eraseOutline() {
    if (outlineShown_) {
        drawOutline();
        outlineShown_ = false;
    }
}

// The caller must preset ox and oy, since they are written only where a fill hint stretches the
// bar along the free area.
void FXToolbar::outlineSizeFor(uint32_t side, int32_t freeX, int32_t freeY, int32_t freeW,
                               int32_t freeH, int32_t& ox, int32_t& oy, int32_t& ow, int32_t& oh) {
    // The sizes are those the tool bar would have on that side: its hints for the side are set
    // for the measuring and put back afterwards.
    const uint32_t saved = getOptions();
    if ((saved & kSideMask) != side) {
        // Only the layout bits are swapped; packing options such as the uniform sizes stay,
        // because the measuring below reads them.
        setOptions((saved & ~LAYOUT_MASK) | (SideHints(saved, side) & LAYOUT_MASK));
    }
    const uint32_t hints = getLayoutHints();
    // On a vertical side the height is settled first and the width follows from the number of
    // columns it allows; on a horizontal side the width comes first and the height follows from
    // the rows.
    if ((side & LAYOUT_SIDE_LEFT) != 0) {
        if ((hints & LAYOUT_FIX_HEIGHT) != 0) {
            oh = getHeight();
        } else if ((hints & LAYOUT_FILL_Y) != 0) {
            oh = freeH;
            oy = freeY;
        } else {
            oh = getDefaultHeight(0);
        }
        ow = (hints & LAYOUT_FIX_WIDTH) != 0 ? getWidth() : getWidthForHeight(oh);
    } else {
        if ((hints & LAYOUT_FIX_WIDTH) != 0) {
            ow = getWidth();
        } else if ((hints & LAYOUT_FILL_X) != 0) {
            ow = freeW;
            ox = freeX;
        } else {
            ow = getDefaultWidth();
        }
        oh = (hints & LAYOUT_FIX_HEIGHT) != 0 ? getHeight() : getDefaultHeight(ow);
    }
    // The measuring functions read the live options, so the real ones must be back before anything
    // else uses the bar; an early return above would leave it with the trial side.
    setOptions(saved);
}

// Walks the site's children in order, shrinking the free rectangle by each docked one, and tests
// the corner against its edges before each step. A later match replaces an earlier one. With the
// site's top at 0 and one 28-pixel bar there, y = 20 matches both 0 and 28, so the bar docks after
// that child; y = -10 matches only 0 and docks before it.
void FXToolbar::findDockPosition(int32_t x, int32_t y) {
    int32_t ox = x;
    int32_t oy = y;
    int32_t ow = outW_;
    int32_t oh = outH_;
    FXWindow* site = nullptr;
    // Floating is the default outcome only when both docks exist. Otherwise the state from the
    // start of the drag is the default, so a release away from every edge puts the bar back where
    // it was.
    if (dockSite_ != nullptr && wetDock_ != nullptr) {
        docking_ = false;
        dockAfter_ = nullptr;
        site = dockSite_;
    } else {
        docking_ = startDocked_;
        dockSide_ = startSide_;
        dockAfter_ = startAfter_;
        site = getParent();
    }
    if (site == nullptr) {
        return;
    }
    int16_t sx = 0;
    int16_t sy = 0;
    site->mapToRoot(sx, sy);
    int32_t freeL = sx;
    int32_t freeT = sy;
    int32_t freeR = sx + site->getWidth();
    int32_t freeB = sy + site->getHeight();
    FXWindow* child = site->getFirst();
    // The sibling after which a match docks: the child before the walk's present one.
    FXWindow* after = nullptr;
    bool matchedAny = false;
    while (true) {
        bool matched = false;
        uint32_t side = 0;
        int32_t mx = x;
        int32_t my = y;
        if (freeT <= y && y < freeB) {
            if (std::abs(x - freeL) < kSnap) {
                side = LAYOUT_SIDE_LEFT;
                mx = freeL;
                matched = true;
            }
            if (std::abs(x - freeR) < kSnap) {
                side = LAYOUT_SIDE_RIGHT;
                mx = freeR;
                matched = true;
            }
        }
        // Tested after left and right, so top and bottom win in a corner: at (10, 5) in an area
        // starting at (0, 0) both left and top are in reach and top is taken. mx is set back to x
        // to undo the sideways snap.
        if (freeL <= x && x < freeR) {
            if (std::abs(y - freeT) < kSnap) {
                side = LAYOUT_SIDE_TOP;
                mx = x;
                my = freeT;
                matched = true;
            }
            if (std::abs(y - freeB) < kSnap) {
                side = LAYOUT_SIDE_BOTTOM;
                mx = x;
                my = freeB;
                matched = true;
            }
        }
        if (matched) {
            int32_t cx = mx;
            int32_t cy = my;
            int32_t cw = 0;
            int32_t ch = 0;
            outlineSizeFor(side, freeL, freeT, freeR - freeL, freeB - freeT, cx, cy, cw, ch);
            // The snapped point is the far edge here, so the outline is set back by its own size:
            // a free right edge at 800 and a width of 60 put it at 740.
            if (side == LAYOUT_SIDE_RIGHT) {
                cx = freeR - cw;
            } else if (side == LAYOUT_SIDE_BOTTOM) {
                cy = freeB - ch;
            }
            ox = cx;
            oy = cy;
            ow = cw;
            oh = ch;
            dockSide_ = side;
            dockAfter_ = after;
            docking_ = true;
            matchedAny = true;
        }
        // The test comes after the edge matching, so the space left for the filling child, or left
        // after the last child, still gets its turn.
        if (child == nullptr || FillsBoth(child)) {
            break;
        }
        // The dragged bar does not take space from itself, and neither do hidden children, though
        // a hidden one can still become the sibling to dock after.
        if (child != this && child->shown()) {
            const uint32_t hints = child->getLayoutHints();
            const uint32_t childSide = hints & kSideMask;
            int16_t cx = 0;
            int16_t cy = 0;
            child->mapToRoot(cx, cy);
            const bool vertical = (childSide & LAYOUT_SIDE_LEFT) != 0;
            // A child with a fixed position across its side takes nothing from the free area:
            // fixed x matters for left and right, fixed y for top and bottom.
            const bool placed = vertical ? (hints & LAYOUT_FIX_X) != LAYOUT_FIX_X
                                         : (hints & LAYOUT_FIX_Y) != LAYOUT_FIX_Y;
            if (placed) {
                switch (childSide) {
                    case LAYOUT_SIDE_LEFT:
                        freeL = cx + child->getWidth();
                        break;
                    case LAYOUT_SIDE_RIGHT:
                        freeR = cx;
                        break;
                    case LAYOUT_SIDE_TOP:
                        freeT = cy + child->getHeight();
                        break;
                    default:
                        freeB = cy;
                        break;
                }
            }
        }
        if (child != this) {
            after = child;
        }
        child = child->getNext();
    }
    if (!matchedAny) {
        // Away from every edge the outline keeps the tool bar's size and follows the pointer.
        ox = x;
        oy = y;
        ow = getWidth();
        oh = getHeight();
    }
    // An unchanged outline is not redrawn. The docking side and sibling were already updated in
    // the walk, so they may differ even though the rectangle is the same.
    if (ox == outX_ && oy == outY_ && ow == outW_ && oh == outH_ && outlineShown_) {
        return;
    }
    // The old band has to be inverted away while the fields still hold its rectangle; only then
    // may they be overwritten and the new band drawn.
    eraseOutline();
    outX_ = static_cast<int16_t>(ox);
    outY_ = static_cast<int16_t>(oy);
    outW_ = static_cast<int16_t>(ow);
    outH_ = static_cast<int16_t>(oh);
    drawOutline();
    outlineShown_ = true;
}

int32_t FXToolbar::onBeginDragGrip(FXObject*, FXSelector, void*) {
    int16_t x = 0;
    int16_t y = 0;
    mapToRoot(x, y);
    eraseOutline();
    outX_ = x;
    outY_ = y;
    outW_ = static_cast<int16_t>(getWidth());
    outH_ = static_cast<int16_t>(getHeight());
    // The candidate starts out equal to the present place, so a release without any movement docks
    // the bar on the same side after the same sibling, or leaves it floating.
    startSide_ = getDockingSide();
    startAfter_ = getPrev();
    startDocked_ = isDocked();
    dockSide_ = startSide_;
    dockAfter_ = startAfter_;
    docking_ = startDocked_;
    drawOutline();
    outlineShown_ = true;
    return 1;
}

int32_t FXToolbar::onDraggedGrip(FXObject* sender, FXSelector, void* argument) {
    auto* grip = dynamic_cast<FXWindow*>(sender);
    // outlineShown_ doubles as the sign of a drag under way: after a lost grab has cleared it,
    // further drag messages return 0 as not handled.
    if (grip == nullptr || argument == nullptr || !outlineShown_) {
        return 0;
    }
    int32_t x = 0;
    int32_t y = 0;
    CandidatePoint(grip, argument, x, y);
    findDockPosition(x, y);
    return 1;
}

int32_t FXToolbar::onEndDragGrip(FXObject* sender, FXSelector, void* argument) {
    if (!outlineShown_) {
        return 0;
    }
    // Erased before docking or undocking, since the XOR only restores the pixels if the screen
    // beneath the band has not been repainted.
    eraseOutline();
    if (docking_) {
        dock(dockSide_, dockAfter_);
        return 1;
    }
    auto* grip = dynamic_cast<FXWindow*>(sender);
    // Does nothing for a bar that already floats; the move below is then what carries its window.
    // A bar that was docked first gets its window shown and sized here, then moved to the
    // pointer's candidate corner.
    undock();
    if (grip != nullptr && argument != nullptr && wetDock_ != nullptr) {
        int32_t x = 0;
        int32_t y = 0;
        CandidatePoint(grip, argument, x, y);
        wetDock_->move(x, y);
    }
    return 1;
}

// A grab lost in the middle of a drag ends it where it is: the outline goes, the tool bar stays.
int32_t FXToolbar::onUngrabbedGrip(FXObject*, FXSelector, void*) {
    eraseOutline();
    return 1;
}

void FXToolbar::setDockingSide(uint32_t side) {
    side &= kSideMask;
    const uint32_t old = getOptions();
    // Returning early for the same side keeps hints that SideHints would clear, such as those of
    // the other orientation.
    if ((old & kSideMask) == side) {
        return;
    }
    setLayoutHints(SideHints(old, side));
}

// Each command goes through the virtual table, so that a derived tool bar may move itself its own
// way, and is answered also when nothing changed.
int32_t FXToolbar::onCmdUndock(FXObject*, FXSelector, void*) {
    undock();
    return 1;
}

int32_t FXToolbar::onCmdDockTop(FXObject*, FXSelector, void*) {
    // The -1 is the marker that dock() compares with kAutoSibling. It must not be dereferenced, so
    // an override of dock() has to recognise it too.
    dock(LAYOUT_SIDE_TOP, reinterpret_cast<FXWindow*>(-1));
    return 1;
}

int32_t FXToolbar::onCmdDockBottom(FXObject*, FXSelector, void*) {
    dock(LAYOUT_SIDE_BOTTOM, reinterpret_cast<FXWindow*>(-1));
    return 1;
}

int32_t FXToolbar::onCmdDockLeft(FXObject*, FXSelector, void*) {
    dock(LAYOUT_SIDE_LEFT, reinterpret_cast<FXWindow*>(-1));
    return 1;
}

int32_t FXToolbar::onCmdDockRight(FXObject*, FXSelector, void*) {
    dock(LAYOUT_SIDE_RIGHT, reinterpret_cast<FXWindow*>(-1));
    return 1;
}

// A floating bar unchecks all four side commands, although it still remembers a side. The sender
// must not be null.
int32_t FXToolbar::onUpdDockSide(FXObject* sender, uint32_t side) {
    const bool on = isDocked() && getDockingSide() == side;
    sender->handle(this, FXSEL(SEL_COMMAND, on ? ID_CHECK : ID_UNCHECK), nullptr);
    return 1;
}

// Checked means floating. Without a wet dock window the bar counts as docked, so the command shows
// unchecked and disabled.
int32_t FXToolbar::onUpdUndock(FXObject* sender, FXSelector, void*) {
    sender->handle(this, FXSEL(SEL_COMMAND, isDocked() ? ID_UNCHECK : ID_CHECK), nullptr);
    sender->handle(this, FXSEL(SEL_COMMAND, wetDock_ != nullptr ? ID_ENABLE : ID_DISABLE), nullptr);
    return 1;
}

// The numbers 0 to 3 passed by these four handlers are the values of the side field, compared
// directly with getDockingSide().
int32_t FXToolbar::onUpdDockTop(FXObject* sender, FXSelector, void*) {
    return onUpdDockSide(sender, 0);
}

int32_t FXToolbar::onUpdDockBottom(FXObject* sender, FXSelector, void*) {
    return onUpdDockSide(sender, 1);
}

int32_t FXToolbar::onUpdDockLeft(FXObject* sender, FXSelector, void*) {
    return onUpdDockSide(sender, 2);
}

int32_t FXToolbar::onUpdDockRight(FXObject* sender, FXSelector, void*) {
    return onUpdDockSide(sender, 3);
}
