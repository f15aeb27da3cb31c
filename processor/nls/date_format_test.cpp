/*
 * Checks date formatting, parsing, the date subformat and the date field getters and setters
 * against texts from GnuDate and hand-computed values. Dates are doubles in milliseconds and
 * travel by pointer, so the tests look at the stored value as well as the returned text or code.
 * ICU's default time zone is shared state: tests without a ZoneScope count on it being UTC, and a
 * ZoneScope must be in place before the code that depends on its zone runs. Expected month and
 * weekday names are English, so the default locale matters too.
 */
#include "processor/nls/date_format.h"

#include <gtest/gtest.h>
#include <unicode/calendar.h>
#include <unicode/timezone.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "processor/nls/date_fields.h"
#include "processor/nls/message_format.h"
#include "processor/testing/gnu_date.h"

namespace Processor {
namespace {
namespace CORVALEN_UNIT {

using V = Variant;
using Testing::GnuDate;

std::string Utf8(const icu::UnicodeString& text) {
    return Testing::DateUtf8(text);
}

// The default ICU zone for the length of a test; UTC again afterwards.
class ZoneScope {
public:
    // adoptDefault takes ownership of the new zone, so nothing is deleted here. The object must be
    // a named local: a temporary would put UTC back at the end of its own statement.
    explicit ZoneScope(const char16_t* id) {
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(id));
    }
    // Sets UTC rather than the zone that was there before, so an inner scope that ends would leave
    // an outer one running in UTC.
    ~ZoneScope() { icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(u"UTC")); }
};

// One kind and style with the GnuDate pattern that must yield the same text.
struct StyleCase {
    int32_t kind;
    int32_t style;
    const char* gnu;
};

// The short date-and-time rows still expect seconds, because the time part is in the medium style
// whatever the date style is. The last two rows, styles 9 and -1, lie outside 0 to 4 and must read
// like short.
const StyleCase kStyles[] = {
    {kDateAndTime, kDateStyleShort, "%-m/%-d/%y, %-I:%M:%S %p"},
    {kDateAndTime, kDateStyleMedium, "%b %-d, %Y, %-I:%M:%S %p"},
    {kDateAndTime, kDateStyleLong, "%B %-d, %Y at %-I:%M:%S %p"},
    {kDateAndTime, kDateStyleFull, "%A, %B %-d, %Y at %-I:%M:%S %p"},
    {kDateOnly, kDateStyleShort, "%-m/%-d/%y"},
    {kDateOnly, kDateStyleFull, "%A, %B %-d, %Y"},
    {kTimeOnly, kDateStyleMedium, "%-I:%M:%S %p"},
    {kDateAndTime, 9, "%-m/%-d/%y, %-I:%M:%S %p"},
    {kDateAndTime, -1, "%-m/%-d/%y, %-I:%M:%S %p"},
};

// In seconds: the epoch, one day later, the leap day 2000-02-29, a summer and a winter noon of
// 2021, the largest signed 32-bit value (in 2038) and 1969-01-01, which is negative. Summer and
// winter are both needed for the zone tests below.
const long long kInstants[] = {0,          86400,      951782400,   1625140800,
                               1610712000, 2147483647, -86400 * 365};

TEST(DateFormatTest, StylesAgreeWithGnuDateInUtc) {
    for (const StyleCase& c : kStyles) {
        DateFormatICU format(c.kind, c.style);
        for (long long seconds : kInstants) {
            icu::UnicodeString out;
            // Set afresh for each instant because Format stores the written date back through the
            // pointer.
            double date = seconds * 1000.0;
            EXPECT_GT(format.Format(out, &date), 0);
            EXPECT_EQ(date, seconds * 1000.0) << "the date is written unchanged";
            EXPECT_EQ(Utf8(out), GnuDate("UTC", seconds, c.gnu)) << c.gnu << " " << seconds;
        }
    }
}

TEST(DateFormatTest, FixedStyleIsUtcInAnyZone) {
    // A zone hours away from UTC, so a fixed style that followed the default zone would show
    // another hour and, for the midnight instants, another day.
    const ZoneScope zone(u"America/New_York");
    for (long long seconds : kInstants) {
        double date = seconds * 1000.0;
        icu::UnicodeString out;
        DateFormatICU(kDateAndTime, kDateStyleFixed).Format(out, &date);
        EXPECT_EQ(Utf8(out), GnuDate("UTC", seconds, "%Y-%m-%d %-H:%M:%S UNC")) << seconds;
        icu::UnicodeString day;
        DateFormatICU(kDateOnly, kDateStyleFixed).Format(day, &date);
        EXPECT_EQ(Utf8(day), GnuDate("UTC", seconds, "%Y-%m-%d")) << seconds;
    }
    double zero = 0;
    icu::UnicodeString out;
    // The pattern's single H does not pad, so midnight is "0:00:00" and not "00:00:00".
    DateFormatICU(kDateAndTime, kDateStyleFixed).Format(out, &zero);
    EXPECT_EQ(Utf8(out), "1970-01-01 0:00:00 UNC");
}

TEST(DateFormatTest, ZonesWithDaylightSavingShowTheirLocalTime) {
    // Summer and winter dates in zones with daylight saving: the text is the zone's local time
    // as GNU date shows it, with nothing added for daylight saving on top.
    for (const char* zone : {"America/New_York", "Europe/Berlin", "Australia/Sydney"}) {
        // The temporary string lives until the whole declaration is done, so its buffer is still
        // valid while ZoneScope creates the zone from it.
        const ZoneScope scope(icu::UnicodeString(zone, -1, US_INV).getTerminatedBuffer());
        // Made after the scope, because an ICU format picks up the default zone when it is
        // created.
        DateFormatICU format(kDateAndTime, kDateStyleShort);
        for (long long seconds : kInstants) {
            double date = seconds * 1000.0;
            icu::UnicodeString out;
            format.Format(out, &date);
            EXPECT_EQ(Utf8(out), GnuDate(zone, seconds, "%-m/%-d/%y, %-I:%M:%S %p"))
                << zone << " " << seconds;
            double back = 0;
            // The short style has a two-digit year. By default ICU places it between 80 years
            // before and 20 years after the present, which turns "69" into 1969 and "38" into
            // 2038.
            ASSERT_EQ(format.Parse(out, &back), 0) << Utf8(out);
            EXPECT_EQ(back, seconds * 1000.0) << zone << " " << Utf8(out);
        }
    }
}

TEST(DateFormatTest, FormatAndParseBackGiveTheDate) {
    // 2021-07-01 12:00:37 UTC. The 37 seconds show that the time part survives in each style; a
    // fraction of a second would be lost, since no style writes one.
    const double date = 1625140800000.0 + 37000.0;
    for (int32_t style = 0; style <= kDateStyleFixed; ++style) {
        DateFormatICU format(kDateAndTime, style);
        double written = date;
        icu::UnicodeString out;
        format.Format(out, &written);
        double back = 0;
        ASSERT_EQ(format.Parse(out, &back), 0) << Utf8(out);
        EXPECT_EQ(back, date) << Utf8(out);
        int32_t seconds = 0;
        ASSERT_EQ(format.ParseSeconds(out, &seconds), 0);
        EXPECT_EQ(seconds, 1625140837);
    }
}

TEST(DateFormatTest, DateOnlyAndTimeOnlyTextsUseTheCurrentDay) {
    const double now = icu::Calendar::getNow();
    // Midnight in UTC, which is the local midnight only because the default zone is UTC here.
    const double midnight = now - std::fmod(now, 86400000.0);
    double date = 0;
    ASSERT_EQ(DateFormatICU(kDateOnly, kDateStyleShort).Parse(u"1/2/70", &date), 0);
    // 1970-01-02 at the current time of day (seconds, without milliseconds).
    const double timeOfDay = now - midnight;
    // January 2 starts at 86400000 ms. The 2000 ms of tolerance cover the milliseconds that Parse
    // drops and the time that passes between getNow and Parse.
    EXPECT_NEAR(date, 86400000.0 + timeOfDay, 2000.0);
    EXPECT_EQ(std::fmod(date, 1000.0), 0.0);

    ASSERT_EQ(DateFormatICU(kTimeOnly, kDateStyleMedium).Parse(u"3:04:05 PM", &date), 0);
    // 3:04:05 PM is 54245 seconds after midnight. The comparison can be exact because the text
    // gives the whole time of day and only the day comes from the clock.
    EXPECT_EQ(date, midnight + (15 * 3600 + 4 * 60 + 5) * 1000.0);

    EXPECT_NE(DateFormatICU(kDateAndTime, kDateStyleShort).Parse(u"no date", &date), 0);
    EXPECT_EQ(date, midnight + (15 * 3600 + 4 * 60 + 5) * 1000.0) << "left as it was";
}

TEST(DateFormatTest, BufferForms) {
    DateFormatICU format(kDateAndTime, kDateStyleFixed);
    char16_t buffer[32];
    // The text in the buffer has no terminator, so the returned length is needed to build the
    // string.
    const int32_t length = format.FormatSecondsToBuffer(buffer, 32, 86400);
    EXPECT_EQ(std::u16string(buffer, static_cast<size_t>(length)), u"1970-01-02 0:00:00 UNC");
    char16_t small[4] = {u'#', u'#', u'#', u'#'};
    double date = 0;
    // Only 3 code units fit, yet the full length 22 comes back, which lets a caller notice the
    // cut. The fourth element keeps its '#', showing that nothing is written past the capacity.
    EXPECT_EQ(format.FormatToBuffer(small, 3, &date), 22);
    EXPECT_EQ(std::u16string(small, 4), u"197#");
    icu::UnicodeString out(u"at ");
    // The result counts the text already in `out`: 3 for "at " plus 22 for the date.
    EXPECT_EQ(format.FormatSeconds(out, 0), 25);
}

TEST(DateFormatTest, DaylightSavingAmount) {
    // Relies on UTC being the default zone at this point, so it has to come before the ZoneScope.
    EXPECT_EQ(DaylightSavingAmount(), 0.0);
    const ZoneScope zone(u"America/New_York");
    EXPECT_EQ(DaylightSavingAmount(), 3600000.0);
}

TEST(DateSubformatTest, ArgumentsAndStyles) {
    struct Case {
        const char16_t* pattern;
        V argument;
        const char* expected;
    };
    // The argument's type decides the unit: 32-bit integers are seconds, while 64-bit integers and
    // doubles are milliseconds, so 86400 and 86400000ll are the same day. 0xFFFFFFFFu counts as -1
    // second and lands in 1969, not in 2106. Style names must match exactly: " full" with its
    // blank falls back to short. A text passes through unchanged, and a bool is no date.
    const Case cases[] = {
        {u"{0,date_time}", V(V::Date{0.0}), "1/1/70, 12:00:00 AM"},
        {u"{0,date_time,full}", V(V::Date{0.0}), "Thursday, January 1, 1970 at 12:00:00 AM"},
        {u"{0,date_time, full}", V(V::Date{0.0}), "1/1/70, 12:00:00 AM"},
        {u"{0,date,long}", V(86400000.0), "January 2, 1970"},
        {u"{0,date}", V(86400), "1/2/70"},
        {u"{0,date}", V(86400u), "1/2/70"},
        {u"{0,date}", V(0xFFFFFFFFu), "12/31/69"},
        {u"{0,date}", V(86400000ll), "1/2/70"},
        {u"{0,date}", V(86400000ull), "1/2/70"},
        {u"{0,time,medium}", V(V::Date{3723000.0}), "1:02:03 AM"},
        {u"{0,date}", V(true), "<invalid date>"},
        {u"{0,date}", V(u"someday"), "someday"},
        {u"{0}", V(V::Date{86400000.0}), "1/2/70, 12:00:00 AM"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8(FormatMessage(String(c.pattern), c.argument)), c.expected)
            << Utf8(icu::UnicodeString(c.pattern));
    }
    // The kept format changes with the style.
    const V date(V::Date{0.0});
    // Going back to medium in the third item shows that the long format from the second is not
    // used again.
    EXPECT_EQ(Utf8(FormatMessage(String(u"{0,date,medium}|{0,date,long}|{0,date,medium}"), date)),
              "Jan 1, 1970|January 1, 1970|Jan 1, 1970");
}

TEST(DateFieldsTest, GettersAndSetters) {
    double date = 951782400000.0 + 13 * 3600000.0 + 14 * 60000.0 + 15000.0;  // 2000-02-29
    EXPECT_EQ(DateGetYear(&date), 2000);
    icu::UnicodeString name;
    EXPECT_EQ(DateGetMonth(&date, &name), 2);
    EXPECT_EQ(Utf8(name), "February");
    int32_t weekday = 0;
    icu::UnicodeString weekdayName;
    EXPECT_EQ(DateGetDay(&date, &weekday, &weekdayName), 29);
    // Weekdays count from Sunday as 1, so Tuesday is 3.
    EXPECT_EQ(weekday, 3);
    EXPECT_EQ(Utf8(weekdayName), "Tuesday");
    EXPECT_EQ(DateGetHour(&date), 13);
    EXPECT_EQ(DateGetMinute(&date), 14);
    EXPECT_EQ(DateGetSecond(&date), 15);
    EXPECT_EQ(DateFirstWeekdayOffset(), 0);

    const double start = date;
    // February 2000 has 29 days, so 30 is refused by the month's length, while 32 and 0 fit no
    // month. None of the refused calls may alter the date, which the comparison with `start`
    // checks.
    EXPECT_FALSE(DateSetDay(&date, 30));
    EXPECT_FALSE(DateSetDay(&date, 32));
    EXPECT_FALSE(DateSetDay(&date, 0));
    EXPECT_FALSE(DateSetHour(&date, 24));
    EXPECT_FALSE(DateSetMinute(&date, 60));
    EXPECT_FALSE(DateSetSecond(&date, -1));
    EXPECT_FALSE(DateSetMonth(&date, 0));
    EXPECT_FALSE(DateSetMonth(&date, 13));
    EXPECT_EQ(date, start);
    // Only the month setter asks for the day to exist: February 29 of 2001 is March 1.
    EXPECT_TRUE(DateSetYear(&date, 2001));
    EXPECT_EQ(DateGetMonth(&date), 3);
    EXPECT_EQ(DateGetDay(&date), 1);
}

TEST(DateFieldsTest, SettersChangeTheDate) {
    double date = 2592000000.0;  // 1970-01-31 00:00 UTC
    // There is no February 31, so the setter refuses and leaves the date alone; March has 31 days
    // and is accepted.
    EXPECT_FALSE(DateSetMonth(&date, 2));
    EXPECT_EQ(date, 2592000000.0);
    EXPECT_TRUE(DateSetMonth(&date, 3));
    EXPECT_EQ(DateGetMonth(&date), 3);
    EXPECT_EQ(DateGetDay(&date), 31);
    // Each setter changes one field and keeps the others, so the calls add up to 1999-03-01
    // 05:06:07.
    EXPECT_TRUE(DateSetDay(&date, 1));
    EXPECT_TRUE(DateSetHour(&date, 5));
    EXPECT_TRUE(DateSetMinute(&date, 6));
    EXPECT_TRUE(DateSetSecond(&date, 7));
    EXPECT_TRUE(DateSetYear(&date, 1999));
    EXPECT_EQ(Utf8(FormatMessage(String(u"{0,date_time}"), V(V::Date{date}))),
              "3/1/99, 5:06:07 AM");
    EXPECT_TRUE(DateSetMonthByName(&date, u"December"));
    EXPECT_EQ(DateGetMonth(&date), 12);
    EXPECT_FALSE(DateSetMonthByName(&date, u"Smarch"));
    EXPECT_EQ(DateGetMonth(&date), 12);
}

TEST(DateFieldsTest, HourIsTheShownHourInZonesWithDaylightSaving) {
    const ZoneScope zone(u"Europe/Berlin");
    double date = 1625140800000.0;  // 2021-07-01 12:00 UTC, 14:00 in Berlin
    EXPECT_EQ(DateGetHour(&date), 14);
    EXPECT_TRUE(DateSetHour(&date, 9));
    EXPECT_EQ(DateGetHour(&date), 9);
    // Going from 14:00 to 9:00 in Berlin moves the instant back five hours, from 12:00 to 07:00
    // UTC.
    EXPECT_EQ(date, 1625140800000.0 - 5 * 3600000.0);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Processor
