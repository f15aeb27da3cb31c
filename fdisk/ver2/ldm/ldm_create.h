// Making a basic disk dynamic (a new LDM database in its private region, its partitions turned
// into dynamic-disk partitions, the disk entered into a group) and making it basic again.
//
// A disk that holds partitions keeps their data: each partition becomes a simple volume over its
// own extent, so that no later volume is allocated over it. On MBR disks every free space becomes
// a primary 0x42 partition where a primary slot is left (the kernel's and ldmtool's readers know a
// dynamic MBR disk only by a primary 0x42 entry). On GPT disks the private region is the LDM
// metadata partition made at the Microsoft Reserved partition's old start, and the public region
// runs from its end to the last usable sector.
#pragma once

#include "fdisk/ver2/driver_factory.h"
#include "fdisk/ver2/error.h"
#include "fdisk/ver2/ldm/ldm_context.h"

namespace Fdisk {

// The partition changes go through the drivers of the factory that own the context's head-layer
// portions of the disk, and are committed when writing now. Everything is checked before anything
// changes; every failure is returned.
[[nodiscard]] Error CreateDatabase(LdmDiskGroup& group, LdmDisk& disk, PSDriverFactory& factory,
                                   bool writeNow);
// Fails with 0x100FA6 while a subdisk lies on the disk. The partition changes are made in memory
// first: when one fails nothing else changes.
[[nodiscard]] Error ConvertDiskToBasic(LdmDiskGroup& group, LdmDisk& disk,
                                       PSDriverFactory& factory);
// Takes the disk out of every volume of the group: RAID-5 volumes lose its column (and are deleted
// when more than one column is gone), mirrors its plexes, every other volume is deleted.
void RemoveDiskFromVolumes(LdmDiskGroup& group, uint64_t diskObjectId);

}  // namespace Fdisk
