/*
 * Ties a volume to its partition by ids and gives it a sector device that takes its size and
 * geometry from the partition's location. The constructor looks up the portion and its disks
 * first, so a missing one fails before any state exists. The state then reads the ids back from
 * the volume's variables and visits the location, where the overload for its kind does the setup.
 * Later transfers go straight to the portion's device.
 */
#include "fdisk/ver2/old_fdisk/old_volume.h"

#include <string>

#include "common/util/guid.h"
#include "fdisk/ver2/disk.h"
#include "fdisk/ver2/disk_keys.h"
#include "fdisk/ver2/keys.h"
#include "fdisk/ver2/location_disks.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/lookups.h"
#include "fdisk/ver2/old_fdisk/old_log.h"
#include "fdisk/ver2/portion.h"

namespace Fdisk::Old {

namespace {

// A dynamic volume's geometry: 255 heads of 63 sectors.
constexpr uint8_t kLdmMaxHead = 255;
constexpr uint64_t kLdmCylinderSectors = 255 * 63;
constexpr uint32_t kLdmSectorSize = 512;

// Variadic arguments are not converted to fit the format, so a sector count must already be a long
// long for %lli.
long long AsLog(uint64_t value) {
    return static_cast<long long>(value);
}

}  // namespace

Volume::State::State(Volume& volume) : volume_(volume) {
    const NamedVars::VarContainer& vars = volume.GetVars();
    const auto stageId = static_cast<uint32_t>(vars.GetRequired(Keys::StageID));
    const auto computerId = static_cast<uint32_t>(vars.GetRequired(Keys::ComputerID));
    const auto portionId = static_cast<uint32_t>(vars.GetRequired(Keys::PortionID));
    PSPortion& portion = GetPortion(stageId, computerId, portionId);
    // Called from the constructor, the visit reaches State's own overloads; those of a derived
    // class would not run. It needs volume_, which is already set.
    portion.GetLocation().Accept(*this);
    portionDevice_ = &portion.GetDisk();
}

Error Volume::State::IoOp(int32_t operation, uint64_t first, void* buffer, uint64_t count) {
    return portionDevice_->IoOp(operation, first, buffer, count);
}

void Volume::State::SetupFromDisk(uint32_t diskId, uint64_t length) {
    const NamedVars::VarContainer& vars = volume_.GetVars();
    Disk& disk = GetDisk(static_cast<uint32_t>(vars.Get(Keys::StageID)),
                         static_cast<uint32_t>(vars.Get(Keys::ComputerID)), diskId);
    const AdvancedLocus locus = disk.GetVars().Get(Keys::AdvancedLocusKey);
    SetSectorSize(disk.GetVars().Get(Keys::SectorSize));
    SetGeometry(locus.GetGeometry());
    // The last sector is inclusive: length 2048 gives 2047. Length 0 gives 0 instead of wrapping
    // around.
    SetLastSector(length != 0 ? length - 1 : 0);
}

void Volume::State::Visit(MbrLocation& location) {
    SetupFromDisk(location.GetDiskId(), location.GetSize());
    Log("Gen MbrVol[%d, %lli, %lli, 0x%02X]", static_cast<int>(location.GetDiskId()),
        AsLog(location.GetStart()), AsLog(location.GetSize()), location.GetType());
}

void Volume::State::Visit(GptLocation& location) {
    SetupFromDisk(location.GetDiskId(), location.GetSize());
    const std::string type = Common::guid_to_string(location.GetTypeGuid());
    Log("Gen GptVol[%d, %lli, %lli, %s]", static_cast<int>(location.GetDiskId()),
        AsLog(location.GetStart()), AsLog(location.GetSize()), type.c_str());
}

void Volume::State::Visit(RawLocation& location) {
    SetupFromDisk(location.GetDiskId(), location.GetSectorCount());
    Log("Generate Raw Volume disk = %d [%lli]", static_cast<int>(location.GetDiskId()),
        AsLog(location.GetSectorCount()));
}

void Volume::State::Visit(LdmLocation& location) {
    // The volume's size is the location's: the model's volumes keep "Size" at 0.
    const uint64_t size = location.GetSize();
    const uint64_t last = size != 0 ? size - 1 : 0;
    SetSectorSize(kLdmSectorSize);
    SetLastSector(last);
    // The division rounds up: size 32130 gives last 32129, and (32129 + 16064) / 16065 makes 2
    // cylinders.
    SetGeometry({GetSectorsPerTrack(), kLdmMaxHead,
                 (last + kLdmCylinderSectors - 1) / kLdmCylinderSectors});
    std::string extents;
    for (const auto& [index, extent] : location.GetExtents()) {
        extents += " {" + std::to_string(extent.GetDiskId()) + "," +
                   std::to_string(extent.GetPlexNumber()) + "," +
                   std::to_string(extent.GetColumn()) + "}";
    }
    const std::string guid = Common::guid_to_string(location.GetVolumeGuid());
    Log("Gen LdmVol[%s%s]", guid.c_str(), extents.c_str());
}

Volume::Volume(uint32_t stageId, uint32_t computerId, uint32_t portionId)
    : Fdisk::Volume(stageId, computerId, portionId, kKind) {
    PSPortion& portion = GetPortion(stageId, computerId, portionId);
    // Each lookup is made only for the error it throws; the disk is not kept.
    for (uint32_t diskId : LocationDiskIds(portion.GetLocation()))
        (void)GetDisk(stageId, computerId, diskId);
    state_ = std::make_unique<State>(*this);
}

}  // namespace Fdisk::Old
