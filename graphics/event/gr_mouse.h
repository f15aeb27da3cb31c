// The mouse: a reader thread takes packets from the gpm daemon ("/dev/gpmctl" answers, packets
// from "/dev/gpmdata") or else from the kernel's mouse device ("/dev/mice", else
// "/dev/input/mice"), stamps them with the clock (platform/clock.h), moves the pointer
// (and the cursor with it) and queues the button changes for the GUI thread. Without either
// device there is no mouse: no events, and the cursor stays hidden.
//
// The pointer stays on the screen: 0 to width - 1 and 0 to height - 1. Its position is kept
// atomically, so the drawing bracket reads it under the screen lock; everything else of the
// mouse is guarded by the mouse mutex, which lives as long as the program (lock order: the mouse
// mutex before the screen lock).
#pragma once

#include <cstdint>

#include "platform/hook_slot.h"

// What the mouse tells the cursor that follows the pointer, through one call. The cursor's own
// code listens (it installs itself before main); it takes the screen lock for each change, and is
// called under the mouse mutex.
enum class GrPointerChange : uint32_t {
    kReset,      // the mouse is being opened: the cursor is not on the screen
    kShown,      // the reader started: the hide count falls and at 0 the cursor is drawn
    kMoved,      // the pointer moved to (x, y): the current cursor follows it
    kHidden,     // the reader stopped: the cursor comes off the screen, the hide count rises
    kForgotten,  // the pointer was centred: no current cursor until the toolkit sets one
};
using GrPointerListener = void (*)(GrPointerChange change, int32_t x, int32_t y);
[[nodiscard]] Platform::HookSlot<GrPointerListener>& GrPointerListenerSlot();

// Opened and closed by the display.
void GrOpenMouse();
void GrCloseMouse();

// The pointer's position and the raw buttons of the last button change (bit 2 left, bit 1
// middle, bit 0 right; a set bit means released; 0 before any change).
void GrGetMouseState(int32_t& x, int32_t& y, uint32_t& buttons);
// Forgets the current cursor (none until the toolkit sets one) and puts the pointer in the
// middle of the screen.
void GrCenterMouse();
// The pointer's position, without the mouse mutex.
void GrMousePosition(int32_t& x, int32_t& y);

// A mouse event waits (nothing without a reader).
[[nodiscard]] bool GrHasMouseEvent();
// Takes the next mouse event: its type, position and time (always 0).
[[nodiscard]] bool GrTakeMouseEvent(uint32_t& type, int32_t& x, int32_t& y, uint32_t& time);

// The reader thread still reads (it ends at the device's end or on a read error).
[[nodiscard]] bool GrMouseReading();
