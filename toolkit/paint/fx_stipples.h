// The built-in stipple patterns: 17 patterns of 8 x 8 bits, one byte a row with bit 7 the
// leftmost pixel, graded from empty (0) to solid (16); pattern k has 4k bits set. Pattern 8, the
// checkerboard, is the 50 % pattern of focus rectangles, hash boxes and shaded icons.
#pragma once

#include <cstdint>

inline constexpr int32_t kFXStippleCount = 17;
inline constexpr int32_t kFXStippleGray = 8;
inline constexpr int32_t kFXStippleSolid = 16;

extern const uint8_t kFXStipples[kFXStippleCount][8];

// The pattern in the graphics layer's bit order (bit 0 the leftmost pixel).
void fxstipplebits(int32_t index, uint8_t out[8]);
// Any eight rows from the toolkit's order (bit 7 leftmost) into the graphics layer's.
void fxmirrorrows(const uint8_t in[8], uint8_t out[8]);
