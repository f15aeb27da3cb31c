// Fdisk::AdvancedLocus: a disk's geometry for alignment, the value of the "AdvancedLocus" disk
// property: sectors per track, highest head and highest cylinder (the CHS part that sector devices
// carry too), followed by the number of the disk's last sector.
#pragma once

#include <cstdint>

namespace Fdisk {

class AdvancedLocus {
public:
    // All fields zero: a disk whose geometry is not known.
    AdvancedLocus() = default;
    // The highest cylinder follows from the others; the last cylinder may be partial. Without
    // sectors per track there are no cylinders to count, and it stays 0.
    AdvancedLocus(uint8_t sectorsPerTrack, uint8_t maxHead, uint64_t lastSector)
        : sectorsPerTrack_(sectorsPerTrack),
          maxHead_(maxHead),
          maxCylinder_(
              sectorsPerTrack == 0 ? 0 : (lastSector / (uint64_t{maxHead} + 1)) / sectorsPerTrack),
          lastSector_(lastSector) {}

    uint8_t GetSectorsPerTrack() const { return sectorsPerTrack_; }
    uint8_t GetMaxHead() const { return maxHead_; }
    uint64_t GetMaxCylinder() const { return maxCylinder_; }
    uint64_t GetLastSector() const { return lastSector_; }

    bool operator==(const AdvancedLocus&) const = default;

private:
    uint8_t sectorsPerTrack_ = 0;
    uint8_t maxHead_ = 0;
    uint64_t maxCylinder_ = 0;
    uint64_t lastSector_ = 0;
};

}  // namespace Fdisk
