#include "common/semaphore.h"

#include <cerrno>
#include <ctime>

#include "common/event.h"

namespace Common {

Semaphore::Semaphore(unsigned startCount) noexcept {
    sem_init(&semaphore_, 0, startCount);
}

Semaphore::~Semaphore() {
    sem_destroy(&semaphore_);
}

void Semaphore::Post() noexcept {
    sem_post(&semaphore_);
}

void Semaphore::PostMany(int count) noexcept {
    for (int i = 0; i < count; ++i) {
        sem_post(&semaphore_);
    }
}

void Semaphore::Wait() noexcept {
    while (sem_wait(&semaphore_) != 0 && errno == EINTR) {
    }
}

bool Semaphore::WaitTimeout(long milliseconds) noexcept {
    timespec deadline = DeadlineAfter(milliseconds);
    for (;;) {
        if (sem_clockwait(&semaphore_, CLOCK_MONOTONIC, &deadline) == 0) {
            return true;
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

}  // namespace Common
