/*
 * Grants the lock by editing linked lists of hold records under guard_; a thread sleeps only after
 * letting guard_ go. The front record of holders_ tells whether the lock is free, shared or
 * exclusive. Readers blocked by a writer park their records in pendingReaders_, and Unlock moves
 * these into holders_ before waking the readers, so they wake already holding the lock. A woken
 * writer owns nothing yet and has to check the list again.
 */
#include "common/rwlock.h"

#include <cstdlib>

namespace Common {

ReadWriteLock::ReadWriteLock() noexcept = default;

ReadWriteLock::~ReadWriteLock() {
    FreeList(freeHolds_);
    // Holds still in place are the callers' error; their records go all the same.
    FreeList(holders_);
    FreeList(pendingReaders_);
}

void ReadWriteLock::FreeList(Hold* list) noexcept {
    while (list != nullptr) {
        Hold* next = list->next;
        std::free(list);
        list = next;
    }
}

// Needs guard_ held, since it takes from freeHolds_. Released records are reused, so malloc runs
// only when that list is empty.
ReadWriteLock::Hold* ReadWriteLock::NewHold(pthread_t thread, int count) noexcept {
    Hold* hold = freeHolds_;
    if (hold != nullptr) {
        freeHolds_ = hold->next;
    } else {
        hold = static_cast<Hold*>(std::malloc(sizeof(Hold)));
        if (hold == nullptr) {
            std::abort();  // a lock that cannot record its holder cannot keep its promise
        }
    }
    hold->next = nullptr;
    hold->thread = thread;
    hold->count = count;
    return hold;
}

void ReadWriteLock::FreeHold(Hold* hold) noexcept {
    hold->next = freeHolds_;
    freeHolds_ = hold;
}

void ReadWriteLock::LockShared() noexcept {
    pthread_t self = pthread_self();
    guard_.Lock();
    if (holders_ == nullptr || holders_->count == 0) {
        Hold* hold = NewHold(self, 0);
        hold->next = holders_;
        holders_ = hold;
        guard_.Unlock();
        return;
    }
    if (pthread_equal(holders_->thread, self)) {
        ++holders_->count;  // inside one's own exclusive hold: one more exclusive level
        guard_.Unlock();
        return;
    }
    // Another thread writes: wait until Unlock moves this record into the holders.
    Hold* hold = NewHold(self, 0);
    hold->next = pendingReaders_;
    pendingReaders_ = hold;
    // The record is listed and counted before guard_ is released, so an Unlock that runs before
    // the Wait below still finds it and sets the event.
    ++pendingCount_;
    queued_.fetch_add(1, std::memory_order_release);
    guard_.Unlock();
    readerWake_.Wait();
}

void ReadWriteLock::LockExclusive() noexcept {
    pthread_t self = pthread_self();
    guard_.Lock();
    if (holders_ == nullptr) {
        holders_ = NewHold(self, 1);
        // Makes readers that arrive from now on sleep. No admitted reader can still be inside
        // Wait, because its record would be in holders_.
        readerWake_.Reset();
        guard_.Unlock();
        return;
    }
    if (holders_->count > 0 && pthread_equal(holders_->thread, self)) {
        ++holders_->count;
        guard_.Unlock();
        return;
    }
    // Set this thread's shared holds aside (in their order) until no one else holds the lock.
    Hold* aside = nullptr;
    Hold** asideEnd = &aside;
    // While this thread sleeps, its shared holds are out of holders_, so another writer can be
    // granted meanwhile. Thus two readers that both upgrade do not block each other: A sets its
    // hold aside and waits for B, then B finds the list empty and goes first.
    for (;;) {
        for (Hold** link = &holders_; *link != nullptr;) {
            Hold* hold = *link;
            if (pthread_equal(hold->thread, self)) {
                *link = hold->next;
                hold->next = nullptr;
                *asideEnd = hold;
                asideEnd = &hold->next;
            } else {
                link = &hold->next;
            }
        }
        if (holders_ == nullptr) {
            Hold* hold = NewHold(self, 1);
            // Two shared holds under a new exclusive one give the counts 1, 0, 0, which three
            // Unlock calls take off from the front.
            hold->next = aside;
            holders_ = hold;
            readerWake_.Reset();
            guard_.Unlock();
            return;
        }
        ++writerWaits_;
        queued_.fetch_add(1, std::memory_order_release);
        guard_.Unlock();
        writerWake_.Wait();
        // The post grants nothing: a reader may have entered since, or others may still hold the
        // lock, so the list is checked again.
        guard_.Lock();
    }
}

void ReadWriteLock::Unlock() noexcept {
    pthread_t self = pthread_self();
    guard_.Lock();
    if (holders_ != nullptr && pthread_equal(holders_->thread, self)) {
        if (holders_->count > 1) {
            --holders_->count;  // a recursive exclusive hold stays
            guard_.Unlock();
            return;
        }
        Hold* hold = holders_;
        holders_ = hold->next;
        FreeHold(hold);
    } else {
        for (Hold** link = &holders_; *link != nullptr; link = &(*link)->next) {
            if (pthread_equal((*link)->thread, self)) {
                Hold* hold = *link;
                *link = hold->next;
                FreeHold(hold);
                break;
            }
        }
    }
    // Writers stay asleep when readers are admitted here; the later Unlock calls of those readers
    // wake them.
    if (pendingReaders_ != nullptr) {
        // Admit every waiting reader.
        Hold** end = &holders_;
        while (*end != nullptr) {
            end = &(*end)->next;
        }
        *end = pendingReaders_;
        pendingReaders_ = nullptr;
        queued_.fetch_sub(pendingCount_, std::memory_order_release);
        pendingCount_ = 0;
        readerWake_.Set();
    } else if (writerWaits_ > 0) {
        --writerWaits_;
        queued_.fetch_sub(1, std::memory_order_release);
        writerWake_.Post();
    }
    guard_.Unlock();
}

}  // namespace Common
