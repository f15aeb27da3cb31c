// Common::ReadWriteLock: many readers or one writer, both kinds of hold recursive per thread.
// A thread holding the lock exclusively may take it shared as well (counted as one more
// exclusive level); a thread holding it shared may ask for exclusive access, which it gets
// once the other readers have left. Readers are admitted while the lock is free or shared,
// even while writers wait.
#pragma once

#include <pthread.h>

#include <atomic>

#include "common/event.h"
#include "common/mutex.h"
#include "common/semaphore.h"

namespace Common {

class ReadWriteLock {
public:
    ReadWriteLock() noexcept;
    ~ReadWriteLock();
    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;

    void LockShared() noexcept;
    void LockExclusive() noexcept;
    // Releases the calling thread's most recent hold.
    void Unlock() noexcept;

    // Threads queued for the lock: readers not yet admitted and writers not yet woken (a woken
    // writer that finds the lock still held queues again). For tests and diagnostics.
    [[nodiscard]] int Waiters() const noexcept { return queued_.load(std::memory_order_acquire); }

private:
    // count 0: a shared hold; n > 0: an exclusive hold taken n times.
    struct Hold {
        Hold* next;
        pthread_t thread;
        int count;
    };

    Hold* NewHold(pthread_t thread, int count) noexcept;
    void FreeHold(Hold* hold) noexcept;
    static void FreeList(Hold* list) noexcept;

    int writerWaits_ = 0;
    int pendingCount_ = 0;        // records in pendingReaders_
    std::atomic<int> queued_{0};  // writerWaits_ + pendingCount_, readable without the guard
    Hold* pendingReaders_ = nullptr;
    // The first record decides the state: none free, count 0 shared, count > 0 exclusive
    // (then the records behind it are the same thread's earlier shared holds).
    Hold* holders_ = nullptr;
    Hold* freeHolds_ = nullptr;
    Semaphore writerWake_{0};
    Event readerWake_{true, false};
    Mutex guard_;
};

// Scoped holds: acquire in the constructor, release in the destructor.
class SharedLock {
public:
    explicit SharedLock(ReadWriteLock& lock) noexcept : lock_(lock) { lock_.LockShared(); }
    ~SharedLock() { lock_.Unlock(); }
    SharedLock(const SharedLock&) = delete;
    SharedLock& operator=(const SharedLock&) = delete;

private:
    ReadWriteLock& lock_;
};

class ExclusiveLock {
public:
    explicit ExclusiveLock(ReadWriteLock& lock) noexcept : lock_(lock) { lock_.LockExclusive(); }
    ~ExclusiveLock() { lock_.Unlock(); }
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

private:
    ReadWriteLock& lock_;
};

}  // namespace Common
