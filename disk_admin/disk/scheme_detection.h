// What sector 0 says of a disk's partitioning scheme before its table is read: a dynamic disk
// (type 0x42), a GPT disk (0xEE), or a boot overlay that takes over the whole disk (0x44 GoBack,
// 0x54 Ontrack DDO, 0x55 EZ-Drive). The partition walker reads no MBR table on such a disk, and an
// EZ-Drive overlay keeps the real MBR in sector 1 (stddisk's split_sector0).
#pragma once

#include <cstdint>

class stddisk;

inline constexpr uint8_t kSchemeDynamic = 0x42;
inline constexpr uint8_t kSchemeGoBack = 0x44;
inline constexpr uint8_t kSchemeOntrack = 0x54;
inline constexpr uint8_t kSchemeEzDrive = 0x55;
inline constexpr uint8_t kSchemeGpt = 0xEE;

// Reads sector 0 into the shared sector buffer and answers the first type byte of its four
// entries that names a scheme, 0 for none, for a failed read or without the signature 0xAA55.
// The dynamic and GPT types count at every sector size; the overlays exist only on disks of
// 512-byte sectors, so on other disks their types are passed over.
[[nodiscard]] uint8_t overlay_type(stddisk& disk);
