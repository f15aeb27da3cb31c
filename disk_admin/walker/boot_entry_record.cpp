#include "disk_admin/walker/boot_entry_record.h"

#include <cstring>

#include "disk_admin/chs/disk_chs.h"
#include "fdisk/ver2/chs_entry.h"
#include "fdisk/ver2/mbr/table_sector.h"

namespace {

using Fdisk::Mbr::HiddenTypeBlock;
using Fdisk::Mbr::HiddenTypeBlockB;
using Fdisk::Mbr::HiddenTypeBlockC;

constexpr uint8_t kDrivePresent = 0x80;

HiddenTypeBlock block_a(const uint8_t* sector) {
    HiddenTypeBlock block;
    std::memcpy(block.bytes.data(), sector + Fdisk::Mbr::TableImage::kOffsetInSector,
                HiddenTypeBlock::kSize);
    return block;
}

}  // namespace

boot_entry_record read_boot_entry_record(const uint8_t* sector, const Fdisk::SimpleDisk& disk) {
    boot_entry_record record;
    if (const HiddenTypeBlock a = block_a(sector); a.IsValid()) {
        record.found = boot_entry_record::form::a;
        record.has_types = true;
        for (uint32_t slot = 0; slot < record.types.size(); ++slot)
            record.types[slot] = a.RecordedType(slot);
        if ((a.BootDrive() & kDrivePresent) != 0)
            record.entry = {a.BootSector(), a.BootDrive(), {a.BootExtra(0), a.BootExtra(1)}, 0};
        return record;
    }
    if (const HiddenTypeBlockB b = HiddenTypeBlockB::FromSector(sector); b.IsValid()) {
        record.found = boot_entry_record::form::b;
        record.has_types = true;
        for (uint32_t slot = 0; slot < record.types.size(); ++slot)
            record.types[slot] = b.RecordedType(slot);
        if ((b.BootDrive() & kDrivePresent) != 0)
            record.entry = {b.BootSector(), b.BootDrive(), {0, 0}, 0};
        return record;
    }
    if (const HiddenTypeBlockC c = HiddenTypeBlockC::FromSector(sector);
        c.IsMarked() && (c.BootDrive() & kDrivePresent) != 0) {
        record.found = boot_entry_record::form::c;
        Fdisk::Chs address;
        (void)Fdisk::UnpackChs(address, c.BootChsGroup(), has_large_heads(disk));
        // An address without a sector number (0) names no sector of the disk.
        const uint64_t lba =
            address.sector == 0 ? 0 : Fdisk::LbaFromChs(address, disk.GetGeometry());
        record.entry = {lba, c.BootDrive(), {0, 0}, 0};
    }
    return record;
}

void put_boot_entry_record(uint8_t* sector, const std::array<uint8_t, 4>& types,
                           const da_boot_entry* entry) {
    HiddenTypeBlock block;
    for (uint32_t slot = 0; slot < types.size(); ++slot)
        block.Record(slot, types[slot]);
    if (entry != nullptr) {
        block.SetBootEntry(static_cast<uint32_t>(entry->sector), entry->drive, entry->extra[0],
                           entry->extra[1]);
    } else {
        block.Seal();
    }
    std::memcpy(sector + Fdisk::Mbr::TableImage::kOffsetInSector, block.bytes.data(),
                HiddenTypeBlock::kSize);
}
