// Common::Event: a manual- or automatic-reset event. An automatic-reset event lets one waiter
// through per Set and clears itself; a manual-reset event stays signalled until Reset.
#pragma once

#include <pthread.h>

#include <atomic>

namespace Common {

class Event {
public:
    explicit Event(bool manualReset = false, bool signalled = false) noexcept;
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Signals the event; an event that is signalled already wakes nobody.
    void Set() noexcept;
    void Reset() noexcept;
    // A signalled event is cleared. Otherwise the waiters present now are released without
    // leaving the event signalled: all of them for a manual-reset event, the one that has
    // waited longest for an automatic-reset event.
    void Pulse() noexcept;
    // Like Pulse, but releases every present waiter whatever the reset mode.
    void PulseAll() noexcept;

    // Waits until the event is signalled or a pulse releases this waiter. Interrupted and
    // spurious wake-ups wait again.
    void Wait() noexcept;
    // The same with a time limit; false when the time ran out first.
    [[nodiscard]] bool WaitTimeout(long milliseconds) noexcept;

    // Threads inside Wait or WaitTimeout that have not returned yet. A thread counts from the
    // moment it is queued for a Set or a pulse, so a caller that sees it counted may signal and
    // knows the signal reaches it. For tests and diagnostics.
    [[nodiscard]] int Waiters() const noexcept { return waiting_.load(std::memory_order_acquire); }

private:
    struct Waiter;
    // deadline null: no time limit.
    bool WaitUntil(const struct timespec* deadline) noexcept;
    void Release(bool all) noexcept;

    pthread_mutex_t mutex_;
    pthread_cond_t condition_;
    bool manualReset_;
    bool signalled_;
    // Waiters in arrival order, so that a pulse can release exactly those present.
    Waiter* first_ = nullptr;
    Waiter* last_ = nullptr;
    std::atomic<int> waiting_{0};  // changed under the mutex
};

// The absolute monotonic time `milliseconds` from now, for timed waits.
struct timespec DeadlineAfter(long milliseconds) noexcept;

}  // namespace Common
