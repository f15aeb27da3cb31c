/*
 * Checks both conversion directions against literal bytes and units, with truncated, overlong and
 * surrogate input among the cases.
 */
#include "common/text/utf.h"

#include <gtest/gtest.h>

namespace {
namespace CORVALEN_UNIT {

TEST(TextUtf, Utf8ToUtf16) {
    struct Case {
        std::string bytes;
        std::u16string text;
        bool ok;
    } cases[] = {
        {"\xC3\xA9", u"\u00e9", true},
        {"\xE0\x80\x80", u"???", false},
        {"a\xE2\x82\xAC", u"a\u20ac", true},
        {"\xF0\x9F\x98\x80", u"????", false},
        {"\xC2", u"?", false},
        {"\xC1\xBF", u"??", false},
        {"\xED\xA0\x80", u"\xD800", true},  // three-byte forms are taken as they come
        {std::string("ab\0cd", 5), u"ab", true},
    };
    for (const Case& c : cases) {
        // Starts non-empty, so a conversion that appended instead of replacing would fail.
        UString out = u"old";
        EXPECT_EQ(utf8_to_utf16(out, c.bytes.data(), c.bytes.size()), c.ok) << c.bytes;
        EXPECT_EQ(out, c.text) << c.bytes;
    }
    UString out;
    // The length cuts the text before c, which still counts as complete success.
    EXPECT_TRUE(utf8_to_utf16(out, "abc", 2));
    EXPECT_EQ(out, u"ab");
}

TEST(TextUtf, Utf16ToUtf8) {
    std::string out = "old";
    utf16_to_utf8(out, u"\u20ac");
    EXPECT_EQ(out, "\xE2\x82\xAC");
    // U+1F600 is the pair D83D DE00, so it comes out as two three-byte sequences, ED A0 BD and ED
    // B8 80.
    utf16_to_utf8(out, UString(u"a\u00e9\U0001F600"));
    EXPECT_EQ(out, "a\xC3\xA9\xED\xA0\xBD\xED\xB8\x80");  // each unit on its own
    utf16_to_utf8(out, static_cast<const char16_t*>(nullptr));
    EXPECT_EQ(out, "");
}

}  // namespace CORVALEN_UNIT
}  // namespace
