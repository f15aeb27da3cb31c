// Number parsing and the fixed-width number formats of the boot repair's texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace oss {

// Reads an unsigned number in base 10 or 16. Leading and trailing spaces are allowed, nothing
// else. A trailing "h"/"H" or a leading "0x"/"0X" makes the number hexadecimal whatever the
// base. False for no digit, a character that is not a digit of the base, or a value past 64 bits.
[[nodiscard]] bool parse_number(std::string_view text, int base, uint64_t& value);

// Flags of the formatters below.
inline constexpr uint32_t kFormatPadSpaces = 1;     // decimal: suppressed zeros become spaces
inline constexpr uint32_t kFormatFillField = 2;     // decimal: the whole field starts as spaces
inline constexpr uint32_t kFormatTerminate = 4;     // a zero byte ends the text
inline constexpr uint32_t kFormatUpperMark = 0x10;  // hex: the "x"/"h" mark in upper case
inline constexpr uint32_t kFormatPrefixX = 0x20;    // hex: "0x" before the digits
inline constexpr uint32_t kFormatSuffixH = 0x40;    // hex: "0" before, "h" after the digits

// Decimal in a field of ten positions with leading zeros suppressed. out must hold 11 bytes.
// Returns the characters written, the zero byte not counted.
size_t format_dec32(char* out, uint32_t value, uint32_t flags);
// Upper-case hexadecimal of 2, 4 or 8 digits, leading zeros kept. out must hold 12 bytes.
size_t format_hex8(char* out, uint8_t value, uint32_t flags);
size_t format_hex16(char* out, uint16_t value, uint32_t flags);
size_t format_hex32(char* out, uint32_t value, uint32_t flags);

}  // namespace oss
