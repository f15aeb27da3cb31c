// Test support: the checks of a sector request against a device's size.
#pragma once

#include <cstdint>

namespace Fdisk::Testing {

// True when count sectors from first lie inside a device of lastSector + 1 sectors and the byte
// count fits; bytes is set to the transfer's length.
inline bool RangeFits(uint64_t first, uint64_t count, uint64_t lastSector, uint32_t sectorSize,
                      uint64_t& bytes) {
    if (count == 0)
        return bytes = 0, first <= lastSector;
    if (first > lastSector || count - 1 > lastSector - first)
        return false;
    if (count > UINT64_MAX / sectorSize)
        return false;
    bytes = count * sectorSize;
    return true;
}

}  // namespace Fdisk::Testing
