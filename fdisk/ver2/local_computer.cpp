#include "fdisk/ver2/local_computer.h"

#include <memory>
#include <vector>

#include "fdisk/ver2/old_fdisk/old_disk.h"
#include "fdisk/ver2/old_fdisk/old_keys.h"
#include "fdisk/ver2/old_fdisk/old_log.h"
#include "fdisk/ver2/old_fdisk/old_volume.h"
#include "fdisk/ver2/ps_manager.h"

namespace Fdisk {

void LocalComputer::Refresh() {
    Old::Log("Retreiving Fdisk ver1 disk set to Fdisk ver2 disk set...");
    const std::vector<Old::OlderDisk*> olderDisks = GetVars().Get(Keys::OldDiskList);

    // Nothing of the previous picture survives. Volumes read through portions and portions view
    // the disks, so they go first: volumes, then the manager's layers and drivers, then the disks.
    ClearVolumes();
    PSManager& manager = GetManager();
    manager.Release();
    ClearDisks();
    for (Old::OlderDisk* olderDisk : olderDisks) {
        if (olderDisk != nullptr)
            AddDisk(std::make_unique<Old::Disk>(olderDisk));
    }

    Old::Log("Refreshing Drivers...");
    manager.Refresh(PSManager::kRefreshFull);

    Old::Log("Generating Volumes...");
    for (const auto& [portionId, portion] : manager.GetHeadLayer()) {
        if (portion.IsEmpty())
            continue;
        try {
            AddVolume(std::make_unique<Old::Volume>(GetStageId(), GetId(), portionId));
        } catch (const Common::Error& error) {
            // This partition gets no volume; the others still do.
            Old::Log("Error 0x%08X on Create volume", error.GetCode());
        }
    }
}

}  // namespace Fdisk
