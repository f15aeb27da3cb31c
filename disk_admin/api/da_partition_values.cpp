// The selected-partition group of da_get_value and the operation-record view.
#include <memory>

#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/api/da_property_groups.h"
#include "disk_admin/api/da_property_support.h"
#include "disk_admin/api/da_state.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/fs/virt_fs.h"
#include "disk_admin/holder/free_space_checks.h"
#include "disk_admin/holder/holder_lookups.h"
#include "disk_admin/holder/partition_entry.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/holder/tree_iteration.h"
#include "disk_admin/ops/holder_snapshot.h"
#include "disk_admin/ops/op_records.h"
#include "disk_admin/paths/object_path.h"
#include "disk_admin/types/da_ids.h"
#include "disk_admin/volume/vol_handler.h"

using namespace da;

namespace {

constexpr uint32_t kUnknownScheme = 0xBB;

da_letter_scheme scheme_of(uint32_t index) {
    return static_cast<da_letter_scheme>(index < kLetterSchemes ? index : kAssignedScheme);
}

uint64_t pointer_value(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

uint32_t partition_number_or_zero(const holder& h) {
    const uint32_t n = h.partition_number(0);
    return n >= kNoNumber ? 0 : n;
}

bool is_new(const holder& h) {
    return h.is_volume() && !h.is_read();
}

bool is_changed(const holder& h) {
    return h.is_modified();
}

bool is_free_space(const holder& h) {
    return h.is_plain() && !h.is_volume() && !h.is_table();
}

// A holder with the same range in the table the disk was read with.
bool in_original_table(const holder& h) {
    stddisk* disk = h.disk();
    if (disk == nullptr || disk->original_table() == nullptr || *disk->original_table() == nullptr)
        return false;
    bool found = false;
    for_each_tree_holder(*disk->original_table(), [&](holder& other) {
        if (!other.is_table() && other.start() == h.start() && other.size() == h.size())
            found = true;
    });
    return found;
}

stddisk* disk_of_serial(uint32_t serial) {
    for (da_computer* c = da_first_computer(); c != nullptr; c = da_next_computer(c)) {
        for (stddisk* d = c->first_disk(); d != nullptr; d = d->next_disk()) {
            if (d->serial_id() == serial)
                return d;
        }
    }
    return nullptr;
}

uint64_t scheme_code_of_first_extent(const holder& h) {
    const holder_extent* extents = nullptr;
    if (h.extents(&extents) == 0 || extents == nullptr)
        return kUnknownScheme;
    const stddisk* disk = disk_of_serial(extents[0].disk_serial);
    return disk != nullptr ? disk->scheme_code() : kUnknownScheme;
}

uint64_t volume_kind(const vol_handler* v) {
    if (v == nullptr)
        return 0;
    if (v->is_mountable())
        return 4;
    if (v->device_handle() == 0)
        return 1;
    return (v->handler_class() & 8) != 0 ? 3 : 2;
}

uint64_t write_count_half(const vol_handler* v, bool high) {
    uint64_t count = 0;
    if (v == nullptr || !v->write_count(&count))
        return 0;
    return high ? count >> 32 : count & 0xFFFFFFFFu;
}

// The parameters the "parameters" ids read without the holder-copy view: the holder's file
// system's.
const PartitionParameters* parameters_of(const holder& h) {
    const virt_fs* fs = holder_fs(h);
    return fs != nullptr ? &fs->params : nullptr;
}

uint64_t no_object() {
    da_set_last_error(kDaNoObject);
    return 0;
}

bool copy_view_on() {
    return da_api_state().holder_copy_view != 0;
}

uint64_t snapshot_value(uint32_t id, const da_holder_snapshot& snap);

// The holder-copy view: the value from a snapshot of the holder as its disk's tables were read
// (the holder with the same id in the original table). A partition made since has none.
uint64_t copy_view_value(uint32_t id, const holder& h) {
    const holder* original = da_find_original_holder(h.id());
    if (original == nullptr)
        return no_object();
    const std::unique_ptr<da_holder_snapshot> copy = snapshot(*original, nullptr);
    return snapshot_value(id, *copy);
}

uint64_t file_system_value(uint32_t id, const holder& h) {
    const virt_fs* fs = holder_fs(h);
    if (fs == nullptr)
        return no_object();
    switch (id) {
        case DAV_PART_FS_FLAGS:
            return fs->extra_word;
        case DAV_PART_NO_FS_OBJECT:
            return fs->owner == nullptr ? 1 : 0;
        case DAV_PART_FS_BYTE_A:
            return fs->flag_a;
        case DAV_PART_FS_BYTE_B:
            return fs->flag_b;
        case DAV_PART_FS_OWNER:
            return pointer_value(fs->owner.get());
        case DAV_PART_FS_WORD:
            return fs->words[0];
        case DAV_PART_FS_BYTE_C:
            return fs->flag_c;
        default:  // 313
            return fs->extra_bytes[0];
    }
}

uint64_t volume_value(uint32_t id, const holder& h) {
    const vol_handler* v = h.volume();
    switch (id) {
        case DAV_PART_VOLUME_STATE: {
            if (v == nullptr)
                return no_object();
            uint8_t state = 0;
            if (!v->open_state(&state)) {
                da_set_last_error(kDaOpenStateUnknown);
                return 0;
            }
            return state;
        }
        case DAV_PART_VOLUME_FREE:
            return v != nullptr && v->flags() == 0 ? 1 : 0;
        case DAV_PART_VOLUME_FLAGS:
            return v != nullptr ? v->flags() : 2;
        case DAV_PART_VOLUME_KIND:
            return volume_kind(v);
        case DAV_PART_VOLUME_TEXT:
            return v != nullptr ? pointer_value(v->info_text()) : 0;
        case DAV_PART_VOLUME_CLASS_BITS:
            return v != nullptr ? v->handler_class() : 0;
        case DAV_PART_VOLUME_FLAG_39:
            return v != nullptr ? v->query_39() : 0;
        case DAV_PART_WRITE_COUNT_HIGH:
            return write_count_half(v, true);
        default:  // 323
            return write_count_half(v, false);
    }
}

uint64_t parameter_value(uint32_t id, const holder& h) {
    if (copy_view_on())
        return copy_view_value(id, h);
    return da_get_partition_parameter(id, parameters_of(h));
}

uint64_t holder_value(uint32_t id, holder& h) {
    const da_operation_manager& m = da_manager();
    const da_state& s = da_api_state();
    switch (id) {
        case DAV_PART_ACTIVE: {
            const partition_entry* entry = h.own_entry();
            return entry != nullptr && entry->is_active_flagged() ? 1 : 0;
        }
        case DAV_PART_IS_SOURCE:
            return m.source_holder == &h ? 1 : 0;
        case DAV_PART_FLAG:
            return h.aux_state();
        case DAV_PART_NUMBER:
            return partition_number_or_zero(h);
        case DAV_PART_HIDE_CODE:
            return h.hide_code();
        case DAV_PART_ID:
            return h.id();
        case DAV_PART_LETTER:
            if (copy_view_on())
                return copy_view_value(id, h);
            return h.letter(scheme_of(s.options.scheme_167));
        case DAV_PART_IS_TABLE:
        case DAV_PART_IS_TABLE_2:
            return h.is_table() ? 1 : 0;
        case DAV_PART_PATH:
            return da_keep_path(da_partition_path(h));
        case DAV_PART_TYPE_FOR_OPERATION:
            if (copy_view_on())
                return copy_view_value(id, h);
            return da_holder_partition_type(h, parameters_of(h));
        case DAV_PART_FS_FLAGS:
        case DAV_PART_NO_FS_OBJECT:
        case DAV_PART_FS_BYTE_A:
        case DAV_PART_FS_BYTE_B:
        case DAV_PART_FS_OWNER:
        case DAV_PART_FS_WORD:
        case DAV_PART_FS_BYTE_C:
        case DAV_PART_FS_BYTE_D:
            return file_system_value(id, h);
        case DAV_PART_VOLUME_STATE:
        case DAV_PART_VOLUME_FREE:
        case DAV_PART_VOLUME_FLAGS:
        case DAV_PART_VOLUME_KIND:
        case DAV_PART_VOLUME_TEXT:
        case DAV_PART_VOLUME_CLASS_BITS:
        case DAV_PART_VOLUME_FLAG_39:
        case DAV_PART_WRITE_COUNT_HIGH:
        case DAV_PART_WRITE_COUNT_LOW:
            return volume_value(id, h);
        case DAV_PART_TYPE:
            return h.type();
        case DAV_PART_DISK_ID:
            return da_disk_serial(h.disk());
        case DAV_PART_START:
            if (copy_view_on())
                return copy_view_value(id, h);
            return h.start();
        case DAV_PART_IS_TARGET:
            return m.target_holder == &h ? 1 : 0;
        case DAV_PART_IS_PRIMARY:
            return h.is_primary() ? 1 : 0;
        case DAV_PART_SIZE:
            if (copy_view_on())
                return copy_view_value(id, h);
            return h.size();
        case DAV_PART_ON_DISK:
            return (is_new(h) || is_changed(h)) && in_original_table(h) ? 1 : 0;
        case DAV_PART_TAG:
            return h.tag();
        case DAV_PART_STORED_LETTER:
            return h.stored_letter();
        case DAV_PART_ORIGIN_ID:
            return h.origin_id();
        case DAV_PART_DISK_SCHEME_CODE:
            return scheme_code_of_first_extent(h);
        case DAV_PART_ARCHIVE_VALUE:
            return h.archive_state();
        case DAV_PART_PARENT_START:
            if (h.parent() == nullptr)
                return no_object();
            return h.parent()->start();
        case DAV_PART_NEW_OR_CHANGED:
            // A free space is never new or changed: for one, whether a partition can be made
            // there.
            if (is_free_space(h))
                return can_create_here(h) ? 1 : 0;
            return is_new(h) || is_changed(h) ? 1 : 0;
        case DAV_PART_NEW:
            // For a free space: whether it is where a new partition goes by default.
            if (is_free_space(h))
                return is_preferred_free_space(h) ? 1 : 0;
            return is_new(h) ? 1 : 0;
        case DAV_PART_CHANGED:
            return is_changed(h) ? 1 : 0;
        case DAV_PART_IS_PLAIN:
            return h.is_plain() ? 1 : 0;
        case DAV_PART_HAS_FS_SNAPSHOT:
        case DAV_PART_VOLUME_OPEN_FREE:
            return 0;  // no holder keeps a snapshot; no volume of the disk model is open
        case DAV_PART_IS_ROOT_TABLE:
            return h.is_table() && h.parent() == nullptr ? 1 : 0;
        case DAV_PART_IS_VOLUME:
            return h.is_volume() ? 1 : 0;
        case DAV_PART_IS_USED:
            return h.is_used() ? 1 : 0;
        case DAV_PART_VOLUME_GUID:
            return pointer_value(h.volume_guid());
        case DAV_PART_SCHEME_VALUE:
            return h.number(scheme_of(s.options.scheme_167));
        case DAV_PART_SCHEME_NUMBER:
            return h.partition_number(s.options.index_170);
        case DAV_PART_FLAGS:
            return h.flags();
        case DAV_PART_EXTENT_COUNT: {
            const holder_extent* extents = nullptr;
            return h.extents(&extents);
        }
        case DAV_PART_EXTENTS: {
            const holder_extent* extents = nullptr;
            (void)h.extents(&extents);
            return pointer_value(extents);
        }
        case DAV_PART_LABEL_TEXT:
            return pointer_value(h.label_text());
        case 190:
            return parameter_value(DAV_PP_FREE_CLUSTERS, h);
        case 251:
            return parameter_value(DAV_PP_FREE_SECTORS, h);
        default:
            return parameter_value(id, h);
    }
}

}  // namespace

namespace {

// The snapshot the record view reads: "new" with command 154's flag (nothing else then), else
// the target with command 157's flag, else the source; a missing one gives way to the other of
// source and target.
const da_holder_snapshot* chosen_snapshot(const da_operation_record& r) {
    const da_state& s = da_api_state();
    if (s.record_view_new != 0)
        return r.third.get();
    const da_holder_snapshot* first = s.record_view_target != 0 ? r.target.get() : r.source.get();
    if (first != nullptr)
        return first;
    return s.record_view_target != 0 ? r.source.get() : r.target.get();
}

uint64_t snapshot_value(uint32_t id, const da_holder_snapshot& snap) {
    const da_state& s = da_api_state();
    const partition_holder* h = snap.copy.get();
    switch (id) {
        case DAV_PART_ACTIVE:
            return snap.active;
        case DAV_PART_HIDE_CODE:
            return snap.hide_code;
        case DAV_PART_TYPE_FOR_OPERATION:
        case DAV_PART_TYPE:
            return snap.partition_type;
        case DAV_PART_START:
            return h != nullptr ? h->start() : 0;
        case DAV_PART_SIZE:
            return h != nullptr ? h->size() : 0;
        case DAV_PART_IS_PLAIN:
        case DAV_PART_IS_ROOT_TABLE:
        case DAV_PART_IS_TABLE_2:
            return 0;
        case DAV_PART_IS_VOLUME:
            return 1;
        case DAV_PART_IS_USED:
            return snap.is_used;
        default:
            break;
    }
    if (h == nullptr)
        return da_get_partition_parameter(id, &snap.params);
    switch (id) {
        case DAV_PART_NUMBER:
            return h->partition_number(0);
        case DAV_PART_ID:
            return h->id();
        case DAV_PART_LETTER:
            return h->letter(scheme_of(s.options.scheme_167));
        case DAV_PART_DISK_ID:
            return da_disk_serial(h->disk());
        case DAV_PART_IS_PRIMARY:
            return h->partition_number(0) <= 4 ? 1 : 0;
        case DAV_PART_SCHEME_VALUE:
            return h->number(scheme_of(s.options.scheme_167));
        case DAV_PART_SCHEME_NUMBER:
            return h->partition_number(s.options.index_170);
        case DAV_PART_EXTENT_COUNT: {
            const holder_extent* extents = nullptr;
            return h->extents(&extents);
        }
        case DAV_PART_EXTENTS: {
            const holder_extent* extents = nullptr;
            (void)h->extents(&extents);
            return pointer_value(extents);
        }
        default:
            return da_get_partition_parameter(id, &snap.params);
    }
}

}  // namespace

uint64_t da_partition_value(uint32_t id) {
    holder* h = da_manager().current_holder;
    if (h == nullptr)
        return no_object();
    return holder_value(id, *h);
}

uint64_t da_record_value(uint32_t id) {
    const da_state& s = da_api_state();
    const da_operation_record* r = s.record_cursor;
    if (r == nullptr)
        return no_object();
    switch (id) {
        case DAV_OP_RESULT_FLAGS:
            // The costs grow along the list; a smaller one than its predecessor's counts as 0.
            return r->prev != nullptr && r->prev->cost <= r->cost ? r->cost - r->prev->cost : 0;
        case 302:
            return r->extra;
        case DAV_SECONDARY_VALUE:
            return s.record_view_target != 0 ? r->words[1] : r->words[0];
        default:
            break;
    }
    const da_holder_snapshot* snap = chosen_snapshot(*r);
    if (snap == nullptr)
        return 0;
    return snapshot_value(id, *snap);
}
