/*
 * Runs one process-wide mutex through numbered operations, creating it on first use and allowing
 * it to be destroyed and created again.
 */
#include "disk_admin/disk/da_lock.h"

#include <atomic>
#include <mutex>

#include "common/mutex.h"

namespace {

std::atomic<Common::Mutex*> g_lock{nullptr};
// Serialises the creation and destruction of the lock itself.
std::mutex g_lifetime;

Common::Mutex* existing_or_new() {
    if (Common::Mutex* lock = g_lock.load(std::memory_order_acquire))
        return lock;
    const std::lock_guard<std::mutex> guard(g_lifetime);
    // Checked again under the guard, since another thread may have created the lock after the
    // first look.
    Common::Mutex* lock = g_lock.load(std::memory_order_relaxed);
    if (lock == nullptr) {
        lock = new Common::Mutex;
        g_lock.store(lock, std::memory_order_release);
    }
    return lock;
}

}  // namespace

void da_lock(uint32_t op) {
    switch (op) {
        case kDaLockCreate:
            (void)existing_or_new();
            return;
        // No thread may hold the lock or be waiting for it at this point, because the mutex object
        // itself is deleted.
        case kDaLockDestroy: {
            const std::lock_guard<std::mutex> guard(g_lifetime);
            delete g_lock.exchange(nullptr, std::memory_order_acq_rel);
            return;
        }
        case kDaLockLock:
            existing_or_new()->Lock();
            return;
        case kDaLockUnlock:
            // Unlocking never creates the lock; when there is none, nothing happens.
            if (Common::Mutex* lock = g_lock.load(std::memory_order_acquire))
                lock->Unlock();
            return;
        default:
            return;
    }
}
