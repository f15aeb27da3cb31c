#include "fdisk/ver2/profile.h"

#include <atomic>
#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include "platform/hook_slot.h"

namespace Fdisk::Profile {

namespace {

Platform::HookSlot<TickSource> tickSource;

uint64_t ReadCounter() {
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

// The registered collectors in order of registration. The registry grows as collectors come:
// there is no fixed number of places to run out of. Made on first use, so that it exists before
// the first collector (and outlives the static ones).
struct Registry {
    std::mutex mutex;
    std::vector<Collector*> collectors;
    Registry() { collectors.reserve(100); }
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

// A static collector that says whether it is still alive, so that a check point ending during
// the program's exit, after the collector was destroyed, adds nothing instead of touching it.
template <typename T>
struct StaticCollector {
    explicit StaticCollector(std::atomic<bool>& flag) : alive(flag) { alive.store(true); }
    ~StaticCollector() { alive.store(false); }
    std::atomic<bool>& alive;
    T collector;
};

// Constant-initialised: false until the collectors below are made.
std::atomic<bool> standardAlive{false};
std::atomic<bool> histogramAlive{false};

// Made before the program's other static objects, so that they are collectors 1 and 2.
__attribute__((init_priority(102))) StaticCollector<StandardCollector> standard(standardAlive);
__attribute__((init_priority(102))) StaticCollector<HistogramCollector> histogram(histogramAlive);

}  // namespace

void SetTickSource(TickSource source) {
    (void)tickSource.Set(source);
}

uint64_t ReadTicks() {
    const TickSource source = tickSource.Get();
    return source != nullptr ? source() : ReadCounter();
}

Collector::Collector() {
    Registry& registry = TheRegistry();
    const std::lock_guard<std::mutex> hold(registry.mutex);
    registry.collectors.push_back(this);
}

Collector::~Collector() {
    Registry& registry = TheRegistry();
    const std::lock_guard<std::mutex> hold(registry.mutex);
    std::erase(registry.collectors, this);
}

std::vector<Collector*> GetCollectors() {
    Registry& registry = TheRegistry();
    const std::lock_guard<std::mutex> hold(registry.mutex);
    return registry.collectors;
}

void PrintAll(FILE* stream) {
    Registry& registry = TheRegistry();
    const std::lock_guard<std::mutex> hold(registry.mutex);
    int number = 0;
    for (const Collector* collector : registry.collectors) {
        std::fprintf(stream, "\nCOLLECTOR %d, DESCRIPTION: %s\n", ++number,
                     collector->Description().c_str());
        collector->Print(stream);
    }
}

void PrintAll(Processor::String& out) {
    Registry& registry = TheRegistry();
    const std::lock_guard<std::mutex> hold(registry.mutex);
    int number = 0;
    for (const Collector* collector : registry.collectors) {
        AppendText(out, "COLLECTOR " + std::to_string(++number) +
                            ", DESCRIPTION: " + collector->Description() + "\n\n");
        collector->Print(out);
    }
}

void ResetAll() {
    Registry& registry = TheRegistry();
    const std::lock_guard<std::mutex> hold(registry.mutex);
    for (Collector* collector : registry.collectors)
        collector->Reset();
}

void AppendText(Processor::String& out, const std::string& text) {
    out.append(Processor::String(text.c_str()));
}

StandardCollector& GetStandardCollector() {
    return standard.collector;
}

HistogramCollector& GetHistogramCollector() {
    return histogram.collector;
}

CheckPoint::~CheckPoint() {
    End();
    if (standardAlive.load(std::memory_order_relaxed))
        standard.collector.Add(*this);
}

HistogramCheckPoint::~HistogramCheckPoint() {
    End();
    if (histogramAlive.load(std::memory_order_relaxed))
        histogram.collector.Add(*this);
}

}  // namespace Fdisk::Profile
