// 32-bit message and error codes carry a category in their upper 16 bits and a code in their
// lower 16 bits; these split and join the halves.
#pragma once

#include <cstdint>

namespace Common {

// high × 65536 + low, in 32-bit arithmetic.
constexpr uint32_t make_long(uint32_t high, uint32_t low) {
    return (high << 16) + low;
}
constexpr uint32_t high_word(uint32_t value) {
    return value >> 16;
}
constexpr uint32_t low_word(uint32_t value) {
    return value & 0xFFFF;
}

}  // namespace Common
