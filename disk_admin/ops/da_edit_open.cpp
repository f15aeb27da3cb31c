// Opening an edit: a change of the selected partition, a new partition or a copy, with what it
// takes from the partition and the record it starts from.

#include <cstring>

#include "disk_admin/chs/disk_chs.h"
#include "disk_admin/computer/archive_computer.h"
#include "disk_admin/edits/removal_marks.h"
#include "disk_admin/fs/virt_fs.h"
#include "disk_admin/holder/disk_walk.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/ops/da_edit_common.h"
#include "disk_admin/ops/da_operation_entries.h"
#include "disk_admin/ops/da_operation_state.h"
#include "disk_admin/types/da_error_codes.h"
#include "disk_admin/volume/vol_handler.h"
#include "disk_admin/volume/volume_locks.h"

using namespace da;
using namespace da_edit_common;

namespace {

// A new partition is logical where the disk can take one, else primary (1).
uint8_t default_kind(const stddisk* disk) {
    return disk != nullptr && disk->can_create() ? 0 : 1;
}

// The holder's content was analysed (or planned): its record has a file-system state, also when
// no file system was recognised in it.
bool has_fs_state(const holder& h) {
    const virt_fs* fs = holder_fs(h);
    return fs != nullptr && fs->fs_record != nullptr && fs->params.fsType >= 0;
}

// The partition type for the file-system type code: FAT16 by size and addressing, FAT32 by
// addressing; the source's type for a copy of anything else.
uint32_t type_for(int32_t fs, uint64_t size, bool lba) {
    switch (fs) {
        case FS_TYPE_FAT16:
            return lba ? 0x0E : (size < 65536 ? 0x04 : 0x06);
        case FS_TYPE_FAT32:
            return lba ? 0x0C : 0x0B;
        case kNtfs:
            return 0x07;
        default:
            return 0x83;
    }
}

// Opens a change of the current holder (kind 8). False when the holder cannot be changed; an
// option command without a partition to change leaves a bare edit of the options.
bool begin_change(holder* h) {
    da_operation_state& m = da_operations();
    stddisk* disk = h->disk();
    state.volume_edit = !disk->is_modifiable();
    if (state.volume_edit && !disks_under_writable(*h)) {
        da_set_last_error(kDaNotModifiable);
        return false;
    }
    if (m.model_only == 0) {
        if (const vol_handler* volume = h->volume(); volume != nullptr)
            state.in_place_possible = volume->is_mountable();
        if (!da_lock_partition_volume(*h, kTakeForOperation, false)) {
            da_set_last_error(kDaVolumeNotTaken);
            return false;
        }
    }
    if (m.record_level != 0)
        state.before = snapshot(*h, nullptr);
    state.edited = h;
    state.type = h->type();
    state.lba = state.type == 0x0C || state.type == 0x0E || state.type == 0x0F;
    state.hide_code = h->hide_code();
    state.active = h->is_active();
    take_content_of(*h, state.source_params);
    state.old_place.start = h->start();
    state.old_place.size = h->size();
    state.old_place.primary = h->is_primary();
    state.old_place.type = h->type();
    state.old_place.slot = h->is_primary() ? h->index() : 4;
    state.old_place.lead =
        h->is_primary() || h->parent() == nullptr ? h->start() : h->start() - h->parent()->start();
    state.wanted_letter = h->assigned_letter();
    state.explicit_letter = !is_letter(state.wanted_letter);
    if (m.model_only == 0 && !state.volume_edit && is_letter(state.wanted_letter)) {
        // The partition's letter is the edit's while it is open.
        state.letter = state.wanted_letter;
        state.letter_computer = disk->computer();
    }
    if (m.model_only != 0 && !state.volume_edit)
        (void)mark_for_removal(*h, true);
    m.fs_options.FS = state.source_params.fsType > 0 ? state.source_params.fsType : 0;
    m.requested_start = h->start();
    m.requested_size = h->size();
    m.primary = h->is_primary() ? 1 : 0;
    m.entry_index = state.old_place.slot;
    m.target_disk = da_disk_serial(disk);
    state.disk = disk;
    return true;
}

// Whether the edit's FAT type is an LBA one. A new partition's type follows its place as the
// disk's type normalisation will have it once the entry is made: an LBA type only on a disk
// whose geometry the BIOS gave and that takes LBA types, where the partition ends beyond the
// CHS-addressable sectors. Otherwise the type the edited partition had.
bool type_needs_lba() {
    stddisk* disk = state.disk;
    if (state.kind != kNewKind || !state.placed || disk == nullptr)
        return state.lba;
    return disk->disk_type() != 0 && disk->geometry_from_bios() &&
           state.result.start + state.result.size - 1 > chs_limit_or_compute(*disk);
}

}  // namespace

uint32_t da_edit_partition_type() {
    if (state.type != 0 && state.kind != kFormatKind)
        return state.type;
    if (state.kind == kFormatKind && da_operations().fs_options.FS <= 0 && state.type != 0)
        return state.type;
    if (state.kind != kNewKind && state.source_type != 0 && state.source_params.fsType <= 0)
        return state.source_type;
    return type_for(da_operations().fs_options.FS, state.result.size, type_needs_lba());
}

namespace {

// What an edit takes from the record of the partition it starts from: the options and the grow
// byte a former edit left there, and 64K clusters for a file system of 128 sectors a cluster.
void take_record_bytes(const virt_fs* fs) {
    da_operation_state& m = da_operations();
    // The options the record kept (a fresh set for a new record); the file-system type stays
    // the content's.
    const int32_t type = m.fs_options.FS;
    m.fs_options = fs != nullptr ? fs->fs_options : FsOptions();
    m.fs_options.FS = type;
    m.fs_options.MergeDirName = nullptr;
    m.flag_100 = fs != nullptr ? fs->flag_a : 0;
    if (fs != nullptr && fs->params.blockSize == 0x80)
        m.fs_options.Enable64KClusters = true;
    if (fs == nullptr || !fs->edit_kept)
        return;
    // The letter, flags, sizes, type and label the last applied edit gave the partition.
    state.wanted_letter = fs->wanted_letter;
    state.explicit_letter = fs->explicit_letter != 0;
    state.holder_flags = fs->holder_flags;
    state.label = fs->label;
    if (state.kind == kChangeKind) {
        if (fs->requested_start != 0)
            m.requested_start = fs->requested_start;
    } else if (fs->requested_size != 0) {
        m.requested_size = fs->requested_size;
    }
    // The type it was given stays while it suits the file system (a type of the same file
    // system with or without LBA).
    const uint64_t size = fs->params.sectorCount;
    if (fs->part_type != 0 &&
        (m.fs_options.FS <= 0 || fs->part_type == type_for(m.fs_options.FS, size, true) ||
         fs->part_type == type_for(m.fs_options.FS, size, false)))
        state.type = fs->part_type;
}

}  // namespace

void da_edit_take_source_attributes() {
    // The copy's entry is the source's: its type byte (with the hide code it carries) and its
    // active flag, whatever type the file-system code would give.
    const holder* source = state.source;
    if (!makes_partition(state.kind) || source == nullptr)
        return;
    state.type = source->type();
    state.hide_code = source->hide_code();
    state.active = source->is_active();
}

bool da_edit_take_label(const uint8_t* label64) {
    // A partition being made has no holder of its own to carry the label until the edit is
    // applied: the label goes into the edit, and the new file system is made with it.
    da_operation_state& m = da_operations();
    if (m.edit_kind == 0 || !makes_partition(state.kind) || state.edited != nullptr)
        return false;
    std::memcpy(m.fs_options.VolumeLabel, label64, FsOptions::kLabelSize);
    m.fs_options.VolumeLabel[FsOptions::kLabelSize - 1] = 0;
    m.fs_options.SetVolumeLabel = true;
    da_edit_place();
    return true;
}

void da_edit_take_disk(stddisk* disk) {
    // The kind an edit of a new partition starts with belongs to its disk: chosen afresh when
    // the disk is given after the edit was opened, so that running the journal (where the edit
    // may open before any disk is selected) places the partition as the open edit did.
    if (makes_partition(state.kind) && state.edited == nullptr)
        da_operations().primary = default_kind(disk);
}

void da_edit_begin(uint32_t kind) {
    da_operation_state& m = da_operations();
    if (m.edit_kind != 0) {
        if (kind == kChangeKind || (!makes_partition(kind) && !changes_partition(kind)))
            return;
        da_edit_close();
        if (m.error_code != 0)
            return;
    }
    drop_state();
    if (kind == kChangeKind) {
        holder* h = m.current_holder;
        if (h == nullptr || !h->is_volume() || h->disk() == nullptr) {
            // The option commands without a partition: the options are kept until an edit
            // that can use them is opened.
            m.edit_kind = kind;
            state.kind = kind;
            if (m.target_disk == 0)
                m.target_disk = m.current_disk;
            return;
        }
        const virt_fs* fs = holder_fs(*h);
        // A file system that a running operation works on takes no second edit.
        if (fs != nullptr && (fs->in_operation != 0 ||
                              (fs->fs_record != nullptr && da_operations().relocation_busy != 0))) {
            da_set_last_error(kDaBusy);
            return;
        }
        state.kind = kind;
        if (!begin_change(h)) {
            state = da_edit_state();
            return;
        }
        take_record_bytes(fs);
        m.edit_kind = kind;
        return;
    }
    if (!makes_partition(kind)) {
        m.edit_kind = kind;
        state.kind = kind;
        return;
    }
    stddisk* disk = da_find_disk(m.current_disk);
    if (kind != kNewKind) {
        holder* source = m.current_holder;
        // A partition of an archive lies on no disk of the model; the archive restores it.
        if (source == nullptr || !source->is_volume() ||
            (source->disk() == nullptr && !is_archive_partition(source))) {
            da_set_last_error(kDaNoObject);
            return;
        }
        // The copy reads the source: carried out, its volume is taken for the operation (with
        // the lock question while files are open on it, which a take until the run ends does
        // not ask), so that it is not read while in use. Planning leaves it free.
        if (m.execute != 0 && source->disk() != nullptr &&
            !da_lock_partition_volume(*source, vol_handler::kTaken, false)) {
            da_set_last_error(kDaVolumeNotTaken);
            return;
        }
        if (m.record_level != 0)
            state.before = snapshot(*source, nullptr);
        state.source = source;
        state.source_type = source->type();
        m.source_holder = source;
        take_content_of(*source, state.source_params);
        // Without file-system state the copy gets the parameters only; an analysed partition
        // of no recognised file system (type 0) keeps its content, copied sector by sector.
        if (kind == kCopyParametersKind || state.source_params.fsType < 0 ||
            (state.source_params.fsType == 0 && !has_fs_state(*source))) {
            kind = kCopyParametersKind;
            state.source_params.fsType = 0;
        }
        m.fs_options.FS = state.source_params.fsType;
        state.wanted_letter = source->assigned_letter();
        state.explicit_letter = !is_letter(state.wanted_letter);
        state.kind = kind;
        m.requested_size = state.source_params.sectorCount;
        take_record_bytes(holder_fs(*source));
    } else {
        m.fs_options.FS = FS_TYPE_FAT16;
        state.lba = true;
        take_record_bytes(nullptr);
    }
    state.kind = kind;
    m.edit_kind = kind;
    m.new_partition = 1;
    m.target_disk = m.current_disk;
    m.primary = default_kind(disk);
    // A new record: no start of its own; a copy is as large as its source unless asked otherwise.
    m.requested_start = 0;
    if (kind == kNewKind)
        m.requested_size = 0;
    da_edit_place();
}
