// The two medium probes of the drive handlers: picking a partition entry out of a boot-record
// sector, through the one declaration of the MBR table sector, and whether an optical drive can
// write media, by the Linux CD-ROM capability request.
#include <fcntl.h>
#include <linux/cdrom.h>

#include "fdisk/ver2/byte_order.h"
#include "fdisk/ver2/mbr/table_sector.h"
#include "fdisk/ver2/mbr_type_classes.h"
#include "file/filesys/ext2/ext2_backup_obj.h"
#include "platform/devices.h"

namespace {

constexpr size_t kEntriesAt =
    Fdisk::Mbr::TableImage::kOffsetInSector + offsetof(Fdisk::Mbr::TableImage, entries);
constexpr size_t kSignatureAt =
    Fdisk::Mbr::TableImage::kOffsetInSector + offsetof(Fdisk::Mbr::TableImage, signature);

// Only 0x05 and 0x0F lead to a chain of boot records here; 0x85 is read as an ordinary
// partition, since what follows it need not be a boot record this probe understands.
bool LeadsToBootRecords(uint8_t type) {
    return type != 0x85 && Fdisk::Mbr::IsExtendedType(type);
}

}  // namespace

const uint8_t* FindMbrPrimaryEntry(const uint8_t* sector, uint8_t wantExtended) {
    if (Fdisk::GetLittleEndian16(sector + kSignatureAt) != Fdisk::Mbr::kTableSignature) {
        return nullptr;
    }
    for (uint32_t slot = 0; slot < Fdisk::Mbr::kSlotCount; ++slot) {
        const uint8_t* entry = sector + kEntriesAt + slot * Fdisk::Mbr::RawEntry::kSize;
        const uint8_t type = entry[Fdisk::Mbr::RawEntry::kTypeAt];
        if (type == 0 || LeadsToBootRecords(type) != (wantExtended != 0)) {
            continue;
        }
        if (Fdisk::GetLittleEndian32(entry + Fdisk::Mbr::RawEntry::kCountAt) == 0) {
            continue;
        }
        return entry;
    }
    return nullptr;
}

bool IsRecordableDrive(std::string_view path) {
    const int handle = Platform::Devices::Open(path, O_RDONLY | O_NONBLOCK);
    if (handle < 0) {
        return false;
    }
    const int mask = Platform::Devices::Ioctl(handle, CDROM_GET_CAPABILITY, nullptr);
    Platform::Devices::Close(handle);
    if (mask < 0) {
        return false;
    }
    return (mask & (CDC_CD_R | CDC_CD_RW | CDC_DVD_R | CDC_DVD_RAM)) != 0;
}
