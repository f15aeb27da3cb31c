// Test support for blocking calls: waiting for a state another thread reaches, a SIGUSR1 handler
// that interrupts blocking calls, and a group of threads each running one waiting call.
// Header-only, so that the tests of every library can use it.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace Common::Testing {

// How long a test waits for a state that another thread reaches in a moment: generous enough for
// a loaded machine under the sanitizers, short enough that a fault fails the test instead of
// hanging it.
inline constexpr std::chrono::milliseconds kPatience{20000};

// Polls `condition` until it holds or `limit` has passed; returns whether it held.
template <typename Condition>
[[nodiscard]] bool Eventually(Condition condition, std::chrono::milliseconds limit = kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return condition();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

// Whether a signal's handler runs while its thread is blocked in a wait. ThreadSanitizer may hold
// a signal for a thread that is blocked (always in calls it does not intercept, such as the
// semaphore's timed wait on the monotonic clock) until the wait has returned.
#if defined(__SANITIZE_THREAD__)
#define CORVALEN_TESTING_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CORVALEN_TESTING_TSAN 1
#endif
#endif
#ifdef CORVALEN_TESTING_TSAN
inline constexpr bool kHandlerRunsInTheWait = false;
#else
inline constexpr bool kHandlerRunsInTheWait = true;
#endif

// How many SIGUSR1 signals the handler of InterruptingSignal has taken.
inline std::atomic<int> gInterrupts{0};

// Installs a SIGUSR1 handler without SA_RESTART, so that blocking calls see EINTR.
class InterruptingSignal {
public:
    InterruptingSignal() {
        struct sigaction action {};
        action.sa_handler = [](int) { ++gInterrupts; };
        sigemptyset(&action.sa_mask);
        sigaction(SIGUSR1, &action, &saved_);
    }
    ~InterruptingSignal() { sigaction(SIGUSR1, &saved_, nullptr); }
    InterruptingSignal(const InterruptingSignal&) = delete;
    InterruptingSignal& operator=(const InterruptingSignal&) = delete;

private:
    struct sigaction saved_ {};
};

// Sends SIGUSR1 to a thread and waits until the handler has run, so that signals sent in a row
// are not merged into one while the machine is busy.
// False (with a failure recorded) when the handler did not run.
inline bool Interrupt(std::thread& thread) {
    const int before = gInterrupts.load();
    if (pthread_kill(thread.native_handle(), SIGUSR1) != 0) {
        ADD_FAILURE() << "the thread to interrupt has ended";
        return false;
    }
    const bool ran = Eventually([&] { return gInterrupts.load() != before; });
    EXPECT_TRUE(ran) << "the signal handler did not run";
    return ran;
}

// Runs `count` waiting calls on threads of their own; counts those that returned and those
// released (the call returned true). The constructor returns once the mechanism counts every
// thread as waiting, so whatever the test does next reaches threads that are in their wait.
class Waiters {
public:
    // `waiting()` is the number of threads the mechanism counts as waiting.
    template <typename Wait, typename Waiting>
    Waiters(int count, Wait wait, Waiting waiting) {
        for (int i = 0; i < count; ++i) {
            threads_.emplace_back([this, wait] {
                if (wait()) {
                    ++released_;
                }
                ++returned_;
            });
        }
        EXPECT_TRUE(Eventually([&] { return waiting() >= count; }))
            << waiting() << " of " << count << " threads reached the wait";
    }
    ~Waiters() { Join(); }
    Waiters(const Waiters&) = delete;
    Waiters& operator=(const Waiters&) = delete;

    void Join() {
        for (auto& thread : threads_) {
            if (thread.joinable()) {
                thread.join();
            }
        }
    }
    int Released() const { return released_; }
    int Returned() const { return returned_; }
    // Waits until at least `count` waiters were released; returns how many were.
    int ReleasedWhenAtLeast(int count) const {
        (void)Eventually([&] { return released_.load() >= count; });
        return released_;
    }
    std::thread& Thread(int index) { return threads_[index]; }
    // Interrupts every waiter `times` times, each time waiting until its handler has run. Stops
    // (with a failure recorded) once a waiter has returned: the signal ended its wait. Where
    // handlers may not run in the wait (kHandlerRunsInTheWait) the signals are only sent, 10 ms
    // apart.
    void Interrupt(int times) {
        for (int i = 0; i < times; ++i) {
            for (auto& thread : threads_) {
                if (returned_.load() != 0) {
                    ADD_FAILURE() << "a signal ended a wait";
                    return;
                }
                if (!kHandlerRunsInTheWait) {
                    pthread_kill(thread.native_handle(), SIGUSR1);
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                } else if (!Testing::Interrupt(thread)) {
                    return;
                }
            }
        }
    }

private:
    std::vector<std::thread> threads_;
    std::atomic<int> released_{0};
    std::atomic<int> returned_{0};
};

}  // namespace Common::Testing
