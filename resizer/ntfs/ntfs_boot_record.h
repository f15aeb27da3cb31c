// Our NTFS boot program, assembled from boot/ntfs_boot.asm at build time: the formatter writes it
// at the start of a new volume's boot area and fills in the volume's figures (its parameter
// block holds the fixed fields only); a copy to larger clusters puts it around the copied
// parameter block where the volume's own boot code could no longer find NTLDR.
#pragma once

#include <array>
#include <cstdint>

namespace resizer {

inline constexpr uint32_t kNtfsBootRecordBytes = 3362;
extern const std::array<uint8_t, kNtfsBootRecordBytes> kNtfsBootRecord;

}  // namespace resizer
