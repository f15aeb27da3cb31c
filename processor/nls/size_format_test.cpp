#include "processor/nls/size_format.h"

#include <gtest/gtest.h>

#include <memory>

#include "processor/nls/catalog_text.h"
#include "tests/support/text.h"

namespace Processor {
namespace {
namespace CORVALEN_UNIT {

using TestSupport::U16;
using TestSupport::U8;

constexpr double kKiB = 1024.0;
constexpr double kMiB = kKiB * 1024;
constexpr double kGiB = kMiB * 1024;
constexpr double kTiB = kGiB * 1024;

// The unit texts come from the message catalog; the English texts are the expected ones here.
TEST(SizeFormatTest, UnitTextsAreTheCatalogs) {
    EXPECT_EQ(std::u16string(GetUnitText(0)), u" bytes");
    EXPECT_EQ(std::u16string(GetUnitText(1)), u" KB");
    EXPECT_EQ(std::u16string(GetUnitText(2)), u" MB");
    EXPECT_EQ(std::u16string(GetUnitText(3)), u" GB");
    EXPECT_EQ(std::u16string(GetUnitText(4)), u" TB");
    EXPECT_EQ(std::u16string(GetUnitText(4)), std::u16string(CatalogText(kMsgUnitTB)));
    EXPECT_EQ(GetUnitInitialUpper(0), u'B');
    EXPECT_EQ(GetUnitInitialLower(3), u'g');
}

struct FormatCase {
    double value;
    int32_t unit;
    int32_t decimals;
    std::u16string expected;
};

const FormatCase kFormatCases[] = {
    {0, 5, -1, u"0 bytes"},
    {999, 5, -1, u"999 bytes"},
    {1000, 5, -1, u"0.977 KB"},  // above the 999 threshold
    {1536, 5, -1, u"1.5 KB"},
    {999 * kKiB, 5, -1, u"999 KB"},
    {999 * kKiB + 1, 5, -1, u"0.976 MB"},
    {1048576, 5, -1, u"1 MB"},
    {10 * kGiB, 5, -1, u"10 GB"},
    {123.4 * kMiB, 5, -1, u"123.4 MB"},
    {12.3 * kMiB, 5, -1, u"12.3 MB"},
    {1.5 * kGiB, 5, -1, u"1.5 GB"},
    {512, 2, -1, u"0 MB"},
    {1.5 * kTiB, 5, -1, u"1.5 TB"},
    {5000 * kTiB, 5, -1, u"5,000 TB"},  // TB is the largest unit
    {1536, 1, 0, u"2 KB"},
    {1536, 0, -1, u"1,536 bytes"},
    {2.125 * kGiB, 3, 3, u"2.125 GB"},
};

TEST(SizeFormatTest, FormatsByTheTable) {
    std::unique_ptr<SizeFormat> format(SizeFormat::Create());
    for (const auto& c : kFormatCases) {
        icu::UnicodeString out(u"old");
        int32_t length = format->Format(out, c.value, c.unit, c.decimals);
        EXPECT_EQ(U16(out), c.expected) << U8(c.expected);
        EXPECT_EQ(length, out.length());
        // The process-level form gives the same text.
        EXPECT_EQ(U16(FormatSize(c.value, c.unit, c.decimals)), c.expected) << U8(c.expected);
    }
}

// As ICU's extract: a text that does not fit is not written, but its length is reported.
TEST(SizeFormatTest, FormatToBufferReportsTheLength) {
    SizeFormatImpl format;
    char16_t buffer[8] = {u'#', u'#', u'#', u'#', u'#', u'#', u'#', u'#'};
    EXPECT_EQ(format.FormatToBuffer(buffer, 4, 1.5 * kGiB, 5, -1), 6);
    EXPECT_EQ(std::u16string(buffer, 4), u"####");
    EXPECT_EQ(format.FormatToBuffer(buffer, 8, 1.5 * kGiB, 5, -1), 6);
    EXPECT_EQ(std::u16string(buffer, 6), u"1.5 GB");
}

TEST(SizeFormatTest, ChoosesUnitsAndDecimals) {
    std::unique_ptr<SizeFormat> format(SizeFormat::Create());
    struct {
        double value;
        int32_t lowest;
        int32_t unit;
    } units[] = {{0, 0, 0},    {999, 0, 0},        {1000, 0, 1},        {1000, 3, 3},
                 {1e18, 0, 4}, {999 * kGiB, 0, 3}, {1000 * kGiB, 0, 4}, {5, 5, 5}};
    for (const auto& c : units) {
        EXPECT_EQ(format->ChooseUnit(c.value, c.lowest), c.unit) << c.value;
        EXPECT_EQ(ChooseSizeUnit(c.value, c.lowest), c.unit) << c.value;
    }
    struct {
        double value;
        int32_t unit;
        int32_t highest;
        int32_t decimals;
    } decimals[] = {{1000, 0, 9, 0},       {100, 0, 9, 1},  {10, 0, 9, 2},
                    {9.99, 0, 9, 3},       {1536, 5, 9, 3}, {150 * kMiB, 2, 9, 1},
                    {150 * kMiB, 2, 0, 0}, {5, 0, -1, 3}};  // -1 compares as unsigned
    for (const auto& c : decimals) {
        EXPECT_EQ(format->ChooseDecimals(c.value, c.unit, c.highest), c.decimals) << c.value;
        EXPECT_EQ(ChooseSizeDecimals(c.value, c.unit, c.highest), c.decimals) << c.value;
    }
}

struct ParseCase {
    std::u16string text;
    double size;
    int32_t length;
};

TEST(SizeFormatTest, ClassParserReadsUnitTexts) {
    const ParseCase cases[] = {
        {u"1.5 GB", 1610612736, 5},  // the length of the space-free copy
        {u"1.5 gb", 1610612736, 5}, {u"2048", 2048, 4},    {u"100 bytes", 100, 8},
        {u"10 KB", 10240, 4},       {u"7TB", 7 * kTiB, 3}, {u"3 MB", 3 * kMiB, 3},
        {u"1,024 KB", kMiB, 7},
    };
    std::unique_ptr<SizeFormat> format(SizeFormat::Create());
    for (const auto& c : cases) {
        double size = -1;
        int32_t length = -1;
        icu::UnicodeString text(c.text.data(), static_cast<int32_t>(c.text.size()));
        Common::Error error = format->Parse(text, size, &length);
        EXPECT_FALSE(error) << U8(c.text);
        EXPECT_EQ(size, c.size) << U8(c.text);
        EXPECT_EQ(length, c.length) << U8(c.text);
    }
}

TEST(SizeFormatTest, ClassParserRefusesTextsWithoutASize) {
    std::unique_ptr<SizeFormat> format(SizeFormat::Create());
    for (const char16_t* text : {u"GB", u"", u"   ", u"abc", u"12abcGB", u"x 5 KB"}) {
        double size = -1;
        int32_t length = -7;
        Common::Error error = format->Parse(text, size, &length);
        EXPECT_TRUE(error) << U8(text);
        EXPECT_EQ(error.GetCode(), kSizeParseCode) << U8(text);
        EXPECT_EQ(size, 0) << U8(text);
        EXPECT_EQ(length, -7) << U8(text);
    }
}

TEST(SizeFormatTest, ProcessParserReadsUnitInitials) {
    struct Case {
        std::u16string text;
        int32_t defaultUnit;
        double size;
        int32_t length;
    } cases[] = {
        {u"10G", 0, 10 * kGiB, 3},   {u"10 KB", 0, 10240, 4},
        {u"10k", 0, 10240, 3},       {u"1.5 GB", 0, 1.5 * kGiB, 5},
        {u"7", 2, 7 * kMiB, 1},      {u"100 B", 0, 100, 4},
        {u"2.5t", 0, 2.5 * kTiB, 4}, {u"12", 0, 12, 2},
        {u"12%", 0, 12, 2},  // without a unit letter any number prefix is accepted
    };
    for (const auto& c : cases) {
        double size = -1;
        int32_t length = -1;
        icu::UnicodeString text(c.text.data(), static_cast<int32_t>(c.text.size()));
        Common::Error error = ParseSize(text, c.defaultUnit, size, &length);
        EXPECT_FALSE(error) << U8(c.text);
        EXPECT_EQ(size, c.size) << U8(c.text);
        EXPECT_EQ(length, c.length) << U8(c.text);
    }
}

// A text that is no size must never come back as a size of 0 bytes that a caller could apply.
TEST(SizeFormatTest, ProcessParserRefusesTextsWithoutASize) {
    struct Case {
        std::u16string text;
        int32_t defaultUnit;
    } cases[] = {
        {u"10 x G", 0},     // the number does not reach the unit letter
        {u"100 bytes", 0},  // the t of TB is found inside "bytes" first
        {u"G", 0},         {u"", 0}, {u"abc", 0}, {u"12", 5},  // a unit is required
        {u"x10G", 0},
    };
    for (const auto& c : cases) {
        double size = -1;
        int32_t length = -7;
        icu::UnicodeString text(c.text.data(), static_cast<int32_t>(c.text.size()));
        Common::Error error = ParseSize(text, c.defaultUnit, size, &length);
        EXPECT_TRUE(error) << U8(c.text);
        EXPECT_EQ(error.GetCode(), kSizeParseCode);
        EXPECT_EQ(size, 0) << U8(c.text);
        EXPECT_EQ(length, -7) << U8(c.text);
    }
}

TEST(SizeFormatTest, PercentOfATotal) {
    double size = -1;
    int32_t length = -1;
    ASSERT_FALSE(ParseSizeOrPercent(u"25%", 2000, 0, size, &length));
    EXPECT_EQ(size, 500);
    EXPECT_EQ(length, 3);
    ASSERT_FALSE(ParseSizeOrPercent(u"50%", 10 * kGiB, 0, size, &length));
    EXPECT_EQ(size, 5 * kGiB);
    // A zero percentage counts as none: the size parser reads the text.
    ASSERT_FALSE(ParseSizeOrPercent(u"0%", 2000, 0, size, &length));
    EXPECT_EQ(size, 0);
    EXPECT_EQ(length, 1);
    ASSERT_FALSE(ParseSizeOrPercent(u"3 GB", 2000, 0, size, &length));
    EXPECT_EQ(size, 3 * kGiB);
    EXPECT_TRUE(ParseSizeOrPercent(u"10 x G", 2000, 0, size, &length));
    EXPECT_EQ(size, 0);
}

// What the format writes, both parsers read back (to the precision written).
TEST(SizeFormatTest, FormattedSizesParseBack) {
    std::unique_ptr<SizeFormat> format(SizeFormat::Create());
    for (double value : {1536.0, 1.5 * kGiB, 10 * kGiB, 123.4 * kMiB, 2 * kTiB, 640 * kKiB}) {
        icu::UnicodeString text;
        format->Format(text, value, 5, -1);
        double classSize = 0, processSize = 0;
        ASSERT_FALSE(format->Parse(text, classSize, nullptr)) << U8(text);
        ASSERT_FALSE(ParseSize(text, 0, processSize, nullptr)) << U8(text);
        EXPECT_NEAR(classSize, value, value * 0.001) << U8(text);
        EXPECT_EQ(processSize, classSize) << U8(text);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Processor
