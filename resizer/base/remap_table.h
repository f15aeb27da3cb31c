// RemapTable: a sorted table of (key, value) pairs of 32-bit numbers with batched updates. Adds
// and removals are kept pending until Commit merges them; lookups see the sorted part only. A
// value of all ones means no mapping.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace resizer {

class RemapTable {
public:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    // A pending entry: sequence is its place among the pending entries, all ones for a removal.
    void Add(uint32_t key, uint32_t value);
    void Remove(uint32_t key) { Add(key, kNone); }
    [[nodiscard]] uint32_t SortedCount() const noexcept {
        return static_cast<uint32_t>(sorted_.size());
    }
    [[nodiscard]] uint32_t PendingCount() const noexcept {
        return static_cast<uint32_t>(pending_.size());
    }
    // Raises "invalid remap table index" at or beyond the sorted count.
    [[nodiscard]] uint32_t KeyAt(uint32_t i) const;
    [[nodiscard]] uint32_t ValueAt(uint32_t i) const;
    // The first sorted entry whose key is at least `key`, or (kNone, kNone).
    [[nodiscard]] std::pair<uint32_t, uint32_t> FindAtOrAfter(uint32_t key) const noexcept;
    // Merges the pending entries: per key the last one wins, removals after every add of their
    // batch; keys mapped to kNone leave the table.
    void Commit();

private:
    struct Pending {
        uint32_t key;
        uint32_t value;
        uint32_t sequence;
    };

    std::vector<std::pair<uint32_t, uint32_t>> sorted_;
    std::vector<Pending> pending_;
};

}  // namespace resizer
