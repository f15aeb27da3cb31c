#include "tools/button_art.h"

#include <cstddef>

namespace button_art {

namespace {

struct Rgb {
    int r, g, b;
};

// One frame's look: a border (or none), a fill running from top to bottom, an inner ring.
struct Look {
    bool shown;
    Rgb border;
    Rgb top;
    Rgb bottom;
    bool ring;
    Rgb ringColour;
};

void Put(Strip& strip, int x, int y, Rgb c, int alpha) {
    uint8_t* p = strip.rgba.data() + (static_cast<size_t>(y) * strip.width + x) * 4;
    p[0] = static_cast<uint8_t>(c.r);
    p[1] = static_cast<uint8_t>(c.g);
    p[2] = static_cast<uint8_t>(c.b);
    p[3] = static_cast<uint8_t>(alpha);
}

// A rounded box over the frame: the corner pixels see-through, a one-pixel border, the fill
// shaded from top to bottom, an optional ring just inside the border.
void DrawFrame(Strip& strip, int frame, const Look& look) {
    const int top = frame * kFrameHeight;
    const int w = strip.width;
    const int h = kFrameHeight;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!look.shown) {
                Put(strip, x, top + y, {0, 0, 0}, 0);
                continue;
            }
            const bool cornerX = x == 0 || x == w - 1;
            const bool cornerY = y == 0 || y == h - 1;
            if (cornerX && cornerY) {
                Put(strip, x, top + y, look.border, 0);
            } else if (cornerX || cornerY) {
                Put(strip, x, top + y, look.border, 255);
            } else if (look.ring && (x == 1 || x == w - 2 || y == 1 || y == h - 2)) {
                Put(strip, x, top + y, look.ringColour, 255);
            } else {
                const int span = h - 3;
                const int k = y - 1;
                const Rgb c{look.top.r + (look.bottom.r - look.top.r) * k / span,
                            look.top.g + (look.bottom.g - look.top.g) * k / span,
                            look.top.b + (look.bottom.b - look.top.b) * k / span};
                Put(strip, x, top + y, c, 255);
            }
        }
    }
}

Strip Make(int frames, const Look* looks) {
    Strip strip;
    strip.width = kStripWidth;
    strip.height = frames * kFrameHeight;
    strip.frames = frames;
    strip.rgba.assign(static_cast<size_t>(strip.width) * strip.height * 4, 0);
    for (int f = 0; f < frames; ++f) {
        DrawFrame(strip, f, looks[f]);
    }
    return strip;
}

constexpr Rgb kLight{252, 252, 250};
constexpr Rgb kFace{228, 228, 220};
constexpr Rgb kDeep{206, 206, 196};
constexpr Rgb kOutline{64, 80, 112};

}  // namespace

Strip PushStrip() {
    const Look looks[kPushFrames] = {
        {true, kOutline, kLight, kFace, false, {}},                            // normal
        {true, kOutline, kLight, kFace, true, {240, 176, 64}},                 // under the pointer
        {true, kOutline, kDeep, kFace, false, {}},                             // pressed
        {true, {176, 176, 172}, {244, 243, 238}, {244, 243, 238}, false, {}},  // disabled
        {true, kOutline, kLight, kFace, true, {112, 152, 232}},                // focused or default
    };
    return Make(kPushFrames, looks);
}

Strip ToolStrip() {
    const Look looks[kToolFrames] = {
        {false, {}, {}, {}, false, {}},                                        // flat
        {true, {120, 144, 192}, kLight, kFace, false, {}},                     // under the pointer
        {true, {88, 104, 152}, kDeep, kFace, false, {}},                       // pressed
        {true, {88, 104, 152}, {236, 236, 228}, {236, 236, 228}, false, {}},   // engaged
        {true, {120, 144, 192}, {244, 244, 238}, {236, 236, 228}, false, {}},  // engaged, hovered
        {false, {}, {}, {}, false, {}},                                        // disabled
    };
    return Make(kToolFrames, looks);
}

}  // namespace button_art
