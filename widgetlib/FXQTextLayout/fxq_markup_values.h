// The value syntax of page markup: colours ("#RRGGBB", "0xBBGGRR" or a colour resource name),
// lengths (unsigned numbers in base 0, with "pt" and "px" choosing the element's unit) and
// booleans ("true", "false" or a number).
#pragma once

#include <cstdint>

#include "toolkit/paint/fx_resource_ref.h"
#include "toolkit/text/fx_string.h"

class FXApp;

// The colour of a value; an unreadable one is the owned value 0. With stockOnly the value is
// only a resource name; an unknown one then answers false and leaves `out` alone.
bool fxqParseColor(FXApp* app, const FXString& value, FXResourceRef& out, bool stockOnly = false);
// The resolved colour value of a text.
uint32_t fxqColorValue(FXApp* app, const FXString& value);
// A length; "pt" and "px" at the end set the unit bits (0x4000, 0x8000) of *unitFlags.
uint32_t fxqParseLength(FXApp* app, const FXString& value, uint32_t* unitFlags);
// The plain unsigned number of a text in base 0 (0 when it holds no digits or a unit >= 256).
uint32_t fxqParseNumber(const FXString& value);
bool fxqParseBool(const FXString& value);
// True when the last character is "%".
bool fxqIsPercent(const FXString& value);

// Lengths are unsigned 32-bit; the element fields that keep them are signed (a table's width is
// even negated) and bytes: a length is cut to what its field holds before it is stored.
inline constexpr uint32_t kMaxPageLength = 0x7FFF;
inline int32_t fxqClampLength(uint32_t value) {
    return static_cast<int32_t>(value > kMaxPageLength ? kMaxPageLength : value);
}
inline uint8_t fxqClampByte(uint32_t value) {
    return static_cast<uint8_t>(value > 0xFF ? 0xFF : value);
}
