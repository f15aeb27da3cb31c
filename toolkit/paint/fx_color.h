// FXColor: a 32-bit colour, red in bits 0-7, green 8-15, blue 16-23, alpha 24-31 (255 opaque).
// The value 0 (transparent) means no colour and is what a failed lookup gives. Its text forms
// are a colour name of the X Window System colour database ("AliceBlue", "None") or a "#" form
// of hexadecimal digits ("#rgb", "#rrggbb", "#rrggbbaa", ...).
#pragma once

#include <cstdint>

#include "toolkit/text/fx_string.h"

using FXColor = uint32_t;

constexpr FXColor fxrgba(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
    return (red & 0xFF) | (green & 0xFF) << 8 | (blue & 0xFF) << 16 | (alpha & 0xFF) << 24;
}
constexpr FXColor fxrgb(uint32_t red, uint32_t green, uint32_t blue) {
    return fxrgba(red, green, blue, 255);
}
constexpr uint32_t fxredval(FXColor color) {
    return color & 0xFF;
}
constexpr uint32_t fxgreenval(FXColor color) {
    return (color >> 8) & 0xFF;
}
constexpr uint32_t fxblueval(FXColor color) {
    return (color >> 16) & 0xFF;
}
constexpr uint32_t fxalphaval(FXColor color) {
    return color >> 24;
}

// The colour a text names, with its white space left out (any case for a name); 0 for a text
// that is no colour name and no "#" form, for a "#" form of another length or with a digit that
// is not hexadecimal, and for a text of more than 99 units without its white space.
FXColor fxparseColor(const FXString& text);
// The text of a colour: "#rrggbbaa" (lower-case digits) when it is neither opaque nor 0;
// otherwise the first table name of exactly that colour ("None" for 0); otherwise "#rrggbb".
FXString fxformatColor(FXColor color);
