// Diagnostic lines over a whole LDM context: its volume handles and its disks.
#pragma once

#include "fdisk/ver2/ldm/ldm_context.h"

namespace Fdisk {

// The name of a disk type in the disk lines.
const char* LdmDiskTypeName(uint32_t type);
void PrintVolumes(const LdmContext& context);
void PrintDisks(const LdmContext& context);

}  // namespace Fdisk
