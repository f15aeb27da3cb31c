#include "disk_admin/computer/volume_mounter_hook.h"

#include <atomic>

namespace {
std::atomic<volume_mounter_hook*> g_current{nullptr};
}  // namespace

volume_mounter_hook* current_volume_mounter() {
    return g_current.load(std::memory_order_acquire);
}

volume_mounter_hook* set_current_volume_mounter(volume_mounter_hook* hook) {
    return g_current.exchange(hook, std::memory_order_acq_rel);
}
