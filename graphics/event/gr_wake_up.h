// Wake-ups of the GUI thread while it waits for input in GrWaitEvent. A count of pending
// wake-ups and a wake flag are kept under the wake mutex; the waiting thread sleeps on an event
// counter that every wake-up bumps, so that a console-switch signal can wake it too without
// taking any lock.
//
// Posted wake-ups (GrPostWakeUp: chores, timers, other threads) raise the count and set the flag:
// the wait they end, or the next one, returns false at once. Input wake-ups (a reader stored
// input) raise the count without the flag: a waiting thread goes on to look for the input.
#pragma once

#include <ctime>

// Made by GrOpenDisplay and ended by GrCloseDisplay; the count and flag start at 0.
[[nodiscard]] bool GrOpenWakeUps();
void GrCloseWakeUps();

void GrPostWakeUp();
void GrPostInputWakeUp();
// Async-signal-safe: wakes the waiting thread without counting a wake-up (it looks again for
// what to do).
void GrWakeFromSignal() noexcept;
// Async-signal-safe: a posted wake-up from a signal handler, which takes no lock: the wait it
// ends, or the next one, returns true ("woken") as for GrPostWakeUp.
void GrPostWakeUpFromSignal() noexcept;

// Waits until the monotonic deadline (none: without end) unless wake-ups are pending; true
// ("woken") for a pending or posted wake-up or the deadline, false when input arrived or the
// thread was only woken to look again. The pending count drops by one and the flag is cleared.
[[nodiscard]] bool GrWaitForWakeUp(const timespec* deadline);
