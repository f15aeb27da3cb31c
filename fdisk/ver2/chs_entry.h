// CHS addresses in partition-table entries. An entry of the MBR family holds two 4-byte groups,
// a status or type byte followed by the three bytes of a packed address: byte 1 the head with
// cylinder bits 10 and 11 on top, byte 2 the sector with cylinder bits 8 and 9 on top, byte 3
// cylinder bits 0 to 7. The functions here fill bytes 1 to 3 of such a group and leave byte 0.
#pragma once

#include <cstdint>
#include <span>

#include "fdisk/ver2/geometry.h"

namespace Fdisk {

class Disk;
class SimpleDisk;

using ChsGroup = std::span<uint8_t, 4>;
using ConstChsGroup = std::span<const uint8_t, 4>;

// Packs the address; cylinder bits above 11 are dropped.
void PackChs(ChsGroup group, const Chs& address);
// Reads the address back. Unless plain, the head byte's top two bits are cylinder bits 10 and 11
// (a geometry of at most 64 heads); plain takes the whole byte as the head. Always true.
bool UnpackChs(Chs& address, ConstChsGroup group, bool plain);

// Packs the address when it lies within the geometry, else the address with cylinder 1023 (the
// mark of an address beyond what CHS reaches). Returns whether it lay within.
bool WriteChs(ChsGroup group, const Chs& address, const Geometry& geometry);
// Converts lba with the geometry and writes it as WriteChs does, but stores the group only when
// it changes. Returns whether it stored.
bool UpdateChs(ChsGroup group, uint64_t lba, const Geometry& geometry);
// WriteChs with the geometry of the disk's "AdvancedLocus" property.
bool WriteChsFromDiskLocus(ChsGroup group, const Chs& address, const Disk& disk);
// Converts lba with the disk's "AdvancedLocus" and writes it as WriteChsFromDiskLocus does, but
// stores the group only when it changes. Returns whether it stored.
bool UpdateChsFromDiskLocus(ChsGroup group, uint64_t lba, const Disk& disk);

// Like WriteChs with the device's geometry, except that an address above cylinder 1023 keeps its
// cylinder (its bits 10 and 11 go into the head byte); only an address outside the geometry at
// cylinder 1023 or below gets cylinder 1023. Returns true when the address lay within the
// geometry or above cylinder 1023.
bool WriteChsForDevice(ChsGroup group, const Chs& address, const SimpleDisk& device);
// Converts lba with the device's geometry and writes it as WriteChsForDevice does, storing the
// group only when it changes. Returns whether it stored. The MBR driver writes the first and
// last sector of its entries this way.
bool UpdateChsForDevice(ChsGroup group, uint64_t lba, const SimpleDisk& device);

}  // namespace Fdisk
