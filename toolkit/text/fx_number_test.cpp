// Number texts: based parses against the C library's strtol and strtoul with 32-bit limits,
// parses without a base against strtod, and formatting under the pinned en_US locale.
#include "toolkit/text/fx_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "toolkit/testing/number_models.h"
#include "toolkit/testing/string_access.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::S;
using ToolkitTesting::SignedModel;
using ToolkitTesting::U8;
using ToolkitTesting::UnsignedModel;

// Feeds short texts and numbers to the conversions and checks each result against a second source
// or a written constant. The parses with a base are swept over every pairing of text and base and
// compared with the two model functions, then pinned by hand-picked cases. The parses without a
// base are checked by round trips through FXStringVal, by clamping cases and against strtod. Where
// a test reuses ok, it is usually set to the wrong answer before the call, so that a parse which
// leaves it untouched is noticed.
TEST(FXIntVal, BasedParsesAgreeWithStrtolAndStrtoul) {
    for (const char* text : ToolkitTesting::kBasedParseTexts) {
        for (int base : {0, 2, 8, 10, 16}) {
            bool expectedOk = false;
            // Starts as true, so when the model expects false the parse has to write it.
            bool ok = !expectedOk;
            const int32_t expected = SignedModel(text, base, expectedOk);
            EXPECT_EQ(FXIntVal(S(text), base, &ok), expected) << '"' << text << "\" base " << base;
            EXPECT_EQ(ok, expectedOk) << '"' << text << "\" base " << base;
            const uint32_t expectedUnsigned = UnsignedModel(text, base, expectedOk);
            // Set against the unsigned model's answer, which may differ from the signed one.
            ok = !expectedOk;
            EXPECT_EQ(FXUIntVal(S(text), base, &ok), expectedUnsigned)
                << '"' << text << "\" base " << base;
            EXPECT_EQ(ok, expectedOk) << '"' << text << "\" base " << base;
            // Leaving out ok must not change the value.
            EXPECT_EQ(FXIntVal(S(text), base), expected);
        }
    }
}

TEST(FXIntVal, BasedParseCases) {
    bool ok = false;
    EXPECT_EQ(FXIntVal(S("0x1F"), 0, &ok), 31);
    EXPECT_TRUE(ok);
    // The digits before the "a" still count; only ok tells that the text was not used up.
    EXPECT_EQ(FXIntVal(S("12a"), 0, &ok), 12);
    EXPECT_FALSE(ok);
    ok = true;
    // The space is dropped before converting, so the value is 12, but two converted units against
    // a length of three leave ok false.
    EXPECT_EQ(FXIntVal(S(" 12"), 0, &ok), 12);
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_EQ(FXIntVal(S("1 2"), 10, &ok), 12);  // white space inside is dropped too
    EXPECT_FALSE(ok);
    ok = true;
    // The whole text is refused, not cut at the wide unit: the leading "12" does not survive.
    EXPECT_EQ(FXIntVal(S("12\u20AC"), 0, &ok), 0);  // a unit of 256 or more
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_EQ(FXUIntVal(S("\u01005"), 10, &ok), 0u);
    EXPECT_FALSE(ok);
    ok = true;
    // Nothing is left unused in an empty text, yet ok must be false because nothing was converted.
    EXPECT_EQ(FXIntVal(FXString(), 10, &ok), 0);
    EXPECT_FALSE(ok);
    // The literal is in two pieces because "\03" would be read as one octal escape; the count of 4
    // keeps the units from the NUL on.
    EXPECT_EQ(FXIntVal(FXString(u"12\0"
                                u"3",
                                4),
                       10, &ok),
              12);  // the C text ends at the 0
    EXPECT_FALSE(ok);
    // strtoul negates within the unsigned type, so "-1" is a full conversion to 4294967295; the
    // parse without a base clamps the same text to 0.
    EXPECT_EQ(FXUIntVal(S("-1"), 10, &ok), 4294967295u);
    EXPECT_TRUE(ok);
    EXPECT_EQ(FXIntVal(S("3000000000"), 10), INT32_MAX);
    // Bases the C library refuses convert nothing; 36 is its largest.
    for (int base : {1, 37, -1}) {
        ok = true;
        EXPECT_EQ(FXIntVal(S("12"), base, &ok), 0) << base;
        EXPECT_FALSE(ok) << base;
        ok = true;
        EXPECT_EQ(FXUIntVal(S("12"), base, &ok), 0u) << base;
        EXPECT_FALSE(ok) << base;
    }
    EXPECT_EQ(FXIntVal(S("z"), 36, &ok), 35);
    EXPECT_TRUE(ok);
}

TEST(FXStringVal, IntegersInBases) {
    struct Case {
        FXString text;
        const char* expected;
    };
    // Worked values: 35 is 5 * 7 + 0, hence "50" in base 7; -5 has the bits of 4294967291, hence
    // 32 binary digits ending in 011. Bases 1 and 17 lie just outside the accepted range and fall
    // back to 10.
    const Case cases[] = {
        {FXStringVal(4294967295u, 10), "4,294,967,295"},
        {FXStringVal(4294967295u, 16), "FFFFFFFF"},
        {FXStringVal(255u, 2), "11111111"},
        {FXStringVal(0u, 2), "0"},
        {FXStringVal(0u, 16), "0"},
        {FXStringVal(0u, 10), "0"},
        {FXStringVal(1234u), "1,234"},
        {FXStringVal(8u, 8), "10"},
        {FXStringVal(35u, 7), "50"},
        {FXStringVal(-1, 16), "FFFFFFFF"},
        {FXStringVal(-1234, 10), "-1,234"},
        {FXStringVal(-5, 2), "11111111111111111111111111111011"},
        {FXStringVal(INT32_MIN), "-2,147,483,648"},
        {FXStringVal(42, 1), "42"},
        {FXStringVal(42u, 17), "42"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(U8(c.text), c.expected);
    }
}

TEST(FXIntVal, ParsesWithoutABaseUseTheLocalesNumbers) {
    ASSERT_NE(fxnumberformat(), nullptr);
    EXPECT_EQ(fxnumberformat(), fxnumberformat());
    // The text in between is "1,234", so the round trip works only if the parse accepts the
    // grouping that the formatter writes.
    EXPECT_EQ(FXIntVal(FXStringVal(1234)), 1234);
    EXPECT_EQ(FXUIntVal(FXStringVal(4294967295u)), 4294967295u);
    EXPECT_EQ(FXIntVal(S("7")), 7);
    EXPECT_EQ(FXIntVal(S("2.5")), 2);
    // Tells cutting toward zero from rounding down, which would give -3.
    EXPECT_EQ(FXIntVal(S("-2.5")), -2);
    EXPECT_EQ(FXIntVal(S("1,234,567 apples")), 1234567);
    EXPECT_EQ(FXIntVal(S("abc")), 0);
    EXPECT_EQ(FXIntVal(FXString()), 0);
    EXPECT_DOUBLE_EQ(FXDoubleVal(S("3")), 3.0);
    EXPECT_DOUBLE_EQ(FXDoubleVal(S("1,234.5")), 1234.5);
    EXPECT_FLOAT_EQ(FXFloatVal(S("0.25")), 0.25f);
}

// Outside its type a number is clamped, as a 32-bit C library did, instead of being cast.
TEST(FXIntVal, ParsedNumbersOutsideTheirTypeAreClamped) {
    EXPECT_EQ(FXIntVal(S("1e20")), INT32_MAX);
    EXPECT_EQ(FXIntVal(S("-1e20")), INT32_MIN);
    // One past the largest value; a double holds it exactly, so the clamp decides the result and
    // not rounding.
    EXPECT_EQ(FXIntVal(S("2147483648")), INT32_MAX);
    EXPECT_EQ(FXIntVal(S("-2147483649")), INT32_MIN);
    EXPECT_EQ(FXIntVal(S("99999999999999999999")), INT32_MAX);
    EXPECT_EQ(FXUIntVal(S("1e20")), UINT32_MAX);
    EXPECT_EQ(FXUIntVal(S("4294967296")), UINT32_MAX);
    EXPECT_EQ(FXUIntVal(S("-1")), 0u);
    EXPECT_EQ(FXUIntVal(S("-0.5")), 0u);
    EXPECT_EQ(FXIntVal(S("NaN")), 0);
    EXPECT_EQ(FXUIntVal(S("NaN")), 0u);
    EXPECT_EQ(FXIntVal(S("\u221E")), INT32_MAX);
    EXPECT_EQ(FXIntVal(S("-\u221E")), INT32_MIN);
    // 1e300 fits a double but not a float. isinf ignores the sign, so the next two checks cover
    // it.
    EXPECT_TRUE(std::isinf(FXFloatVal(S("1e300"))));
    EXPECT_GT(FXFloatVal(S("1e300")), 0);
    EXPECT_LT(FXFloatVal(S("-1e300")), 0);
    EXPECT_TRUE(std::isnan(FXDoubleVal(S("NaN"))));
}

TEST(FXDoubleVal, AgreesWithStrtodOnTextsWithoutGrouping) {
    // No text has a comma, since strtod would stop there while the locale's format reads on.
    const char* texts[] = {"3",   "-2.5",   "0.125",    "12abc",
                           "1e5", "1.5E-3", "-0",       ".5",
                           "-.5", "1e308",  "2.5e-300", "123456789012345678",
                           "0.1", "007",    "1.",       "3.14159265358979",
                           "42x1"};
    for (const char* text : texts) {
        const double expected = std::strtod(text, nullptr);
        EXPECT_DOUBLE_EQ(FXDoubleVal(S(text)), expected) << text;
        EXPECT_FLOAT_EQ(FXFloatVal(S(text)), static_cast<float>(expected)) << text;
        // Casting a double outside the int32_t range is undefined, so texts such as "1e308" skip
        // the integer check.
        if (std::fabs(expected) < 2e9) {
            EXPECT_EQ(FXIntVal(S(text)), static_cast<int32_t>(expected)) << text;
        }
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
