// The hash of dictionary keys. Dictionaries store it with each entry and write it into their
// stream form, so this exact function is part of that format.
#pragma once

#include <cstdint>

#include "toolkit/text/fx_string.h"

// 0 to 0xFFFFFFF: the text upper-cased in ICU's default locale, then over its code units up to
// the first NUL: h = (h << 4) + unit; the top nibble, when set, is folded back in shifted right
// by 24 as a signed value; h keeps its low 28 bits.
int32_t fxstrhash(const char16_t* text);
int32_t fxstrhash(const FXString& text);
