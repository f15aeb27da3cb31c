// The CHS geometry of a disk and the cylinder/head/sector address of one of its sectors, with the
// conversions between sector numbers (LBA) and addresses. Partition tables of the MBR family
// still carry CHS addresses beside their LBA values, and place partitions on track and cylinder
// boundaries of the disk's geometry.
#pragma once

#include <cstdint>

namespace Fdisk {

// Sectors are numbered from 1 to sectorsPerTrack, heads from 0 to maxHead (maxHead + 1 tracks
// per cylinder) and cylinders from 0 to maxCylinder, the highest cylinder in use.
struct Geometry {
    uint8_t sectorsPerTrack = 0;
    uint8_t maxHead = 0;
    uint64_t maxCylinder = 0;

    bool operator==(const Geometry&) const = default;
};

struct Chs {
    uint8_t sector = 0;  // from 1; 0 is no address
    uint8_t head = 0;
    uint64_t cylinder = 0;

    bool operator==(const Chs&) const = default;
};

// ((cylinder x (maxHead + 1) + head) x sectorsPerTrack + sector - 1, in 64 bits.
uint64_t LbaFromChs(const Chs& address, const Geometry& geometry);

// The address of sector lba. A geometry without sectors per track (a device whose geometry is
// not known) has no addresses: the result is then the null address, sector 0, head 0 and
// cylinder 0, which lies within no geometry.
Chs ChsFromLba(uint64_t lba, const Geometry& geometry);

// Head at most maxHead, sector from 1 to sectorsPerTrack and cylinder at most maxCylinder.
bool IsWithin(const Chs& address, const Geometry& geometry);

}  // namespace Fdisk
