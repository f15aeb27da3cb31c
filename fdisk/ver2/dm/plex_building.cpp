/*
 * Thin steps over the mapper's plextor: a plex is created first, and its id then routes each
 * sub-disk to it.
 */
#include "fdisk/ver2/dm/plex_building.h"

#include "fdisk/ver2/dm/keys.h"

namespace Fdisk::DM {

DeviceMapperPtr CreateDeviceMapper(const NamedVars::VarContainer& vars,
                                   const DiskMap& memberDisks) {
    return std::make_unique<DeviceMapper>(vars, memberDisks);
}

uint32_t AddPlex(const DeviceMapperPtr& mapper, const NamedVars::VarContainer& vars) {
    if (vars.GetDefault(Keys::Composite, false))
        return 0;
    // The plex keeps this pointer, so it takes the mapper's own map, not the caller's.
    return mapper->GetPlextor().CreatePlex(vars, &mapper->GetMemberDisks());
}

void AddSubDisk(const DeviceMapperPtr& mapper, uint32_t plexId,
                const SubDiskDescription& description) {
    BuildSubDisk builder(description, &mapper->GetObservers());
    mapper->GetPlextor().GetPlex(plexId).Accept(builder);
}

DeviceMapperPtr TransferDeviceMapper(DeviceMapperPtr& mapper) {
    // A plain return would try to copy, since mapper is a reference.
    return std::move(mapper);
}

}  // namespace Fdisk::DM
