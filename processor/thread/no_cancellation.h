// Processor::NoCancellation: turns cancellation off for the calling thread for the length of a
// scope. The runtime's listener and collector threads run under it: they wait on events and
// semaphores and hold the runtime's locks, and a thread cancelled there would leave an event with
// its lock held and a dead waiter queued, or a lock that nobody releases. A cancellation asked
// for meanwhile (Processor::Thread::Terminate without waiting) stays pending until the scope
// ends; the thread routines that run under it end their thread right after.
#pragma once

#include <pthread.h>

namespace Processor {

class NoCancellation {
public:
    NoCancellation() noexcept { pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous_); }
    ~NoCancellation() { pthread_setcancelstate(previous_, nullptr); }
    NoCancellation(const NoCancellation&) = delete;
    NoCancellation& operator=(const NoCancellation&) = delete;

private:
    int previous_ = PTHREAD_CANCEL_ENABLE;
};

}  // namespace Processor
