// Break iterators: the line-break opportunities or word boundaries of a text (over ICU), or the
// "/" separators of a path. Positions are code-unit indexes; a walk starts at 0 after SetText and
// ends when IsValid turns false.
#pragma once

#include <unicode/unistr.h>

#include <cstdint>

#include "processor/interface/interface_iterator.h"

namespace Processor {

class BreakIterator : public Iterator {
public:
    enum Kind : int32_t {
        kLine = 0,
        kWord = 1,
        kPath = 2,
    };

    virtual void SetText(const icu::UnicodeString& text) = 0;
    [[nodiscard]] virtual int32_t GetPosition() = 0;

    // A new iterator of the kind for the default locale, owned by the caller; null for an
    // unknown kind or when ICU cannot make one.
    static BreakIterator* Create(int32_t kind);
};

}  // namespace Processor
