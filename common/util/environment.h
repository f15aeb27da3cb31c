// The process environment in 16-bit text. Names and values are converted to UTF-8 for the C
// library and back.
#pragma once

#include "common/ustring.h"

namespace Common {

// Sets the variable, overwriting an existing value. False when the C library refuses the name
// (empty, or containing '=').
[[nodiscard]] bool setenv_utf16(const UString& name, const UString& value);

// The variable's value, or an empty string when it is not set.
[[nodiscard]] UString getenv_utf16(const UString& name);

}  // namespace Common
