// The tree's operations: creation, destruction, mapping, moving, shapes, shadows, stacking and
// invalidation.
#include <algorithm>
#include <utility>

#include "graphics/event/gr_event.h"
#include "graphics/window/gr_window.h"
#include "graphics/window/gr_window_state.h"

namespace {

void Send(uint32_t type, GrWindow* window, const GrRect& rect = GrRect{}) {
    GrEvent event;
    event.type = type;
    event.window = window;
    event.rect = rect;
    GrSendWindowEvent(event);
}

// The window or one of its ancestors was invalidated already.
bool Invalidated(const GrWindow* window) {
    for (; window != nullptr; window = window->parent) {
        if ((window->flags & kGrWindowInvalidatedFlag) != 0) {
            return true;
        }
    }
    return false;
}

// A missing neighbour means the parent's end pointer is mended instead. The window's own links are
// cleared last because both repairs read them.
void Unlink(GrWindow* window) {
    GrWindow* parent = window->parent;
    if (parent == nullptr) {
        return;
    }
    (window->previous != nullptr ? window->previous->next : parent->firstChild) = window->next;
    (window->next != nullptr ? window->next->previous : parent->lastChild) = window->previous;
    window->previous = window->next = nullptr;
    window->parent = nullptr;
}

// The first child is the topmost sibling. The window must already be unlinked, since its old
// neighbours are not mended here; in an empty parent it becomes lastChild too.
void LinkFirst(GrWindow* window, GrWindow* parent) {
    window->parent = parent;
    window->previous = nullptr;
    window->next = parent->firstChild;
    (parent->firstChild != nullptr ? parent->firstChild->previous : parent->lastChild) = window;
    parent->firstChild = window;
}

void LinkLast(GrWindow* window, GrWindow* parent) {
    window->parent = parent;
    window->next = nullptr;
    window->previous = parent->lastChild;
    (parent->lastChild != nullptr ? parent->lastChild->next : parent->firstChild) = window;
    parent->lastChild = window;
}

// Cutting the shape out of its shifted copy keeps the shadow from overlapping its window. Were the
// offset 4, a 10 by 10 square would leave an L of 100 - 36 = 64 pixels.
std::unique_ptr<GrRegion> MakeShadow(const GrRegion& shape) {
    auto shadow = std::make_unique<GrRegion>(shape);
    shadow->offset(kGrShadowOffset, kGrShadowOffset);
    shadow->subtract(shape);
    return shadow;
}

// Rectangles, shapes and shadows are all in screen coordinates, so a move has to shift the whole
// subtree, unmapped children included.
void Offset(GrWindow* window, int32_t dx, int32_t dy) {
    window->rect = GrRect{window->rect.x1 + dx, window->rect.y1 + dy, window->rect.x2 + dx,
                          window->rect.y2 + dy};
    window->shape.offset(dx, dy);
    if (window->shadow) {
        window->shadow->offset(dx, dy);
    }
    for (GrWindow* child = window->firstChild; child != nullptr; child = child->next) {
        Offset(child, dx, dy);
    }
}

// The window's area with its children's, shadows counted, from the screen.
GrRegion StackArea(const GrWindow* window) {
    GrRegion area;
    GrVisibleRegion(window, area, window->firstChild, false, true);
    return area;
}

}  // namespace

GrWindow* GrRootWindow() {
    return &GrWindowTree().root;
}

// Fills in a record that the caller provides and puts it on top of its siblings. It starts
// unmapped, so nothing is invalidated before GrMapWindow.
void GrCreateWindow(GrWindow* window, GrWindow* parent, int32_t x, int32_t y, int32_t width,
                    int32_t height, void* owner) {
    window->owner = owner;
    // A negative size counts as zero: x 10 with width -5 gives x1 = x2 = 10.
    window->rect = GrRect{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    window->shape = GrRegion(window->rect);
    window->shadow.reset();
    window->redirect = nullptr;
    window->second.clear();
    window->flags = 0;
    window->firstChild = window->lastChild = nullptr;
    window->parent = nullptr;
    if (parent != nullptr) {
        LinkFirst(window, parent);
    }
    Send(kGrWindowCreated, window, window->rect);
    Send(kGrWindowConfigured, window, window->rect);
}

// The event and the invalidation come first, while the window still has its links and shape.
// Children are not unlinked, so they are to be destroyed beforehand. The record itself is not
// freed.
void GrDestroyWindow(GrWindow* window) {
    Send(kGrWindowDestroyed, window);
    if (window->mapped()) {
        GrInvalidateWindow(window, false);
    }
    Unlink(window);
    window->shadow.reset();
    window->flags &= ~kGrWindowShadowFlag;
    window->second.clear();
    window->shape.clear();
}

void GrMapWindow(GrWindow* window) {
    if (window->mapped()) {
        return;
    }
    window->flags |= kGrWindowMappedFlag;
    window->flags &= ~kGrWindowInvalidatedFlag;
    GrInvalidateWindow(window, false);
    Send(kGrWindowMapped, window);
}

void GrUnmapWindow(GrWindow* window) {
    if (!window->mapped()) {
        return;
    }
    // Has to precede the clearing of the flags, because the call itself sets the invalidated flag.
    GrInvalidateWindow(window, false);
    window->flags &= ~(kGrWindowMappedFlag | kGrWindowInvalidatedFlag);
    Send(kGrWindowUnmapped, window);
}

// Invalidates the old place, then the new one. From (10, 20) to (15, 18), the subtree shifts by 5
// and -2.
void GrMoveWindow(GrWindow* window, int32_t x, int32_t y) {
    if (x == window->rect.x1 && y == window->rect.y1) {
        return;
    }
    GrInvalidateWindow(window, false);
    Offset(window, x - window->rect.x1, y - window->rect.y1);
    // The first invalidation may have set this flag; left set, it would make the second return at
    // once.
    window->flags &= ~kGrWindowInvalidatedFlag;
    GrInvalidateWindow(window, false);
    GrRect bounds;
    window->shape.bounds(bounds);
    Send(kGrWindowConfigured, window, bounds);
}

// The shape comes relative to the window's corner, and the rectangle becomes its bounds on the
// screen. In a window at (10, 10), a shape whose bounds start at (3, 2) gives a rectangle starting
// at (13, 12). Children stay where they are.
void GrSetWindowShape(GrWindow* window, const GrRegion& shape) {
    if (window == GrRootWindow()) {
        return;
    }
    GrInvalidateWindow(window, false);
    const int32_t x = window->rect.x1;
    const int32_t y = window->rect.y1;
    window->shape = shape;
    window->shape.offset(x, y);
    window->shape.bounds(window->rect);
    if (window->rect.isEmpty()) {
        // An empty shape keeps the window's place.
        window->rect = GrRect{x, y, x, y};
    }
    if (window->shadow) {
        window->shadow = MakeShadow(window->shape);
    }
    window->flags &= ~kGrWindowInvalidatedFlag;
    GrInvalidateWindow(window, false);
    Send(kGrWindowConfigured, window, window->rect);
}

void GrSetWindowShadow(GrWindow* window, bool on) {
    if (on) {
        if (window->shadow) {
            return;
        }
        // The shadow is made before the invalidation so that its area can be included; when it is
        // switched off, the invalidation runs first for the same reason.
        window->shadow = MakeShadow(window->shape);
        window->flags |= kGrWindowShadowFlag;
        window->flags &= ~kGrWindowInvalidatedFlag;
        GrInvalidateWindow(window, false);
        return;
    }
    if (!window->shadow) {
        return;
    }
    GrInvalidateWindow(window, false);
    window->shadow.reset();
    window->flags &= ~kGrWindowShadowFlag;
}

// Only what the window gains needs painting. If siblings hid 40 of its 100 pixels, the area is 60
// before and 100 after, and those 40 leave the valid region.
void GrRaiseWindow(GrWindow* window) {
    GrWindow* parent = window->parent;
    if (parent == nullptr || parent->firstChild == window) {
        return;
    }
    const GrRegion before = StackArea(window);
    Unlink(window);
    LinkFirst(window, parent);
    GrRegion uncovered = StackArea(window);
    uncovered.subtract(before);
    GrWindowTree().valid.subtract(uncovered);
}

// Here the part the window loses needs painting, as it now shows the siblings above. The old area
// must be taken before relinking.
void GrLowerWindow(GrWindow* window) {
    GrWindow* parent = window->parent;
    if (parent == nullptr || parent->lastChild == window) {
        return;
    }
    GrRegion covered = StackArea(window);
    Unlink(window);
    LinkLast(window, parent);
    covered.subtract(StackArea(window));
    GrWindowTree().valid.subtract(covered);
}

bool GrReparentWindow(GrWindow* window, GrWindow* parent) {
    if (window == nullptr || parent == nullptr || window == GrRootWindow()) {
        return false;
    }
    // The walk starts at the new parent itself, so a window can go neither under itself nor under
    // a descendant; either would close a loop in the parent links.
    for (const GrWindow* up = parent; up != nullptr; up = up->parent) {
        if (up == window) {
            return false;
        }
    }
    Unlink(window);
    LinkFirst(window, parent);
    return true;
}

// The flag marks the whole window as already taken out of the valid region, so repeated calls on
// it or its descendants return early. With force the area is worked out again regardless.
void GrInvalidateWindow(GrWindow* window, bool force) {
    if (!force && Invalidated(window)) {
        return;
    }
    GrRegion area;
    GrVisibleRegion(window, area, window->firstChild, true, true);
    GrWindowTree().valid.subtract(area);
    window->flags |= kGrWindowInvalidatedFlag;
}

// Leaves the flag unset, because the children were not passed and a later GrInvalidateWindow must
// still do its full work.
void GrInvalidateArea(GrWindow* window) {
    if (Invalidated(window)) {
        return;
    }
    GrRegion area;
    GrVisibleRegion(window, area, nullptr, true, false);
    GrWindowTree().valid.subtract(area);
}

void GrInvalidateRect(GrWindow* window, const GrRect& rect) {
    if (Invalidated(window)) {
        return;
    }
    GrRegion area;
    GrVisibleRegion(window, area, nullptr, true, false);
    // The rectangle is relative to the window's corner: at (100, 50), {0, 0, 10, 10} becomes {100,
    // 50, 110, 60}.
    area.intersect(GrRect{rect.x1 + window->rect.x1, rect.y1 + window->rect.y1,
                          rect.x2 + window->rect.x1, rect.y2 + window->rect.y1});
    GrWindowTree().valid.subtract(area);
}

void GrSetScreenSize(int32_t width, int32_t height) {
    GrWindowTreeState& tree = GrWindowTree();
    tree.valid.clear();
    tree.root.second.clear();
    tree.screen = GrRect{0, 0, width, height};
    const GrRect& rect = tree.root.rect;
    // The valid region is emptied even for an unchanged size, but the root is rebuilt only on a
    // difference. After GrResetWindows its rectangle is empty, so a real size differs.
    if (rect.x1 != 0 || rect.y1 != 0 || rect.x2 != width || rect.y2 != height) {
        tree.root.rect = tree.screen;
        tree.root.shape = GrRegion(tree.screen);
        if (GrCurrentEventHook() != nullptr) {
            Send(kGrWindowConfigured, &tree.root, tree.root.rect);
        }
    }
}

void GrResetWindows() {
    GrWindowTreeState& tree = GrWindowTree();
    // Comes first so that a mapped root's unmapped event still reaches the hook, which is removed
    // next.
    GrUnmapWindow(&tree.root);
    GrSetEventHook(nullptr);
    tree.valid.clear();
    tree.root.shape.clear();
    tree.root.second.clear();
    // The next display's size puts the root's rectangle and shape back.
    tree.root.rect = GrRect{};
}
