// What the trace, messenger and storage services need of the text and resource layers, in one
// place.
#pragma once

#include "common/error.h"
#include "processor/string/string.h"
#include "processor/variant/variant.h"

namespace Processor {

// The pattern formatted with the arguments by the program's message format.
[[nodiscard]] String TraceFormat(const String& pattern, const Variant* arguments, int count);

// The text the file layer shows for a file error's code.
[[nodiscard]] String FileErrorText(const Common::Error& error);

// The named string of the resource document; empty when there is none.
[[nodiscard]] String ResourceString(const char* name);

}  // namespace Processor
