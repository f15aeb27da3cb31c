/*
 * Reads the system's two clocks in milliseconds through replaceable slots. Callers use the free
 * functions, which ask whichever clock their slot holds at that moment.
 */
#include "platform/clock.h"

#include <ctime>

namespace Platform {
namespace {

class MonotonicClock final : public ClockSeam {
public:
    uint64_t NowMilliseconds() noexcept override {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        // Rounds down: 5 s and 250999999 ns give 5250.
        return static_cast<uint64_t>(now.tv_sec) * 1000u +
               static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    }
};

class RealTimeClock final : public WallClockSeam {
public:
    int64_t NowMilliseconds() noexcept override {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        // Signed, so times before 1970 work: -1 s and 500000000 ns give -500.
        return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    }
};

// Each default precedes the slot that refers to it.
MonotonicClock g_default;
SeamSlot<ClockSeam> g_slot{g_default};
RealTimeClock g_wallDefault;
SeamSlot<WallClockSeam> g_wallSlot{g_wallDefault};

}  // namespace

SeamSlot<ClockSeam>& ClockSeam::Slot() noexcept {
    return g_slot;
}

uint64_t MonotonicMilliseconds() noexcept {
    return g_slot.Get().NowMilliseconds();
}

SeamSlot<WallClockSeam>& WallClockSeam::Slot() noexcept {
    return g_wallSlot;
}

int64_t WallClockMilliseconds() noexcept {
    return g_wallSlot.Get().NowMilliseconds();
}

}  // namespace Platform
