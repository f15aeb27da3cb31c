// Common::Semaphore: a process-private counting semaphore.
#pragma once

#include <semaphore.h>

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
    // True when the count was taken before the time ran out.
    [[nodiscard]] bool WaitTimeout(long milliseconds) noexcept;
    [[nodiscard]] bool TimedWait(long milliseconds) noexcept { return WaitTimeout(milliseconds); }

private:
    sem_t semaphore_;
};

}  // namespace Common
