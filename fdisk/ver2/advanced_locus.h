// Fdisk::AdvancedLocus: a disk's geometry for alignment, the value of the "AdvancedLocus" disk
// property: sectors per track, highest head and highest cylinder (the CHS part that sector devices
// carry too), followed by the number of the disk's last sector. It stands wherever a geometry is
// expected.
#pragma once

#include <cstdint>

#include "fdisk/ver2/geometry.h"

namespace Fdisk {

class AdvancedLocus {
public:
    // All fields zero: a disk whose geometry is not known.
    AdvancedLocus() = default;
    // The highest cylinder follows from the others; the last cylinder may be partial. Without
    // sectors per track there are no cylinders to count, and it stays 0.
    AdvancedLocus(uint8_t sectorsPerTrack, uint8_t maxHead, uint64_t lastSector)
        : geometry_{sectorsPerTrack, maxHead,
                    sectorsPerTrack == 0
                        ? 0
                        : (lastSector / (uint64_t{maxHead} + 1)) / sectorsPerTrack},
          lastSector_(lastSector) {}

    const Geometry& GetGeometry() const { return geometry_; }
    operator const Geometry&() const { return geometry_; }  // NOLINT(implicit): a geometry too

    uint8_t GetSectorsPerTrack() const { return geometry_.sectorsPerTrack; }
    uint8_t GetMaxHead() const { return geometry_.maxHead; }
    uint64_t GetMaxCylinder() const { return geometry_.maxCylinder; }
    uint64_t GetLastSector() const { return lastSector_; }
    // The last sector moved down to the end of a whole track; the last sector itself when it
    // ends a track, when no track ends at or below it, or when the geometry is not known.
    uint64_t GetLastTrackEnd() const;

    bool operator==(const AdvancedLocus&) const = default;

private:
    Geometry geometry_;
    uint64_t lastSector_ = 0;
};

}  // namespace Fdisk
