// Lookups of disks within one computer.
#pragma once

#include <cstdint>

class da_computer;
class stddisk;

// Among the BIOS-visible disks of the computer, the first whose BIOS number (the assigned one
// where it counts, else the detected one) is the number; null when none.
[[nodiscard]] stddisk* find_disk_by_bios_number(const da_computer* computer, uint8_t number);
// For a BIOS-visible disk, the boot disk (BIOS number 0x80) of its computer; else null.
[[nodiscard]] stddisk* da_boot_disk(const stddisk* disk);
