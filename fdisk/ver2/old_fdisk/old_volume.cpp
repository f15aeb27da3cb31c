#include "fdisk/ver2/old_fdisk/old_volume.h"

#include "fdisk/ver2/location_disks.h"
#include "fdisk/ver2/lookups.h"
#include "fdisk/ver2/portion.h"

namespace Fdisk::Old {

Volume::Volume(uint32_t stageId, uint32_t computerId, uint32_t portionId)
    : Fdisk::Volume(stageId, computerId, portionId, kKind) {
    PSPortion& portion = GetPortion(stageId, computerId, portionId);
    for (uint32_t diskId : LocationDiskIds(portion.GetLocation()))
        (void)GetDisk(stageId, computerId, diskId);
}

}  // namespace Fdisk::Old
