// Lists of 32-bit block numbers, kept in ascending order and searched by lower bound.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace resizer {

using BlockList = std::vector<uint32_t>;

// The first place whose number is at least `block`.
[[nodiscard]] inline BlockList::const_iterator LowerBound(const BlockList& list, uint32_t block) {
    return std::lower_bound(list.begin(), list.end(), block);
}

[[nodiscard]] inline bool Contains(const BlockList& list, uint32_t block) {
    const auto it = LowerBound(list, block);
    return it != list.end() && *it == block;
}

}  // namespace resizer
