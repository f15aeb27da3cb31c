// The boot code that the FAT processors write: the program's own boot sector (loader type 0)
// of each FAT kind and the FAT32 reserved code sectors, assembled from boot/ at build time.
#pragma once

#include <array>
#include <cstdint>

namespace resizer {

extern const std::array<uint8_t, 512> kFat16BootSector;
extern const std::array<uint8_t, 512> kFat32BootSector;
// Reserved sectors 2 and 8 of a FAT32 volume.
extern const std::array<uint8_t, 512> kFat32SecondStageSector;
// Reserved sector 12 of a FAT32 volume.
extern const std::array<uint8_t, 512> kFat32CodeSector;

// The template of a loader type, or null where the program has none of its own yet (types
// 1-7: the DOS, NT, boot-manager and PTS-DOS loaders and the program's boot manager).
[[nodiscard]] const uint8_t* BootTemplate(bool fat32, uint32_t type);

}  // namespace resizer
