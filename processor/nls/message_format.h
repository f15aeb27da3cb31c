// The message format: every variable text of the program is a pattern with numbered arguments
// ("Copy {0} of {1}", "{0, choice, 0#|1#1 second|1<{0} seconds}", "0x{0,number,hex}") formatted
// with an array of variants. An argument is {number}, {number,format}, {number,format,style} or
// {number,format,style,extra}; the format names a subformat of the registry. U+F800 quotes text
// that holds the pattern's special characters.
//
// Formatting never fails: a missing argument stays in the text as {n}, an unknown format name
// writes nothing for its argument, and a pattern that ends inside an argument keeps only the part
// being collected.
#pragma once

#include <unicode/unistr.h>

#include <cstdint>
#include <map>
#include <memory>

#include "processor/string/string.h"
#include "processor/variant/variant.h"

namespace Processor {

inline constexpr char16_t kPatternQuote = 0xF800;
inline constexpr int kSegmentCount = 5;

// Segments of one argument: 0 the literal text before it, 1 the argument number, 2 the format
// name, 3 the style, 4 the extra parameter. Unused segments are empty.
using Segments = String[kSegmentCount];

class SubformatBase {
public:
    virtual ~SubformatBase() = default;
    // Appends the text of the argument to `out`; returns the new length of `out`, or 0 when it
    // wrote nothing.
    virtual int32_t Format(const Variant& argument, icu::UnicodeString& out,
                           const Segments& segments) = 0;
};

class SubformatSimple;

class MessageFormat {
public:
    virtual ~MessageFormat() = default;
    // Appends the formatted pattern to `out`; returns the length of `out`.
    virtual int32_t Format(icu::UnicodeString& out, const icu::UnicodeString& pattern,
                           const Variant* arguments, uint32_t count) = 0;

    // A new format with its registry filled, owned by the caller.
    static MessageFormat* Create();
};

class MessageFormatImpl : public MessageFormat {
public:
    MessageFormatImpl();
    ~MessageFormatImpl() override;

    int32_t Format(icu::UnicodeString& out, const icu::UnicodeString& pattern,
                   const Variant* arguments, uint32_t count) override;
    // Formats into the buffer as ICU extract does (at most `capacity` code units, terminated
    // when there is room); returns the length of the formatted text.
    int32_t FormatToBuffer(char16_t* buffer, int32_t capacity, const char16_t* pattern,
                           int32_t length, const Variant* arguments, uint32_t count);

private:
    // Parses from `position`; a nested call (start above 0) returns after its one argument.
    void Parse(const icu::UnicodeString& pattern, int32_t& position, const Variant* arguments,
               uint32_t count, icu::UnicodeString& out, int depth);
    void FormatArgument(Segments& segments, int used, const Variant* arguments, uint32_t count,
                        icu::UnicodeString& out);

    std::map<icu::UnicodeString, std::unique_ptr<SubformatBase>> registry_;
    std::unique_ptr<SubformatSimple> simple_;
};

// Makes the calling thread's message format ready (from the current locale) before its first
// message, and drops what the thread keeps again; a thread that formats many messages (the GUI
// thread) brackets its life with them.
void AttachThreadFormats();
void ReleaseThreadFormats();

// The pattern formatted with the arguments. Each thread keeps its formats and their number and
// date formats between calls, so formatting a message does not rebuild them.
[[nodiscard]] String FormatMessage(const String& pattern, const Variant* arguments, uint32_t count);
[[nodiscard]] String FormatMessage(const String& pattern, const Variant& argument);
[[nodiscard]] String FormatMessage(const String& pattern, const Variant& first,
                                   const Variant& second);

}  // namespace Processor
