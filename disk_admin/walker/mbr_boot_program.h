// The program's MBR boot program: the 426 bytes (bytes 0 to 425 of the MBR) that the partition
// walker writes into an MBR that had no signature, or whose disk's boot entry carries the changed
// mark. Assembled at build time from walker/boot/mbr_boot.asm.
//
// It moves itself to 0x0600; starts the boot entry of its own sector's boot-entry record (form A)
// when the record names one on a BIOS drive, else the first active entry of a type other than 0
// and extended from the boot drive; reads by the BIOS extended read where the drive offers it,
// else by CHS from the drive's geometry, up to 5 attempts with a reset between; wants 0xAA55 at
// the end of what it loaded; patches the loaded boot sector for its partition's type (see the
// source); and on failure prints "MBR Error " with 1 (no startable entry), 2 (read failure) or
// 3 (no 0xAA55), then "Press any key to boot from floppy...", and starts drive 0.
#pragma once

#include <array>
#include <cstdint>

inline constexpr uint32_t kMbrBootProgramSize = 426;

extern const std::array<uint8_t, kMbrBootProgramSize> kMbrBootProgram;
