// Importing disks of a foreign disk group (their PRIVHEADs name another host and group) into the
// context's own group: their disk records, the volumes on them with their plexes and subdisks,
// and their PRIVHEADs, which are rewritten to name the root group. The caller stores both groups
// afterwards.
#pragma once

#include <vector>

#include "fdisk/ver2/error.h"
#include "fdisk/ver2/ldm/ldm_context.h"

namespace Fdisk {

// Fails with 0x100FAB, changing nothing, when a disk is no member of the foreign group. A root
// group without a primary takes the first imported disk as its primary. Every PRIVHEAD failure
// is returned (the import itself is complete by then).
[[nodiscard]] Error ImportForeignDisks(LdmDiskGroup& root, LdmDiskGroup& foreign,
                                       const std::vector<LdmDisk*>& disks);
[[nodiscard]] Error PartialImportForeignDisk(LdmDiskGroup& root, const LdmDisk& disk);
[[nodiscard]] Error ImportForeignDatabase(LdmDiskGroup& root, LdmDiskGroup& foreign);
[[nodiscard]] Error ImportForeignVolume(LdmDiskGroup& root, LdmDiskGroup& foreign,
                                        const LdmRecord& volume);
[[nodiscard]] Error FinalImportForeignDisk(LdmDiskGroup& root, LdmDisk& disk);

}  // namespace Fdisk
