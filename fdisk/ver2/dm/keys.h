// Keys of the plex layer: the disk model's general keys and the six that describe plexes and
// volumes. Each source that includes this header gets its own key objects; keys join by name.
#pragma once

#include "fdisk/ver2/dm/types.h"
#include "fdisk/ver2/keys.h"

namespace Fdisk::DM::Keys {

using namespace Fdisk::Keys;

// Required by every plex: which I/O object it gets.
static const Key<PlexType> PlexTypeName("PlexTypeName");
// Parity placement of a RAID 5 plex; 0 when absent.
static const Key<LayoutType> LayoutName("LayoutName");
// Sectors per chunk of striped and parity plexes; 128 when absent.
static const Key<unsigned int> ChunkSize("ChunkSize");
// Read by the mapper's builder: a composite plex description makes no plex. False when absent.
static const Key<bool> Composite("Composite");
// Initial status of a plex and of a volume; 0 when absent.
static const Key<PlexStatus> PlexStatusKey("PlexStatus");
static const Key<VolumeStatus> VolumeStatusKey("VolumeStatus");

}  // namespace Fdisk::DM::Keys
