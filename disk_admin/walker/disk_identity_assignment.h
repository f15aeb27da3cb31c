// Giving a disk the identity of another one: the Windows disk signature in its sector 0 and the
// BIOS drive number. Boot repair gives a copy the identity of the disk it replaces.
#pragma once

#include <cstdint>

class stddisk;

struct da_disk_identity {
    uint32_t signature = 0;
    uint8_t bios_number = 0;
    uint8_t reserved[2] = {0, 0};
    stddisk* target = nullptr;
};

// Writes the signature to bytes 440-443 of the target's sector 0 (the rest of the sector as it
// was), makes the BIOS number the target's assigned one, and refreshes the target's computer so
// that the layer reads the disk again. False, with nothing changed, for a null target, a disk
// without an MBR, one that cannot be held or whose sector 0 cannot be read or written.
[[nodiscard]] bool da_assign_disk_identity(const da_disk_identity& identity);
