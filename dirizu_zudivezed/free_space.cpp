#include "dirizu_zudivezed/free_space.h"

#include <cmath>
#include <limits>

namespace dirizu_zudivezed {

uint64_t free_space_need(uint64_t allocated, double reserve_percent) {
    const double need = static_cast<double>(allocated) * reserve_percent / 100.0 + 1.0;
    // A need past what 64 bits hold can never be met; keep it at the top instead of wrapping.
    if (!(need < 18446744073709551616.0))
        return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(need);
}

namespace {

// need + floor without wrapping: a sum past 64 bits is more than any disk offers.
uint64_t plus_floor(uint64_t need) {
    const uint64_t top = std::numeric_limits<uint64_t>::max();
    return need > top - kFreeSpaceFloor ? top : need + kFreeSpaceFloor;
}

}  // namespace

FreeSpaceState free_space_state(uint64_t allocated, uint64_t free_bytes, double reserve_percent) {
    if (free_bytes < kFreeSpaceFloor)
        return kFreeSpaceBelowFloor;
    const uint64_t need = free_space_need(allocated, reserve_percent);
    if (free_bytes >= plus_floor(need))
        return kFreeSpaceEnough;
    if (free_bytes >= plus_floor(need >> 1))
        return kFreeSpaceHalfShort;
    if (free_bytes >= plus_floor(need >> 2))
        return kFreeSpaceQuarterShort;
    return kFreeSpaceShort;
}

FreeSpaceState split_free_space_state(uint64_t allocated, uint64_t shared, uint64_t free_bytes,
                                      double reserve_percent) {
    if (shared >= free_bytes)
        return kFreeSpaceBelowFloor;
    return free_space_state(allocated, free_bytes - shared, reserve_percent);
}

}  // namespace dirizu_zudivezed
