#include "processor/testing/gnu_date.h"

#include <cstdio>

namespace Processor::Testing {

std::string GnuDate(const char* zone, long long seconds, const char* format) {
    const std::string command = std::string("env TZ=") + zone + " LC_ALL=C date -d @" +
                                std::to_string(seconds) + " '+" + format + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return "<no date>";
    }
    char buffer[256] = {};
    const size_t length = fread(buffer, 1, sizeof(buffer) - 1, pipe);
    pclose(pipe);
    std::string out(buffer, length);
    while (!out.empty() && out.back() == '\n') {
        out.pop_back();
    }
    return out;
}

std::string DateUtf8(const icu::UnicodeString& text) {
    std::string out;
    icu::UnicodeString copy(text);
    copy.findAndReplace(icu::UnicodeString(u'\u202F'), icu::UnicodeString(u' '));
    copy.toUTF8String(out);
    return out;
}

}  // namespace Processor::Testing
