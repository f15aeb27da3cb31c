// The disks a location lies on, in the order the location names them, each once.
#pragma once

#include <cstdint>
#include <vector>

#include "fdisk/ver2/portion.h"

namespace Fdisk {

// Single-disk kinds give their disk; a dynamic volume the disks of its extents; an MD array its
// present members; an unsupported location the disks of its records; a kernel-assembled array
// none.
std::vector<uint32_t> LocationDiskIds(PSPortion::Location& location);

}  // namespace Fdisk
