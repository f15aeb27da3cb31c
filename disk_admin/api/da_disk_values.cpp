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
#include "disk_admin/volume/vol_handler.h"

namespace {

constexpr uint64_t kNoArchiveIndex = 0xFFFFFFFF;
constexpr uint32_t kComputerFlag13 = 1u << 13;

bool is_computer_id(uint32_t id) {
    switch (id) {
        case 6:
        case 7:
        case 38:
        case 39:
        case 42:
        case 43:
        case 82:
        case 86:
        case 136:
        case 184:
        case 185:
        case 186:
        case 193:
        case 194:
        case 243:
        case 252:
        case 291:
            return true;
        default:
            return false;
    }
}

bool is_disk_id(uint32_t id) {
    switch (id) {
        case 14:
        case 28:
        case 50:
        case 51:
        case 52:
        case 53:
        case 63:
        case 83:
        case 128:
        case 140:
        case 141:
        case 142:
        case 143:
        case 145:
        case 147:
        case 151:
        case 285:
        case 286:
        case 287:
        case 288:
        case 307:
            return true;
        default:
            return id >= 213 && id <= 242;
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
        case 6:
            return is_archive_computer(&c) ? 1 : 0;
        case 7:
            return is_local_computer(&c) ? 1 : 0;
        case 38:
            if (!is_archive_computer(&c)) {
                da_set_last_error(kDaNoComputer);
                return kNoArchiveIndex;
            }
            return s.archive_disk_index;
        case 39:
        case 184:
        case 185:
        case 186:
            if (!is_archive_computer(&c) || s.archive_disk_index == kNoArchiveIndex) {
                da_set_last_error(kDaNoComputer);
                return 0;
            }
            return 0;  // the archive object answers nothing for its disks yet
        case 42:
            return c.delegates_file_systems() ? 1 : 0;
        case 43:
            return dynamic_cast<const emulated_computer*>(&c) != nullptr ? 1 : 0;
        case 82:
            return da_keep_path(da_computer_path());
        case 86:
            return 1;
        case 136:
            return c.archive_word();
        case 193:
            return (c.options() & kComputerFlag13) != 0 ? 1 : 0;
        case 243:
            return disks_besides_pool(c);
        case 291:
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

uint64_t disk_value(uint32_t id, stddisk& d) {
    const Fdisk::Geometry& g = d.GetGeometry();
    // Whole cylinders: a partial cylinder at the end of the disk does not count.
    const uint64_t track_sectors = uint64_t{g.maxHead + 1u} * g.sectorsPerTrack;
    const uint64_t cylinders = track_sectors != 0 ? (d.GetLastSector() + 1) / track_sectors : 0;
    switch (id) {
        case 14:
            return d.is_virtual() ? 1 : 0;
        case 28:
            return d.held() ? 0 : 1;
        case 50:
            return d.effective_bios_number();
        case 51:
            return d.chain_length();
        case 52:
            return text_value(d.caller_pointer());
        case 53:
            return d.disk_number();
        case 63:
            return d.disk_type();
        case 83:
            return da_keep_path(da_disk_path(d));
        case 128:
            return d.caller_word();
        case 140:
            return d.assigned_bios_number();
        case 141:
            return d.use_assigned_bios() ? 1 : 0;
        case 142:
            return d.assigned_bios_visible() ? 1 : 0;
        case 143:
            return no_free_holder(d) ? 1 : 0;
        case 145:
            return d.aux_flag();
        case 147:
            return d.aux_word();
        case 151: {
            const table_holder* root = d.current_root();
            return root != nullptr && root->volume() != nullptr ? root->volume()->flags() : 0;
        }
        case 214:
            return text_value(d.bios_disk_id());
        case 215:
            return text_value(d.bios_disk_text());
        case 216:
            return text_value(d.device_index());
        case 220:
            return text_value(d.info_text());
        case 221:
            return d.in_use_mark() ? 1 : 0;
        case 222:
            return d.effective_bios_visible() ? 1 : 0;
        case 224:
            return d.bus_kind();
        case 225:
            return d.address_major();
        case 226:
            return d.address_minor();
        case 227:
            return d.address_unit();
        case 228:
            return d.geometry_from_bios() ? 1 : 0;
        case 229:
            return d.has_partition_table() ? 1 : 0;
        case 230:
            return d.boot_entry_present() ? 1 : 0;
        case 231:
            return d.present() ? 1 : 0;
        case 232:
            return d.is_modifiable() ? 1 : 0;
        case 233:
            return text_value(d.display_name());
        case 235:
        case 236:
            return disk_signature(d);
        case 239:
            return d.GetLastSector();
        case 240:
            return d.bytes_per_second();
        case 241:
            return text_value(d.name_text());
        case 242:
            return d.scheme_code();
        case 285:
            return cylinders;
        case 286:
            return std::min<uint64_t>(cylinders, has_large_heads(d) ? 1023 : 4095);
        case 287:
            return uint64_t{g.maxHead} + 1;
        case 288:
            return g.sectorsPerTrack;
        case 307:
            return d.GetSectorSize();
        default:
            // 213, 217-219, 223, 234, 237 and 238: values no disk kind of this layer fills.
            return 0;
    }
}

}  // namespace

da_computer* da_selected_computer() {
    return da_find_computer(da_manager().current_computer);
}

stddisk* da_selected_disk() {
    const uint32_t serial = da_manager().current_disk;
    if (serial == 0)
        return nullptr;
    for (da_computer* c = da_first_computer(); c != nullptr; c = da_next_computer(c)) {
        for (stddisk* d = c->first_disk(); d != nullptr; d = d->next_disk()) {
            if (d->serial_id() == serial)
                return d;
        }
    }
    return nullptr;
}

bool da_computer_value(uint32_t id, uint64_t* value) {
    if (!is_computer_id(id))
        return false;
    da_computer* c = da_selected_computer();
    if (c == nullptr) {
        da_set_last_error(kDaNoComputer);
        *value = id == 38 ? kNoArchiveIndex : 0;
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
