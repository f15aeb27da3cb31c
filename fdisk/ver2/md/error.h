// The error codes of the MD superblock code. Errors are Fdisk::Error values.
#pragma once

#include <cstdint>

#include "fdisk/ver2/error.h"

namespace Fdisk::MD::Codes {
// A creation request names a superblock version other than 0.90 and 1.0 to 1.2.
inline constexpr uint32_t kBadVersion = 0x100BBC;
// A creation request the 0.90 record cannot hold: no members, a disk number or a RAID disk count
// beyond the descriptor table, a member too small for its superblock, or a size that is not
// positive or does not fit its 32-bit field. The error's text says which.
inline constexpr uint32_t kBadCreateRequest = 0x100BBE;
// An md device of the running kernel that cannot be opened or answers a request with a failure;
// the error carries the system error.
inline constexpr uint32_t kMdDeviceQuery = 0x102B5C;
// Records of version 1.x are read and changed, never made.
inline constexpr uint32_t kNotSupported = Fdisk::Codes::kNotImplemented;
}  // namespace Fdisk::MD::Codes
