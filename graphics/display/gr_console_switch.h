// Console switching. The keyboard puts the virtual terminal into process-controlled switching
// with SIGUSR2 for both the release and the acquire request, handled by GrVtSignalHandler
// (graphics/keyboard/gr_console_request.h). The handler only notes the request and wakes the GUI
// thread (it may interrupt that thread anywhere, even inside a region operation or a drawing); the
// GUI thread answers at its next wait for input, in GrAnswerConsoleSwitch:
// - while active (the user asks to switch away): the cursor is taken off and hidden, the display
//   becomes inactive (nothing is drawn from now on) and the console is let go (VT_RELDISP 1);
// - while inactive (the console comes back): the return is acknowledged (VT_RELDISP VT_ACKACQ),
//   the display becomes active, the keyboard re-reads its lock-key LEDs, the root window is
//   invalidated with its children, forced, so that everything is repainted, and the cursor may
//   show again.
// A failed answer sounds the bell.
#pragma once

// The handler and the noted request, which the keyboard installs with the console's mode.
#include "graphics/keyboard/gr_console_request.h"

// Answers a noted request; run by the GUI thread with the global GUI lock held.
void GrAnswerConsoleSwitch();
