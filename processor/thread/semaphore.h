// Processor::Semaphore: the runtime's counting semaphore, made by Create; SemaphoreUnx is its
// implementation.
#pragma once

namespace Processor {

class Semaphore {
public:
    // A new semaphore with the given count (negative counts start at 0); the caller deletes it.
    [[nodiscard]] static Semaphore* Create(int initialCount);

    virtual ~Semaphore() = default;

    virtual void Post() = 0;
    // Waits until the count can be taken; interrupted waits wait again.
    virtual void Wait() = 0;
    // Takes the count when that needs no waiting.
    [[nodiscard]] virtual bool TryWait() = 0;

protected:
    Semaphore() = default;
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;
};

}  // namespace Processor
