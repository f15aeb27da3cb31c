#include "graphics/event/gr_wake_up.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>

namespace {

struct WakeUps {
    std::mutex mutex;
    uint32_t pending = 0;
    bool flag = false;
};

WakeUps& State() {
    static WakeUps state;
    return state;
}

// Read by the signal handler; -1 while the display is closed.
std::atomic<int> gCounter{-1};
static_assert(std::atomic<int>::is_always_lock_free);
// Set by a signal handler's wake-up; taken by the next wait.
std::atomic<bool> gSignalPosted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void Bump(int counter) {
    if (counter < 0) {
        return;
    }
    const uint64_t one = 1;
    ssize_t written = 0;
    do {
        written = ::write(counter, &one, sizeof one);
    } while (written < 0 && errno == EINTR);
}

void Drain(int counter) {
    uint64_t value = 0;
    while (counter >= 0 && ::read(counter, &value, sizeof value) > 0) {
    }
}

// Waits for the counter to be bumped, until the deadline: the poll's answer, 0 at the deadline.
int WaitOn(int counter, const timespec* deadline) {
    pollfd wait{counter, POLLIN, 0};
    if (deadline == nullptr) {
        return ::ppoll(&wait, 1, nullptr, nullptr);
    }
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    int64_t left =
        (deadline->tv_sec - now.tv_sec) * 1000000000LL + (deadline->tv_nsec - now.tv_nsec);
    left = left < 0 ? 0 : left;
    const timespec timeout{static_cast<time_t>(left / 1000000000LL),
                           static_cast<long>(left % 1000000000LL)};
    return ::ppoll(&wait, 1, &timeout, nullptr);
}

}  // namespace

bool GrOpenWakeUps() {
    WakeUps& state = State();
    const std::lock_guard<std::mutex> lock(state.mutex);
    state.pending = 0;
    state.flag = false;
    const int counter = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    gCounter.store(counter);
    return counter >= 0;
}

void GrCloseWakeUps() {
    WakeUps& state = State();
    const std::lock_guard<std::mutex> lock(state.mutex);
    const int counter = gCounter.exchange(-1);
    if (counter >= 0) {
        ::close(counter);
    }
    state.pending = 0;
    state.flag = false;
}

void GrPostWakeUp() {
    WakeUps& state = State();
    const std::lock_guard<std::mutex> lock(state.mutex);
    ++state.pending;
    state.flag = true;
    Bump(gCounter.load());
}

void GrPostInputWakeUp() {
    WakeUps& state = State();
    const std::lock_guard<std::mutex> lock(state.mutex);
    ++state.pending;
    Bump(gCounter.load());
}

void GrPostWakeUpFromSignal() noexcept {
    const int saved = errno;
    gSignalPosted.store(true);
    Bump(gCounter.load());
    errno = saved;
}

void GrWakeFromSignal() noexcept {
    const int saved = errno;
    Bump(gCounter.load());
    errno = saved;
}

bool GrWaitForWakeUp(const timespec* deadline) {
    WakeUps& state = State();
    std::unique_lock<std::mutex> lock(state.mutex);
    const int counter = gCounter.load();
    // Whatever bumped the counter before now is seen below; a bump after the drain makes the
    // wait return at once.
    Drain(counter);
    // Without the display there is nothing to wait for.
    bool woken = state.pending > 0 || counter < 0 || gSignalPosted.exchange(false);
    if (!woken) {
        lock.unlock();
        const int ready = WaitOn(counter, deadline);
        lock.lock();
        Drain(counter);
        woken = ready == 0 || state.flag || gSignalPosted.exchange(false);
    }
    if (state.pending > 0) {
        --state.pending;
    }
    state.flag = false;
    return woken;
}
