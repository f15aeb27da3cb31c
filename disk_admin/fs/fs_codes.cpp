/*
 * Answers questions about file-system codes from one table indexed by the code, with FAT types
 * worked out separately because they depend on size and addressing. The two helpers that go from a
 * partition type to a code first check a process-wide switch. The creation type, the sizes and the
 * code classes do not consult it and answer at any time.
 */
#include "disk_admin/fs/fs_codes.h"

#include "disk_admin/types/partition_types.h"
#include "fdisk/ver2/partition_parameters.h"

namespace {

bool codes_enabled = false;

struct fs_code_row {
    uint32_t creation_type;
    uint32_t label_bytes;
    uint32_t serial_bytes;
};

// By code; the FAT rows' creation types are worked out in da_fs_partition_type.
constexpr fs_code_row kRows[kDaFsLast + 1] = {
    {0xBB, 0, 0},   {0x83, 16, 16}, {0x83, 16, 16}, {0x83, 16, 16}, {0x83, 16, 16}, {0x83, 16, 16},
    {0x83, 12, 16}, {0x07, 64, 8},  {0x07, 11, 4},  {0x06, 11, 4},  {0x0B, 11, 4},  {0x82, 0, 0},
};

}  // namespace

bool da_fs_codes_enabled() {
    return codes_enabled;
}
void set_da_fs_codes_enabled(bool on) {
    codes_enabled = on;
}

uint32_t da_fs_partition_type(uint32_t code, bool lba, uint64_t sectors, bool fat12) {
    // The bound check guards the index into kRows further down.
    if (code > kDaFsLast)
        return 0;
    // The order sets the priority: lba wins over fat12, and the size counts when neither is set.
    if (code == kDaFsFat16) {
        if (lba)
            return 0x0E;
        if (fat12)
            return 0x01;
        return sectors < 65536 ? 0x04 : 0x06;
    }
    if (code == kDaFsFat32)
        return lba ? 0x0C : 0x0B;
    return kRows[code].creation_type;
}

uint32_t da_fs_label_size(uint32_t code) {
    return code > kDaFsLast ? 0 : kRows[code].label_bytes;
}

uint32_t da_fs_serial_size(uint32_t code) {
    return code > kDaFsLast ? 0 : kRows[code].serial_bytes;
}

uint32_t da_fs_from_partition_type(uint32_t type) {
    if (!codes_enabled)
        return 0;
    // Several codes share a type, so this does not undo da_fs_partition_type: code 3 is created as
    // 0x83, which reads back as 5, and code 8 as 0x07, which reads back as 7.
    switch (type) {
        case 0x01:
        case 0x04:
        case 0x06:
        case 0x0E:
        case 0x12:
            return kDaFsFat16;
        case 0x07:
            return kDaFsNtfs;
        case 0x0B:
        case 0x0C:
        case 0xBC:
            return kDaFsFat32;
        case 0x82:
            return kDaFsSwap;
        case 0x83:
            return kDaFsExt2;
        default:
            return 0;
    }
}

bool da_fs_matches_partition_type(uint32_t code, uint32_t type) {
    if (!codes_enabled)
        return false;
    if (code == kDaFsNone)
        return type == 0 || is_extended_type(type);
    // Code 0 has been handled above, so this covers 1 to 6.
    if (code <= kDaFsXfs)
        return type == 0x83;
    if (code == kDaFsNtfs || code == kDaFsHpfs)
        return type == 0x07;
    if (code == kDaFsFat16)
        return is_fat16_type(type);
    if (code == kDaFsFat32)
        return is_fat32_type(type);
    if (code == kDaFsSwap)
        return type == 0x82;
    return false;
}

bool da_is_linux_fs(uint32_t code) {
    return code >= 1 && code <= 6;
}
bool da_is_windows_fs(uint32_t code) {
    return code >= 7 && code <= 10;
}
bool da_is_ntfs_fs(uint32_t code) {
    return code == kDaFsNtfs;
}
bool da_is_fat_fs(uint32_t code) {
    return code == kDaFsFat16 || code == kDaFsFat32;
}
bool da_is_ext_fs(uint32_t code) {
    return code == kDaFsExt3 || code == kDaFsExt2;
}
bool da_fs_has_label(uint32_t code) {
    // Code 8 is left out although its row has a label size of 11.
    return (code >= 1 && code <= 7) || code == 9 || code == 10;
}

uint64_t da_fat_first_data_sector(const PartitionParameters& params) {
    // Both factors are widened before the product, so it cannot overflow 32 bits.
    uint64_t sector = uint64_t{params.ReservedSectors} + uint64_t{params.FATCount} * params.FATSize;
    // The root area is counted in sectors: 1 + 2 * 245 + 32 = 523.
    if (params.fsType == static_cast<int32_t>(kDaFsFat16))
        sector += params.RootSize;
    return sector;
}
