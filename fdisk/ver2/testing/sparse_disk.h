// Test support: a sector device of any size that keeps only the sectors written to it (or given
// at the start); every other sector reads as zeros. It records every request, like MemoryDisk,
// and stands for disks far larger than memory, beyond 2^32 sectors.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "fdisk/ver2/simple_disk.h"
#include "fdisk/ver2/testing/memory_disk.h"

namespace Fdisk::Testing {

class SparseDisk : public SimpleDisk {
public:
    using Request = MemoryDisk::Request;

    SparseDisk(uint64_t sectors, uint32_t sectorSize, const Geometry& geometry);

    [[nodiscard]] Error IoOp(int32_t operation, uint64_t first, void* buffer,
                             uint64_t count) override;

    // The bytes of one sector (zeros when it was never written); Put replaces them, padded with
    // zeros or cut to the sector size.
    std::vector<uint8_t> Get(uint64_t sector) const;
    void Put(uint64_t sector, const std::vector<uint8_t>& bytes);
    const std::map<uint64_t, std::vector<uint8_t>>& Sectors() const { return sectors_; }
    const std::vector<Request>& Requests() const { return requests_; }
    // The next request with this operation code fails with code.
    void FailNext(int32_t operation, uint32_t code) { failOp_ = operation, failCode_ = code; }

private:
    std::map<uint64_t, std::vector<uint8_t>> sectors_;
    std::vector<Request> requests_;
    int32_t failOp_ = -1;
    uint32_t failCode_ = 0;
};

}  // namespace Fdisk::Testing
