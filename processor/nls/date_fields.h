// Fields of a date (milliseconds since 1970 UTC) in a calendar of the default time zone and
// locale. The getters answer -1 on error; the setters refuse values outside the field's range
// (or beyond its actual maximum for the date), answering false and leaving the date as it was,
// else they store the changed date and answer true.
#pragma once

#include <unicode/unistr.h>

#include <cstdint>

namespace Processor {

[[nodiscard]] int32_t DateGetYear(const double* date);
// The month 1 to 12, and its name in the locale when `name` is given.
[[nodiscard]] int32_t DateGetMonth(const double* date, icu::UnicodeString* name = nullptr);
// The day of the month; the day of the week (1 Sunday to 7 Saturday) and its name when asked.
[[nodiscard]] int32_t DateGetDay(const double* date, int32_t* weekday = nullptr,
                                 icu::UnicodeString* weekdayName = nullptr);
[[nodiscard]] int32_t DateGetHour(const double* date);
[[nodiscard]] int32_t DateGetMinute(const double* date);
[[nodiscard]] int32_t DateGetSecond(const double* date);
// How many columns a calendar that starts its weeks on Sunday is shifted for the locale:
// (8 - the locale's first day of the week) mod 7.
[[nodiscard]] int32_t DateFirstWeekdayOffset();

[[nodiscard]] bool DateSetDay(double* date, int32_t day);      // 1 to 31
[[nodiscard]] bool DateSetMonth(double* date, int32_t month);  // 1 to 13
[[nodiscard]] bool DateSetYear(double* date, int32_t year);
[[nodiscard]] bool DateSetHour(double* date, int32_t hour);      // 0 to 23
[[nodiscard]] bool DateSetMinute(double* date, int32_t minute);  // 0 to 59
[[nodiscard]] bool DateSetSecond(double* date, int32_t second);  // 0 to 59
// Sets the month whose locale name equals the text.
[[nodiscard]] bool DateSetMonthByName(double* date, const icu::UnicodeString& name);

}  // namespace Processor
