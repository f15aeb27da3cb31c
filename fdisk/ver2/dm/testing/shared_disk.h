// Test support: a sector device over a byte buffer that several threads may use at once; each
// request is carried out whole under a lock, as a disk carries out one command at a time.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "fdisk/ver2/simple_disk.h"

namespace Fdisk::DM::Testing {

class SharedDisk : public SimpleDisk {
public:
    SharedDisk(uint64_t sectors, uint32_t sectorSize);

    [[nodiscard]] Fdisk::Error IoOp(int32_t operation, uint64_t first, void* buffer,
                                    uint64_t count) override;

    // A copy of the bytes, count sectors from first.
    std::vector<uint8_t> Bytes(uint64_t first, uint64_t count) const;

private:
    mutable std::mutex mutex_;
    std::vector<uint8_t> bytes_;
};

}  // namespace Fdisk::DM::Testing
