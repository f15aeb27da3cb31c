#include "disk_admin/api/da_life_cycle.h"

#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_state.h"
#include "disk_admin/computer/change_notification.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/computer_update.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/computer/holder_rescan.h"
#include "disk_admin/computer/local_computer_access.h"
#include "disk_admin/disk/da_lock.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/fs/fs_codes.h"
#include "disk_admin/fs/fs_records.h"
#include "disk_admin/fs/rescan_file_systems.h"
#include "disk_admin/fs/virt_fs.h"
#include "disk_admin/holder/holder_ids.h"
#include "disk_admin/ops/da_journal.h"
#include "disk_admin/ops/da_save_stack.h"
#include "disk_admin/ops/op_records.h"
#include "disk_admin/volume/volume_locks.h"
#include "fdisk/ver2/content_service.h"

namespace {

constexpr uint32_t kReleaseAll = 7;
constexpr uint32_t kVolumeModeReopen = 2;

void clear_pending_lists() {
    da_journal_clear();
    da_operation_records().clear();
    da_api_state().model_rebuilt = 0;
    da_save_stack_clear();
}

void set_model_only_from_flags() {
    da_manager().model_only = (da_api_state().flags & kDaInitReal) == 0 ? 1 : 0;
}

// Deletes the records of a disk that went away, and the disk itself.
void delete_gone_disk(stddisk* disk) {
    da_volumes().delete_of_disk(disk);
    da_forget_disk_records(*disk);
    delete disk;  // its holders clear the references to them as they go
}

// Deletes the holders of the volume pseudo-disk that have lost their volume handler.
void drop_orphan_volumes(da_computer& computer) {
    stddisk* volumes = computer.volume_disk();
    if (volumes == nullptr)
        return;
    for (holder* h = volumes->holders().first(); h != nullptr;) {
        holder* next = h->next_holder;
        if (h->volume() == nullptr) {
            if (virt_fs* fs = holder_fs(*h); fs != nullptr && fs->fs_record != nullptr)
                da_volumes().delete_record(fs->fs_record);
            da_forget_holder_records(*h);
            h->set_user_data(nullptr);
            volumes->holders().unlink(h);
            delete h;
        }
        h = next;
    }
}

}  // namespace

Common::Error da_register_fs_processors() {
    Common::Error result = Fdisk::RunRegisterProcessors();
    set_da_fs_codes_enabled(true);
    return result;
}

Common::Error da_register_more_fs_processors() {
    return Fdisk::RunRegisterMoreProcessors();
}

void da_init(uint32_t flags) {
    da_state& state = da_api_state();
    const bool first = state.initialized == 0;
    if (first) {
        state.options = da_option_record();
        state.fs_capable_fat32 = 1;
        state.fs_capable_ntfs = 1;
        // Registering again where the processor is registered already fails harmlessly; without it,
        // A partition with no file system gets no content jobs, which their own calls report
        (void)Fdisk::RunRegisterNoFsProcessor();
        da_lock(kDaLockCreate);
    }
    da_manager().model_only = (flags & kDaInitReal) == 0 ? 1 : 0;
    if ((flags & kDaInitNoLocal) == 0)
        // A local computer that cannot be made is made again on the next call that needs it, which
        // answers null then
        (void)da_get_local_computer(flags);

    if (!first) {
        if (flags != state.flags) {
            bool accepted = true;
            for (da_computer* c = da_first_computer(); c != nullptr; c = da_next_computer(c))
                accepted = c->probe(flags) && accepted;
            if (accepted)
                state.flags = flags;
        }
        da_rescan();
        return;
    }
    state.flags = flags;
    da_restore_free_letters();
    da_save_id_counter();
    da_rescan_file_systems(false, 0);
    da_manager().reset(false, 0, false);
    state.initialized = 1;
}

bool da_is_initialized() {
    return da_api_state().initialized != 0;
}

uint32_t da_init_flags() {
    return da_api_state().flags;
}

void da_rescan() {
    da_suspend_notifications(true);
    clear_pending_lists();
    da_revert_tables();
    da_save_free_letters();
    da_restore_id_counter();
    da_rescan_file_systems(false, 0);
    for (da_computer* c = da_first_computer(); c != nullptr; c = da_next_computer(c))
        set_volume_modes(*c, kVolumeModeReopen);
    release_all_volumes(kReleaseAll);
    da_manager().reset(false, 0, false);
    set_model_only_from_flags();
    da_volumes().delete_unbound();
    da_suspend_notifications(false);
}

uint32_t da_update_after_changes() {
    uint32_t result = 0;
    {
        const da_lock_scope lock;
        if (da_notification_depth() > 0 || !da_take_changes_pending())
            return 0;
        for (da_computer* c = da_first_computer(); c != nullptr; c = da_next_computer(c)) {
            result |= update(c, da_api_state().flags);
            for (stddisk* disk = c->first_disk(); disk != nullptr;) {
                stddisk* next = disk->next_disk();
                if ((disk->state_flags() & stddisk::kStateGone) != 0)
                    delete_gone_disk(disk);
                disk = next;
            }
            std::list<change_record>& records = c->change_records();
            for (const change_record& r : records) {
                if (r.disk != nullptr &&
                    da_volumes().delete_overlapping(r.disk, r.first, r.count) != 0)
                    result |= kUpdateVolumesChanged;
            }
            records.clear();
            drop_orphan_volumes(*c);
        }
    }
    if ((result & kUpdateVolumesChanged) == 0) {
        da_rescan_file_systems(false, 0);
        return result;
    }
    const bool journal_was_empty = da_journal_first() == nullptr;
    da_rescan();
    if (journal_was_empty)
        result = (result & ~kUpdateVolumesChanged) | kUpdateDisksChanged;
    return result;
}

void da_shutdown() {
    da_disable_notifications();
    clear_pending_lists();
    release_all_volumes(kReleaseAll);
    da_restore_id_counter();
    da_volumes().clear();
    da_destroy_computers();
    da_lock(kDaLockDestroy);
    da_api_state().initialized = 0;
}
