#include "disk_admin/disk/meter_clock.h"

#include <atomic>
#include <chrono>

namespace {

uint64_t MonotonicMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

std::atomic<da_meter_clock> g_clock{nullptr};

}  // namespace

uint64_t da_meter_now_ms() {
    const da_meter_clock clock = g_clock.load(std::memory_order_acquire);
    return clock != nullptr ? clock() : MonotonicMs();
}

void da_set_meter_clock(da_meter_clock clock) {
    g_clock.store(clock, std::memory_order_release);
}
