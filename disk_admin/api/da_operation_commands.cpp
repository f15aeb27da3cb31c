// The commands that hand work to the operation manager, and the stored words of holders and
// disks. Each checks the selection it needs first: no holder 7, no disk 3, a disk that cannot be
// changed 22; then the operation's entry point does the work (da_operation_entries.h).
#include <memory>

#include "disk_admin/api/da_command_groups.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_state.h"
#include "disk_admin/callbacks/da_progress.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/computer/holder_rescan.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/fs/fs_records.h"
#include "disk_admin/fs/rescan_file_systems.h"
#include "disk_admin/fs/virt_fs.h"
#include "disk_admin/holder/disk_walk.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/holder/holder_lookups.h"
#include "disk_admin/ops/da_journal.h"
#include "disk_admin/ops/da_operation_entries.h"
#include "disk_admin/ops/da_operation_state.h"
#include "disk_admin/ops/da_single_step.h"
#include "disk_admin/types/da_ids.h"
#include "disk_admin/volume/vol_handler.h"
#include "disk_admin/volume/volume_extents.h"
#include "disk_admin/volume/volume_locks.h"
#include "disk_admin/walker/refresh_holders.h"

using namespace da;

namespace {

constexpr uint32_t kReleaseAll = 7;
constexpr uint32_t kTakeForOperation = 1;
constexpr uint32_t kCheckOnly = 2;

template <typename T>
T* pointer(uint64_t argument) {
    return reinterpret_cast<T*>(static_cast<uintptr_t>(argument));
}

// The selected holder, with a disk that can be changed; null with the code set.
holder* changeable_holder() {
    holder* h = da_selected_holder();
    if (h == nullptr || h->disk() == nullptr) {
        da_set_last_error(kDaNoObject);
        return nullptr;
    }
    if (!h->disk()->is_modifiable()) {
        da_set_last_error(kDaNotModifiable);
        return nullptr;
    }
    return h;
}

stddisk* selected_disk_or_error() {
    stddisk* disk = da_selected_disk();
    if (disk == nullptr)
        da_set_last_error(kDaNoDisk);
    return disk;
}

stddisk* changeable_disk() {
    stddisk* disk = selected_disk_or_error();
    if (disk != nullptr && !disk->is_modifiable()) {
        da_set_last_error(kDaNotModifiable);
        return nullptr;
    }
    return disk;
}

holder* holder_or_error() {
    holder* h = da_selected_holder();
    if (h == nullptr)
        da_set_last_error(kDaNoObject);
    return h;
}

virt_fs* fs_or_error(holder* h) {
    virt_fs* fs = h != nullptr ? holder_fs(*h) : nullptr;
    if (fs == nullptr)
        da_set_last_error(kDaNoObject);
    return fs;
}

void refresh_computer_of(const stddisk& disk) {
    if (da_computer* computer = disk.computer();
        computer != nullptr && computer->refreshes_holders())
        (void)refresh_holders(computer, 0, nullptr);
}

// Command 27: the selected computer goes; the local computer is selected afterwards.
void remove_selected_computer() {
    da_computer* computer = da_selected_computer();
    if (computer == nullptr) {
        da_set_last_error(kDaNoComputer);
        return;
    }
    for (stddisk* d = computer->first_disk(); d != nullptr; d = d->next_disk()) {
        da_forget_disk_records(*d);
        da_volumes().delete_of_disk(d);
    }
    da_operation_manager& m = da_manager();
    if (holder* h = m.current_holder; h != nullptr && holder_computer(h) == computer)
        m.current_holder = nullptr;
    computer->destroy();  // its holders clear every reference to them as they go
    m.current_disk = 0;
    m.select_computer(da_local_computer());
    if (da_computer* local = da_local_computer(); local != nullptr && local->refreshes_holders())
        (void)refresh_holders(local, 0, nullptr);
}

// Runs on the selected partition's holder; true when the id is one of them.
bool partition_operation(da_command& c) {
    const uint64_t v = c.argument;
    switch (c.id) {
        case DAC_SET_ACTIVE:
        case DAC_DELETE_PARTITION:
        case DAC_SET_HIDDEN:
        case DAC_SET_DRIVE_LETTER:
        case DAC_SET_VOLUME_LABEL:
        case DAC_SET_PARTITION_TYPE:
        case DAC_MOVE_TABLE_ENTRY:
        case DAC_BEGIN_EDIT_FIRST:
        case DAC_BEGIN_EDIT_FIRST + 1:
        case DAC_BEGIN_FS_EDIT:
        case DAC_BEGIN_FS_EDIT_RESET:
        case DAC_START_MRG:
        case DAC_START_SPLIT:
            break;
        default:
            return false;
    }
    if (c.id == DAC_SET_VOLUME_LABEL && v != 0 && da_edit_take_label(pointer<const uint8_t>(v)))
        return true;
    holder* h = changeable_holder();
    if (h == nullptr)
        return true;
    const auto value = static_cast<uint32_t>(v);
    switch (c.id) {
        case DAC_SET_ACTIVE:
            da_set_active(*h);
            break;
        case DAC_DELETE_PARTITION:
            da_delete_partition(*h);
            break;
        case DAC_SET_HIDDEN:
            if (value > 2)
                da_set_last_error(kDaUnknownId);
            else
                da_set_hidden(*h, value);
            break;
        case DAC_SET_DRIVE_LETTER:
            da_set_drive_letter(*h, value);
            break;
        case DAC_SET_VOLUME_LABEL:
            da_set_volume_label(*h, pointer<const uint8_t>(v));
            break;
        case DAC_SET_PARTITION_TYPE:
            if (value > 0xFF)
                da_set_last_error(kDaUnknownId);
            else
                da_set_partition_type(*h, value);
            break;
        case DAC_MOVE_TABLE_ENTRY:
            if (value > 3)
                da_set_last_error(kDaUnknownId);
            else
                da_move_table_entry(*h, value);
            break;
        case DAC_BEGIN_EDIT_FIRST:
        case DAC_BEGIN_EDIT_FIRST + 1:
            c.journal_id = da_edit_command(c.id, false);
            break;
        case DAC_BEGIN_FS_EDIT:
        case DAC_BEGIN_FS_EDIT_RESET: {
            c.journal_id = da_edit_command(c.id, c.id == 9);
            if (c.journal_id == 96)
                c.journal_argument = da_manager().fs_options.BlockSize;
            break;
        }
        case DAC_START_MRG:
            c.result = da_merge_create(value);
            break;
        case DAC_START_SPLIT:
            c.result = da_split_create(v);
            break;
        default:
            break;
    }
    return true;
}

bool disk_operation(da_command& c) {
    switch (c.id) {
        case DAC_SET_DISK_ATTRIBUTE:
        case DAC_COPY_DISK:
        case DAC_TAKE_DISK_GEOMETRY:
        case DAC_COPY_MBR:
        case DAC_COPY_BOOT_CODE:
        case DAC_CLEAR_DISK:
            break;
        default:
            return false;
    }
    stddisk* disk = changeable_disk();
    if (disk == nullptr)
        return true;
    const auto value = static_cast<uint32_t>(c.argument);
    switch (c.id) {
        case DAC_SET_DISK_ATTRIBUTE:
            if (value > 0xFF)
                da_set_last_error(kDaUnknownId);
            else
                da_set_disk_attribute(*disk, value);
            break;
        case DAC_COPY_DISK:
            da_copy_disk(*disk, value);
            break;
        case DAC_TAKE_DISK_GEOMETRY:
            da_take_disk_geometry(*disk, value);
            break;
        case DAC_COPY_MBR:
        case DAC_COPY_BOOT_CODE:
            da_copy_boot_track(*disk, value, c.id == DAC_COPY_BOOT_CODE);
            break;
        case DAC_CLEAR_DISK:
            da_clear_disk(*disk, value);
            break;
        default:
            break;
    }
    return true;
}

// Commands that need no selection of their own, or check it in their entry point.
bool manager_operation(da_command& c) {
    da_operation_manager& m = da_manager();
    const uint64_t v = c.argument;
    switch (c.id) {
        case DAC_BEGIN_EDIT_LAST:
            c.journal_id = da_edit_command(DAC_BEGIN_EDIT_LAST, false);
            return true;
        case DAC_END_EDIT:
            da_edit_end();
            return true;
        case DAC_RUN_ARCHIVE:
        case DAC_RUN_ARCHIVE_NOW:
            if (da_selected_computer() == nullptr)
                da_set_last_error(kDaNoComputer);
            else
                da_run_archive(c.id == DAC_RUN_ARCHIVE_NOW);
            return true;
        case DAC_CLEAR_CHANGE_MARKS:
            for (da_computer* computer = da_first_computer(); computer != nullptr;
                 computer = da_next_computer(computer)) {
                for (stddisk* d = computer->first_disk(); d != nullptr; d = d->next_disk()) {
                    for (holder* h = d->holders().first(); h != nullptr; h = h->next_holder)
                        h->set_modified(false);
                }
            }
            return true;
        case DAC_APPLY_FILE_REPLACEMENTS:
            da_apply_replacements();
            return true;
        case DAC_REREAD_TABLES:
            if (m.execute != 0) {
                da_rescan_holders();
                release_all_volumes(kReleaseAll);
                da_reread_partition_tables();
            }
            return true;
        case DAC_RESCAN_ALL_FS:
            da_rescan_file_systems(false, 0);
            return true;
        case DAC_QUEUE_FILE_REPLACEMENT_FIRST:
        case DAC_QUEUE_FILE_REPLACEMENT_LAST:
            da_queue_replacement_text(c.id == DAC_QUEUE_FILE_REPLACEMENT_LAST,
                                      pointer<const char16_t>(v));
            return true;
        case DAC_MRG_PARAM_FIRST:
            da_merge_set_options(pointer<const void>(v));
            return true;
        case DAC_MRG_PARAM_FIRST + 1:
            da_merge_add_path(pointer<const char16_t>(v));
            return true;
        case DAC_MRG_PARAM_LAST:
            c.result = da_merge_run(pointer<void>(v));
            return true;
        case DAC_SPLIT_PARAM_FIRST:
        case DAC_SPLIT_PARAM_LAST:
            da_split_add_path(pointer<const char16_t>(v), c.id == DAC_SPLIT_PARAM_LAST);
            return true;
        case DAC_SPLIT_PARAM_2_FIRST:
            da_split_set_options(pointer<const void>(v));
            return true;
        case DAC_SPLIT_PARAM_2_FIRST + 1:
            da_split_set_ratio(v);
            return true;
        case DAC_SPLIT_PARAM_2_LAST:
            c.result = da_split_run(pointer<void>(v));
            return true;
        case DAC_UI_OPERATION:
            if (holder_or_error() != nullptr)
                da_ui_operation(pointer<void>(v));
            return true;
        case DAC_WIPE:
            da_wipe(static_cast<uint32_t>(v));
            return true;
        case DAC_SET_PROGRESS_TOTAL:
            da_set_progress_total(static_cast<uint32_t>(v));
            return true;
        case DAC_REMOVE_COMPUTER:
            remove_selected_computer();
            return true;
        case DAC_VOLUME_TYPE_OF_DIRECTORY: {
            // 0x8E for a logical-volume set, 0xFD for a RAID set, else the scheme code of the
            // disk the volume's first extent lies on.
            std::unique_ptr<holder_extent[]> extents;
            uint32_t count = 0;
            uint32_t kind = 0;
            if (!da_volume_extents_of_directory(pointer<rio_dir>(v), &extents, &count, &kind))
                da_set_last_error(kDaNoObject);
            else
                c.result = kind;
            return true;
        }
        default:
            return false;
    }
}

// The holder's stored words and the commands on its file system and volume.
bool holder_value(da_command& c) {
    const uint64_t v = c.argument;
    const auto value = static_cast<uint32_t>(v);
    switch (c.id) {
        case DAC_REFRESH_FS_INFO: {
            holder* h = holder_or_error();
            virt_fs* fs = h != nullptr ? fs_or_error(h) : nullptr;
            if (fs == nullptr)
                return true;
            Common::Error error = fs->update_fs_info(0, nullptr);
            da_manager().error_record = error;
            if (!error.IsEmpty())
                da_set_last_error(kDaRefreshFailed);
            return true;
        }
        case DAC_RESCAN_PARTITION_FS:
            if (holder* h = holder_or_error())
                da_rescan_file_systems(true, h->id());
            return true;
        case DAC_MARK_PARTITION_CHANGED: {
            holder* h = holder_or_error();
            if (h == nullptr)
                return true;
            if (h->disk() == nullptr) {
                da_set_last_error(kDaNoObject);
                return true;
            }
            h->set_modified(true);
            return true;
        }
        case DAC_RESET_FS_STATE: {
            virt_fs* fs = fs_or_error(holder_or_error());
            if (fs != nullptr) {
                fs->flag_c = fs->flag_b;
                fs->flag_b = 0;
                fs->params.error = Common::Error();
                // Files may have been written on the volume behind the layer's back (a split
                // or merge moves them through the file drivers): the next refresh analyses it
                // again instead of trusting the figures taken before.
                if (da_manager().execute != 0) {
                    fs->params.valid = 0;
                    if (fs->fs_record != nullptr)
                        fs->fs_record->params.valid = 0;
                }
            }
            return true;
        }
        case DAC_SET_FS_FLAGS:
            if (virt_fs* fs = fs_or_error(holder_or_error()))
                fs->extra_word = value;
            return true;
        case DAC_SET_VOLUME_MODE: {
            holder* h = holder_or_error();
            if (h == nullptr)
                return true;
            if (h->volume() == nullptr) {
                da_set_last_error(kDaNoObject);
                return true;
            }
            // False when the mode cannot be applied now: the handler keeps it, and applies it when
            // its open state is known
            (void)h->volume()->set_open_mode(v != 0 ? 1 : 0);
            return true;
        }
        case DAC_SET_HOLDER_VALUE_131:
            if (holder* h = holder_or_error())
                h->set_tag(value);
            return true;
        case DAC_TAKE_VOLUME: {
            holder* h = holder_or_error();
            if (h == nullptr)
                return true;
            if (v == 0) {
                unlock_partition_volume(*h, kTakeForOperation);
                return true;
            }
            c.result = da_lock_partition_volume(*h, v == 1 ? kTakeForOperation : kCheckOnly, false)
                           ? 1
                           : 0;
            return true;
        }
        case DAC_HOLDER_SET_152:
        case DAC_HOLDER_SET_162:
            (void)holder_or_error();  // stored by holder kinds other than partitions only
            return true;
        default:
            return false;
    }
}

bool disk_value(da_command& c) {
    switch (c.id) {
        case DAC_CHECK_DISK_FS:
        case DAC_SET_DISK_VALUE_52:
        case DAC_SET_DISK_VALUE_128:
        case DAC_SET_ASSIGNED_BIOS:
        case DAC_USE_ASSIGNED_BIOS:
        case DAC_SET_ASSIGNED_VALID:
        case DAC_TAKE_DISK_VOLUMES:
        case DAC_TAKE_PARTITION_VOLUMES:
        case DAC_SET_DISK_FLAG_145:
        case DAC_SET_DISK_VALUE_147:
        case DAC_TAKE_DISK_TABLE_VOLUME:
            break;
        default:
            return false;
    }
    stddisk* disk = selected_disk_or_error();
    if (disk == nullptr)
        return true;
    const uint64_t v = c.argument;
    const auto value = static_cast<uint32_t>(v);
    const bool flag = v != 0;
    switch (c.id) {
        case DAC_CHECK_DISK_FS:
            c.result = da_check_disk_file_systems(*disk, flag) ? 1 : 0;
            return true;
        case DAC_SET_DISK_VALUE_52:
            disk->set_caller_pointer(pointer<void>(v));
            return true;
        case DAC_SET_DISK_VALUE_128:
            disk->set_caller_word(value);
            return true;
        case DAC_SET_ASSIGNED_BIOS: {
            const uint8_t before = disk->effective_bios_number();
            disk->set_assigned_bios_number(static_cast<uint8_t>(value));
            disk->set_assigned_bios_visible(true);
            if (disk->use_assigned_bios() && before != disk->effective_bios_number())
                refresh_computer_of(*disk);
            return true;
        }
        case DAC_USE_ASSIGNED_BIOS: {
            const uint8_t before = disk->effective_bios_number();
            disk->set_use_assigned_bios(flag);
            if (before != disk->effective_bios_number())
                refresh_computer_of(*disk);
            return true;
        }
        case DAC_SET_ASSIGNED_VALID:
            disk->set_assigned_bios_visible(flag);
            if (disk->use_assigned_bios())
                refresh_computer_of(*disk);
            return true;
        case DAC_TAKE_DISK_VOLUMES:
            if (!flag) {
                unlock_disk_volumes(*disk, kTakeForOperation, 0);
                return true;
            }
            c.result = lock_disk_volumes(*disk, kTakeForOperation, nullptr, false, 0) ? 1 : 0;
            return true;
        case DAC_TAKE_PARTITION_VOLUMES: {
            holder* h = holder_or_error();
            if (h == nullptr)
                return true;
            if (!flag) {
                unlock_partition_volume(*h, kTakeForOperation);
                return true;
            }
            c.result = da_lock_partition_volume(*h, kTakeForOperation, false) ? 1 : 0;
            return true;
        }
        case DAC_SET_DISK_FLAG_145:
            disk->set_aux_flag(static_cast<uint8_t>(flag ? 1 : 0));
            da_rescan_file_systems(false, 0);
            return true;
        case DAC_SET_DISK_VALUE_147:
            disk->set_aux_word(value);
            return true;
        case DAC_TAKE_DISK_TABLE_VOLUME:
            if (!flag) {
                unlock_root_volume(*disk, kTakeForOperation);
                return true;
            }
            c.result = lock_root_volume(*disk, kTakeForOperation) ? 1 : 0;
            return true;
        default:
            return true;
    }
}

}  // namespace

bool da_operation_command(da_command& c) {
    return partition_operation(c) || disk_operation(c) || manager_operation(c) || holder_value(c) ||
           disk_value(c);
}
