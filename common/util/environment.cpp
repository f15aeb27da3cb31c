/*
 * Converts names and values to UTF-8 for the C library's environment calls, and values back to
 * 16-bit text.
 */
#include "common/util/environment.h"

#include <unicode/unistr.h>

#include <cstdlib>
#include <string>

namespace Common {
namespace {

std::string ToUtf8(const UString& text) {
    std::string out;
    icu::UnicodeString(text.data(), int32_t(text.size())).toUTF8String(out);
    return out;
}

}  // namespace

bool setenv_utf16(const UString& name, const UString& value) {
    return ::setenv(ToUtf8(name).c_str(), ToUtf8(value).c_str(), 1) == 0;
}

UString getenv_utf16(const UString& name) {
    const char* value = ::getenv(ToUtf8(name).c_str());
    // An unset variable and one set to an empty value look the same to the caller.
    if (value == nullptr) {
        return UString();
    }
    const icu::UnicodeString wide = icu::UnicodeString::fromUTF8(value);
    // Copies the text, because the buffer belongs to the local string.
    return UString(reinterpret_cast<const char16_t*>(wide.getBuffer()), size_t(wide.length()));
}

}  // namespace Common
