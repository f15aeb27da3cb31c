// The screen windows. There is no window system underneath the program, so the graphics layer
// keeps its own tree of windows: rectangles or arbitrary shapes stacked above each other, each
// optionally with a drop shadow. For every window it computes the visible region, hands out
// screen drawing contexts clipped to it, and keeps the screen's valid region: what is painted
// already. Every change of the tree takes the affected area out of it, and GrNextExpose turns
// the invalid area, one window at a time, into expose events for the toolkit. Shadows are
// painted here: the windows under a shadow are exposed into an off-screen image, which is
// darkened and copied to the screen.
//
// The toolkit owns one GrWindow per window of its own (the owner field points back to it), calls
// the operations below directly and receives every window event through the one hook it installs
// with GrSetEventHook. All of it runs under the global GUI lock; the hook is called from inside
// the operations, with the lock held. Coordinates are screen coordinates unless said otherwise.
#pragma once

#include <cstdint>
#include <memory>

// The toolkit's event hook, which the window tree calls.
#include "graphics/event/gr_event_hook.h"
#include "graphics/region/gr_rect.h"
#include "graphics/region/gr_region.h"

struct GrEvent;
class GrContext;

// Flags of a window.
inline constexpr uint32_t kGrWindowMappedFlag = 0x1;
// The window's area was taken out of the valid region already.
inline constexpr uint32_t kGrWindowInvalidatedFlag = 0x4;
inline constexpr uint32_t kGrWindowShadowFlag = 0x8;
// How far a shadow reaches right and down.
inline constexpr int32_t kGrShadowOffset = 5;

struct GrWindow {
    // The toolkit's window object (the event hook uses it).
    void* owner = nullptr;
    // The bounds of the shape.
    GrRect rect;
    GrRegion shape;
    // The shape moved by (5, 5) minus the shape itself, while the window has a shadow.
    std::unique_ptr<GrRegion> shadow;
    // Replaces the window's screen context while a shadow is being composed.
    GrContext* redirect = nullptr;
    // A region reserved for the toolkit: made empty with the window, freed with it (and the root's
    // on a screen size change); the graphics layer itself neither reads nor changes it.
    GrRegion second;
    uint32_t flags = 0;
    GrWindow* parent = nullptr;
    // The children, from the top of the stacking order (first) to the bottom (last).
    GrWindow* firstChild = nullptr;
    GrWindow* lastChild = nullptr;
    // Neighbours in the parent's list: previous is above, next is below.
    GrWindow* previous = nullptr;
    GrWindow* next = nullptr;

    [[nodiscard]] bool mapped() const { return (flags & kGrWindowMappedFlag) != 0; }
};

// The root window: it covers the screen and is mapped while the display is open.
[[nodiscard]] GrWindow* GrRootWindow();

// Initialises the record as the parent's topmost child with the rectangle (x, y, x + width,
// y + height), negative sizes counting as 0, and the same shape; sends kGrWindowCreated and then
// kGrWindowConfigured.
void GrCreateWindow(GrWindow* window, GrWindow* parent, int32_t x, int32_t y, int32_t width,
                    int32_t height, void* owner);
// Sends kGrWindowDestroyed, invalidates the window when it is mapped, unlinks it and frees its
// regions. Its children are the caller's to destroy first.
void GrDestroyWindow(GrWindow* window);
void GrMapWindow(GrWindow* window);
void GrUnmapWindow(GrWindow* window);
// Moves the window and its descendants so that its top-left corner is at (x, y).
void GrMoveWindow(GrWindow* window, int32_t x, int32_t y);
// The shape, relative to the window's top-left corner; not for the root.
void GrSetWindowShape(GrWindow* window, const GrRegion& shape);
void GrSetWindowShadow(GrWindow* window, bool on);
void GrRaiseWindow(GrWindow* window);
void GrLowerWindow(GrWindow* window);
// Makes the window the new parent's topmost child. False, and nothing changed, for the root or
// a parent inside the window's own subtree (the tree would become a cycle).
[[nodiscard]] bool GrReparentWindow(GrWindow* window, GrWindow* parent);
// Takes the window's visible area, its children's and its shadow out of the painted area;
// unless forced, nothing when the window or an ancestor was invalidated already.
void GrInvalidateWindow(GrWindow* window, bool force);
// Takes the window's own visible area (without its children's, shadows not counted) out of the
// painted area; nothing when the window or an ancestor was invalidated already.
void GrInvalidateArea(GrWindow* window);
// The same, limited to a rectangle relative to the window.
void GrInvalidateRect(GrWindow* window, const GrRect& rect);
// The deepest mapped window under the screen point (counting shadows as the window's or not),
// or null outside the screen.
[[nodiscard]] GrWindow* GrWindowAt(int32_t x, int32_t y, bool countShadows);
// The window's visible region: within its ancestors' and below its siblings above it, without
// its children up to `stop` (the first child: all children kept; null: none kept), taken from
// the valid region or from the screen, with shadows counted or not.
void GrVisibleRegion(const GrWindow* window, GrRegion& out, const GrWindow* stop, bool fromValid,
                     bool countShadows);
// A drawing context for the window (its redirect context while one is set, which stays the
// layer's; otherwise a new one, the caller's): over its visible region without its children, or
// with them, its origin at the window's top-left corner.
[[nodiscard]] GrContext* GrWindowContext(GrWindow* window);
[[nodiscard]] GrContext* GrWindowTreeContext(GrWindow* window);
// The next expose event for the area still to be repainted, while the display is active; with
// no record, whether there is one.
[[nodiscard]] bool GrNextExpose(GrEvent* event);
// Sends every pending expose through the hook at once, while the display is active; the
// arguments select nothing.
void GrFlushExposes(GrWindow* window, const GrRegion* region);

// The screen's size after the video mode was read: everything is to be repainted and the root
// covers the screen (0, 0, width, height).
void GrSetScreenSize(int32_t width, int32_t height);
// Back to no windows when the display closes: the root unmapped, the event hook removed, the
// screen's regions freed.
void GrResetWindows();
// Part of the screen is still to be repainted.
[[nodiscard]] bool GrScreenNeedsPaint();
// The painted area (for tests and the toolkit's checks).
[[nodiscard]] const GrRegion& GrValidRegion();
