// Test oracle for dates: GNU date's text of an instant, and ICU text made comparable with it.
#pragma once

#include <unicode/unistr.h>

#include <string>

namespace Processor::Testing {

// GNU date's text of `seconds` since 1970 in the zone, with `format` (a strftime format), under
// the C locale; "<no date>" when date cannot be run.
std::string GnuDate(const char* zone, long long seconds, const char* format);

// The text as UTF-8, with ICU's narrow no-break space before AM and PM written as the plain blank
// GNU date uses.
std::string DateUtf8(const icu::UnicodeString& text);

}  // namespace Processor::Testing
