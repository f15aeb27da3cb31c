// Numbers as FXString texts and back: fixed-notation reals, integers in bases 2 to 16, parsing
// with the C library (with a base) or with the shared ICU number format of the default locale.
#pragma once

#include <unicode/numfmt.h>

#include <cstdint>

#include "toolkit/text/fx_string.h"

// The shared number format of ICU's default locale, made on first use and kept; null when it
// could not be made (every parse then gives 0).
const icu::NumberFormat* fxnumberformat();

// mode 0: "%.*f", 1: "%.*G", 2: "%.*E" with the precision (other modes: 1).
FXString FXStringVal(double value, int32_t precision = 6, uint8_t mode = 0);
// Base 10 through the shared number format (the locale's digits and grouping, "1,234" in
// en_US); bases 2 to 16 in digits "0123456789ABCDEF", most significant first, no prefix or sign.
// Other bases are taken as 10.
FXString FXStringVal(uint32_t value, int32_t base = 10);
// Base 10 as a signed number; other bases as the unsigned value of the same bits.
FXString FXStringVal(int32_t value, int32_t base = 10);

// The C library's strtol / strtoul in the base (0: decimal, "0x" hexadecimal, leading 0 octal)
// on the text without any white space; a unit of 256 or more gives 0. Values beyond 32 bits
// are clamped as a 32-bit C library does. ok (when given) is set when the conversion used every
// code unit of the string, so a text with white space never sets it.
int32_t FXIntVal(const FXString& text, int32_t base, bool* ok = nullptr);
uint32_t FXUIntVal(const FXString& text, int32_t base, bool* ok = nullptr);

// Parsed with the shared number format from the first unit; the parse stops where the number
// ends and accepts the locale's grouping. A text that does not parse gives 0; integers are cut
// toward zero and clamped into their type (NaN gives 0), reals beyond a float's range give an
// infinity.
int32_t FXIntVal(const FXString& text);
// A double as a 32-bit integer the same way: cut toward zero, clamped, NaN as 0.
int32_t fxclampint(double value);
uint32_t FXUIntVal(const FXString& text);
float FXFloatVal(const FXString& text);
double FXDoubleVal(const FXString& text);
