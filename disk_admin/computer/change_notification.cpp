/*
 * One counter decides whether a change calls the disks-changed callback at once (0) or only sets a
 * deferred flag (disabled or suspended). Calls that can bring the counter to 0 end in flush, which
 * sends one notification however many changes were deferred.
 */
#include "disk_admin/computer/change_notification.h"

#include <atomic>

#include "disk_admin/callbacks/da_callbacks.h"
#include "disk_admin/disk/da_lock.h"

namespace {

// Changed only by the thread that runs the layer; read also by the threads that report changes.
std::atomic<int32_t> g_suspend_counter{-1};
// Set from any thread under the DA lock.
bool g_deferred = false;
std::atomic<bool> g_changes_pending{false};

void flush() {
    if (g_suspend_counter != 0)
        return;
    bool deferred = false;
    {
        // The flag is taken and cleared under the lock, but the callback runs after this scope has
        // released it.
        const da_lock_scope lock;
        deferred = g_deferred;
        g_deferred = false;
    }
    if (deferred)
        da_notify_disks_changed();
}

}  // namespace

void da_notify_changed() {
    if (g_suspend_counter == 0) {
        da_notify_disks_changed();
        return;
    }
    const da_lock_scope lock;
    g_deferred = true;
}

void da_suspend_notifications(bool on) {
    // Without this check a suspension would raise -1 to 0 and so enable notifications.
    if (g_suspend_counter < 0)
        return;
    if (on) {
        ++g_suspend_counter;
        return;
    }
    // A surplus resume stays at 0; going to -1 would disable notifications.
    if (g_suspend_counter.load() > 0)
        g_suspend_counter.fetch_sub(1);
    flush();
}

void da_enable_notifications(bool on) {
    if (g_suspend_counter >= 0) {
        da_suspend_notifications(!on);
        return;
    }
    g_suspend_counter.store(on ? 0 : -1);
    flush();
}

void da_disable_notifications() {
    g_suspend_counter.store(-1);
}

int32_t da_notification_depth() {
    return g_suspend_counter.load();
}

void da_set_changes_pending() {
    g_changes_pending.store(true, std::memory_order_release);
}

bool da_take_changes_pending() {
    return g_changes_pending.exchange(false, std::memory_order_acq_rel);
}
