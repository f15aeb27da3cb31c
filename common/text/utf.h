// Conversions between the program's UTF-16 texts and UTF-8 bytes, as used by error records and
// the markup readers and writers. All work one 16-bit unit at a time:
// surrogate pairs are not combined, so any text without a 0 unit reads back unchanged.
#pragma once

#include <cstddef>
#include <string>

#include "common/ustring.h"

// Appends one unit as one, two or three bytes (a surrogate unit on its own).
void append_utf8(std::string& out, char16_t unit);

// out becomes the UTF-8 form of text (NUL-terminated); each unit gives one to three bytes.
void utf16_to_utf8(std::string& out, const char16_t* text);
void utf16_to_utf8(std::string& out, const UString& text);

// out becomes the decoded bytes, up to length bytes or the first zero byte. Sequences of one
// to three bytes are decoded; any other byte gives "?". Returns true when every byte decoded.
[[nodiscard]] bool utf8_to_utf16(UString& out, const char* bytes, size_t length);
