/*
 * Turns a volume's layout into the driver's extent map with two calls of GetVolumeLayout, one for
 * the count and one for the entries.
 */
#include "fdisk/ver2/ldm/ldm_volume_extents.h"

#include <vector>

#include "fdisk/ver2/ldm/ldm_layout.h"

namespace Fdisk {

LdmLocation::ExtentMap VolumeExtents(const LdmDiskGroup& group, const LdmRecord& volume) {
    LdmLocation::ExtentMap extents;
    uint32_t count = 0;
    // The null buffer asks for the count alone, which sizes the vector the second call fills.
    if (!GetVolumeLayout(group, volume, nullptr, count).IsEmpty() || count == 0)
        return extents;
    std::vector<LdmExtent> entries(count);
    if (!GetVolumeLayout(group, volume, entries.data(), count).IsEmpty())
        return extents;
    for (uint32_t i = 0; i < count; ++i) {
        const LdmExtent& e = entries[i];
        extents.emplace(
            i, LdmLocation::Extent(e.disk->GetDiskId(), e.start, e.size, e.offset, e.plex, e.column,
                                   e.needsResync != 0 ? 1 : 0, e.diskType));
    }
    return extents;
}

}  // namespace Fdisk
