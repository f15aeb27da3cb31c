// The holders an edit takes its place or content from: a target holder that lends its place, and
// a second source whose content is merged in.

#include "disk_admin/edits/removal_marks.h"
#include "disk_admin/fs/virt_fs.h"
#include "disk_admin/holder/disk_walk.h"
#include "disk_admin/holder/holder_lookups.h"
#include "disk_admin/ops/da_edit_common.h"
#include "disk_admin/ops/da_operation_entries.h"
#include "disk_admin/ops/da_operation_state.h"
#include "disk_admin/types/da_error_codes.h"
#include "disk_admin/volume/volume_locks.h"

using namespace da;
using namespace da_edit_common;

void da_edit_set_target_holder(uint32_t holder_id) {
    da_operation_state& m = da_operations();
    if (!is_real_edit()) {
        da_set_last_error(kDaNoEdit);
        return;
    }
    if (state.replaced != nullptr && state.replaced->removal_mark() != 0) {
        da_edit_release_letter();
        (void)mark_for_removal(*state.replaced, false);
    }
    state.replaced = nullptr;
    state.target = nullptr;
    da_edit_saved_values& saved = state.saved;
    if (holder_id == 0) {
        if (saved.saved) {
            m.target_disk = saved.disk;
            m.select_disk(da_find_disk(saved.disk));
            m.requested_start = saved.requested_start;
            m.requested_size = saved.requested_size;
            m.primary = saved.primary;
            state.active = saved.active;
            m.entry_index = saved.slot;
            state.wanted_letter = saved.wanted_letter;
            state.explicit_letter = saved.explicit_letter;
            saved.saved = false;
        }
        return;
    }
    if (!saved.saved) {
        saved.saved = true;
        saved.disk = m.target_disk;
        saved.requested_start = m.requested_start;
        saved.requested_size = m.requested_size;
        saved.primary = m.primary;
        saved.active = state.active;
        saved.slot = m.entry_index;
        saved.wanted_letter = state.wanted_letter;
        saved.explicit_letter = state.explicit_letter;
    }
    holder* h = da_find_holder(holder_id);
    uint32_t refusal = 0;
    // The refusals in the order they are tested, two of them the same.
    if (state.volume_edit)
        refusal = kDaNotModifiable;  // NOLINT(bugprone-branch-clone)
    else if (h == nullptr || !h->is_volume() || h->removal_mark() != 0 || h == state.source ||
             h == state.edited || h->disk() == nullptr)
        refusal = kDaNoObject;
    else if (!h->disk()->is_modifiable() && (state.source == nullptr || !disks_under_writable(*h)))
        refusal = kDaNotModifiable;
    if (refusal != 0) {
        m.target_disk = 0;
        m.select_disk(nullptr);
        da_set_last_error(refusal);
        return;
    }
    if (m.model_only == 0 && !da_lock_partition_volume(*h, kTakeForOperation, false)) {
        da_set_last_error(kDaVolumeNotTaken);
        return;
    }
    stddisk* disk = h->disk();
    m.target_disk = da_disk_serial(disk);
    m.select_disk(disk);
    uint64_t start = 0;
    uint64_t size = 0;
    da_holder_range_with_table(*h, start, size);
    m.requested_start = start;
    m.requested_size = size;
    m.primary = h->is_primary() ? 1 : 0;
    state.active = h->is_active();
    m.entry_index = h->index();
    state.wanted_letter = h->assigned_letter();
    state.explicit_letter = !is_letter(state.wanted_letter);
    if (!disk->is_modifiable()) {
        state.target = h;
        return;
    }
    if (m.model_only != 0) {
        (void)mark_for_removal(*h, true);
        state.replaced = h;
        return;
    }
    // The partition goes now; its letter is free for the edit to take.
    holder* current = m.current_holder;
    m.select_holder(h);
    da_delete_partition_with(*h, false, false);
    m.select_holder(current != h ? current : nullptr);
    m.select_disk(disk);
    m.target_disk = da_disk_serial(disk);
}

void da_edit_set_second_source(uint32_t holder_id, bool delete_afterwards) {
    da_operation_state& m = da_operations();
    if (!is_real_edit()) {
        da_set_last_error(kDaNoEdit);
        return;
    }
    holder* h = da_find_holder(holder_id);
    if (h == nullptr || !h->is_volume() || h->disk() == nullptr || h == state.edited ||
        h == state.source || h == state.replaced) {
        da_set_last_error(kDaNoObject);
        return;
    }
    // A second merge, or an NTFS partition smaller than the edit's own content, merges into
    // what the edit made so far: the edit is applied and the result changed anew.
    const virt_fs* second_fs = holder_fs(*h);
    const bool smaller_ntfs = second_fs != nullptr && second_fs->params.fsType == kNtfs &&
                              h->size() < state.source_params.sectorCount;
    if (h != state.second && ((state.has_second && m.model_only == 0) || smaller_ntfs)) {
        // An edit that was not placed yet changes nothing on close: its partition is changed.
        holder* unchanged = state.placed ? nullptr : state.edited;
        last_made = nullptr;
        da_edit_close();
        if (m.error_code != 0)
            return;
        holder* merged_into = last_made != nullptr ? last_made : unchanged;
        if (merged_into == nullptr || merged_into == h) {
            da_set_last_error(kDaNoObject);
            return;
        }
        m.select_holder(merged_into);
        da_edit_begin(kChangeKind);
        if (m.error_code != 0 || !is_real_edit())
            return;
        // The reopened change is applied on close even before it is placed again.
        m.new_partition = 1;
    }
    if (delete_afterwards && !h->disk()->is_modifiable()) {
        da_set_last_error(kDaNotModifiable);
        return;
    }
    if (state.second != nullptr && state.second != h && state.second->removal_mark() != 0)
        (void)mark_for_removal(*state.second, false);
    if (m.model_only == 0 && !da_lock_partition_volume(*h, kTakeForOperation, false)) {
        da_set_last_error(kDaVolumeNotTaken);
        return;
    }
    PartitionParameters content;
    take_content_of(*h, content);
    if (!refresh_content_of(*h, content))
        return;
    state.second = h;
    state.has_second = true;
    state.delete_second = delete_afterwards;
    state.second_params = PartitionParameters();
    state.second_params.CopyFrom(content);
    if (m.record_level != 0)
        state.second_before = snapshot(*h, nullptr);
    // A second source that goes once merged leaves its area to the placement: marked for
    // removal now, deleted when the merge has run.
    if (delete_afterwards)
        (void)mark_for_removal(*h, true);
}

void da_edit_set_record(virt_fs* record) {
    da_operation_state& m = da_operations();
    if (m.edited_record == record)
        return;
    if (m.owns_edited_record)
        delete m.edited_record;
    m.edited_record = record;
    // A record that no holder carries is the edit's.
    m.owns_edited_record =
        record != nullptr && (state.edited == nullptr || makes_partition(state.kind));
    if (record != nullptr)
        state.source_params.CopyFrom(record->params);
}

void da_edit_set_second_record(virt_fs* record) {
    da_operation_state& m = da_operations();
    m.second_record = record;
    if (record != nullptr) {
        state.second_params.CopyFrom(record->params);
        state.has_second = true;
    } else {
        state.has_second = false;
    }
}

void da_edit_drop_snapshots() {
    delete_snapshot(state.replanned);
    delete_snapshot(state.before);
    delete_snapshot(state.after);
    delete_snapshot(state.second_before);
}
