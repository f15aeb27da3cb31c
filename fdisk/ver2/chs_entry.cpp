/*
 * Turns CHS addresses and sector numbers into the packed bytes of a partition entry. The write
 * functions choose between the address as given and one marked with cylinder 1023, then pack it.
 * The update functions convert a sector number first and run the matching write function on a copy
 * of the group. A write result tells whether the address was kept, an update result only whether
 * the bytes changed.
 */
#include "fdisk/ver2/chs_entry.h"

#include <algorithm>
#include <array>

#include "fdisk/ver2/disk.h"
#include "fdisk/ver2/disk_keys.h"
#include "fdisk/ver2/simple_disk.h"

namespace Fdisk {

namespace {

// The highest cylinder a packed address of a geometry with 255 heads reaches, and the mark of
// an address beyond it.
constexpr uint64_t kCylinderMark = 1023;

// 1023 sets cylinder bits 0 to 9 and leaves bits 10 and 11 clear, so the head byte still holds the
// whole head: 254 stays 0xFE.
Chs Marked(const Chs& address) {
    Chs marked = address;
    marked.cylinder = kCylinderMark;
    return marked;
}

// Writes into a copy of the group and stores the copy only when it differs.
template <typename Write>
bool Update(ChsGroup group, Write write) {
    // All four bytes are copied, so byte 0, which PackChs leaves alone, compares equal and keeps
    // its value.
    std::array<uint8_t, 4> copy;
    std::copy(group.begin(), group.end(), copy.begin());
    write(ChsGroup(copy));
    if (std::equal(copy.begin(), copy.end(), group.begin()))
        return false;
    std::copy(copy.begin(), copy.end(), group.begin());
    return true;
}

// Read from the disk's properties at each call, so a changed locus counts from the next write on.
AdvancedLocus LocusOf(const Disk& disk) {
    return disk.GetVars().Get(Keys::AdvancedLocusKey);
}

}  // namespace

void PackChs(ChsGroup group, const Chs& address) {
    // Cylinder 1500 is 0x5DC: with head 3 and sector 7 the bytes become 0x43, 0x47 and 0xDC.
    group[1] = static_cast<uint8_t>(address.head | ((address.cylinder >> 4) & 0xC0));
    group[2] = static_cast<uint8_t>(address.sector | ((address.cylinder >> 2) & 0xC0));
    group[3] = static_cast<uint8_t>(address.cylinder & 0xFF);
}

bool UnpackChs(Chs& address, ConstChsGroup group, bool plain) {
    address.sector = group[2] & 0x3F;
    address.cylinder = group[3] | (uint64_t{group[2] & 0xC0u} << 2);
    address.head = group[1];
    // Bytes CF C5 FF give head 207 and cylinder 1023 when plain, otherwise head 15 and cylinder
    // 4095.
    if (!plain) {
        address.cylinder |= uint64_t{group[1] & 0xC0u} << 4;
        address.head = group[1] & 0x3F;
    }
    return true;
}

bool WriteChs(ChsGroup group, const Chs& address, const Geometry& geometry) {
    const bool within = IsWithin(address, geometry);
    PackChs(group, within ? address : Marked(address));
    return within;
}

bool UpdateChs(ChsGroup group, uint64_t lba, const Geometry& geometry) {
    const Chs address = ChsFromLba(lba, geometry);
    return Update(group, [&](ChsGroup copy) { (void)WriteChs(copy, address, geometry); });
}

bool WriteChsFromDiskLocus(ChsGroup group, const Chs& address, const Disk& disk) {
    return WriteChs(group, address, LocusOf(disk));
}

bool UpdateChsFromDiskLocus(ChsGroup group, uint64_t lba, const Disk& disk) {
    return UpdateChs(group, lba, LocusOf(disk));
}

bool WriteChsForDevice(ChsGroup group, const Chs& address, const SimpleDisk& device) {
    // With highest cylinder 1000, cylinder 1500 is packed as it is and returns true, while head
    // 255 at cylinder 20 falls through to the mark.
    if (IsWithin(address, device.GetGeometry()) || address.cylinder > kCylinderMark) {
        PackChs(group, address);
        return true;
    }
    PackChs(group, Marked(address));
    return false;
}

bool UpdateChsForDevice(ChsGroup group, uint64_t lba, const SimpleDisk& device) {
    const Chs address = ChsFromLba(lba, device.GetGeometry());
    return Update(group, [&](ChsGroup copy) { (void)WriteChsForDevice(copy, address, device); });
}

}  // namespace Fdisk
