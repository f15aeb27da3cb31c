/*
 * Classifies a disk by the type bytes in sector 0 and stores the answer on the disk. When the
 * first look finds EZ-Drive, split_sector0 is turned on and the sector is read again, so the code
 * kept is that of the MBR behind the overlay.
 */
#include "disk_admin/disk/scheme_detection.h"

#include "disk_admin/disk/plain_disk.h"
#include "disk_admin/disk/shared_sector_buffer.h"
#include "disk_admin/disk/stddisk.h"
#include "fdisk/ver2/mbr/table_sector.h"

namespace {

constexpr uint32_t kOverlaySectorSize = 512;

bool names_scheme(uint8_t type, bool overlays) {
    if (type == kSchemeDynamic || type == kSchemeGpt)
        return true;
    return overlays && (type == kSchemeGoBack || type == kSchemeOntrack || type == kSchemeEzDrive);
}

}  // namespace

uint8_t overlay_type(stddisk& disk) {
    const uint32_t size = disk.GetSectorSize();
    if (size < Fdisk::Mbr::kTableSectorSize || !reserve_shared_sector_buffer(size))
        return 0;
    uint8_t* buffer = shared_sector_buffer();
    if (disk.IoOp(Fdisk::SimpleDisk::kRead, 0, buffer, 1))
        return 0;
    const auto sector = Fdisk::Mbr::TableSector::FromBytes(buffer);
    if (!sector.table.HasSignature())
        return 0;
    const bool overlays = size == kOverlaySectorSize;
    // The first match in entry order wins: types 0x07, 0x42, 0xEE answer 0x42.
    for (const Fdisk::Mbr::RawEntry& entry : sector.table.entries) {
        if (names_scheme(entry.Type(), overlays))
            return entry.Type();
    }
    return 0;
}

uint8_t stddisk::detect_scheme_code() {
    // A stored 0 counts as detected too; just 0xBB leads to a read.
    if (scheme_code() != plain_disk::kSchemeUndetected)
        return scheme_code();
    uint8_t code = overlay_type(*this);
    // Behind an EZ-Drive overlay the real MBR lies in sector 1; look there once.
    while (code == kSchemeEzDrive && !split_sector0()) {
        // The mark also ends the loop, so a second 0x55 is kept as the code.
        set_split_sector0(true);
        code = overlay_type(*this);
    }
    set_scheme_code(code);
    return code;
}
