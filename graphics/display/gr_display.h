// The display: opening, set-up and closing of the framebuffer for the toolkit, and the two locks
// of the graphics layer.
//
// The layer never changes the video mode: it opens the framebuffer device ("/dev/fb0",
// "/dev/fb/0" or "/devfs/fb/0" under the path root), takes the mode the kernel's framebuffer is
// in and refuses a pixel format it does not draw. Opening also starts the keyboard and the mouse,
// loads the font configuration, installs the crash report and clears the screen to black.
// Failures are reported as false and as lines on standard error that begin with "GRAPHAPI: ".
//
// The global GUI lock is held by the thread that opened the display from the end of
// GrOpenDisplay to GrCloseDisplay, except while it waits for input in GrWaitEvent and while it
// lets waiting threads through between the turns of its loop (GrLetLockedCallsThrough); other
// threads that touch windows or draw take it with GrLock and release it with GrUnlock.
#pragma once

#include <cstdint>
#include <mutex>

#include "graphics/context/gr_screen_context.h"
// The screen's accessors, its active flag and the bell.
#include "graphics/screen/gr_screen.h"

// Opens everything and reports the mode's width, height and depth (4, 8, 15, 16 or 24). False
// when the display is open already or when it cannot be opened; a failed opening leaves no
// keyboard, mapping or screen context behind.
[[nodiscard]] bool GrOpenDisplay(int32_t& width, int32_t& height, int32_t& depth,
                                 int32_t ignored = 0);
// Closes everything; nothing when the display is not open.
void GrCloseDisplay();
// The toolkit's request for another mode, which this layer never sets: the values stay as they
// are, and the answer is whether they already are the current mode's.
[[nodiscard]] bool GrChangeVideoMode(const int32_t* width, const int32_t* height,
                                     const int32_t* depth);

// The display is open.
[[nodiscard]] bool GrDisplayOpen();

[[nodiscard]] std::recursive_mutex& GrGuiLock();
void GrLock();
// With `wake` the waiting GUI thread is woken first (GrPostWakeUp).
void GrUnlock(bool wake = false);
// Called by the GUI thread once a turn of its loop, holding the lock once: when threads wait in
// GrLock, releases the lock until one of them has taken it, then takes it back before any
// further thread (which waits for that in GrLock). So a loop that never waits for input (a timer
// always due, a screen slow to draw, events that keep coming) still lets locked calls through
// one turn after another. Whether the lock was handed over.
bool GrLetLockedCallsThrough();
