// Temporary 8-bit and 32-bit copies of an FXString for calls into the C library (file names,
// settings files, wide formatted calls).
#pragma once

#include "toolkit/text/fx_string.h"

// NUL-terminated 8-bit text in the platform's default code page, up to the string's first NUL,
// converted through the toolkit's converter cache (fxutf16tonative). An empty string, or one
// that cannot be converted, gives a static empty text; otherwise the buffer is sized to the
// converted text, so code pages with four-byte forms (GB18030) are not cut short.
class FXNativeString {
public:
    explicit FXNativeString(const FXString& text);
    ~FXNativeString();
    FXNativeString(const FXNativeString&) = delete;
    FXNativeString& operator=(const FXNativeString&) = delete;

    const char* text() const { return text_; }

private:
    char* text_;
    bool isStatic_;
};

// NUL-terminated wide text: each code unit widened unchanged (no surrogate pairing). Null for an
// empty string.
class FXNativeWideString {
public:
    explicit FXNativeWideString(const FXString& text);
    ~FXNativeWideString();
    FXNativeWideString(const FXNativeWideString&) = delete;
    FXNativeWideString& operator=(const FXNativeWideString&) = delete;

    const wchar_t* text() const { return text_; }

private:
    wchar_t* text_;
    bool notOwned_;
};
