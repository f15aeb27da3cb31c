#include "platform/clock.h"

#include <ctime>

namespace Platform {
namespace {

class MonotonicClock final : public ClockSeam {
public:
    uint64_t NowMilliseconds() noexcept override {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<uint64_t>(now.tv_sec) * 1000u +
               static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    }
};

MonotonicClock g_default;
SeamSlot<ClockSeam> g_slot{g_default};

}  // namespace

SeamSlot<ClockSeam>& ClockSeam::Slot() noexcept {
    return g_slot;
}

uint64_t MonotonicMilliseconds() noexcept {
    return g_slot.Get().NowMilliseconds();
}

}  // namespace Platform
