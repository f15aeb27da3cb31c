#include "fdisk/ver2/profile.h"

#include <algorithm>
#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace Fdisk::Profile {

namespace {

// Made on first use so that collectors built during static initialisation find it.
std::vector<Collector*>& Registry() {
    static std::vector<Collector*> collectors;
    return collectors;
}

Collector* standardCollector = nullptr;

}  // namespace

uint64_t ReadTicks() {
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

CheckPoint::CheckPoint(const char* file, int line, const char* function)
    : line_(line), file_(file), ticks_(ReadTicks()), function_(function) {}

CheckPoint::~CheckPoint() {
    ticks_ = ReadTicks() - ticks_;  // modulo 2^64 when the counter wrapped
    if (standardCollector != nullptr)
        standardCollector->Add(*this);
}

Collector::Collector() {
    Registry().push_back(this);
}

Collector::~Collector() {
    std::erase(Registry(), this);
    if (standardCollector == this)
        standardCollector = nullptr;
}

const std::vector<Collector*>& GetCollectors() {
    return Registry();
}

void SetStandardCollector(Collector* collector) {
    standardCollector = collector;
}

Collector* GetStandardCollector() {
    return standardCollector;
}

}  // namespace Fdisk::Profile
