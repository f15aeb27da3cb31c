/*
 * Packs, limits and aligns sector addresses by a disk's geometry, and keeps that geometry in step
 * with the disk's size. The encoders give the packing routine a copy of the geometry with a
 * lowered highest cylinder, so the disk itself stays unchanged. set_disk_geometry ends in
 * recompute_cylinders, which divides the last sector already stored, so the size has to be set
 * first. geometry_from_bios_table goes the other way and derives the size from the geometry.
 */
#include "disk_admin/chs/disk_chs.h"

#include <algorithm>

#include "disk_admin/disk/plain_disk.h"
#include "fdisk/ver2/advanced_locus.h"
#include "fdisk/ver2/align_by_locus.h"
#include "fdisk/ver2/bios_geometry_fitter.h"

namespace {

// Head 64 is the first that needs a seventh bit, so from there on the byte's top two bits can
// carry no cylinder bits.
constexpr uint8_t kFirstLargeHead = 64;
constexpr uint64_t kCylinderCap = 1023;
constexpr uint64_t kSmallHeadsCylinderCap = 4095;
constexpr uint16_t kBiosSectorSize = 512;

// The disk's geometry with its highest cylinder lowered to the limit: the addresses within it
// are those that pack as they are.
Fdisk::Geometry Capped(const Fdisk::SimpleDisk& disk, uint64_t limit) {
    Fdisk::Geometry geometry = disk.GetGeometry();
    geometry.maxCylinder = std::min(geometry.maxCylinder, limit);
    return geometry;
}

}  // namespace

bool has_large_heads(const Fdisk::SimpleDisk& disk) {
    return disk.GetMaxHead() >= kFirstLargeHead;
}

uint64_t cylinder_limit(const Fdisk::SimpleDisk& disk) {
    return std::min(disk.GetMaxCylinder(),
                    has_large_heads(disk) ? kCylinderCap : kSmallHeadsCylinderCap);
}

bool encode_entry_chs(Fdisk::ChsGroup group, const Fdisk::Chs& address,
                      const Fdisk::SimpleDisk& disk, bool cap_1023) {
    return Fdisk::WriteChs(group, address,
                           Capped(disk, cap_1023 ? kCylinderCap : cylinder_limit(disk)));
}

bool set_entry_chs(Fdisk::ChsGroup group, uint64_t lba, const Fdisk::SimpleDisk& disk) {
    // The conversion takes only sectors per track and heads, so the capped geometry gives the
    // disk's own address.
    return Fdisk::UpdateChs(group, lba, Capped(disk, kCylinderCap));
}

uint64_t compute_chs_limit(const Fdisk::SimpleDisk& disk) {
    const Fdisk::Geometry& geometry = disk.GetGeometry();
    const Fdisk::Chs last{geometry.sectorsPerTrack, geometry.maxHead,
                          std::min(geometry.maxCylinder, kCylinderCap)};
    return std::min(Fdisk::LbaFromChs(last, geometry), disk.GetLastSector());
}

// A cached 0 means no limit yet, so a computed limit of 0 is worked out again at the next call. A
// non-zero value is answered without a check against the present geometry.
uint64_t chs_limit_or_compute(stddisk& disk) {
    if (const uint64_t cached = disk.chs_limit_cached(); cached != 0)
        return cached;
    const uint64_t limit = compute_chs_limit(disk);
    if (auto* plain = dynamic_cast<plain_disk*>(&disk))
        plain->set_chs_limit_cache(limit);
    return limit;
}

uint64_t aligned_last_sector(const Fdisk::SimpleDisk& disk) {
    uint64_t last = disk.GetLastSector();
    return Fdisk::AlignByLocus(Fdisk::AlignMode::kTrackEndOrPrevious, last, disk.GetGeometry())
               ? last
               : 0;
}

// Works on a 64-bit copy, so that a result past 32 bits is noticed instead of wrapping and a
// failure leaves lba as it was.
bool align32(Fdisk::AlignMode mode, uint32_t& lba, const Fdisk::Geometry& geometry) {
    uint64_t sector = lba;
    if (!Fdisk::AlignByLocus(mode, sector, geometry) || sector > UINT32_MAX)
        return false;
    lba = static_cast<uint32_t>(sector);
    return true;
}

bool geometry_from_bios_table(plain_disk& disk) {
    // Cleared first, so that each early return leaves the flag false.
    disk.set_geometry_from_bios(false);
    const Fdisk::Geometry geometry = disk.GetGeometry();
    if (geometry.sectorsPerTrack == 0)
        return false;
    const uint64_t last = Fdisk::LbaFromChs(
        {geometry.sectorsPerTrack, geometry.maxHead, geometry.maxCylinder}, geometry);
    disk.SetLastSector(last);
    // Stays at the geometry's end even when the entry raises the last sector below.
    disk.set_chs_limit_cache(last);
    const bios_disk_entry* entry = disk.bios_disk_text();
    if (entry == nullptr)
        return true;
    // An entry that counts sectors of another size than the BIOS's 512 bytes says nothing of
    // this disk's size.
    const uint16_t entrySectorSize = entry->parameters.GetBytesPerSector();
    if (entrySectorSize != 0 && entrySectorSize != kBiosSectorSize)
        return true;
    Fdisk::AdvancedLocus locus(geometry.sectorsPerTrack, geometry.maxHead, last);
    Fdisk::BiosGeometryFitter fitter(&entry->parameters);
    // With 63 x 255 and highest cylinder 1000, an entry of 40000000 sectors moves the last sector
    // from 16081064 to 39999999 and the highest cylinder to 2489.
    if (fitter.Fit(locus, disk.GetSectorSize()) && fitter.IsFitted()) {
        disk.SetLastSector(locus.GetLastSector());
        disk.SetGeometry(locus.GetGeometry());
        disk.set_geometry_from_bios(true);
    }
    return true;
}

void recompute_cylinders(Fdisk::SimpleDisk& disk) {
    if (disk.GetSectorsPerTrack() == 0)
        return;
    disk.SetGeometry(
        Fdisk::AdvancedLocus(disk.GetSectorsPerTrack(), disk.GetMaxHead(), disk.GetLastSector())
            .GetGeometry());
}

bool set_disk_geometry(Fdisk::SimpleDisk& disk, uint8_t sectors_per_track, uint8_t highest_head) {
    if (sectors_per_track == 0)
        return false;
    Fdisk::Geometry geometry = disk.GetGeometry();
    geometry.sectorsPerTrack = sectors_per_track;
    geometry.maxHead = highest_head;
    // Stored before the recomputation, which reads sectors and heads back from the disk.
    disk.SetGeometry(geometry);
    recompute_cylinders(disk);
    return true;
}
