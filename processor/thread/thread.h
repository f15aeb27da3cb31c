// Processor::Thread: the runtime's thread object. Made by Create (not started), started once
// with a routine or a member function; every thread starts with all signals blocked.
// Deleting a joinable thread object waits for its thread to end.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <new>

#include "processor/error/error.h"

namespace Processor {

class Thread {
public:
    using Routine = void* (*)(void* data);

    // A new, not yet started thread object (a ThreadUnx); the caller deletes it.
    [[nodiscard]] static Thread* Create(bool detached);

    virtual ~Thread() = default;

    // Runs `routine(data)` on a new thread. False when the thread could not be created or the
    // object was started before.
    [[nodiscard]] virtual bool Start(Routine routine, void* data) = 0;
    virtual void Join() = 0;
    // With `wait`, waits for the thread to end; otherwise asks it to cancel. Cancellation is
    // deferred: the thread ends at its next cancellation point (a wait, a sleep, a read). A
    // thread cancelled inside one of the runtime's waits leaves that event or semaphore broken
    // and the locks it holds taken, so this is only for threads that wait outside the runtime's
    // events, semaphores and locks; the listener and collector threads refuse it
    // (Processor::NoCancellation).
    virtual void Terminate(bool wait) = 0;
    // The POSIX thread id; 0 when detached or not started.
    [[nodiscard]] virtual pthread_t GetHandle() const = 0;
    // 0 the policy's minimum priority, 1 the mean of minimum and maximum, 2 the maximum;
    // other levels set priority 0.
    virtual void SetPriority(int level) = 0;

    // Runs `(object->*member)(0)` on `thread`; the member takes one byte-sized argument.
    // A null object raises the null-reference error in the caller.
    template <typename Object, typename Member>
    [[nodiscard]] static bool StartMember(Thread* thread, Object* object, Member member);

    // Process priority levels 1 (lowest) to 5 over the nice value; 0 when the nice value is
    // in none of their ranges.
    [[nodiscard]] static int GetProcessPriority();
    // Unknown levels set nice 0. True when the nice value was changed.
    [[nodiscard]] static bool SetProcessPriority(int level);

protected:
    Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
};

template <typename Object, typename Member>
bool Thread::StartMember(Thread* thread, Object* object, Member member) {
    // Checked here rather than on the new thread, where nobody could catch the error.
    if (object == nullptr) {
        ThrowNullReference();
    }
    if (thread == nullptr) {
        return false;
    }
    struct Call {
        Object* object;
        Member member;
        uint8_t argument;
    };
    auto* call = new (std::nothrow) Call{object, member, 0};
    if (call == nullptr) {
        return false;
    }
    Routine entry = [](void* data) -> void* {
        // Owned while the member runs, so that a cancelled thread frees it as well.
        std::unique_ptr<Call> owned(static_cast<Call*>(data));
        std::invoke(owned->member, owned->object, owned->argument);
        return nullptr;
    };
    if (!thread->Start(entry, call)) {
        delete call;
        return false;
    }
    return true;
}

}  // namespace Processor
