// Error codes of the sector transfers of the disk administration layer.
#pragma once

#include <cstdint>

namespace da_codes {
// The device does not carry out the operation.
inline constexpr uint32_t kNotSupported = 0x1003E9;
// The transfer was cancelled or the device is no longer there.
inline constexpr uint32_t kCancelled = 0x1003EB;
}  // namespace da_codes
