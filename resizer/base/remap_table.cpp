/*
 * Collects changes in a pending list and merges them into a key-sorted vector in one go, so that
 * lookups can use binary search. Until Commit runs, KeyAt, ValueAt and FindAtOrAfter answer from
 * the earlier state. Commit can shift positions, so an index holds only until the next one.
 */
#include "resizer/base/remap_table.h"

#include <algorithm>
#include <new>

#include "resizer/base/error.h"
#include "resizer/base/internal_errors.h"

namespace resizer {

void RemapTable::Add(uint32_t key, uint32_t value) {
    // A removal gets the highest sequence, sorts behind the adds of its key and wins even if it
    // came first: Remove(7) then Add(7, 3) in one batch leaves 7 unmapped.
    const uint32_t sequence = value == kNone ? kNone : static_cast<uint32_t>(pending_.size());
    try {
        if (pending_.size() == pending_.capacity()) {
            pending_.reserve(std::max<size_t>(16, pending_.capacity() * 2));
        }
        pending_.push_back({key, value, sequence});
    } catch (const std::bad_alloc&) {
        RaiseNotEnoughMemory();
    }
}

uint32_t RemapTable::KeyAt(uint32_t i) const {
    if (i >= sorted_.size()) {
        RaiseInvalidRemapIndex();
    }
    return sorted_[i].first;
}

uint32_t RemapTable::ValueAt(uint32_t i) const {
    if (i >= sorted_.size()) {
        RaiseInvalidRemapIndex();
    }
    return sorted_[i].second;
}

std::pair<uint32_t, uint32_t> RemapTable::FindAtOrAfter(uint32_t key) const noexcept {
    const auto it = std::lower_bound(sorted_.begin(), sorted_.end(), key,
                                     [](const auto& entry, uint32_t k) { return entry.first < k; });
    if (it == sorted_.end()) {
        // Committed values are never kNone, so the second number tells a miss from an entry whose
        // key is kNone.
        return {kNone, kNone};
    }
    return *it;
}

void RemapTable::Commit() {
    if (pending_.empty()) {
        return;
    }
    std::sort(pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) {
        return a.key != b.key ? a.key < b.key : a.sequence < b.sequence;
    });
    try {
        const size_t oldCount = sorted_.size();
        for (size_t i = 0; i < pending_.size();) {
            size_t last = i;
            while (last + 1 < pending_.size() && pending_[last + 1].key == pending_[i].key) {
                ++last;
            }
            const Pending& winner = pending_[last];
            // Only the old part is searched, as new keys are appended behind it regardless of the
            // old ones. The iterator is taken anew in each round because emplace_back may move the
            // storage.
            const auto end = sorted_.begin() + static_cast<ptrdiff_t>(oldCount);
            const auto found =
                std::lower_bound(sorted_.begin(), end, winner.key,
                                 [](const auto& entry, uint32_t k) { return entry.first < k; });
            if (found != end && found->first == winner.key) {
                // A removal just marks the entry here; erasing it now would shift the range still
                // being searched.
                found->second = winner.value;
            } else if (winner.value != kNone) {
                sorted_.emplace_back(winner.key, winner.value);
            }
            i = last + 1;
        }
    } catch (const std::bad_alloc&) {
        RaiseNotEnoughMemory();
    }
    std::erase_if(sorted_, [](const auto& entry) { return entry.second == kNone; });
    // Keys are unique, so pair order is key order, which the binary searches depend on.
    std::sort(sorted_.begin(), sorted_.end());
    pending_.clear();
}

}  // namespace resizer
