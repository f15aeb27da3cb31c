/*
 * Answers the meter's time from the installed clock, or from the monotonic clock when none is set.
 */
#include "disk_admin/disk/meter_clock.h"

#include "platform/clock.h"
#include "platform/hook_slot.h"

namespace {

Platform::HookSlot<da_meter_clock> g_clock;

}  // namespace

uint64_t da_meter_now_ms() {
    // Fetched once, so the pointer tested is the pointer called.
    const da_meter_clock clock = g_clock.Get();
    return clock != nullptr ? clock() : Platform::MonotonicMilliseconds();
}

void da_set_meter_clock(da_meter_clock clock) {
    (void)g_clock.Set(clock);
}
