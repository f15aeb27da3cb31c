#include "fdisk/ver2/bios_geometry_fitter.h"

namespace Fdisk {

namespace {
constexpr uint32_t kBiosSectorSize = 512;
}  // namespace

bool BiosGeometryFitter::Fit(AdvancedLocus& locus, uint32_t sectorSize) {
    fitted_ = false;
    const Geometry& geometry = locus.GetGeometry();
    if (geometry.sectorsPerTrack == 0)
        return false;
    // The last sector of the geometry's last cylinder.
    const uint64_t geometryEnd =
        LbaFromChs({geometry.sectorsPerTrack, geometry.maxHead, geometry.maxCylinder}, geometry);
    if (record_ == nullptr || (record_->GetBytesPerSector() != 0 && sectorSize != kBiosSectorSize))
        return true;
    // Sector numbers are 64-bit: a BIOS count beyond 2^32 is taken whole, so that a disk over
    // 2 TiB keeps its size.
    const uint64_t total = record_->GetTotalSectors();
    if (total > geometryEnd)
        locus = AdvancedLocus(geometry.sectorsPerTrack, geometry.maxHead, total - 1);
    fitted_ = true;
    return true;
}

}  // namespace Fdisk
