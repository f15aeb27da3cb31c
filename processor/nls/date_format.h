// Date formats: a date (milliseconds since 1970-01-01 00:00 UTC, ICU's UDate) written as text in
// one of the program's styles, and text read back as a date.
//
// Styles: 0 short (also any value below 0 or above 4), 1 medium, 2 long, 3 full, and 4, the
// fixed pattern "yyyy-MM-dd H:mm:ss 'UNC'" (only the date or only the time part for those kinds),
// which is written in UTC. Date-and-time formats always use the medium time style.
//
// Dates are written in the default time zone as ICU converts them; the zone's daylight saving is
// applied by ICU for the dates it covers, and nothing is added on top of it.
#pragma once

#include <unicode/datefmt.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <memory>

namespace Processor {

// The kinds of date format.
enum DateKind : int32_t {
    kDateOnly = 0,
    kTimeOnly = 1,
    kDateAndTime = 2,
};

inline constexpr int32_t kDateStyleShort = 0;
inline constexpr int32_t kDateStyleMedium = 1;
inline constexpr int32_t kDateStyleLong = 2;
inline constexpr int32_t kDateStyleFull = 3;
inline constexpr int32_t kDateStyleFixed = 4;

// What Parse answers when there is no default time zone.
inline constexpr int32_t kDateNoTimeZone = 7;

class DateFormat {
public:
    virtual ~DateFormat() = default;

    // Appends the text of the date to `out`; returns the length of `out`, or 0 when nothing
    // could be written. The date actually written is stored back through the pointer.
    virtual int32_t Format(icu::UnicodeString& out, double* date) = 0;
    // 0 with the date written, or a non-zero ICU error code (kDateNoTimeZone without a zone).
    [[nodiscard]] virtual int32_t Parse(const icu::UnicodeString& text, double* date) = 0;

    // New formats for ICU's default locale, owned by the caller: date and time, date only and
    // time only.
    static DateFormat* Create(int32_t style);
    static DateFormat* CreateDate(int32_t style);
    static DateFormat* CreateTime(int32_t style);
};

class DateFormatICU : public DateFormat {
public:
    DateFormatICU(int32_t kind, int32_t style);

    int32_t Format(icu::UnicodeString& out, double* date) override;
    [[nodiscard]] int32_t Parse(const icu::UnicodeString& text, double* date) override;

    // Seconds since 1970 written into the buffer (see FormatToBuffer).
    int32_t FormatSecondsToBuffer(char16_t* buffer, int32_t capacity, int32_t seconds);
    // Seconds since 1970 appended to `out`; returns the length of `out`.
    int32_t FormatSeconds(icu::UnicodeString& out, int32_t seconds);
    // At most `capacity` code units of the text, without a terminator; returns the full length.
    int32_t FormatToBuffer(char16_t* buffer, int32_t capacity, double* date);
    // Parse, storing the date in whole seconds (truncated toward zero) when it succeeded.
    [[nodiscard]] int32_t ParseSeconds(const icu::UnicodeString& text, int32_t* seconds);

    [[nodiscard]] int32_t kind() const { return kind_; }
    [[nodiscard]] int32_t style() const { return style_; }

private:
    std::unique_ptr<icu::DateFormat> format_;  // null when ICU could not make one
    int32_t kind_;
    int32_t style_;
};

// The daylight-saving amount of the default time zone in milliseconds: a simple zone's DST
// savings, else the first non-zero DST offset of the weeks from now on (53 at most); 0 when the
// zone has none.
[[nodiscard]] double DaylightSavingAmount();

}  // namespace Processor
