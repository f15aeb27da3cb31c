/*
 * Derives edge colours with integer percentages, byte by byte, and converts between RGB and HSV in
 * floating point, writing the results through reference parameters.
 */
#include "toolkit/paint/fx_color_math.h"

#include <algorithm>
#include <cmath>

FXColor fxhilitecolor(FXColor color) {
    auto lighter = [](uint32_t component) {
        // Without the floor of 31 black would stay black; with it 0 becomes 31 * 133 / 100 = 41.
        // From 193 up the product passes 255 and is cut.
        return std::min<uint32_t>(std::max<uint32_t>(component, 31) * 133 / 100, 255);
    };
    return fxrgb(lighter(fxredval(color)), lighter(fxgreenval(color)), lighter(fxblueval(color)));
}

FXColor fxshadowcolor(FXColor color) {
    auto darker = [](uint32_t component) { return component * 66 / 100; };
    return fxrgb(darker(fxredval(color)), darker(fxgreenval(color)), darker(fxblueval(color)));
}

void fxrgb_to_hsv(float& hue, float& saturation, float& value, float red, float green, float blue) {
    const float highest = std::max({red, green, blue});
    const float lowest = std::min({red, green, blue});
    const float delta = highest - lowest;
    value = highest;
    saturation = highest != 0.0f ? delta / highest : 0.0f;
    // Greys and black leave here, before the divisions by delta, which is 0 for them.
    if (saturation == 0.0f) {
        hue = 0.0f;
        return;
    }
    if (red == highest) {
        hue = (green - blue) / delta;
    } else if (green == highest) {
        hue = 2.0f + (blue - red) / delta;
    } else {
        hue = 4.0f + (red - green) / delta;
    }
    hue *= 60.0f;
    // Negative when red is highest and blue exceeds green: (1, 0, 0.5) gives -30, which becomes
    // 330.
    if (hue < 0.0f) {
        hue += 360.0f;
    }
}

void fxhsv_to_rgb(float& red, float& green, float& blue, float hue, float saturation, float value) {
    if (saturation == 0.0f) {
        red = green = blue = value;
        return;
    }
    float sector = hue / 60.0f;
    // Brings any hue into one turn: 360 becomes sector 0 and -60 becomes sector 5.
    if (sector >= 6.0f || sector < 0.0f) {
        sector -= 6.0f * std::floor(sector / 6.0f);
    }
    // A tiny negative hue can round to exactly 6 after the wrap; the remainder keeps the index
    // within the table.
    const int whole = static_cast<int>(std::floor(sector)) % 6;
    const float fraction = sector - std::floor(sector);
    const float levels[4] = {value, value * (1.0f - saturation),
                             value * (1.0f - saturation * fraction),
                             value * (1.0f - saturation * (1.0f - fraction))};
    // Per sector, which level each of red, green and blue takes: 0 the value, 1 the lowest,
    // 2 falling, 3 rising.
    static const int kSectors[6][3] = {{0, 3, 1}, {2, 0, 1}, {1, 0, 3},
                                       {1, 2, 0}, {3, 1, 0}, {0, 1, 2}};
    red = levels[kSectors[whole][0]];
    green = levels[kSectors[whole][1]];
    blue = levels[kSectors[whole][2]];
}
