// Placeholder until the collector lands: no collector, so every object is freed at once.
#include "processor/gc/object_hooks.h"

#include <cstdlib>

namespace Processor::GC {

bool FinalRelease(Node*, bool) noexcept {
    return true;
}

void FreeMemory(void* memory) noexcept {
    std::free(memory);
}

}  // namespace Processor::GC
