// The start-up scan of the dynamic-disk driver: classifies every disk, gathers the dynamic disks
// into their groups, picks each group's primary disk and stale members, reads the primary's
// records, links them and makes one volume handle per volume. Every step goes to the LDM log.
#pragma once

#include "fdisk/ver2/disk.h"
#include "fdisk/ver2/error.h"
#include "fdisk/ver2/ldm/ldm_context.h"
#include "fdisk/ver2/portion.h"

namespace Fdisk {

// Reads the databases of the disks (entries without a disk are skipped) into the context, which
// should be freshly reset. The head layer is not used: the context's own portion map is. Without
// a context the scan runs over an empty one of its own. Always succeeds: what cannot be read is
// logged and left out.
[[nodiscard]] Error LdmInit(const DiskMap& disks, const PortionMap& headLayer, LdmContext* context);

}  // namespace Fdisk
