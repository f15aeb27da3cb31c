// Conversions between UTF-16 text and 8-bit text of a named code page, through ICU converters.
// A null code-page name is the platform's default code page; "" is ICU's invariant-character
// conversion (bytes taken as they are; units that are no invariant character become 0).
// Each conversion sets status from U_ZERO_ERROR, so an earlier failure does not stop it.
#pragma once

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <cstdint>

namespace fxcodepage {

// out becomes the bytes (count of them; -1: NUL-terminated) converted to UTF-16. On an error it
// holds what was converted before it.
void toUnicode(icu::UnicodeString& out, const char* bytes, int32_t count, const char* codepage,
               UErrorCode& status);
void toUnicode(icu::UnicodeString& out, const char* bytes, int32_t count, UConverter* converter,
               UErrorCode& status);

// Converts count units into at most capacity bytes of out (null with capacity 0: measure only),
// with a NUL after them when there is room. Returns the byte length of the whole conversion.
int32_t fromUnicode(char* out, int32_t capacity, const char16_t* units, int32_t count,
                    const char* codepage, UErrorCode& status);

}  // namespace fxcodepage
