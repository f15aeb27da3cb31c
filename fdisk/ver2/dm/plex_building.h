// The operations with which drivers build the device mapper of a multi-disk volume: create the
// mapper over the member disks, add a plex described by named variables, add a sub-disk to a
// plex, and hand the mapper on. The volume's sector device then owns the mapper and reads and
// writes through its I/O object.
//
//     DeviceMapperPtr mapper = CreateDeviceMapper(volumeVars, members);
//     const uint32_t plex = AddPlex(mapper, plexVars);
//     AddSubDisk(mapper, plex, {0, start, length, diskId, true});
//     auto disk = std::make_shared<CompoundDisk>(TransferDeviceMapper(mapper), last, 512,
//     geometry);
#pragma once

#include <cstdint>

#include "fdisk/ver2/dm/build_sub_disk.h"
#include "fdisk/ver2/dm/device_mapper.h"

namespace Fdisk::DM {

// A new mapper over the volume's variables and a copy of the member disks (member-disk id to
// its sector device, which must outlive the mapper). Errors of the plex layer pass on; no
// mapper is left then.
DeviceMapperPtr CreateDeviceMapper(const NamedVars::VarContainer& vars, const DiskMap& memberDisks);

// Builds a simple plex from vars over the mapper's member disks and returns its id, or returns 0
// and builds nothing when vars say "Composite" (absent counts as false; another type than bool
// throws 0x1007D0). Errors of the plex's construction pass on.
uint32_t AddPlex(const DeviceMapperPtr& mapper, const NamedVars::VarContainer& vars);

// Adds the sub-disk to the plex plexId of the mapper, reporting to the mapper's observers. An
// unknown plex throws Fdisk::DM::Error 0x11ADBA and adds nothing; errors of the plex pass on.
void AddSubDisk(const DeviceMapperPtr& mapper, uint32_t plexId,
                const SubDiskDescription& description);

// The same mapper in a new owning pointer; the given one is left empty.
DeviceMapperPtr TransferDeviceMapper(DeviceMapperPtr& mapper);

}  // namespace Fdisk::DM
