#include "fdisk/ver2/old_fdisk/old_volume.h"

#include "fdisk/ver2/keys.h"
#include "fdisk/ver2/location_disks.h"
#include "fdisk/ver2/lookups.h"
#include "fdisk/ver2/portion.h"

namespace Fdisk::Old {

Volume::Volume(uint32_t stageId, uint32_t computerId, uint32_t portionId) {
    PSPortion& portion = GetPortion(stageId, computerId, portionId);
    for (uint32_t diskId : LocationDiskIds(portion.GetLocation()))
        (void)GetDisk(stageId, computerId, diskId);
    (void)GetVars().Set(Keys::StageID, static_cast<unsigned long>(stageId));
    (void)GetVars().Set(Keys::ComputerID, static_cast<unsigned long>(computerId));
    (void)GetVars().Set(Keys::PortionID, static_cast<unsigned long>(portionId));
}

}  // namespace Fdisk::Old
