// The stipple of a drawing context as it is stored: the caller's 8 pattern bytes shifted so that
// pattern bit (0, 0) lies on the phase point. Stored row r holds the caller's row
// ((r - phase y) mod 8), rotated left by (phase x mod 8) bits. "mod 8" is the non-negative
// remainder, so phases left of or above the surface origin pick rows and bits inside the pattern.
#pragma once

#include <cstdint>

namespace gr_stipple {

inline constexpr int kRows = 8;

inline void Shift(const uint8_t* pattern, int64_t phaseX, int64_t phaseY, uint8_t* stored) {
    const unsigned rotate = static_cast<unsigned>(phaseX & 7);
    for (int64_t r = 0; r < kRows; ++r) {
        const unsigned byte = pattern[(r - phaseY) & 7];
        stored[r] = static_cast<uint8_t>((byte << rotate | byte >> ((8 - rotate) & 7)) & 0xFF);
    }
}

}  // namespace gr_stipple
