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
    waiting_.fetch_add(1, std::memory_order_release);
    while (sem_wait(&semaphore_) != 0 && errno == EINTR) {
    }
    waiting_.fetch_sub(1, std::memory_order_release);
}

bool Semaphore::WaitTimeout(long milliseconds) noexcept {
    timespec deadline = DeadlineAfter(milliseconds);
    waiting_.fetch_add(1, std::memory_order_release);
    bool taken = false;
    for (;;) {
        if (sem_clockwait(&semaphore_, CLOCK_MONOTONIC, &deadline) == 0) {
            taken = true;
            break;
        }
        if (errno != EINTR) {
            break;
        }
    }
    waiting_.fetch_sub(1, std::memory_order_release);
    return taken;
}

}  // namespace Common
