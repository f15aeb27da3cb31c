/*
 * Reads and changes single calendar fields of a date that the caller holds as a double of
 * milliseconds. A getter builds a new ICU calendar from the date, asks it for one field and
 * discards it, so no state is kept between calls and a changed default zone or locale counts from
 * the next call. A setter goes through the same calendar, checks the value against that date, and
 * stores the result only after the last ICU call has succeeded.
 */
#include "processor/nls/date_fields.h"

#include <unicode/calendar.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>

#include <memory>

namespace Processor {
namespace {

std::unique_ptr<icu::Calendar> CalendarOf(const double* date) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(status));
    if (U_FAILURE(status) || calendar == nullptr) {
        return nullptr;
    }
    calendar->setTime(*date, status);
    return U_SUCCESS(status) ? std::move(calendar) : nullptr;
}

// The -1 stands for a missing calendar as well as a failed read, so callers treat a negative value
// as an error.
int32_t GetField(const double* date, UCalendarDateFields field) {
    std::unique_ptr<icu::Calendar> calendar = CalendarOf(date);
    if (calendar == nullptr) {
        return -1;
    }
    UErrorCode status = U_ZERO_ERROR;
    const int32_t value = calendar->get(field, status);
    return U_SUCCESS(status) ? value : -1;
}

// The locale's month or weekday name at the index; empty when there is none.
icu::UnicodeString MonthName(int32_t index) {
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(status);
    int32_t count = 0;
    const icu::UnicodeString* months = symbols.getMonths(count);
    if (U_FAILURE(status) || index < 0 || index >= count) {
        return icu::UnicodeString();
    }
    return months[index];
}

// ICU's weekday array is indexed from 1 for Sunday and its entry 0 names no day, hence the lower
// bound of 1.
icu::UnicodeString WeekdayName(int32_t weekday) {
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(status);
    int32_t count = 0;
    const icu::UnicodeString* days = symbols.getWeekdays(count);
    if (U_FAILURE(status) || weekday < 1 || weekday >= count) {
        return icu::UnicodeString();
    }
    return days[weekday];
}

// Sets the field (in ICU's numbering) when it is within the field's actual range for the date,
// without letting it roll into the next larger field.
bool SetField(double* date, UCalendarDateFields field, int32_t value) {
    std::unique_ptr<icu::Calendar> calendar = CalendarOf(date);
    if (calendar == nullptr) {
        return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    // One status serves both range calls and is tested last, so a failure in either ends in a
    // refusal. The limits depend on the date: day 30 is refused for a date in February, though
    // DateSetDay lets it through.
    if (value > calendar->getActualMaximum(field, status) ||
        value < calendar->getActualMinimum(field, status) || U_FAILURE(status)) {
        return false;
    }
    // The other local fields stay as they are while getTime works out the new instant: 10:15 with
    // the hour set to 20 gives 20:15.
    calendar->set(field, value);
    const UDate result = calendar->getTime(status);
    if (U_FAILURE(status)) {
        return false;
    }
    *date = result;
    return true;
}

}  // namespace

// The year is counted in the locale's own calendar: where that is the Buddhist one, Gregorian 2024
// reads as 2567.
int32_t DateGetYear(const double* date) {
    return GetField(date, UCAL_YEAR);
}

int32_t DateGetMonth(const double* date, icu::UnicodeString* name) {
    const int32_t month = GetField(date, UCAL_MONTH);
    if (month < 0) {
        return -1;
    }
    if (name != nullptr) {
        *name = MonthName(month);
    }
    // ICU numbers months from 0, so January is returned as 1.
    return month + 1;
}

// Both fields are read before either output is written, so a failure leaves the caller's variables
// alone.
int32_t DateGetDay(const double* date, int32_t* weekday, icu::UnicodeString* weekdayName) {
    const int32_t day = GetField(date, UCAL_DATE);
    const int32_t dayOfWeek = GetField(date, UCAL_DAY_OF_WEEK);
    if (day < 0 || dayOfWeek < 0) {
        return -1;
    }
    if (weekday != nullptr) {
        *weekday = dayOfWeek;
    }
    if (weekdayName != nullptr) {
        *weekdayName = WeekdayName(dayOfWeek);
    }
    return day;
}

int32_t DateGetHour(const double* date) {
    return GetField(date, UCAL_HOUR_OF_DAY);
}

int32_t DateGetMinute(const double* date) {
    return GetField(date, UCAL_MINUTE);
}

int32_t DateGetSecond(const double* date) {
    return GetField(date, UCAL_SECOND);
}

int32_t DateFirstWeekdayOffset() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(status));
    if (U_FAILURE(status) || calendar == nullptr) {
        return 0;
    }
    const int32_t first = calendar->getFirstDayOfWeek(status);
    // Sunday is 1 in ICU, so a Sunday start gives 7 % 7 = 0, Monday (2) gives 6 and Saturday (7)
    // gives 1. A failure gives 0, the same as a Sunday start.
    return U_SUCCESS(status) ? (8 - first) % 7 : 0;
}

bool DateSetDay(double* date, int32_t day) {
    return day >= 1 && day <= 31 && SetField(date, UCAL_DATE, day);
}

// Thirteen is let through for calendars with a thirteenth month; in a Gregorian year the check
// against the actual maximum refuses it, since 12 > 11.
bool DateSetMonth(double* date, int32_t month) {
    if (month < 1 || month > 13) {
        return false;
    }
    std::unique_ptr<icu::Calendar> calendar = CalendarOf(date);
    if (calendar == nullptr) {
        return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    const int32_t day = calendar->get(UCAL_DATE, status);
    if (month - 1 > calendar->getActualMaximum(UCAL_MONTH, status) || U_FAILURE(status)) {
        return false;
    }
    // The day of the month must exist in the new month.
    calendar->set(UCAL_DATE, 1);
    // The day is already 1 here, because a lenient calendar would turn 31 January moved to
    // February into a day in March. With day 1 the maximum below is that of February, 28 or 29,
    // and 31 is refused.
    calendar->set(UCAL_MONTH, month - 1);
    if (day > calendar->getActualMaximum(UCAL_DATE, status) || U_FAILURE(status)) {
        return false;
    }
    calendar->set(UCAL_DATE, day);
    const UDate result = calendar->getTime(status);
    if (U_FAILURE(status)) {
        return false;
    }
    *date = result;
    return true;
}

bool DateSetYear(double* date, int32_t year) {
    return SetField(date, UCAL_YEAR, year);
}

bool DateSetHour(double* date, int32_t hour) {
    // The hour is the hour of day as it is shown: nothing is taken off for daylight saving.
    return hour >= 0 && hour <= 23 && SetField(date, UCAL_HOUR_OF_DAY, hour);
}

bool DateSetMinute(double* date, int32_t minute) {
    return minute >= 0 && minute <= 59 && SetField(date, UCAL_MINUTE, minute);
}

bool DateSetSecond(double* date, int32_t second) {
    return second >= 0 && second <= 59 && SetField(date, UCAL_SECOND, second);
}

bool DateSetMonthByName(double* date, const icu::UnicodeString& name) {
    // Thirteen indexes cover calendars with an extra month. An index without a name yields an
    // empty string, which is skipped so that an empty `name` matches no month. The comparison is
    // exact, including case.
    for (int32_t month = 0; month < 13; ++month) {
        const icu::UnicodeString monthName = MonthName(month);
        if (!monthName.isEmpty() && monthName == name) {
            return DateSetMonth(date, month + 1);
        }
    }
    return false;
}

}  // namespace Processor
