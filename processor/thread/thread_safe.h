// Processor::ThreadSafe: marks a counted object whose references travel between threads: it is
// made by one thread, held by others, and freed by whichever releases the last reference (the
// count is atomic, so that is safe from any of them).
#pragma once

#include "processor/interface/ref_object.h"

namespace Processor {

class ThreadSafe : public virtual RefObject {
protected:
    ThreadSafe() noexcept = default;
    ~ThreadSafe() override = default;
};

}  // namespace Processor
