// Processor::SemaphoreUnx: the semaphore implementation over the lower layers' process-private
// counting semaphore.
#pragma once

#include "common/semaphore.h"
#include "processor/thread/semaphore.h"

namespace Processor {

class SemaphoreUnx final : public Semaphore {
public:
    explicit SemaphoreUnx(int initialCount)
        : semaphore_(initialCount > 0 ? static_cast<unsigned>(initialCount) : 0) {}

    void Post() override { semaphore_.Post(); }
    void Wait() override { semaphore_.Wait(); }
    // A wait whose deadline has passed already: it takes the count only when it is there.
    [[nodiscard]] bool TryWait() override { return semaphore_.WaitTimeout(0); }

    // Threads now waiting; for tests and diagnostics.
    [[nodiscard]] int Waiters() const noexcept { return semaphore_.Waiters(); }

private:
    Common::Semaphore semaphore_;
};

}  // namespace Processor
