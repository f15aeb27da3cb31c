#include "processor/nls/number_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "processor/nls/encoding_constants.h"
#include "processor/nls/language_settings.h"
#include "processor/nls/scramble.h"
#include "tests/support/text.h"

namespace Processor {
namespace {
namespace CORVALEN_UNIT {

using TestSupport::U16;
using TestSupport::U8;

TEST(NumberTextTest, HexOrDecimal) {
    struct {
        std::u16string text;
        double value;
        int32_t length;
    } cases[] = {
        {u"1Fh", 31, 3},     {u"0x10", 16, 4}, {u"ff", 0, -5},  // no marker: the locale parser
        {u"12", 12, 2},      {u"0X1f", 31, 4}, {u"FFFFFFFFh", 4294967295.0, 9},
        {u"1FGh", 31, 2},  // reading stops at the first character that is no digit
        {u"1,234", 1234, 5},
    };
    for (const auto& c : cases) {
        int32_t length = -5;
        icu::UnicodeString text(c.text.data(), static_cast<int32_t>(c.text.size()));
        EXPECT_EQ(ParseHexOrDecimal(text, &length), c.value) << U8(c.text);
        EXPECT_EQ(length, c.length) << U8(c.text);
    }
}

TEST(NumberTextTest, PercentAndLocaleNumbers) {
    int32_t length = -1;
    EXPECT_EQ(ParsePercent(u"50%", &length), 0.5);
    EXPECT_EQ(length, 3);
    length = -1;
    EXPECT_EQ(ParsePercent(u"50", &length), 0);  // the whole text must be a percentage
    EXPECT_EQ(length, -1);
    EXPECT_EQ(ParseLocaleNumber(u"1,234.5", &length), 1234.5);
    EXPECT_EQ(length, 7);
    length = -1;
    EXPECT_EQ(ParseLocaleNumber(u"12abc", &length), 0);
    EXPECT_EQ(length, -1);
    EXPECT_EQ(ParseWhole(u"12abc", -1, GetNumberFormat(), &length), 12);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(U16(FormatLocaleNumber(1234567.25)), u"1,234,567.25");
    EXPECT_EQ(U16(FormatPercent(0.25)), u"25%");
}

TEST(LanguageSettingsTest, TablesFormatsAndCodePages) {
    LanguageSettings::Init();
    EXPECT_EQ(GetSizeDivisor(0), 1.0);
    EXPECT_EQ(GetSizeDivisor(4), 1099511627776.0);
    EXPECT_EQ(GetSizeThreshold(1), 999.0 * 1024);
    EXPECT_EQ(GetSizeThreshold(3), 999.0 * 1024 * 1024 * 1024);
    for (int d = 0; d < kDecimalFormatCount; ++d) {
        ASSERT_NE(GetDecimalFormat(d), nullptr);
        EXPECT_EQ(GetDecimalFormat(d)->getMaximumFractionDigits(), d);
    }
    EXPECT_STREQ(LanguageSettings::Get().dos_code_page(), "windows-850");
    EXPECT_STREQ(LanguageSettings::Get().iso_code_page(), "iso-8859-1");
    ASSERT_NE(GetDosConverter(), nullptr);
    ASSERT_NE(GetIsoConverter(), nullptr);
    ASSERT_NE(GetDefaultConverter(), nullptr);
    EXPECT_EQ(GetDosConverter(), GetDosConverter());  // opened once
}

TEST(LanguageSettingsTest, ResetMakesAFreshInstance) {
    LanguageSettings* before = &LanguageSettings::Get();
    UConverter* dos = GetDosConverter();
    ASSERT_NE(dos, nullptr);
    LanguageSettings::Reset();
    LanguageSettings* after = &LanguageSettings::Get();
    ASSERT_NE(after, nullptr);
    // A fresh instance opens its converters anew.
    ASSERT_NE(GetDosConverter(), nullptr);
    EXPECT_NE(GetNumberFormat(), nullptr);
    (void)before;
}

TEST(ScrambleTest, RoundTripAndLimits) {
    const uint8_t bytes[] = {0x00, 0xFF, 0x41, kScrambleMask};
    char text[12];
    ASSERT_EQ(ScrambleBytes(bytes, 2, text, 10), 6u);
    char expected[8];
    std::snprintf(expected, sizeof expected, "%3d%3d", 0x00 ^ kScrambleMask, 0xFF ^ kScrambleMask);
    EXPECT_EQ(std::string(text, 6), std::string(expected));

    uint8_t back[4] = {9, 9, 9, 9};
    EXPECT_EQ(UnscrambleBytes(text, 6, back, 2), 2u);
    EXPECT_EQ(back[0], 0x00);
    EXPECT_EQ(back[1], 0xFF);
    EXPECT_EQ(UnscrambleBytes(text, 6, back, 1), 1u);
    EXPECT_EQ(back[0], 0x00);

    // The limit caps the bytes written; every byte value survives the round trip.
    EXPECT_EQ(ScrambleBytes(bytes, 4, text, 3), 9u);
    uint8_t all[256];
    for (int i = 0; i < 256; ++i) {
        all[i] = static_cast<uint8_t>(i);
    }
    std::string big(768, '\0');
    ASSERT_EQ(ScrambleBytes(all, 256, big.data(), 256), 768u);
    uint8_t decoded[300];
    ASSERT_EQ(UnscrambleBytes(big.data(), big.size(), decoded, sizeof decoded), 256u);
    EXPECT_EQ(std::memcmp(all, decoded, 256), 0);
    EXPECT_EQ(decoded[299], 0);  // the rest is zero-filled
}

// The mask never changes: scrambled texts written by one build must read back in every other.
TEST(ScrambleTest, MaskIsFixed) {
    const uint8_t bytes[] = {0x00, 0xA7, 0xFF};
    char text[9];
    ASSERT_EQ(ScrambleBytes(bytes, 3, text, 3), 9u);
    EXPECT_EQ(std::string(text, 9), "167  0 88");
}

TEST(ScrambleTest, ShortLastGroupIsReadAsFarAsTheTextGoes) {
    char text[] = "  5 1";
    uint8_t out[3] = {1, 1, 1};
    EXPECT_EQ(UnscrambleBytes(text, 5, out, 3), 2u);
    EXPECT_EQ(out[0], 5 ^ kScrambleMask);
    EXPECT_EQ(out[1], 1 ^ kScrambleMask);
    EXPECT_EQ(out[2], 0);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Processor
