// LazyMutex: a process-wide recursive mutex made on first use. It is constant-initialised, so
// it works from any static initialiser, and the first users may race: they spin on a
// compare-and-swap of a lock word, and the winner creates the mutex when none exists yet. The
// mutex lives until the process ends.
#pragma once

#include <atomic>

#include "common/mutex.h"

namespace Processor::GC {

class LazyMutex {
public:
    constexpr LazyMutex() noexcept = default;
    LazyMutex(const LazyMutex&) = delete;
    LazyMutex& operator=(const LazyMutex&) = delete;

    // The mutex, created now if needed. Throws std::bad_alloc when it cannot be created.
    Common::Mutex& Get();

private:
    std::atomic<int> spin_{0};
    std::atomic<Common::Mutex*> mutex_{nullptr};
};

}  // namespace Processor::GC
