// Classes of MBR partition-type bytes: which types are FAT, FAT32, LBA, service or container
// partitions, which take over the whole disk, and which hold data. Every test takes the type as
// an unsigned 32-bit number, so values above 0xFF simply belong to no class.
#pragma once

#include <cstdint>

namespace Fdisk {

namespace Mbr {
// The extended-container types of the MBR table: 0x05, 0x0F and 0x85.
bool IsExtendedType(uint32_t type);
}  // namespace Mbr

bool IsFat16ChsType(uint32_t type);            // 0x01, 0x04, 0x06
bool IsFat16Type(uint32_t type);               // the above and 0x0E
bool IsFat32Type(uint32_t type);               // 0x0B, 0x0C
bool IsFatType(uint32_t type);                 // FAT16 or FAT32 types
bool IsFatOrNtfsType(uint32_t type);           // FAT types and 0x07
bool IsFat16ChsOrNtfsType(uint32_t type);      // FAT16 CHS types and 0x07
bool IsLbaType(uint32_t type);                 // 0x0C, 0x0E, 0x0F
bool IsQnxType(uint32_t type);                 // 0x4D, 0x4E, 0x4F
bool IsServiceOrContainerType(uint32_t type);  // 0x05, 0x0F, 0x12, 0x84, 0xA0, 0xDE, 0xFE
bool IsDiskOwnerType(uint32_t type);           // 0x42, 0x44, 0x54, 0x55, 0xEE

// False for type 0 and the extended containers, and with checkOwner also for the types that take
// over the whole disk; true otherwise.
bool IsDataType(uint32_t type, bool checkOwner);
// Equal types, two FAT16 types or two FAT32 types.
bool IsSameFat16Or32Class(uint32_t a, uint32_t b);
// Equal types or two FAT types.
bool IsSameFatClass(uint32_t a, uint32_t b);

}  // namespace Fdisk
