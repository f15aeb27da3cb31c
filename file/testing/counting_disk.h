// Test support: a sector device in front of another one that counts and records every transfer
// and fails the transfers that touch chosen sectors, so that the cache's reads, hits and
// write-back can be counted and its failure paths driven. Safe to use from several threads.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "fdisk/ver2/simple_disk.h"

namespace FileTesting {

class CountingDisk : public Fdisk::SimpleDisk {
public:
    struct Request {
        int32_t operation;
        uint64_t first;
        uint64_t count;
    };

    // Takes sector size, last sector and geometry from the device it passes requests to.
    explicit CountingDisk(Fdisk::SimpleDisk& device);

    [[nodiscard]] Fdisk::Error IoOp(int32_t operation, uint64_t first, void* buffer,
                                    uint64_t count) override;

    // Transfers of this operation touching [first, first + count) fail (code 0x1003EB) and
    // move nothing, until cleared.
    void FailRange(int32_t operation, uint64_t first, uint64_t count);
    void ClearFailures();
    // The next `readers` reads wait until all of them have arrived, so that they run at once.
    void GateReads(uint32_t readers);

    [[nodiscard]] uint64_t Reads() const;
    [[nodiscard]] uint64_t Writes() const;
    [[nodiscard]] uint64_t SectorsRead() const;
    [[nodiscard]] uint64_t SectorsWritten() const;
    [[nodiscard]] std::vector<Request> Requests() const;
    void ResetCounts();

private:
    Fdisk::SimpleDisk& device_;
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::vector<Request> failures_;
    std::condition_variable gate_;
    uint32_t gateSize_ = 0;
    uint32_t gateArrived_ = 0;
    uint64_t reads_ = 0;
    uint64_t writes_ = 0;
    uint64_t sectorsRead_ = 0;
    uint64_t sectorsWritten_ = 0;
};

}  // namespace FileTesting
