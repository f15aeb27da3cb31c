// The boot code that the FAT processors write: the program's own boot sector (loader type 0)
// and the boot sectors of loader types 1 and 3-7 of each FAT kind, and the FAT32 reserved code
// sectors, assembled from boot/ at build time.
#pragma once

#include <array>
#include <cstdint>

namespace resizer {

extern const std::array<uint8_t, 512> kFat16BootSector;
extern const std::array<uint8_t, 512> kFat32BootSector;
// Types 1 (DOS / Windows 9x), 3 (NT loader), 4 (boot manager), 5 (PTS-DOS), 6 and 7 (the
// program's boot manager, short and long variant); type 2 is type 3 with the loader renamed.
extern const std::array<uint8_t, 512> kFat16LoaderSector1;
extern const std::array<uint8_t, 512> kFat16LoaderSector3;
extern const std::array<uint8_t, 512> kFat16LoaderSector4;
extern const std::array<uint8_t, 512> kFat16LoaderSector5;
extern const std::array<uint8_t, 512> kFat16LoaderSector6;
extern const std::array<uint8_t, 512> kFat16LoaderSector7;
extern const std::array<uint8_t, 512> kFat32LoaderSector1;
extern const std::array<uint8_t, 512> kFat32LoaderSector3;
extern const std::array<uint8_t, 512> kFat32LoaderSector4;
extern const std::array<uint8_t, 512> kFat32LoaderSector5;
extern const std::array<uint8_t, 512> kFat32LoaderSector6;
extern const std::array<uint8_t, 512> kFat32LoaderSector7;
// Reserved sectors 2 and 8 of a FAT32 volume: the second stage the FAT32 boot sectors of types
// 1-7 start (all but type 4).
extern const std::array<uint8_t, 512> kFat32SecondStageSector;
// Reserved sector 12 of a FAT32 volume: the boot manager's code sector (type 4), which its boot
// sector starts, and the sector every other type gets.
extern const std::array<uint8_t, 512> kFat32BootManagerCodeSector;
extern const std::array<uint8_t, 512> kFat32CodeSector;

// The boot sector of a loader type 0, 1 or 3-7; null for any other type.
[[nodiscard]] const uint8_t* BootTemplate(bool fat32, uint32_t type);

}  // namespace resizer
