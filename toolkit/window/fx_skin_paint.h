// Shared drawing routines of themes and widgets on top of the paint device: the nine-part skin
// painter, the gradient fill, the image tiler and two line shortcuts.
#pragma once

#include <cstdint>

#include "toolkit/paint/fx_rectangle.h"

class FXDC;
class FXImage;

// Parts of fxdrawSkinImage: left column (corners and left edge), top row, right column, bottom
// row, centre; composing off screen on low colour depths; blending with what is underneath.
inline constexpr uint32_t SKIN_LEFT = 0x1;
inline constexpr uint32_t SKIN_TOP = 0x2;
inline constexpr uint32_t SKIN_RIGHT = 0x4;
inline constexpr uint32_t SKIN_BOTTOM = 0x8;
inline constexpr uint32_t SKIN_CENTER = 0x10;
inline constexpr uint32_t SKIN_OFFSCREEN = 0x20;
inline constexpr uint32_t SKIN_BLEND = 0x40;
inline constexpr uint32_t SKIN_ALL = 0x1F;

// Paints the source rectangle of the image over the destination so that its corners keep their
// size and its edges and centre stretch.
void fxdrawSkinImage(FXDC* dc, const FXRectangle& to, FXImage* image, const FXRectangle& from,
                     uint32_t flags);

// Fills the rectangle from the device's foreground colour to its background colour: flags 0 (and
// 2) left to right, 1 top to bottom, 3 nothing.
void fxfillGradient(FXDC* dc, const FXRectangle& rectangle, uint32_t flags);

// Covers the destination with copies of the source rectangle, in rows as high as the image; a
// source one pixel wide is drawn as horizontal lines.
void fxtileImage(FXDC* dc, const FXRectangle& to, FXImage* image, const FXRectangle& from);

void fxdrawHLine(FXDC* dc, int32_t x1, int32_t x2, int32_t y);
void fxdrawVLine(FXDC* dc, int32_t y1, int32_t y2, int32_t x);
