#include "processor/thread/event_unx.h"

namespace Processor {

Event* Event::Create(bool manualReset) {
    return new EventUnx(manualReset);
}

bool EventUnx::Wait(long milliseconds) {
    if (milliseconds == -1) {
        event_.Wait();
        return true;
    }
    // Interrupted or spurious wake-ups wait again until the deadline.
    return event_.WaitTimeout(milliseconds);
}

}  // namespace Processor
