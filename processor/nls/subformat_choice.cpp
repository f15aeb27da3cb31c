// The choice and concord subformats and the plural forms of the catalog's language.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "processor/nls/catalog_text.h"
#include "processor/nls/subformats.h"

namespace Processor {
namespace {

constexpr char16_t kLessOrEqual = 0x2264;
// The catalog entry naming the plural-rule family: not 0 two forms (English), 0 three forms.
constexpr uint32_t kMsgPluralFamily = 1242;

bool IsRelation(char16_t c) {
    return c == u'#' || c == u'<' || c == u'>' || c == kLessOrEqual;
}

}  // namespace

double ChoiceValue(const Variant& argument) {
    switch (argument.GetType()) {
        case Variant::TDate:
            return argument.GetDate();
        case Variant::TDouble:
            return argument.GetDouble();
        case Variant::TLong:
            return argument.GetLong();
        case Variant::TULong:
            return argument.GetULong();
        case Variant::TLong64:
            return static_cast<double>(argument.GetLong64());
        case Variant::TULong64:
            return static_cast<double>(argument.GetULong64());
        case Variant::TString:
            return argument.GetString().length();
        case Variant::TBool:
            return argument.GetBool() ? 1.0 : 0.0;
        default:
            return 0.0;
    }
}

int32_t PluralForm(double value) {
    const char* family = CatalogNarrowText(kMsgPluralFamily);
    if (family != nullptr && std::atoi(family) != 0) {
        return value == 1.0 ? 0 : 1;
    }
    if (value != std::trunc(value)) {
        return 1;  // fractions (and NaN)
    }
    const double n = std::fabs(value);
    const double lastTwo = std::fmod(n, 100.0);
    const double last = std::fmod(n, 10.0);
    const bool teen = lastTwo >= 5 && lastTwo <= 20;
    if (!teen && last == 1) {
        return 0;
    }
    if (!teen && last >= 2 && last <= 4) {
        return 1;
    }
    return 2;
}

int32_t SubformatChoice::Format(const Variant& argument, icu::UnicodeString& out,
                                const Segments& segments) {
    stopped_ = false;
    return Walk(argument, out, segments[3]);
}

int32_t SubformatChoice::Walk(const Variant& argument, icu::UnicodeString& out,
                              const icu::UnicodeString& style) {
    icu::UnicodeString parts[3];
    int p = 0;
    bool quoted = false;
    for (int32_t position = 0; position < style.length(); ++position) {
        const char16_t c = style.charAt(position);
        if (c == kPatternQuote) {
            if (p == 1) {
                p = 2;
            }
            quoted = !quoted;
        } else if (quoted) {
            parts[p].append(c);
        } else if (c == u'|' && p != 0) {
            const int32_t result = Select(argument, out, parts);
            if (result != 0 || stopped_) {
                return result;
            }
            for (int k = 0; k <= p; ++k) {
                parts[k].remove();
            }
            quoted = false;
            p = 0;
        } else if (c == u'<' && p == 1) {
            parts[2].append(c);
            p = 2;
        } else if (c == u' ') {
            if (p == 1) {
                p = 2;
            }
            if (p == 2) {
                parts[2].append(c);
            }
        } else if (IsRelation(c) && p != 2) {
            parts[1].append(c);
            quoted = false;
            p = 1;
        } else {
            if (p == 1) {
                p = 2;
            }
            parts[p].append(c);
        }
    }
    return Select(argument, out, parts);
}

int32_t SubformatChoice::Limit(const icu::UnicodeString& text) {
    if (limit_format_ == nullptr) {
        limit_format_.reset(NumberFormat::Create(kFormatLocale));
    }
    int32_t consumed = 0;
    const double limit = limit_format_->Parse(text, &consumed);
    if (consumed == 0 || std::isnan(limit)) {
        return 0;
    }
    return static_cast<int32_t>(std::clamp(std::trunc(limit), -2147483648.0, 2147483647.0));
}

int32_t SubformatChoice::Select(const Variant& argument, icu::UnicodeString& out,
                                const icu::UnicodeString (&parts)[3]) {
    const double limit = Limit(parts[0]);
    const double value = ChoiceValue(argument);
    const int order = value > limit ? 1 : (value < limit ? -1 : 0);
    for (int32_t k = 0; k < parts[1].length(); ++k) {
        const char16_t relation = parts[1].charAt(k);
        const bool match = ((relation == u'#' || relation == kLessOrEqual) && order == 0) ||
                           (relation == u'<' && order == 1) || (relation == u'>' && order == -1);
        if (match) {
            out.append(parts[2]);
            return out.length();
        }
    }
    return 0;
}

int32_t SubformatConcord::Format(const Variant& argument, icu::UnicodeString& out,
                                 const Segments& segments) {
    fallback_.remove();
    stopped_ = false;
    form_ = PluralForm(ChoiceValue(argument));
    const int32_t result = Walk(argument, out, segments[3]);
    if (stopped_) {
        return result;
    }
    out.append(fallback_);
    return out.length();
}

int32_t SubformatConcord::Select(const Variant&, icu::UnicodeString& out,
                                 const icu::UnicodeString (&parts)[3]) {
    if (Limit(parts[0]) == form_) {
        out.append(parts[2]);
        // The matching form ends the search, also when its text is empty.
        stopped_ = true;
        return out.length();
    }
    fallback_ = parts[2];
    return 0;
}

}  // namespace Processor
