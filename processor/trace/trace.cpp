/*
 * Hands messages to the trace sinks, as formatted text or as text with named values, and picks the
 * text that stands for an error.
 */
#include "processor/trace/trace.h"

#include <vector>

#include "common/trace/trace_sinks.h"
#include "common/util/code_halves.h"
#include "processor/trace/runtime_texts.h"

namespace Processor {

void Trace(int level, uint32_t category, uint32_t code, const String& pattern,
           const Variant* arguments, int count) {
    // A level equal to the threshold passes: at threshold 2, level 1 is dropped and level 2 is
    // sent.
    if (level < Common::get_trace_threshold()) {
        return;
    }
    // With count 0 the pattern skips the formatter, so braces such as {0} survive as written.
    String text = count == 0 ? pattern : TraceFormat(pattern, arguments, count);
    Common::trace_message(level, category, code, text.GetTerminatedBuffer());
}

void Trace(int level, uint32_t category, uint32_t code, const String& pattern) {
    Trace(level, category, code, pattern, nullptr, 0);
}

void trace_with_data(int level, uint32_t category, uint32_t code, const String& text,
                     const TraceEntry* entries, size_t count) {
    std::vector<Common::NamedTraceData> data;
    data.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        data.push_back({entries[i].name, trace_value_from_variant(entries[i].value)});
    }
    String copy(text);
    Common::trace_message_ex(level, category, code, copy.GetTerminatedBuffer(), data.data(),
                             data.size());
}

String error_text(const Common::Error& error) {
    String text(error.GetMessage().c_str());
    // The category is the code's high 16 bits: 0x40007 gives 4, a file error, while 0x10005 gives
    // 1 and stays empty.
    if (text.isEmpty() && Common::high_word(error.GetCode()) == 4) {
        return FileErrorText(error);
    }
    return text;
}

}  // namespace Processor
