// What the tests look at inside an FXString (its record and count), and the strings' UTF-8 forms
// for expectations and messages.
#pragma once

#include <ostream>
#include <string>

#include "tests/support/text.h"
#include "toolkit/text/fx_string.h"

struct FXStringTestAccess {
    static const void* record(const FXString& text) { return text.record_; }
    static int32_t count(const FXString& text) { return text.record_->count.load(); }
    static bool isSharedEmpty(const FXString& text) {
        return text.record_ == FXString::sharedEmpty();
    }
};

// GoogleTest prints strings as their UTF-8.
inline void PrintTo(const FXString& text, std::ostream* out) {
    *out << '"' << TestSupport::U8(text.unicodeString()) << '"';
}

namespace ToolkitTesting {

// UTF-8 of a string, for readable expectations and messages.
inline std::string U8(const FXString& text) {
    return TestSupport::U8(text.unicodeString());
}

// A string from UTF-8.
inline FXString S(const char* utf8) {
    const std::u16string units = TestSupport::U16(utf8);
    return FXString(units.data(), static_cast<int32_t>(units.size()));
}

}  // namespace ToolkitTesting
