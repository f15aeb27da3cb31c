/*
 * Checks the text conversions in both directions, first against a fixed table, then against iconv,
 * and finally with malformed input. The table is shared by the first two tests, so a new row is
 * covered by both.
 */
#include "tests/support/text.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace TestSupport {
namespace {
namespace CORVALEN_UNIT {

struct TextCase {
    const char* utf8;
    std::u16string utf16;
};

const TextCase kTexts[] = {
    {"", u""},
    {"plain ASCII", u"plain ASCII"},
    {"caf\xc3\xa9 \xe2\x82\xac", u"caf\u00e9 \u20ac"},
    {"\xf0\x9f\x98\x80 astral", u"\U0001F600 astral"},  // a surrogate pair
    {"\xc4\x80 two bytes", u"\u0100 two bytes"},
};

TEST(Text, ConvertsBothWays) {
    for (const TextCase& c : kTexts) {
        EXPECT_EQ(U16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(U16(std::string(c.utf8)), c.utf16) << c.utf8;
        EXPECT_EQ(U8(c.utf16), c.utf8) << c.utf8;
        EXPECT_EQ(U8(c.utf16.c_str()), c.utf8) << c.utf8;
        const icu::UnicodeString unicode(c.utf16.data(), static_cast<int32_t>(c.utf16.size()));
        EXPECT_EQ(U8(unicode), c.utf8) << c.utf8;
        EXPECT_EQ(U16(unicode), c.utf16) << c.utf8;
    }
    EXPECT_EQ(U8(static_cast<const char16_t*>(nullptr)), "");
    // The length of 3 carries the null through, which the pointer overload could not do.
    EXPECT_EQ(U8(std::u16string(u"a\0b", 3)), std::string("a\0b", 3));
}

// iconv is the oracle for UTF-8 to UTF-16.
TEST(Text, AgreesWithIconv) {
    Sandbox box;
    std::string all;
    for (const TextCase& c : kTexts) {
        all += c.utf8;
        all += '\n';
    }
    box.WriteFile("text", all);
    std::string bytes;
    // UTF-16LE is named explicitly so that iconv writes no byte order mark, which would otherwise
    // lead the expected text.
    ASSERT_EQ(Shell("iconv -f UTF-8 -t UTF-16LE '" + box.File("text") + "'", &bytes), 0);
    std::u16string expected;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // The low byte comes first: e9 00 gives 0x00E9. The unsigned casts stop bytes above 0x7f
        // from sign-extending into the high half.
        expected.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    EXPECT_EQ(U16(all), expected);
    EXPECT_EQ(U8(expected), all);
}

TEST(Text, MalformedInputBecomesReplacementCharacters) {
    // The literal is split because a hex escape would otherwise take in the "b" as another digit.
    EXPECT_EQ(U16("a\xff"
                  "b"),
              u"a\uFFFDb");
    EXPECT_EQ(U16("cut \xe2\x82"), u"cut \uFFFD");
    EXPECT_EQ(U8(std::u16string(u"lone ") + char16_t(0xD800)), "lone \xef\xbf\xbd");
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace TestSupport
