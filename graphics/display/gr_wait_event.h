// The GUI thread's wait for the next event. GrWaitEvent hands out expose events of the window
// tree first, then mouse events, then key events; with none it sleeps, with the global GUI lock
// released, until input arrives, a wake-up is posted or the time-out passes. A console switch
// asked for meanwhile is answered there (graphics/display/gr_console_switch.h).
#pragma once

#include <cstdint>

#include "graphics/event/gr_event.h"

struct GrTimeout {
    int32_t seconds = 0;
    int32_t milliseconds = 0;
};

// True when the record holds an event; false after the time-out, a posted wake-up, or at once
// for a time-out of (0, 0) without input (then the GUI lock is not released). Called with the
// global GUI lock held.
[[nodiscard]] bool GrWaitEvent(GrEvent& event, const GrTimeout* timeout = nullptr);
// An expose, a mouse event or keyboard input waits (the display active for the exposes).
[[nodiscard]] bool GrHasEvent();
