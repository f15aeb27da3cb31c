// Applying a placed edit to the disk model when it is closed: its content first in execute mode,
// then the table change, the letter and the rebuild record; and the commands that end, format or
// drop an edit.

#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "common/canceled.h"
#include "disk_admin/callbacks/da_callbacks.h"
#include "disk_admin/computer/archive_computer.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/edits/removal_marks.h"
#include "disk_admin/edits/table_edits.h"
#include "disk_admin/edits/type_normalisation.h"
#include "disk_admin/fs/fs_records.h"
#include "disk_admin/fs/virt_fs.h"
#include "disk_admin/holder/tree_iteration.h"
#include "disk_admin/ops/da_edit_common.h"
#include "disk_admin/ops/da_edit_letters.h"
#include "disk_admin/ops/da_journal_replay.h"
#include "disk_admin/ops/da_operation_state.h"
#include "disk_admin/ops/op_records.h"
#include "disk_admin/types/da_error_codes.h"
#include "disk_admin/volume/vol_handler.h"
#include "disk_admin/volume/volume_locks.h"
#include "disk_admin/walker/refresh_holders.h"

using namespace da;
using namespace da_edit_common;

namespace {

constexpr uint32_t kCallerPlacementKind = DAC_OPT_121;

// A failed table write or content job: DA error 8 with the job's record, reported with the edit
// kind unless the user cancelled it.
void fail_job(const Common::Error& error) {
    da_operation_state& m = da_operations();
    if (error.GetCode() != Common::kCanceledCode) {
        holder* subject = subject_holder();
        (void)da_report_error(subject, subject != nullptr ? subject->id() : 0, state.kind, error,
                              da_error_flag::kOperationEnded);
    }
    da_set_last_error(kDaDiskOperationFailed);
    m.error_record = error;
}

// Every computer's holders listed again: an edit can free or take letters and areas that
// other computers' lists show (a volume over their disks, a letter of the shared order).
void refresh_every_computer() {
    for (da_computer* c = da_first_computer(); c != nullptr; c = da_next_computer(c))
        if (c->refreshes_holders())
            (void)refresh_holders(c, 0, nullptr);
}

std::unique_ptr<da_holder_snapshot> copy_of(const da_holder_snapshot& picture) {
    std::unique_ptr<da_holder_snapshot> copy = snapshot(*picture.copy, &picture.params);
    copy->active = picture.active;
    copy->hide_code = picture.hide_code;
    copy->partition_type = picture.partition_type;
    copy->is_used = picture.is_used;
    copy->params = picture.params;
    return copy;
}

void add_rebuild_record(holder* made) {
    da_operation_state& m = da_operations();
    if (m.record_level == 0)
        return;
    if (made != nullptr) {
        PartitionParameters params;
        params.CopyFrom(state.placement);
        params.fsType = m.fs_options.FS;
        // The volume keeps the source's label unless the edit gave it one.
        std::memcpy(params.volumeLabel,
                    m.fs_options.SetVolumeLabel
                        ? reinterpret_cast<const uint8_t*>(m.fs_options.VolumeLabel)
                        : state.source_params.volumeLabel,
                    sizeof params.volumeLabel);
        state.after = snapshot(*made, &params);
    }
    const uint32_t kind = state.caller_placement ? kCallerPlacementKind : state.kind;
    if (state.pair_replanned && state.replanned) {
        // The re-planning of the larger-cluster NTFS partition is a step of its own; the merge
        // then starts from that partition as re-planned.
        std::unique_ptr<da_holder_snapshot>& larger =
            state.replanned_original ? state.before : state.second_before;
        (void)da_add_operation_record(kChangeKind, std::move(larger), copy_of(*state.replanned),
                                      nullptr, 0, 0);
        if (state.replanned_original)
            state.before = std::move(state.replanned);
        else
            state.second_before = std::move(state.replanned);
        (void)da_add_operation_record(kind, std::move(state.before), std::move(state.after),
                                      std::move(state.second_before), 0, 0);
    } else {
        delete_snapshot(state.replanned);
        const uint32_t flag = state.source != nullptr ? state.source->archive_state() : 0;
        (void)da_add_operation_record(kind, std::move(state.before), std::move(state.after),
                                      std::move(state.second_before), 0, flag);
    }
    // A rebuild that checks its limits records the selection again with the limits it had.
    if (m.record_level == 2) {
        const vol_handler* volume = made != nullptr ? made->volume() : nullptr;
        da_journal_guard_limits(volume != nullptr &&
                                (volume->flags() & vol_handler::kIgnoreAll) != 0);
    }
}

// The partition of the disk's tables at start with size sectors, or null.
holder* partition_at(stddisk& disk, uint64_t start, uint64_t size) {
    holder* found = nullptr;
    for_each_tree_holder(disk.current_root(), [&](holder& h) {
        if (found == nullptr && h.is_volume() && !h.is_table() && h.start() == start &&
            h.size() == size)
            found = &h;
    });
    return found;
}

// The table change of a placed edit: the changed partition's old entry goes, the new one is made
// (or, with a target holder, the holder keeps its place). apply writes the tables. Answers the
// new holder, null on failure (the DA error set).
holder* change_tables(bool apply) {
    da_operation_state& m = da_operations();
    stddisk* disk = state.disk;
    const da_placement& p = state.result;
    if (state.volume_edit)
        return state.edited;
    if (state.target != nullptr) {
        if (state.letter != 0)
            state.target->set_assigned_letter(state.letter);
        return state.target;
    }
    removal_record identity;
    const bool replaces = state.edited != nullptr;
    bool was_current = false;
    // The file-system record goes with the partition to its new entry.
    std::unique_ptr<user_holder_data> record;
    if (replaces && state.edited->user_data() != nullptr)
        record.reset(state.edited->user_data()->clone());
    // The changed partition goes back where it was rather than being lost: written when its
    // removal was, else in the model only (the disk still has it).
    auto put_back = [&](bool write) {
        const da_edit_old_place& o = state.old_place;
        Fdisk::Error restore_error;
        holder* back = create_partition(o.start, o.lead, o.size, o.primary, disk, o.type, &identity,
                                        write, o.slot, &restore_error);
        if (back == nullptr)
            back = partition_at(*disk, o.start, o.size);  // made, but its write failed
        if (back != nullptr && record != nullptr && back->user_data() == nullptr)
            back->set_user_data(record.release());
        state.edited = back;
        if (was_current && back != nullptr)
            m.select_holder(back);
    };
    if (replaces) {
        holder* old = state.edited;
        was_current = m.current_holder == old;
        if (old->removal_mark() != 0)
            (void)mark_for_removal(*old, false);
        da_forget_holder_records(*old);
        // The removal keeps the partition's identity and volume for the entry that follows.
        identity.keep_volume = 1;
        const Fdisk::Error error =
            remove_partition(dynamic_cast<partition_holder*>(old), apply, false, &identity, false);
        state.edited = nullptr;
        if (was_current)
            m.select_holder(nullptr);
        if (!error.IsEmpty()) {
            put_back(false);
            fail_job(error);
            return nullptr;
        }
    }
    const uint64_t lead = p.primary ? p.start : p.shift;
    const uint32_t slot = replaces && p.primary && p.primary == state.old_place.primary
                              ? state.old_place.slot
                              : (p.primary ? m.entry_index : 4);
    Fdisk::Error write_error;
    holder* created =
        create_partition(p.start, lead, p.size, p.primary, disk, da_edit_partition_type(),
                         replaces ? &identity : nullptr, apply, slot, &write_error);
    if (created == nullptr && !write_error.IsEmpty()) {
        // The entry whose write failed stays in the model only: it goes again, so that the
        // model keeps what the disk has.
        if (holder* unwritten = partition_at(*disk, p.start, p.size); unwritten != nullptr)
            (void)remove_partition(dynamic_cast<partition_holder*>(unwritten), false, false,
                                   replaces ? &identity : nullptr, false);
    }
    if (created == nullptr && replaces)
        put_back(apply);
    if (created == nullptr) {
        if (write_error.IsEmpty())
            da_set_last_error(kDaCannotPlace);
        else
            fail_job(write_error);
        return nullptr;
    }
    if (record == nullptr) {
        // A new partition's record: what was planned for it.
        auto* fs = new virt_fs;
        fs->params.CopyFrom(state.placement);
        fs->params.fsType = m.fs_options.FS;
        fs->params.disk = disk;
        fs->params.start = p.start;
        fs->params.sectorCount = p.size;
        record.reset(fs);
    }
    created->set_user_data(record.release());
    if (state.holder_flags != 0)
        created->set_flags(created->flags() | state.holder_flags);
    // The entry's flags and the disk's types are written after the entry itself: a write of them
    // that fails fails the edit, whose partition stays (it is on the disk).
    Fdisk::Error entry_error;
    if (state.active && p.primary)
        entry_error = set_partition_active(*created, apply);
    if (state.hide_code != 0)
        if (Fdisk::Error e = set_hide_code(*created, state.hide_code, apply); entry_error.IsEmpty())
            entry_error = e;
    if (state.letter != 0)
        created->set_assigned_letter(state.letter);
    else if (replaces && (disk->computer() == nullptr ||
                          !disk->computer()->has_option(da_computer_option::kFreeMarkedLetters)))
        created->set_assigned_letter(state.wanted_letter);
    if (Fdisk::Error e =
            normalize_partition_types(disk->computer(), disk->disk_type() != 0, disk, apply);
        entry_error.IsEmpty())
        entry_error = e;
    if (!entry_error.IsEmpty())
        fail_job(entry_error);
    return created;
}

}  // namespace

void da_edit_apply_to_model() {
    da_operation_state& m = da_operations();
    const bool apply = m.execute != 0 && m.model_only == 0;
    const da_placement& p = state.result;
    if (!kept_place() && state.edited == nullptr &&
        (p.primary ? !state.disk->primary_slot_free() : !state.disk->can_create())) {
        da_set_last_error(kDaCannotPlace);
        return;
    }
    holder* source = state.source;
    state.in_place = apply && resizes_in_place();
    // Resized where it lies, the volume stays open for the file system's own resize.
    if (state.in_place)
        unlock_partition_volume(*state.edited, kTakeForOperation);
    PartitionParameters made_content;
    if (apply) {
        da_send_message(state.kind);
        holder* taken = state.target != nullptr ? state.target : state.edited;
        if (taken != nullptr && !state.in_place && !holder_volume_taken(*taken)) {
            da_set_last_error(kDaVolumeNotTaken);
            return;
        }
        // Content read and written below the file system: the file-system objects opened on
        // the source and the changed partition go first.
        if (!state.in_place) {
            for (holder* h : {state.source, state.edited})
                if (h != nullptr && h->volume() != nullptr)
                    // False only when no file-system object was open: the volume is taken, so no
                    // other user holds it
                    (void)h->volume()->close_file_system();
        }
        // The content first, in the planned range; only then are the entries written.
        const Common::Error error = run_content_job(p, made_content);
        if (!error.IsEmpty()) {
            fail_job(error);
            return;
        }
        follow_content_start(made_content);
        // A copied or moved file system keeps its volume identifier.
        if (has_content())
            std::memcpy(made_content.volumeId, state.source_params.volumeId,
                        sizeof made_content.volumeId);
    }
    // A second source that goes once merged leaves its entry and area to the merged partition
    // first; in execute mode its entry goes from the disk too.
    if (state.has_second && state.delete_second && state.second != nullptr && m.model_only == 0) {
        holder* second = state.second;
        state.second = nullptr;
        if (second->removal_mark() != 0)
            (void)mark_for_removal(*second, false);
        da_delete_partition_with(*second, !apply, true);
        if (m.error_code != 0)
            return;
    }
    holder* made = change_tables(apply);
    if (made == nullptr)
        return;
    if (apply && source != nullptr && made != source)
        made->set_origin_id(source->origin_id() != 0 && !is_archive_partition(source)
                                ? source->origin_id()
                                : source->id());
    // What the job made is the partition's record now, where the partition lies now.
    if (virt_fs* fs = holder_fs(*made); fs != nullptr) {
        PartitionParameters& record = fs->params;
        if (apply) {
            record.CopyFrom(made_content);
            if (made_content.fsType <= 0)
                record.fsType = m.fs_options.FS;
        } else if (m.execute == 0 && has_content() && !state.has_second &&
                   !state.caller_placement && state.placement.fsType > 0 &&
                   state.placement.fsSize != 0) {
            // Not run yet: the partition holds what its planned job will leave, so that a later
            // edit of it plans from a file system that fits its new size.
            record.CopyFrom(state.placement);
        }
        record.sectorSize = made->disk()->GetSectorSize();
        record.sectorCount = made->size();
        record.disk =
            on_volume_disk(*made) ? static_cast<Fdisk::SimpleDisk*>(made->volume()) : made->disk();
        record.start = on_volume_disk(*made) ? 0 : made->start();
        // The record keeps what the edit was given, for the next edit of the partition; the
        // label text is the edit's own and goes with it.
        fs->fs_options = m.fs_options;
        fs->fs_options.MergeDirName = nullptr;
        fs->flag_a = m.flag_100;
        fs->edit_kept = true;
        fs->part_type = made->type();
        fs->wanted_letter = state.wanted_letter;
        fs->explicit_letter = state.explicit_letter ? 1 : 0;
        fs->holder_flags = state.holder_flags;
        fs->requested_start = m.requested_start;
        fs->requested_size = m.requested_size;
        fs->label = state.label;
    }
    if (m.current_holder == nullptr && state.edited == nullptr && changes_partition(state.kind))
        m.select_holder(made);
    state.edited = made;
    last_made = made;
    // The letter goes to the volume where the partition's volume stays: changed in place, or
    // (live) a volume edit or target holder, which keep their place.
    const bool live = m.execute == 0 && m.model_only == 0 && m.record_level == 0;
    if (((apply && state.in_place) || (live && kept_place())) && is_letter(made->assigned_letter()))
        (void)set_letter_and_apply(*made, made->assigned_letter(), apply);
    if (apply && has_content()) {
        if (const Fdisk::Error moved = follow_boot_entry(made_content); moved)
            fail_job(moved);
    }
    add_rebuild_record(made);
}

void da_edit_close() {
    da_operation_state& m = da_operations();
    if (!is_real_edit()) {
        state = da_edit_state();
        m.edit_kind = 0;
        return;
    }
    if (state.placed && state.placed_for_model && m.new_partition != 0) {
        // A replaced partition's area is taken now: it goes from the model first.
        if (state.replaced != nullptr) {
            holder* replaced = state.replaced;
            state.replaced = nullptr;
            (void)mark_for_removal(*replaced, false);
        }
        da_edit_apply_to_model();
        if (m.error_code != 0) {
            // The edit stays open, so that a parameter can change and the close run again; the
            // letter it held goes back.
            da_release_letter(state.letter, state.letter_computer);
            return;
        }
        state.letter_computer = nullptr;  // the letter now belongs to the partition
        state.letter = 0;
        // The marks of the edit are gone with the partitions they marked.
        state.edited = nullptr;
    } else {
        // An edit that changed nothing, or one placed only while model-only, leaves the model
        // and the records as they were: only its pictures go, and the volume it took.
        da_edit_drop_snapshots();
        if (state.edited != nullptr && m.model_only == 0)
            unlock_partition_volume(*state.edited, kTakeForOperation);
    }
    drop_state();
    m.edit_kind = 0;
    refresh_every_computer();
}

void da_edit_format() {
    da_operation_state& m = da_operations();
    if (m.edit_kind == kChangeKind) {
        m.edit_kind = kFormatKind;
        state.kind = kFormatKind;
        state.source_params.fsType = 0;
        // The partition's analysed file system is of no use once it is formatted: executing,
        // it goes from the volume list; a model-only edit keeps it (only the request is noted,
        // the model is not the disks); otherwise the record lets go of it (the volume list and
        // the pictures of a rebuild still know it).
        virt_fs* fs = state.edited != nullptr ? holder_fs(*state.edited) : nullptr;
        if (m.model_only != 0)
            state.format_requested = true;
        else if (fs != nullptr && fs->fs_record != nullptr && m.execute != 0)
            da_volumes().delete_record(std::exchange(fs->fs_record, nullptr));
        else if (fs != nullptr)
            fs->fs_record = nullptr;
    } else if (m.edit_kind == kCopyKind) {
        m.edit_kind = kNewKind;
        state.kind = kNewKind;
        state.source_params.fsType = 0;
        da_edit_drop_snapshots();
    }
}

void da_edit_set_label(const char16_t* label) {
    if (da_operations().edit_kind == 0) {
        da_set_last_error(kDaNoEdit);
        return;
    }
    state.label = label != nullptr ? std::u16string(label) : std::u16string();
}

void da_edit_end() {
    da_edit_close();
}

bool da_edit_region(uint64_t* start, uint64_t* length) {
    if (!state.placed) {
        da_set_last_error(kDaNoLimits);
        return false;
    }
    *start = state.result.area_start;
    *length = state.result.area_size;
    return true;
}

uint32_t da_edit_made_partition() {
    return last_made != nullptr ? last_made->id() : 0;
}

void da_edit_drop() {
    da_operation_state& m = da_operations();
    if (m.edit_kind == 0)
        return;
    if (is_real_edit()) {
        da_edit_drop_snapshots();
        if (state.edited != nullptr && m.model_only == 0)
            unlock_partition_volume(*state.edited, kTakeForOperation);
        drop_state();
    } else {
        state = da_edit_state();
    }
    m.edit_kind = 0;
    refresh_every_computer();
}
