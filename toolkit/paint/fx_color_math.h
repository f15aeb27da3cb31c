// Colour arithmetic: the lighter and darker edge colours of a base colour, and conversions
// between red, green, blue and hue, saturation, value (the hexcone model).
#pragma once

#include "toolkit/paint/fx_color.h"

// Each of red, green and blue raised to at least 31, times 133 / 100, at most 255; opaque.
FXColor fxhilitecolor(FXColor color);
// Each of red, green and blue times 66 / 100; opaque.
FXColor fxshadowcolor(FXColor color);

// red, green, blue and saturation, value in 0 to 1; hue in degrees, 0 up to 360 (0 for a grey,
// which has no hue).
void fxrgb_to_hsv(float& hue, float& saturation, float& value, float red, float green, float blue);
void fxhsv_to_rgb(float& red, float& green, float& blue, float hue, float saturation, float value);
