// FXQFormatArg: one argument of a message pattern, made from any toolkit or runtime value, and
// formatMessage, which formats an FXString pattern of the message catalog ("Connect to {0}")
// with such arguments through the runtime's message format.
#pragma once

#include <cstdint>
#include <memory>

#include "processor/string/string.h"
#include "processor/variant/variant.h"
#include "toolkit/text/fx_string.h"

// The text of a runtime string as a toolkit string, and back (every code unit kept).
FXString fxqToFXString(const icu::UnicodeString& text);
Processor::String fxqToString(const FXString& text);

class FXQFormatArg {
public:
    FXQFormatArg(const FXString& text);           // NOLINT(google-explicit-constructor)
    FXQFormatArg(const Processor::String& text);  // NOLINT(google-explicit-constructor)
    FXQFormatArg(const char16_t* text);           // NOLINT(google-explicit-constructor)
    FXQFormatArg(float value);                    // NOLINT(google-explicit-constructor)
    FXQFormatArg(double value);                   // NOLINT(google-explicit-constructor)
    FXQFormatArg(uint16_t value);                 // NOLINT(google-explicit-constructor)
    FXQFormatArg(int16_t value);                  // NOLINT(google-explicit-constructor)
    FXQFormatArg(int32_t value);                  // NOLINT(google-explicit-constructor)
    // Unsigned 32-bit and 64-bit values keep their own types, so that large values format as
    // they are instead of wrapping to negative or being cut to 32 bits.
    FXQFormatArg(uint32_t value);            // NOLINT(google-explicit-constructor)
    FXQFormatArg(long value);                // NOLINT(google-explicit-constructor)
    FXQFormatArg(unsigned long value);       // NOLINT(google-explicit-constructor)
    FXQFormatArg(long long value);           // NOLINT(google-explicit-constructor)
    FXQFormatArg(unsigned long long value);  // NOLINT(google-explicit-constructor)
    // A copy: a string is copied, an interface reference counted again.
    FXQFormatArg(const FXQFormatArg& other);
    FXQFormatArg& operator=(const FXQFormatArg& other);
    ~FXQFormatArg();

    const Processor::Variant& value() const { return *value_; }

private:
    std::unique_ptr<Processor::Variant> value_;
};

// Formats the pattern with `count` arguments into `out` and returns it. A bad pattern's
// exception propagates, with the temporary values released.
FXString& formatMessage(FXString& out, const FXString& pattern,
                        const FXQFormatArg* const* arguments, uint32_t count);
FXString& formatMessage(FXString& out, const FXString& pattern, const FXQFormatArg& argument);
FXString& formatMessage(FXString& out, const FXString& pattern, const FXQFormatArg& first,
                        const FXQFormatArg& second);
