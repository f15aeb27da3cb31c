// Common::Mutex: the runtime's recursive mutex (the owning thread may lock it again and must
// unlock it as often). Common::MutexLock locks one for the length of a scope. The mutex_* handle
// functions give C-style access to a heap-allocated mutex.
#pragma once

#include <pthread.h>

namespace Common {

class Mutex {
public:
    Mutex() noexcept = default;
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock() noexcept;
    void Unlock() noexcept;
    // True when the mutex was acquired (or is already held by the calling thread).
    [[nodiscard]] bool TryLock() noexcept;

    pthread_mutex_t* NativeHandle() noexcept { return &mutex_; }

private:
    pthread_mutex_t mutex_ = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
};

// Locks a mutex in its constructor and unlocks it in its destructor. A null pointer is allowed
// and does nothing.
class MutexLock {
public:
    explicit MutexLock(Mutex* mutex) noexcept : mutex_(mutex) {
        if (mutex_ != nullptr) {
            mutex_->Lock();
        }
    }
    explicit MutexLock(Mutex& mutex) noexcept : MutexLock(&mutex) {}
    ~MutexLock() {
        if (mutex_ != nullptr) {
            mutex_->Unlock();
        }
    }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex* mutex_;
};

}  // namespace Common

// Handle functions over a heap-allocated Common::Mutex.
// mutex_create allocates and initialises one (null when memory is short); mutex_destroy
// destroys it and frees its memory.
Common::Mutex* mutex_create() noexcept;
void mutex_lock(Common::Mutex* mutex) noexcept;
void mutex_unlock(Common::Mutex* mutex) noexcept;
void mutex_destroy(Common::Mutex* mutex) noexcept;
