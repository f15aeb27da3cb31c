#include "common/mutex.h"

#include <new>

namespace Common {

Mutex::~Mutex() {
    pthread_mutex_destroy(&mutex_);
}

void Mutex::Lock() noexcept {
    pthread_mutex_lock(&mutex_);
}

void Mutex::Unlock() noexcept {
    pthread_mutex_unlock(&mutex_);
}

bool Mutex::TryLock() noexcept {
    return pthread_mutex_trylock(&mutex_) == 0;
}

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
