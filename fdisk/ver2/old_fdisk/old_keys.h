// Property keys of the bridge from the older disk layer.
#pragma once

#include <vector>

#include "fdisk/ver2/named_vars.h"
#include "fdisk/ver2/old_fdisk/older_disk.h"

namespace Fdisk::Keys {

// The older layer's disks from which the local computer builds its disks, in the order they were
// added; not owned (that layer keeps them alive longer than the model).
static const NamedVars::Key<std::vector<Old::OlderDisk*>> OldDiskList("OldDiskList");
// The number the older layer gave a disk (its disk_number).
static const NamedVars::Key<unsigned int> DiskNumber("DiskNumber");

}  // namespace Fdisk::Keys
