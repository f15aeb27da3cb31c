// Lookups by id from the master registry down to stages, computers, disks, volumes and portions.
// Each throws its error when the object is not there.
#pragma once

#include <cstdint>

namespace Fdisk {

class Stage;
class Computer;
class Disk;
class Volume;
class PSPortion;

// 0x101B59 from the registry; a registered object that is not a stage: std::bad_cast.
Stage& GetStage(uint32_t stageId);
// As GetStage; 0x101B5B (a Stage::Error).
Computer& GetComputer(uint32_t stageId, uint32_t computerId);
// As GetComputer; 0x101B5C.
Disk& GetDisk(uint32_t stageId, uint32_t computerId, uint32_t diskId);
// As GetComputer; 0x101B5D.
Volume& GetVolume(uint32_t stageId, uint32_t computerId, uint32_t volumeId);
// The portion of the manager's head layer: as GetComputer; no head layer 0x101B5F; 0x101B5E.
PSPortion& GetPortion(uint32_t stageId, uint32_t computerId, uint32_t portionId);

}  // namespace Fdisk
