#include "fdisk/ver2/local_computer.h"

#include <memory>
#include <vector>

#include "fdisk/ver2/old_fdisk/old_disk.h"
#include "fdisk/ver2/old_fdisk/old_keys.h"
#include "fdisk/ver2/old_fdisk/old_volume.h"
#include "fdisk/ver2/ps_manager.h"

namespace Fdisk {

void LocalComputer::Refresh() {
    const std::vector<Old::OlderDisk*> olderDisks = GetVars().Get(Keys::OldDiskList);

    // Nothing of the previous picture survives: volumes name portions of the old layers, and the
    // disks are made anew from the list.
    ClearDisks();
    ClearVolumes();
    for (Old::OlderDisk* olderDisk : olderDisks) {
        if (olderDisk != nullptr)
            AddDisk(std::make_unique<Old::Disk>(olderDisk));
    }

    PSManager& manager = GetManager();
    manager.Refresh(PSManager::kRefreshFull);

    for (const auto& [portionId, portion] : manager.GetHeadLayer()) {
        if (portion.IsEmpty())
            continue;
        try {
            AddVolume(std::make_unique<Old::Volume>(GetStageId(), GetId(), portionId));
        } catch (const Common::Error&) {
            // This partition gets no volume; the others still do.
        }
    }
}

}  // namespace Fdisk
