/*
 * Hands printf-style arguments on as a va_list, adding the bridge's fixed level and category.
 */
#include "fdisk/ver2/old_fdisk/old_log.h"

#include <cstdarg>

#include "fdisk/ver2/scheme_log.h"

namespace Fdisk::Old {

void Log(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    SchemeLog(kLogLevel, kLogCategory, format, arguments);
    va_end(arguments);
}

}  // namespace Fdisk::Old
