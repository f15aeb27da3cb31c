// The frame styles and the one-pixel bands a border is drawn with: shared by the frames and
// packers and by popups, which draw their own borders.
#pragma once

#include <cstdint>

#include "toolkit/paint/fx_color.h"

class FXDC;

// Frame styles (options field 0x7000).
inline constexpr uint32_t FRAME_NONE = 0x0;
inline constexpr uint32_t FRAME_SUNKEN = 0x1000;
inline constexpr uint32_t FRAME_RAISED = 0x2000;
inline constexpr uint32_t FRAME_LINE = 0x3000;
inline constexpr uint32_t FRAME_GROOVE = 0x4000;
inline constexpr uint32_t FRAME_DOUBLE_SUNKEN = 0x5000;
inline constexpr uint32_t FRAME_DOUBLE_RAISED = 0x6000;
inline constexpr uint32_t FRAME_RIDGE = 0x7000;
inline constexpr uint32_t FRAME_MASK = 0x7000;

// The border width of a frame style: 2 for the two-pixel styles, 1 for the others but none.
int32_t FrameBorderWidth(uint32_t options);

// The four colours a frame border is drawn with.
struct FXFrameColors {
    FXColor base;
    FXColor hilite;
    FXColor shadow;
    FXColor border;
};

// Draws the border of `style` over (x, y, w, h) with one-pixel fills (the line style with one
// outline). The groove is always drawn here; the frame asks the theme first. Packers draw their
// frames with the same bands.
void DrawFrameBands(FXDC* dc, uint32_t style, const FXFrameColors& colors, int32_t x, int32_t y,
                    int32_t w, int32_t h);
