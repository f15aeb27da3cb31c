#include "fdisk/ver2/scheme_log.h"

#include <array>
#include <cstdio>

#include "common/platform_services.h"

namespace Fdisk {

void SchemeLog(int level, unsigned category, const char* format, va_list arguments) {
    std::array<char, 1024> line{};
    (void)std::vsnprintf(line.data(), line.size(), format, arguments);
    trace_text_basic(level, category, 0, line.data());
}

}  // namespace Fdisk
