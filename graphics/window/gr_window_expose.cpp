// Visible regions, the window under a point, window contexts, and the exposes that repaint the
// invalid area, with the shadows composed off screen.
#include <memory>

#include "graphics/context/gr_context.h"
#include "graphics/event/gr_event.h"
#include "graphics/image/gr_image.h"
#include "graphics/screen/gr_display_facts.h"
#include "graphics/screen/gr_screen.h"
#include "graphics/window/gr_window.h"
#include "graphics/window/gr_window_state.h"

namespace {

// The alpha of the black laid over what a shadow covers.
constexpr uint8_t kShadowAlpha = 40;

// Intersects a one-pixel region with the given one. Rectangles exclude their right and bottom
// edges, so the pixel (x, y) is the rectangle up to x + 1, y + 1.
bool Contains(const GrRegion& region, int32_t x, int32_t y) {
    GrRegion point(GrRect{x, y, x + 1, y + 1});
    point.intersect(region);
    GrRect bounds;
    point.bounds(bounds);
    return !bounds.isEmpty();
}

bool IsEmpty(const GrRegion& region) {
    GrRect bounds;
    region.bounds(bounds);
    return bounds.isEmpty();
}

// An expose of the part of the region that the window under its first point shows (children
// excluded): the window and the part; the window's and its ancestors' invalidated flags are
// cleared.
GrWindow* ExposeAt(const GrRegion& area, bool countShadows, GrRegion& part) {
    int32_t x = 0;
    int32_t y = 0;
    // The area must not be empty, or it has no first point; both callers test that before they
    // call.
    area.firstPoint(x, y);
    GrWindow* window = GrWindowAt(x, y, countShadows);
    if (window == nullptr) {
        window = GrRootWindow();
    }
    GrRegion visible;
    // The same countShadows goes to the search and to the visible region, so the window found also
    // owns its first point there. The region is taken from the screen and not from the valid
    // region, because the area is what still has to be painted.
    GrVisibleRegion(window, visible, nullptr, false, countShadows);
    part = area;
    part.intersect(visible);
    // While the flag is set, an unforced invalidation of this window does nothing, so it has to go
    // once the window is exposed. Clearing it before the loop also keeps the walk down from the
    // parent out of this window, whose children keep their flags.
    window->flags &= ~kGrWindowInvalidatedFlag;
    for (GrWindow* up = window->parent; up != nullptr; up = up->parent) {
        GrClearInvalidated(up);
    }
    return window;
}

// The rectangle is the bounding box of the part, relative to the window: a part from (20, 20) to
// (30, 30) of a window at (10, 10) gives (10, 10) to (20, 20). For a part that is not a rectangle
// it covers more than the part.
GrEvent ExposeEvent(GrWindow* window, const GrRegion& part) {
    GrEvent event;
    event.type = kGrExpose;
    event.window = window;
    GrRect bounds;
    part.bounds(bounds);
    event.rect = GrRect{bounds.x1 - window->rect.x1, bounds.y1 - window->rect.y1,
                        bounds.x2 - window->rect.x1, bounds.y2 - window->rect.y1};
    return event;
}

// Paints what lies under the shadow region `area`, darkened, through an image of the bounds.
void PaintComposite(const GrRegion& area, const GrRect& bounds) {
    if (IsEmpty(area)) {
        return;
    }
    GrContext* screen = GrScreenContext();
    const GrImageContextCreator factory = GrScreenImageContextFactory();
    if (screen == nullptr || factory == nullptr) {
        return;
    }
    GrImage image(bounds.x2 - bounds.x1, bounds.y2 - bounds.y1, 0);
    const std::unique_ptr<GrContextI> context = factory(image);
    if (!context) {
        return;
    }
    GrRegion rest = area;
    while (!IsEmpty(rest)) {
        GrRegion part;
        GrWindow* under = ExposeAt(rest, false, part);
        if (IsEmpty(part)) {
            // Nothing shows the point (it cannot happen inside the screen); give it up.
            break;
        }
        // Puts the window's corner where it falls in the image, which may be outside it: a window
        // at x = 10 under a strip starting at x = 40 gets -30.
        context->setPosition(under->rect.x1 - bounds.x1, under->rect.y1 - bounds.y1);
        GrRegion local = part;
        local.offset(-under->rect.x1, -under->rect.y1);
        context->setVisibleRegion(local);
        // While this is set, GrWindowContext gives the hook the image's context. The hook
        // therefore has to paint before it returns, and the pointer is cleared because the context
        // ends with this function.
        under->redirect = context.get();
        GrSendWindowEvent(ExposeEvent(under, part));
        under->redirect = nullptr;
        rest.subtract(part);
    }
    // Back to screen coordinates after the last window's. The black is laid on once, after all
    // windows are painted, so no pixel is darkened twice.
    context->setPosition(-bounds.x1, -bounds.y1);
    context->setVisibleRegion(area);
    context->setForeground(0);
    context->shadeRegion(GrRegion(bounds), kShadowAlpha);
    // The image covers the whole bounds but was painted only inside the area, so the clip keeps
    // its other pixels off the screen.
    screen->setClipRegion(area);
    screen->drawImage(bounds, image, 0, 0);
    screen->resetClip();
}

// Paints the part of the window's shadow: the right strip, the bottom strip, then the rest.
void PaintShadow(const GrWindow& window, GrRegion part) {
    const GrRect& r = window.rect;
    // For a window from (10, 10) to (30, 20) these are (30, 15) to (35, 20) and (15, 20) to (35,
    // 25). They meet without overlapping.
    const GrRect strips[] = {
        {r.x2, r.y1 + kGrShadowOffset, r.x2 + kGrShadowOffset, r.y2},
        {r.x1 + kGrShadowOffset, r.y2, r.x2 + kGrShadowOffset, r.y2 + kGrShadowOffset},
    };
    for (const GrRect& strip : strips) {
        GrRegion piece = part;
        piece.intersect(strip);
        PaintComposite(piece, strip);
        part.subtract(strip);
    }
    // What remains lies inside the window's bounds, where a shape that is not a rectangle leaves
    // its shadow visible. For a plain rectangle nothing remains, and PaintComposite returns at
    // once.
    GrRect bounds;
    part.bounds(bounds);
    PaintComposite(part, bounds);
}

}  // namespace

GrWindowTreeState& GrWindowTree() {
    static GrWindowTreeState tree;
    return tree;
}

void GrSendWindowEvent(const GrEvent& event) {
    if (const GrEventHook hook = GrCurrentEventHook()) {
        hook(event);
    }
}

void GrClearInvalidated(GrWindow* window) {
    window->flags &= ~kGrWindowInvalidatedFlag;
    for (GrWindow* child = window->firstChild; child != nullptr; child = child->next) {
        if ((child->flags & kGrWindowInvalidatedFlag) != 0) {
            GrClearInvalidated(child);
        }
    }
}

const GrRegion& GrValidRegion() {
    return GrWindowTree().valid;
}

void GrVisibleRegion(const GrWindow* window, GrRegion& out, const GrWindow* stop, bool fromValid,
                     bool countShadows) {
    out.clear();
    if (!window->mapped()) {
        return;
    }
    if (window->parent == nullptr) {
        if (fromValid) {
            out = GrWindowTree().valid;
        } else {
            out = GrRegion(GrWindowTree().screen);
        }
    } else {
        // Goes up to the root first and narrows the region on the way back. Passing this window as
        // the stop makes the parent subtract only the siblings above it; an unmapped ancestor
        // leaves the region empty for all below it.
        GrVisibleRegion(window->parent, out, window, fromValid, countShadows);
        if (countShadows && window->shadow) {
            GrRegion reach = window->shape;
            reach.unite(*window->shadow);
            out.intersect(reach);
        } else {
            out.intersect(window->shape);
        }
    }
    for (const GrWindow* child = window->firstChild; child != nullptr && child != stop;
         child = child->next) {
        if (IsEmpty(out)) {
            break;
        }
        if (!child->mapped()) {
            continue;
        }
        out.subtract(child->shape);
        if (countShadows && child->shadow) {
            out.subtract(*child->shadow);
        }
    }
}

GrWindow* GrWindowAt(int32_t x, int32_t y, bool countShadows) {
    const GrRect& screen = GrWindowTree().screen;
    if (x < screen.x1 || y < screen.y1 || x >= screen.x2 || y >= screen.y2) {
        return nullptr;
    }
    GrWindow* result = GrRootWindow();
    GrWindow* candidate = result->firstChild;
    while (candidate != nullptr) {
        const bool inside =
            candidate->mapped() &&
            (Contains(candidate->shape, x, y) ||
             (countShadows && candidate->shadow && Contains(*candidate->shadow, x, y)));
        // Children are searched from the top, so the first hit hides the rest. The search then
        // goes on among the hit window's children and does not come back to its siblings; if no
        // child matches, the window itself is the answer.
        if (inside) {
            result = candidate;
            candidate = candidate->firstChild;
        } else {
            candidate = candidate->next;
        }
    }
    return result;
}

namespace {

GrContext* NewScreenContext(const GrWindow* window, const GrWindow* stop) {
    const GrScreenContextCreator factory = GrScreenContextFactory();
    if (factory == nullptr) {
        return nullptr;
    }
    // Shadows of the windows above count as covering it; its own shadow is not its to paint.
    GrRegion visible;
    GrVisibleRegion(window, visible, stop, false, true);
    // The visible region was computed with shadows counted and so includes the window's own, which
    // this takes off again.
    if (window->parent != nullptr) {
        visible.intersect(window->shape);
    }
    return factory(visible, window->rect.x1, window->rect.y1).release();
}

}  // namespace

GrContext* GrWindowContext(GrWindow* window) {
    if (window->redirect != nullptr) {
        return window->redirect;
    }
    return NewScreenContext(window, nullptr);
}

GrContext* GrWindowTreeContext(GrWindow* window) {
    // With the first child as the stop no child is subtracted. Without children the stop is null,
    // and there is nothing to subtract either.
    return NewScreenContext(window, window->firstChild);
}

bool GrNextExpose(GrEvent* event) {
    if (!GrDisplayActive()) {
        return false;
    }
    GrWindowTreeState& tree = GrWindowTree();
    GrRegion invalid(tree.screen);
    invalid.subtract(tree.valid);
    if (IsEmpty(invalid)) {
        return false;
    }
    if (event == nullptr) {
        return true;
    }
    GrRegion part;
    GrWindow* window = ExposeAt(invalid, true, part);
    // The part counts as painted from here on, so whoever takes the event has to paint it. The
    // part still includes the window's shadow here, which is painted below.
    tree.valid.unite(part);
    if (window->shadow) {
        GrRegion shadowed = part;
        shadowed.intersect(*window->shadow);
        if (!IsEmpty(shadowed)) {
            PaintShadow(*window, shadowed);
            // The event covers only the shape. If the whole part was shadow, the rectangle is
            // empty but the result is still true, so a draining loop goes on to the next window.
            part.subtract(shadowed);
        }
    }
    *event = ExposeEvent(window, part);
    return true;
}

void GrFlushExposes(GrWindow*, const GrRegion*) {
    if (!GrDisplayActive()) {
        return;
    }
    GrEvent event;
    // Ends because each call adds its part to the valid region; a hook that invalidates while
    // painting prolongs the loop.
    while (GrNextExpose(&event)) {
        GrSendWindowEvent(event);
    }
}

// Unlike GrNextExpose this ignores whether the display is active, so it also tells of work that
// has to wait.
bool GrScreenNeedsPaint() {
    GrRegion invalid(GrWindowTree().screen);
    invalid.subtract(GrWindowTree().valid);
    return !IsEmpty(invalid);
}
