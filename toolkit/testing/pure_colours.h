// The pure colours the tests paint and look for, as FXColor values (alpha in the high byte, red in
// the low one).
//
//     using namespace ToolkitTesting::PureColours;
//     dc->setForeground(kRed);
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "toolkit/paint/fx_color.h"

namespace ToolkitTesting::PureColours {

inline constexpr FXColor kRed = 0xFF0000FF;
inline constexpr FXColor kGreen = 0xFF00FF00;
inline constexpr FXColor kBlue = 0xFFFF0000;
inline constexpr FXColor kYellow = 0xFF00FFFF;
inline constexpr FXColor kWhite = 0xFFFFFFFF;
inline constexpr FXColor kBlack = 0xFF000000;

// The pixels, row by row, of a w x h icon whose left half is red, right half blue and top row
// green: a wrong channel order, a mirror or a flip all show.
inline std::vector<uint32_t> HalvesIconPixels(int w, int h) {
    std::vector<uint32_t> pixels(static_cast<size_t>(w * h));
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            pixels[static_cast<size_t>(j * w + i)] = j == 0 ? kGreen : i < w / 2 ? kRed : kBlue;
        }
    }
    return pixels;
}

}  // namespace ToolkitTesting::PureColours
