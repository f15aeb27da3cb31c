#include "products/oss/restore/da_boot_restore.h"

#include "disk_admin/api/da_commands.h"
#include "products/oss/helpers/oss_trace.h"
#include "products/oss/restore/boot_restore.h"
#include "products/oss/restore/guarded_step.h"
#include "products/oss/workspace/da1_workspace.h"

namespace {

// The layer's ids the run saves, sets and restores.
enum : uint32_t {
    kIdComputer = 41,
    kIdDisk = 49,
    kIdFindInterior = 58,
    kIdPop = 74,
    kIdPush = 75,
    kIdBegin = 99,
    kIdDiscardRedo = 139,
    kIdLettering = 167,
    kIdNumbering = 170,
    kIdTmp = 175,
};

void set(uint32_t id, uint64_t value) {
    (void)da_set_value(id, value);
}

}  // namespace

da_api_boot_restore_impl::da_api_boot_restore_impl() : restore_(oss::boot_restore::create()) {}

da_api_boot_restore_impl::~da_api_boot_restore_impl() = default;

void da_api_boot_restore_impl::before_execute() {
    set(kIdPush, kIdTmp);
    set(kIdTmp, 1);
    for (uint32_t id : {kIdComputer, kIdDisk, kIdBegin, kIdNumbering, kIdLettering})
        set(kIdPush, id);
    set(kIdDiscardRedo, 0);
    // The model shows the disks as they are while the repair records them; the pending result
    // comes back afterwards, whatever the recording did.
    da_undo_redo(false, true, 0);
    set(kIdTmp, 1);
    oss::guarded_step("Collecting boot info", [&] {
        auto workspace = oss::oss_da1_workspace();
        restore_->collect_info(*workspace);
    });
    da_undo_redo(true, true, 0);
    set(kIdTmp, 1);
    // The partition comes back by its place: the undo and redo rebuilt its holder.
    set(kIdPop, kIdLettering);
    set(kIdPop, kIdNumbering);
    set(kIdPop, kIdFindInterior);
    set(kIdPop, kIdDisk);
    set(kIdPop, kIdComputer);
    set(kIdPop, kIdTmp);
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
