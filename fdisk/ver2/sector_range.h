// The check of a sector request against the size of a device.
#pragma once

#include <cstdint>

namespace Fdisk {

// True when count sectors from first lie inside a device of lastSector + 1 sectors and their
// byte count fits 64 bits; bytes is set to the transfer's length. A request of no sectors fits
// when first lies inside the device.
inline bool SectorRangeFits(uint64_t first, uint64_t count, uint64_t lastSector,
                            uint32_t sectorSize, uint64_t& bytes) {
    bytes = 0;
    if (count == 0)
        return first <= lastSector;
    if (first > lastSector || count - 1 > lastSector - first)
        return false;
    if (sectorSize == 0 || count > UINT64_MAX / sectorSize)
        return false;
    bytes = count * sectorSize;
    return true;
}

}  // namespace Fdisk
