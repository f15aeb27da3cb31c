// The signal handlers the display installs while it is open: the crash report on a segmentation
// fault (GrCrashHandler), which gives the console back and prints the report of
// graphics/screen/gr_crash_report.h before it aborts, and a handler for SIGUSR1 that does
// nothing (the toolkit sends that signal for its own ends). The GUI thread gets a stack of its
// own for signals, so that a report is made even when its stack overflowed.
#pragma once

#include <signal.h>

void GrInstallSignalHandlers();
// The handlers that were there before come back.
void GrRemoveSignalHandlers();

// Async-signal-safe throughout.
void GrCrashHandler(int signal, siginfo_t* info, void* context);
