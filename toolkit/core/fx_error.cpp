#include "toolkit/core/fx_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void fxerror(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fflush(stderr);
    std::abort();
}
