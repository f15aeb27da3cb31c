/*
 * Makes the local computer on first demand through a replaceable maker and installs it: the shared
 * pointer first, then registration, then the first update.
 */
#include "disk_admin/computer/local_computer_access.h"

#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/computer_update.h"
#include "disk_admin/computer/da_computer.h"
#include "disk_admin/computer/local_computer.h"
#include "disk_admin/disk/da_lock.h"
#include "platform/hook_slot.h"

namespace {
Platform::HookSlot<da_local_computer_maker> g_maker(&make_local_computer);
}  // namespace

da_local_computer_maker da_set_local_computer_maker(da_local_computer_maker maker) {
    return g_maker.Set(maker);
}

da_computer* da_get_local_computer(uint32_t flags) {
    if (da_computer* local = da_local_computer())
        return local;
    // The maker is read once, so the null test and the call use the same function even if another
    // thread installs a different one meanwhile.
    const da_local_computer_maker maker = g_maker.Get();
    if (maker == nullptr)
        return nullptr;
    da_computer* computer = maker(flags);
    if (computer != nullptr)
        da_set_local_computer(computer, flags);
    return computer;
}

void da_set_local_computer(da_computer* computer, uint32_t flags) {
    if (computer == nullptr)
        return;
    {
        // The change listener looks the local computer up under the DA lock.
        const da_lock_scope lock;
        set_local_computer_pointer(computer);
    }
    register_computer(computer);
    // Both marks must precede the update, which then treats disks and volumes as changed.
    computer->mark_disks_changed();
    computer->mark_volumes_changed();
    (void)update(computer, flags);
}

bool is_local_computer(const da_computer* computer) {
    // Without the null test, a null argument would match while no local computer is installed.
    return computer != nullptr && computer == da_local_computer();
}
