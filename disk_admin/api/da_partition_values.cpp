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
#include "disk_admin/ops/holder_snapshot.h"
#include "disk_admin/ops/op_records.h"
#include "disk_admin/paths/object_path.h"
#include "disk_admin/volume/vol_handler.h"
#include "disk_admin/walker/tree_iteration.h"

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
        case 88:
            return fs->extra_word;
        case 96:
            return fs->owner == nullptr ? 1 : 0;
        case 100:
            return fs->flag_a;
        case 102:
            return fs->flag_b;
        case 109:
            return pointer_value(fs->owner.get());
        case 110:
            return fs->words[0];
        case 182:
            return fs->flag_c;
        default:  // 313
            return fs->extra_bytes[0];
    }
}

uint64_t volume_value(uint32_t id, const holder& h) {
    const vol_handler* v = h.volume();
    switch (id) {
        case 90: {
            if (v == nullptr)
                return no_object();
            uint8_t state = 0;
            if (!v->open_state(&state)) {
                da_set_last_error(kDaOpenStateUnknown);
                return 0;
            }
            return state;
        }
        case 139:
            return v != nullptr && v->flags() == 0 ? 1 : 0;
        case 149:
            return v != nullptr ? v->flags() : 2;
        case 278:
            return volume_kind(v);
        case 316:
            return v != nullptr ? pointer_value(v->info_text()) : 0;
        case 317:
            return v != nullptr ? v->handler_class() : 0;
        case 318:
            return v != nullptr ? v->query_39() : 0;
        case 322:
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
        case 2: {
            const partition_entry* entry = h.own_entry();
            return entry != nullptr && entry->is_active_flagged() ? 1 : 0;
        }
        case 10:
            return m.source_holder == &h ? 1 : 0;
        case 30:
            return h.aux_state();
        case 48:
            return partition_number_or_zero(h);
        case 59:
            return h.hide_code();
        case 61:
            return h.id();
        case 64:
            if (copy_view_on())
                return copy_view_value(id, h);
            return h.letter(scheme_of(s.options.scheme_167));
        case 73:
        case 276:
            return h.is_table() ? 1 : 0;
        case 84:
            return da_keep_path(da_partition_path(h));
        case 87:
            if (copy_view_on())
                return copy_view_value(id, h);
            return da_holder_partition_type(h, parameters_of(h));
        case 88:
        case 96:
        case 100:
        case 102:
        case 109:
        case 110:
        case 182:
        case 313:
            return file_system_value(id, h);
        case 90:
        case 139:
        case 149:
        case 278:
        case 316:
        case 317:
        case 318:
        case 322:
        case 323:
            return volume_value(id, h);
        case 93:
            return h.type();
        case 97:
            return da_disk_serial(h.disk());
        case 99:
            if (copy_view_on())
                return copy_view_value(id, h);
            return h.start();
        case 107:
            return m.target_holder == &h ? 1 : 0;
        case 118:
            return h.is_primary() ? 1 : 0;
        case 120:
            if (copy_view_on())
                return copy_view_value(id, h);
            return h.size();
        case 121:
            return (is_new(h) || is_changed(h)) && in_original_table(h) ? 1 : 0;
        case 131:
            return h.tag();
        case 152:
            return h.stored_letter();
        case 162:
            return h.origin_id();
        case 178:
            return scheme_code_of_first_extent(h);
        case 183:
            return h.archive_state();
        case 244:
            if (h.parent() == nullptr)
                return no_object();
            return h.parent()->start();
        case 267:
            // A free space is never new or changed: for one, whether a partition can be made
            // there.
            if (is_free_space(h))
                return can_create_here(h) ? 1 : 0;
            return is_new(h) || is_changed(h) ? 1 : 0;
        case 268:
            // For a free space: whether it is where a new partition goes by default.
            if (is_free_space(h))
                return is_preferred_free_space(h) ? 1 : 0;
            return is_new(h) ? 1 : 0;
        case 269:
            return is_changed(h) ? 1 : 0;
        case 270:
            return h.is_plain() ? 1 : 0;
        case 272:
        case 301:
            return 0;  // no holder keeps a snapshot; no volume of the disk model is open
        case 273:
            return h.is_table() && h.parent() == nullptr ? 1 : 0;
        case 274:
            return h.is_volume() ? 1 : 0;
        case 277:
            return h.is_used() ? 1 : 0;
        case 280:
            return pointer_value(h.volume_guid());
        case 281:
            return h.number(scheme_of(s.options.scheme_167));
        case 293:
            return h.partition_number(s.options.index_170);
        case 312:
            return h.flags();
        case 319: {
            const holder_extent* extents = nullptr;
            return h.extents(&extents);
        }
        case 320: {
            const holder_extent* extents = nullptr;
            (void)h.extents(&extents);
            return pointer_value(extents);
        }
        case 321:
            return pointer_value(h.label_text());
        case 190:
            return parameter_value(189, h);
        case 251:
            return parameter_value(249, h);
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
        case 2:
            return snap.active;
        case 59:
            return snap.hide_code;
        case 87:
        case 93:
            return snap.partition_type;
        case 99:
            return h != nullptr ? h->start() : 0;
        case 120:
            return h != nullptr ? h->size() : 0;
        case 270:
        case 273:
        case 276:
            return 0;
        case 274:
            return 1;
        case 277:
            return snap.is_used;
        default:
            break;
    }
    if (h == nullptr)
        return da_get_partition_parameter(id, &snap.params);
    switch (id) {
        case 48:
            return h->partition_number(0);
        case 61:
            return h->id();
        case 64:
            return h->letter(scheme_of(s.options.scheme_167));
        case 97:
            return da_disk_serial(h->disk());
        case 118:
            return h->partition_number(0) <= 4 ? 1 : 0;
        case 281:
            return h->number(scheme_of(s.options.scheme_167));
        case 293:
            return h->partition_number(s.options.index_170);
        case 319: {
            const holder_extent* extents = nullptr;
            return h->extents(&extents);
        }
        case 320: {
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
        case 292:
            // The costs grow along the list; a smaller one than its predecessor's counts as 0.
            return r->prev != nullptr && r->prev->cost <= r->cost ? r->cost - r->prev->cost : 0;
        case 302:
            return r->extra;
        case 89:
            return s.record_view_target != 0 ? r->words[1] : r->words[0];
        default:
            break;
    }
    const da_holder_snapshot* snap = chosen_snapshot(*r);
    if (snap == nullptr)
        return 0;
    return snapshot_value(id, *snap);
}
