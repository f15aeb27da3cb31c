// What the colour wheel, bar and selector share: float components to bytes and back, and float
// arrays in the stream form (as their bit patterns, in the stream's unit order).
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "toolkit/stream/fx_stream.h"

// A component of 0..1 as a byte: times 255, truncated; NaN and values outside the range are
// held at the nearest end first, so the conversion is always defined.
inline uint8_t fxcomponentbyte(float component) {
    if (std::isnan(component)) {
        return 0;
    }
    return static_cast<uint8_t>(std::clamp(component, 0.0f, 1.0f) * 255.0f);
}

inline void fxsavefloats(FXStream& store, const float* values, int count) {
    for (int i = 0; i < count; ++i) {
        store << std::bit_cast<uint32_t>(values[i]);
    }
}

inline void fxloadfloats(FXStream& store, float* values, int count) {
    for (int i = 0; i < count; ++i) {
        uint32_t bits = std::bit_cast<uint32_t>(values[i]);
        store >> bits;
        values[i] = std::bit_cast<float>(bits);
    }
}
