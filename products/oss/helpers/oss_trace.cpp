/*
 * Formats trace lines, indents them by a shared depth counter and sends them on. Begin and end
 * calls must be paired on the same string, which carries the opening line from one to the other.
 */
#include "products/oss/helpers/oss_trace.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "common/platform_services.h"

namespace oss {

namespace {

constexpr size_t kLineBuffer = 1024;

int g_depth = 0;

// Moves the depth by step, then formats the line at the new depth, cut to the line buffer.
std::string format_at_depth(int step, const char* format, va_list args) {
    g_depth += step;
    if (format == nullptr || *format == '\0')
        return {};
    char buffer[kLineBuffer];
    size_t n = 0;
    // Indentation stops at 1022 bytes, leaving vsnprintf room for a character and the terminator.
    for (int i = 0; i < g_depth && n + 2 < kLineBuffer; ++i) {
        buffer[n++] = ' ';
        buffer[n++] = ' ';
    }
    std::vsnprintf(buffer + n, kLineBuffer - n, format, args);
    return std::string(buffer);
}

void send(std::string line) {
    // A line already cut to 1023 characters grows again by " begin" or " end", so it is cut once
    // more.
    if (line.size() >= kLineBuffer)
        line.resize(kLineBuffer - 1);
    trace_text_basic(1, kOssTraceCategory, 0, line.c_str());
}

}  // namespace

void oss_trace(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string line = format_at_depth(0, format, args);
    va_end(args);
    send(line);
}

void oss_trace_begin(std::string& scope, const char* format, ...) {
    va_list args;
    va_start(args, format);
    scope = format_at_depth(0, format, args);
    va_end(args);
    send(scope + " begin");
    // Raised after sending, so the opening line keeps the outer indentation.
    ++g_depth;
}

void oss_trace_end(std::string& scope) {
    --g_depth;
    if (!scope.empty())
        send(scope + " end");
    scope.clear();
}

int oss_trace_depth() {
    return g_depth;
}

}  // namespace oss
