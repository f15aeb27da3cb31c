// Fuzz target: the toolkit's wildcard matcher (fxmatchWildcard) on patterns and texts from the
// input, each byte one code unit. The first byte holds the flags (its low five bits); the rest
// is the pattern, a NUL, and the text (up to the next NUL).
//
// Every input is matched (it must end, without a sanitizer report); where the pattern has a
// form that glibc's fnmatch defines the same way (no alternatives or groups, and none of the
// forms the toolkit's tests leave out), the answer must be fnmatch's under the same flags.
#include <fnmatch.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "toolkit/text/fx_string.h"
#include "toolkit/text/fx_wildcard.h"

namespace {

FXString Units(const std::string& bytes) {
    std::u16string units;
    for (const char byte : bytes) {
        units.push_back(static_cast<unsigned char>(byte));
    }
    return FXString(units.data(), static_cast<int32_t>(units.size()));
}

// The pattern means to fnmatch what it means to the toolkit.
bool BothDefine(const std::string& pattern, const std::string& text, uint32_t flags) {
    if (pattern.find_first_of(",|()") != std::string::npos) {
        return false;  // alternatives and groups are the toolkit's own
    }
    if (!pattern.empty() && (pattern.back() == '\\' ||
                             (pattern.back() == '-' && pattern.find('[') != std::string::npos))) {
        return false;
    }
    if (pattern.find("[]") != std::string::npos || pattern.find("[!]") != std::string::npos ||
        pattern.find("[^]") != std::string::npos || pattern.find("\\/") != std::string::npos) {
        return false;
    }
    const size_t open = pattern.find('[');
    for (const char* form : {"[.", "[=", "[:"}) {
        if (open != std::string::npos && pattern.find(form, open + 1) != std::string::npos) {
            return false;  // collating symbols, equivalence classes, character classes
        }
    }
    if ((flags & FILEMATCH_CASEFOLD) != 0) {
        for (const char c : pattern + text) {
            if (static_cast<unsigned char>(c) >= 0x80) {
                return false;  // ICU's and the C library's case differ beyond ASCII
            }
        }
    }
    // fnmatch tries every way a run of "*" can split the text; keep its work bounded.
    size_t stars = 0;
    for (const char c : pattern) {
        stars += c == '*' ? 1 : 0;
    }
    return std::pow(static_cast<double>(text.size() + 1), static_cast<double>(stars)) <= 1e6;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint32_t flags = data[0] & 0x1F;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t split = rest.find('\0');
    const std::string pattern = rest.substr(0, split);
    std::string text = split == std::string::npos ? std::string() : rest.substr(split + 1);
    text = text.substr(0, text.find('\0'));

    const bool matched = fxmatchWildcard(Units(pattern), Units(text), flags);
    if (!BothDefine(pattern, text, flags)) {
        return 0;
    }
    const int expected = fnmatch(pattern.c_str(), text.c_str(), static_cast<int>(flags));
    if (expected != 0 && expected != FNM_NOMATCH) {
        return 0;
    }
    if (matched != (expected == 0)) {
        std::fprintf(stderr, "toolkit_wildcard fuzz: pattern \"%s\" text \"%s\" flags %u: %d\n",
                     pattern.c_str(), text.c_str(), flags, matched ? 1 : 0);
        std::abort();
    }
    return 0;
}
