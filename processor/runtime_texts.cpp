#include "processor/runtime_texts.h"

#include "common/file/file_errors.h"

namespace Processor {

// Placeholders {0} to {9} replaced by the arguments' texts. This stands in for the program's
// message format until that is linked in; the patterns of this module use nothing else.
String TraceFormat(const String& pattern, const Variant* arguments, int count) {
    String out;
    for (int32_t i = 0; i < pattern.length(); ++i) {
        const char16_t c = pattern.charAt(i);
        if (c == u'{' && i + 2 < pattern.length() && pattern.charAt(i + 1) >= u'0' &&
            pattern.charAt(i + 1) <= u'9' && pattern.charAt(i + 2) == u'}') {
            const int index = pattern.charAt(i + 1) - u'0';
            if (index < count) {
                try {
                    out.append(Variant::Convert(arguments[index], Variant::TString).GetString());
                } catch (const Common::Error&) {
                }
            }
            i += 2;
            continue;
        }
        out.append(c);
    }
    return out;
}

String FileErrorText(const Common::Error& error) {
    const UString text = file_error_text(error);
    return String(text.data(), int32_t(text.size()));
}

// The resource document is not linked in yet; every named string is empty until it is.
String ResourceString(const char*) {
    return String();
}

}  // namespace Processor
