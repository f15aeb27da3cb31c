/*
 * Resolves ids one level at a time: registry to stage, stage to computer, computer to disk, volume
 * or portion. Each deeper lookup calls the one above it, so the first missing level decides which
 * error is thrown. The references returned point into the live model and last only as long as the
 * objects they name.
 */
#include "fdisk/ver2/lookups.h"

#include "fdisk/ver2/computer.h"
#include "fdisk/ver2/master.h"
#include "fdisk/ver2/ps_manager.h"
#include "fdisk/ver2/stage.h"

namespace Fdisk {

namespace {
constexpr uint64_t kTagNoRegistry = 0x58A0C3E7F1160001ull;
constexpr uint64_t kTagNoDisk = 0x58A0C3E7F1160002ull;
constexpr uint64_t kTagNoVolume = 0x58A0C3E7F1160003ull;
constexpr uint64_t kTagNoPortion = 0x58A0C3E7F1160004ull;
}  // namespace

Stage& GetStage(uint32_t stageId) {
    Master* master = Master::Instance();
    // Instance is null before Create and after Destroy, when there is no registry whose Get could
    // throw.
    if (master == nullptr)
        throw Master::Error(kTagNoRegistry, Codes::kNoObject);
    return dynamic_cast<Stage&>(master->Get(stageId));
}

Computer& GetComputer(uint32_t stageId, uint32_t computerId) {
    return GetStage(stageId).GetComputer(computerId);
}

Disk& GetDisk(uint32_t stageId, uint32_t computerId, uint32_t diskId) {
    const DiskMap& disks = GetComputer(stageId, computerId).GetDisks();
    auto it = disks.find(diskId);
    if (it == disks.end())
        throw Error(kTagNoDisk, Codes::kNoDisk);
    return *it->second;
}

Volume& GetVolume(uint32_t stageId, uint32_t computerId, uint32_t volumeId) {
    const auto& volumes = GetComputer(stageId, computerId).GetVolumes();
    auto it = volumes.find(volumeId);
    if (it == volumes.end())
        throw Error(kTagNoVolume, Codes::kNoVolume);
    return *it->second;
}

PSPortion& GetPortion(uint32_t stageId, uint32_t computerId, uint32_t portionId) {
    PortionMap& head = GetComputer(stageId, computerId).GetManager().GetHeadLayer();
    auto it = head.find(portionId);
    if (it == head.end())
        throw Error(kTagNoPortion, Codes::kNoPortion);
    // The map element is itself the portion, so erasing it from the head layer ends the reference.
    return it->second;
}

}  // namespace Fdisk
