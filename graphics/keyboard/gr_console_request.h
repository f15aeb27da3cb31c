// The console-switch request: the console keyboard puts the virtual terminal into
// process-controlled switching with SIGUSR2 for both the release and the acquire request, and
// GrVtSignalHandler notes the request and wakes the GUI thread, which answers it at its next wait
// for input (graphics/display/gr_console_switch.h).
#pragma once

// Async-signal-safe; other signals than SIGUSR2 are ignored.
void GrVtSignalHandler(int signal);
// A request is waiting for its answer.
[[nodiscard]] bool GrConsoleSwitchRequested();
// Takes the waiting request: whether there was one (none waits afterwards).
[[nodiscard]] bool GrTakeConsoleSwitchRequest();
