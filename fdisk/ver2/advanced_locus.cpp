/*
 * Aligns a copy of the last sector, so a failed alignment can still return the stored one.
 */
#include "fdisk/ver2/advanced_locus.h"

#include "fdisk/ver2/align_by_locus.h"

namespace Fdisk {

uint64_t AdvancedLocus::GetLastTrackEnd() const {
    uint64_t sector = lastSector_;
    if (!AlignByLocus(AlignMode::kTrackEndOrPrevious, sector, geometry_))
        return lastSector_;
    return sector;
}

}  // namespace Fdisk
