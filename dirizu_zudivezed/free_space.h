// The free-space rule of the file-relocation operations: is there room on the receiving side for
// the bytes to move, with a reserve? The answer is an operation state: 0 when there is enough,
// 10, 11 or 12 by how far it falls short, 13 when the space is below the floor every partition
// must keep. Pure arithmetic, so the split and the merge can ask it about layouts they only plan.
#pragma once

#include <cstdint>

namespace dirizu_zudivezed {

// The states of the rule (the operation frame gives the others).
enum FreeSpaceState : int32_t {
    kFreeSpaceEnough = 0,
    kFreeSpaceHalfShort = 10,     // at least half the need besides the floor
    kFreeSpaceQuarterShort = 11,  // at least a quarter of it
    kFreeSpaceShort = 12,
    kFreeSpaceBelowFloor = 13,
};

// Bytes that must stay free on a partition besides the data (23 MB).
inline constexpr uint64_t kFreeSpaceFloor = 0x1700000;
// The reserve every operation asks for, in percent of the bytes to move.
inline constexpr double kReservePercent = 3.0;

// Bytes needed for `allocated` bytes of data: the reserve on top, plus one byte.
[[nodiscard]] uint64_t free_space_need(uint64_t allocated,
                                       double reserve_percent = kReservePercent);

// The rule for `allocated` bytes to move into `free_bytes`.
[[nodiscard]] FreeSpaceState free_space_state(uint64_t allocated, uint64_t free_bytes,
                                              double reserve_percent = kReservePercent);

// The split's rule: the bytes shared with data that stays (hard-link groups split between the
// two sides) are taken off the free space first; when they use it all, the floor is not met.
[[nodiscard]] FreeSpaceState split_free_space_state(uint64_t allocated, uint64_t shared,
                                                    uint64_t free_bytes,
                                                    double reserve_percent = kReservePercent);

}  // namespace dirizu_zudivezed
