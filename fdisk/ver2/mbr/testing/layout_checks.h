// Test support: what every layout of a disk table must satisfy, damaged table or not. The unit
// tests and the fuzz target both check it.
#pragma once

#include <string>
#include <vector>

#include "fdisk/ver2/mbr/disk_table.h"

namespace Fdisk::Mbr::Testing {

// Empty when the layout is sound: records in disk order; every data partition of the table
// listed once and no link; every free record non-empty, inside the disk, below sector 2^32 and
// clear of sector 0, of every partition and of every table sector of the chain. Otherwise the
// first thing found wrong.
std::string CheckLayout(const DiskTable& table, const std::vector<Entry>& layout);

}  // namespace Fdisk::Mbr::Testing
