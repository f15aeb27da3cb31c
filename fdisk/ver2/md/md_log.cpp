/*
 * Passes a printf-style format and its arguments to SchemeLog under the MD level and category.
 */
#include "fdisk/ver2/md/md_log.h"

#include <cstdarg>

#include "fdisk/ver2/scheme_log.h"

namespace Fdisk::MD {

void Log(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    SchemeLog(kLogLevel, kLogCategory, format, arguments);
    va_end(arguments);
}

}  // namespace Fdisk::MD
