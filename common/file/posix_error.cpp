#include "common/file/posix_error.h"

#include "common/file/file_errors.h"

uint32_t posix_error_code(int errorNumber, uint32_t defaultCode) noexcept {
    switch (errorNumber) {
        case EEXIST:
            return file_error::exists;
        case ENOMEM:
            return file_error::out_of_memory;
        case ENOENT:
            return file_error::not_found;
        case ENOSPC:
            return file_error::disk_full;
        case EROFS:
            return file_error::read_only;
        case EBUSY:
        case ENODEV:
        case ENOMEDIUM:
            return file_error::not_ready;
        default:
            return defaultCode;
    }
}

Common::Error posix_error(uint64_t tag, uint32_t defaultCode, int errorNumber) noexcept {
    Common::Error error(tag, posix_error_code(errorNumber, defaultCode));
    error.SetSystemCause(errorNumber);
    return error;
}
