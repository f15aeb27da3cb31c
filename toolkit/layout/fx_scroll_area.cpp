/*
 * Keeps one scroll offset in step between two scroll bars and the content, a bar's position being
 * the offset with its sign turned. A layout pass settles the viewport and content sizes, hands
 * them to the bars as page and range, and then lets the bars limit the offset. Requested moves and
 * timer ticks go through setPosition, which asks the bars first, while messages from a bar go
 * through followBar. Both ways end in the virtual moveContents, which stores the offset and shifts
 * the pixels.
 */
#include "toolkit/layout/fx_scroll_area.h"

#include <algorithm>

#include "toolkit/app/fx_app.h"

namespace {

const FXMapEntry FXScrollAreaMap[] = {
    FXMAPFUNC(SEL_MOUSE_WHEEL, 0, FXScrollArea::onMouseWheel),
    FXMAPFUNC(SEL_COMMAND, ID_HSCROLLED, FXScrollArea::onHScrollerChanged),
    FXMAPFUNC(SEL_COMMAND, ID_VSCROLLED, FXScrollArea::onVScrollerChanged),
    FXMAPFUNC(SEL_CHANGED, ID_HSCROLLED, FXScrollArea::onHScrollerDragged),
    FXMAPFUNC(SEL_CHANGED, ID_VSCROLLED, FXScrollArea::onVScrollerDragged),
    FXMAPFUNC(SEL_TIMEOUT, ID_AUTOSCROLL, FXScrollArea::onAutoScroll),
};

constexpr uint8_t kOnlyInside = 0x1;
// How far from an edge the pointer starts the auto-scroll.
constexpr int32_t kEdge = 10;
// The auto-scroll's acceleration while the left button is held, by the distance's magnitude.
constexpr int32_t kAcceleration[] = {1, 1, 1, 2, 3, 4, 6, 7, 8, 16, 32};

int32_t Accelerated(int32_t d) {
    // The cap keeps the index inside the eleven-entry table. A distance of 5 becomes 5 * 4 = 20,
    // and 10 becomes 320.
    const int32_t magnitude = std::min(d < 0 ? -d : d, 10);
    return d * kAcceleration[magnitude];
}

// The auto-scroll's step along one axis for the pointer at c in a viewport of `size`.
int32_t EdgeDistance(int32_t c, int32_t size) {
    // Positive near the low edge, which moves the offset towards 0, and negative near the far
    // edge. For a size of 200, c = 3 gives 7 and c = 195 gives -5.
    if (c < kEdge) {
        return kEdge - c;
    }
    if (c >= size - kEdge) {
        return size - c - kEdge;
    }
    return 0;
}

}  // namespace

FXIMPLEMENT(FXScrollArea, FXComposite, FXScrollAreaMap, ARRAYNUMBER(FXScrollAreaMap))

FXScrollArea::FXScrollArea() = default;

FXScrollArea::FXScrollArea(FXWindow* parent, uint32_t options, int32_t x, int32_t y, int32_t w,
                           int32_t h)
    : FXComposite(parent, options, x, y, w, h) {
    setFlags(FLAG_SHOWN);
    horizontal = new FXScrollbar(this, this, ID_HSCROLLED, SCROLLBAR_HORIZONTAL);
    vertical = new FXScrollbar(this, this, ID_VSCROLLED);
    corner = new FXScrollCorner(this);
    // Bars and corner stay hidden until layout() has compared the content with the viewport.
    horizontal->hide();
    vertical->hide();
    corner->hide();
    setBackColor(getApp()->getBackColor());
}

FXScrollArea::~FXScrollArea() {
    // The timeout names this object as its target, so a pending one must not outlive it.
    removeScrollTimer();
}

void FXScrollArea::removeScrollTimer() {
    if (scrollTimer && getApp() != nullptr) {
        getApp()->removeTimeout(scrollTimer);
    }
    scrollTimer = FXTimer{};
}

int32_t FXScrollArea::getViewportHeight() {
    return getHeight();
}

int32_t FXScrollArea::getViewportWidth() {
    return getWidth();
}

int32_t FXScrollArea::getContentWidth() {
    return 1;
}

int32_t FXScrollArea::getContentHeight() {
    return 1;
}

void FXScrollArea::moveContents(int32_t x, int32_t y) {
    // The differences must be taken before the stored offset is overwritten, since scroll() needs
    // the distance moved and not the new place.
    const int32_t dx = x - pos_x;
    const int32_t dy = y - pos_y;
    pos_x = x;
    pos_y = y;
    scroll(0, 0, viewport_w, viewport_h, dx, dy);
    update();
}

void FXScrollArea::setScrollStyle(uint32_t style) {
    if (changeOptions(SCROLLER_MASK, style)) {
        recalc();
    }
}

void FXScrollArea::setPosition(int32_t x, int32_t y) {
    // The bars do the limiting, so their positions are read back instead of trusting x and y. With
    // range 500 and page 200, a request for x = -400 settles at bar position 300, which is offset
    // -300.
    horizontal->setPosition(-x);
    vertical->setPosition(-y);
    const int32_t nx = -horizontal->getPosition();
    const int32_t ny = -vertical->getPosition();
    if (nx != pos_x || ny != pos_y) {
        moveContents(nx, ny);
    }
}

void FXScrollArea::layout() {
    const uint32_t o = getOptions();
    int32_t vw = getViewportWidth();
    int32_t vh = getViewportHeight();
    int32_t cw = getContentWidth();
    int32_t ch = getContentHeight();
    int32_t sh = (o & HSCROLLER_NEVER) == 0 ? horizontal->getDefaultHeight() : 0;
    int32_t sv = (o & VSCROLLER_NEVER) == 0 ? vertical->getDefaultWidth() : 0;
    // Tested against the full viewport first, so that content which fits without bars is not
    // denied space by the bars themselves. With a 100 by 100 viewport and bars 15 thick, 90 by 95
    // content needs none, but 90 by 200 content gets both, as the vertical bar leaves only 85 of
    // the width.
    if ((o & (HSCROLLER_ALWAYS | VSCROLLER_ALWAYS)) == 0 && cw <= vw && ch <= vh) {
        sh = 0;
        sv = 0;
    }
    if ((o & HSCROLLER_ALWAYS) == 0 && cw <= vw - sv) {
        sh = 0;
    }
    if ((o & VSCROLLER_ALWAYS) == 0 && ch <= vh - sh) {
        sv = 0;
    }
    // The vertical bar may have gone: the horizontal test once more.
    if ((o & HSCROLLER_ALWAYS) == 0 && cw <= vw - sv) {
        sh = 0;
    }
    vh -= sh;
    vw -= sv;
    // With scrolling off on an axis, the content takes the viewport's size there, which leaves the
    // bar no travel.
    if ((o & HSCROLLING_OFF) == HSCROLLING_OFF) {
        cw = vw;
    }
    if ((o & VSCROLLING_OFF) == VSCROLLING_OFF) {
        ch = vh;
    }
    // The range is never smaller than the page: content 80 wide in a viewport of 100 counts as
    // 100, and the only position is 0.
    cw = std::max(cw, vw);
    ch = std::max(ch, vh);
    viewport_w = vw;
    viewport_h = vh;
    content_w = cw;
    content_h = ch;

    // Range and page have to be set before setPosition(), which relies on them to limit the
    // offset.
    horizontal->setRange(cw);
    horizontal->setPage(vw);
    vertical->setRange(ch);
    vertical->setPage(vh);
    // The bars keep within their new ranges: the content follows where they settle.
    setPosition(pos_x, pos_y);
    // moveContents() is virtual, so the offset is taken from the bars again whatever an override
    // stored.
    pos_x = -horizontal->getPosition();
    pos_y = -vertical->getPosition();

    const int32_t width = getWidth();
    const int32_t height = getHeight();
    // Each bar is shortened by the other's thickness, leaving the bottom right rectangle free for
    // the corner.
    if (sh > 0) {
        horizontal->position(0, height - sh, width - sv, sh);
        horizontal->show();
        horizontal->raise();
    } else {
        horizontal->hide();
    }
    if (sv > 0) {
        vertical->position(width - sv, 0, sv, height - sh);
        vertical->show();
        vertical->raise();
    } else {
        vertical->hide();
    }
    if (sh > 0 && sv > 0) {
        corner->position(width - sv, height - sh, sv, sh);
        corner->show();
        corner->raise();
    } else {
        corner->hide();
    }
    clearFlags(FLAG_DIRTY);
}

int32_t FXScrollArea::getDefaultWidth() {
    const uint32_t o = getOptions();
    int32_t w = getContentWidth();
    // A vertical bar that is merely shown at the moment counts too, so the answer can change after
    // a layout pass.
    if ((o & VSCROLLER_NEVER) == 0 && ((o & VSCROLLER_ALWAYS) != 0 || vertical->shown())) {
        w += vertical->getDefaultWidth();
    }
    return std::max(w, 2);
}

int32_t FXScrollArea::getDefaultHeight(int32_t) {
    const uint32_t o = getOptions();
    int32_t h = getContentHeight();
    // Compared with the whole two-bit mask, so that scrolling switched off, which sets both bits,
    // adds no bar height.
    if ((o & HSCROLLING_OFF) == HSCROLLER_ALWAYS) {
        h += horizontal->getDefaultHeight();
    }
    return std::max(h, 1);
}

int32_t FXScrollArea::onMouseWheel(FXObject*, FXSelector selector, void* argument) {
    // The vertical bar has first claim on the wheel; the horizontal one gets it only while the
    // vertical is hidden.
    if (vertical->shown()) {
        return vertical->handle(this, selector, argument);
    }
    if (horizontal->shown()) {
        return horizontal->handle(this, selector, argument);
    }
    return 0;
}

int32_t FXScrollArea::followBar(void* argument, bool horizontalBar, bool dragged) {
    clearFlags(FLAG_TIP);
    // Without tracking, drag messages are consumed here and the content waits for the bar's
    // command message.
    if (dragged && (getOptions() & SCROLLERS_DONT_TRACK) != 0) {
        return 1;
    }
    // The pointer argument itself carries the bar's position as a number: 30 becomes offset -30.
    const int32_t value = -static_cast<int32_t>(reinterpret_cast<intptr_t>(argument));
    if (horizontalBar && value != pos_x) {
        moveContents(value, pos_y);
    } else if (!horizontalBar && value != pos_y) {
        moveContents(pos_x, value);
    }
    return 1;
}

int32_t FXScrollArea::onHScrollerChanged(FXObject*, FXSelector, void* argument) {
    return followBar(argument, true, false);
}

int32_t FXScrollArea::onVScrollerChanged(FXObject*, FXSelector, void* argument) {
    return followBar(argument, false, false);
}

int32_t FXScrollArea::onHScrollerDragged(FXObject*, FXSelector, void* argument) {
    return followBar(argument, true, true);
}

int32_t FXScrollArea::onVScrollerDragged(FXObject*, FXSelector, void* argument) {
    return followBar(argument, false, true);
}

bool FXScrollArea::startAutoScroll(int32_t x, int32_t y, bool onlyInside) {
    scrollFlags = onlyInside ? kOnlyInside : 0;
    bool wanted = false;
    const int32_t hpos = horizontal->getPosition();
    // The bar's last position: range 500 and page 200 give 300, and once there the far edge no
    // longer starts a scroll.
    const int32_t hmax = horizontal->getRange() - horizontal->getPage();
    if (horizontal->getPage() < horizontal->getRange()) {
        wanted = wanted || (x < kEdge && hpos > 0) || (x >= viewport_w - kEdge && hpos < hmax);
    }
    const int32_t vpos = vertical->getPosition();
    const int32_t vmax = vertical->getRange() - vertical->getPage();
    if (vertical->getPage() < vertical->getRange()) {
        wanted = wanted || (y < kEdge && vpos > 0) || (y >= viewport_h - kEdge && vpos < vmax);
    }
    if (onlyInside && (x < 0 || y < 0 || x >= viewport_w || y >= viewport_h)) {
        wanted = false;
    }
    if (!wanted) {
        // Also ends a scroll already running, for instance when the pointer has moved back from
        // the edge.
        removeScrollTimer();
        return false;
    }
    // A pending timer is kept, so repeated calls during a drag neither postpone the next step nor
    // add a second timer.
    if (!scrollTimer) {
        scrollTimer = getApp()->addTimeout(getApp()->getScrollSpeed(), this, ID_AUTOSCROLL);
    }
    return true;
}

void FXScrollArea::stopAutoScroll() {
    removeScrollTimer();
    scrollFlags &= static_cast<uint8_t>(~kOnlyInside);
}

int32_t FXScrollArea::onAutoScroll(FXObject*, FXSelector, void*) {
    // This timeout has fired, so its handle is dropped first; left set, it would make
    // startAutoScroll() believe a timer is still pending.
    scrollTimer = FXTimer{};
    clearFlags(FLAG_TIP);
    int32_t x = 0;
    int32_t y = 0;
    uint32_t buttons = 0;
    getCursorPosition(x, y, buttons);
    const bool left = (buttons & 0x80) != 0;
    if (left && (x < 0 || y < 0 || x >= viewport_w || y >= viewport_h)) {
        return 0;
    }
    int32_t dx = EdgeDistance(x, viewport_w);
    int32_t dy = EdgeDistance(y, viewport_h);
    if (dx != 0 || dy != 0) {
        if (left) {
            dx = Accelerated(dx);
            dy = Accelerated(dy);
        }
        const int32_t oldX = pos_x;
        const int32_t oldY = pos_y;
        // With the pointer at x = 3, dx is 7 and an offset of -50 becomes -43; with the left
        // button held, dx is 7 * 7 = 49 and the offset becomes -1.
        setPosition(pos_x + dx, pos_y + dy);
        // Rearmed only after a real move, so the ticks end by themselves once the content reaches
        // its limit.
        if (pos_x != oldX || pos_y != oldY) {
            scrollTimer = getApp()->addTimeout(getApp()->getScrollSpeed(), this, ID_AUTOSCROLL);
        }
    }
    return 0;
}
