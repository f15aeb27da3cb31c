#include "processor/nls/number_text.h"

#include <unicode/fmtable.h>
#include <unicode/parsepos.h>

#include "common/util/hex_digit.h"
#include "processor/nls/language_settings.h"
#include "processor/nls/number_format.h"

namespace Processor {
namespace {

icu::UnicodeString FormatWith(const icu::NumberFormat* format, double value) {
    icu::UnicodeString out;
    if (format != nullptr) {
        format->format(value, out);
    }
    return out;
}

}  // namespace

icu::UnicodeString FormatLocaleNumber(double value) {
    return FormatWith(GetNumberFormat(), value);
}

icu::UnicodeString FormatPercent(double value) {
    return FormatWith(GetPercentFormat(), value);
}

double ParseWhole(const icu::UnicodeString& text, int32_t length, const icu::NumberFormat* format,
                  int32_t* parsedLength) {
    if (format == nullptr) {
        return 0;
    }
    icu::Formattable result;
    icu::ParsePosition position(0);
    format->parse(text, result, position);
    if (length != -1 && position.getIndex() < length) {
        return 0;
    }
    if (parsedLength != nullptr) {
        *parsedLength = position.getIndex();
    }
    double number = 0;
    if (!FormattableNumber(result, number) && parsedLength != nullptr) {
        *parsedLength = 0;
    }
    return number;
}

double ParseLocaleNumber(const icu::UnicodeString& text, int32_t* parsedLength) {
    return ParseWhole(text, text.length(), GetNumberFormat(), parsedLength);
}

double ParsePercent(const icu::UnicodeString& text, int32_t* parsedLength) {
    return ParseWhole(text, text.length(), GetPercentFormat(), parsedLength);
}

double ParseHexOrDecimal(const icu::UnicodeString& text, int32_t* parsedLength) {
    int32_t marker = -1;
    for (char16_t c : {u'X', u'x', u'H', u'h'}) {
        marker = text.indexOf(static_cast<UChar>(c));
        if (marker >= 0) {
            break;
        }
    }
    if (marker < 0) {
        return ParseLocaleNumber(text, parsedLength);
    }
    icu::UnicodeString copy(text);
    copy.setCharAt(marker, u' ');
    uint32_t value = 0;
    int32_t i = 0;
    for (; i < copy.length(); ++i) {
        char16_t c = copy.charAt(i);
        if (c <= u'/' || c == u'X' || c == u'x') {
            continue;
        }
        const int digit = hex_digit::ValueOf(c);
        if (digit < 0) {
            break;
        }
        value = value * 16u + static_cast<uint32_t>(digit);
    }
    if (parsedLength != nullptr) {
        *parsedLength = i;
    }
    return value;
}

}  // namespace Processor
