// Test support: the text of an error as 8-bit characters, and the error a call throws.
#pragma once

#include <string>

#include "common/error.h"

namespace resizer::Testing {

inline std::string TextOf(const Common::Error& error) {
    std::string text;
    for (char16_t c : error.GetMessage()) {
        text.push_back(static_cast<char>(c));
    }
    return text;
}

// The error value the call throws; empty when it returns.
template <typename F>
Common::Error Raised(F&& f) {
    try {
        f();
    } catch (const Common::Error& error) {
        return error;
    }
    return Common::Error();
}

}  // namespace resizer::Testing
