/*
 * Converts sector numbers to cylinder/head/sector addresses and back, and checks an address
 * against a geometry, without keeping any state.
 */
#include "fdisk/ver2/geometry.h"

namespace Fdisk {

namespace {
uint64_t TracksPerCylinder(const Geometry& geometry) {
    return uint64_t{geometry.maxHead} + 1;
}
}  // namespace

uint64_t LbaFromChs(const Chs& address, const Geometry& geometry) {
    return (address.cylinder * TracksPerCylinder(geometry) + address.head) *
               geometry.sectorsPerTrack +
           address.sector - 1;
}

Chs ChsFromLba(uint64_t lba, const Geometry& geometry) {
    // Both divisions below would otherwise divide by zero.
    if (geometry.sectorsPerTrack == 0)
        return Chs{};
    const uint64_t perCylinder = geometry.sectorsPerTrack * TracksPerCylinder(geometry);
    const uint64_t inCylinder = lba % perCylinder;
    Chs address;
    address.cylinder = lba / perCylinder;
    address.head = static_cast<uint8_t>(inCylinder / geometry.sectorsPerTrack);
    // With 63 sectors per track and maxHead 254, sector 2048 is cylinder 0, head 32, sector 33
    // (2048 - 32 x 63 + 1).
    address.sector = static_cast<uint8_t>(inCylinder % geometry.sectorsPerTrack + 1);
    return address;
}

bool IsWithin(const Chs& address, const Geometry& geometry) {
    return address.head <= geometry.maxHead && address.sector >= 1 &&
           address.sector <= geometry.sectorsPerTrack && address.cylinder <= geometry.maxCylinder;
}

}  // namespace Fdisk
