/*
 * Keeps the older-layer disks as one variable of the computer, so each change replaces the stored
 * vector.
 */
#include "fdisk/ver2/old_fdisk/old_disk_list.h"

#include <vector>

#include "fdisk/ver2/computer.h"
#include "fdisk/ver2/old_fdisk/old_keys.h"

namespace Fdisk::Old {

void ClearOldDisks(Computer& computer) {
    (void)computer.GetVars().Set(Keys::OldDiskList, std::vector<OlderDisk*>{});
}

void AddOldDisk(Computer& computer, OlderDisk* disk) {
    // This is a copy; the computer's list changes only with the Set below.
    std::vector<OlderDisk*> disks = computer.GetVars().GetRequired(Keys::OldDiskList);
    disks.push_back(disk);
    (void)computer.GetVars().Set(Keys::OldDiskList, disks);
}

}  // namespace Fdisk::Old
