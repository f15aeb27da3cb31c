// FXString::format and vformat: printf-style formatting through the C library's vswprintf.
#include <cwchar>
#include <vector>

#include "toolkit/text/fx_string.h"

namespace {

// The first buffer holds 32767 wide characters. Output that does not fit, or a vswprintf error
// (both give a negative count), is tried again in a buffer twice as large, up to 128 times the
// first (4194176 characters); past that the string is empty, never of a negative length.
constexpr size_t kFirstWide = 0x7FFF;
constexpr size_t kMaxWide = kFirstWide * 128;

}  // namespace

FXString& FXString::vformatWide(const wchar_t* format, va_list arguments) {
    detach(DETACH_DISCARD);
    if (format == nullptr) {
        record_->text.remove();
        return *this;
    }
    std::vector<wchar_t> output;
    for (size_t size = kFirstWide; size <= kMaxWide; size *= 2) {
        output.resize(size);
        va_list copy;
        va_copy(copy, arguments);
        const int count = std::vswprintf(output.data(), size, format, copy);
        va_end(copy);
        if (count < 0) {
            continue;
        }
        setWide(output.data(), count);
        return *this;
    }
    record_->text.remove();
    return *this;
}

FXString& FXString::format(const wchar_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    vformatWide(format, arguments);
    va_end(arguments);
    return *this;
}

FXString& FXString::format(const char16_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    vformat(format, arguments);
    va_end(arguments);
    return *this;
}

FXString& FXString::vformat(const char16_t* format, va_list arguments) {
    // The format is widened before the string is emptied: it may be the string's own text.
    // Each "%s" becomes "%ls" (the pair is consumed), so text arguments are wide strings.
    std::vector<wchar_t> wide;
    if (format != nullptr) {
        size_t length = 0;
        while (format[length] != 0) {
            ++length;
        }
        wide.reserve(2 * length + 1);
        for (size_t i = 0; i < length; ++i) {
            if (format[i] == u'%' && format[i + 1] == u's') {
                wide.insert(wide.end(), {L'%', L'l', L's'});
                ++i;
            } else {
                wide.push_back(static_cast<wchar_t>(format[i]));
            }
        }
        wide.push_back(0);
    }
    detach(DETACH_DISCARD | DETACH_CLEAR);
    return vformatWide(format == nullptr ? nullptr : wide.data(), arguments);
}
