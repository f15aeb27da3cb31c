#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/api/da_property_support.h"
#include "disk_admin/api/da_state.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/fs/fs_codes.h"
#include "disk_admin/types/da_ids.h"
#include "fdisk/ver2/partition_parameters.h"

using namespace da;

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
        case DAV_PP_OPTION_FLAG_FIRST:
        case DAV_OP_OPTION_FIRST:
            return 0x1;
        case DAV_PP_OPTION_FLAG_FIRST + 1:
        case DAV_OP_OPTION_FIRST + 1:
            return 0x2;
        case DAV_PP_OPTION_FLAG_FIRST + 2:
        case DAV_OP_OPTION_FIRST + 2:
            return 0x4;
        case DAV_PP_OPTION_FLAG_FIRST + 3:
        case DAV_OP_OPTION_FIRST + 3:
            return 0x20;
        case DAV_PP_OPTION_FLAG_FIRST + 4:
        case DAV_OP_OPTION_FIRST + 4:
            return 0x40;
        case DAV_PP_OPTION_FLAG_FIRST + 5:
        case DAV_OP_OPTION_FIRST + 5:
            return 0x200;
        case DAV_PP_OPTION_FLAG_LAST:
        case DAV_OP_OPTION_LAST:
            return 0x400;
        case DAV_PP_OPTION_FLAG_2_FIRST:
            return 0x8;
        case DAV_PP_OPTION_FLAG_2_FIRST + 1:
            return 0x10;
        case DAV_PP_OPTION_FLAG_2_FIRST + 2:
            return 0x80;
        case DAV_PP_OPTION_FLAG_2_LAST:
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
        case DAV_PP_PARAM_26:
            return p.valid;
        case DAV_PP_LABEL:
            return reinterpret_cast<uintptr_t>(p.volumeLabel);
        case DAV_PP_DISK_ID:
            return disk_serial_of(p);
        case DAV_PP_START:
            return p.start;
        case DAV_PP_CLUSTER_SECTORS:
            return p.blockSize;
        case DAV_PP_RESERVED_SECTORS:
            return p.ReservedSectors;
        case DAV_PP_FAT_COUNT:
            return p.FATCount;
        case DAV_PP_FS_TYPE:
            return static_cast<uint32_t>(p.fsType);
        case DAV_PP_PARAM_106:
            return p.BytesPerInode;
        case DAV_PP_OPTION_FLAG_FIRST:
        case DAV_PP_OPTION_FLAG_FIRST + 1:
        case DAV_PP_OPTION_FLAG_FIRST + 2:
        case DAV_PP_OPTION_FLAG_FIRST + 3:
        case DAV_PP_OPTION_FLAG_FIRST + 4:
        case DAV_PP_OPTION_FLAG_FIRST + 5:
        case DAV_PP_OPTION_FLAG_LAST:
        case DAV_PP_OPTION_FLAG_2_FIRST:
        case DAV_PP_OPTION_FLAG_2_FIRST + 1:
        case DAV_PP_OPTION_FLAG_2_FIRST + 2:
        case DAV_PP_OPTION_FLAG_2_LAST:
            return (p.FSOptions & da_option_bit(id)) != 0 ? 2 : 1;
        case DAV_PP_ROOT_ENTRIES:
            return uint64_t{p.RootSize} * 16;
        case DAV_PP_SIZE:
            return p.sectorCount;
        case DAV_PP_TOTAL_CLUSTERS:
            return p.blockCount;
        case DAV_PP_PARAM_188:
            return p.FreeInodeCount;
        case DAV_PP_FREE_CLUSTERS:
            return p.freeBlocks;
        case DAV_PP_FS_CAPABLE:
            return is_fs_capable(p.fsType) ? 1 : 0;
        case DAV_PP_PARAM_210:
            return p.CharDeviceCount;
        case DAV_PP_PARAM_211:
            return p.SocketCount;
        case DAV_PP_PARAM_212:
            return p.HardLinkCount;
        case DAV_PP_FAT_SECTORS:
            return p.FATSize;
        case DAV_PP_FAT_BITS:
            return fat_bits(p);
        case DAV_PP_PARAM_247:
            return p.JournalSize;
        case DAV_PP_PARAM_248:
            return p.directoryCount;
        case DAV_PP_FREE_SECTORS:
            return uint64_t{p.blockSize} * p.freeBlocks;
        case DAV_PP_ERROR_CODE:
            return p.error.IsEmpty() ? 0 : p.error.GetCode();
        case DAV_PP_ERROR_TEXT:
            return da_error_text(p.error, da_api_state().error_text);
        case DAV_PP_FS_SECTORS:
            return p.fsSize;
        case DAV_PP_PARAM_258:
            return p.fsFlags;
        case DAV_PP_PARAM_262:
            return p.InodeSize;
        case DAV_PP_PARAM_263:
            return p.InodeCount;
        case DAV_PP_PARAM_264:
            return p.fileCount;
        case DAV_PP_ANALYSED:
            return da_fs_has_label(static_cast<uint32_t>(p.fsType)) && p.blockCount != 0 ? 1 : 0;
        case DAV_PP_PARAM_279:
            return p.SafeShrinkSize;
        case DAV_PP_PARAM_282:
            return p.SymLinkCount;
        case DAV_PP_PARAM_283:
            return p.BlockDeviceCount;
        case DAV_PP_PARAM_305:
            return p.UsedRootEntries;
        case DAV_PP_PARAM_306:
            return p.clustersNeeded[0];
        case DAV_PP_SERIAL:
            return reinterpret_cast<uintptr_t>(p.volumeId);
        case DAV_PP_PARAM_309:
            return p.FifoCount;
        case DAV_PP_PARAM_314:
            return p.badBlocks;
        case DAV_PP_PARAM_315:
            return p.fileBytes;
        default:
            da_set_last_error(kDaUnknownId);
            return 0;
    }
}
