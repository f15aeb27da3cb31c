// Test support: a sector device over another that fails the requests it is told to, counting
// every request that reaches it. Safe for requests from several threads.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "fdisk/ver2/simple_disk.h"

namespace Fdisk::DM::Testing {

class FailingDisk : public SimpleDisk {
public:
    static constexpr uint32_t kInjectedCode = 0x7E5701;

    explicit FailingDisk(SimpleDisk* disk);

    // From now on requests of this operation that touch count sectors from first fail
    // without reaching the wrapped disk.
    void Fail(int32_t operation, uint64_t first = 0, uint64_t count = UINT64_MAX);
    void Heal();

    [[nodiscard]] Fdisk::Error IoOp(int32_t operation, uint64_t first, void* buffer,
                                    uint64_t count) override;
    // One request of all the pieces' sectors, passed on as one.
    [[nodiscard]] Fdisk::Error IoOpVector(int32_t operation, uint64_t first, const IoPiece* pieces,
                                          size_t count) override;

    uint64_t GetCalls() const { return calls_.load(); }
    uint64_t GetFailures() const { return failures_.load(); }

private:
    // Counts the request; true when a rule fails it.
    bool Fails(int32_t operation, uint64_t first, uint64_t count);

    struct Rule {
        int32_t operation;
        uint64_t first;
        uint64_t count;
    };
    SimpleDisk* disk_;
    mutable std::mutex mutex_;
    std::vector<Rule> rules_;
    std::atomic<uint64_t> calls_{0};
    std::atomic<uint64_t> failures_{0};
};

}  // namespace Fdisk::DM::Testing
