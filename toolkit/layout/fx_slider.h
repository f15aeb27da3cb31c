// FXSlider as far as the skinned theme reads it: the range, the value and the tick spacing, the
// head's place and size, the slot's size and colour, and the head drawing the theme calls. The
// slider's own drawing, its input handling and the stream form come with the slider itself.
#pragma once

#include <cstdint>

#include "toolkit/layout/fx_frame.h"

inline constexpr uint32_t SLIDER_VERTICAL = 0x8000;
inline constexpr uint32_t SLIDER_ARROW_UP = 0x10000;
inline constexpr uint32_t SLIDER_ARROW_DOWN = 0x20000;
inline constexpr uint32_t SLIDER_INSIDE_BAR = 0x40000;
inline constexpr uint32_t SLIDER_TICKS_TOP = 0x80000;
inline constexpr uint32_t SLIDER_TICKS_BOTTOM = 0x100000;

class FXSlider : public FXFrame {
public:
    FXSlider(FXWindow* parent, uint32_t options = 0, int32_t x = 0, int32_t y = 0, int32_t w = 0,
             int32_t h = 0)
        : FXFrame(parent, options, x, y, w, h),
          headsize((options & SLIDER_INSIDE_BAR) != 0 ? 20 : 11) {}

    // The head over (x, y, w, h); the slider's own look draws it (nothing here yet).
    virtual void drawSliderHead(FXDC*, int32_t, int32_t, int32_t, int32_t) {}

    int32_t low = 0;
    int32_t high = 100;
    int32_t pos = 50;
    int32_t incr = 1;
    int32_t delta = 0;  // tick spacing; 0: incr
    int32_t headpos = 0;
    int32_t headsize;
    int32_t slotsize = 5;
    FXColor slotColor = 0xFFFFFFFF;
};
