// The lexical rules of a tag's inside in the text road: end tags, empty-element tags, tokens
// split at blanks and "=" with three kinds of quotes, and the dispatch to the tag's handler.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/text/fx_string.h"
#include "widgetlib/FXQTextLayout/fxq_text_layout.h"

// At most this many tokens are taken: the name and 11 name/value pairs.
inline constexpr int32_t kMaxTagTokens = 23;

// Splits the inside of a start tag into tokens; the name (token 0) is trimmed and lower-cased.
std::vector<FXString> fxqTokenizeTag(const FXString& tag);
// Calls the handler of a tag text (begin, end, or both for an empty-element tag) and applies
// the result; true when a newline right after the tag is to be swallowed.
bool fxqDispatchTag(const FXString& tag, FXQTextLayout::FormatContext& context);
