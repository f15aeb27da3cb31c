#include "toolkit/text/fx_number.h"

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

struct SharedFormat {
    icu::NumberFormat* format = nullptr;
    UErrorCode status = U_ZERO_ERROR;  // what making it reported; every parse starts from it
};

const SharedFormat& Shared() {
    static const SharedFormat shared = [] {
        SharedFormat made;
        made.format = icu::NumberFormat::createInstance(made.status);
        if (U_FAILURE(made.status)) {
            delete made.format;
            made.format = nullptr;
        }
        return made;
    }();
    return shared;
}

FXString Digits(uint32_t value, uint32_t base) {
    static const char16_t kDigits[] = u"0123456789ABCDEF";
    char16_t units[32];
    int32_t at = 32;
    do {
        units[--at] = kDigits[value % base];
        value /= base;
    } while (value != 0);
    return FXString(units + at, 32 - at);
}

FXString Decimal(int64_t value) {
    const icu::NumberFormat* format = fxnumberformat();
    if (format == nullptr) {
        return FXString(std::to_string(value).c_str(), "");
    }
    icu::UnicodeString text;
    format->format(value, text);
    return FXString(text);
}

// The text as 8-bit bytes without the units the C library takes as white space; false when a
// unit of 256 or more stops the conversion.
bool Narrow(const FXString& text, std::string& bytes) {
    const char16_t* units = text.data();
    for (int32_t i = 0; i < text.length(); ++i) {
        const char16_t unit = units[i];
        if (unit >= 256) {
            return false;
        }
        if (!std::isspace(unit)) {
            bytes.push_back(static_cast<char>(unit));
        }
    }
    return true;
}

// The parsed number, or false when the text does not start with one.
bool Parse(const FXString& text, icu::Formattable& number) {
    const SharedFormat& shared = Shared();
    UErrorCode status = shared.status;
    if (U_FAILURE(status) || shared.format == nullptr) {
        return false;
    }
    icu::ParsePosition position(0);
    shared.format->parse(text.unicodeString(), number, position);
    return position.getIndex() > 0;
}

template <class T>
T FromDouble(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value <= static_cast<double>(std::numeric_limits<T>::min())) {
        return std::numeric_limits<T>::min();
    }
    if (value >= static_cast<double>(std::numeric_limits<T>::max())) {
        return std::numeric_limits<T>::max();
    }
    return static_cast<T>(value);
}

template <class T>
T FromInt64(int64_t value) {
    if (value < static_cast<int64_t>(std::numeric_limits<T>::min())) {
        return std::numeric_limits<T>::min();
    }
    if (value > static_cast<int64_t>(std::numeric_limits<T>::max())) {
        return std::numeric_limits<T>::max();
    }
    return static_cast<T>(value);
}

template <class T>
T ParsedInteger(const FXString& text) {
    icu::Formattable number;
    if (!Parse(text, number)) {
        return 0;
    }
    UErrorCode status = U_ZERO_ERROR;
    if (number.getType() == icu::Formattable::kDouble) {
        return FromDouble<T>(number.getDouble(status));
    }
    return FromInt64<T>(number.getInt64(status));
}

double ParsedReal(const FXString& text) {
    icu::Formattable number;
    if (!Parse(text, number)) {
        return 0;
    }
    UErrorCode status = U_ZERO_ERROR;
    const double value = number.getDouble(status);
    return U_FAILURE(status) ? 0 : value;
}

}  // namespace

const icu::NumberFormat* fxnumberformat() {
    return Shared().format;
}

FXString FXStringVal(double value, int32_t precision, uint8_t mode) {
    static const wchar_t* const kFormats[] = {L"%.*f", L"%.*G", L"%.*E"};
    FXString text;
    text.format(kFormats[mode <= 2 ? mode : 1], precision, value);
    return text;
}

FXString FXStringVal(uint32_t value, int32_t base) {
    if (base < 2 || base > 16 || base == 10) {
        return Decimal(value);
    }
    return Digits(value, static_cast<uint32_t>(base));
}

FXString FXStringVal(int32_t value, int32_t base) {
    if (base < 2 || base > 16 || base == 10) {
        return Decimal(value);
    }
    return Digits(static_cast<uint32_t>(value), static_cast<uint32_t>(base));
}

namespace {

// Runs the C library's conversion on the text without white space and sets ok when it used
// every code unit. Answers false (ok cleared) for an empty text, a unit of 256 or more, or an
// invalid base.
// A base the C library refuses (negative, 1, above 36) converts nothing; it is not passed on,
// as the end pointer is then left unset.
template <class Convert>
bool BasedParse(const FXString& text, int32_t base, bool* ok, std::string& bytes, Convert convert) {
    if (ok != nullptr) {
        *ok = false;
    }
    if (text.empty() || !Narrow(text, bytes) || base < 0 || base == 1 || base > 36) {
        return false;
    }
    char* end = bytes.data();
    errno = 0;
    convert(bytes.c_str(), &end);
    if (ok != nullptr) {
        *ok = end - bytes.c_str() == text.length();
    }
    return true;
}

}  // namespace

int32_t FXIntVal(const FXString& text, int32_t base, bool* ok) {
    std::string bytes;
    long value = 0;
    if (!BasedParse(text, base, ok, bytes,
                    [&](const char* c, char** end) { value = std::strtol(c, end, base); })) {
        return 0;
    }
    // A 32-bit C library stops at its own limits: the same value clamped.
    return FromInt64<int32_t>(value);
}

uint32_t FXUIntVal(const FXString& text, int32_t base, bool* ok) {
    std::string bytes;
    unsigned long value = 0;
    bool outOfRange = false;
    if (!BasedParse(text, base, ok, bytes, [&](const char* c, char** end) {
            value = std::strtoul(c, end, base);
            outOfRange = errno == ERANGE;
        })) {
        return 0;
    }
    // As a 32-bit strtoul: a magnitude beyond 32 bits gives the largest value, and a minus sign
    // negates the magnitude in 32 bits ("-1" is 4294967295).
    const bool negative = bytes[0] == '-';
    const unsigned long magnitude = negative ? 0ul - value : value;
    if (outOfRange || magnitude > UINT32_MAX) {
        return UINT32_MAX;
    }
    const auto small = static_cast<uint32_t>(magnitude);
    return negative ? 0u - small : small;
}

int32_t FXIntVal(const FXString& text) {
    return ParsedInteger<int32_t>(text);
}

uint32_t FXUIntVal(const FXString& text) {
    return ParsedInteger<uint32_t>(text);
}

int32_t fxclampint(double value) {
    return FromDouble<int32_t>(value);
}

float FXFloatVal(const FXString& text) {
    const double value = ParsedReal(text);
    if (value > FLT_MAX) {
        return HUGE_VALF;
    }
    if (value < -FLT_MAX) {
        return -HUGE_VALF;
    }
    return static_cast<float>(value);
}

double FXDoubleVal(const FXString& text) {
    return ParsedReal(text);
}
