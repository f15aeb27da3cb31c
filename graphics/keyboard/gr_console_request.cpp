/*
 * One lock-free flag carries the request from the signal handler to the taker; signals that arrive
 * before it is taken merge into one request.
 */
#include "graphics/keyboard/gr_console_request.h"

#include <atomic>
#include <csignal>

#include "graphics/event/gr_wake_up.h"

namespace {

std::atomic<bool> gRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

void GrVtSignalHandler(int signal) {
    if (signal != SIGUSR2) {
        return;
    }
    // Stored before the wake-up, so that the woken thread finds the request.
    gRequested.store(true);
    GrWakeFromSignal();
}

bool GrConsoleSwitchRequested() {
    return gRequested.load();
}

bool GrTakeConsoleSwitchRequest() {
    return gRequested.exchange(false);
}
