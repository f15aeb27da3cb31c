// printf-style formatting against glibc's swprintf, the oracle for both format forms.
#include <gtest/gtest.h>

#include <cwchar>
#include <vector>

#include "toolkit/testing/string_access.h"
#include "toolkit/text/fx_number.h"
#include "toolkit/text/fx_string.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::U8;

// What swprintf writes, each wide character cut to 16 bits.
FXString Expected(const wchar_t* text, int count) {
    // Built unit by unit from the count, so an embedded NUL would not end it. The cast keeps the
    // low 16 bits: U+1F600 becomes the single unit 0xF600, not a surrogate pair.
    FXString result;
    for (int i = 0; i < count; ++i) {
        result.append(static_cast<char16_t>(text[i]));
    }
    return result;
}

// Formats with a wide format and compares with swprintf of the same format and arguments.
#define EXPECT_WIDE_FORMAT(...)                                                     \
    do {                                                                            \
        std::vector<wchar_t> oracle(4096);                                          \
        const int count = std::swprintf(oracle.data(), oracle.size(), __VA_ARGS__); \
        ASSERT_GE(count, 0);                                                        \
        FXString formatted(u"previous text");                                       \
        formatted.format(__VA_ARGS__);                                              \
        EXPECT_EQ(formatted, Expected(oracle.data(), count)) << #__VA_ARGS__;       \
    } while (0)

// Formats with a UTF-16 format and compares with swprintf of the widened wide format.
#define EXPECT_UTF16_FORMAT(utf16, wide, ...)                                             \
    do {                                                                                  \
        std::vector<wchar_t> oracle(4096);                                                \
        const int count = std::swprintf(oracle.data(), oracle.size(), wide, __VA_ARGS__); \
        ASSERT_GE(count, 0);                                                              \
        FXString formatted(u"previous text");                                             \
        formatted.format(utf16, __VA_ARGS__);                                             \
        EXPECT_EQ(formatted, Expected(oracle.data(), count)) << #utf16;                   \
    } while (0)

TEST(FXStringFormat, WideFormatsAgreeWithSwprintf) {
    EXPECT_WIDE_FORMAT(L"%d|%i|%u", -42, 17, 4000000000u);
    EXPECT_WIDE_FORMAT(L"%x|%X|%o|%#x", 0xBEEFu, 0xBEEFu, 8u, 255u);
    EXPECT_WIDE_FORMAT(L"%5d|%-5d|%05d|%+d", 42, 42, 42, 42);
    // Each '*' takes an int from the arguments before the value: width 6 for 7, then precision 3
    // for 3.14159, which gives "     7|3.142".
    EXPECT_WIDE_FORMAT(L"%*d|%.*f", 6, 7, 3, 3.14159);
    EXPECT_WIDE_FORMAT(L"%f|%e|%E|%g|%G", 1.5, 12345.678, 0.000123, 1e-10, 1e20);
    // The last argument is a lone surrogate, which must come through as the same unit.
    EXPECT_WIDE_FORMAT(L"%c%lc%lc", 'a', wint_t{0x20AC}, wint_t{0xD83D});
    // In a wide format %s takes multibyte text, decoded by the current locale, and %ls takes wide
    // text. The locale must therefore accept these bytes, or the oracle's own count is negative
    // and the test stops.
    EXPECT_WIDE_FORMAT(L"%s and %ls", "narrow caf\xC3\xA9", L"wide \u00FC\U0001F600");
    // %hhd keeps the low 8 bits of its argument, so 300 prints as 44.
    EXPECT_WIDE_FORMAT(L"100%% %lld %hhd", 1LL << 40, 300);
    EXPECT_WIDE_FORMAT(L"no conversions");
    // A count of 0 is a result, not a failure, and must still replace the previous text.
    EXPECT_WIDE_FORMAT(L"%s", "");
}

TEST(FXStringFormat, Utf16FormatsTakeWideTextArguments) {
    // The UTF-16 format is widened to the one given to the oracle, so the same wide argument suits
    // both calls.
    EXPECT_UTF16_FORMAT(u"%s=%d", L"%ls=%d", L"name", 5);
    EXPECT_UTF16_FORMAT(u"[%s][%5s][%-4s]", L"[%ls][%5ls][%-4ls]", L"a\u00E9", L"b", L"c");
    EXPECT_UTF16_FORMAT(u"\u20AC%.2f %x", L"\u20AC%.2f %x", 2.5, 0xABCu);
    // The pair '%', 's' after the first '%' is widened too: "%%s" gives "%ls".
    FXString quirk;
    // The widened format is "%%ls": its "%%" prints one '%' and "ls" follows as plain text.
    quirk.format(u"%%s");
    EXPECT_EQ(U8(quirk), "%ls");
    FXString plain;
    plain.format(u"%d%%", 50);
    EXPECT_EQ(U8(plain), "50%");
}

TEST(FXStringFormat, VformatTakesAnArgumentList) {
    struct Caller {
        static FXString Format(const char16_t* format, ...) {
            va_list arguments;
            va_start(arguments, format);
            // The earlier text must not show up in the result.
            FXString text(u"previous");
            text.vformat(format, arguments);
            va_end(arguments);
            return text;
        }
    };
    EXPECT_EQ(U8(Caller::Format(u"%s/%d", L"dir", 3)), "dir/3");
    EXPECT_EQ(U8(Caller::Format(u"")), "");
}

TEST(FXStringFormat, FormatMayBeTheStringsOwnText) {
    FXString s(u"<%d>");
    // The format points into the string that is about to be emptied. It works because vformat
    // copies the format to a wide buffer before it detaches the record.
    s.format(s.text(), 7);
    EXPECT_EQ(U8(s), "<7>");
    FXString shared(u"%s!");
    FXString copy(shared);
    // Here the format lies in a record that two strings share; the result must go to the copy
    // alone.
    copy.format(copy.text(), L"x");
    EXPECT_EQ(U8(copy), "x!");
    EXPECT_EQ(U8(shared), "%s!");
}

TEST(FXStringFormat, LongOutputIsRetriedInALargerBuffer) {
    FXString s;
    // Needs 40001 characters and a NUL: the first buffer of 32767 is too small, the second of
    // 65534 is enough.
    s.format(L"%40000d|", 1);
    ASSERT_EQ(s.length(), 40001);
    EXPECT_EQ(s[39999], u'1');
    EXPECT_EQ(s[40000], u'|');
    // 70000 characters exceed the second buffer too, so the third, of 131068, is used.
    s.format(u"%70000s", L"x");
    EXPECT_EQ(s.length(), 70000);
}

TEST(FXStringFormat, FailedFormattingGivesAnEmptyString) {
    // An invalid multibyte text is an error of vswprintf, whatever the buffer.
    FXString s(u"old");
    // The count is negative at every size, so all eight buffer sizes are tried before the string
    // is emptied.
    s.format(L"%s", "\xFF\xFE");
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(s.length(), 0);
    // Output beyond the largest buffer.
    FXString huge(u"old");
    // The width of 5000000 is above the largest buffer of 4194176 characters.
    huge.format(L"%5000000d", 1);
    EXPECT_TRUE(huge.empty());
    FXString null(u"old");
    // The cast chooses between the wchar_t and char16_t overloads, which a bare nullptr would
    // leave ambiguous.
    null.format(static_cast<const wchar_t*>(nullptr));
    EXPECT_TRUE(null.empty());
}

// Modes 0, 1 and 2 index the formats for fixed, general and exponent notation; mode 3 stands for
// any other value and must act like mode 1.
TEST(FXStringVal, RealsInThreeNotationsAgreeWithSwprintf) {
    const double values[] = {1.5, -0.000123456, 123456789.125, 0.0, 1e300, -2.5e-300};
    const wchar_t* formats[] = {L"%.*f", L"%.*G", L"%.*E"};
    for (double value : values) {
        for (int precision : {0, 2, 6, 17}) {
            for (uint8_t mode = 0; mode < 4; ++mode) {
                // Room enough for the longest case: 1e300 in fixed notation with 17 decimals takes
                // 319 characters.
                std::vector<wchar_t> oracle(4096);
                const int count = std::swprintf(oracle.data(), oracle.size(),
                                                formats[mode < 3 ? mode : 1], precision, value);
                ASSERT_GE(count, 0);
                EXPECT_EQ(FXStringVal(value, precision, mode), Expected(oracle.data(), count))
                    << value << " " << precision << " " << int(mode);
            }
        }
    }
    EXPECT_EQ(U8(FXStringVal(1.5, 2, 0)), "1.50");
    // In general notation the precision counts significant digits and trailing zeros are dropped,
    // hence not "1.50".
    EXPECT_EQ(U8(FXStringVal(1.5, 2, 1)), "1.5");
    EXPECT_EQ(U8(FXStringVal(1.5, 2, 2)), "1.50E+00");
    EXPECT_EQ(U8(FXStringVal(1.5f, 1, 0)), "1.5");
}

}  // namespace CORVALEN_UNIT
}  // namespace

// The macros end with the file, which shares a compilation unit with other test files.
#undef EXPECT_WIDE_FORMAT
#undef EXPECT_UTF16_FORMAT
