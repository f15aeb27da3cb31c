/*
 * Keeps child terminals in one ordered list and passes hit tests, painting, creation and layout
 * requests down or up the tree. Child positions are relative to their container, so each level
 * shifts coordinates by one offset, and the container without a parent adds the window's scroll
 * position. Painting carries one shared region of what is still unpainted through the tree and
 * fills the background last. Large lists use a cached index to skip leading children, which stays
 * valid only while changes to the list or to child positions are reported through childrenChanged.
 */
#include "widgetlib/views/fxq_container.h"

#include <algorithm>
#include <climits>
#include <cstddef>

#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_region.h"
#include "widgetlib/views/fxq_container_window.h"

FXIMPLEMENT(FXQContainer, FXQTerminal, nullptr, 0)

FXQContainer::FXQContainer() = default;

FXQContainer::FXQContainer(FXQContainerWindow* owner) : FXQTerminal(owner), window(owner) {}

FXQContainer::FXQContainer(FXQContainer* parentContainer) : FXQTerminal(parentContainer) {}

FXQContainer::~FXQContainer() {
    // The children go first, in list order. They are unlinked before they are deleted, so
    // that each does not repaint its own area and ask this container for a layout: the
    // container's own area is repainted when it unlinks itself, and nothing of a child shows
    // outside it.
    while (!children.empty()) {
        FXQTerminal* child = children.front();
        children.pop_front();
        child->parent = nullptr;
        delete child;
    }
}

FXQTerminal* FXQContainer::findItemAt(int32_t px, int32_t py) {
    for (FXQTerminal* child : children) {
        if (child->contains(px, py)) {
            // The child expects its own coordinates: for a child at (10, 20), the point (15, 25)
            // is passed on as (5, 5). The first child hit settles the search, even if it finds
            // nothing deeper and returns null.
            FXQTerminal* deeper = child->findItemAt(px - child->x, py - child->y);
            return deeper != nullptr ? deeper : child;
        }
    }
    return nullptr;
}

void FXQContainer::create() {
    flags |= TERMINAL_CREATED;
    for (FXQTerminal* child : children) {
        child->create();
    }
}

void FXQContainer::destroy() {
    for (FXQTerminal* child : children) {
        child->destroy();
    }
    flags &= ~TERMINAL_CREATED;
}

void FXQContainer::markLayout() {
    // A set flag stops the climb, so repeated requests do not walk up to the root each time. The
    // window link below is served on every call, flagged or not.
    if ((flags & TERMINAL_LAYOUT) == 0) {
        if (parent != nullptr) {
            parent->markLayout();
        }
        flags |= TERMINAL_LAYOUT;
    }
    if (window != nullptr) {
        window->recalc();
    }
}

bool FXQContainer::isLeaf() const {
    return false;
}

// Only the position changes, never the size. Example: y 3 in a container at y 10, whose parent is
// at y 100 in a window scrolled to -30, becomes 13, then 113, then 83.
void FXQContainer::rectToView(FXQRect& rect) const {
    rect.x += x;
    rect.y += y;
    if (parent != nullptr) {
        parent->rectToView(rect);
        return;
    }
    if (window != nullptr) {
        FXQPoint point{rect.x, rect.y};
        window->contentToView(point);
        rect.x = point.x;
        rect.y = point.y;
    }
}

// The inverse of rectToView: the recursion removes the scroll position and the outer offsets
// first, so 83 goes back through 113 and 13 to 3.
void FXQContainer::pointFromView(FXQPoint& point) const {
    if (parent != nullptr) {
        parent->pointFromView(point);
    } else if (window != nullptr) {
        window->viewToContent(point);
    }
    point.x -= x;
    point.y -= y;
}

void FXQContainer::draw(FXDC* dc, const FXQRect& r, FXRegion& pending) {
    // From here to the opposite shift at the end, pending is in this container's coordinates. An
    // early return in between would hand the caller a displaced region.
    pending.offset(-x, -y);
    const int32_t rx0 = r.x;
    const int32_t ry0 = r.y;
    const int32_t rx1 = rx0 + r.w;
    const int32_t ry1 = ry0 + r.h;
    const auto first = children.begin() + static_cast<std::ptrdiff_t>(firstReaching(ry0));
    for (auto it = first; it != children.end() && !pending.empty(); ++it) {
        FXQTerminal* child = *it;
        // Most children of a large container miss the rectangle: that test comes first and
        // touches nothing but the child's own fields.
        const int32_t cx0 = std::max<int32_t>(child->x, rx0);
        const int32_t cy0 = std::max<int32_t>(child->y, ry0);
        const int32_t cx1 = std::min<int32_t>(child->x + child->w, rx1);
        const int32_t cy1 = std::min<int32_t>(child->y + child->h, ry1);
        // Right and bottom edges are exclusive: a child covering y 0 to 20 gives cy0 = cy1 = 20
        // for a rectangle starting at 20 and is skipped.
        if (cx0 >= cx1 || cy0 >= cy1) {
            continue;
        }
        FXQRect area{cx0, cy0, cx1 - cx0, cy1 - cy0};
        // The child's rectangle cut by what is pending, without copying the pending region.
        FXRegion part(area.x, area.y, area.w, area.h);
        part *= pending;
        if (part.empty()) {
            continue;
        }
        dc->setClipRegion(part);
        dc->moveOrigin(child->x, child->y);
        area.x -= child->x;
        area.y -= child->y;
        child->draw(dc, area, pending);
        // The origin must be back before the next child, whose position is relative to this
        // container too.
        dc->moveOrigin(-child->x, -child->y);
        // The whole part is taken out, whatever the child itself removed, so later siblings and
        // the background stay off it.
        pending -= part;
    }
    FXRegion rest(r.x, r.y, r.w, r.h);
    rest *= pending;
    if (!rest.empty()) {
        dc->setClipRegion(rest);
        // The full r is passed, but the clip region confines the fill to what no child took.
        drawBackground(dc, r);
        pending -= rest;
    }
    pending.offset(x, y);
}

size_t FXQContainer::firstReaching(int32_t y) const {
    // Small lists are walked as they are.
    constexpr size_t kIndexed = 64;
    if (children.size() < kIndexed) {
        return 0;
    }
    // The index starts at UINT64_MAX and generation at 0, so the first call for a large list
    // builds it. The size test also catches a list whose length changed without a new generation.
    if (indexed != generation || bottoms.size() != children.size()) {
        bottoms.resize(children.size());
        int32_t lowest = INT32_MIN;
        for (size_t i = 0; i < children.size(); ++i) {
            lowest = std::max<int32_t>(lowest, children[i]->y + children[i]->h);
            bottoms[i] = lowest;
        }
        indexed = generation;
    }
    // The running maximum never falls, so a binary search works even when children are not sorted
    // by position. Bottoms 20, 60, 40, 80 are stored as 20, 60, 60, 80: y 50 gives index 1, and y
    // 60 gives index 3, as a child ending exactly at y has nothing to paint. A result equal to the
    // size means no child reaches below y.
    return static_cast<size_t>(std::upper_bound(bottoms.begin(), bottoms.end(), y) -
                               bottoms.begin());
}

void FXQContainer::drawBackground(FXDC* dc, const FXQRect& r) {
    FXQContainerWindow* owner = getWindow();
    if (owner == nullptr) {
        return;
    }
    const FXColor back = owner->getBackColor();
    dc->setForeground(back);
    if (!owner->hasBackgroundImage()) {
        dc->fillRectangle(r.x, r.y, r.w, r.h);
        return;
    }
    dc->setBackground(back);
    // A copy, because rectToView changes its argument in place.
    FXQRect view = r;
    rectToView(view);
    int32_t ox = 0;
    int32_t oy = 0;
    dc->getOrigin(ox, oy);
    // The rectangle is now in view coordinates, so the origin has to be zero while the window
    // draws. It is restored afterwards because draw undoes its own shifts relative to the current
    // origin.
    dc->setOrigin(0, 0);
    owner->drawBackground(dc, view);
    dc->setOrigin(ox, oy);
}

void FXQContainer::moveChildren(int32_t dx, int32_t dy) {
    for (FXQTerminal* child : children) {
        child->move(dx, dy);
    }
    update();
}

// The new child goes to the end of the list, beneath its siblings. It must not still be in another
// container's list: that list is not touched here, and each container deletes its children.
void FXQContainer::addChild(FXQTerminal* child) {
    children.push_back(child);
    childrenChanged();
    child->parent = this;
    markLayout();
}

void FXQContainer::removeChild(FXQTerminal* child) {
    const auto it = std::find(children.begin(), children.end(), child);
    if (it == children.end()) {
        return;
    }
    // Asked for while the child is still linked, since its position only has meaning relative to
    // its parent.
    child->update();
    children.erase(it);
    childrenChanged();
    child->parent = nullptr;
    markLayout();
}
