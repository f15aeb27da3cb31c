// Clocks that a test sets: they stand still until the test moves them.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/clock.h"

namespace Platform {

class ManualClock : public ClockSeam {
public:
    explicit ManualClock(uint64_t start = 1000) : now_(start) {}
    uint64_t NowMilliseconds() noexcept override { return now_.load(); }
    void Set(uint64_t milliseconds) { now_.store(milliseconds); }
    void Advance(uint64_t milliseconds) { now_.fetch_add(milliseconds); }

private:
    std::atomic<uint64_t> now_;
};

// Installs a manual clock for the length of a scope.
class ScopedManualClock : public ManualClock {
public:
    explicit ScopedManualClock(uint64_t start = 1000) : ManualClock(start), seam_(*this) {}

private:
    ScopedClockSeam seam_;
};

// A time of day that a test fixes, in milliseconds since 1970-01-01 UTC.
class FixedWallClock : public WallClockSeam {
public:
    explicit FixedWallClock(int64_t now) : now_(now) {}
    int64_t NowMilliseconds() noexcept override { return now_.load(); }
    void Set(int64_t milliseconds) { now_.store(milliseconds); }

private:
    std::atomic<int64_t> now_;
};

// Installs a fixed wall clock for the length of a scope.
class ScopedFixedWallClock : public FixedWallClock {
public:
    explicit ScopedFixedWallClock(int64_t now) : FixedWallClock(now), seam_(*this) {}

private:
    ScopedWallClockSeam seam_;
};

}  // namespace Platform
