// Fdisk::Profile: where the disk library spends its time. A check point placed at the start of a
// block reads the processor's time-stamp counter and, when the block ends, reports the elapsed
// ticks under its source line and file to the standard collector. Collectors register themselves
// program-wide while they live; which collector is the standard one is set by its owner.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Fdisk::Profile {

class CheckPoint {
public:
    CheckPoint(const char* file, int line, const char* function);
    CheckPoint(const CheckPoint&) = delete;
    CheckPoint& operator=(const CheckPoint&) = delete;
    // Ends the measurement and reports it.
    ~CheckPoint();

    int GetLine() const { return line_; }
    // Compared as a pointer: one file is always named by the same string constant.
    const char* GetFile() const { return file_; }
    const char* GetFunction() const { return function_; }
    // The counter when made; after the block, the elapsed ticks.
    uint64_t GetTicks() const { return ticks_; }

private:
    int line_;
    const char* file_;
    uint64_t ticks_;
    const char* function_;
};

class Collector {
public:
    // Registers the collector.
    Collector();
    Collector(const Collector&) = delete;
    Collector& operator=(const Collector&) = delete;
    // Unregisters it; if it is the standard collector, there is none afterwards.
    virtual ~Collector();

    // Receives an ended check point.
    virtual void Add(const CheckPoint& point) = 0;
    virtual std::string Description() const { return "NO"; }
};

// The registered collectors in the order of registration.
const std::vector<Collector*>& GetCollectors();
// The collector that ended check points report to; none (null) at start.
void SetStandardCollector(Collector* collector);
Collector* GetStandardCollector();

// The processor's time-stamp counter.
uint64_t ReadTicks();

}  // namespace Fdisk::Profile
