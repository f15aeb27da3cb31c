// The pieces of a dynamic volume as the portions of the dynamic-disk driver carry them: one
// LdmLocation::Extent per subdisk of the volume's layout, keyed 0 .. n - 1 in layout order.
#pragma once

#include "fdisk/ver2/ldm/ldm_objects.h"
#include "fdisk/ver2/locations.h"

namespace Fdisk {

// Empty when the layout cannot be had (a subdisk on no disk of the group).
LdmLocation::ExtentMap VolumeExtents(const LdmDiskGroup& group, const LdmRecord& volume);

}  // namespace Fdisk
