// Processor::Trace and the runtime's trace helpers: messages with formatted texts, messages with
// named data values, and the conversions between variants and trace data values.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/error.h"
#include "common/trace/trace_value.h"
#include "processor/string/string.h"
#include "processor/variant/variant.h"

namespace Processor {

// Traces the pattern formatted with the arguments (the pattern unchanged when count is 0).
// Nothing is formatted when the level is below the trace threshold.
void Trace(int level, uint32_t category, uint32_t code, const String& pattern,
           const Variant* arguments, int count);
void Trace(int level, uint32_t category, uint32_t code, const String& pattern);

// One named value for trace_with_data; the name is borrowed.
struct TraceEntry {
    const char* name;
    Variant value;
};

// Traces the text with the entries as named trace data.
void trace_with_data(int level, uint32_t category, uint32_t code, const String& text,
                     const TraceEntry* entries, size_t count);

[[nodiscard]] Common::TraceValue trace_value_from_variant(const Variant& value);
[[nodiscard]] Variant variant_from_trace_value(const Common::TraceValue& value);

// The named field of the error's first record: a 16-bit text as TString, else an 8-bit text as
// TIdentifier, else the number field as TULong64 (0 when there is no such field).
[[nodiscard]] Variant error_field_variant(const Common::Error& error, const char* field);

// The error's message text; for a file error (category 4) without a text of its own, the text
// the file layer gives its code.
[[nodiscard]] String error_text(const Common::Error& error);

}  // namespace Processor
