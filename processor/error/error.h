// Processor::Error: the runtime's own error class, thrown by value. It is a Common::Error and
// adds nothing but its type, so handlers can tell runtime failures from other layers' errors.
#pragma once

#include <cstdint>

#include "common/error.h"

namespace Processor {

class Error : public Common::Error {
public:
    using Common::Error::Error;
    Error() noexcept = default;
    explicit Error(const Common::Error& error) noexcept : Common::Error(error) {}
};

// Site tag and code of the error raised when a null reference is used for a call.
inline constexpr uint64_t kNullReferenceTag = 0xA05C4C827FD2D8F3ull;
inline constexpr uint32_t kNullReferenceCode = 0x10001;

// Throws Processor::Error "Attempt to use null reference." (code 0x10001).
[[noreturn]] void ThrowNullReference();

}  // namespace Processor
