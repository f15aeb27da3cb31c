// The text road: a markup string read once, character by character, into text and tags.
#include "widgetlib/FXQTextLayout/fxq_text_format.h"
#include "widgetlib/FXQTextLayout/fxq_text_layout.h"
#include "widgetlib/FXQTextLayout/fxq_text_lexer.h"

namespace {

// The quoted name of a "tooltip" start tag; false when there is none.
bool tooltipName(const FXString& tag, FXString& name) {
    const int32_t at = tag.find(u"name");
    if (at < 0) {
        return false;
    }
    // A single quote is looked for first; a double one counts only when no single quote follows
    // "name".
    char16_t quote = u'\'';
    int32_t open = tag.find(quote, at);
    if (open < 0) {
        quote = u'"';
        open = tag.find(quote, at);
    }
    if (open < 0) {
        return false;
    }
    const int32_t close = tag.find(quote, open + 1);
    if (close < 0) {
        return false;
    }
    // For tooltip name='ab' the quotes are at 13 and 16, so mid(14, 2) gives ab.
    name = tag.mid(open + 1, close - open - 1);
    return true;
}

}  // namespace

bool FXQTextLayout::setText(const FXString& markup) {
    reset();
    bool inTag = false;
    bool quote = false;
    bool inTooltip = false;
    int32_t tagStart = 0;
    // 1 at the start and after a newline, 0 after an ordinary character, 4 after a tag whose
    // dispatch returned true.
    int32_t newlineState = 1;
    FXString tooltipKey;
    FXString tooltipText;

    auto processTag = [&](int32_t i) {
        // The tag without its brackets: for "<b>" at 0, tagStart is 1 and i is 2, giving "b".
        const FXString tag = markup.mid(tagStart, i - tagStart);
        if (tag.left(7) == FXString(u"tooltip")) {
            tooltipName(tag, tooltipKey);
            inTooltip = true;
        } else if (tag.left(8) == FXString(u"/tooltip")) {
            setTooltip(tooltipKey, tooltipText);
            tooltipKey.clear();
            tooltipText.clear();
            inTooltip = false;
        } else if (!inTooltip) {
            FormatContext context = newContext();
            if (fxqDispatchTag(tag, context)) {
                newlineState = 4;
            }
        }
        inTag = false;
        quote = false;
    };

    const int32_t length = markup.length();
    for (int32_t i = 0; i < length; ++i) {
        const char16_t c = markup.at(i);
        // Comes before the tests below, so a section's quotes, newlines and inner tags are
        // collected raw.
        if (inTooltip) {
            tooltipText.append(c);
        }
        // Between two of these, angle brackets neither open nor close a tag.
        if (c == kPageQuote) {
            quote = !quote;
            continue;
        }
        if (c == u'\n') {
            if (current_->flags & kHtml) {
                continue;
            }
            // A tooltip section adds nothing to the page, its line breaks neither.
            if (newlineState != 4 && !inTooltip) {
                lineBreak(-1);
            }
            // Set even when no break was made: after a tag that left 4, the first newline is
            // swallowed and a second one breaks.
            newlineState = 1;
            continue;
        }
        if (c == u'<' && !quote) {
            if (inTag) {
                processTag(i);
            } else {
                inTag = true;
                tagStart = i + 1;
                quote = false;
            }
            continue;
        }
        // Without an open tag, the bracket falls through and is kept as text.
        if (c == u'>' && !quote && inTag) {
            processTag(i);
            continue;
        }
        newlineState = 0;
        if (!inTag && !inTooltip && c != kPagePrimitive) {
            text_.append(c);
        }
    }
    // A tag still open here is never dispatched, and an unclosed tooltip section is not
    // registered.
    finish();
    return true;
}
