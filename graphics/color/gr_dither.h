// Error diffusion for the colour models with few colours (8-bit palette, 16 colours, 15 and 16
// bits): each pixel takes the model's pixel of its colour plus the errors left by its left and
// upper neighbours, and passes half of its own error on to the right and downwards.
//
// The work buffer holds three rows of signed errors (red, then green, then blue), one entry per
// pixel column; whoever runs passes owns it (an image context, or the display for the screen).
#pragma once

#include <algorithm>
#include <cstdint>

#include "graphics/color/gr_colors.h"

template <class Colors>
class GrErrorDiffusion {
public:
    using Pixel = typename Colors::Pixel;

    // `errors` has room for 3 x width values.
    GrErrorDiffusion(const Colors& colors, int32_t* errors, int32_t width)
        : colors_(colors), errors_(errors), width_(width) {}

    // Column errors start at 0 for a new pass (an image, or a span of a blend).
    void startPass() { std::fill(errors_, errors_ + 3 * static_cast<int64_t>(width_), 0); }
    // The error carried from the left starts at 0 on every row.
    void startRow() { carried_[0] = carried_[1] = carried_[2] = 0; }

    // The pixel for the source channels at `column`; a pixel the caller skips leaves every error
    // as it is.
    Pixel pixel(int32_t column, uint32_t red, uint32_t green, uint32_t blue) {
        int32_t* below[3] = {errors_ + column, errors_ + width_ + column,
                             errors_ + 2 * static_cast<int64_t>(width_) + column};
        const uint32_t source[3] = {red, green, blue};
        int32_t value[3];
        for (int c = 0; c < 3; ++c) {
            value[c] =
                std::clamp(carried_[c] + *below[c] + static_cast<int32_t>(source[c]), 0, 255);
        }
        const Pixel pixel = colors_.pixelOf(gr_color_detail::Rgb(static_cast<uint32_t>(value[0]),
                                                                 static_cast<uint32_t>(value[1]),
                                                                 static_cast<uint32_t>(value[2])) |
                                            0xFF000000u);
        const uint32_t shown = colors_.colorOf(pixel);
        const uint32_t got[3] = {gr_color_detail::Red(shown), gr_color_detail::Green(shown),
                                 gr_color_detail::Blue(shown)};
        for (int c = 0; c < 3; ++c) {
            // Halved with truncation toward zero, as the division does.
            const int32_t error = (value[c] - static_cast<int32_t>(got[c])) / 2;
            carried_[c] = error;
            *below[c] = error;
        }
        return pixel;
    }

private:
    const Colors& colors_;
    int32_t* errors_;
    int32_t width_;
    int32_t carried_[3] = {0, 0, 0};
};
