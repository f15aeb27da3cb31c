// The fields legacy GRUB keeps in its stage-1 sector (the disk's sector 0) and in the first
// sector of its stage-2 file, and the test that tells a GRUB sector 0 from any other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace oss {

inline constexpr size_t kGrubBootDrive = 0x40;  // 1 byte: BIOS drive of stage 2, 0xFF: the BIOS's
inline constexpr size_t kGrubStage2Sector = 0x44;  // 32 bits: first sector of the stage-2 file
inline constexpr size_t kGrubTextFirst = 0x48;     // "GRUB " lies in [0x48, 0x1BE)
inline constexpr size_t kGrubTextEnd = 0x1BE;
inline constexpr size_t kGrubBlockSector1 = 0x1F0;  // in stage 2's first sector: later parts of
inline constexpr size_t kGrubBlockSector2 = 0x1F8;  // the file, as absolute sectors

// The sector ends in 0x55 0xAA and holds "GRUB " (that case) wholly inside [0x48, 0x1BE).
// A buffer shorter than 512 bytes is no GRUB sector.
[[nodiscard]] bool is_grub_sector(std::span<const uint8_t> sector);

}  // namespace oss
