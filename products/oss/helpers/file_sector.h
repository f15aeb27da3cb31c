// The absolute disk sector holding a byte of a file: the GRUB fix-up uses it to find where
// GRUB's stage 2 lies on the disk.
#pragma once

#include <cstdint>

#include "common/error.h"

class ri_file;
class rio_dir;

namespace oss {

class partition_info;

// Asks the file system of an open file of the partition for the sector that holds the byte at
// offset, and makes it absolute on the disk. On failure error holds the file's error and sector
// is left alone.
void file_offset_sector(Common::Error& error, partition_info& partition, ri_file& file,
                        uint64_t offset, uint64_t& sector);
// The same for a file of the partition's folder by name; a file that cannot be opened gives the
// error code 0x40007.
void file_offset_sector_in(Common::Error& error, partition_info& partition, rio_dir* dir,
                           const char16_t* name, uint64_t offset, uint64_t& sector);

}  // namespace oss
