/*
 * Writes errors as text for formats, messages and traces. An error is a chain of records linked by
 * their causes; the plain and full forms walk it from the first record on, while the single-item
 * functions read just the first. RecordLine supplies the headline for both forms, and AppendFull
 * adds the fields and the tag. SubformatError offers the same pieces inside message patterns, and
 * TraceErrorRecord relies on that to choose what to trace.
 */
#include "processor/nls/error_format.h"

#include <string>

#include "common/util/code_halves.h"
#include "processor/nls/number_format.h"
#include "processor/nls/trace_calls.h"
#include "processor/trace/runtime_texts.h"

namespace Processor {
namespace {

constexpr int kErrorLevel = 4;
// Chains are short; a longer one (or a cycle) is cut here.
constexpr int kMaxRecords = 256;

icu::UnicodeString Hex(const Variant& value) {
    NumberFormatHEX hex(16);
    icu::UnicodeString text;
    hex.Format(text, value, 0);
    return text;
}

icu::UnicodeString RecordLine(const Common::Error& error) {
    icu::UnicodeString line(ErrorMessageText(error));
    line.append(u" (0x").append(Hex(Variant(error.GetCode()))).append(u")");
    return line;
}

// Appends and never clears, because SubformatError calls it with text already in `out`. A record
// from EnumNames comes out as its message line, then `ErrorValue = "7",`, `EnumTypeName = "Color"`
// and the tag, each on an indented line of its own. An empty error adds nothing.
void AppendFull(icu::UnicodeString& out, const Common::Error& error) {
    // The chain is walked iteratively: a long chain must not deepen the stack.
    int count = 0;
    for (Common::Error record = error; record && count < kMaxRecords;
         record = record.GetCause(), ++count) {
        // Tests the count and not whether `out` is empty, since `out` may hold earlier text that
        // is not part of the chain.
        if (count != 0) {
            out.append(u'\n');
        }
        out.append(RecordLine(record));
        const char* names = record.GetFieldNames();
        const std::string list = names != nullptr ? names : "";
        size_t begin = 0;
        // For "ErrorValue,EnumTypeName" the first piece ends at 10 and the next begins at 11; the
        // last ends at 23, which sets `begin` to 24 and stops the loop. An empty or null list
        // leaves only the tag line.
        while (begin < list.size()) {
            size_t end = list.find(',', begin);
            const bool last = end == std::string::npos;
            if (last) {
                end = list.size();
            }
            const std::string name = list.substr(begin, end - begin);
            out.append(u"\n    ")
                .append(icu::UnicodeString(name.c_str(), -1, nullptr))
                .append(u" = ")
                .append(ErrorFieldText(record, name.c_str(), true));
            if (!last) {
                out.append(u',');
            }
            begin = end + 1;
        }
        out.append(FormatMessage(String(u"\n    Tag = 0x{0,number,hex}"),
                                 Variant(static_cast<unsigned long long>(record.GetTag()))));
    }
}

// 8-bit text of a segment: each code unit's low byte.
std::string Narrow(const icu::UnicodeString& text) {
    std::string out;
    for (int32_t i = 0; i < text.length(); ++i) {
        // Right for ASCII field names; a unit above 0xFF loses its high byte, so U+0141 would turn
        // into "A".
        out.push_back(static_cast<char>(text.charAt(i) & 0xFF));
    }
    return out;
}

}  // namespace

ErrorFormat* ErrorFormat::Create() {
    return new ErrorFormatImpl();
}

ErrorFormat* ErrorFormat::CreatePlain() {
    return new ErrorPlainFormatImpl();
}

String ErrorMessageText(const Common::Error& error) {
    if (!error) {
        return String();
    }
    const UString message = error.GetMessage();
    String text(message.data(), static_cast<int32_t>(message.size()));
    const uint32_t code = error.GetCode();
    // A message of the record's own wins; the file layer is asked only when it is empty and the
    // code is in the range, both ends included.
    if (text.isEmpty() && code >= 0x40000 && code <= 0x4FFFF) {
        return FileErrorText(error);
    }
    return text;
}

String ErrorFieldText(const Common::Error& error, const char* name, bool quote) {
    String text;
    // Kept apart from the text itself so that a field that exists but is empty yields an empty
    // text and not the number.
    bool isText = false;
    if (const char16_t* wide = error.GetWideTextField(name); wide != nullptr) {
        text = String(wide);
        isText = true;
    } else if (const char* narrow = error.GetTextField(name); narrow != nullptr) {
        text = icu::UnicodeString(narrow, -1, nullptr);
        isText = true;
    }
    if (!isText) {
        // Numbers are returned without quotes or a "0x" prefix, whatever `quote` says.
        return Hex(Variant(static_cast<long long>(error.GetNumberField(name))));
    }
    if (quote && !text.isEmpty()) {
        text.insert(0, u'"');
        text.append(u'"');
    }
    return text;
}

String ErrorPlainText(const Common::Error& error) {
    String out;
    int count = 0;
    // Stops after kMaxRecords like the full form, so a cycle of causes ends here too.
    for (Common::Error record = error; record && count < kMaxRecords;
         record = record.GetCause(), ++count) {
        if (count != 0) {
            out.append(u'\n');
        }
        out.append(RecordLine(record));
    }
    return out;
}

String ErrorFullText(const Common::Error& error) {
    String out;
    AppendFull(out, error);
    return out;
}

int32_t ErrorFormatImpl::Format(icu::UnicodeString& out, const Common::Error& error) {
    out = ErrorFullText(error);
    return out.length();
}

// Returns a status where ErrorFormatImpl returns a length, so 0 means success here but an empty
// text there. Callers holding an ErrorFormat pointer must know which form they have.
int32_t ErrorPlainFormatImpl::Format(icu::UnicodeString& out, const Common::Error& error) {
    if (!error) {
        return 1;
    }
    out = ErrorPlainText(error);
    return 0;
}

int32_t SubformatError::Format(const Variant& argument, icu::UnicodeString& out,
                               const Segments& segments) {
    // Anything but an error value formats as the empty error.
    const Common::Error error =
        argument.GetType() == Variant::TError ? argument.GetError() : Common::Error();
    // In {0,error,field,name} segment 3 is "field" and segment 4 is "name". The style is compared
    // exactly, so a blank after the comma makes it unknown.
    const icu::UnicodeString& style = segments[3];
    if (style == u"full") {
        AppendFull(out, error);
    } else if (style == u"code") {
        out.append(FormatMessage(String(u"0x{0,number,hex}"), Variant(error.GetCode())));
    } else if (style == u"tag") {
        out.append(FormatMessage(String(u"0x{0,number,hex}"),
                                 Variant(static_cast<unsigned long long>(error.GetTag()))));
    } else if (style == u"message") {
        out.append(ErrorMessageText(error));
    } else if (style == u"field") {
        out.append(ErrorFieldText(error, Narrow(segments[4]).c_str(), false));
    } else {
        // A missing or unknown style appends nothing and returns 0.
        return 0;
    }
    return out.length();
}

void TraceErrorRecord(const Common::Error& error, const String& context) {
    const uint32_t code = error.GetCode();
    // Code 0x10073 splits into category 1 and low part 0x73.
    const uint32_t category = Common::high_word(code);
    const uint32_t low = Common::low_word(code);
    // Asks through the subformat, so a file error described only by the file layer counts as
    // having a message. The context is traced only when this text is empty.
    if (FormatMessage(String(u"{0,error,message}"), Variant(error)).isEmpty()) {
        TraceTextError(kErrorLevel, category, low, String(u"{0}\n{1}"), context, error);
    } else {
        TraceError(kErrorLevel, category, low, String(u"{0}"), error);
    }
}

}  // namespace Processor
