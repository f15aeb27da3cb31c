/*
 * Builds strings on ICU's UnicodeString; the UTF-16 constructors without a length pass -1 so that
 * ICU looks for the terminator.
 */
#include "processor/string/string.h"

namespace Processor {

String::String(const char16_t* text) : String(text, -1) {}

String::String(const unsigned short* text) : String(reinterpret_cast<const char16_t*>(text), -1) {}

String::String(const char16_t* text, int32_t length) {
    // The base is already an empty string here, so a null pointer just leaves it so, whatever the
    // length.
    if (text != nullptr) {
        setTo(text, length);
    }
}

String::String(const unsigned short* text, int32_t length)
    : String(reinterpret_cast<const char16_t*>(text), length) {}

String::String(const char* text)
    : icu::UnicodeString(text == nullptr ? "" : text, -1, icu::UnicodeString::kInvariant) {}

String::String(const icu::UnicodeString& other) : icu::UnicodeString(other) {}

String::String(const String& other) : icu::UnicodeString(other) {}

String::~String() = default;

String& String::operator=(const icu::UnicodeString& other) {
    // The qualified name calls the base's operator; an unqualified assignment would call this one
    // again without end.
    icu::UnicodeString::operator=(other);
    return *this;
}

String& String::operator=(const String& other) {
    icu::UnicodeString::operator=(other);
    return *this;
}

}  // namespace Processor
