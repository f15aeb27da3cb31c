/*
 * Formats each message in a stack buffer before handing it to the trace.
 */
#include "fdisk/ver2/gpt/log.h"

#include <array>
#include <cstdarg>
#include <cstdio>

#include "common/platform_services.h"

namespace Fdisk::Gpt {

void Log(const char* format, ...) {
    std::array<char, 1024> line{};
    va_list arguments;
    va_start(arguments, format);
    (void)std::vsnprintf(line.data(), line.size(), format, arguments);
    va_end(arguments);
    // vsnprintf ends even a cut line with a null.
    trace_text_basic(kLogLevel, kLogCategory, 0, line.data());
}

}  // namespace Fdisk::Gpt
