/*
 * Checks number parsing and formatting against literal expected results. The parse test sends a
 * table of texts through one loop that looks at both the answer and the output variable. The
 * format tests go through dec and hex, which fill a 16-byte buffer with '#' before the call. The
 * byte just past the reported length then shows whether a terminator was written.
 */
#include "products/oss/helpers/oss_numbers.h"

#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

namespace {
namespace CORVALEN_UNIT {

TEST(OssParseNumber, Table) {
    struct Case {
        const char* text;
        int base;
        bool ok;
        uint64_t value;
    };
    // A "0x" prefix or an "h" suffix overrides base 10: "1F" fails there, while "0x1F" and "1Fh"
    // both give 31. Zeros may stand before the "x" ("000x10" is 16), but "1x1" is refused. One
    // past UINT64_MAX fails in decimal and in hexadecimal instead of wrapping to 0.
    const std::vector<Case> cases = {
        {"31", 10, true, 31},
        {"0x1F", 10, true, 31},
        {"1Fh", 10, true, 31},
        {"1fH", 10, true, 31},
        {"  31  ", 10, true, 31},
        {"1F", 10, false, 0},
        {"1F", 16, true, 31},
        {"1f", 16, true, 31},
        {"0X1f", 16, true, 31},
        {"000x10", 10, true, 16},
        {"31 32", 10, false, 0},
        {"", 10, false, 0},
        {"   ", 10, false, 0},
        {"h", 10, false, 0},
        {"0x", 10, false, 0},
        {"x1", 10, false, 0},
        {"1x1", 10, false, 0},
        {"0x0x1", 10, false, 0},
        {"-1", 10, false, 0},
        {"12a", 10, false, 0},
        {"18446744073709551615", 10, true, UINT64_MAX},
        {"18446744073709551616", 10, false, 0},
        {"FFFFFFFFFFFFFFFFh", 10, true, UINT64_MAX},
        {"10000000000000000h", 10, false, 0},
        {"5", 8, false, 0},
    };
    for (const Case& c : cases) {
        // 12345 is no row's expected value, so finding it afterwards proves that a refused text
        // left the output untouched.
        uint64_t value = 12345;
        EXPECT_EQ(oss::parse_number(c.text, c.base, value), c.ok)
            << '"' << c.text << "\" base " << c.base;
        EXPECT_EQ(value, c.ok ? c.value : 12345u) << '"' << c.text << '"';
    }
}

std::string dec(uint32_t value, uint32_t flags) {
    char out[16];
    std::memset(out, '#', sizeof out);
    // The length leaves out the terminator, so out[n] is the terminator when one was asked for and
    // still '#' otherwise.
    size_t n = oss::format_dec32(out, value, flags);
    if (flags & oss::kFormatTerminate)
        EXPECT_EQ(out[n], '\0');
    else
        EXPECT_EQ(out[n], '#');
    return std::string(out, n);
}

TEST(OssFormat, Decimal) {
    EXPECT_EQ(dec(0, 0), "0");
    EXPECT_EQ(dec(128, 0), "128");
    EXPECT_EQ(dec(4294967295u, 0), "4294967295");
    // Bit 1 aligns right and bit 2 aligns left in ten columns, the width of 4294967295. With both
    // set (3) the right alignment wins.
    EXPECT_EQ(dec(128, 1), "       128");
    EXPECT_EQ(dec(0, 1), "         0");
    EXPECT_EQ(dec(128, 2), "128       ");
    EXPECT_EQ(dec(128, 3), "       128");
    EXPECT_EQ(dec(128, 4), "128");
    EXPECT_EQ(dec(128, 1 | 4), "       128");
}

// The formatter is a parameter so that the 8-, 16- and 32-bit versions share the same check.
template <typename F, typename V>
std::string hex(F format, V value, uint32_t flags) {
    char out[16];
    std::memset(out, '#', sizeof out);
    size_t n = format(out, value, flags);
    EXPECT_EQ(out[n], (flags & oss::kFormatTerminate) ? '\0' : '#');
    return std::string(out, n);
}

TEST(OssFormat, Hexadecimal) {
    EXPECT_EQ(hex(oss::format_hex8, uint8_t{0x0A}, 0), "0A");
    EXPECT_EQ(hex(oss::format_hex16, uint16_t{0xBEEF}, 0), "BEEF");
    // Digits are padded with zeros to the full width of the type, so 0x1F as 16 bits gives four
    // digits.
    EXPECT_EQ(hex(oss::format_hex16, uint16_t{0x1F}, 0), "001F");
    EXPECT_EQ(hex(oss::format_hex32, uint32_t{0x80}, 0), "00000080");
    EXPECT_EQ(hex(oss::format_hex32, uint32_t{0xDEADBEEF}, 0x20), "0xDEADBEEF");
    EXPECT_EQ(hex(oss::format_hex32, uint32_t{0xDEADBEEF}, 0x30), "0XDEADBEEF");
    // 0x40 appends "h" and puts a zero in front. Adding 0x20 puts "0x" there in place of that
    // zero, giving "0x80h". 0x10 changes the case of the marker letter; the digits are upper case
    // either way.
    EXPECT_EQ(hex(oss::format_hex8, uint8_t{0x80}, 0x40), "080h");
    EXPECT_EQ(hex(oss::format_hex8, uint8_t{0x80}, 0x50), "080H");
    EXPECT_EQ(hex(oss::format_hex8, uint8_t{0x80}, 0x60), "0x80h");
    EXPECT_EQ(hex(oss::format_hex16, uint16_t{0xAA55}, 0x24), "0xAA55");
}

}  // namespace CORVALEN_UNIT
}  // namespace
