// bios_disk_entry: one disk's 53-byte entry of the BIOS disk table that the boot loader leaves in
// low memory: flags, the BIOS's CHS geometry, the extended drive-parameter record and a 16-byte
// value of the disk. All fields little-endian.
#pragma once

#include <cstdint>

#include "fdisk/ver2/bios_drive_parameters.h"

struct bios_disk_entry {
    static constexpr uint32_t kSize = 53;
    // Flags: the extended drive-parameter record is valid; the 16-byte value is valid.
    static constexpr uint8_t kParametersValid = 0x04;
    static constexpr uint8_t kValueValid = 0x08;

    uint8_t flags;
    uint8_t highest_head;
    // Bits 0-5 sectors per track, bits 6-7 cylinder bits 8-9.
    uint8_t sector_and_cylinder_high;
    uint8_t cylinder_low;
    Fdisk::BiosDriveParameters parameters;
    uint8_t value[16];

    [[nodiscard]] uint8_t sectors_per_track() const { return sector_and_cylinder_high & 0x3F; }
    [[nodiscard]] uint32_t highest_cylinder() const {
        return cylinder_low | uint32_t{sector_and_cylinder_high & 0xC0u} << 2;
    }
};
static_assert(sizeof(bios_disk_entry) == bios_disk_entry::kSize);
