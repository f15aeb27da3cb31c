/*
 * Makes SemaphoreUnx the type behind Semaphore::Create; negative counts become 0 there.
 */
#include "processor/thread/semaphore_unx.h"

namespace Processor {

Semaphore* Semaphore::Create(int initialCount) {
    return new SemaphoreUnx(initialCount);
}

}  // namespace Processor
