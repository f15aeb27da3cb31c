// Fdisk::DM::RangeLockTable: the sector ranges that requests on one volume are working on.
// Requests whose ranges overlap wait for each other; disjoint ones run at the same time.
#pragma once

#include <cstdint>
#include <vector>

#include "common/event.h"
#include "common/mutex.h"

namespace Fdisk::DM {

class RangeLockTable {
public:
    // Waits until no locked range overlaps count sectors from start, then locks them. A range
    // of no sectors overlaps nothing and is not recorded.
    void Lock(uint64_t start, uint64_t count);
    // Unlocks a range that Lock locked and lets one waiting request try again.
    void Unlock(uint64_t start, uint64_t count);

    // The number of locked ranges (for tests).
    size_t GetLockedCount() const;

private:
    struct Range {
        uint64_t start;
        uint64_t count;
        uint64_t End() const { return start + count; }
    };
    // The first locked range that ends behind sector; the mutex is held.
    std::vector<Range>::iterator FirstEndingBehind(uint64_t sector);

    mutable Common::Mutex mutex_;  // guards ranges_ only; never held during I/O
    Common::Event unlocked_{false, false};
    std::vector<Range> ranges_;  // sorted by start, never overlapping
};

// Locks a range for the length of a scope.
class RangeLock {
public:
    RangeLock(RangeLockTable& table, uint64_t start, uint64_t count)
        : table_(table), start_(start), count_(count) {
        table_.Lock(start, count);
    }
    ~RangeLock() { table_.Unlock(start_, count_); }
    RangeLock(const RangeLock&) = delete;
    RangeLock& operator=(const RangeLock&) = delete;

private:
    RangeLockTable& table_;
    uint64_t start_;
    uint64_t count_;
};

}  // namespace Fdisk::DM
