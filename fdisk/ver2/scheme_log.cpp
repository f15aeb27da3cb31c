/*
 * Each call formats into its own stack buffer, so concurrent calls share no text, and vsnprintf
 * terminates even a line it cuts.
 */
#include "fdisk/ver2/scheme_log.h"

#include <array>
#include <cstdarg>
#include <cstdio>

#include "common/platform_services.h"

namespace Fdisk {

void TraceLog::operator()(const char* format, ...) const {
    std::array<char, 1024> line{};
    va_list arguments;
    va_start(arguments, format);
    (void)std::vsnprintf(line.data(), line.size(), format, arguments);
    va_end(arguments);
    trace_text_basic(level, category, 0, line.data());
}

}  // namespace Fdisk
