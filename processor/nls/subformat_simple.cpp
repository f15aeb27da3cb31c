// The simple subformat ({n}) and the number, date and size subformats.
#include <unicode/locid.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "processor/nls/error_format.h"
#include "processor/nls/subformats.h"
#include "processor/nls/variant_convert.h"
#include "processor/reflection/member_info.h"
#include "processor/reflection/readable_value.h"

namespace Processor {
namespace {

// An 8-bit literal in the default code page.
icu::UnicodeString Literal(const char* text) {
    return icu::UnicodeString(text, -1, nullptr);
}

bool IsNumber(uint32_t type) {
    switch (type) {
        case Variant::TDouble:
        case Variant::TLong:
        case Variant::TULong:
        case Variant::TLong64:
        case Variant::TULong64:
            return true;
        default:
            return false;
    }
}

// An object names itself through the readable "Name" member of its member list: a text value
// is the name; any other value gives the list's own name in angle brackets.
void AppendObjectName(const Variant& argument, icu::UnicodeString& out) {
    Ref<MemberList> list = argument.Query<MemberList>();
    if (!list) {
        out.append(Literal("<unknown interface>"));
        return;
    }
    Ref<Member> member = list->FindMember(std::string("Name"));
    Ref<ReadableValue> readable = member.Query<ReadableValue>();
    if (!readable) {
        return;
    }
    const Variant value = readable->GetValue();
    if (value.GetType() == Variant::TString) {
        out.append(value.GetString());
        return;
    }
    const std::string name = "<" + list->GetName() + ">";
    out.append(icu::UnicodeString(name.data(), static_cast<int32_t>(name.size()), nullptr));
}

}  // namespace

int32_t SegmentNumber(const icu::UnicodeString& text) {
    // atoi rules: leading white space, an optional sign, then digits up to the first other
    // character. Values beyond the 32-bit range saturate.
    int32_t i = 0;
    const int32_t length = text.length();
    while (i < length &&
           (text.charAt(i) == u' ' || (text.charAt(i) >= u'\t' && text.charAt(i) <= u'\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < length && (text.charAt(i) == u'+' || text.charAt(i) == u'-')) {
        negative = text.charAt(i) == u'-';
        ++i;
    }
    int64_t value = 0;
    for (; i < length && text.charAt(i) >= u'0' && text.charAt(i) <= u'9'; ++i) {
        value = value * 10 + (text.charAt(i) - u'0');
        if (value > INT_MAX) {
            return negative ? INT_MIN : INT_MAX;
        }
    }
    return static_cast<int32_t>(negative ? -value : value);
}

int32_t SubformatSimple::Format(const Variant& argument, icu::UnicodeString& out, const Segments&) {
    const uint32_t type = argument.GetType();
    if (type == Variant::TDate) {
        if (date_format_ == nullptr) {
            date_format_ = std::make_unique<DateFormatICU>(kDateAndTime, kDateStyleShort);
        }
        icu::UnicodeString text;
        double date = argument.GetDate();
        date_format_->Format(text, &date);
        out.append(text.isEmpty() ? Literal("<unknown>") : text);
    } else if (IsNumber(type)) {
        if (number_format_ == nullptr) {
            number_format_.reset(NumberFormat::Create(kFormatLocale));
        }
        icu::UnicodeString text;
        number_format_->Format(text, argument, 0);
        out.append(text.isEmpty() ? Literal("<unknown>") : text);
    } else {
        switch (type) {
            case Variant::TString:
                out.append(argument.GetString());
                break;
            case Variant::TInterface:
                AppendObjectName(argument, out);
                break;
            case Variant::TBinary:
                out.append(Literal("<binary data>"));
                break;
            case Variant::TIdentifier: {
                const std::string& id = argument.GetIdentifier();
                out.append(icu::UnicodeString(id.data(), static_cast<int32_t>(id.size()), nullptr));
                break;
            }
            case Variant::TBool:
                out.append(Literal(argument.GetBool() ? "true" : "false"));
                break;
            case Variant::TError:
                out.append(ErrorFullText(argument.GetError()));
                break;
            case Variant::TEmpty:
                out.append(Literal("<void>"));
                break;
            default:
                out.append(Literal("<unknown>"));
                break;
        }
    }
    return out.length();
}

int32_t SubformatNumber::Format(const Variant& argument, icu::UnicodeString& out,
                                const Segments& segments) {
    const icu::UnicodeString& style = segments[3];
    NumberFormat* format = nullptr;
    if (style == u"integer") {
        if (integer_ == nullptr || integer_pattern_ != segments[4]) {
            integer_.reset(NumberFormat::CreateFromPattern(segments[4]));
            integer_pattern_ = segments[4];
        }
        format = integer_.get();
    } else if (style == u"hex") {
        format = &hex_;
    } else if (style == u"simple") {
        format = &decimal_;
    } else {
        if (locale_ == nullptr) {
            locale_.reset(NumberFormat::Create(kFormatLocale));
        }
        format = locale_.get();
    }
    icu::UnicodeString text;
    format->Format(text, argument, 0);
    if (text.isEmpty()) {
        return 0;
    }
    out.append(text);
    return out.length();
}

int32_t SubformatDate::Format(const Variant& argument, icu::UnicodeString& out,
                              const Segments& segments) {
    const icu::UnicodeString& word = segments[3];
    int32_t style = kDateStyleShort;
    if (word == u"full") {
        style = kDateStyleFull;
    } else if (word == u"medium") {
        style = kDateStyleMedium;
    } else if (word == u"long") {
        style = kDateStyleLong;
    }
    if (format_ != nullptr && style != style_) {
        format_.reset();
    }
    double date = 0;
    switch (argument.GetType()) {
        case Variant::TDate:
        case Variant::TDouble:
            date = argument.GetType() == Variant::TDate ? argument.GetDate() : argument.GetDouble();
            break;
        case Variant::TLong:
            date = argument.GetLong() * 1000.0;
            break;
        case Variant::TULong:
            // Read as a signed count of seconds.
            date = static_cast<int32_t>(argument.GetULong()) * 1000.0;
            break;
        case Variant::TLong64:
            date = static_cast<double>(argument.GetLong64());
            break;
        case Variant::TULong64:
            date = static_cast<double>(argument.GetULong64());
            break;
        case Variant::TString:
            out.append(argument.GetString());
            return argument.GetString().isEmpty() ? 0 : out.length();
        default:
            out.append(Literal("<invalid date>"));
            return out.length();
    }
    if (format_ == nullptr) {
        format_ = std::make_unique<DateFormatICU>(kind_, style);
        style_ = style;
    }
    icu::UnicodeString text;
    format_->Format(text, &date);
    if (text.isEmpty()) {
        return 0;
    }
    out.append(text);
    return out.length();
}

int32_t SubformatSize::Format(const Variant& argument, icu::UnicodeString& out,
                              const Segments& segments) {
    double value = 0;
    try {
        value = ConvertToDouble(argument);
    } catch (const Common::Error&) {
        // A value that is no number has no size.
        return 0;
    }
    static const char16_t* const kUnits[] = {u"bytes", u"KB", u"MB", u"GB", u"TB"};
    int32_t unit = kSizeUnitAuto;
    for (int32_t k = 0; k < kSizeUnitCount; ++k) {
        if (segments[3] == kUnits[k]) {
            unit = k;
        }
    }
    icu::UnicodeString text;
    format_.Format(text, value, unit, -1);
    out.append(text);
    return out.length();
}

}  // namespace Processor
