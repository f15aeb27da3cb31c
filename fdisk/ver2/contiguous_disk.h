// Fdisk::ContiguousDisk: a window of consecutive sectors of another sector device, seen from
// sector 0: the view through which a partition's content is read and written. It has the sector
// size and geometry of the device beneath, passes requests that lie inside the window on with
// the window's start added, and refuses every other request without touching anything.
#pragma once

#include <cstdint>

#include "fdisk/ver2/simple_disk.h"

namespace Fdisk {

class ContiguousDisk : public SimpleDisk {
public:
    // Sectors [start, start + count) of disk, which is not owned and must outlive the window.
    ContiguousDisk(SimpleDisk* disk, uint64_t start, uint64_t count);

    // Moves the window; its size stays.
    void SetStart(uint64_t start) { start_ = start; }
    // Resizes the window; the last sector becomes count - 1 (2^64 - 1 for an empty window, so
    // that the last sector plus one is still the count).
    void SetCount(uint64_t count);

    SimpleDisk* GetDisk() const { return disk_; }
    uint64_t GetStart() const { return start_; }
    uint64_t GetCount() const { return count_; }

    // Passes the request to the disk beneath at start + first. A request that does not end
    // inside the window, one whose sector beneath could not be numbered, and every request to an
    // empty window (count 0) return 0x101F40 and reach nothing.
    [[nodiscard]] Error IoOp(int32_t operation, uint64_t first, void* buffer,
                             uint64_t count) override;

private:
    SimpleDisk* disk_;
    uint64_t start_;
    uint64_t count_;
};

}  // namespace Fdisk
