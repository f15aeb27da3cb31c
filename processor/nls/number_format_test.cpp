#include "processor/nls/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "processor/variant/variant.h"
#include "tests/support/text.h"

namespace Processor {
namespace {
namespace CORVALEN_UNIT {

using TestSupport::U16;
using TestSupport::U8;

struct FormatCase {
    const char* name;
    fmt_type kind;
    Variant value;
    int32_t minimumDigits;
    std::u16string expected;
};

TEST(NumberFormatTest, DigitAndLocaleFormats) {
    const FormatCase cases[] = {
        {"hex ULong 0", kFormatHex, Variant(0u), 0, u"0"},
        {"hex ULong 0 min 8", kFormatHex, Variant(0u), 8, u"00000000"},
        {"hex ULong64 0x1F min 4", kFormatHex, Variant(0x1Ful), 4, u"001F"},
        {"hex Long -1", kFormatHex, Variant(-1), 0, u"FFFFFFFF"},
        {"hex Long64 -1", kFormatHex, Variant(-1l), 0, u"FFFFFFFFFFFFFFFF"},
        {"decimal Long -1", kFormatDecimal, Variant(-1), 0, u"4294967295"},
        {"decimal ULong64 max", kFormatDecimal, Variant(~0ul), 0, u"18446744073709551615"},
        {"hex Double", kFormatHex, Variant(1.5), 0, u""},
        {"decimal Double", kFormatDecimal, Variant(1.5), 0, u""},
        {"hex String", kFormatHex, Variant(u"12"), 0, u""},
        {"locale Long64 -1", kFormatLocale, Variant(-1l), 0, u"18446744073709551615"},
        {"locale ULong64 grouping-free", kFormatLocale, Variant(1234567ul), 0, u"1234567"},
        {"locale ULong", kFormatLocale, Variant(4000000000u), 0, u"4,000,000,000"},
        {"locale Long", kFormatLocale, Variant(-12345), 0, u"-12,345"},
        {"locale Double", kFormatLocale, Variant(1234.5), 0, u"1,234.5"},
        {"locale Date", kFormatLocale, Variant(Variant::Date{1000.0}), 0, u""},
        {"locale String", kFormatLocale, Variant(u"5"), 0, u""},
        {"locale Bool", kFormatLocale, Variant(true), 0, u""},
    };
    for (const auto& c : cases) {
        std::unique_ptr<NumberFormat> format(NumberFormat::Create(c.kind));
        icu::UnicodeString out(u"old");
        int32_t length = format->Format(out, c.value, c.minimumDigits);
        EXPECT_EQ(U16(out), c.expected) << c.name;
        EXPECT_EQ(length, static_cast<int32_t>(c.expected.size())) << c.name;
    }
}

TEST(NumberFormatTest, FormatToBufferRespectsCapacity) {
    std::unique_ptr<NumberFormat> hex(NumberFormat::Create(kFormatHex));
    char16_t buffer[4] = {u'#', u'#', u'#', u'#'};
    // Only the least significant digits fit; nothing is written past the capacity.
    EXPECT_EQ(hex->FormatToBuffer(buffer, 3, Variant(0x12345u), 0), 3);
    EXPECT_EQ(std::u16string(buffer, 4), u"345#");
    EXPECT_EQ(hex->FormatToBuffer(buffer, 0, Variant(1u), 0), 0);
    // Zero padding stops at the capacity.
    EXPECT_EQ(hex->FormatToBuffer(buffer, 2, Variant(1u), 8), 2);
    EXPECT_EQ(std::u16string(buffer, 2), u"01");
}

struct ParseCase {
    fmt_type kind;
    std::u16string text;
    double value;
    int32_t length;
};

TEST(NumberFormatTest, DigitParsing) {
    const ParseCase cases[] = {
        {kFormatDecimal, u"123abc", 123, 3},
        {kFormatDecimal, u"-42", -42, 3},
        {kFormatDecimal, u"0x1F", 31, 4},
        {kFormatDecimal, u"+-5", 0, 1},
        {kFormatDecimal, u"1.5", 1, 1},
        {kFormatDecimal, u"12:30", 12, 2},
        {kFormatDecimal, u"", 0, 0},
        {kFormatDecimal, u"abc", 0, 0},
        {kFormatDecimal, u"0", 0, 1},
        {kFormatDecimal, u"5-", 5, 1},
        {kFormatDecimal, u"0-", 0, 1},
        {kFormatDecimal, u"1x2", 1, 1},
        {kFormatHex, u"ff", 255, 2},
        {kFormatHex, u"0xffffffffffffffff", 18446744073709551615.0, 18},
        {kFormatHex, u"FG", 15, 1},
    };
    for (const auto& c : cases) {
        std::unique_ptr<NumberFormat> format(NumberFormat::Create(c.kind));
        int32_t length = -7;
        icu::UnicodeString text(c.text.data(), static_cast<int32_t>(c.text.size()));
        EXPECT_EQ(format->Parse(text, &length), c.value) << U8(c.text);
        EXPECT_EQ(length, c.length) << U8(c.text);
    }
    std::unique_ptr<NumberFormat> hex(NumberFormat::Create(kFormatHex));
    EXPECT_GT(hex->Parse(u"0xffffffffffffffff", nullptr), 0);  // unsigned, never -1
}

TEST(NumberFormatTest, LocaleParsing) {
    std::unique_ptr<NumberFormat> format(NumberFormat::Create(kFormatLocale));
    int32_t length = -1;
    EXPECT_EQ(format->Parse(u"1,234.5xyz", &length), 1234.5);
    EXPECT_EQ(length, 7);
    EXPECT_EQ(format->Parse(u"42", &length), 42);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(format->Parse(u"abc", &length), 0);
    EXPECT_EQ(length, 0);
}

TEST(NumberFormatTest, FractionDigitsAndPattern) {
    std::unique_ptr<NumberFormat> format(NumberFormat::Create(kFormatLocale));
    format->SetMaximumFractionDigits(1);
    icu::UnicodeString out;
    format->Format(out, Variant(2.25), 0);
    EXPECT_EQ(U16(out), u"2.2");  // ICU rounds half to even

    std::unique_ptr<NumberFormat> pattern(NumberFormat::CreateFromPattern(u"0000.00"));
    pattern->Format(out, Variant(3.14159), 0);
    EXPECT_EQ(U16(out), u"0003.14");
}

TEST(NumberFormatTest, MissingIcuFormatFormatsNothing) {
    NumberFormatICU empty(nullptr);
    icu::UnicodeString out(u"x");
    EXPECT_EQ(empty.Format(out, Variant(5), 0), 0);
    EXPECT_TRUE(out.isEmpty());
    int32_t length = 9;
    EXPECT_EQ(empty.Parse(u"5", &length), 0);
    EXPECT_EQ(length, 0);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Processor
