// Where trace messages go. A message has a level (1 debug, 2 information, 3 warning, 4 and 5
// error), a category and a code (the halves of a 32-bit code) and a 16-bit text, optionally with
// named data. Messages below the process-wide threshold are dropped; the rest go to the default
// sink and then to every registered sink in the order of their keys. Nothing is written anywhere
// unless a layer above registers a sink.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "common/error.h"
#include "common/trace/trace_value.h"

namespace Common {

using TraceSink =
    std::function<void(int level, uint32_t category, uint32_t code, const char16_t* text)>;
using TraceSinkEx =
    std::function<void(int level, uint32_t category, uint32_t code, const char16_t* text,
                       const NamedTraceData* data, size_t count)>;
// Receives error reports (trace_error) as the error itself.
using TraceErrorSink = std::function<void(int level, const Error& error)>;

// The plain-function form of a sink: its text callback is also its key.
using TraceTextCallback = void (*)(int level, uint32_t category, uint32_t code,
                                   const char16_t* text);
using TraceExtendedCallback = void (*)(int level, uint32_t category, uint32_t code,
                                       const char16_t* text, const NamedTraceData* data,
                                       size_t count);
using TraceErrorCallback = void (*)(int level, const Error& error);

inline constexpr int kInitialTraceThreshold = 2;

[[nodiscard]] int get_trace_threshold();
void set_trace_threshold(int threshold);

// The default sinks; they do nothing.
void default_trace_sink(int level, uint32_t category, uint32_t code, const char16_t* text);
void default_trace_sink_ex(int level, uint32_t category, uint32_t code, const char16_t* text,
                           const NamedTraceData* data, size_t count);
void default_trace_error_sink(int level, const Error& error);

// Stores or replaces the sink under a caller-chosen key (usually the address of the object that
// renders the messages); a null key is ignored. The extended callback is optional: without it the
// sink receives messages with data through its basic callback, without the data. The error
// callback is optional too: without it an error report arrives at the basic callback as the
// error's message, with the code of its first record split into category and code.
void register_trace_sink(const void* key, TraceSink basic, TraceSinkEx extended = nullptr,
                         TraceErrorSink error = nullptr);
// The same for a sink of plain functions, keyed by its text callback (a null one is ignored);
// registering the same text callback again replaces the other two callbacks.
void register_trace_sink(TraceTextCallback text, TraceExtendedCallback extended,
                         TraceErrorCallback error);
// Removes the sink of that key, if any. When it returns, no call of the sink is running on another
// thread and none will start (called from inside a sink, it cannot wait for the current call).
void unregister_trace_sink(const void* key);
void unregister_trace_sink(TraceTextCallback text);

// Passes the message on when its level is at or above the threshold.
void trace_message(int level, uint32_t category, uint32_t code, const char16_t* text);
void trace_message_ex(int level, uint32_t category, uint32_t code, const char16_t* text,
                      const NamedTraceData* data, size_t count);
// Passes an error report on when its level is at or above the threshold: to the default error
// sink, then to every registered sink (its error callback, else its basic one as text).
void trace_error(int level, const Error& error);

}  // namespace Common
