/*
 * Turns the text of one tag into handler calls: a leading slash goes straight to the handler's
 * end, anything else is split into tokens and goes to begin. A trailing slash makes one tag run
 * begin and then end. The caller's context carries tokens and count to the handler, whose result
 * code, or kResultUnknown when no handler is found, reaches the layout through applyResult.
 */
#include "widgetlib/FXQTextLayout/fxq_text_lexer.h"

#include "widgetlib/FXQTextLayout/fxq_text_format.h"

namespace {

bool isQuote(char16_t c) {
    return c == u'"' || c == u'\'' || c == kPageQuote;
}

FXString tagName(FXString name) {
    name.trim();
    name.lower();
    return name;
}

}  // namespace

std::vector<FXString> fxqTokenizeTag(const FXString& tag) {
    std::vector<FXString> tokens(1);
    char16_t open = 0;
    for (int32_t i = 0; i < tag.length(); ++i) {
        const char16_t c = tag.at(i);
        if (open != 0) {
            if (c == open) {
                open = 0;
            } else {
                tokens.back().append(c);
            }
            continue;
        }
        if (isQuote(c)) {
            open = c;
            continue;
        }
        // Each blank or = opens a new token, so a doubled blank leaves an empty one between.
        // Inside quotes neither splits: a href="x y" gives a, href and x y.
        if (c == u' ' || c == u'=') {
            if (static_cast<int32_t>(tokens.size()) == kMaxTagTokens) {
                break;
            }
            tokens.emplace_back();
            continue;
        }
        tokens.back().append(c);
    }
    tokens[0] = tagName(tokens[0]);
    return tokens;
}

bool fxqDispatchTag(const FXString& tag, FXQTextLayout::FormatContext& context) {
    FXQTextLayout* layout = context.layout;
    if (tag.length() > 0 && tag.at(0) == u'/') {
        context.tokens = {tagName(tag.mid(1, tag.length() - 1))};
        context.count = 0;
        FXQTextFormat* handler = fxqFindTag(context.tokens[0]);
        return layout->applyResult(handler != nullptr ? handler->end(context) : kResultUnknown,
                                   context);
    }
    FXString inside = tag;
    const bool empty = inside.length() > 0 && inside.at(inside.length() - 1) == u'/';
    if (empty) {
        inside.truncate(inside.length() - 1);
    }
    context.tokens = fxqTokenizeTag(inside);
    context.count = static_cast<int32_t>(context.tokens.size()) - 1;
    FXQTextFormat* handler = fxqFindTag(context.tokens[0]);
    if (handler == nullptr) {
        return layout->applyResult(kResultUnknown, context);
    }
    const int32_t code = handler->begin(context);
    if (!empty) {
        return layout->applyResult(code, context);
    }
    layout->applyResult(code, context);
    // What begin produced is applied first, so end sees the text position after it and an empty
    // insert.
    context.position = layout->flatText().length();
    context.insert.clear();
    return layout->applyResult(handler->end(context), context);
}
