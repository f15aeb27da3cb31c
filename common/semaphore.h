// Common::Semaphore: a process-private counting semaphore.
#pragma once

#include <semaphore.h>

#include <atomic>

namespace Common {

class Semaphore {
public:
    explicit Semaphore(unsigned startCount = 0) noexcept;
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void Post() noexcept;
    // Posts `count` times; nothing for 0 or less.
    void PostMany(int count) noexcept;
    // Waits until the count can be taken; interrupted waits wait again.
    void Wait() noexcept;
    // Like Wait, but first polls the count for a few microseconds: for hand-overs between two
    // busy threads, where the post usually comes before a sleeping waiter could be woken.
    void SpinThenWait() noexcept;
    // True when the count was taken before the time ran out.
    [[nodiscard]] bool WaitTimeout(long milliseconds) noexcept;
    [[nodiscard]] bool TimedWait(long milliseconds) noexcept { return WaitTimeout(milliseconds); }

    // Threads inside Wait or WaitTimeout that have not returned yet; a post made while a thread
    // is counted reaches it unless another waiter takes it first. For tests and diagnostics.
    [[nodiscard]] int Waiters() const noexcept { return waiting_.load(std::memory_order_acquire); }

private:
    sem_t semaphore_;
    std::atomic<int> waiting_{0};
};

}  // namespace Common
