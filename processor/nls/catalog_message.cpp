#include "processor/nls/catalog_text.h"
#include "processor/string.h"
#include "processor/variant.h"

namespace Processor {
namespace {

// The text of one argument: texts as they are, other values converted to text. A conversion that
// fails while an argument is written raises a conversion error whose message names the value
// again; the guard writes that inner value as the empty text instead of recursing.
String ArgumentText(const Variant& argument) {
    static thread_local int depth = 0;
    if (depth > 0) {
        return String();
    }
    struct Guard {
        Guard() { ++depth; }
        ~Guard() { --depth; }
    } guard;
    try {
        if (argument.GetType() == Variant::TIdentifier) {
            return String(icu::UnicodeString(argument.GetIdentifier().c_str(), -1, US_INV));
        }
        return Variant::Convert(argument, Variant::TString).GetString();
    } catch (const Common::Error&) {
        return String();
    }
}

}  // namespace

String CatalogMessage(uint32_t number, const Variant* arguments, int count) {
    const char16_t* pattern = CatalogText(number);
    String out;
    if (pattern == nullptr) {
        return out;
    }
    for (const char16_t* p = pattern; *p != 0; ++p) {
        if (*p == u'{' && p[1] >= u'0' && p[1] <= u'9' && p[2] == u'}') {
            int index = p[1] - u'0';
            if (index < count) {
                out.append(ArgumentText(arguments[index]));
            }
            p += 2;
            continue;
        }
        out.append(static_cast<UChar>(*p));
    }
    return out;
}

}  // namespace Processor
