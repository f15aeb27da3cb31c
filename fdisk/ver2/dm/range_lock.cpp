#include "fdisk/ver2/dm/range_lock.h"

#include <algorithm>
#include <cassert>

namespace Fdisk::DM {

std::vector<RangeLockTable::Range>::iterator RangeLockTable::FirstEndingBehind(uint64_t sector) {
    // Ranges are sorted and disjoint, so their ends are sorted too.
    return std::upper_bound(ranges_.begin(), ranges_.end(), sector,
                            [](uint64_t s, const Range& range) { return s < range.End(); });
}

void RangeLockTable::Lock(uint64_t start, uint64_t count) {
    if (count == 0)
        return;
    const uint64_t end = start + count;
    for (;;) {
        {
            Common::MutexLock lock(mutex_);
            const auto at = FirstEndingBehind(start);
            if (at == ranges_.end() || at->start >= end) {
                ranges_.insert(at, Range{start, count});
                return;
            }
        }
        // Every unlock signals once: one waiter wakes and looks again. An unlock between the
        // look and the wait leaves the event signalled, so no wake-up is lost.
        unlocked_.Wait();
    }
}

void RangeLockTable::Unlock(uint64_t start, uint64_t count) {
    if (count == 0)
        return;
    {
        Common::MutexLock lock(mutex_);
        const auto at = FirstEndingBehind(start);
        assert(at != ranges_.end() && at->start == start && at->count == count);
        if (at != ranges_.end() && at->start == start && at->count == count)
            ranges_.erase(at);
    }
    unlocked_.Set();
}

size_t RangeLockTable::GetLockedCount() const {
    Common::MutexLock lock(mutex_);
    return ranges_.size();
}

}  // namespace Fdisk::DM
