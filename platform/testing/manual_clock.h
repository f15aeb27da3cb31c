// A clock that a test sets: it stands still until the test moves it.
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

}  // namespace Platform
