/*
 * Finds or makes the mutex by double-checked locking: an atomic load serves the common case, and a
 * spin lock makes callers that saw null take turns and look again.
 */
#include "processor/gc/lazy_mutex.h"

#include <sched.h>

namespace Processor::GC {

Common::Mutex& LazyMutex::Get() {
    Common::Mutex* mutex = mutex_.load(std::memory_order_acquire);
    if (mutex != nullptr) {
        return *mutex;
    }
    int expected = 0;
    while (!spin_.compare_exchange_weak(expected, 1, std::memory_order_acquire)) {
        expected = 0;
        sched_yield();
    }
    // Also unlocks when new throws, so a later call can retry.
    struct SpinRelease {
        std::atomic<int>& spin;
        ~SpinRelease() { spin.fetch_sub(1, std::memory_order_release); }
    } release{spin_};
    mutex = mutex_.load(std::memory_order_acquire);
    if (mutex == nullptr) {
        mutex = new Common::Mutex;
        mutex_.store(mutex, std::memory_order_release);
    }
    return *mutex;
}

}  // namespace Processor::GC
