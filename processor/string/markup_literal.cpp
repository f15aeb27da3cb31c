/*
 * Wraps text in quote characters and drops both reserved characters from inside it, so the outer
 * pair are the only quotes in the appended piece.
 */
#include "processor/string/markup_literal.h"

namespace Processor {

void AppendMarkupLiteral(String& out, const String& text) {
    out.append(kMarkupQuote);
    for (int32_t i = 0; i < text.length(); ++i) {
        const char16_t c = text.charAt(i);
        // Dropped, not escaped: text made only of reserved characters becomes an empty quoted
        // pair.
        if (c != kMarkupQuote && c != kMarkupPrimitive) {
            out.append(c);
        }
    }
    out.append(kMarkupQuote);
}

String MarkupLiteral(const String& text) {
    String out;
    AppendMarkupLiteral(out, text);
    return out;
}

}  // namespace Processor
