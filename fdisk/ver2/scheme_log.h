// Fdisk::SchemeLog: how the partition-scheme drivers put their lines on the runtime's trace:
// formatted printf-style into 1024 bytes (at most 1023 characters; the rest is cut) and handed
// to the trace with the driver's level and category and code 0.
#pragma once

#include <cstdarg>

namespace Fdisk {

void SchemeLog(int level, unsigned category, const char* format, va_list arguments)
    __attribute__((format(printf, 3, 0)));

}  // namespace Fdisk
