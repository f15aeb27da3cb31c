/*
 * Implements the handle functions by forwarding to Common::Mutex, with null handles ignored, and
 * defines the thread-local byte behind owner detection.
 */
#include "common/mutex.h"

#include <new>

namespace Common {

Mutex::~Mutex() {
    pthread_mutex_destroy(&mutex_);
}

// Only the address matters, as it differs between live threads; the value is not used.
constinit thread_local char Mutex::tThreadTag = 0;

}  // namespace Common

Common::Mutex* mutex_create() noexcept {
    return new (std::nothrow) Common::Mutex();
}

void mutex_lock(Common::Mutex* mutex) noexcept {
    if (mutex != nullptr) {
        mutex->Lock();
    }
}

void mutex_unlock(Common::Mutex* mutex) noexcept {
    if (mutex != nullptr) {
        mutex->Unlock();
    }
}

void mutex_destroy(Common::Mutex* mutex) noexcept {
    delete mutex;
}
