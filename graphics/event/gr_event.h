// GrEvent: one input or window event as the graphics layer hands it to the toolkit: filled by
// GrWaitEvent (mouse and key events), by the window tree's exposes and by the keyboard, and
// passed to the toolkit's event hook.
#pragma once

#include <cstdint>

#include "graphics/region/gr_rect.h"

struct GrWindow;

// Event types.
inline constexpr uint32_t kGrMotion = 1;
inline constexpr uint32_t kGrLeftPress = 2;
inline constexpr uint32_t kGrLeftRelease = 4;
inline constexpr uint32_t kGrRightPress = 8;
inline constexpr uint32_t kGrRightRelease = 16;
inline constexpr uint32_t kGrMiddlePress = 32;
inline constexpr uint32_t kGrMiddleRelease = 64;
inline constexpr uint32_t kGrKeyPress = 256;
inline constexpr uint32_t kGrKeyRelease = 257;
inline constexpr uint32_t kGrWindowCreated = 258;
inline constexpr uint32_t kGrWindowDestroyed = 259;
inline constexpr uint32_t kGrWindowConfigured = 260;
inline constexpr uint32_t kGrWindowMapped = 261;
inline constexpr uint32_t kGrWindowUnmapped = 262;
inline constexpr uint32_t kGrExpose = 263;
inline constexpr uint32_t kGrLayoutChanged = 264;

struct GrEvent {
    uint32_t type = 0;
    // The window concerned; for mouse events the deepest mapped window under the pointer, or
    // the root window.
    GrWindow* window = nullptr;
    // The window's rectangle (created, configured), or the exposed rectangle relative to the
    // window.
    GrRect rect;
    // The pointer in screen coordinates (mouse events).
    int32_t x = 0;
    int32_t y = 0;
    uint32_t keysym = 0;
    // 0, 1 or 2 characters made by a key event.
    uint32_t characterCount = 0;
    char16_t first = 0;
    char16_t second = 0;
    // 1 when a key press repeats a key already down.
    uint32_t repeat = 0;
    // Modifier and lock-key state at the time of the event.
    uint32_t state = 0;
    uint32_t time = 0;
    // For a layout change: the name of the layout now in use.
    const char16_t* layoutName = nullptr;
};
