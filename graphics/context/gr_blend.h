// The colour of a partly covered pixel when a colour (an image's, or the foreground) is blended
// with alpha a (0 < a < 255) over a base colour (the pixel already there, or the background):
// per channel, the source term plus the base weighted by what the source leaves uncovered,
// term + base x (255 - a) / 256 with integer division. The source term is the source channel
// as it comes when the source is premultiplied (an image whose colours came with its alpha
// plane), and the channel x a / 256 (shifted right by 8) when it is not (the foreground colour,
// or constant alpha). Colours have red in bits 0-7, green 8-15 and blue 16-23.
#pragma once

#include <algorithm>
#include <cstdint>

namespace gr_blend {

constexpr uint32_t Channel(uint32_t term, uint32_t base, uint32_t a) {
    // Premultiplied sources keep the sum within 255; a source that is not premultiplied while
    // it claims to be must not carry into the next channel.
    return std::min<uint32_t>(term + base * (255 - a) / 256, 255);
}

// The composed colour, alpha 0.
constexpr uint32_t Mix(uint32_t source, uint32_t base, uint32_t a, bool scale) {
    uint32_t color = 0;
    for (unsigned shift = 0; shift < 24; shift += 8) {
        const uint32_t s = source >> shift & 0xFF;
        const uint32_t term = scale ? s * a >> 8 : s;
        color |= Channel(term, base >> shift & 0xFF, a) << shift;
    }
    return color;
}

// Over premultiplied storage, where the base is a stored (premultiplied) pixel: the alpha is
// composed like the colours, a over the base's alpha, so that no channel exceeds the alpha.
constexpr uint32_t MixPremultiplied(uint32_t source, uint32_t base, uint32_t a, bool scale) {
    return Mix(source, base, a, scale) | Channel(a, base >> 24, a) << 24;
}

}  // namespace gr_blend
