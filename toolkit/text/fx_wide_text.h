// UTF-16 and the C library's 32-bit wide text: copies between them, and the wide scanner and
// formatted output.
// Copies take each unit or character as it is: no surrogate pairing, and a wide character is
// cut to its low 16 bits.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <ctime>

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

// The C library's vswprintf into the buffer of size units (NUL-terminated), with the UTF-16
// format widened as it is (text arguments are wide strings, "%ls"): the number of units
// written, or -1 when the output does not fit or the format is wrong.
int vprint(char16_t* buffer, size_t size, const char16_t* format, va_list arguments);
int print(char16_t* buffer, size_t size, const char16_t* format, ...);
// The C library's vfwprintf of the widened format to the stream: the count of wide characters
// written, or -1.
int vprint(FILE* stream, const char16_t* format, va_list arguments);
int print(FILE* stream, const char16_t* format, ...);
// The C library's wcsftime of the time with the widened format into the buffer of size units
// (NUL-terminated): the count of units, 0 when the text does not fit.
size_t strftime(char16_t* buffer, size_t size, const char16_t* format, const struct tm* time);

}  // namespace FXFileOps
