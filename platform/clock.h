// The seams of the program's two clocks. The monotonic clock counts milliseconds that setting the
// time of day does not move: timers, the time stamps of input events and the disks' throughput
// meter read it, so that a test can set the time (Platform::ManualClock,
// platform/testing/manual_clock.h) instead of sleeping. The wall clock is the time of day,
// milliseconds since 1970-01-01 UTC: the times that file systems store read it, so that a test can
// fix them (Platform::FixedWallClock).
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

class WallClockSeam {
public:
    virtual ~WallClockSeam() = default;
    static SeamSlot<WallClockSeam>& Slot() noexcept;
    // Milliseconds since 1970-01-01 UTC. Called from any thread.
    [[nodiscard]] virtual int64_t NowMilliseconds() noexcept = 0;
};

// The wall clock in force: the installed seam's time, or CLOCK_REALTIME's.
[[nodiscard]] int64_t WallClockMilliseconds() noexcept;

using ScopedWallClockSeam = ScopedSeam<WallClockSeam>;

}  // namespace Platform
