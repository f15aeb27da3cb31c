// Classes of partition-type bytes as the disk administration layer tells them, and the layer's
// names of the types. Most classes are the disk model's (fdisk/ver2/mbr_type_classes.h); where the
// layer's own class differs, or the model has none, it is written here. Every test takes the type
// as an unsigned 32-bit number, so values above 0xFF belong to no class.
#pragma once

#include <cstdint>

[[nodiscard]] bool is_fat32_type(uint32_t type);        // 0x0B, 0x0C
[[nodiscard]] bool is_fat16_chs_type(uint32_t type);    // 0x01, 0x04, 0x06
[[nodiscard]] bool is_fat16_type(uint32_t type);        // the above and 0x0E
[[nodiscard]] bool is_fat_type(uint32_t type);          // the FAT16 and FAT32 types
[[nodiscard]] bool is_fat_or_ntfs_type(uint32_t type);  // the FAT types and 0x07
[[nodiscard]] bool is_lba_type(uint32_t type);          // 0x0C, 0x0E, 0x0F
// Types that mark the whole disk as another scheme's: dynamic disk, GoBack, Ontrack DDO, EZ-BIOS
// and GPT (0x42, 0x44, 0x54, 0x55, 0xEE).
[[nodiscard]] bool is_scheme_marker_type(uint32_t type);
// A dynamic disk's or a GPT disk's protective entry: 0x42, 0xEE.
[[nodiscard]] inline bool is_dynamic_or_gpt_type(uint32_t type) {
    return type == 0x42 || type == 0xEE;
}
// Equal types, two FAT16 types or two FAT32 types.
[[nodiscard]] bool same_fs_family(uint32_t a, uint32_t b);

// The types of an extended partition, whose entry leads to the table of the next extended boot
// record: 0x05 and 0x0F (the disk model's class also counts 0x85, which this layer treats as a
// partition of its own).
[[nodiscard]] inline bool is_extended_type(uint32_t type) {
    return type == 0x05 || type == 0x0F;
}

// The layer's name of the type, null for a type without a name.
[[nodiscard]] const char* partition_type_name(uint32_t type);
