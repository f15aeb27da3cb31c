// Diagnostic operations over a whole LDM context: lines on its volume handles and its disks,
// deleting a volume by handle index, storing every group.
#pragma once

#include "fdisk/ver2/ldm/ldm_context.h"

namespace Fdisk {

// The name of a disk type in the disk lines.
const char* LdmDiskTypeName(uint32_t type);
void PrintVolumes(const LdmContext& context);
void PrintDisks(const LdmContext& context);
// Deletes the volume of the first handle with that index.
void DeleteVolumeByIndex(LdmContext& context, uint32_t index);
// Stores every group's database; the first failure is returned, the other groups are still
// stored.
[[nodiscard]] Error FlushAllGroups(LdmContext* context);

}  // namespace Fdisk
