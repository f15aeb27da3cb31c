// Byte loops under the pixel surfaces: filling with a repeated pattern and complementing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gr_surface_detail {

// Writes `bytes` bytes from `to` on, repeating the first `unitBytes` bytes of `unit` (1 to 32
// bytes); the last repetition may be cut short. Nothing past `bytes` is touched.
void FillRepeated(uint8_t* to, size_t bytes, const uint8_t* unit, size_t unitBytes);

// Complements every byte of [to, to + bytes).
void InvertBytes(uint8_t* to, size_t bytes);

}  // namespace gr_surface_detail
