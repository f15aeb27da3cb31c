// Keys of the disk-model core: the identifiers every object and operation carries. Each source
// that includes this header gets its own key objects; keys join by name.
#pragma once

#include "fdisk/ver2/named_vars.h"

namespace Fdisk::Keys {

using NamedVars::Key;

static const Key<unsigned long> StageID("StageID");
static const Key<unsigned long> ComputerID("ComputerID");
static const Key<unsigned long> DiskID("DiskID");
static const Key<unsigned long> DiskGroupID("DiskGroupID");
static const Key<unsigned long> VolumeID("VolumeID");
static const Key<unsigned long> DriverID("DriverID");
static const Key<unsigned long> PortionID("PortionID");
static const Key<bool> RealOperation("RealOperation");
static const Key<bool> RemoveCleanup("RemoveCleanup");

}  // namespace Fdisk::Keys
