// AlignByLocus: moves a sector number to a track or cylinder boundary of a disk geometry, the way
// partition tables of the MBR family expect partitions to start and end.
#pragma once

#include <cstdint>

#include "fdisk/ver2/geometry.h"

namespace Fdisk {

// The alignment modes.
namespace AlignMode {
inline constexpr uint32_t kNextCylinderStart = 0;
inline constexpr uint32_t kThisCylinderStart = 1;      // never fails
inline constexpr uint32_t kCylinderStartOrNext = 2;    // unchanged at a cylinder start
inline constexpr uint32_t kCylinderEndOrPrevious = 3;  // unchanged at a cylinder end
inline constexpr uint32_t kNextTrackStart = 4;
inline constexpr uint32_t kCylinderStartOrNextTrack = 5;  // unchanged at a cylinder start
inline constexpr uint32_t kThisCylinderEnd = 6;           // never fails
inline constexpr uint32_t kTrackEndOrPrevious = 7;        // unchanged at a track end
inline constexpr uint32_t kPreviousCylinder = 8;          // same head and sector
inline constexpr uint32_t kNextCylinder = 9;              // same head and sector
inline constexpr uint32_t kNextHead = 10;                 // same sector
inline constexpr uint32_t kPreviousHead = 11;             // same sector
inline constexpr uint32_t kNextSector = 12;
inline constexpr uint32_t kCylinderStartBelow = 13;  // strictly below, unless mid-cylinder
inline constexpr uint32_t kLast = 13;
}  // namespace AlignMode

// Converts sector to its CHS address, applies the mode and writes the address's sector number
// back. Returns false, with sector unchanged, when the move would leave the geometry (below
// cylinder 0 or above maxCylinder), for a mode above 13, and for a geometry without sectors per
// track, which has no tracks to align to.
[[nodiscard]] bool AlignByLocus(uint32_t mode, uint64_t& sector, const Geometry& geometry);

}  // namespace Fdisk
