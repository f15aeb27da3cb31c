// Hexadecimal digit values over the character types the parsers read.
#include "common/util/hex_digit.h"

#include <gtest/gtest.h>

namespace {
namespace CORVALEN_UNIT {

TEST(HexDigit, DigitsOfBothCasesHaveTheirValuesAndNothingElseHasOne) {
    struct Case {
        char32_t c;
        int value;
    };
    // The refused ASCII characters other than zero are the direct neighbours of the three ranges:
    // '/' and ':', '@' and 'G', '`' and 'g'. The last two are the full-width forms of 0 and a.
    const Case cases[] = {{U'0', 0},  {U'9', 9},  {U'a', 10},  {U'f', 15},      {U'A', 10},
                          {U'F', 15}, {U'g', -1}, {U'G', -1},  {U'/', -1},      {U':', -1},
                          {U'@', -1}, {U'`', -1}, {U'\0', -1}, {U'\uFF10', -1}, {U'\uFF41', -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(hex_digit::ValueOf(c.c), c.value) << static_cast<uint32_t>(c.c);
    }
    static_assert(hex_digit::ValueOf(u'c') == 12 && hex_digit::ValueOf('E') == 14);
    // The cast gives 0xE6 whether or not plain char is signed.
    EXPECT_EQ(hex_digit::ValueOf(static_cast<unsigned char>('\xE6')), -1);
}

}  // namespace CORVALEN_UNIT
}  // namespace
