// Reading and writing the 4096-byte area of a superblock through a member's view.
#pragma once

#include <cstdint>
#include <optional>

#include "fdisk/ver2/error.h"

namespace Fdisk {
class SimpleDisk;
}

namespace Fdisk::MD {

class MDSuperPlaceWrapper;

// Where the area of place lies on member, in the member's own sectors with their count; none when
// the member is too small for the version (the position rule wraps or the area runs past the
// end) or its sector size does not divide the area.
struct SuperblockExtent {
    uint64_t first = 0;
    uint64_t count = 0;
};
std::optional<SuperblockExtent> SuperblockSector(const MDSuperPlaceWrapper& place,
                                                 const SimpleDisk& member);

// Reads the area into a buffer of 4096 bytes; a member too small for the version answers
// 0x1003E9, a failed read the device's error.
[[nodiscard]] Error ReadSuperblockArea(const MDSuperPlaceWrapper& place, SimpleDisk& member,
                                       uint8_t* area);
// Writes the area of 4096 bytes, through a buffer aligned to the member's sectors.
[[nodiscard]] Error WriteSuperblockArea(const MDSuperPlaceWrapper& place, SimpleDisk& member,
                                        const uint8_t* area);

}  // namespace Fdisk::MD
