// The boot-entry record of a table sector: bytes 426 to 439 of the MBR and of every extended
// boot record this layer writes. It remembers the real types of entries whose type byte hides
// them and, in the MBR, names a boot entry: a sector on some BIOS drive that the MBR's boot
// program starts instead of the active partition.
//
// Three forms are read, the first that fits counting: form A, the one written (the hidden-type
// block of fdisk/ver2/mbr/table_sector.h), and the older forms B and C declared there too.
#pragma once

#include <array>
#include <cstdint>

#include "disk_admin/disk/stddisk.h"
#include "fdisk/ver2/simple_disk.h"

struct boot_entry_record {
    enum class form : uint8_t { none, a, b, c };

    form found = form::none;
    // Forms A and B remember types, one per slot (0 for none).
    bool has_types = false;
    std::array<uint8_t, 4> types{};
    // All zeros unless the record's drive byte has bit 7.
    da_boot_entry entry;
};

// The record of the first 512 bytes of a table sector. Form C addresses its boot sector in CHS,
// decoded with the disk's rule for the head byte and converted with its geometry.
[[nodiscard]] boot_entry_record read_boot_entry_record(const uint8_t* sector,
                                                       const Fdisk::SimpleDisk& disk);

// Writes form A into the first 512 bytes of a table sector: the types, the boot entry (none for
// an extended boot record), the check byte and the length. The boot entry's sector must fit 32
// bits (the caller checks).
void put_boot_entry_record(uint8_t* sector, const std::array<uint8_t, 4>& types,
                           const da_boot_entry* entry);
