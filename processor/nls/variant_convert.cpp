#include "processor/nls/variant_convert.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "processor/nls/date_format.h"
#include "processor/nls/number_format.h"
#include "processor/nls/size_format.h"
#include "processor/thread/tls_ref.h"
#include "processor/variant/value_provider.h"
#include "processor/variant/variant_error.h"

namespace Processor {
namespace {

constexpr double kEpsilon = 2.220446049250313e-16;  // 2^-52
constexpr double kTwo63 = 9223372036854775808.0;
constexpr double kTwo64 = 18446744073709551616.0;

bool IsText(uint32_t type) {
    return type == Variant::TString || type == Variant::TIdentifier;
}

// The text of a TString or TIdentifier source (an identifier widened).
String SourceText(const Variant& value) {
    if (value.GetType() == Variant::TString) {
        return value.GetString();
    }
    return String(value.GetIdentifier().c_str());
}

// Parsing formats are made once per thread and kept until the thread ends.
TlsRef<NumberFormat>& ThreadFormats(fmt_type kind) {
    static TlsRef<NumberFormat> hex(&NumberFormat::Create, kFormatHex);
    static TlsRef<NumberFormat> locale(&NumberFormat::Create, kFormatLocale);
    return kind == kFormatHex ? hex : locale;
}

// Doubles toward zero; values beyond the range saturate, NaN gives 0.
int64_t TruncateSigned(double d) {
    if (std::isnan(d)) {
        return 0;
    }
    if (d >= kTwo63) {
        return std::numeric_limits<int64_t>::max();
    }
    if (d < -kTwo63) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(d);
}

uint64_t TruncateUnsigned(double d) {
    if (std::isnan(d)) {
        return 0;
    }
    if (d >= kTwo64) {
        return std::numeric_limits<uint64_t>::max();
    }
    if (d >= kTwo63) {
        return static_cast<uint64_t>(d);
    }
    return static_cast<uint64_t>(TruncateSigned(d));
}

// Whole seconds of a date as a signed 32-bit number.
int32_t WholeSeconds(double milliseconds) {
    return static_cast<int32_t>(static_cast<uint64_t>(TruncateSigned(milliseconds / 1000.0)));
}

// The value asked of an interface value's ValueProvider, of exactly the target type. The null
// interface, and an object without the provider, cannot be converted.
Variant Provided(const Variant& value, uint32_t target) {
    if (!value.GetInterface()) {
        ThrowConvertError(value, target);
    }
    Ref<ValueProvider> provider = value.Query<ValueProvider>();
    if (!provider) {
        ThrowConvertError(value, target);
    }
    return provider->GetValue(target);
}

// A number text for integer targets: a size text ("1.5 GB") first, then a number text.
double IntegerText(const Variant& value, uint32_t target) {
    String text = SourceText(value);
    try {
        // Like the parsing formats, the size parser is made once per thread.
        static thread_local SizeFormatImpl sizes;
        double size = 0;
        int32_t consumed = -1;
        Common::Error error = sizes.Parse(text, size, &consumed);
        icu::UnicodeString compact(text);
        compact.findAndReplace(icu::UnicodeString(u' '), icu::UnicodeString());
        if (!error && consumed == compact.length()) {
            return size;
        }
        return ParseNumberText(text);
    } catch (const Common::Error&) {
        ThrowConvertError(Variant(text), target);
    }
}

// A date text: the fixed pattern first, then the short, medium, long and full date styles, each
// with the medium time.
double DateText(const String& text) {
    for (const int32_t style :
         {kDateStyleFixed, kDateStyleShort, kDateStyleMedium, kDateStyleLong, kDateStyleFull}) {
        DateFormatICU format(kDateAndTime, style);
        double date = 0;
        if (format.Parse(text, &date) == 0) {
            return date;
        }
    }
    ThrowConvertError(Variant(text), Variant::TDate);
}

String WriteDate(double date) {
    DateFormatICU format(kDateAndTime, kDateStyleShort);
    String out;
    format.Format(out, &date);
    return out;
}

bool FlagText(const Variant& value) {
    icu::UnicodeString text = SourceText(value);
    text.foldCase();
    for (const char16_t* word : {u"true", u"1", u"on"}) {
        if (text == icu::UnicodeString(word)) {
            return true;
        }
    }
    for (const char16_t* word : {u"false", u"0", u"off"}) {
        if (text == icu::UnicodeString(word)) {
            return false;
        }
    }
    ThrowConvertError(Variant(SourceText(value)), Variant::TBool);
}

String LocaleNumberText(const Variant& value) {
    std::unique_ptr<NumberFormat> format(NumberFormat::Create(kFormatLocale));
    String out;
    format->Format(out, value, 0);
    return out;
}

// Plain decimal digits; a negative signed value is written with its sign.
String DigitText(const Variant& value) {
    NumberFormatHEX digits(10);
    String out;
    if (value.GetType() == Variant::TLong64 && value.GetLong64() < 0) {
        uint64_t magnitude = 0 - static_cast<uint64_t>(value.GetLong64());
        digits.Format(out, Variant(magnitude), 0);
        out.insert(0, u'-');
        return out;
    }
    digits.Format(out, value, 0);
    return out;
}

std::string Narrow(const icu::UnicodeString& text) {
    std::string out;
    out.reserve(static_cast<size_t>(text.length()));
    for (int32_t i = 0; i < text.length(); ++i) {
        out.push_back(static_cast<char>(text.charAt(i) & 0xFF));
    }
    return out;
}

bool IsEmptyValue(const Variant& value) {
    switch (value.GetType()) {
        case Variant::TEmpty:
        case Variant::TString:
        case Variant::TIdentifier:
        case Variant::TBinary:
            return value.IsEmpty();
        case Variant::TInterface:
            return value.GetInterface().Get() == nullptr;
        default:
            return false;
    }
}

bool IsNullObject(const Variant& value) {
    switch (value.GetType()) {
        case Variant::TDouble:
            return std::fabs(value.GetDouble()) < kEpsilon;
        case Variant::TLong:
            return value.GetLong() == 0;
        case Variant::TULong:
            return value.GetULong() == 0;
        case Variant::TLong64:
            return value.GetLong64() == 0;
        case Variant::TULong64:
            return value.GetULong64() == 0;
        case Variant::TEmpty:
            return true;
        default:
            ThrowConvertError(value, Variant::TInterface);
    }
}

}  // namespace

double ParseNumberText(const icu::UnicodeString& text) {
    bool hex = text.length() >= 2 && text.charAt(0) == u'0' && text.charAt(1) == u'x';
    int32_t consumed = 0;
    const fmt_type kind = hex ? kFormatHex : kFormatLocale;
    NumberFormat* format = ThreadFormats(kind).Get();
    std::unique_ptr<NumberFormat> spare;
    if (format == nullptr) {
        spare.reset(NumberFormat::Create(kind));
        format = spare.get();
    }
    double number = format->Parse(text, &consumed);
    if (consumed != text.length() || text.isEmpty()) {
        ThrowConvertError(Variant(text), Variant::TDouble);
    }
    return number;
}

double ConvertToDate(const Variant& value) {
    switch (value.GetType()) {
        case Variant::TDate:
            return value.GetDate();
        case Variant::TDouble:
            return value.GetDouble();
        case Variant::TLong:
            return value.GetLong() * 1000.0;
        case Variant::TULong:
            return value.GetULong() * 1000.0;
        case Variant::TLong64:
            return static_cast<double>(value.GetLong64()) * 1000.0;
        case Variant::TULong64:
            return static_cast<double>(value.GetULong64()) * 1000.0;
        case Variant::TInterface:
            return Provided(value, Variant::TDate).GetDate();
        default:
            break;
    }
    if (IsText(value.GetType())) {
        return DateText(SourceText(value));
    }
    ThrowConvertError(value, Variant::TDate);
}

double ConvertToDouble(const Variant& value) {
    switch (value.GetType()) {
        case Variant::TDate:
            return value.GetDate();
        case Variant::TDouble:
            return value.GetDouble();
        case Variant::TLong:
            return value.GetLong();
        case Variant::TULong:
            return value.GetULong();
        case Variant::TLong64:
            return static_cast<double>(value.GetLong64());
        case Variant::TULong64:
            return static_cast<double>(value.GetULong64());
        case Variant::TString:
        case Variant::TIdentifier:
            return ParseNumberText(SourceText(value));
        case Variant::TBool:
            return value.GetBool() ? 1.0 : 0.0;
        case Variant::TInterface:
            return Provided(value, Variant::TDouble).GetDouble();
        default:
            break;
    }
    ThrowConvertError(value, Variant::TDouble);
}

int64_t ConvertToLong64(const Variant& value) {
    switch (value.GetType()) {
        case Variant::TDate:
            return WholeSeconds(value.GetDate());
        case Variant::TDouble:
            return TruncateSigned(value.GetDouble());
        case Variant::TLong:
            return value.GetLong();
        case Variant::TULong:
            return value.GetULong();
        case Variant::TLong64:
            return value.GetLong64();
        case Variant::TULong64:
            return static_cast<int64_t>(value.GetULong64());
        case Variant::TString:
        case Variant::TIdentifier:
            return TruncateSigned(IntegerText(value, Variant::TLong64));
        case Variant::TBool:
            return value.GetBool() ? 1 : 0;
        case Variant::TInterface:
            return Provided(value, Variant::TLong64).GetLong64();
        default:
            break;
    }
    ThrowConvertError(value, Variant::TLong64);
}

uint64_t ConvertToULong64(const Variant& value) {
    switch (value.GetType()) {
        case Variant::TDouble:
            return TruncateUnsigned(value.GetDouble());
        case Variant::TString:
        case Variant::TIdentifier:
            return TruncateUnsigned(IntegerText(value, Variant::TULong64));
        case Variant::TInterface:
            return Provided(value, Variant::TULong64).GetULong64();
        case Variant::TDate:
        case Variant::TLong:
        case Variant::TULong:
        case Variant::TLong64:
        case Variant::TULong64:
        case Variant::TBool:
            // The same 64 bits as the signed conversion.
            return static_cast<uint64_t>(ConvertToLong64(value));
        default:
            ThrowConvertError(value, Variant::TULong64);
    }
}

int32_t ConvertToLong(const Variant& value) {
    switch (value.GetType()) {
        case Variant::TDate:
            return WholeSeconds(value.GetDate());
        case Variant::TDouble:
            return static_cast<int32_t>(
                static_cast<uint32_t>(static_cast<uint64_t>(TruncateSigned(value.GetDouble()))));
        case Variant::TString:
        case Variant::TIdentifier:
            return static_cast<int32_t>(static_cast<uint32_t>(
                static_cast<uint64_t>(TruncateSigned(IntegerText(value, Variant::TLong)))));
        case Variant::TInterface:
            return Provided(value, Variant::TLong).GetLong();
        case Variant::TLong:
        case Variant::TULong:
        case Variant::TLong64:
        case Variant::TULong64:
        case Variant::TBool:
            return static_cast<int32_t>(static_cast<uint32_t>(ConvertToULong64(value)));
        default:
            ThrowConvertError(value, Variant::TLong);
    }
}

uint32_t ConvertToULong(const Variant& value) {
    switch (value.GetType()) {
        case Variant::TDate:
            return static_cast<uint32_t>(WholeSeconds(value.GetDate()));
        case Variant::TDouble:
            return static_cast<uint32_t>(TruncateUnsigned(value.GetDouble()));
        case Variant::TString:
        case Variant::TIdentifier:
            return static_cast<uint32_t>(TruncateUnsigned(IntegerText(value, Variant::TULong)));
        case Variant::TInterface:
            return Provided(value, Variant::TULong).GetULong();
        case Variant::TLong:
        case Variant::TULong:
        case Variant::TLong64:
        case Variant::TULong64:
        case Variant::TBool:
            return static_cast<uint32_t>(ConvertToULong64(value));
        default:
            ThrowConvertError(value, Variant::TULong);
    }
}

bool ConvertToBool(const Variant& value) {
    switch (value.GetType()) {
        case Variant::TDate:
            return true;
        case Variant::TDouble:
            // NaN compares false, so it gives false.
            return std::fabs(value.GetDouble()) > kEpsilon;
        case Variant::TLong:
        case Variant::TULong:
        case Variant::TLong64:
        case Variant::TULong64:
            return ConvertToULong64(value) != 0;
        case Variant::TString:
        case Variant::TIdentifier:
            return FlagText(value);
        case Variant::TBool:
            return value.GetBool();
        case Variant::TInterface:
            if (!value.GetInterface()) {
                return false;
            }
            return Provided(value, Variant::TBool).GetBool();
        case Variant::TEmpty:
            return false;
        default:
            ThrowConvertError(value, Variant::TBool);
    }
}

String ConvertToString(const Variant& value) {
    switch (value.GetType()) {
        case Variant::TDate:
            if (value.GetDate() == 0.0) {
                return String();
            }
            return WriteDate(value.GetDate());
        case Variant::TDouble:
        case Variant::TLong:
        case Variant::TULong:
            return LocaleNumberText(value);
        case Variant::TLong64:
        case Variant::TULong64:
            return DigitText(value);
        case Variant::TString:
        case Variant::TIdentifier:
            return SourceText(value);
        case Variant::TBool:
            return String(value.GetBool() ? u"true" : u"false");
        case Variant::TInterface:
            return Provided(value, Variant::TString).GetString();
        case Variant::TBinary: {
            ObjectRef<Binary> binary = value.GetBinary();
            return EncodeBase64(binary->GetData(), binary->GetSize());
        }
        case Variant::TEmpty:
            return String();
        default:
            ThrowConvertError(value, Variant::TString);
    }
}

std::string ConvertToIdentifier(const Variant& value) {
    switch (value.GetType()) {
        case Variant::TIdentifier:
            return value.GetIdentifier();
        case Variant::TInterface:
            return Provided(value, Variant::TIdentifier).GetIdentifier();
        case Variant::TBinary:
            ThrowConvertError(value, Variant::TIdentifier);
        default:
            try {
                return Narrow(ConvertToString(value));
            } catch (const Variant::Error& error) {
                if (error.GetCode() == kVariantConvertCode) {
                    ThrowConvertError(value, Variant::TIdentifier);
                }
                throw;
            }
    }
}

ObjectRef<Binary> ConvertToBinary(const Variant& value) {
    switch (value.GetType()) {
        case Variant::TBinary:
            return value.GetBinary();
        case Variant::TString: {
            ObjectRef<Binary> out;
            if (!DecodeBase64(value.GetString(), out)) {
                ThrowConvertError(value, Variant::TBinary);
            }
            return out;
        }
        case Variant::TIdentifier: {
            const std::string& bytes = value.GetIdentifier();
            auto binary = MakeObject<Binary>(static_cast<uint32_t>(bytes.size()));
            if (!bytes.empty()) {
                std::memcpy(binary->GetData(), bytes.data(), bytes.size());
            }
            return binary;
        }
        case Variant::TEmpty:
            return MakeObject<Binary>(0u);
        default:
            ThrowConvertError(value, Variant::TBinary);
    }
}

ObjectRef<Interface> ConvertToObject(const Variant& value) {
    if (value.GetType() == Variant::TInterface) {
        return value.GetInterface();
    }
    if (IsNullObject(value)) {
        return ObjectRef<Interface>();
    }
    ThrowConvertError(value, Variant::TInterface);
}

Variant Variant::Convert(const Variant& value, uint32_t target) {
    uint32_t source = value.GetType();
    if (source == target || target == TVariant) {
        return value;
    }
    if (source == TVariant || source == TError) {
        ThrowConvertError(value, target);
    }
    switch (target) {
        case TDate:
            return Variant(Date{ConvertToDate(value)});
        case TDouble:
            return Variant(ConvertToDouble(value));
        case TLong:
            return Variant(ConvertToLong(value));
        case TULong:
            return Variant(ConvertToULong(value));
        case TLong64:
            return Variant(static_cast<long>(ConvertToLong64(value)));
        case TULong64:
            return Variant(static_cast<unsigned long>(ConvertToULong64(value)));
        case TString:
            return Variant(static_cast<const icu::UnicodeString&>(ConvertToString(value)));
        case TIdentifier:
            return Variant(ConvertToIdentifier(value));
        case TBool:
            return Variant(ConvertToBool(value));
        case TBinary:
            return Variant(ConvertToBinary(value));
        case TInterface:
            // A null object gives an empty variant: no interface value is built around null.
            return Variant(ConvertToObject(value));
        case TEmpty:
            if (IsEmptyValue(value)) {
                return Variant();
            }
            ThrowConvertError(value, target);
        default:
            ThrowConvertError(value, target);
    }
}

}  // namespace Processor
