// The seam of the program's one clock: milliseconds on the monotonic clock, which setting the
// time of day does not move. Timers and the time stamps of input events read it, so that a test
// can set the time (Platform::ManualClock, platform/testing/manual_clock.h) instead of sleeping.
#pragma once

#include <cstdint>

#include "platform/seam.h"

namespace Platform {

class ClockSeam {
public:
    virtual ~ClockSeam() = default;
    static SeamSlot<ClockSeam>& Slot() noexcept;
    // Milliseconds since an arbitrary start; never goes back. Called from any thread.
    [[nodiscard]] virtual uint64_t NowMilliseconds() noexcept = 0;
};

// The clock in force: the installed seam's time, or CLOCK_MONOTONIC's.
[[nodiscard]] uint64_t MonotonicMilliseconds() noexcept;

using ScopedClockSeam = ScopedSeam<ClockSeam>;

}  // namespace Platform
