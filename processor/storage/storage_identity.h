// The process identity: a GUID text made once per process, or taken over from the command line
// ("process_guid"), and handed to child processes through the trace environment.
#pragma once

#include "processor/string/string.h"

namespace Processor {

// The identity, made on first use.
[[nodiscard]] String process_guid_text();
// Replaces the identity (the text is taken as it is).
void set_process_guid_text(const String& text);
// A new identity text in the layout 8-4-4-4-12 of upper-case hexadecimal digits.
void make_process_guid(String& out);
// True for 36 characters with '-' at positions 8, 13, 18 and 23 and hexadecimal digits elsewhere.
[[nodiscard]] bool is_guid_text(const icu::UnicodeString& text);

}  // namespace Processor
