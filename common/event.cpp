/*
 * Builds the event from a mutex, a condition variable and a queue of waiters in order of arrival.
 * A thread gets through in one of two ways: it finds the signalled flag set, or a pulse marks its
 * own queue entry as released. Set leaves the flag for whoever sees it, while a pulse picks
 * entries from the front of the queue and leaves no signal behind. The flag, the queue and the
 * entries change only under the mutex.
 */
#include "common/event.h"

#include <cerrno>
#include <ctime>

namespace Common {

// Lives on the stack of the waiting thread, inside WaitUntil, so it must be out of the queue
// before that call returns.
struct Event::Waiter {
    Waiter* next = nullptr;
    bool released = false;
};

timespec DeadlineAfter(long milliseconds) noexcept {
    // The monotonic clock: setting the time of day must not stretch or cut short a wait.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (milliseconds < 0) {
        milliseconds = 0;
    }
    now.tv_sec += milliseconds / 1000;
    now.tv_nsec += (milliseconds % 1000) * 1000000L;
    // One carry is enough, as both parts are below a second. For example, 10.7 s plus 1500 ms
    // gives 11 s and 1200000000 ns, which becomes 12.2 s.
    if (now.tv_nsec >= 1000000000L) {
        now.tv_sec += 1;
        now.tv_nsec -= 1000000000L;
    }
    return now;
}

Event::Event(bool manualReset, bool signalled) noexcept
    : manualReset_(manualReset), signalled_(signalled) {
    pthread_mutexattr_t mutexAttributes;
    pthread_mutexattr_init(&mutexAttributes);
    pthread_mutexattr_settype(&mutexAttributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex_, &mutexAttributes);
    pthread_mutexattr_destroy(&mutexAttributes);
    pthread_condattr_t conditionAttributes;
    pthread_condattr_init(&conditionAttributes);
    // Must be the clock that DeadlineAfter reads, or the deadlines would be measured against a
    // different time.
    pthread_condattr_setclock(&conditionAttributes, CLOCK_MONOTONIC);
    pthread_cond_init(&condition_, &conditionAttributes);
    pthread_condattr_destroy(&conditionAttributes);
}

Event::~Event() {
    pthread_cond_destroy(&condition_);
    pthread_mutex_destroy(&mutex_);
}

void Event::Set() noexcept {
    pthread_mutex_lock(&mutex_);
    if (!signalled_) {
        signalled_ = true;
        // Waiters of an automatic-reset event compete for the one signal; the first to see
        // it takes it, the others wait on.
        if (manualReset_) {
            pthread_cond_broadcast(&condition_);
        } else {
            pthread_cond_signal(&condition_);
        }
    }
    pthread_mutex_unlock(&mutex_);
}

void Event::Reset() noexcept {
    pthread_mutex_lock(&mutex_);
    signalled_ = false;
    pthread_mutex_unlock(&mutex_);
}

void Event::Release(bool all) noexcept {
    pthread_mutex_lock(&mutex_);
    if (signalled_) {
        signalled_ = false;
    } else if (first_ != nullptr) {
        do {
            Waiter* waiter = first_;
            first_ = waiter->next;
            waiter->released = true;
        } while (all && first_ != nullptr);
        // Without this, the next waiter would be linked behind an entry whose stack frame may be
        // gone.
        if (first_ == nullptr) {
            last_ = nullptr;
        }
        // Wakes all threads even when one is released, because a single signal could wake the
        // wrong thread, which would sleep again while the released one slept on.
        pthread_cond_broadcast(&condition_);
    }
    pthread_mutex_unlock(&mutex_);
}

void Event::Pulse() noexcept {
    Release(manualReset_);
}

void Event::PulseAll() noexcept {
    Release(true);
}

bool Event::WaitUntil(const timespec* deadline) noexcept {
    pthread_mutex_lock(&mutex_);
    bool result = true;
    if (!signalled_) {
        Waiter self;
        if (last_ != nullptr) {
            last_->next = &self;
        } else {
            first_ = &self;
        }
        last_ = &self;
        waiting_.fetch_add(1, std::memory_order_release);
        while (!signalled_ && !self.released) {
            int status = deadline != nullptr
                             ? pthread_cond_timedwait(&condition_, &mutex_, deadline)
                             : pthread_cond_wait(&condition_, &mutex_);
            // The flags are checked again so that a signal or pulse arriving together with the
            // time-out still counts as success.
            if (status != 0 && status != EINTR && !signalled_ && !self.released) {
                break;  // time-out (or a broken condition): give up
            }
        }
        // A pulse has already taken released entries out of the queue.
        if (!self.released) {
            // Still queued: unlink this waiter.
            Waiter* previous = nullptr;
            for (Waiter* w = first_; w != nullptr; previous = w, w = w->next) {
                if (w == &self) {
                    (previous != nullptr ? previous->next : first_) = self.next;
                    if (last_ == &self) {
                        last_ = previous;
                    }
                    break;
                }
            }
        }
        result = signalled_ || self.released;
        // A waiter that a pulse released leaves the signal for another thread, so one wait never
        // uses up both.
        if (!self.released && signalled_ && !manualReset_) {
            signalled_ = false;
        }
        waiting_.fetch_sub(1, std::memory_order_release);
    } else if (!manualReset_) {
        signalled_ = false;
    }
    pthread_mutex_unlock(&mutex_);
    return result;
}

void Event::Wait() noexcept {
    (void)WaitUntil(nullptr);  // without a deadline the wait cannot time out
}

bool Event::WaitTimeout(long milliseconds) noexcept {
    timespec deadline = DeadlineAfter(milliseconds);
    return WaitUntil(&deadline);
}

}  // namespace Common
