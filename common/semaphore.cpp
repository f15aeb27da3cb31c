/*
 * Wraps a POSIX semaphore and counts in waiting_ the threads that are inside a wait. Each kind of
 * wait raises that count before it touches the semaphore and lowers it on the way out, whether it
 * took a post or ran out of time.
 */
#include "common/semaphore.h"

#include <cerrno>
#include <ctime>

#include "common/event.h"

namespace Common {

Semaphore::Semaphore(unsigned startCount) noexcept {
    sem_init(&semaphore_, 0, startCount);
}

Semaphore::~Semaphore() {
    sem_destroy(&semaphore_);
}

void Semaphore::Post() noexcept {
    sem_post(&semaphore_);
}

void Semaphore::PostMany(int count) noexcept {
    for (int i = 0; i < count; ++i) {
        sem_post(&semaphore_);
    }
}

void Semaphore::Wait() noexcept {
    waiting_.fetch_add(1, std::memory_order_release);
    // A signal handler can end sem_wait with EINTR and no post taken; without the loop the caller
    // would go on as if it had one.
    while (sem_wait(&semaphore_) != 0 && errno == EINTR) {
    }
    waiting_.fetch_sub(1, std::memory_order_release);
}

void Semaphore::SpinThenWait() noexcept {
    // About 20 microseconds of polling: long enough to span the other side's read or
    // write of one buffer, short enough not to matter when the post is far off.
    constexpr int kPolls = 500;
    waiting_.fetch_add(1, std::memory_order_release);
    for (int i = 0; i < kPolls; ++i) {
        if (sem_trywait(&semaphore_) == 0) {
            waiting_.fetch_sub(1, std::memory_order_release);
            return;
        }
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    while (sem_wait(&semaphore_) != 0 && errno == EINTR) {
    }
    waiting_.fetch_sub(1, std::memory_order_release);
}

bool Semaphore::WaitTimeout(long milliseconds) noexcept {
    // The deadline is computed once, so waits restarted after a signal do not extend the total
    // time.
    timespec deadline = DeadlineAfter(milliseconds);
    waiting_.fetch_add(1, std::memory_order_release);
    bool taken = false;
    for (;;) {
        if (sem_clockwait(&semaphore_, CLOCK_MONOTONIC, &deadline) == 0) {
            taken = true;
            break;
        }
        // Running out of time leaves the loop here with taken still false.
        if (errno != EINTR) {
            break;
        }
    }
    waiting_.fetch_sub(1, std::memory_order_release);
    return taken;
}

}  // namespace Common
