// The commands that hand work to the operation manager, and the stored words of holders and
// disks. Each checks the selection it needs first: no holder 7, no disk 3, a disk that cannot be
// changed 22; then the operation's entry point does the work (da_operation_entries.h).
#include "disk_admin/api/da_command_groups.h"
#include "disk_admin/api/da_journal.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_property_groups.h"
#include "disk_admin/api/da_property_support.h"
#include "disk_admin/api/da_state.h"
#include "disk_admin/callbacks/da_progress.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/disk/disk_walk.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/fs/fs_records.h"
#include "disk_admin/fs/rescan_file_systems.h"
#include "disk_admin/fs/virt_fs.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/holder/holder_lookups.h"
#include "disk_admin/ops/da_operation_entries.h"
#include "disk_admin/ops/da_single_step.h"
#include "disk_admin/volume/vol_handler.h"
#include "disk_admin/volume/volume_locks.h"
#include "disk_admin/walker/refresh_holders.h"
#include "disk_admin/walker/table_trees.h"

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
        case 2:
        case 13:
        case 59:
        case 64:
        case 62:
        case 87:
        case 93:
        case 10:
        case 11:
        case 8:
        case 9:
        case 65:
        case 78:
            break;
        default:
            return false;
    }
    if (c.id == 62 && v != 0 && da_edit_take_label(pointer<const uint8_t>(v)))
        return true;
    holder* h = changeable_holder();
    if (h == nullptr)
        return true;
    const auto value = static_cast<uint32_t>(v);
    switch (c.id) {
        case 2:
            da_set_active(*h);
            break;
        case 13:
            da_delete_partition(*h);
            break;
        case 59:
            if (value > 2)
                da_set_last_error(kDaUnknownId);
            else
                da_set_hidden(*h, value);
            break;
        case 64:
            da_set_drive_letter(*h, value);
            break;
        case 62:
            da_set_volume_label(*h, pointer<const uint8_t>(v));
            break;
        case 87:
            if (value > 0xFF)
                da_set_last_error(kDaUnknownId);
            else
                da_set_partition_type(*h, value);
            break;
        case 93:
            if (value > 3)
                da_set_last_error(kDaUnknownId);
            else
                da_move_table_entry(*h, value);
            break;
        case 10:
        case 11:
            c.journal_id = da_edit_command(c.id, false);
            break;
        case 8:
        case 9: {
            c.journal_id = da_edit_command(c.id, c.id == 9);
            if (c.journal_id == 96)
                c.journal_argument = da_manager().fs_options.BlockSize;
            break;
        }
        case 65:
            c.result = da_merge_create(value);
            break;
        case 78:
            c.result = da_split_create(v);
            break;
        default:
            break;
    }
    return true;
}

bool disk_operation(da_command& c) {
    switch (c.id) {
        case 63:
        case 44:
        case 45:
        case 46:
        case 47:
        case 40:
            break;
        default:
            return false;
    }
    stddisk* disk = changeable_disk();
    if (disk == nullptr)
        return true;
    const auto value = static_cast<uint32_t>(c.argument);
    switch (c.id) {
        case 63:
            if (value > 0xFF)
                da_set_last_error(kDaUnknownId);
            else
                da_set_disk_attribute(*disk, value);
            break;
        case 44:
            da_copy_disk(*disk, value);
            break;
        case 45:
            da_take_disk_geometry(*disk, value);
            break;
        case 46:
        case 47:
            da_copy_boot_track(*disk, value, c.id == 47);
            break;
        case 40:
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
        case 12:
            c.journal_id = da_edit_command(12, false);
            return true;
        case 16:
            da_edit_end();
            return true;
        case 3:
        case 23:
            if (da_selected_computer() == nullptr)
                da_set_last_error(kDaNoComputer);
            else
                da_run_archive(c.id == 23);
            return true;
        case 5:
            for (da_computer* computer = da_first_computer(); computer != nullptr;
                 computer = da_next_computer(computer)) {
                for (stddisk* d = computer->first_disk(); d != nullptr; d = d->next_disk()) {
                    for (holder* h = d->holders().first(); h != nullptr; h = h->next_holder)
                        h->set_modified(false);
                }
            }
            return true;
        case 15:
            da_apply_replacements();
            return true;
        case 21:
            if (m.execute != 0) {
                da_rescan_holders();
                release_all_volumes(kReleaseAll);
                da_reread_partition_tables();
            }
            return true;
        case 25:
            da_rescan_file_systems(false, 0);
            return true;
        case 55:
        case 56:
            da_queue_replacement_text(c.id == 56, pointer<const char16_t>(v));
            return true;
        case 66:
            da_merge_set_options(pointer<const void>(v));
            return true;
        case 67:
            da_merge_add_path(pointer<const char16_t>(v));
            return true;
        case 68:
            c.result = da_merge_run(pointer<void>(v));
            return true;
        case 76:
        case 77:
            da_split_add_path(pointer<const char16_t>(v), c.id == 77);
            return true;
        case 79:
            da_split_set_options(pointer<const void>(v));
            return true;
        case 80:
            da_split_set_ratio(v);
            return true;
        case 81:
            c.result = da_split_run(pointer<void>(v));
            return true;
        case 89:
            if (holder_or_error() != nullptr)
                da_ui_operation(pointer<void>(v));
            return true;
        case 91:
            da_wipe(static_cast<uint32_t>(v));
            return true;
        case 159:
            da_set_progress_total(static_cast<uint32_t>(v));
            return true;
        case 27:
            remove_selected_computer();
            return true;
        case 178: {
            holder* h = holder_from_source(pointer<rio_dir>(v));
            if (h == nullptr)
                da_set_last_error(kDaNoObject);
            else
                c.result = h->type();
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
        case 26: {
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
        case 29:
            if (holder* h = holder_or_error())
                da_rescan_file_systems(true, h->id());
            return true;
        case 30: {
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
        case 32: {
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
        case 88:
            if (virt_fs* fs = fs_or_error(holder_or_error()))
                fs->extra_word = value;
            return true;
        case 90: {
            holder* h = holder_or_error();
            if (h == nullptr)
                return true;
            if (h->volume() == nullptr) {
                da_set_last_error(kDaNoObject);
                return true;
            }
            (void)h->volume()->set_open_mode(v != 0 ? 1 : 0);
            return true;
        }
        case 131:
            if (holder* h = holder_or_error())
                h->set_tag(value);
            return true;
        case 149: {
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
        case 152:
        case 162:
            (void)holder_or_error();  // stored by holder kinds other than partitions only
            return true;
        default:
            return false;
    }
}

bool disk_value(da_command& c) {
    switch (c.id) {
        case 28:
        case 52:
        case 128:
        case 140:
        case 141:
        case 142:
        case 143:
        case 144:
        case 145:
        case 147:
        case 151:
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
        case 28:
            c.result = da_check_disk_file_systems(*disk, flag) ? 1 : 0;
            return true;
        case 52:
            disk->set_caller_pointer(pointer<void>(v));
            return true;
        case 128:
            disk->set_caller_word(value);
            return true;
        case 140: {
            const uint8_t before = disk->effective_bios_number();
            disk->set_assigned_bios_number(static_cast<uint8_t>(value));
            disk->set_assigned_bios_visible(true);
            if (disk->use_assigned_bios() && before != disk->effective_bios_number())
                refresh_computer_of(*disk);
            return true;
        }
        case 141: {
            const uint8_t before = disk->effective_bios_number();
            disk->set_use_assigned_bios(flag);
            if (before != disk->effective_bios_number())
                refresh_computer_of(*disk);
            return true;
        }
        case 142:
            disk->set_assigned_bios_visible(flag);
            if (disk->use_assigned_bios())
                refresh_computer_of(*disk);
            return true;
        case 143:
            if (!flag) {
                unlock_disk_volumes(*disk, kTakeForOperation, 0);
                return true;
            }
            c.result = lock_disk_volumes(*disk, kTakeForOperation, nullptr, false, 0) ? 1 : 0;
            return true;
        case 144: {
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
        case 145:
            disk->set_aux_flag(static_cast<uint8_t>(flag ? 1 : 0));
            da_rescan_file_systems(false, 0);
            return true;
        case 147:
            disk->set_aux_word(value);
            return true;
        case 151:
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
