// The boot record the NTFS formatter writes at the start of a new volume's boot area, assembled
// from boot/ntfs_boot.asm at build time. Its parameter block holds the fixed fields only; the
// formatter fills in the volume's figures.
#pragma once

#include <array>
#include <cstdint>

namespace resizer {

inline constexpr uint32_t kNtfsBootRecordBytes = 3362;
extern const std::array<uint8_t, kNtfsBootRecordBytes> kNtfsBootRecord;

}  // namespace resizer
