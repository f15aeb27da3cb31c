// Conversions of UTF-16 names to and from 8-bit code pages, and case mapping, for the file
// systems with drive-letter paths. A code page is reached through one shared converter, opened
// on first use and kept for the rest of the run; its conversions are serialised by its own
// mutex. The free functions use the platform's default converter (the system code page).
#pragma once

#include <unicode/ucnv.h>

#include <cstdint>
#include <string>

#include "common/mutex.h"
#include "common/ustring.h"

class shared_codepage {
public:
    // Gives the ICU converter name when the converter is first needed.
    using name_source = std::string (*)();

    // The platform's default converter; characters it lacks take its substitute.
    shared_codepage() = default;
    // The converter the source names, or the fallback's when that one does not open. Text
    // holding a character the code page lacks does not convert.
    shared_codepage(name_source name, const char* fallback) : name_(name), fallback_(fallback) {}
    ~shared_codepage();
    shared_codepage(const shared_codepage&) = delete;
    shared_codepage& operator=(const shared_codepage&) = delete;

    // Converts `text` into the caller's buffer; returns the byte length, or 0 on a conversion
    // error or when the result does not fit into `capacity` bytes. No terminator is written.
    [[nodiscard]] uint32_t from_ustring(char* buffer, uint32_t capacity, const UString& text);
    // Converts `length` bytes into `out`; false on a conversion error (out is then unchanged).
    [[nodiscard]] bool to_ustring(UString& out, const char* bytes, uint32_t length);

private:
    // Call with the mutex held. Null when no converter can be opened.
    UConverter* get();

    name_source name_ = nullptr;
    const char* fallback_ = nullptr;
    Common::Mutex mutex_;
    UConverter* converter_ = nullptr;
    bool opened_ = false;
};

// Converts `text` into the caller's buffer; returns the byte length, or 0 on a conversion error
// or when the result does not fit into `capacity` bytes. No terminator is written.
[[nodiscard]] uint32_t ustring_to_codepage(char* buffer, uint32_t capacity, const UString& text);

// Converts `length` bytes into `out`; false on a conversion error (out is then unchanged).
[[nodiscard]] bool codepage_to_ustring(UString& out, const char* bytes, uint32_t length);

// Lower or upper case by the Unicode rules of the default locale, in place; an intermediate
// string that cannot be built leaves the text unchanged.
void make_lower(UString& text);
void make_upper(UString& text);
