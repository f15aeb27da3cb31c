#include <cerrno>

#include "processor/thread/semaphore.h"

namespace Processor {

Semaphore* Semaphore::Create(int initialCount) {
    return new SemaphoreUnx(initialCount);
}

SemaphoreUnx::SemaphoreUnx(int initialCount) {
    sem_init(&semaphore_, 0, initialCount > 0 ? static_cast<unsigned>(initialCount) : 0);
}

SemaphoreUnx::~SemaphoreUnx() {
    sem_destroy(&semaphore_);
}

void SemaphoreUnx::Post() {
    sem_post(&semaphore_);
}

void SemaphoreUnx::Wait() {
    while (sem_wait(&semaphore_) != 0 && errno == EINTR) {
    }
}

bool SemaphoreUnx::TryWait() {
    for (;;) {
        if (sem_trywait(&semaphore_) == 0) {
            return true;
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

}  // namespace Processor
