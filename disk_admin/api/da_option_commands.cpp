// The option commands of the operation being prepared (95 to 121): the file-system options go
// to the manager's FsOptions, the edit's own values beside it. A value that does not fit its
// option is refused with last error 6 and changes nothing.
#include "disk_admin/api/da_command_groups.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/api/da_state.h"
#include "disk_admin/fs/virt_fs.h"
#include "disk_admin/holder/disk_walk.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/ops/da_operation_entries.h"
#include "disk_admin/ops/da_operation_state.h"
#include "disk_admin/types/da_ids.h"

using namespace da;

namespace {

constexpr uint8_t kAnyEntry = 4;
constexpr uint8_t kNoLetterChosen = 0x7F;
constexpr uint8_t k64KClusterSectors = 128;
constexpr uint32_t kRootEntriesPerSector = 16;

// While recording, the recorded slots of the ids are dropped.
void drop_recorded(std::initializer_list<uint32_t> ids) {
    da_state& s = da_api_state();
    if (s.recording == 0)
        return;
    for (uint32_t id : ids)
        s.recorded[id - 93].set = 0;
}

bool fits(uint64_t value, uint64_t largest) {
    if (value <= largest)
        return true;
    da_set_last_error(kDaUnknownId);
    return false;
}

void use_source(uint64_t flag) {
    da_operation_manager& m = da_manager();
    m.use_source = flag != 0 ? 1 : 0;
    m.letter = 0;
    const holder* source = m.source_holder;
    if (flag == 0 || source == nullptr)
        return;
    m.source_active = source->is_active() ? 1 : 0;
    m.entry_index = source->index();
    m.primary = source->is_primary() ? 1 : 0;
    const uint8_t letter = source->assigned_letter();
    m.source_letter = letter >= kFirstLetter && letter <= kLastLetter ? letter : kNoLetterChosen;
    if (const virt_fs* fs = holder_fs(*source);
        fs != nullptr && fs->params.blockSize == k64KClusterSectors)
        m.fs_options.Enable64KClusters = true;
    da_edit_take_source_attributes();
}

void set_option_bit(uint32_t id, uint64_t mode) {
    FsOptions& o = da_manager().fs_options;
    const uint32_t bit = da_option_bit(id);
    if (mode == 0) {
        o.FSOptionsMask &= ~bit;
        return;
    }
    o.FSOptionsMask |= bit;
    if (mode == 1)
        o.FSOptions &= ~bit;
    else
        o.FSOptions |= bit;
}

}  // namespace

bool da_option_command(da_command& c) {
    if (c.id < DAC_OPT_USE_SOURCE || c.id > DAC_OPT_121)
        return false;
    da_operation_manager& m = da_manager();
    FsOptions& o = m.fs_options;
    const uint64_t v = c.argument;
    switch (c.id) {
        case DAC_OPT_USE_SOURCE:
            use_source(v);
            return true;
        case DAC_OPT_CLUSTER_CONVERT:
            if (!fits(v, 0xFF))
                return true;
            da_edit_format();
            o.BlockSize = static_cast<uint8_t>(v);
            return true;
        case DAC_SET_TARGET_DISK: {
            stddisk* disk = da_find_disk(static_cast<uint32_t>(v));
            m.select_disk(disk);
            m.target_disk = da_disk_serial(disk);
            da_edit_take_disk(disk);
            m.requested_start = 0;
            m.entry_index = kAnyEntry;
            drop_recorded({93, 99, 118});
            return true;
        }
        case DAC_OPT_TARGET_PARTITION:
            da_edit_set_target_holder(static_cast<uint32_t>(v));
            drop_recorded({93, 97, 99, 118, 120});
            return true;
        case DAC_OPT_START:
            m.requested_start = v;
            return true;
        case DAC_OPT_FLAG_100:
            m.flag_100 = v != 0 ? 1 : 0;
            return true;
        case DAC_OPT_CLUSTER_SIZE:
            if (fits(v, 0xFF))
                o.BlockSize = static_cast<uint8_t>(v);
            return true;
        case DAC_OPT_64K_CLUSTERS:
            o.Enable64KClusters = v != 0;
            return true;
        case DAC_OPT_RESERVED_SECTORS:
            if (fits(v, 0xFFFF))
                o.ReservedSectors = static_cast<uint16_t>(v);
            return true;
        case DAC_OPT_FAT_COUNT:
            if (fits(v, 0xFF))
                o.FATCount = static_cast<uint8_t>(v);
            return true;
        case DAC_OPT_FS_TYPE:
            if (fits(v, 11))
                o.FS = static_cast<int32_t>(v);
            return true;
        case DAC_OPT_BYTES_PER_INODE:
            if (fits(v, 0xFFFFFFFF))
                o.BytesPerInode = static_cast<uint32_t>(v);
            return true;
        case DAC_OPT_SECOND_SOURCE_FIRST:
        case DAC_OPT_SECOND_SOURCE_LAST:
            da_edit_set_second_source(static_cast<uint32_t>(v),
                                      c.id == DAC_OPT_SECOND_SOURCE_FIRST);
            return true;
        case DAC_OPT_LABEL:
            da_edit_set_label(reinterpret_cast<const char16_t*>(static_cast<uintptr_t>(v)));
            return true;
        case DAC_OPT_FLAG_110:
            m.fs_flag_110 = v != 0 ? 1 : 0;
            return true;
        case DAC_OPT_OPTION_FIRST:
        case DAC_OPT_OPTION_FIRST + 1:
        case DAC_OPT_OPTION_FIRST + 2:
        case DAC_OPT_OPTION_FIRST + 3:
        case DAC_OPT_OPTION_FIRST + 4:
        case DAC_OPT_OPTION_FIRST + 5:
        case DAC_OPT_OPTION_LAST:
            if (fits(v, 2))
                set_option_bit(c.id, v);
            return true;
        case DAC_OPT_PRIMARY:
            m.primary = v != 0 ? 1 : 0;
            m.entry_index = kAnyEntry;
            drop_recorded({93});
            return true;
        case DAC_OPT_ROOT_ENTRIES:
            if (fits(v, uint64_t{0xFFFF} * kRootEntriesPerSector))
                o.RootSize =
                    static_cast<uint16_t>((v + kRootEntriesPerSector - 1) / kRootEntriesPerSector);
            return true;
        case DAC_OPT_SIZE:
            m.requested_size = v;
            return true;
        case DAC_OPT_121:
            m.value_121 = v;
            return true;
        default:
            return false;
    }
}
