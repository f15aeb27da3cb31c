// Partition edits that make a new partition: an empty one (kind 12), or a copy of the selected
// partition (kind 10, or 11 without content). The edit is opened on the selected disk, placed
// again after every parameter command (da_edit_place, through the content layer's planning
// jobs), and applied to the disk model when it is closed (command 16): in execute mode the new
// entry is written and the content made (job 0x6000) or copied (0xa300).
#include <string>
#include <vector>

#include "disk_admin/api/da_error_codes.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_property_support.h"
#include "disk_admin/api/da_state.h"
#include "disk_admin/callbacks/da_callbacks.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/disk/disk_walk.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/edits/table_edits.h"
#include "disk_admin/fs/virt_fs.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/holder/partition_holder.h"
#include "disk_admin/ops/da_edit_letters.h"
#include "disk_admin/ops/da_edit_placement.h"
#include "disk_admin/ops/da_edit_state.h"
#include "disk_admin/ops/da_operation_entries.h"
#include "fdisk/ver2/content_service.h"

namespace {

constexpr uint32_t kChangeKind = 8;
constexpr uint32_t kCopyKind = 10;
constexpr uint32_t kCopyParametersKind = 11;
constexpr uint32_t kNewKind = 12;
constexpr uint32_t kFormatKind = 96;
constexpr uint32_t kJobPlanNew = 0x2000;
constexpr uint32_t kJobPlanCopy = 0x2800;
constexpr uint32_t kJobCopy = 0xa300;
constexpr uint32_t kCancelledJob = 0x70022;

da_edit_state state;

bool makes_partition(uint32_t kind) {
    return kind == kCopyKind || kind == kCopyParametersKind || kind == kNewKind;
}

bool has_content() {
    return state.kind == kCopyKind && state.source_params.fsType > 0;
}

// The content layer's planning on the placement record.
class seam_planner : public da_size_planner {
public:
    explicit seam_planner(stddisk* disk) : disk_(disk) {}
    bool plan(uint64_t start, uint64_t size, bool smallest, uint64_t& fs_sectors) override {
        da_operation_manager& m = da_manager();
        PartitionParameters& record = state.placement;
        record.disk = disk_;
        record.sectorSize = disk_->GetSectorSize();
        record.start = start;
        record.sectorCount = size;
        record.fsType = m.fs_options.FS;
        FsOptions options = m.fs_options;
        options.MinimizeSize = smallest;
        Common::Error error =
            has_content() ? Fdisk::RunJobEntry(kJobPlanCopy, &record, &state.source_params,
                                               nullptr, options, nullptr)
                          : Fdisk::RunJobEntry(kJobPlanNew, &record, nullptr, nullptr, options,
                                               nullptr);
        if (!error.IsEmpty()) {
            m.error_record = error;
            // A failed planning limits nothing.
            record.fsSize = smallest ? 1 : size;
            return false;
        }
        fs_sectors = record.fsSize;
        return true;
    }
    uint32_t cluster_sectors() const override { return state.placement.blockSize; }

private:
    stddisk* disk_;
};

std::vector<da_free_area> free_areas(const stddisk& disk) {
    std::vector<da_free_area> areas;
    for (holder* h = disk.holders().first(); h != nullptr; h = h->next_holder) {
        if (!h->is_plain() || h->is_volume() || h->is_table() || h->size() == 0)
            continue;
        areas.push_back({h->start(), h->size(), disk.primary_slot_free(), disk.can_create()});
    }
    return areas;
}

// The partition type for the file-system type code: FAT16 by size and addressing, FAT32 by
// addressing; the source's type for a copy of anything else.
uint32_t type_for(int32_t fs, uint64_t size, bool lba) {
    switch (fs) {
        case FS_TYPE_FAT16:
            return lba ? 0x0E : (size < 65536 ? 0x04 : 0x06);
        case FS_TYPE_FAT32:
            return lba ? 0x0C : 0x0B;
        case 7:
            return 0x07;
        default:
            return 0x83;
    }
}

// A failed table write or content job: DA error 8 with the job's record, reported with the edit
// kind unless the user cancelled it.
void fail_job(const Common::Error& error) {
    da_operation_manager& m = da_manager();
    if (error.GetCode() != kCancelledJob) {
        holder* subject = state.source;
        (void)da_report_error(subject, subject != nullptr ? subject->id() : 0, state.kind, error,
                              da_error_flag::kOperationEnded);
    }
    da_set_last_error(kDaDiskOperationFailed);
    m.error_record = error;
}

void drop_state() {
    da_release_letter(state.letter, state.letter_computer);
    state = da_edit_state();
}

}  // namespace

const da_edit_state& da_current_edit() {
    return state;
}

uint32_t da_edit_partition_type() {
    if (state.type != 0)
        return state.type;
    if (state.kind != kNewKind && state.source_type != 0 && state.source_params.fsType <= 0)
        return state.source_type;
    return type_for(da_manager().fs_options.FS, state.result.size, state.lba);
}

void da_edit_begin(uint32_t kind) {
    da_operation_manager& m = da_manager();
    if (m.edit_kind != 0) {
        if (kind == kChangeKind || !makes_partition(kind))
            return;
        da_edit_close();
        if (m.error_code != 0)
            return;
    }
    if (!makes_partition(kind)) {
        // A change of the selected partition keeps its option values until it is planned.
        m.edit_kind = kind;
        if (m.target_disk == 0)
            m.target_disk = m.current_disk;
        return;
    }
    drop_state();
    stddisk* disk = da_find_disk(m.current_disk);
    if (kind != kNewKind) {
        holder* source = m.current_holder;
        if (source == nullptr || !source->is_volume() || source->disk() == nullptr) {
            da_set_last_error(kDaNoObject);
            return;
        }
        state.source = source;
        state.source_type = source->type();
        const virt_fs* fs = holder_fs(*source);
        if (fs != nullptr)
            state.source_params.CopyFrom(fs->params);
        state.source_params.disk = source->disk();
        state.source_params.start = source->start();
        state.source_params.sectorCount = source->size();
        if (kind == kCopyParametersKind || state.source_params.fsType <= 0) {
            kind = kCopyParametersKind;
            state.source_params.fsType = 0;
        }
        m.fs_options.FS = state.source_params.fsType;
        state.wanted_letter = source->assigned_letter();
        state.explicit_letter = !(state.wanted_letter >= kFirstLetter &&
                                  state.wanted_letter <= kLastLetter);
    } else {
        m.fs_options.FS = FS_TYPE_FAT16;
        state.lba = true;
    }
    state.kind = kind;
    m.edit_kind = kind;
    m.target_disk = m.current_disk;
    m.primary = disk != nullptr ? !disk->can_create() : 1;
    da_edit_place();
}

void da_edit_place() {
    da_operation_manager& m = da_manager();
    if (m.error_code != 0 || !makes_partition(m.edit_kind))
        return;
    state.placed = false;
    stddisk* disk = da_find_disk(m.target_disk);
    if (disk == nullptr) {
        da_set_last_error(kDaSectorSizesDiffer);
        return;
    }
    if (!disk->is_modifiable()) {
        da_set_last_error(kDaNotModifiable);
        return;
    }
    da_placement_request request;
    request.start = m.requested_start;
    request.size = m.requested_size;
    request.primary = m.primary != 0;
    request.fat16 = m.fs_options.FS == FS_TYPE_FAT16;
    seam_planner planner(disk);
    state.result = da_place(free_areas(*disk), request, disk->GetGeometry(), planner);
    if (state.result.error != 0) {
        da_set_last_error(state.result.error);
        return;
    }
    state.disk = disk;
    state.placed = true;
    da_assign_letter(state.letter, state.letter_computer, disk,
                     m.letter != 0 ? m.letter : state.wanted_letter,
                     m.letter != 0 || state.explicit_letter, false, da_edit_partition_type());
}

uint32_t da_edit_command(uint32_t kind, bool) {
    da_edit_begin(kind);
    return makes_partition(da_manager().edit_kind) ? da_manager().edit_kind : kind;
}

void da_edit_close() {
    da_operation_manager& m = da_manager();
    if (!makes_partition(m.edit_kind)) {
        m.edit_kind = 0;
        return;
    }
    if (state.placed) {
        da_edit_apply_to_model();
        if (m.error_code != 0) {
            // The edit stays open, so that a parameter can change and the close run again; the
            // letter it held goes back.
            da_release_letter(state.letter, state.letter_computer);
            return;
        }
        state.letter_computer = nullptr;  // the letter now belongs to the new partition
    }
    drop_state();
    m.edit_kind = 0;
}

void da_edit_format() {
    da_operation_manager& m = da_manager();
    if (m.edit_kind == kChangeKind) {
        m.edit_kind = kFormatKind;
    } else if (m.edit_kind == kCopyKind) {
        m.edit_kind = kNewKind;
        state.kind = kNewKind;
        state.source_params.fsType = 0;
    }
}

void da_edit_set_label(const char16_t* label) {
    if (da_manager().edit_kind == 0) {
        da_set_last_error(kDaNoEdit);
        return;
    }
    state.label = label != nullptr ? std::u16string(label) : std::u16string();
}

void da_edit_end() {
    da_edit_close();
}

void da_edit_apply_to_model() {
    da_operation_manager& m = da_manager();
    stddisk* disk = state.disk;
    const da_placement& p = state.result;
    const bool apply = m.execute != 0 && m.model_only == 0;
    if (p.primary ? !disk->primary_slot_free() : !disk->can_create()) {
        da_set_last_error(kDaCannotPlace);
        return;
    }
    if (apply) {
        // The content first, in the free area: a new file system, or the source's copied and
        // fitted to the new size. Only then is the entry written.
        PartitionParameters target;
        target.CopyFrom(state.placement);
        target.disk = disk;
        target.sectorSize = disk->GetSectorSize();
        target.start = p.start;
        target.sectorCount = p.size;
        target.cancelFlag = &m.cancel;
        FsOptions options = m.fs_options;
        options.ExtPartitionStart = p.primary ? 0 : p.start - p.shift;
        const Common::Error error =
            has_content() ? Fdisk::RunJobEntry(kJobCopy, &target, &state.source_params, nullptr,
                                               options, nullptr)
                          : Fdisk::RunFormatEntry(target, options);
        if (!error.IsEmpty()) {
            fail_job(error);
            return;
        }
    }
    const uint64_t lead = p.primary ? p.start : p.shift;
    Fdisk::Error write_error;
    holder* created = create_partition(p.start, lead, p.size, p.primary, disk,
                                       da_edit_partition_type(), nullptr, apply, m.entry_index,
                                       &write_error);
    if (created == nullptr) {
        // A place the tables cannot take; or a write that did not go through, a failed disk
        // operation reported as a failed job is.
        if (write_error.IsEmpty())
            da_set_last_error(kDaCannotPlace);
        else
            fail_job(write_error);
        return;
    }
    if (state.letter != 0)
        created->set_assigned_letter(state.letter);
}
