#include "processor/nls/size_format.h"

#include <unicode/parsepos.h>

#include <array>
#include <cmath>

#include "processor/nls/number_text.h"
#include "processor/variant/variant.h"

namespace Processor {
namespace {

int32_t ChooseUnitBy(const double* thresholds, double value, int32_t lowestUnit) {
    int32_t unit = 4;
    for (int32_t k = 0; k < 4; ++k) {
        if (thresholds[k] >= value) {
            unit = k;
            break;
        }
    }
    return unit > lowestUnit ? unit : lowestUnit;
}

int32_t ChooseDecimalsBy(const double* thresholds, const double* divisors, double value,
                         int32_t unit, int32_t highest) {
    if (unit == kSizeUnitAuto) {
        unit = ChooseUnitBy(thresholds, value, 0);
    }
    double x = value / divisors[unit];
    uint32_t decimals = x >= 1000 ? 0 : x >= 100 ? 1 : x >= 10 ? 2 : 3;
    return static_cast<int32_t>(
        decimals < static_cast<uint32_t>(highest) ? decimals : static_cast<uint32_t>(highest));
}

icu::UnicodeString WithoutSpaces(const icu::UnicodeString& text) {
    icu::UnicodeString copy(text);
    copy.findAndReplace(icu::UnicodeString(u' '), icu::UnicodeString());
    return copy;
}

Common::Error SizeError(const icu::UnicodeString& text) {
    icu::UnicodeString message(u"The text \"");
    message.append(text).append(u"\" is not a size.");
    return Common::Error(kSizeParseTag, kSizeParseCode, message.getTerminatedBuffer());
}

void AppendUnitText(icu::UnicodeString& out, int32_t unit) {
    const char16_t* unitText = GetUnitText(unit);
    if (unitText != nullptr) {
        out.append(icu::UnicodeString(unitText));
    }
}

// The trimmed unit text of unit `n`, upper-cased and lower-cased (the class parser's forms).
std::array<icu::UnicodeString, 2> UnitTexts(int32_t n) {
    return {GetUnitTextUpper(n), GetUnitTextLower(n)};
}

// The initial of unit `n`, upper-cased and lower-cased (the process-level parser's forms).
std::array<icu::UnicodeString, 2> UnitInitials(int32_t n) {
    std::array<icu::UnicodeString, 2> forms;
    char16_t initials[2] = {GetUnitInitialUpper(n), GetUnitInitialLower(n)};
    for (int i = 0; i < 2; ++i) {
        if (initials[i] != 0) {
            forms[i] = icu::UnicodeString(static_cast<UChar>(initials[i]));
        }
    }
    return forms;
}

// The largest unit with a form (upper case tried before lower case) at a position above 0 of
// the copy: a unit at the very start is no unit. `unit` stays -1 when none is found.
template <class Forms>
void FindUnit(const icu::UnicodeString& copy, Forms formsOf, int32_t& unit, int32_t& unitPos) {
    for (int32_t n = kSizeUnitCount - 1; n >= 0; --n) {
        for (const icu::UnicodeString& form : formsOf(n)) {
            int32_t pos = form.isEmpty() ? -1 : copy.indexOf(form);
            if (pos > 0) {
                unit = n;
                unitPos = pos;
                return;
            }
        }
    }
}

void FillTables(double* divisors, double* thresholds) {
    for (int k = 0; k < kSizeUnitCount; ++k) {
        divisors[k] = std::pow(1024.0, k);
        thresholds[k] = 999.0 * divisors[k];
    }
}

}  // namespace

SizeFormat* SizeFormat::Create() {
    return new SizeFormatImpl();
}

SizeFormatImpl::SizeFormatImpl() : parse_format_(NumberFormat::Create(kFormatLocale)) {
    for (int d = 0; d < kDecimalFormatCount; ++d) {
        decimal_formats_[d].reset(NumberFormat::Create(kFormatLocale));
        decimal_formats_[d]->SetMaximumFractionDigits(d);
    }
    FillTables(divisors_, thresholds_);
}

int32_t SizeFormatImpl::ChooseUnit(double value, int32_t lowestUnit) {
    return ChooseUnitBy(thresholds_, value, lowestUnit);
}

int32_t SizeFormatImpl::ChooseDecimals(double value, int32_t unit, int32_t highest) {
    return ChooseDecimalsBy(thresholds_, divisors_, value, unit, highest);
}

int32_t SizeFormatImpl::Format(icu::UnicodeString& out, double value, int32_t unit,
                               int32_t decimals) {
    if (unit == kSizeUnitAuto) {
        unit = ChooseUnit(value, 0);
    }
    if (decimals == -1) {
        decimals = ChooseDecimals(value, unit, 1000);
    }
    out.remove();
    decimal_formats_[decimals]->Format(out, Variant(value / divisors_[unit]), 0);
    AppendUnitText(out, unit);
    return out.length();
}

int32_t SizeFormatImpl::FormatToBuffer(char16_t* buffer, int32_t capacity, double value,
                                       int32_t unit, int32_t decimals) {
    icu::UnicodeString text;
    int32_t length = Format(text, value, unit, decimals);
    UErrorCode status = U_ZERO_ERROR;
    text.extract(buffer, capacity, status);
    return length;
}

Common::Error SizeFormatImpl::Parse(const icu::UnicodeString& text, double& size,
                                    int32_t* parsedLength) {
    size = 0;
    icu::UnicodeString copy = WithoutSpaces(text);
    int32_t unit = -1;
    int32_t unitPos = -1;
    FindUnit(copy, UnitTexts, unit, unitPos);
    icu::UnicodeString number = unit < 0 ? copy : icu::UnicodeString(copy, 0, unitPos);
    if (unit < 0) {
        unit = 0;
    }
    int32_t consumed = 0;
    double value = parse_format_->Parse(number, &consumed);
    // Nothing read, or a number that stops short of the unit ("12abcGB"), is no size.
    if (consumed == 0 || (unitPos > 0 && consumed != number.length())) {
        return SizeError(text);
    }
    if (parsedLength != nullptr) {
        *parsedLength = consumed == number.length() ? copy.length() : consumed;
    }
    size = value * divisors_[unit];
    return {};
}

int32_t ChooseSizeUnit(double value, int32_t lowestUnit) {
    double thresholds[kSizeUnitCount];
    for (int k = 0; k < kSizeUnitCount; ++k) {
        thresholds[k] = GetSizeThreshold(k);
    }
    return ChooseUnitBy(thresholds, value, lowestUnit);
}

int32_t ChooseSizeDecimals(double value, int32_t unit, int32_t highest) {
    double thresholds[kSizeUnitCount];
    double divisors[kSizeUnitCount];
    for (int k = 0; k < kSizeUnitCount; ++k) {
        thresholds[k] = GetSizeThreshold(k);
        divisors[k] = GetSizeDivisor(k);
    }
    return ChooseDecimalsBy(thresholds, divisors, value, unit, highest);
}

String FormatSize(double value, int32_t unit, int32_t decimals) {
    if (unit == kSizeUnitAuto) {
        unit = ChooseSizeUnit(value, 0);
    }
    if (decimals == -1) {
        decimals = ChooseSizeDecimals(value, unit, 1000);
    }
    String out;
    if (const icu::NumberFormat* format = GetDecimalFormat(decimals)) {
        format->format(value / GetSizeDivisor(unit), out);
    }
    AppendUnitText(out, unit);
    return out;
}

Common::Error ParseSize(const icu::UnicodeString& text, int32_t defaultUnit, double& size,
                        int32_t* parsedLength) {
    size = 0;
    icu::UnicodeString copy = WithoutSpaces(text);
    int32_t unit = -1;
    int32_t unitPos = -1;
    FindUnit(copy, UnitInitials, unit, unitPos);
    if (unit < 0) {
        if (defaultUnit == kSizeUnitAuto) {
            return SizeError(text);
        }
        unit = defaultUnit;
    }
    const icu::NumberFormat* format = GetNumberFormat();
    if (format == nullptr) {
        return SizeError(text);
    }
    icu::Formattable result;
    icu::ParsePosition position(0);
    format->parse(copy, result, position);
    int32_t consumed = position.getIndex();
    // The number must reach the unit letter exactly; without a unit any number prefix serves.
    if (consumed == 0 || (unitPos > 0 && consumed != unitPos)) {
        return SizeError(text);
    }
    UErrorCode status = U_ZERO_ERROR;
    double value = result.getDouble(status);
    if (U_FAILURE(status)) {
        return SizeError(text);
    }
    int32_t numberLength = unitPos > 0 ? unitPos : copy.length();
    if (parsedLength != nullptr) {
        *parsedLength = consumed == numberLength ? copy.length() : consumed;
    }
    size = value * GetSizeDivisor(unit);
    return {};
}

Common::Error ParseSizeOrPercent(const icu::UnicodeString& text, double total, int32_t defaultUnit,
                                 double& size, int32_t* parsedLength) {
    int32_t consumed = 0;
    double percent = ParsePercent(text, &consumed);
    if (consumed == text.length() && percent != 0) {
        size = percent * total;
        if (parsedLength != nullptr) {
            *parsedLength = text.length();
        }
        return {};
    }
    return ParseSize(text, defaultUnit, size, parsedLength);
}

}  // namespace Processor
