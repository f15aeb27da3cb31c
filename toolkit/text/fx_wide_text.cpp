/*
 * Lets UTF-16 text go through the C library's wide scanning, printing and time formatting, which
 * take wchar_t. Inputs are widened into temporary vectors; output meant for a buffer is produced
 * in a wide vector and narrowed back. The variadic functions only open and close the argument list
 * around their va_list forms. No state is kept between calls.
 */
#include "toolkit/text/fx_wide_text.h"

#include <cwchar>
#include <vector>

namespace FXFileOps {
namespace {

size_t Length(const char16_t* text) {
    size_t length = 0;
    while (text[length] != 0) {
        ++length;
    }
    return length;
}

std::vector<wchar_t> Widened(const char16_t* text) {
    // The extra element is for the terminator, which unitsToWide copies too; empty text gives a
    // vector of one NUL.
    std::vector<wchar_t> wide(Length(text) + 1);
    unitsToWide(wide.data(), text);
    return wide;
}

}  // namespace

void unitsToWide(wchar_t* out, const char16_t* text) {
    do {
        *out++ = static_cast<wchar_t>(*text);
    } while (*text++ != 0);
}

void wideToUnits(char16_t* out, const wchar_t* text) {
    do {
        *out++ = static_cast<char16_t>(*text);
    } while (*text++ != 0);
}

void unitsToWide(wchar_t* out, const char16_t* text, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        out[i] = static_cast<wchar_t>(text[i]);
    }
}

void wideToUnits(char16_t* out, const wchar_t* text, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        out[i] = static_cast<char16_t>(text[i]);
    }
}

int vscan(const char16_t* text, const wchar_t* format, va_list arguments) {
    const std::vector<wchar_t> wide = Widened(text);
    return std::vswscanf(wide.data(), format, arguments);
}

int scan(const char16_t* text, const wchar_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int fields = vscan(text, format, arguments);
    va_end(arguments);
    return fields;
}

int vscan(const char16_t* text, const char16_t* format, va_list arguments) {
    const std::vector<wchar_t> wideFormat = Widened(format);
    return vscan(text, wideFormat.data(), arguments);
}

int scan(const char16_t* text, const char16_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int fields = vscan(text, format, arguments);
    va_end(arguments);
    return fields;
}

int vprint(char16_t* buffer, size_t size, const char16_t* format, va_list arguments) {
    // With no room, even the terminator written on failure could not be stored.
    if (size == 0) {
        return -1;
    }
    const std::vector<wchar_t> wideFormat = Widened(format);
    // This has the same size as the buffer, so output that fits here, terminator included, fits
    // there: "abcd" needs a size of 5.
    std::vector<wchar_t> wide(size);
    const int count = std::vswprintf(wide.data(), size, wideFormat.data(), arguments);
    if (count < 0) {
        buffer[0] = 0;
        return -1;
    }
    wideToUnits(buffer, wide.data());
    return count;
}

int print(char16_t* buffer, size_t size, const char16_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int count = vprint(buffer, size, format, arguments);
    va_end(arguments);
    return count;
}

int vprint(FILE* stream, const char16_t* format, va_list arguments) {
    const std::vector<wchar_t> wideFormat = Widened(format);
    // Wide output gives a stream that has no orientation yet a wide one, after which byte output
    // must not be mixed into it.
    return std::vfwprintf(stream, wideFormat.data(), arguments);
}

int print(FILE* stream, const char16_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int count = vprint(stream, format, arguments);
    va_end(arguments);
    return count;
}

size_t strftime(char16_t* buffer, size_t size, const char16_t* format, const struct tm* time) {
    if (size == 0) {
        return 0;
    }
    const std::vector<wchar_t> wideFormat = Widened(format);
    std::vector<wchar_t> wide(size);
    const size_t count = std::wcsftime(wide.data(), size, wideFormat.data(), time);
    // A format that yields no text also returns 0. The array's contents are unspecified when the
    // text does not fit, so the buffer is emptied in both cases.
    if (count == 0) {
        buffer[0] = 0;
        return 0;
    }
    wideToUnits(buffer, wide.data());
    return count;
}

}  // namespace FXFileOps
