// Mapping of C library error numbers to file error codes.
#pragma once

#include <cerrno>
#include <cstdint>

#include "common/error.h"

// The file error code for a C library error number; defaultCode for numbers without a code of
// their own.
[[nodiscard]] uint32_t posix_error_code(int errorNumber, uint32_t defaultCode) noexcept;

// An error record for a failed system call: the code chosen from the error number (errno unless
// given), with the number attached as the system cause.
[[nodiscard]] Common::Error posix_error(uint64_t tag, uint32_t defaultCode,
                                        int errorNumber = errno) noexcept;
