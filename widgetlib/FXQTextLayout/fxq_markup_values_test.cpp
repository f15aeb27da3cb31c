// Colours, lengths and booleans of page markup, against the C library's strtoul and Python's
// int(s, 16); and the table of message names behind "tag".
#include "widgetlib/FXQTextLayout/fxq_markup_values.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/catalog/message_catalog.h"
#include "common/util/message_names.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/testing/oracle.h"
#include "widgetlib/FXQTextLayout/testing/page_dump.h"

namespace {
namespace CORVALEN_UNIT {

TEST(FXQMarkupValues, LengthsOfTheEdgeCases) {
    struct Case {
        const char* text;
        uint32_t value;
        uint32_t unit;
    };
    const Case cases[] = {
        {"10", 10, 0},      {"010", 8, 0},        {"08", 0, 0},    {"0x10", 16, 0},
        {"4px", 4, 0x8000}, {"12pt", 12, 0x4000}, {"", 0, 0},      {"100%", 100, 0},
        {"  7", 7, 0},      {"abc", 0, 0},        {"0X1f", 31, 0}, {"9\xc4\x80", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        uint32_t unit = 0;
        EXPECT_EQ(fxqParseLength(testApp(), utf16(c.text), &unit), c.value);
        EXPECT_EQ(unit, c.unit);
    }
}

TEST(FXQMarkupValues, LengthsAgreeWithStrtoulWhereTheyFit) {
    std::mt19937 random(104);
    const std::string alphabet = "0123456789abcdefxX +-px%t";
    for (int n = 0; n < 4000; ++n) {
        std::string text;
        const int length = static_cast<int>(random() % 12);
        for (int i = 0; i < length; ++i) {
            text.push_back(alphabet[random() % alphabet.size()]);
        }
        errno = 0;
        char* end = nullptr;
        const unsigned long expected = std::strtoul(text.c_str(), &end, 0);
        // A sign and values beyond 32 bits are the C library's own business.
        if (errno != 0 || expected > 0xFFFFFFFFul ||
            text.find_first_of("+-") != std::string::npos) {
            continue;
        }
        SCOPED_TRACE(text);
        EXPECT_EQ(fxqParseLength(nullptr, utf16(text), nullptr), expected);
    }
}

TEST(FXQMarkupValues, HexColoursAgreeWithPython) {
    std::mt19937 random(7);
    const std::string digits = "0123456789abcdefABCDEF";
    std::vector<std::string> values;
    std::ostringstream script;
    script << "import sys\nfor s in sys.stdin.read().split():\n"
              "    print(int(s[1:] if s[0] == '#' else s[2:], 16))\n";
    std::string input;
    for (int n = 0; n < 200; ++n) {
        std::string digitsText;
        for (int i = 0; i < 6; ++i) {
            digitsText.push_back(digits[random() % digits.size()]);
        }
        values.push_back((n % 2 ? "#" : "0x") + digitsText);
        input += values.back() + "\n";
    }
    const std::vector<std::string> numbers =
        ToolkitTesting::OracleLines({"python3", "-c", script.str()}, input);
    ASSERT_EQ(numbers.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(values[i]);
        const uint32_t n = static_cast<uint32_t>(std::stoul(numbers[i]));
        uint32_t expected;
        if (values[i][0] == '#') {
            // RRGGBB into the toolkit's layout: red in the low byte.
            expected = 0xFF000000u | (n & 0xFF) << 16 | (n & 0xFF00) | (n >> 16 & 0xFF);
        } else {
            expected = 0xFF000000u | n;
        }
        EXPECT_EQ(fxqColorValue(testApp(), utf16(values[i])), expected);
    }
}

TEST(FXQMarkupValues, ColoursOfTheEdgeCases) {
    struct Case {
        const char* text;
        uint32_t value;
    };
    const Case cases[] = {
        {"#FFFFFF", 0xFFFFFFFF}, {"#ffffff", 0xFFFFFFFF},  {"#FFF", 0},
        {"#6375D6", 0xFFD67563}, {"0x00ff00", 0xFF00FF00}, {"0x0000ff", 0xFF0000FF},
        {"0X0000ff", 0},         {"0x00ff0000", 0},        {"navyblue", 0},
        {"#12G456", 0xFF120000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fxqColorValue(testApp(), utf16(c.text)), c.value);
    }
}

TEST(FXQMarkupValues, ResourceNamesStayShared) {
    FXApp* app = testApp();
    const FXColor before = app->getBaseColor();
    FXResourceRef shared;
    ASSERT_TRUE(fxqParseColor(app, FXString(u"basecolor"), shared));
    EXPECT_EQ(shared.color(), before);
    const uint32_t copied = fxqColorValue(app, FXString(u"basecolor"));
    app->setColor(0, 0xFF123456);
    EXPECT_EQ(shared.color(), 0xFF123456u);
    EXPECT_EQ(copied, before);
    app->setColor(0, before);
    FXResourceRef untouched(0x55);
    EXPECT_FALSE(fxqParseColor(app, FXString(u"#FFFFFF"), untouched, true));
    EXPECT_EQ(untouched.color(), 0x55u);
}

TEST(FXQMarkupValues, Booleans) {
    for (const char* yes : {"true", "1", "7", "0x1"}) {
        EXPECT_TRUE(fxqParseBool(utf16(yes))) << yes;
    }
    for (const char* no : {"false", "0", "yes", "", "TRUE"}) {
        EXPECT_FALSE(fxqParseBool(utf16(no))) << no;
    }
}

TEST(FXQMarkupValues, NameTableIsInByteOrderAndEachNameGivesItsMessage) {
    std::string names;
    for (int i = 0; i < Common::message_name_count(); ++i) {
        names += std::string(Common::message_name_at(i, nullptr)) + "\n";
    }
    EXPECT_EQ(ToolkitTesting::RunOracle({"env", "LC_ALL=C", "sort"}, names), names);
    EXPECT_EQ(Common::message_name_count(), 34);
    for (int i = 0; i < Common::message_name_count(); ++i) {
        int number = -1;
        const char* name = Common::message_name_at(i, &number);
        SCOPED_TRACE(name);
        EXPECT_EQ(number, i < 8 ? i : i + 1);
        PageFixture page;
        page.layout.setText(utf16(std::string("<tag map=") + name + "/>"));
        const FXString expected(catalog_message(static_cast<uint32_t>(number)));
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(utf8(page.layout.flatText()), utf8(expected));
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
