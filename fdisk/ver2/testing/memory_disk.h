// Test support: a sector device over a byte buffer that records every request and can be told to
// fail one operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "fdisk/ver2/simple_disk.h"

namespace Fdisk::Testing {

class MemoryDisk : public SimpleDisk {
public:
    struct Request {
        int32_t operation;
        uint64_t first;
        uint64_t count;
    };

    MemoryDisk(uint64_t sectors, uint32_t sectorSize = 512);

    [[nodiscard]] Error IoOp(int32_t operation, uint64_t first, void* buffer,
                             uint64_t count) override;
    // Carried out and recorded as one request of all the pieces' sectors.
    [[nodiscard]] Error IoOpVector(int32_t operation, uint64_t first, const IoPiece* pieces,
                                   size_t count) override;

    std::vector<uint8_t>& Bytes() { return bytes_; }
    const std::vector<Request>& Requests() const { return requests_; }
    // The next request with this operation code fails with code.
    void FailNext(int32_t operation, uint32_t code) { failOp_ = operation, failCode_ = code; }

private:
    // Records the request and answers the injected failure, if it is due.
    [[nodiscard]] Error Record(int32_t operation, uint64_t first, uint64_t count);

    std::vector<uint8_t> bytes_;
    std::vector<Request> requests_;
    std::optional<int32_t> failOp_;
    uint32_t failCode_ = 0;
};

}  // namespace Fdisk::Testing
