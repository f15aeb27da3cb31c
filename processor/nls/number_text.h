// Number texts in the language's locale and percent formats, and a reader of hexadecimal or
// decimal numbers.
#pragma once

#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <cstdint>

namespace Processor {

// The value written by the locale (percent) format; empty when the format is missing.
icu::UnicodeString FormatLocaleNumber(double value);
icu::UnicodeString FormatPercent(double value);

// ICU parse of the text from position 0. When the parse stops before `length`, the result is 0
// and `parsedLength` is left as it is; a length of -1 accepts any parse.
double ParseWhole(const icu::UnicodeString& text, int32_t length, const icu::NumberFormat* format,
                  int32_t* parsedLength);
// ParseWhole over the whole text with the locale (percent) format.
double ParseLocaleNumber(const icu::UnicodeString& text, int32_t* parsedLength);
double ParsePercent(const icu::UnicodeString& text, int32_t* parsedLength);

// A text marked by "X", "x", "H" or "h" (searched in that order) is read as hexadecimal with the
// marker taken as a blank ("1Fh", "0x10"); any other text is a locale number.
double ParseHexOrDecimal(const icu::UnicodeString& text, int32_t* parsedLength);

}  // namespace Processor
