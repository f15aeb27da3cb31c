// The state the mouse cursor shares between the cursor code, the mouse reader and the drawing
// bracket of the screen contexts (which takes the cursor off where drawing goes and puts it
// back afterwards).
//
// The screen lock is a recursive mutex, held while the cursor is off the screen for drawing,
// while the console is switched away, and by the mouse reader while it moves the cursor; it
// protects this state, the current cursor's buffers and the framebuffer pixels the cursor
// touches.
#pragma once

#include <cstdint>
#include <mutex>

class GrCursor;

[[nodiscard]] std::recursive_mutex& GrScreenLock();

struct GrCursorState {
    // Above 0 while the cursor is hidden: 1 until the mouse reader starts (without a mouse it
    // stays hidden), raised by each drawing bracket on the screen.
    int32_t hideCount = 1;
    // The current cursor is on the screen.
    bool drawn = false;
    // The cursor shown for the mouse, or none.
    GrCursor* current = nullptr;
};

// The one cursor state of the program; use it under the screen lock.
[[nodiscard]] GrCursorState& GrCursors();
