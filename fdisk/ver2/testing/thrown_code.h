// Test support: the code of the error a call throws, 0 when it throws none.
#pragma once

#include <cstdint>

#include "common/error.h"

namespace Fdisk::Testing {

template <typename F>
uint32_t ThrownCode(F&& f) {
    try {
        f();
    } catch (const Common::Error& error) {
        return error.GetCode();
    }
    return 0;
}

}  // namespace Fdisk::Testing
