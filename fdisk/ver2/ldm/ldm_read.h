// Reading a disk's LDM database, beside the LdmDisk operations: the choice of the primary TOC
// and the detection of the disk's group.
#pragma once

#include <array>

#include "fdisk/ver2/ldm/ldm_context.h"
#include "fdisk/ver2/ldm/ldm_format.h"

namespace Fdisk {

// Of the four TOCBLOCK copies in read order (C + 1, C + 2, C + 2046, C + 2045), those kept, the
// one a read takes as primary: the largest update sequence, the first of equal ones; -1 when
// none was kept.
int PrimaryTocCopy(const std::array<Ldm::TocBlock, 4>& tocs, const std::array<bool, 4>& kept);

// Makes the group of a disk read from its PRIVHEAD (host GUID, group GUID and name) and adds it
// to the context. The context takes the first host GUID read as its own.
LdmDiskGroup& DetectDiskGroup(LdmContext& context, const LdmDisk& disk);

}  // namespace Fdisk
