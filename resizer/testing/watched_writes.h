// A sector device over another that notes the writes it passes on: the sectors written on the
// thread that made it and on others, and the longest single write.
#pragma once

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <thread>

#include "fdisk/ver2/simple_disk.h"

namespace resizer::Testing {

class WatchedWrites : public Fdisk::SimpleDisk {
public:
    explicit WatchedWrites(Fdisk::SimpleDisk& device) : device_(device) {
        SetSectorSize(device.GetSectorSize());
        SetLastSector(device.GetLastSector());
        CopyGeometry(device);
    }
    [[nodiscard]] Fdisk::Error IoOp(int32_t operation, uint64_t first, void* buffer,
                                    uint64_t count) override {
        if (operation == kWrite) {
            std::lock_guard<std::mutex> hold(lock_);
            (std::this_thread::get_id() == caller_ ? own : other) += count;
            longest = std::max(longest, count);
        }
        return device_.IoOp(operation, first, buffer, count);
    }
    // Sectors written on the thread that made this device, and on others.
    uint64_t own = 0;
    uint64_t other = 0;
    uint64_t longest = 0;  // sectors of the longest write

private:
    Fdisk::SimpleDisk& device_;
    std::mutex lock_;
    const std::thread::id caller_ = std::this_thread::get_id();
};

}  // namespace resizer::Testing
