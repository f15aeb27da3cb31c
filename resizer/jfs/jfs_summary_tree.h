// The summary trees of the JFS block map: in a dmap, one leaf per map word giving the log2 of
// its largest free aligned run; in a control page, one leaf per child page. Buddies of equal
// size are merged bottom-up, then every inner node takes the largest of its four children.
#pragma once

#include <cstdint>
#include <vector>

namespace resizer::jfs {

// Log2 of the largest free run aligned to its own size in a map word (bit 0x80000000 is the
// first block): 5 for a free word, -1 for a full one.
[[nodiscard]] int8_t WordLeaf(uint32_t word);

// Fills the tree of a dmap page from its working map; answers the root.
int8_t BuildDmapTree(uint8_t* dmap);

// Fills the tree of a block-map control page from the roots of its children (the leaves of
// absent children are -1); answers the root.
int8_t BuildControlTree(uint8_t* page, const std::vector<int8_t>& children, uint8_t minBuddy);

}  // namespace resizer::jfs
