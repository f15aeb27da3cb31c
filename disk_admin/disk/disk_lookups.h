// Lookups of disks within one computer, over its disk list (disk_owner.h).
#pragma once

#include <cstdint>

class disk_owner;
class stddisk;

// Among the BIOS-visible disks of the computer, the first whose BIOS number (the assigned one
// where it counts, else the detected one) is the number; null when none.
[[nodiscard]] stddisk* find_disk_by_bios_number(const disk_owner* computer, uint8_t number);
// For a BIOS-visible disk, the boot disk (BIOS number 0x80) of its computer; else null.
[[nodiscard]] stddisk* da_boot_disk(const stddisk* disk);
// The disk whose disk number is the number; null for 0 or when none has it.
[[nodiscard]] stddisk* find_disk_by_number(const disk_owner* computer, uint32_t number);
// The first disk with the NT disk signature; with duplicate asked for, a second disk with it is
// set there (null when there is none).
[[nodiscard]] stddisk* find_disk_by_signature(const disk_owner* computer, uint32_t signature,
                                              stddisk** duplicate);
// The disk whose device handle is the handle; null for handle 0.
[[nodiscard]] stddisk* find_disk_by_handle(const disk_owner* computer, uint64_t handle);
