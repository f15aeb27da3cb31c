// The code that ends a job or an operation the user cancelled ("Operation canceled by user"). The
// resizer raises it, the disk-administration layer and the user interface tell a cancel from a
// failure by it: a cancel is never reported as an error.
#pragma once

#include <cstdint>

#include "common/error.h"

namespace Common {

inline constexpr uint32_t kCanceledCode = 0x70022;

[[nodiscard]] inline bool IsCanceled(const Error& error) {
    return error.GetCode() == kCanceledCode;
}

}  // namespace Common
