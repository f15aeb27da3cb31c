// Where trace messages go. A message has a level (1 debug, 2 information, 3 warning, 4 and 5
// error), a category and a code (the halves of a 32-bit code) and a 16-bit text, optionally with
// named data. Messages below the process-wide threshold are dropped; the rest go to the default
// sink and then to every registered sink in the order of their keys. Nothing is written anywhere
// unless a layer above registers a sink.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "common/trace/trace_value.h"

namespace Common {

using TraceSink =
    std::function<void(int level, uint32_t category, uint32_t code, const char16_t* text)>;
using TraceSinkEx =
    std::function<void(int level, uint32_t category, uint32_t code, const char16_t* text,
                       const NamedTraceData* data, size_t count)>;

inline constexpr int kInitialTraceThreshold = 2;

[[nodiscard]] int get_trace_threshold();
void set_trace_threshold(int threshold);

// The default sinks; they do nothing.
void default_trace_sink(int level, uint32_t category, uint32_t code, const char16_t* text);
void default_trace_sink_ex(int level, uint32_t category, uint32_t code, const char16_t* text,
                           const NamedTraceData* data, size_t count);

// Stores or replaces the sink under a caller-chosen key (usually the address of the object that
// renders the messages); a null key is ignored. The extended callback is optional: without it the
// sink receives messages with data through its basic callback, without the data.
void register_trace_sink(const void* key, TraceSink basic, TraceSinkEx extended = nullptr);
// Removes the sink of that key, if any. When it returns, no call of the sink is running on another
// thread and none will start (called from inside a sink, it cannot wait for the current call).
void unregister_trace_sink(const void* key);

// Passes the message on when its level is at or above the threshold.
void trace_message(int level, uint32_t category, uint32_t code, const char16_t* text);
void trace_message_ex(int level, uint32_t category, uint32_t code, const char16_t* text,
                      const NamedTraceData* data, size_t count);

}  // namespace Common
