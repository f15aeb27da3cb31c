// Fdisk::DM::LdmSimpleDisk: the sector device of a dynamic volume of more than one extent or of a
// redundant layout. Sectors 0 .. size - 1 of the volume are read and written through a device
// mapper whose plexes (one per plex number of the volume) spread them over the member disks'
// extents. A layout the plex layer has no form for, or a striped layout whose stripe size is 0
// or too large, gets a device that answers every request with 0x100FAD.
#pragma once

#include <cstdint>
#include <map>

#include "fdisk/ver2/disk.h"
#include "fdisk/ver2/dm/device_mapper.h"
#include "fdisk/ver2/ldm_vol_type.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/simple_disk.h"

namespace Fdisk::DM {

// Every request of a volume that has no mapped form.
inline constexpr uint32_t kNoVolumeIo = 0x100FAD;

class LdmSimpleDisk : public SimpleDisk {
public:
    // extents: the volume's pieces by key; a member disk is the placeholder of missingDisks that
    // has its id, else the disk the stage's computer has under that id (a member neither knows
    // gives sub-disks that are not read). Plex-layer failures while building leave the device
    // without a mapper.
    LdmSimpleDisk(const LdmLocation::ExtentMap& extents, LdmVolType layout, uint64_t volumeSize,
                  uint64_t stripeSize, uint32_t computerId, uint32_t stageId,
                  const std::map<uint32_t, Disk*>& missingDisks);
    ~LdmSimpleDisk() override;

    [[nodiscard]] Fdisk::Error IoOp(int32_t operation, uint64_t first, void* buffer,
                                    uint64_t count) override;

    // The plex properties of the layout; false when the layout has no mapped form.
    static bool PlexVars(LdmVolType layout, uint64_t stripeSize, NamedVars::VarContainer& vars);

    bool IsMapped() const { return mapper_ != nullptr; }
    DeviceMapper* GetMapper() const { return mapper_.get(); }

private:
    DeviceMapperPtr mapper_;
};

}  // namespace Fdisk::DM
