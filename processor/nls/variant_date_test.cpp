// Dates of variants written as text and read back from the texts of every date style.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "processor/nls/variant_convert.h"
#include "processor/testing/gnu_date.h"
#include "processor/variant/variant_error.h"

namespace Processor {
namespace {
namespace CORVALEN_UNIT {

using V = Variant;

std::string Utf8(const icu::UnicodeString& text) {
    return Testing::DateUtf8(text);
}

std::string GnuDate(long long seconds, const char* format) {
    return Testing::GnuDate("UTC", seconds, format);
}

TEST(VariantDateTest, DatesAsTextAgreeWithGnuDate) {
    for (long long seconds : {86400ll, 951782400ll + 3723, 1625140800ll, 2147483647ll}) {
        const V text = V::Convert(V(V::Date{seconds * 1000.0}), V::TString);
        EXPECT_EQ(Utf8(text.GetString()), GnuDate(seconds, "%-m/%-d/%y, %-I:%M:%S %p"));
        // Read back: the same date.
        EXPECT_EQ(ConvertToDate(text), seconds * 1000.0) << Utf8(text.GetString());
    }
    EXPECT_TRUE(V::Convert(V(V::Date{0.0}), V::TString).GetString().isEmpty());
    EXPECT_EQ(ConvertToDate(V(std::string("1970-01-02 0:00:00 UNC"))), 86400000.0);
}

TEST(VariantDateTest, TextsOfEveryStyle) {
    const struct {
        const char16_t* text;
        double date;
    } cases[] = {
        {u"1970-01-02 0:00:00 UNC", 86400000.0},
        {u"2000-02-29 1:02:03 UNC", 951782400000.0 + 3723000.0},
        {u"1/2/70, 12:00:00\u202FAM", 86400000.0},
        {u"1/2/70, 12:00:00 AM", 86400000.0},
        {u"Jan 2, 1970, 1:00:00 AM", 90000000.0},
        {u"January 2, 1970 at 1:00:00 PM", 133200000.0},
        {u"Friday, January 2, 1970 at 12:00:01 AM", 86401000.0},
    };
    for (const auto& c : cases) {
        double date = -1;
        try {
            date = ConvertToDate(V(c.text));
        } catch (const Common::Error& error) {
            ADD_FAILURE() << Utf8(icu::UnicodeString(c.text)) << ": "
                          << std::string(error.GetMessage().begin(), error.GetMessage().end());
            continue;
        }
        EXPECT_EQ(date, c.date) << Utf8(icu::UnicodeString(c.text));
        EXPECT_EQ(V::Convert(V(c.text), V::TDate).GetDate(), c.date);
    }
}

TEST(VariantDateTest, TextThatIsNoDateFails) {
    for (const char16_t* text : {u"", u"yesterday", u"13/45/70", u"1970-01-02"}) {
        try {
            (void)ConvertToDate(V(text));
            ADD_FAILURE() << Utf8(icu::UnicodeString(text)) << " converted";
        } catch (const V::Error& error) {
            EXPECT_EQ(error.GetCode(), kVariantConvertCode);
            const std::u16string expected =
                u"Failed to convert from TString(\"" + std::u16string(text) + u"\") to TDate.";
            EXPECT_EQ(error.GetMessage(), expected);
        }
    }
    // An identifier is named as a text.
    try {
        (void)ConvertToDate(V(std::string("never")));
        ADD_FAILURE() << "converted";
    } catch (const V::Error& error) {
        EXPECT_EQ(error.GetMessage(), u"Failed to convert from TString(\"never\") to TDate.");
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Processor
