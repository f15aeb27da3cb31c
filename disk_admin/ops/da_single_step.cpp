// The commands that change one property of the selected partition or disk in one step: active
// flag, hide code, type, table slot, drive letter, label, the disk's type and geometry, a
// user-interface operation and wiping. Each follows the common operation pattern; on the holder
// being edited the value only goes into the edit, to be applied with it.
#include "disk_admin/ops/da_single_step.h"

#include <algorithm>
#include <cstring>

#include "common/canceled.h"
#include "disk_admin/callbacks/da_callbacks.h"
#include "disk_admin/callbacks/da_progress.h"
#include "disk_admin/chs/disk_chs.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/edits/removal_marks.h"
#include "disk_admin/edits/table_edits.h"
#include "disk_admin/edits/type_normalisation.h"
#include "disk_admin/fs/fs_codes.h"
#include "disk_admin/fs/fs_records.h"
#include "disk_admin/fs/virt_fs.h"
#include "disk_admin/holder/disk_walk.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/holder/holder_lookups.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/ops/da_edit_letters.h"
#include "disk_admin/ops/da_edit_state.h"
#include "disk_admin/ops/da_operation_entries.h"
#include "disk_admin/ops/da_operation_pattern.h"
#include "disk_admin/ops/da_operation_state.h"
#include "disk_admin/ops/holder_snapshot.h"
#include "disk_admin/ops/op_records.h"
#include "disk_admin/types/da_error_codes.h"
#include "disk_admin/types/da_ids.h"
#include "disk_admin/volume/vol_handler.h"
#include "disk_admin/volume/volume_locks.h"
#include "fdisk/ver2/aligned_buffer.h"
#include "fdisk/ver2/content_jobs.h"
#include "fdisk/ver2/content_service.h"

using namespace da;

namespace {

constexpr uint64_t kWipeChunk = 0x2000000;
// The tag of the record a failed wipe write leaves.
constexpr uint64_t kTagWipeWrite = 0x6461776970650001ull;

bool executing() {
    return da_operations().execute != 0;
}

// Whether the holder is the one the open edit changes: the value then goes into the edit.
bool edited(const holder& h) {
    const da_operation_state& m = da_operations();
    return m.edit_kind != 0 && m.edited_holder == &h;
}

uint32_t table_result(const Fdisk::Error& error) {
    return error.IsEmpty() ? 0 : kDaDiskOperationFailed;
}

// Normalises the types of the holder's disk. The normaliser may rebuild the disk's holders, so
// the holder is found again by its id: the answer is the holder as it stands now, null when it
// is gone. A table the normaliser could not write makes result the failed operation's code.
holder* normalise(holder& h, uint32_t& result) {
    stddisk* disk = h.disk();
    if (disk == nullptr)
        return &h;
    const uint32_t id = h.id();
    result = table_result(
        normalize_partition_types(disk->computer(), disk->disk_type() != 0, disk, executing()));
    return da_find_holder(id);
}

// After a change of type or hide code the partition's letter is an automatic one again: it keeps
// its letter where the new type still takes one, a hidden partition or a type without letters
// gives it back, and one that had none gets the first free letter.
void reassign_letter(holder& h) {
    uint8_t current = h.assigned_letter();
    da_computer* computer = h.disk() != nullptr ? h.disk()->computer() : nullptr;
    const uint8_t wanted = current;
    da_release_letter(current, computer);
    uint8_t letter = 0;
    if (h.hide_code() == 0)
        da_assign_letter(letter, computer, h.disk(), wanted, false, false, h.type());
    if (h.volume() != nullptr)
        (void)set_letter_and_apply(h, letter, executing());
    else
        h.set_assigned_letter(letter);
}

// The common pattern of the property commands: the holder's volume (or its disk's root table)
// taken, snapshots and the record in a rebuild, the DA message in execute mode.
void run_on_holder(uint32_t kind, bool changes_table,
                   const std::function<uint32_t(holder&)>& change) {
    da_operation_desc desc;
    desc.kind = kind;
    desc.changes_table = changes_table;
    (void)da_run_operation(
        desc, [&](da_operation_context& context) -> uint32_t { return change(*context.target); });
}

}  // namespace

void da_set_active(holder& h) {
    if (edited(h)) {
        da_operations().source_active = 1;
        da_edit_place();
        return;
    }
    run_on_holder(2, true, [](holder& target) {
        return table_result(set_partition_active(target, executing()));
    });
}

void da_set_hidden(holder& h, uint32_t code) {
    if (edited(h)) {
        da_operations().flag_100 = static_cast<uint8_t>(code);
        da_edit_place();
        return;
    }
    run_on_holder(59, false, [code](holder& target) {
        uint32_t result = table_result(set_hide_code(target, code, executing()));
        if (result == 0) {
            if (holder* now = normalise(target, result))
                reassign_letter(*now);
        }
        return result;
    });
}

void da_set_partition_type(holder& h, uint32_t type) {
    if (type == 0x05 || type == 0x0F) {
        da_set_last_error(kDaHolderRefuses);
        return;
    }
    if (edited(h)) {
        da_operations().fs_options.FS = static_cast<int32_t>(da_fs_from_partition_type(type));
        da_edit_place();
        return;
    }
    run_on_holder(87, false, [type](holder& target) {
        uint32_t result = table_result(set_partition_type(target, type, executing()));
        if (result == 0) {
            if (holder* now = normalise(target, result))
                reassign_letter(*now);
        }
        return result;
    });
}

void da_move_table_entry(holder& h, uint32_t slot) {
    if (edited(h)) {
        da_operations().entry_index = static_cast<uint8_t>(slot);
        da_edit_place();
        return;
    }
    run_on_holder(93, false, [slot](holder& target) {
        uint32_t result = table_result(move_to_slot(target, slot, executing()));
        if (result == 0)
            normalise(target, result);
        return result;
    });
}

void da_set_drive_letter(holder& h, uint32_t letter) {
    const uint8_t wanted =
        letter >= kFirstLetter && letter <= kLastLetter ? static_cast<uint8_t>(letter) : 0;
    if (edited(h)) {
        da_operations().letter = wanted;
        da_edit_place();
        return;
    }
    run_on_holder(64, false, [wanted](holder& target) -> uint32_t {
        da_computer* computer = target.disk()->computer();
        uint8_t current = target.assigned_letter();
        da_release_letter(current, computer);
        uint8_t given = 0;
        computer = nullptr;
        if (wanted != 0)
            da_assign_letter(given, computer, target.disk(), wanted, true, false, target.type());
        target.set_assigned_letter(given);
        return 0;
    });
}

void da_set_volume_label(holder& h, const uint8_t* label64) {
    da_operation_state& m = da_operations();
    if (edited(h)) {
        std::memcpy(m.fs_options.VolumeLabel, label64, FsOptions::kLabelSize);
        m.fs_options.SetVolumeLabel = true;
        da_edit_place();
        return;
    }
    if (!h.is_volume()) {
        da_set_last_error(kDaNoObject);
        return;
    }
    virt_fs* fs = holder_fs(h);
    if (fs == nullptr ||
        da_fs_label_size(static_cast<uint32_t>(std::max(fs->params.fsType, 0))) == 0) {
        da_set_last_error(kDaNoLabel);
        return;
    }
    m.error_record = Common::Error();
    run_on_holder(62, false, [&](holder& target) -> uint32_t {
        std::memcpy(fs->fs_options.VolumeLabel, label64, FsOptions::kLabelSize);
        fs->fs_options.VolumeLabel[FsOptions::kLabelSize - 1] = 0;
        fs->fs_options.SetVolumeLabel = true;
        // The parameters show the new label, as a refresh of the file system's record would,
        // so that the operation's record holds the label before and after.
        std::memcpy(fs->params.volumeLabel, fs->fs_options.VolumeLabel,
                    sizeof fs->params.volumeLabel);
        if (!executing() || fs->params.fsType <= 0)
            return 0;
        if (!holder_volume_taken(target))
            return kDaVolumeNotTaken;
        if (target.volume() != nullptr)
            // False only when no file-system object was open: the volume is taken, so no other user
            // holds it
            (void)target.volume()->close_file_system();
        uint8_t changed = 0;
        PartitionParameters params;
        params.CopyFrom(fs->params);
        params.disk = target.disk();
        params.cancelFlag = &m.cancel;
        const Common::Error error = Fdisk::RunJobEntry(Fdisk::ContentJob::kLabel, &params, nullptr,
                                                       nullptr, fs->fs_options, &changed);
        if (!error.IsEmpty()) {
            m.error_record = error;
            if (error.GetCode() != Common::kCanceledCode)
                (void)da_report_error(&target, target.id(), 62, error,
                                      da_error_flag::kOperationEnded);
            return kDaNoLabel;
        }
        (void)fs->update_fs_info(0, nullptr);
        return 0;
    });
}

void da_set_disk_attribute(stddisk& disk, uint32_t value) {
    da_operation_desc desc;
    desc.kind = 63;
    desc.needs_holder = false;
    desc.changes_table = true;
    (void)da_run_operation(desc, [&](da_operation_context&) -> uint32_t {
        disk.set_disk_type(static_cast<uint8_t>(value));
        disk.set_disk_type(disk.disk_type() != 0 ? 1 : 0);
        return table_result(
            normalize_partition_types(disk.computer(), disk.disk_type() == 1, &disk, executing()));
    });
}

void da_take_disk_geometry(stddisk& target, uint32_t source_serial) {
    if (target.effective_bios_visible()) {
        da_set_last_error(kDaNoDisk);
        return;
    }
    stddisk* source = da_find_disk(source_serial);
    if (source == nullptr || !source->has_partition_table() ||
        source->computer() != target.computer()) {
        da_set_last_error(kDaSectorSizesDiffer);
        return;
    }
    const Fdisk::Geometry g = source->GetGeometry();
    if (!set_disk_geometry(target, g.sectorsPerTrack, g.maxHead))
        da_set_last_error(kDaSectorSizesDiffer);
}

void da_ui_operation(void* ui_object) {
    da_operation_state& m = da_operations();
    // The user interface knows its operation by the serial number of the command's entry.
    void* object = reinterpret_cast<void*>(uintptr_t{da_run_words().replay_tag});
    uint32_t value = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(ui_object));
    uint32_t previous = m.ui_value;
    if (m.record_level != 0) {
        uint32_t old_value = previous;
        uint32_t new_value = value;
        uint32_t again = value;
        uint32_t extra = 0;
        da_describe_ui_operation(object, &old_value, &new_value, &again, &extra);
        holder* current = da_selected_holder();
        stddisk* disk = da_selected_disk();
        da_operation_record* record = da_add_operation_record(
            89,
            disk != nullptr && disk->current_root() != nullptr
                ? snapshot(*static_cast<const holder*>(disk->current_root()), nullptr)
                : nullptr,
            current != nullptr ? snapshot(*current, nullptr) : nullptr, nullptr, extra, value);
        // The record view answers user_property from these: the value before and after.
        if (record != nullptr) {
            record->words[0] = old_value;
            record->words[1] = new_value;
        }
    }
    if (executing()) {
        da_send_message(DAC_UI_OPERATION);
        if (da_apply_ui_operation(object, previous, &value) == 0) {
            da_set_last_error(kDaUiRefused);
            return;
        }
    }
    m.ui_value = value;
}

void da_wipe(uint32_t passes) {
    da_operation_state& m = da_operations();
    if (m.edit_kind != 0)
        da_edit_close();
    holder* h = da_selected_holder();
    if (h == nullptr || h->is_table()) {
        da_set_last_error(kDaNoObject);
        return;
    }
    stddisk* disk = h->disk();
    if (disk == nullptr) {
        da_set_last_error(kDaSectorSizesDiffer);
        return;
    }
    if (!disk->is_modifiable()) {
        da_set_last_error(kDaNotModifiable);
        return;
    }
    if (passes == 0)
        return;
    da_operation_desc desc;
    desc.kind = 91;
    desc.changes_table = !h->is_volume();
    (void)da_run_operation(desc, [&](da_operation_context& context) -> uint32_t {
        // The passes are the record's value: its cost and its text read them.
        context.amount = passes;
        context.flag = passes;
        if (executing()) {
            if (h->volume() != nullptr)
                // False only when no file-system object was open: the volume is taken, so no other
                // user holds it
                (void)h->volume()->close_file_system();
            // The failed write is reported with its record, so that whoever follows the run
            // (the commit) sees the operation fail and not only the layer's error code.
            Common::Error failure;
            if (!da_wipe_sectors(*disk, h->start(), h->size(), passes, &failure)) {
                m.error_record = failure;
                (void)da_report_error(h, h->id(), 91, failure, da_error_flag::kOperationEnded);
                return kDaWipeFailed;
            }
        }
        // Whatever file system was there is gone: its record is planned empty.
        if (virt_fs* fs = holder_fs(*h)) {
            fs->params.start = h->start();
            fs->params.sectorCount = h->size();
            fs->params.fsType = 0;
            FsOptions options;
            // Planning only fills the record's figures: a file system that cannot be planned leaves
            // them as they were
            (void)Fdisk::RunJobEntry(Fdisk::ContentJob::kPlanFormat, &fs->params, nullptr, nullptr,
                                     options, nullptr);
        }
        return 0;
    });
}

bool da_wipe_sectors(stddisk& disk, uint64_t first, uint64_t count, uint32_t passes,
                     Common::Error* failure) {
    if (count == 0 || passes == 0)
        return true;
    da_operation_state& m = da_operations();
    const uint32_t sector = disk.GetSectorSize();
    const auto half = static_cast<uint32_t>(std::min<uint64_t>(count / 2, 0xFFFFFFFF));
    da_notify_step_progress(0, half);
    const uint64_t chunk_sectors = std::max<uint64_t>(kWipeChunk / sector, 1);
    Fdisk::AlignedBuffer buffer(static_cast<uint32_t>(chunk_sectors * sector),
                                Fdisk::SectorAlignment(sector));
    uint8_t fill = (passes % 2) != 0 ? 0x00 : 0xFF;
    for (uint32_t pass = 0; pass < passes; ++pass) {
        std::memset(buffer.GetData(), fill, chunk_sectors * sector);
        for (uint64_t done = 0; done < count;) {
            if (m.cancel != 0)
                return true;
            const uint64_t n = std::min(chunk_sectors, count - done);
            if (Fdisk::Error e =
                    disk.IoOp(Fdisk::SimpleDisk::kWrite, first + done, buffer.GetData(), n);
                e) {
                if (failure != nullptr) {
                    *failure = Common::Error(kTagWipeWrite, kDaWipeFailed);
                    failure->SetCause(e);
                }
                return false;
            }
            done += n;
            const uint64_t step = (uint64_t{pass} * count + done) / passes / 2;
            da_notify_step_progress(static_cast<uint32_t>(std::min<uint64_t>(step, half)), half);
        }
        fill = static_cast<uint8_t>(~fill);
    }
    return true;
}

bool da_check_disk_file_systems(stddisk& disk, bool stop_on_cancel) {
    da_operation_state& m = da_operations();
    uint32_t total = 0;
    for (holder* h = disk.holders().first(); h != nullptr; h = h->next_holder) {
        virt_fs* fs = h->is_volume() ? holder_fs(*h) : nullptr;
        if (fs != nullptr && fs->fs_record != nullptr && fs->fs_record->needs_refresh(0))
            ++total;
    }
    uint32_t done = 0;
    bool stopped = false;
    for (holder* h = disk.holders().first(); h != nullptr; h = h->next_holder) {
        virt_fs* fs = h->is_volume() ? holder_fs(*h) : nullptr;
        if (fs == nullptr)
            continue;
        (void)da_notify_progress(h, 0, done, total);
        (void)fs->update_fs_info(0, nullptr);
        ++done;
        if (stop_on_cancel && m.cancel != 0) {
            stopped = true;
            break;
        }
    }
    if (total != 0)
        (void)da_notify_progress(nullptr, 0, total, total);
    return !stopped;
}
