// Reading a disk's LDM database, beside the LdmDisk operations: the detection of its group.
#pragma once

#include "fdisk/ver2/ldm/ldm_context.h"

namespace Fdisk {

// Makes the group of a disk read from its PRIVHEAD (host GUID, group GUID and name) and adds it
// to the context. The context takes the first host GUID read as its own.
LdmDiskGroup& DetectDiskGroup(LdmContext& context, const LdmDisk& disk);

}  // namespace Fdisk
