// The screen windows, as the display and the event wait use them. The window tree itself (the
// root, stacking, shapes, shadows, the valid region and the exposes it yields) is built with the
// toolkit's windows; this header names what the display calls of it.
#pragma once

#include <cstdint>

struct GrEvent;
struct GrWindow;

// The root window: it covers the screen and is mapped while the display is open.
[[nodiscard]] GrWindow* GrRootWindow();
// The screen's size after the video mode was read: everything is to be repainted and the root
// covers the screen (0, 0, width, height).
void GrSetScreenSize(int32_t width, int32_t height);
void GrMapWindow(GrWindow* window);
// Back to no windows when the display closes: the root unmapped, the event hook removed, the
// screen's regions freed.
void GrResetWindows();
// Takes the window's visible area, its children's and its shadow out of the painted area;
// unless forced, nothing when the window or an ancestor was invalidated already.
void GrInvalidateWindow(GrWindow* window, bool force);
// The deepest mapped window under the screen point, or null outside the screen.
[[nodiscard]] GrWindow* GrWindowAt(int32_t x, int32_t y, bool countShadows);
// The next expose event for the area still to be repainted (while the display is active);
// with no record, whether there is one.
[[nodiscard]] bool GrNextExpose(GrEvent* event);
// Part of the screen is still to be repainted.
[[nodiscard]] bool GrScreenNeedsPaint();
