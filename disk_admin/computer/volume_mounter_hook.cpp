/*
 * Holds the current mounter in one file-local slot, so replacing it affects every later lookup.
 */
#include "disk_admin/computer/volume_mounter_hook.h"

#include "platform/hook_slot.h"

namespace {
Platform::HookSlot<volume_mounter_hook*> g_current;
}  // namespace

volume_mounter_hook* current_volume_mounter() {
    return g_current.Get();
}

volume_mounter_hook* set_current_volume_mounter(volume_mounter_hook* hook) {
    return g_current.Set(hook);
}
