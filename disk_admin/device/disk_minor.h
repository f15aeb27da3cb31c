// Whole-disk minor numbers and the error record of a failed system call.
#pragma once

#include <cstdint>

#include "fdisk/ver2/error.h"

// The minor number of the whole disk a device belongs to: IDE majors 3 and 22 keep 64 minors
// per disk, SCSI disks (major 8) 16; other majors keep the minor.
[[nodiscard]] uint32_t disk_minor(uint32_t major, uint32_t minor);

// An error with the tag and code whose cause is the system error of the error number.
[[nodiscard]] Fdisk::Error make_system_error(uint32_t code, int error_number, uint64_t tag);
