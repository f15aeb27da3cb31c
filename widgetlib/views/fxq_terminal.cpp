/*
 * Gives an item of a container tree its shared behaviour: placing, repaint and layout requests,
 * coordinate conversion, placeholder drawing and directional search. Layout requests and
 * conversions climb the parent links one container at a time. A repaint request converts its
 * rectangle to window coordinates, clips it there and hands it to the window that getWindow finds;
 * without a parent it does nothing. Place changes go through position or move, which ask for a
 * repaint before the fields change and again after.
 */
#include "widgetlib/views/fxq_terminal.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "toolkit/paint/fx_dc.h"
#include "widgetlib/views/fxq_container.h"
#include "widgetlib/views/fxq_container_window.h"

namespace {

// The placeholder's colours: a terminal that draws itself like this has no drawing of its own.
constexpr FXColor kPlaceholderFill = 0xff0000ff;
constexpr FXColor kPlaceholderOutline = 0xff00ff00;

bool Overlap(int32_t a0, int32_t a1, int32_t b0, int32_t b1) {
    return std::max(a0, b0) < std::min(a1, b1);
}

// A value narrowed to the toolkit's 16-bit fields, held at their ends instead of wrapping.
int16_t Clamp16(int64_t value) {
    return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

}  // namespace

FXQRect FXQRect::intersection(const FXQRect& other) const {
    // The far edges are summed in 64 bits because x + w can pass INT32_MAX. Rectangles that merely
    // touch come out empty: x 0, w 10 against x 10 gives x0 = x1 = 10.
    const int64_t x0 = std::max(x, other.x);
    const int64_t y0 = std::max(y, other.y);
    const int64_t x1 = std::min<int64_t>(int64_t{x} + w, int64_t{other.x} + other.w);
    const int64_t y1 = std::min<int64_t>(int64_t{y} + h, int64_t{other.y} + other.h);
    if (x0 >= x1 || y0 >= y1) {
        return FXQRect{};
    }
    return FXQRect{static_cast<int32_t>(x0), static_cast<int32_t>(y0),
                   static_cast<int32_t>(x1 - x0), static_cast<int32_t>(y1 - y0)};
}

FXRectangle FXQRect::narrow() const {
    return FXRectangle{Clamp16(x), Clamp16(y), Clamp16(w), Clamp16(h)};
}

FXIMPLEMENT(FXQTerminal, FXObject, nullptr, 0)

FXQTerminal::FXQTerminal() = default;

FXQTerminal::FXQTerminal(FXQContainer* parentContainer) {
    if (parentContainer != nullptr) {
        parentContainer->addChild(this);
    }
}

FXQTerminal::FXQTerminal(FXQContainerWindow* window) {
    window->addChild(this);
}

FXQTerminal::~FXQTerminal() {
    if (parent != nullptr) {
        parent->removeChild(this);
    }
}

FXQTerminal* FXQTerminal::findItemAt(int32_t, int32_t) {
    return nullptr;
}

void FXQTerminal::create() {
    flags |= TERMINAL_CREATED;
}

void FXQTerminal::destroy() {}

int32_t FXQTerminal::getDefaultWidth() {
    return 1;
}

int32_t FXQTerminal::getDefaultHeight() {
    return 1;
}

void FXQTerminal::position(int32_t nx, int32_t ny, int32_t nw, int32_t nh) {
    const bool resized = nw != w || nh != h;
    if (resized || nx != x || ny != y) {
        update();
        x = nx;
        y = ny;
        w = nw;
        h = nh;
        // The parent is told once the new place is in the fields, so whatever it derives from them
        // afterwards is current.
        if (parent != nullptr) {
            parent->childrenChanged();
        }
        update();
    }
    // The pending bit is read but not cleared here: while layout() leaves it set, another call
    // with the same rectangle lays out again.
    if (resized || (flags & TERMINAL_LAYOUT) != 0) {
        layout();
    }
}

void FXQTerminal::move(int32_t dx, int32_t dy) {
    update();
    x += dx;
    y += dy;
    if (parent != nullptr) {
        parent->childrenChanged();
    }
    update();
}

void FXQTerminal::markLayout() {
    // A pending terminal ends the climb at once. New terminals start with the bit set, so the call
    // does nothing on them until it is cleared.
    if ((flags & TERMINAL_LAYOUT) != 0) {
        return;
    }
    if (parent != nullptr) {
        parent->markLayout();
    }
    flags |= TERMINAL_LAYOUT;
}

void FXQTerminal::layout() {}

bool FXQTerminal::isLeaf() const {
    return true;
}

void FXQTerminal::rectToView(FXQRect& rect) const {
    if (parent == nullptr) {
        return;
    }
    rect.x += x;
    rect.y += y;
    parent->rectToView(rect);
}

void FXQTerminal::pointFromView(FXQPoint& point) const {
    if (parent == nullptr) {
        return;
    }
    // The parent converts first, so the point is in parent coordinates when this terminal's own
    // offset comes off: rectToView undone from the window inwards.
    parent->pointFromView(point);
    point.x -= x;
    point.y -= y;
}

void FXQTerminal::getDirectionalRect(FXQRect& rect, int32_t direction) const {
    rectToView(rect);
    const int32_t l = rect.x;
    const int32_t t = rect.y;
    const int32_t r = l + rect.w;
    const int32_t b = t + rect.h;
    int32_t nl = l;
    int32_t nt = t;
    int32_t nr = r;
    int32_t nb = b;
    // Up already points to smaller y and takes the default. Left and right swap the axes, and
    // right and down also negate, which turns the far edge into the near one. Window edges L 40, T
    // 30, R 80, B 40 going right give x 30, y -80, w 10, h 40.
    switch (direction) {
        case DIRECTION_LEFT:
            nl = t, nt = l, nr = b, nb = r;
            break;
        case DIRECTION_RIGHT:
            nl = t, nt = -r, nr = b, nb = -l;
            break;
        case DIRECTION_DOWN:
            nl = l, nt = -b, nr = r, nb = -t;
            break;
        default:
            break;
    }
    rect.x = nl;
    rect.y = nt;
    rect.w = nr - nl;
    rect.h = nb - nt;
}

// Compares in the turned frame, so one set of tests serves all four directions. Mode 1 just
// narrows lo and hi; the other modes read those limits, so a caller that wants them runs mode 1
// over the candidates first.
bool FXQTerminal::probeDirection(FXQDirectionSearch& s, int32_t direction, int32_t mode) const {
    FXQRect rect{0, 0, w, h};
    getDirectionalRect(rect, direction);
    const int32_t l = rect.x;
    const int32_t t = rect.y;
    const int32_t r = l + rect.w;
    const int32_t b = t + rect.h;
    if (mode == 1) {
        // The reference's own row: the nearest items on either side bound the search.
        if (Overlap(t, b, s.refT, s.refB)) {
            if (r <= s.refL) {
                s.lo = std::max(s.lo, r);
            } else if (l >= s.refR) {
                s.hi = std::min(s.hi, l);
            }
        }
        return false;
    }
    if (b > s.refT || r <= s.lo || l >= s.hi) {
        return false;
    }
    int64_t distance = static_cast<int64_t>(s.refT) - b;
    if (mode == 0) {
        if (!Overlap(l, r, s.refL, s.refR)) {
            return false;
        }
    } else {
        // No shared column is needed here; the sideways offset counts as distance instead. With
        // refL 50 and refT 60, a candidate with r 90 and b 30 scores 30 + 40 = 70.
        distance += std::llabs(static_cast<int64_t>(s.refL) - r);
    }
    distance = std::min<int64_t>(distance, INT32_MAX);
    if (distance < s.bestDistance || (distance == s.bestDistance && l < s.bestLeft)) {
        s.bestDistance = static_cast<int32_t>(distance);
        s.bestLeft = l;
        return true;
    }
    return false;
}

bool FXQTerminal::lessThan(const FXQTerminal* other) const {
    // std::less orders pointers to unrelated objects consistently, which the built-in < does not
    // promise.
    return std::less<const FXQTerminal*>()(this, other);
}

bool FXQTerminal::greaterThan(const FXQTerminal* other) const {
    return std::less<const FXQTerminal*>()(other, this);
}

void FXQTerminal::draw(FXDC* dc, const FXQRect& r, FXRegion&) {
    dc->setForeground(kPlaceholderFill);
    dc->fillRectangle(r.x, r.y, r.w, r.h);
    dc->setForeground(kPlaceholderOutline);
    dc->drawRectangle(0, 0, w - 1, h - 1);
}

void FXQTerminal::drawWindowBackground(FXDC* dc, const FXQRect& r) {
    FXQContainerWindow* window = getWindow();
    if (window == nullptr || !window->hasBackgroundImage()) {
        return;
    }
    FXQRect origin{0, 0, w, h};
    rectToView(origin);
    FXQRect moved = r;
    moved.x += origin.x;
    moved.y += origin.y;
    // The window paints in its own coordinates, so the origin steps back by this terminal's window
    // place and is put back afterwards. At window x 40, an r.x of 5 becomes 45 and still lands on
    // the same pixel.
    dc->moveOrigin(-origin.x, -origin.y);
    window->drawBackground(dc, moved);
    dc->moveOrigin(origin.x, origin.y);
}

void FXQTerminal::update() {
    update(FXQRect{0, 0, w, h});
}

void FXQTerminal::update(const FXQRect& r) {
    if (parent == nullptr) {
        return;
    }
    FXQRect view = r;
    rectToView(view);
    if (FXQContainerWindow* window = getWindow()) {
        // Only the part inside the window can need a repaint; far off-screen places would not
        // fit the toolkit's damage rectangles.
        view = view.intersection(FXQRect{0, 0, window->getWidth(), window->getHeight()});
        if (!view.empty()) {
            window->update(view.x, view.y, view.w, view.h);
        }
    }
}

bool FXQTerminal::contains(int32_t px, int32_t py) const {
    return x <= px && int64_t{px} < int64_t{x} + w && y <= py && int64_t{py} < int64_t{y} + h;
}

void FXQTerminal::reparent(FXQContainer* newParent) {
    // A detached terminal stays detached whatever newParent is. After a null target no container
    // holds the terminal, so deleting it falls to the caller.
    if (parent == nullptr) {
        return;
    }
    parent->removeChild(this);
    parent = newParent;
    if (newParent != nullptr) {
        // addChild links it again (and asks the new parent for a layout).
        parent = nullptr;
        newParent->addChild(this);
    }
}

FXQContainerWindow* FXQTerminal::getWindow() const {
    // A false isLeaf() is what justifies the cast, so a subclass answering false must derive from
    // FXQContainer. While ~FXQTerminal runs, the call reaches the base version and answers true,
    // so a container whose own part is gone is not cast.
    if (!isLeaf()) {
        if (FXQContainerWindow* link = static_cast<const FXQContainer*>(this)->window) {
            return link;
        }
    }
    return parent != nullptr ? parent->getWindow() : nullptr;
}
