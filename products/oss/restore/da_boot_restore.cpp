#include "products/oss/restore/da_boot_restore.h"

#include "disk_admin/api/da_commands.h"
#include "disk_admin/types/da_ids.h"
#include "products/oss/helpers/oss_trace.h"
#include "products/oss/restore/boot_restore.h"
#include "products/oss/restore/guarded_step.h"
#include "products/oss/workspace/da1_workspace.h"

namespace {

void set(uint32_t id, uint64_t value) {
    (void)da_set_value(id, value);
}

}  // namespace

da_api_boot_restore_impl::da_api_boot_restore_impl() : restore_(oss::boot_restore::create()) {}

da_api_boot_restore_impl::~da_api_boot_restore_impl() = default;

void da_api_boot_restore_impl::before_execute() {
    set(da::DAC_SAVE, da::DAV_MODEL_ONLY);
    set(da::DAC_MODEL_ONLY, 1);
    for (uint32_t id : {da::DAV_COMPUTER_ID, da::DAV_DISK_ID, da::DAV_PART_START,
                        da::DAV_OPTION_INDEX_2, da::DAV_OPTION_INDEX})
        set(da::DAC_SAVE, id);
    set(da::DAC_REBUILD, 0);
    // The model shows the disks as they are while the repair records them; the pending result
    // comes back afterwards, whatever the recording did.
    da_undo_redo(false, true, 0);
    set(da::DAC_MODEL_ONLY, 1);
    oss::guarded_step("Collecting boot info", [&] {
        auto workspace = oss::oss_da1_workspace();
        restore_->collect_info(*workspace);
    });
    da_undo_redo(true, true, 0);
    set(da::DAC_MODEL_ONLY, 1);
    // The partition comes back by its place: the undo and redo rebuilt its holder.
    set(da::DAC_RESTORE, da::DAC_SET_OPTION_INDEX);
    set(da::DAC_RESTORE, da::DAC_SET_OPTION_INDEX_2);
    set(da::DAC_RESTORE, da::DAC_SELECT_PARTITION_BY_INDEX);
    set(da::DAC_RESTORE, da::DAC_SELECT_DISK);
    set(da::DAC_RESTORE, da::DAC_SELECT_COMPUTER);
    set(da::DAC_RESTORE, da::DAC_MODEL_ONLY);
}

void da_api_boot_restore_impl::after_execute() {
    oss::guarded_step("Boot repair", [&] {
        auto workspace = oss::oss_da1_workspace();
        restore_->restore_boot(*workspace);
    });
}

void da_apply_with_boot_restore() {
    da_api_boot_restore_impl restore;
    da_execute(&restore);
}
