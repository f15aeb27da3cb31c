// Outside text (partition names, volume labels, error texts) that goes into the program's
// rich-text markup: quoted with U+F800, the literal quote of the rich-text layout, after the
// quote and the primitive placeholder (U+F805) are taken out of it, so that it can hold no tag.
#pragma once

#include "processor/string/string.h"

namespace Processor {

inline constexpr char16_t kMarkupQuote = 0xF800;
inline constexpr char16_t kMarkupPrimitive = 0xF805;

// Appends the quoted text to out.
void AppendMarkupLiteral(String& out, const String& text);
[[nodiscard]] String MarkupLiteral(const String& text);

}  // namespace Processor
