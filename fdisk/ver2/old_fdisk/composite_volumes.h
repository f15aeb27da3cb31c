// Composite volumes: the table that describes a dynamic volume of several pieces to the older
// layer, and the device mapper built back from such a table over the older layer's disks.
#pragma once

#include <cstdint>

#include "fdisk/ver2/dm/device_mapper.h"
#include "fdisk/ver2/old_fdisk/easy_volume_records.h"
#include "fdisk/ver2/old_fdisk/older_layer.h"

namespace Fdisk {
class LdmLocation;
}  // namespace Fdisk

namespace Fdisk::Old {

// The table of a dynamic volume: its extents in ascending order of plex number, column and
// volume offset, grouped into plexes at each change of plex number (the first extent always
// opens a plex, whatever its number); plex type and RAID-5 layout from the volume's layout;
// member disks' match keys from the older layer. A table whose size would not fit its 32-bit size
// word, or a stripe size over 32 bits, is refused (0x1007D3) with a log line.
CompositeVolumeTable BuildCompositeTable(const LdmLocation& location, OlderDisks& disks);

// The first disk in next_disk order whose match key is the key; none for key 0.
OlderDisk* FindDiskByMatchKey(OlderDisks& disks, uint64_t key);

namespace CompositeVolumeFactory {

// The device mapper of the table: the member disks found by match key (when not 0) or serial id,
// each found disk's serial id written back into its member records; then one plex per table plex
// with its sub-disks, in table order. Members whose disk is not found stay out of the mapper's
// disks but keep their sub-disk. Errors of the plex layer pass on.
DM::DeviceMapperPtr CreateMapper(CompositeVolumeTable& table, OlderDisks& disks);

}  // namespace CompositeVolumeFactory

}  // namespace Fdisk::Old
