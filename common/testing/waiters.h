// Test support for blocking calls: a SIGUSR1 handler that interrupts them, and a group of
// threads each running one waiting call. Header-only, so that the tests of every library can
// use it.
#pragma once

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace Common::Testing {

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
inline void Interrupt(std::thread& thread) {
    int before = gInterrupts.load();
    pthread_kill(thread.native_handle(), SIGUSR1);
    for (int i = 0; i < 1000 && gInterrupts.load() == before; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Runs `count` waiting calls on threads of their own; counts those that returned and those
// released (the call returned true).
class Waiters {
public:
    template <typename Wait>
    Waiters(int count, Wait wait) {
        for (int i = 0; i < count; ++i) {
            threads_.emplace_back([this, wait] {
                if (wait()) {
                    ++released_;
                }
                ++returned_;
            });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let them all block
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
    // Waits a little for the count of released waiters to settle.
    int ReleasedAfterAWhile() const {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return released_;
    }
    std::thread& Thread(int index) { return threads_[index]; }
    // Sends SIGUSR1 to every waiter `times` times, 10 ms apart.
    void Interrupt(int times) {
        for (int i = 0; i < times; ++i) {
            for (auto& thread : threads_) {
                pthread_kill(thread.native_handle(), SIGUSR1);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

private:
    std::vector<std::thread> threads_;
    std::atomic<int> released_{0};
    std::atomic<int> returned_{0};
};

}  // namespace Common::Testing
