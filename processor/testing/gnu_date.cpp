/*
 * Asks the system's date program for a reference text and evens out one blank in ICU's text, so
 * that the two can be compared.
 */
#include "processor/testing/gnu_date.h"

#include "tests/support/shell.h"
#include "tests/support/text.h"

namespace Processor::Testing {

std::string GnuDate(const char* zone, long long seconds, const char* format) {
    std::string out;
    // The format stands in single quotes for the shell, so it may hold blanks but no single quote.
    if (TestSupport::Shell(std::string("env TZ=") + zone + " LC_ALL=C date -d @" +
                               std::to_string(seconds) + " '+" + format + "'",
                           &out) != 0) {
        return "<no date>";
    }
    // date ends its output with a newline, which is not part of the text.
    while (!out.empty() && out.back() == '\n') {
        out.pop_back();
    }
    return out;
}

std::string DateUtf8(const icu::UnicodeString& text) {
    icu::UnicodeString copy(text);
    copy.findAndReplace(icu::UnicodeString(u'\u202F'), icu::UnicodeString(u' '));
    return TestSupport::U8(copy);
}

}  // namespace Processor::Testing
