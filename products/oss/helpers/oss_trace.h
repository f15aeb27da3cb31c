// The indented trace of the boot repair and of the system detection: every line goes to the
// program's trace at level 1, category 57, code 0, indented by two spaces per open scope. A scope
// keeps its opening line so that its closing line carries the same indentation and text.
// Process-wide state, not locked: one thread traces at a time.
#pragma once

#include <cstdint>
#include <string>

namespace oss {

inline constexpr uint32_t kOssTraceCategory = 57;

void oss_trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Traces the line with " begin" appended, keeps the line in scope and deepens the indentation.
void oss_trace_begin(std::string& scope, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// Undoes the indentation; traces the kept line with " end" appended unless it is empty, and
// empties it.
void oss_trace_end(std::string& scope);

// The current depth, for tests.
[[nodiscard]] int oss_trace_depth();

}  // namespace oss
