// ReferenceCount: the base of the file-access objects that several holders share (the drivers,
// their directory objects, the mount managers). It carries one 32-bit count that changes
// atomically; what happens when the count falls to zero is the derived class's decision.
#pragma once

#include <atomic>
#include <cassert>
#include <cstdint>

class ReferenceCount {
public:
    virtual ~ReferenceCount();
    ReferenceCount(const ReferenceCount&) = delete;
    ReferenceCount& operator=(const ReferenceCount&) = delete;

    // Each answers the count after the change.
    uint32_t AddRef() noexcept { return count_.fetch_add(1, std::memory_order_acq_rel) + 1; }
    uint32_t DropRef() noexcept {
        const uint32_t before = count_.fetch_sub(1, std::memory_order_acq_rel);
        assert(before != 0);
        return before - 1;
    }
    [[nodiscard]] uint32_t GetCount() const noexcept {
        return count_.load(std::memory_order_acquire);
    }

protected:
    ReferenceCount() noexcept = default;

private:
    std::atomic<uint32_t> count_{0};
};
