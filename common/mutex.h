// Common::Mutex: the runtime's recursive mutex (the owning thread may lock it again and must
// unlock it as often). Common::MutexLock locks one for the length of a scope. The mutex_* handle
// functions give C-style access to a heap-allocated mutex.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

namespace Common {

// A plain (not recursive) pthread mutex, with the owning thread and its depth kept beside it:
// a thread that holds the mutex only counts its further locks, and others wait on the plain
// mutex, whose uncontended lock and unlock are cheaper than a recursive one's. The owner is read
// by other threads only to see that it is not theirs.
class Mutex {
public:
    Mutex() noexcept = default;
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock() noexcept {
        const uintptr_t self = Self();
        if (owner_.load(std::memory_order_relaxed) == self) {
            ++depth_;
            return;
        }
        pthread_mutex_lock(&mutex_);
        owner_.store(self, std::memory_order_relaxed);
        depth_ = 1;
    }
    void Unlock() noexcept {
        if (--depth_ == 0) {
            owner_.store(0, std::memory_order_relaxed);
            pthread_mutex_unlock(&mutex_);
        }
    }
    // True when the mutex was acquired (or is already held by the calling thread).
    [[nodiscard]] bool TryLock() noexcept {
        const uintptr_t self = Self();
        if (owner_.load(std::memory_order_relaxed) == self) {
            ++depth_;
            return true;
        }
        if (pthread_mutex_trylock(&mutex_) != 0) {
            return false;
        }
        owner_.store(self, std::memory_order_relaxed);
        depth_ = 1;
        return true;
    }

private:
    // A value of its own for each live thread, never 0: the address of a thread-local byte.
    static uintptr_t Self() noexcept { return reinterpret_cast<uintptr_t>(&tThreadTag); }

    static constinit thread_local char tThreadTag;

    pthread_mutex_t mutex_ = PTHREAD_MUTEX_INITIALIZER;
    std::atomic<uintptr_t> owner_{0};
    // Written and read only by the owner.
    uint32_t depth_ = 0;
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
