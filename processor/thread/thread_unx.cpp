#include "processor/thread/thread_unx.h"

#include <sched.h>
#include <sys/resource.h>

#include <cerrno>

#include "common/thread.h"

namespace Processor {
namespace {

struct StartRecord {
    Thread::Routine routine;
    void* data;
};

// Process priority levels: the nice range that reads as the level, and the nice value set.
struct PriorityLevel {
    int level;
    int lowest;
    int highest;
    int nice;
};
constexpr PriorityLevel kPriorityLevels[] = {
    {1, 12, 19, 15}, {2, 4, 11, 7}, {3, -4, 3, 0}, {4, -12, -5, -10}, {5, -19, -11, -15},
};

}  // namespace

Thread* Thread::Create(bool detached) {
    return new ThreadUnx(detached);
}

int Thread::GetProcessPriority() {
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, 0);
    if (nice == -1 && errno != 0) {
        return 0;
    }
    for (const PriorityLevel& entry : kPriorityLevels) {
        if (nice >= entry.lowest && nice <= entry.highest) {
            return entry.level;
        }
    }
    return 0;
}

bool Thread::SetProcessPriority(int level) {
    int nice = 0;
    for (const PriorityLevel& entry : kPriorityLevels) {
        if (entry.level == level) {
            nice = entry.nice;
        }
    }
    return setpriority(PRIO_PROCESS, 0, nice) == 0;
}

ThreadUnx::~ThreadUnx() {
    if (handle_ == 0) {
        return;
    }
    if (pthread_equal(handle_, pthread_self())) {
        // The thread deletes its own object: nobody is left to join it.
        pthread_detach(handle_);
    } else {
        pthread_join(handle_, nullptr);
    }
}

void* ThreadUnx::Entry(void* argument) {
    auto* start = static_cast<StartRecord*>(argument);
    Routine routine = start->routine;
    void* data = start->data;
    delete start;
    return routine(data);
}

bool ThreadUnx::Start(Routine routine, void* data) {
    if (started_) {
        return false;
    }
    auto* start = new (std::nothrow) StartRecord{routine, data};
    if (start == nullptr) {
        return false;
    }
    pthread_t id{};
    int status = Common::CreateWithSignalsBlocked(
        [&] { return pthread_create(&id, nullptr, &ThreadUnx::Entry, start); });
    if (status != 0) {
        delete start;
        return false;
    }
    started_ = true;
    if (detached_) {
        pthread_detach(id);
    } else {
        handle_ = id;
    }
    return true;
}

void ThreadUnx::Join() {
    if (handle_ != 0 && !pthread_equal(handle_, pthread_self())) {
        pthread_join(handle_, nullptr);
        handle_ = 0;  // a thread is joined only once
    }
}

void ThreadUnx::Terminate(bool wait) {
    if (handle_ == 0) {
        return;
    }
    if (wait && !pthread_equal(handle_, pthread_self())) {
        // Joined: the thread has ended and its id may no longer be used.
        Join();
        return;
    }
    pthread_cancel(handle_);
}

void ThreadUnx::SetPriority(int level) {
    if (handle_ == 0) {
        return;
    }
    if (level >= 0 && level <= 2) {
        Common::Thread::SetPriority(handle_, level);
        return;
    }
    // Any other level asks for priority 0 in the thread's present policy.
    int policy = 0;
    sched_param parameters{};
    if (pthread_getschedparam(handle_, &policy, &parameters) != 0) {
        return;
    }
    parameters.sched_priority = 0;
    pthread_setschedparam(handle_, policy, &parameters);
}

}  // namespace Processor
