#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/api/da_property_support.h"
#include "disk_admin/api/da_state.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/fs/fs_codes.h"
#include "fdisk/ver2/partition_parameters.h"

namespace {

bool is_fs_capable(int32_t code) {
    return code == static_cast<int32_t>(kDaFsNtfs) || code == static_cast<int32_t>(kDaFsFat16) ||
           code == static_cast<int32_t>(kDaFsFat32);
}

uint64_t fat_bits(const PartitionParameters& p) {
    if (p.fsType == static_cast<int32_t>(kDaFsFat16))
        return (p.FSOptions & 0x1) != 0 ? 12 : 16;
    if (p.fsType == static_cast<int32_t>(kDaFsFat32))
        return 32;
    return 0;
}

uint64_t disk_serial_of(const PartitionParameters& p) {
    return da_disk_serial(dynamic_cast<const stddisk*>(p.disk));
}

}  // namespace

uint32_t da_option_bit(uint32_t id) {
    switch (id) {
        case 111:
        case 201:
            return 0x1;
        case 112:
        case 202:
            return 0x2;
        case 113:
        case 203:
            return 0x4;
        case 114:
        case 204:
            return 0x20;
        case 115:
        case 205:
            return 0x40;
        case 116:
        case 206:
            return 0x200;
        case 117:
        case 207:
            return 0x400;
        case 297:
            return 0x8;
        case 298:
            return 0x10;
        case 299:
            return 0x80;
        case 300:
            return 0x100;
        default:
            return 0;
    }
}

uint64_t da_get_partition_parameter(uint32_t id, const PartitionParameters* record) {
    if (record == nullptr)
        return 0;
    const PartitionParameters& p = *record;
    switch (id) {
        case 26:
            return p.valid;
        case 62:
            return reinterpret_cast<uintptr_t>(p.volumeLabel);
        case 97:
            return disk_serial_of(p);
        case 99:
            return p.start;
        case 101:
            return p.blockSize;
        case 103:
            return p.ReservedSectors;
        case 104:
            return p.FATCount;
        case 105:
            return static_cast<uint32_t>(p.fsType);
        case 106:
            return p.BytesPerInode;
        case 111:
        case 112:
        case 113:
        case 114:
        case 115:
        case 116:
        case 117:
        case 297:
        case 298:
        case 299:
        case 300:
            return (p.FSOptions & da_option_bit(id)) != 0 ? 2 : 1;
        case 119:
            return uint64_t{p.RootSize} * 16;
        case 120:
            return p.sectorCount;
        case 187:
            return p.blockCount;
        case 188:
            return p.FreeInodeCount;
        case 189:
            return p.freeBlocks;
        case 192:
            return is_fs_capable(p.fsType) ? 1 : 0;
        case 210:
            return p.CharDeviceCount;
        case 211:
            return p.SocketCount;
        case 212:
            return p.HardLinkCount;
        case 245:
            return p.FATSize;
        case 246:
            return fat_bits(p);
        case 247:
            return p.JournalSize;
        case 248:
            return p.directoryCount;
        case 249:
            return uint64_t{p.blockSize} * p.freeBlocks;
        case 254:
            return p.error.IsEmpty() ? 0 : p.error.GetCode();
        case 255:
            return da_error_text(p.error, da_api_state().error_text);
        case 257:
            return p.fsSize;
        case 258:
            return p.fsFlags;
        case 262:
            return p.InodeSize;
        case 263:
            return p.InodeCount;
        case 264:
            return p.fileCount;
        case 271:
            return da_fs_has_label(static_cast<uint32_t>(p.fsType)) && p.blockCount != 0 ? 1 : 0;
        case 279:
            return p.SafeShrinkSize;
        case 282:
            return p.SymLinkCount;
        case 283:
            return p.BlockDeviceCount;
        case 305:
            return p.UsedRootEntries;
        case 306:
            return p.clustersNeeded[0];
        case 308:
            return reinterpret_cast<uintptr_t>(p.volumeId);
        case 309:
            return p.FifoCount;
        case 314:
            return p.badBlocks;
        case 315:
            return p.fileBytes;
        default:
            da_set_last_error(kDaUnknownId);
            return 0;
    }
}
