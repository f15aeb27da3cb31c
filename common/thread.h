// Common::Thread: a shared record for a thread started by the lower layers. The record lives
// until both the creator's reference and the running thread's reference are gone. Threads are
// started with every signal blocked.
#pragma once

#include <pthread.h>
#include <signal.h>

#include <cstdint>

namespace Common {

class Thread {
public:
    using Routine = void (*)(void* data);

    // Starts `routine(data)` on a new thread. Null when the thread could not be created (the
    // routine then never runs).
    [[nodiscard]] static Thread* Create(Routine routine, void* data) noexcept;
    // True when the thread has finished within `milliseconds`.
    [[nodiscard]] static bool WaitFor(Thread* thread, long milliseconds) noexcept;
    static void Join(Thread* thread) noexcept;
    // Ends the thread when it has not finished: another thread cancels and joins it; the
    // thread itself marks itself finished and exits. Not noexcept: ending a thread unwinds
    // its stack.
    // The routine runs with asynchronous cancellation: a cancelled thread stops between any two
    // instructions, in the middle of a lock, a wait or an allocation. Terminate from another
    // thread is therefore only for a thread that holds none of the runtime's locks (mutexes,
    // events, semaphores, the allocator's), such as one spinning in a computation of its own;
    // never for a thread that runs runtime code. The runtime's listener and collector threads
    // are not started here and refuse cancellation.
    static void Terminate(Thread* thread);
    // Lets go of the creator's reference; a thread that was not joined is detached.
    static void Release(Thread* thread) noexcept;

    [[nodiscard]] static pthread_t GetId(const Thread* thread) noexcept;
    [[nodiscard]] static pthread_t CurrentId() noexcept;

    // Priority levels within the thread's scheduling policy: 0 the minimum, 1 the mean of
    // minimum and maximum, 2 the maximum. Other levels keep the current priority.
    static void SetPriority(pthread_t id, int level) noexcept;
    // 0 at or below the minimum, 2 at or above the maximum, else 1 (also when unreadable).
    [[nodiscard]] static int GetPriority(pthread_t id) noexcept;
    static void SetCurrentPriority(int level) noexcept;
    [[nodiscard]] static int GetCurrentPriority() noexcept;

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

private:
    struct Start;
    Thread() noexcept;
    ~Thread();
    static void* Entry(void* start);
    static void Drop(Thread* thread) noexcept;

    pthread_t id_{};
    pthread_mutex_t mutex_;  // recursive, as every runtime mutex
    pthread_cond_t condition_;
    int32_t references_ = 1;  // changed atomically
    bool finished_ = false;
    bool joined_ = false;
    bool detached_ = false;
};

// Runs `create` (which starts a thread) with every signal blocked in the calling thread, so
// that the new thread inherits a full mask; the caller's mask is restored afterwards.
template <typename Create>
int CreateWithSignalsBlocked(Create create) {
    sigset_t all;
    sigset_t saved;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &saved);
    int result = create();
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    return result;
}

}  // namespace Common
