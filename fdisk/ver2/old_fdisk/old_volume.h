// Fdisk::Old::Volume: the volume of one partition of the local computer's head layer. It names
// its partition by ids ("StageID", "ComputerID", "PortionID"), so a later refresh of the portion
// manager cannot leave it pointing at freed portions.
#pragma once

#include <cstdint>

#include "fdisk/ver2/volume.h"

namespace Fdisk::Old {

class Volume : public Fdisk::Volume {
public:
    // Built only while the partition is in the head layer and the computer holds every disk it
    // lies on; otherwise throws the lookup's error (0x101B5E, 0x101B5C, ...).
    Volume(uint32_t stageId, uint32_t computerId, uint32_t portionId);
};

}  // namespace Fdisk::Old
