/*
 * Runs a routine on a pthread whose record is reference counted and can be waited for, joined,
 * cancelled or let go. Create hands a heap-allocated Start to Entry, which runs the routine, sets
 * finished_ under mutex_, wakes WaitFor and drops its reference. joined_ and detached_, under the
 * same mutex, decide who may still use the pthread id: Join and Terminate claim it by setting
 * joined_, and Release detaches it otherwise. Callers pass a record that a reference still keeps
 * alive, and Release gives the creator's up.
 */
#include "common/thread.h"

#include <cerrno>
#include <csignal>
#include <new>

#include "common/event.h"

namespace Common {

struct Thread::Start {
    Routine routine;
    void* data;
    Thread* thread;
};

Thread::Thread() noexcept {
    // Every runtime mutex is recursive, the record's own included.
    pthread_mutexattr_t mutexAttributes;
    pthread_mutexattr_init(&mutexAttributes);
    pthread_mutexattr_settype(&mutexAttributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex_, &mutexAttributes);
    pthread_mutexattr_destroy(&mutexAttributes);
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    // WaitFor's deadline must be on this same clock; setting the wall clock then does not stretch
    // or shorten a wait.
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    pthread_cond_init(&condition_, &attributes);
    pthread_condattr_destroy(&attributes);
}

Thread::~Thread() {
    pthread_cond_destroy(&condition_);
    pthread_mutex_destroy(&mutex_);
}

void Thread::Drop(Thread* thread) noexcept {
    // Whichever side drops last deletes; acquire-release ordering makes the other side's writes to
    // the record visible before that.
    if (__atomic_sub_fetch(&thread->references_, 1, __ATOMIC_ACQ_REL) == 0) {
        delete thread;
    }
}

Thread* Thread::Create(Routine routine, void* data) noexcept {
    auto* thread = new (std::nothrow) Thread();
    if (thread == nullptr) {
        return nullptr;
    }
    auto* start = new (std::nothrow) Start{routine, data, thread};
    if (start == nullptr) {
        delete thread;
        return nullptr;
    }
    // The running thread's reference is taken here, before the thread exists, so that the
    // creator may release the record at once without pulling it from under the thread.
    thread->references_ = 2;
    int status = CreateWithSignalsBlocked(
        [&] { return pthread_create(&thread->id_, nullptr, &Thread::Entry, start); });
    if (status != 0) {
        // Entry never ran, so Start and the record, whatever its count, still belong to this
        // function.
        delete start;
        delete thread;
        return nullptr;
    }
    return thread;
}

void* Thread::Entry(void* argument) {
    auto* start = static_cast<Start*>(argument);
    Routine routine = start->routine;
    void* data = start->data;
    Thread* thread = start->thread;
    // Freed before the routine runs, because a thread that is cancelled or exits inside it never
    // comes back here.
    delete start;

    pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, nullptr);
    routine(data);

    // The bookkeeping must not be cut short by a cancellation.
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
    pthread_mutex_lock(&thread->mutex_);
    thread->finished_ = true;
    pthread_cond_broadcast(&thread->condition_);
    pthread_mutex_unlock(&thread->mutex_);
    // Comes after the unlock, since the last reference takes the mutex with it.
    Drop(thread);
    return nullptr;
}

bool Thread::WaitFor(Thread* thread, long milliseconds) noexcept {
    // One absolute deadline serves the whole loop, so early wakeups and EINTR do not lengthen the
    // wait.
    timespec deadline = DeadlineAfter(milliseconds);
    pthread_mutex_lock(&thread->mutex_);
    while (!thread->finished_) {
        int status = pthread_cond_timedwait(&thread->condition_, &thread->mutex_, &deadline);
        if (status != 0 && status != EINTR) {
            break;
        }
    }
    bool finished = thread->finished_;
    pthread_mutex_unlock(&thread->mutex_);
    return finished;
}

void Thread::Join(Thread* thread) noexcept {
    pthread_mutex_lock(&thread->mutex_);
    bool joinable = !thread->joined_ && !thread->detached_;
    // Claimed under the mutex, so that only one caller passes the id to pthread_join. The lock is
    // let go before joining because Entry needs it to finish.
    thread->joined_ = true;
    pthread_mutex_unlock(&thread->mutex_);
    if (joinable && !pthread_equal(thread->id_, pthread_self())) {
        pthread_join(thread->id_, nullptr);
    }
}

void Thread::Terminate(Thread* thread) {
    pthread_mutex_lock(&thread->mutex_);
    if (thread->finished_ || thread->joined_) {
        pthread_mutex_unlock(&thread->mutex_);
        return;
    }
    if (pthread_equal(thread->id_, pthread_self())) {
        thread->finished_ = true;
        pthread_cond_broadcast(&thread->condition_);
        pthread_mutex_unlock(&thread->mutex_);
        // pthread_exit does not return to Entry, so the thread's own reference is given back here.
        Drop(thread);
        pthread_exit(nullptr);
    }
    thread->joined_ = true;
    pthread_mutex_unlock(&thread->mutex_);

    pthread_cancel(thread->id_);
    pthread_join(thread->id_, nullptr);

    pthread_mutex_lock(&thread->mutex_);
    // The join has returned, so finished_ being set here means the thread also dropped its
    // reference, and the count is left alone.
    if (!thread->finished_) {
        // Cancelled inside its routine: its own reference was never given back.
        thread->finished_ = true;
        __atomic_store_n(&thread->references_, 1, __ATOMIC_RELEASE);
    }
    pthread_cond_broadcast(&thread->condition_);
    pthread_mutex_unlock(&thread->mutex_);
}

void Thread::Release(Thread* thread) noexcept {
    if (thread == nullptr) {
        return;
    }
    pthread_mutex_lock(&thread->mutex_);
    // An id already joined or detached must not be detached again.
    if (!thread->joined_ && !thread->detached_) {
        thread->detached_ = true;
        pthread_detach(thread->id_);
    }
    pthread_mutex_unlock(&thread->mutex_);
    Drop(thread);
}

pthread_t Thread::GetId(const Thread* thread) noexcept {
    return thread->id_;
}

pthread_t Thread::CurrentId() noexcept {
    return pthread_self();
}

void Thread::SetPriority(pthread_t id, int level) noexcept {
    int policy = 0;
    sched_param parameters{};
    if (pthread_getschedparam(id, &policy, &parameters) != 0) {
        return;
    }
    int minimum = sched_get_priority_min(policy);
    int maximum = sched_get_priority_max(policy);
    switch (level) {
        case 0:
            parameters.sched_priority = minimum;
            break;
        case 1:
            // With a range of 1 to 99 this gives 50, which GetPriority reads back as 1.
            parameters.sched_priority = (minimum + maximum) / 2;
            break;
        case 2:
            parameters.sched_priority = maximum;
            break;
        default:
            return;
    }
    pthread_setschedparam(id, policy, &parameters);
}

int Thread::GetPriority(pthread_t id) noexcept {
    int policy = 0;
    sched_param parameters{};
    if (pthread_getschedparam(id, &policy, &parameters) != 0) {
        return 1;
    }
    // Tested first, so a policy whose minimum equals its maximum reads as 0.
    if (parameters.sched_priority <= sched_get_priority_min(policy)) {
        return 0;
    }
    if (parameters.sched_priority >= sched_get_priority_max(policy)) {
        return 2;
    }
    return 1;
}

void Thread::SetCurrentPriority(int level) noexcept {
    SetPriority(pthread_self(), level);
}

int Thread::GetCurrentPriority() noexcept {
    return GetPriority(pthread_self());
}

}  // namespace Common
