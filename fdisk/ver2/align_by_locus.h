// AlignByLocus: moves a sector number to a track or cylinder boundary of a disk geometry, the way
// partition tables of the MBR family expect partitions to start and end.
#pragma once

#include <cstdint>

#include "fdisk/ver2/geometry.h"

namespace Fdisk {

// The alignment modes, by their numbers.
enum class AlignMode : uint32_t {
    kNextCylinderStart = 0,
    kThisCylinderStart = 1,      // never fails
    kCylinderStartOrNext = 2,    // unchanged at a cylinder start
    kCylinderEndOrPrevious = 3,  // unchanged at a cylinder end
    kNextTrackStart = 4,
    kCylinderStartOrNextTrack = 5,  // unchanged at a cylinder start
    kThisCylinderEnd = 6,           // never fails
    kTrackEndOrPrevious = 7,        // unchanged at a track end
    kPreviousCylinder = 8,          // same head and sector
    kNextCylinder = 9,              // same head and sector
    kNextHead = 10,                 // same sector
    kPreviousHead = 11,             // same sector
    kNextSector = 12,
    kCylinderStartBelow = 13,  // strictly below, unless mid-cylinder
    kLast = kCylinderStartBelow,
};

// Converts sector to its CHS address, applies the mode and writes the address's sector number
// back. Returns false, with sector unchanged, when the move would leave the geometry (below
// cylinder 0 or above maxCylinder), for a mode above kLast (a number cast to the type), and for a
// geometry without sectors per track, which has no tracks to align to.
[[nodiscard]] bool AlignByLocus(AlignMode mode, uint64_t& sector, const Geometry& geometry);

}  // namespace Fdisk
