// Test support: a computer that records the changes its disks report, and allows changes unless
// told otherwise.
#pragma once

#include <cstdint>
#include <vector>

#include "disk_admin/computer/da_computer.h"

namespace DaTesting {

struct RangeMark {
    uint32_t disk;
    uint64_t first;
    uint64_t count;
    bool operator==(const RangeMark&) const = default;
};

class TestComputer : public da_computer {
public:
    [[nodiscard]] bool allows_changes() const override { return changesAllowed; }
    void mark_range_changed_and_notify(uint32_t disk, uint64_t first, uint64_t count) override {
        ranges.push_back({disk, first, count});
    }
    void mark_volume_changed_and_notify(uint32_t volume) override { volumes.push_back(volume); }

    bool changesAllowed = true;
    std::vector<RangeMark> ranges;
    std::vector<uint32_t> volumes;
};

}  // namespace DaTesting
