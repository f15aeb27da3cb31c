// Processor::String: the runtime's UTF-16 string, the text type of variants, progress records,
// error texts and formatted messages. It is an ICU UnicodeString with a table of its own and adds
// only the constructors the runtime uses.
#pragma once

#include <unicode/unistr.h>

#include <cstdint>

namespace Processor {

class String : public icu::UnicodeString {
public:
    String() = default;
    // A NUL-terminated UTF-16 text; a null pointer gives the empty string.
    String(const char16_t* text);        // NOLINT(google-explicit-constructor)
    String(const unsigned short* text);  // NOLINT(google-explicit-constructor)
    // A UTF-16 text of the given length; -1 means NUL-terminated.
    String(const char16_t* text, int32_t length);
    String(const unsigned short* text, int32_t length);
    // A NUL-terminated 8-bit text, converted as invariant characters (code page "").
    String(const char* text);                 // NOLINT(google-explicit-constructor)
    String(const icu::UnicodeString& other);  // NOLINT(google-explicit-constructor)
    String(const String& other);
    ~String() override;

    String& operator=(const icu::UnicodeString& other);
    String& operator=(const String& other);

    // Pointer to the NUL-terminated text.
    const char16_t* GetTerminatedBuffer() { return getTerminatedBuffer(); }
};

}  // namespace Processor
