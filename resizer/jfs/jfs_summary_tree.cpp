/*
 * Turns free-block bits into buddy trees that show the largest free run at the root. Both builders
 * write the tree header, set the leaves and let Combine merge them and fill the inner nodes in
 * place. The root of one tree is a leaf of the page above, so the trees must be built from the
 * dmaps upward, after the working maps are final.
 */
#include "resizer/jfs/jfs_summary_tree.h"

#include <algorithm>

#include "resizer/jfs/jfs_format.h"

namespace resizer::jfs {
namespace {

// Log2 of the largest free run in a byte aligned to its own size; -1 for a full byte.
int8_t ByteLeaf(uint8_t used) {
    if (used == 0) {
        return 3;
    }
    if ((used & 0xF0) == 0 || (used & 0x0F) == 0) {
        return 2;
    }
    // Only aligned pairs count: 0x9F has two free neighbours, but they lie in different pairs, so
    // the answer is 0.
    for (const uint8_t pair : {0xC0, 0x30, 0x0C, 0x03}) {
        if ((used & pair) == 0) {
            return 1;
        }
    }
    return used == 0xFF ? -1 : 0;
}

void WriteHeader(uint8_t* header, uint32_t leaves, uint32_t leavesLog2, uint32_t leafIndex,
                 uint32_t height, uint8_t minBuddy) {
    PutLe32(header + TreeHeaderLayout::kLeaves, leaves);
    PutLe32(header + TreeHeaderLayout::kLeavesLog2, leavesLog2);
    PutLe32(header + TreeHeaderLayout::kLeafIndex, leafIndex);
    PutLe32(header + TreeHeaderLayout::kHeight, height);
    header[TreeHeaderLayout::kMinBuddy] = minBuddy;
}

// Merges equal buddies among the leaves and fills the inner nodes; answers the root.
int8_t Combine(int8_t* nodes, uint32_t leafIndex, uint32_t leaves, int minBuddy) {
    int8_t* leaf = nodes + leafIndex;
    int size = minBuddy;
    // A leaf equal to size means its whole span is free. With minBuddy 5, four free words go from
    // 5 5 5 5 to 6 -1 6 -1 and then to 7 -1 -1 -1.
    for (uint32_t span = 1; span < leaves; span <<= 1, ++size) {
        for (uint32_t i = 0; i + span < leaves; i += 2 * span) {
            if (leaf[i] == size && leaf[i + span] == size) {
                leaf[i] = static_cast<int8_t>(size + 1);
                leaf[i + span] = -1;
            }
        }
    }
    uint32_t child = leafIndex;
    for (uint32_t n = leaves / 4; n != 0; n /= 4) {
        // Levels lie one after another with the root at node 0: for 256 leaves they start at 85,
        // 21, 5, 1 and 0.
        const uint32_t parent = (child - 1) / 4;
        for (uint32_t k = 0; k < n; ++k) {
            const int8_t* four = nodes + child + 4 * k;
            nodes[parent + k] = *std::max_element(four, four + 4);
        }
        child = parent;
    }
    return nodes[0];
}

}  // namespace

int8_t WordLeaf(uint32_t word) {
    if (word == 0) {
        return 5;
    }
    if ((word & 0xFFFF0000u) == 0 || (word & 0xFFFFu) == 0) {
        return 4;
    }
    // Runs across a byte border are not aligned and do not count: 0xFFF00FFF has eight free blocks
    // in a row but gives 2.
    int8_t best = -1;
    for (int shift = 24; shift >= 0; shift -= 8) {
        best = std::max(best, ByteLeaf(static_cast<uint8_t>(word >> shift)));
    }
    return best;
}

int8_t BuildDmapTree(uint8_t* dmap) {
    uint8_t* header = dmap + DmapLayout::kTree;
    WriteHeader(header, DmapLayout::kLeaves, 8, DmapLayout::kLeafIndex, 4,
                static_cast<uint8_t>(DmapLayout::kMinBuddy));
    auto* nodes = reinterpret_cast<int8_t*>(header + TreeHeaderLayout::kNodes);
    for (uint32_t w = 0; w < DmapLayout::kLeaves; ++w) {
        nodes[DmapLayout::kLeafIndex + w] =
            WordLeaf(GetLe32(dmap + DmapLayout::kWorkingMap + 4 * w));
    }
    return Combine(nodes, DmapLayout::kLeafIndex, DmapLayout::kLeaves,
                   static_cast<int>(DmapLayout::kMinBuddy));
}

// minBuddy must be the root value of a wholly free child, or free neighbours never merge: 13 for a
// dmap of 8192 blocks.
int8_t BuildControlTree(uint8_t* page, const std::vector<int8_t>& children, uint8_t minBuddy) {
    uint8_t* header = page + MapControlLayout::kTree;
    WriteHeader(header, MapControlLayout::kLeaves, 10, MapControlLayout::kLeafIndex, 5, minBuddy);
    auto* nodes = reinterpret_cast<int8_t*>(header + TreeHeaderLayout::kNodes);
    for (uint32_t k = 0; k < MapControlLayout::kLeaves; ++k) {
        nodes[MapControlLayout::kLeafIndex + k] = k < children.size() ? children[k] : -1;
    }
    return Combine(nodes, MapControlLayout::kLeafIndex, MapControlLayout::kLeaves, minBuddy);
}

}  // namespace resizer::jfs
