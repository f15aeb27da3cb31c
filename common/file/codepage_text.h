// Conversions of UTF-16 names to and from the system code page, and case mapping, for the
// file systems with drive-letter paths. The code-page converter is the platform's default ICU
// converter, opened on first use and kept for the rest of the run; conversions are serialised
// by one process-wide mutex.
#pragma once

#include <cstdint>

#include "common/ustring.h"

// Converts `text` into the caller's buffer; returns the byte length, or 0 on a conversion error
// or when the result does not fit into `capacity` bytes. No terminator is written.
[[nodiscard]] uint32_t ustring_to_codepage(char* buffer, uint32_t capacity, const UString& text);

// Converts `length` bytes into `out`; false on a conversion error (out is then unchanged).
[[nodiscard]] bool codepage_to_ustring(UString& out, const char* bytes, uint32_t length);

// Lower or upper case by the Unicode rules of the default locale, in place; an intermediate
// string that cannot be built leaves the text unchanged.
void make_lower(UString& text);
void make_upper(UString& text);
