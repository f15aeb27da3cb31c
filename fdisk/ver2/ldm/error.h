// The error codes of the LDM database layer.
#pragma once

#include <cstdint>

#include "fdisk/ver2/error.h"

namespace Fdisk::Ldm::Codes {

// A PRIVHEAD copy whose magic is wrong.
inline constexpr uint32_t kBadSignature = 6;
// The database is corrupt: no usable TOC, wrong TOC entries, an unreadable or unsigned VMDB,
// values that leave the disk or the private region, a record that does not unpack.
inline constexpr uint32_t kDatabaseCorrupt = 0x100FA0;
// The VMDB's version is not 4.10.
inline constexpr uint32_t kVersionMismatch = 0x100FA7;
// A PRIVHEAD copy could not be read.
inline constexpr uint32_t kPrivHeadIo = 0x100FA9;
// No dynamic member can become the group's primary.
inline constexpr uint32_t kNoPrimary = Fdisk::Codes::kNoDisk;

}  // namespace Fdisk::Ldm::Codes
