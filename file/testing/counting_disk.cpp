/*
 * A transfer enters IoOp, which under one mutex holds gated reads back, records the request, adds
 * to the counts and looks for a matching failure range. Only then does it go on to the device
 * behind, with the mutex released. Refused transfers are therefore recorded and counted too.
 */
#include "file/testing/counting_disk.h"

namespace FileTesting {

namespace {

constexpr uint64_t kFailTag = 0x4654455300000001ull;
constexpr uint32_t kFailCode = 0x1003EB;

bool Overlaps(const CountingDisk::Request& a, int32_t operation, uint64_t first, uint64_t count) {
    // Both ranges are half-open, so neighbours do not overlap: a request for 8 sectors at 0 misses
    // a failure range at 8, since 8 < 0 + 8 is false.
    return a.operation == operation && first < a.first + a.count && a.first < first + count;
}

}  // namespace

CountingDisk::CountingDisk(Fdisk::SimpleDisk& device) : device_(device) {
    SetSectorSize(device.GetSectorSize());
    SetLastSector(device.GetLastSector());
    CopyGeometry(device);
}

Fdisk::Error CountingDisk::IoOp(int32_t operation, uint64_t first, void* buffer, uint64_t count) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (operation == kRead && gateArrived_ < gateSize_) {
            // With a gate of 3 the first two reads sleep and the third wakes them; later reads
            // pass, as the arrivals already equal the size.
            if (++gateArrived_ == gateSize_) {
                gate_.notify_all();
            } else {
                // The wait releases the mutex, without which the other readers could not arrive.
                gate_.wait(lock, [this] { return gateArrived_ >= gateSize_; });
            }
        }
        requests_.push_back({operation, first, count});
        if (operation == kRead) {
            ++reads_;
            sectorsRead_ += count;
        } else if (operation == kWrite) {
            ++writes_;
            sectorsWritten_ += count;
        }
        for (const Request& failure : failures_) {
            if (Overlaps(failure, operation, first, count)) {
                return Fdisk::Error(kFailTag, kFailCode);
            }
        }
    }
    // Called outside the mutex, so that transfers of several threads can overlap in the device.
    return device_.IoOp(operation, first, buffer, count);
}

void CountingDisk::FailRange(int32_t operation, uint64_t first, uint64_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    failures_.push_back({operation, first, count});
}

void CountingDisk::GateReads(uint32_t readers) {
    std::lock_guard<std::mutex> lock(mutex_);
    gateSize_ = readers;
    gateArrived_ = 0;
}

void CountingDisk::ClearFailures() {
    std::lock_guard<std::mutex> lock(mutex_);
    failures_.clear();
}

uint64_t CountingDisk::Reads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return reads_;
}

uint64_t CountingDisk::Writes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return writes_;
}

uint64_t CountingDisk::SectorsRead() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sectorsRead_;
}

uint64_t CountingDisk::SectorsWritten() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sectorsWritten_;
}

std::vector<CountingDisk::Request> CountingDisk::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void CountingDisk::ResetCounts() {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.clear();
    reads_ = writes_ = sectorsRead_ = sectorsWritten_ = 0;
}

}  // namespace FileTesting
