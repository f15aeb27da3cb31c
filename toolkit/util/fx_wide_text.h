// UTF-16 and the C library's 32-bit wide text: copies between them, and the wide scanner.
// Copies take each unit or character as it is: no surrogate pairing, and a wide character is
// cut to its low 16 bits.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace FXFileOps {

// Copies the NUL-terminated text with its terminator.
void unitsToWide(wchar_t* out, const char16_t* text);
void wideToUnits(char16_t* out, const wchar_t* text);
// Copies n units or characters, NULs among them included (no terminator is added).
void unitsToWide(wchar_t* out, const char16_t* text, size_t n);
void wideToUnits(char16_t* out, const wchar_t* text, size_t n);

// The C library's vswscanf over the NUL-terminated UTF-16 text, the text widened first: the
// number of fields stored, or EOF (-1) when the input ended before the first one.
int vscan(const char16_t* text, const wchar_t* format, va_list arguments);
int scan(const char16_t* text, const wchar_t* format, ...);
// The same with a UTF-16 format, widened as it is.
int vscan(const char16_t* text, const char16_t* format, va_list arguments);
int scan(const char16_t* text, const char16_t* format, ...);

}  // namespace FXFileOps
