/*
 * Converts between UTF-8 and UTF-16 through icu::UnicodeString, with the other overloads
 * funnelling into the ones that take it. Lengths are passed explicitly, so embedded nulls survive
 * except in the pointer overloads, which stop at the first null.
 */
#include "tests/support/text.h"

#include <unicode/stringpiece.h>

namespace TestSupport {

std::u16string U16(std::string_view utf8) {
    return U16(icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size()))));
}

std::u16string U16(const char* utf8) {
    return U16(std::string_view(utf8));
}

std::u16string U16(const icu::UnicodeString& text) {
    return std::u16string(text.getBuffer(), static_cast<size_t>(text.length()));
}

std::string U8(std::u16string_view utf16) {
    // The false flag makes a read-only alias that need not be null-terminated; the characters are
    // borrowed just for this call.
    return U8(icu::UnicodeString(false, utf16.data(), static_cast<int32_t>(utf16.size())));
}

std::string U8(const char16_t* utf16) {
    return utf16 != nullptr ? U8(std::u16string_view(utf16)) : std::string();
}

std::string U8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace TestSupport
