/*
 * Polls the event sources in a fixed order and sleeps only when none yields an event. Each pass of
 * the loop starts again from the console switch and the exposes, as the window tree may have
 * changed while the lock was released for the sleep.
 */
#include "graphics/display/gr_wait_event.h"

#include <ctime>

#include "graphics/display/gr_console_switch.h"
#include "graphics/display/gr_display.h"
#include "graphics/event/gr_mouse.h"
#include "graphics/event/gr_wake_up.h"
#include "graphics/keyboard/gr_keyboard.h"
#include "graphics/window/gr_window.h"

namespace {

// Now on the monotonic clock plus the time-out, milliseconds of 1000 and more included.
timespec Deadline(const GrTimeout& timeout) {
    timespec at{};
    ::clock_gettime(CLOCK_MONOTONIC, &at);
    // Widened to 64 bits before multiplying, so large second counts do not overflow. A time-out of
    // (0, 1050) becomes 1 s and 50000000 ns below.
    const int64_t milliseconds = int64_t{timeout.seconds} * 1000 + timeout.milliseconds;
    int64_t nanoseconds = at.tv_nsec + (milliseconds % 1000) * 1000000;
    at.tv_sec += static_cast<time_t>(milliseconds / 1000 + nanoseconds / 1000000000);
    nanoseconds %= 1000000000;
    // A negative time-out can leave a negative remainder: 100000000 ns less 300 ms is -200000000,
    // stored as 800000000 with one second borrowed.
    if (nanoseconds < 0) {
        nanoseconds += 1000000000;
        --at.tv_sec;
    }
    at.tv_nsec = static_cast<long>(nanoseconds);
    return at;
}

bool TakeMouseEvent(GrEvent& event) {
    uint32_t type = 0;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t time = 0;
    if (!GrTakeMouseEvent(type, x, y, time)) {
        return false;
    }
    // Clears what an earlier event left in the caller's record, such as its key symbol.
    event = GrEvent{};
    event.type = type;
    event.x = x;
    event.y = y;
    event.time = time;
    event.window = GrWindowAt(x, y, false);
    if (event.window == nullptr) {
        event.window = GrRootWindow();
    }
    GrKeyboard* keyboard = GrProgramKeyboard();
    event.state = keyboard != nullptr ? keyboard->getState() : 0;
    return true;
}

}  // namespace

bool GrWaitEvent(GrEvent& event, const GrTimeout* timeout) {
    for (;;) {
        // A console that came back has everything to repaint: its exposes come first.
        GrAnswerConsoleSwitch();
        if (GrNextExpose(&event)) {
            return true;
        }
        if (TakeMouseEvent(event)) {
            return true;
        }
        GrKeyboard* keyboard = GrProgramKeyboard();
        if (keyboard != nullptr && keyboard->hasInput()) {
            // Codes that only change modifiers or start a dead key give no key symbol: they are
            // used up, and the wait goes on.
            if (keyboard->readEvent(event) && event.keysym != 0) {
                return true;
            }
        }
        if (timeout != nullptr && timeout->seconds == 0 && timeout->milliseconds == 0) {
            return false;
        }
        const timespec deadline = timeout != nullptr ? Deadline(*timeout) : timespec{};
        GrGuiLock().unlock();
        const bool woken = GrWaitForWakeUp(timeout != nullptr ? &deadline : nullptr);
        // Taken again before the result is looked at, so the caller holds the lock on every
        // return.
        GrGuiLock().lock();
        if (woken) {
            return false;
        }
    }
}

bool GrHasEvent() {
    if (GrDisplayActive() && GrScreenNeedsPaint()) {
        return true;
    }
    if (GrHasMouseEvent()) {
        return true;
    }
    GrKeyboard* keyboard = GrProgramKeyboard();
    // Waiting codes may turn out to carry no key symbol, so true does not promise that GrWaitEvent
    // will return an event.
    return keyboard != nullptr && keyboard->hasInput();
}
