// Errors as text. The plain form has one line per record of the chain, "message (0xCODE)"; the
// full form adds each record's named fields and its tag; the "error" subformat of the message
// format writes single items ({0,error,message}, {0,error,code}, {0,error,tag},
// {0,error,field,name}, {0,error,full}).
#pragma once

#include <unicode/unistr.h>

#include <cstdint>

#include "common/error.h"
#include "processor/nls/message_format.h"
#include "processor/string/string.h"

namespace Processor {

class ErrorFormat {
public:
    virtual ~ErrorFormat() = default;
    virtual int32_t Format(icu::UnicodeString& out, const Common::Error& error) = 0;

    // New formats owned by the caller: the full form and the plain form.
    static ErrorFormat* Create();
    static ErrorFormat* CreatePlain();
};

// The full form: replaces `out` with it and returns its length.
class ErrorFormatImpl : public ErrorFormat {
public:
    int32_t Format(icu::UnicodeString& out, const Common::Error& error) override;
};

// The plain form: 1 with `out` untouched for an empty error, else `out` replaced and 0.
class ErrorPlainFormatImpl : public ErrorFormat {
public:
    int32_t Format(icu::UnicodeString& out, const Common::Error& error) override;
};

class SubformatError : public SubformatBase {
public:
    int32_t Format(const Variant& argument, icu::UnicodeString& out,
                   const Segments& segments) override;
};

// The first record's message; for a file error (codes 0x40000 to 0x4FFFF) without a message of
// its own, the file layer's text for its code.
[[nodiscard]] String ErrorMessageText(const Common::Error& error);
// The first record's field: a 16-bit text, else an 8-bit text in the default code page (texts in
// double quotes when `quote` is set and they are not empty), else the number field (0 when
// absent) in upper-case hexadecimal digits.
[[nodiscard]] String ErrorFieldText(const Common::Error& error, const char* name, bool quote);
[[nodiscard]] String ErrorPlainText(const Common::Error& error);
[[nodiscard]] String ErrorFullText(const Common::Error& error);

// Traces the error at the error level in the category and code of its first record: the error
// in its full form, after the context text when the error has no message.
void TraceErrorRecord(const Common::Error& error, const String& context);

}  // namespace Processor
