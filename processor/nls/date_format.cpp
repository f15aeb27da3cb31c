/*
 * Turns dates into text and back through one ICU format, chosen in the constructor from a kind
 * (date, time or both) and a style. The variants for seconds and buffers all pass through Format
 * and Parse, which set the format's time zone anew before using it; as this changes the object,
 * one instance must not serve two threads at once. Parse fills in what a date or a time alone
 * leaves open from the current moment. DaylightSavingAmount uses no format and questions the
 * default zone directly.
 */
#include "processor/nls/date_format.h"

#include <unicode/calendar.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cmath>

namespace Processor {
namespace {

// A week in milliseconds. Fifty-three samples a week apart, the first at the present moment, span
// 364 days, so a daylight-saving period of a week or longer within that span is met at least once.
constexpr double kWeek = 604800000.0;
constexpr int kWeeksSearched = 53;

// The fixed style takes the medium format merely as a base, since CreateIcuFormat replaces its
// pattern.
icu::DateFormat::EStyle IcuStyle(int32_t style) {
    switch (style) {
        case kDateStyleMedium:
        case kDateStyleFixed:
            return icu::DateFormat::kMedium;
        case kDateStyleLong:
            return icu::DateFormat::kLong;
        case kDateStyleFull:
            return icu::DateFormat::kFull;
        default:
            return icu::DateFormat::kShort;
    }
}

// Relies on kDateStyleFixed being the highest style number. The constructor uses it for both
// format_ and style_, so the two agree even for a style such as -1, which becomes short.
int32_t NormalStyle(int32_t style) {
    return style < 0 || style > kDateStyleFixed ? kDateStyleShort : style;
}

icu::DateFormat* CreateIcuFormat(int32_t kind, int32_t style) {
    const icu::DateFormat::EStyle icuStyle = IcuStyle(style);
    icu::DateFormat* format = nullptr;
    switch (kind) {
        case kDateOnly:
            format = icu::DateFormat::createDateInstance(icuStyle);
            break;
        case kTimeOnly:
            format = icu::DateFormat::createTimeInstance(icuStyle);
            break;
        default:
            // The style governs the date part here; the time part is medium whatever the style.
            format = icu::DateFormat::createDateTimeInstance(icuStyle, icu::DateFormat::kMedium);
            break;
    }
    if (format == nullptr || style != kDateStyleFixed) {
        return format;
    }
    // A pattern can be applied only to a SimpleDateFormat. For another class the result is null,
    // which makes Format write nothing and Parse answer U_UNSUPPORTED_ERROR.
    auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format);
    if (simple == nullptr) {
        delete format;
        return nullptr;
    }
    switch (kind) {
        case kDateOnly:
            simple->applyPattern(u"yyyy-MM-dd");
            break;
        case kTimeOnly:
            // The quotes make the letters literal text instead of pattern fields. A single H does
            // not pad the hour: five past nine is 9:05:00.
            simple->applyPattern(u"H:mm:ss 'UNC'");
            break;
        default:
            simple->applyPattern(u"yyyy-MM-dd H:mm:ss 'UNC'");
            break;
    }
    return format;
}

// A calendar of the default zone and locale at the given instant; null on failure.
std::unique_ptr<icu::Calendar> CalendarAt(double date) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(status));
    if (U_FAILURE(status) || calendar == nullptr) {
        return nullptr;
    }
    calendar->setTime(date, status);
    if (U_FAILURE(status)) {
        return nullptr;
    }
    return calendar;
}

}  // namespace

DateFormat* DateFormat::Create(int32_t style) {
    return new DateFormatICU(kDateAndTime, style);
}

DateFormat* DateFormat::CreateDate(int32_t style) {
    return new DateFormatICU(kDateOnly, style);
}

DateFormat* DateFormat::CreateTime(int32_t style) {
    return new DateFormatICU(kTimeOnly, style);
}

DateFormatICU::DateFormatICU(int32_t kind, int32_t style)
    : format_(CreateIcuFormat(kind, NormalStyle(style))), kind_(kind), style_(NormalStyle(style)) {}

// ICU appends to `out`, so the result is the length of the whole string, including text that was
// there before. Without a zone or format it is 0 and `out` is unchanged.
int32_t DateFormatICU::Format(icu::UnicodeString& out, double* date) {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    if (zone == nullptr || format_ == nullptr) {
        return 0;
    }
    // The fixed style is written in UTC, whatever the zone. The other styles follow the default
    // zone of the moment, also in a format that was made before the zone was changed.
    if (style_ == kDateStyleFixed) {
        // adoptTimeZone takes ownership, and getGMT returns an object that belongs to ICU, so a
        // clone is handed over.
        format_->adoptTimeZone(icu::TimeZone::getGMT()->clone());
    } else {
        format_->adoptTimeZone(zone.release());
    }
    format_->format(*date, out);
    return out.length();
}

// Answers 0 on success, else kDateNoTimeZone or an ICU error code; `date` is written only on
// success.
int32_t DateFormatICU::Parse(const icu::UnicodeString& text, double* date) {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    if (zone == nullptr) {
        return kDateNoTimeZone;
    }
    if (format_ == nullptr) {
        return U_UNSUPPORTED_ERROR;
    }
    if (style_ == kDateStyleFixed) {
        format_->adoptTimeZone(icu::TimeZone::getGMT()->clone());
    } else {
        format_->adoptTimeZone(zone->clone());
    }
    // Lenient parsing carries excess over: 2024-02-30 in the fixed style is read as 1 March 2024.
    format_->setLenient(true);
    UErrorCode status = U_ZERO_ERROR;
    const UDate parsed = format_->parse(text, status);
    if (U_FAILURE(status)) {
        return status;
    }
    if (kind_ == kDateAndTime) {
        *date = parsed;
        return 0;
    }
    const double now = icu::Calendar::getNow();
    std::unique_ptr<icu::Calendar> today = CalendarAt(now);
    std::unique_ptr<icu::Calendar> read = CalendarAt(parsed);
    if (today == nullptr || read == nullptr) {
        return U_INTERNAL_PROGRAM_ERROR;
    }
    // The parser's zone is the format's; read the fields in that zone.
    read->setTimeZone(format_->getTimeZone());
    // Both calendars must use one zone. In the fixed style that is GMT, and at 01:00 local time
    // two hours ahead of it the current day is still the previous one.
    today->setTimeZone(format_->getTimeZone());
    // Read on 5 May at 09:15:20, the time 14:30 gives 5 May 14:30:00, while the date 1 March gives
    // 1 March 09:15:20.
    icu::Calendar& target = kind_ == kTimeOnly ? *today : *read;
    const icu::Calendar& source = kind_ == kTimeOnly ? *read : *today;
    // A time only lands on the current day; a date only gets the current time of day.
    for (const UCalendarDateFields field : {UCAL_HOUR_OF_DAY, UCAL_MINUTE, UCAL_SECOND}) {
        target.set(field, source.get(field, status));
    }
    // Set explicitly because `today` still carries the milliseconds of the present moment; a date
    // alone ends on a whole second.
    target.set(UCAL_MILLISECOND, kind_ == kTimeOnly ? source.get(UCAL_MILLISECOND, status) : 0);
    const UDate result = target.getTime(status);
    if (U_FAILURE(status)) {
        return status;
    }
    *date = result;
    return 0;
}

// Multiplying by a double avoids 32-bit overflow: 2000000000 seconds are 2000000000000
// milliseconds.
int32_t DateFormatICU::FormatSecondsToBuffer(char16_t* buffer, int32_t capacity, int32_t seconds) {
    double date = seconds * 1000.0;
    return FormatToBuffer(buffer, capacity, &date);
}

int32_t DateFormatICU::FormatSeconds(icu::UnicodeString& out, int32_t seconds) {
    double date = seconds * 1000.0;
    return Format(out, &date);
}

// Copies at most `capacity` units, adds no terminator and returns the full length, so a result
// above `capacity` means the text was cut. With room for 4, 2024-03-01 leaves 2024 in the buffer
// and returns 10. A negative capacity counts as 0.
int32_t DateFormatICU::FormatToBuffer(char16_t* buffer, int32_t capacity, double* date) {
    icu::UnicodeString text;
    Format(text, date);
    const int32_t copied = std::min(std::max(capacity, 0), text.length());
    if (copied > 0) {
        text.extract(0, copied, buffer);
    }
    return text.length();
}

int32_t DateFormatICU::ParseSeconds(const icu::UnicodeString& text, int32_t* seconds) {
    double date = 0;
    const int32_t result = Parse(text, &date);
    if (result == 0) {
        // Rounds towards zero, so -1500 milliseconds become -1 second. The clamp comes before the
        // cast because converting an out-of-range double is undefined; a date in 2040 gives
        // 2147483647.
        const double whole = std::trunc(date / 1000.0);
        *seconds = static_cast<int32_t>(std::clamp(whole, -2147483648.0, 2147483647.0));
    }
    return result;
}

// The amount is in milliseconds, 3600000 for one hour; 0 means that no saving was found or that
// the zone could not be read.
double DaylightSavingAmount() {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    if (zone == nullptr) {
        return 0;
    }
    // A SimpleTimeZone holds its saving as a value, so no search is needed.
    if (auto* simple = dynamic_cast<icu::SimpleTimeZone*>(zone.get()); simple != nullptr) {
        return simple->getDSTSavings();
    }
    double instant = icu::Calendar::getNow();
    for (int week = 0; week < kWeeksSearched; ++week, instant += kWeek) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t raw = 0;
        int32_t dst = 0;
        // `false` marks the instant as UTC rather than local time. The saving comes back apart
        // from the raw offset, and the first one that is not zero is the answer.
        zone->getOffset(instant, false, raw, dst, status);
        if (U_FAILURE(status)) {
            return 0;
        }
        if (dst != 0) {
            return dst;
        }
    }
    return 0;
}

}  // namespace Processor
