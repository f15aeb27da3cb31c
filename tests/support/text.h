// Text conversions of the tests, between the program's 16-bit texts and UTF-8 for readable
// expectations and messages:
//
//     EXPECT_EQ(TestSupport::U8(dir->path()), box.path() + "/");
//     const std::u16string name = TestSupport::U16("caf\u00e9");
//
// Malformed input (a lone surrogate, a broken UTF-8 sequence) becomes U+FFFD.
#pragma once

#include <unicode/unistr.h>

#include <string>
#include <string_view>

namespace TestSupport {

[[nodiscard]] std::u16string U16(std::string_view utf8);
[[nodiscard]] std::u16string U16(const char* utf8);
[[nodiscard]] std::u16string U16(const icu::UnicodeString& text);

[[nodiscard]] std::string U8(std::u16string_view utf16);
// A null text gives the empty string.
[[nodiscard]] std::string U8(const char16_t* utf16);
[[nodiscard]] std::string U8(const icu::UnicodeString& text);

}  // namespace TestSupport
