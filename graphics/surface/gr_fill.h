// Byte loops under the pixel surfaces: filling with a repeated value or pattern, and
// complementing. Long fills run as 16-byte stores of a block that holds whole periods of the
// pattern; nothing outside the span is touched.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gr_surface_detail {

// Writes `bytes` bytes from `to` on, repeating the first `unitBytes` bytes of `unit` (1, 2, 3,
// 4, 8, 16, 24 or 32 bytes: a pixel, or 8 pixels of a stipple); the last repetition may be cut
// short.
void FillRepeated(uint8_t* to, size_t bytes, const uint8_t* unit, size_t unitBytes);

// `count` pixels of 2, 3 or 4 bytes with the value (little-endian, low bytes for 3).
void FillPixels16(uint8_t* to, size_t count, uint16_t value);
void FillPixels24(uint8_t* to, size_t count, uint32_t value);
void FillPixels32(uint8_t* to, size_t count, uint32_t value);

// Complements every byte of [to, to + bytes).
void InvertBytes(uint8_t* to, size_t bytes);

}  // namespace gr_surface_detail
