// The computer and disk groups of da_get_value.
#include <algorithm>

#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_property_groups.h"
#include "disk_admin/api/da_property_support.h"
#include "disk_admin/api/da_state.h"
#include "disk_admin/chs/disk_chs.h"
#include "disk_admin/computer/archive_computer.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/emulated_computer.h"
#include "disk_admin/computer/local_computer_access.h"
#include "disk_admin/disk/plain_disk.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/paths/object_path.h"
#include "disk_admin/types/da_ids.h"
#include "disk_admin/volume/vol_handler.h"
#include "disk_admin/walker/table_trees.h"

using namespace da;

namespace {

constexpr uint64_t kNoArchiveIndex = 0xFFFFFFFF;
constexpr uint32_t kComputerFlag13 = 1u << 13;

bool is_computer_id(uint32_t id) {
    switch (id) {
        case DAV_COMPUTER_IS_ARCHIVE:
        case DAV_COMPUTER_IS_LOCAL:
        case DAV_ARCHIVE_DISK_INDEX:
        case DAV_ARCHIVE_DISK_NAME:
        case DAV_COMPUTER_DELEGATES_FILE_SYSTEMS:
        case DAV_COMPUTER_IS_EMULATED:
        case DAV_COMPUTER_PATH:
        case DAV_COMPUTER_ANY:
        case DAV_COMPUTER_VALUE_136:
        case DAV_ARCHIVE_VALUE_9:
        case DAV_ARCHIVE_VALUE_10:
        case DAV_ARCHIVE_VALUE_8:
        case DAV_COMPUTER_FLAG_13:
        case DAV_COMPUTER_VALUE_194:
        case DAV_DISK_COUNT:
        case DAV_COMPUTER_VALUE_252:
        case DAV_COMPUTER_VALUE_291:
            return true;
        default:
            return false;
    }
}

bool is_disk_id(uint32_t id) {
    switch (id) {
        case DAV_DISK_IS_VIRTUAL:
        case DAV_DISK_NOT_LOCKED:
        case DAV_DISK_BIOS_NUMBER:
        case DAV_DISK_CHAIN_LENGTH:
        case DAV_DISK_VALUE_52:
        case DAV_DISK_NUMBER:
        case DAV_DISK_TYPE:
        case DAV_DISK_PATH:
        case DAV_DISK_VALUE_128:
        case DAV_DISK_ASSIGNED_BIOS_NUMBER:
        case DAV_DISK_USE_ASSIGNED_BIOS:
        case DAV_DISK_ASSIGNED_BIOS_VISIBLE:
        case DAV_DISK_NO_FREE_HOLDER:
        case DAV_DISK_AUX_FLAG:
        case DAV_DISK_AUX_WORD:
        case DAV_DISK_TABLE_VOLUME_STATE:
        case DAV_DISK_CYLINDERS:
        case DAV_DISK_MAX_CYLINDER:
        case DAV_DISK_HEADS:
        case DAV_DISK_SECTORS_PER_TRACK:
        case DAV_DISK_SECTOR_SIZE:
            return true;
        default:
            return id >= DAV_DISK_ARCHIVE_INDEX && id <= DAV_DISK_SCHEME_CODE;
    }
}

uint64_t text_value(const void* text) {
    return reinterpret_cast<uintptr_t>(text);
}

uint32_t disks_besides_pool(const da_computer& computer) {
    uint32_t n = 0;
    for (const stddisk* d = computer.first_disk(); d != nullptr; d = d->next_disk()) {
        if (d != computer.volume_disk())
            ++n;
    }
    return n;
}

uint64_t computer_value(uint32_t id, da_computer& c) {
    const da_state& s = da_api_state();
    switch (id) {
        case DAV_COMPUTER_IS_ARCHIVE:
            return is_archive_computer(&c) ? 1 : 0;
        case DAV_COMPUTER_IS_LOCAL:
            return is_local_computer(&c) ? 1 : 0;
        case DAV_ARCHIVE_DISK_INDEX:
            if (!is_archive_computer(&c)) {
                da_set_last_error(kDaNoComputer);
                return kNoArchiveIndex;
            }
            return s.archive_disk_index;
        case DAV_ARCHIVE_DISK_NAME:
        case DAV_ARCHIVE_VALUE_9:
        case DAV_ARCHIVE_VALUE_10:
        case DAV_ARCHIVE_VALUE_8:
            if (!is_archive_computer(&c) || s.archive_disk_index == kNoArchiveIndex) {
                da_set_last_error(kDaNoComputer);
                return 0;
            }
            return 0;  // the archive object answers nothing for its disks yet
        case DAV_COMPUTER_DELEGATES_FILE_SYSTEMS:
            return c.delegates_file_systems() ? 1 : 0;
        case DAV_COMPUTER_IS_EMULATED:
            return dynamic_cast<const emulated_computer*>(&c) != nullptr ? 1 : 0;
        case DAV_COMPUTER_PATH:
            return da_keep_path(da_computer_path());
        case DAV_COMPUTER_ANY:
            return 1;
        case DAV_COMPUTER_VALUE_136:
            return c.archive_word();
        case DAV_COMPUTER_FLAG_13:
            return (c.options() & kComputerFlag13) != 0 ? 1 : 0;
        case DAV_DISK_COUNT:
            return disks_besides_pool(c);
        case DAV_COMPUTER_VALUE_291:
            // A partition table the kernel could not re-read, or a letter given to a mounted
            // volume: the machine must restart before the changes are seen.
            return c.letters_changed() ? 1 : 0;
        default:
            return 0;  // 194, 252: values no computer kind sets
    }
}

// Property 143: every holder of the disk's current table has a volume.
bool no_free_holder(const stddisk& disk) {
    for (const holder* h = disk.holders().first(); h != nullptr; h = h->next_holder) {
        if (h->is_volume() && h->volume() == nullptr)
            return false;
    }
    return true;
}

// Properties 235 and 236: the disk's signature made unique. Where nothing may be written (model
// only) a duplicate is reported instead of renewed.
uint64_t disk_signature(stddisk& disk) {
    auto* plain = dynamic_cast<plain_disk*>(&disk);
    if (plain == nullptr)
        return disk.nt_disk_signature();
    if (da_manager().model_only != 0) {
        if (plain->has_duplicate_signature()) {
            da_set_last_error(kDaNotModifiable);
            return 0;
        }
        return plain->nt_disk_signature();
    }
    uint32_t signature = 0;
    if (!plain->renew_duplicate_signature(signature)) {
        da_set_last_error(kDaNotModifiable);
        return 0;
    }
    return signature;
}

// Property 234: the root of the disk's partition-table tree, read from the disk when it has
// none yet; null for a disk that keeps no tables.
const table_holder* table_object(stddisk& disk) {
    table_holder** root = disk.current_table();
    if (root == nullptr)
        return nullptr;
    if (*root == nullptr)
        walk_disk(disk);
    return *root;
}

uint64_t disk_value(uint32_t id, stddisk& d) {
    const Fdisk::Geometry& g = d.GetGeometry();
    // Whole cylinders: a partial cylinder at the end of the disk does not count.
    const uint64_t track_sectors = uint64_t{g.maxHead + 1u} * g.sectorsPerTrack;
    const uint64_t cylinders = track_sectors != 0 ? (d.GetLastSector() + 1) / track_sectors : 0;
    switch (id) {
        case DAV_DISK_IS_VIRTUAL:
            return d.is_virtual() ? 1 : 0;
        case DAV_DISK_NOT_LOCKED:
            return d.held() ? 0 : 1;
        case DAV_DISK_BIOS_NUMBER:
            return d.effective_bios_number();
        case DAV_DISK_CHAIN_LENGTH:
            return d.chain_length();
        case DAV_DISK_VALUE_52:
            return text_value(d.caller_pointer());
        case DAV_DISK_NUMBER:
            return d.disk_number();
        case DAV_DISK_TYPE:
            return d.disk_type();
        case DAV_DISK_PATH:
            return da_keep_path(da_disk_path(d));
        case DAV_DISK_VALUE_128:
            return d.caller_word();
        case DAV_DISK_ASSIGNED_BIOS_NUMBER:
            return d.assigned_bios_number();
        case DAV_DISK_USE_ASSIGNED_BIOS:
            return d.use_assigned_bios() ? 1 : 0;
        case DAV_DISK_ASSIGNED_BIOS_VISIBLE:
            return d.assigned_bios_visible() ? 1 : 0;
        case DAV_DISK_NO_FREE_HOLDER:
            return no_free_holder(d) ? 1 : 0;
        case DAV_DISK_AUX_FLAG:
            return d.aux_flag();
        case DAV_DISK_AUX_WORD:
            return d.aux_word();
        case DAV_DISK_TABLE_VOLUME_STATE: {
            const table_holder* root = d.current_root();
            return root != nullptr && root->volume() != nullptr ? root->volume()->flags() : 0;
        }
        case DAV_DISK_ARCHIVE_INDEX: {
            auto* archived = dynamic_cast<archive_disk*>(&d);
            return archived != nullptr ? archived->number() : 0;
        }
        case DAV_DISK_BIOS_DISK_ID:
            return text_value(d.bios_disk_id());
        case DAV_DISK_BIOS_DISK_TEXT:
            return text_value(d.bios_disk_text());
        case DAV_DISK_DEVICE_INDEX:
            return text_value(d.device_index());
        case DAV_DISK_INFO_TEXT:
            return text_value(d.info_text());
        case DAV_DISK_IN_USE_MARK:
            return d.in_use_mark() ? 1 : 0;
        case DAV_DISK_BIOS_VISIBLE:
            return d.effective_bios_visible() ? 1 : 0;
        case DAV_DISK_BUS_KIND:
            return d.bus_kind();
        case DAV_DISK_ADDRESS_MAJOR:
            return d.address_major();
        case DAV_DISK_ADDRESS_MINOR:
            return d.address_minor();
        case DAV_DISK_ADDRESS_UNIT:
            return d.address_unit();
        case DAV_DISK_GEOMETRY_FROM_BIOS:
            return d.geometry_from_bios() ? 1 : 0;
        case DAV_DISK_HAS_TABLE:
            return d.has_partition_table() ? 1 : 0;
        case DAV_DISK_BOOT_ENTRY_PRESENT:
            return d.boot_entry_present() ? 1 : 0;
        case DAV_DISK_PRESENT:
            return d.present() ? 1 : 0;
        case DAV_DISK_MODIFIABLE:
            return d.is_modifiable() ? 1 : 0;
        case DAV_DISK_DISPLAY_NAME:
            return text_value(d.display_name());
        case DAV_DISK_SIGNATURE:
        case DAV_DISK_SIGNATURE_2:
            return disk_signature(d);
        case DAV_DISK_TABLE_OBJECT:
            return text_value(table_object(d));
        case DAV_DISK_ARCHIVE_NAME: {
            auto* archived = dynamic_cast<archive_disk*>(&d);
            return archived != nullptr ? text_value(archived->archive_name()) : 0;
        }
        case DAV_DISK_LAST_SECTOR:
            return d.GetLastSector();
        case DAV_DISK_BYTES_PER_SECOND:
            return d.bytes_per_second();
        case DAV_DISK_NAME_TEXT:
            return text_value(d.name_text());
        case DAV_DISK_SCHEME_CODE:
            return d.scheme_code();
        case DAV_DISK_CYLINDERS:
            return cylinders;
        case DAV_DISK_MAX_CYLINDER:
            return std::min<uint64_t>(cylinders, has_large_heads(d) ? 1023 : 4095);
        case DAV_DISK_HEADS:
            return uint64_t{g.maxHead} + 1;
        case DAV_DISK_SECTORS_PER_TRACK:
            return g.sectorsPerTrack;
        case DAV_DISK_SECTOR_SIZE:
            return d.GetSectorSize();
        default:
            // 217-219 and 223: words and buffers no disk kind of this layer fills; 237: the
            // first word of the disk's geometry query, which every disk kind refuses.
            return 0;
    }
}

}  // namespace

bool da_computer_value(uint32_t id, uint64_t* value) {
    if (!is_computer_id(id))
        return false;
    da_computer* c = da_selected_computer();
    if (c == nullptr) {
        da_set_last_error(kDaNoComputer);
        *value = id == DAV_ARCHIVE_DISK_INDEX ? kNoArchiveIndex : 0;
        return true;
    }
    *value = computer_value(id, *c);
    return true;
}

bool da_disk_value(uint32_t id, uint64_t* value) {
    if (!is_disk_id(id))
        return false;
    stddisk* d = da_selected_disk();
    if (d == nullptr) {
        da_set_last_error(kDaNoDisk);
        *value = 0;
        return true;
    }
    *value = disk_value(id, *d);
    return true;
}
