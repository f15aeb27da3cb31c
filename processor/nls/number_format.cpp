#include "processor/nls/number_format.h"

#include <unicode/decimfmt.h>
#include <unicode/fmtable.h>
#include <unicode/parsepos.h>

#include <cstring>

#include "processor/variant/variant.h"

namespace Processor {
namespace {

constexpr char16_t kDigits[] = u"0123456789ABCDEF";
constexpr int32_t kFormatCapacity = 33;

// The value of a digit in any radix up to 36, or -1.
int32_t DigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'A' && c <= u'Z') {
        return c - u'A' + 10;
    }
    if (c >= u'a' && c <= u'z') {
        return c - u'a' + 10;
    }
    return -1;
}

// Writes the unsigned value in the radix at the start of the buffer, padded with zeros to the
// minimum digits as far as room allows.
int32_t WriteDigits(char16_t* buffer, int32_t capacity, uint64_t value, int32_t radix,
                    int32_t minimumDigits) {
    if (capacity < 1) {
        return 0;
    }
    int32_t pos = capacity;
    do {
        buffer[--pos] = kDigits[value % static_cast<uint64_t>(radix)];
        value /= static_cast<uint64_t>(radix);
    } while (value != 0 && pos > 0);
    while (capacity - pos < minimumDigits && pos > 0) {
        buffer[--pos] = u'0';
    }
    int32_t count = capacity - pos;
    std::memmove(buffer, buffer + pos, static_cast<size_t>(count) * sizeof(char16_t));
    return count;
}

// The integer types as an unsigned 64-bit number; false for other types.
bool UnsignedValue(const Variant& value, uint64_t& out) {
    switch (value.GetType()) {
        case Variant::TLong:
            out = static_cast<uint32_t>(value.GetLong());
            return true;
        case Variant::TULong:
            out = value.GetULong();
            return true;
        case Variant::TLong64:
            out = static_cast<uint64_t>(value.GetLong64());
            return true;
        case Variant::TULong64:
            out = value.GetULong64();
            return true;
        default:
            return false;
    }
}

bool Is64Bit(const Variant& value) {
    return value.GetType() == Variant::TLong64 || value.GetType() == Variant::TULong64;
}

}  // namespace

NumberFormat* NumberFormat::Create(fmt_type kind) {
    if (kind == kFormatLocale) {
        UErrorCode status = U_ZERO_ERROR;
        icu::NumberFormat* format = icu::NumberFormat::createInstance(status);
        if (U_FAILURE(status)) {
            delete format;
            format = nullptr;
        }
        return new NumberFormatICU(format);
    }
    return new NumberFormatHEX(kind == kFormatHex ? 16 : 10);
}

NumberFormat* NumberFormat::CreateFromPattern(const icu::UnicodeString& pattern) {
    UErrorCode status = U_ZERO_ERROR;
    auto* format = new icu::DecimalFormat(pattern, status);
    if (U_FAILURE(status)) {
        delete format;
        format = nullptr;
    }
    return new NumberFormatICU(format);
}

int32_t NumberFormatHEX::FormatToBuffer(char16_t* buffer, int32_t capacity, const Variant& value,
                                        int32_t minimumDigits) {
    uint64_t number = 0;
    if (!UnsignedValue(value, number)) {
        return 0;
    }
    return WriteDigits(buffer, capacity, number, radix_, minimumDigits);
}

int32_t NumberFormatHEX::Format(icu::UnicodeString& out, const Variant& value,
                                int32_t minimumDigits) {
    char16_t buffer[kFormatCapacity];
    int32_t count = FormatToBuffer(buffer, kFormatCapacity, value, minimumDigits);
    out.setTo(buffer, count);
    return count;
}

double NumberFormatHEX::Parse(const icu::UnicodeString& text, int32_t* parsedLength) {
    uint64_t value = 0;
    double factor = 1.0;
    uint64_t radix = static_cast<uint64_t>(radix_);
    bool signSeen = false, zeroSeen = false, xSeen = false, digitsSeen = false;
    int32_t length = text.length();
    int32_t i = 0;
    for (; i < length; ++i) {
        char16_t c = text.charAt(i);
        if (c < u'+' || c > u'z' || c == u'.' || c == u',' || c == u'/') {
            break;
        }
        if (c == u'+' || c == u'-') {
            if (signSeen || zeroSeen || digitsSeen) {
                break;
            }
            if (c == u'-') {
                factor = -1.0;
            }
            signSeen = true;
            continue;
        }
        if (c == u'x' || c == u'X') {
            if (!zeroSeen || xSeen) {
                break;
            }
            xSeen = true;
            radix = 16;
            continue;
        }
        int32_t digit = DigitValue(c);
        if (digit < 0) {
            break;
        }
        if (digit == 0 && !digitsSeen) {
            zeroSeen = true;
            continue;
        }
        if (static_cast<uint64_t>(digit) >= radix) {
            break;
        }
        value = value * radix + static_cast<uint64_t>(digit);
        digitsSeen = true;
    }
    if (parsedLength != nullptr) {
        *parsedLength = i;
    }
    return static_cast<double>(value) * factor;
}

int32_t NumberFormatICU::FormatToBuffer(char16_t* buffer, int32_t capacity, const Variant& value,
                                        int32_t minimumDigits) {
    if (Is64Bit(value)) {
        NumberFormatHEX digits(10);
        return digits.FormatToBuffer(buffer, capacity, value, minimumDigits);
    }
    icu::UnicodeString text;
    int32_t length = Format(text, value, minimumDigits);
    UErrorCode status = U_ZERO_ERROR;
    text.extract(buffer, capacity, status);
    return length;
}

int32_t NumberFormatICU::Format(icu::UnicodeString& out, const Variant& value,
                                int32_t minimumDigits) {
    if (Is64Bit(value)) {
        NumberFormatHEX digits(10);
        return digits.Format(out, value, minimumDigits);
    }
    out.remove();
    if (!format_) {
        return 0;
    }
    icu::Formattable number;
    switch (value.GetType()) {
        case Variant::TDouble:
            number.setDouble(value.GetDouble());
            break;
        case Variant::TLong:
            number.setLong(value.GetLong());
            break;
        case Variant::TULong:
            number.setInt64(static_cast<int64_t>(value.GetULong()));
            break;
        default:
            // Dates and texts are no numbers to ICU's number format: nothing is written.
            return 0;
    }
    UErrorCode status = U_ZERO_ERROR;
    format_->format(number, out, status);
    if (U_FAILURE(status)) {
        out.remove();
    }
    return out.length();
}

double NumberFormatICU::Parse(const icu::UnicodeString& text, int32_t* parsedLength) {
    if (parsedLength != nullptr) {
        *parsedLength = 0;
    }
    if (!format_) {
        return 0;
    }
    icu::Formattable result;
    icu::ParsePosition position(0);
    format_->parse(text, result, position);
    if (parsedLength != nullptr) {
        *parsedLength = position.getIndex();
    }
    double number = 0;
    // A result that is no number reads as 0, the answer this parse gives for it
    (void)FormattableNumber(result, number);
    return number;
}

bool FormattableNumber(const icu::Formattable& result, double& number) {
    switch (result.getType()) {
        case icu::Formattable::kDouble:
            number = result.getDouble();
            return true;
        case icu::Formattable::kLong:
            number = result.getLong();
            return true;
        case icu::Formattable::kInt64:
            number = static_cast<double>(result.getInt64());
            return true;
        default:
            number = 0;
            return false;
    }
}

void NumberFormatICU::SetMaximumFractionDigits(int32_t count) {
    if (format_) {
        format_->setMaximumFractionDigits(count);
    }
}

}  // namespace Processor
