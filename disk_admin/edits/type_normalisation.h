// Bringing FAT and extended partition types into line with the addressing their partitions need:
// the CHS types where CHS reaches, the LBA types where a lettered partition (or an extended boot
// record on the way to it) lies beyond what CHS addresses on a disk whose geometry the BIOS gave.
#pragma once

#include <cstdint>

#include "fdisk/ver2/error.h"

class da_computer;
class holder;
class stddisk;

// Every shown FAT partition (of the computer, and of the disk when given) takes 0x0B or its
// FAT16 type by size, every extended entry 0x05; with lba the MBR's FAT entries and its
// extended entry then take their LBA types where needed. With apply the changed tables are
// written. Answers the refresh's result.
[[nodiscard]] Fdisk::Error normalize_partition_types(da_computer* computer, bool lba, stddisk* disk,
                                                     bool apply);
// One holder's type into the LBA class (lba) or the CHS class of its kind.
[[nodiscard]] Fdisk::Error set_type_class(holder& h, bool lba, bool apply);
// The FAT16 type of a partition by its size: 0x04 below 65,536 sectors, else 0x06; 0x06 for a
// holder that is no volume.
[[nodiscard]] uint32_t fat16_type_by_size(const holder& h);
