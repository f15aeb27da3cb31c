// The block space a relocation works in (private to the ext2 processor's files). Source block s
// sits at s + source commonOffset, destination block d at d + destination commonOffset; sets of
// such positions answer membership, rank and select through 128-position count tables.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "resizer/base/bitmap.h"
#include "resizer/base/counted_bitmap.h"
#include "resizer/ext2fs/ext2fs_processor.h"

namespace resizer {

inline constexpr uint64_t kNoPosition = ~uint64_t{0};

// Whether position x of the common space is a set bit of a map over one processor's blocks,
// placed at offset. Positions are 64-bit: a destination placed after the source's blocks may end
// beyond 2^32, and a difference is only narrowed once it is known to lie inside the map.
[[nodiscard]] inline bool TestAt(const Bitmap& map, uint64_t offset, uint64_t x) {
    return x >= offset && x - offset < map.Count() && map.Test(static_cast<uint32_t>(x - offset));
}

// Positions of the common space in [begin, end) that belong to a set; the range is at most
// 2^32 - 1 positions wide (one file system's blocks).
class CommonSet {
public:
    CommonSet() = default;
    CommonSet(const CommonSet&) = delete;
    CommonSet& operator=(const CommonSet&) = delete;

    template <typename Member>
    void Build(uint64_t begin, uint64_t end, Member member) {
        begin_ = begin;
        const uint64_t width = end > begin ? end - begin : 0;
        bits_.Resize(static_cast<uint32_t>(width));
        for (uint64_t i = 0; i < width; ++i) {
            if (member(begin + i)) {
                bits_.Set(static_cast<uint32_t>(i), true);
            }
        }
        counts_.Build(bits_);
        size_ = counts_.Count(0, bits_.Count());
    }
    [[nodiscard]] bool Test(uint64_t x) const {
        return x >= begin_ && x - begin_ < bits_.Count() &&
               bits_.Test(static_cast<uint32_t>(x - begin_));
    }
    // Members below x.
    [[nodiscard]] uint32_t Rank(uint64_t x) const {
        if (x <= begin_) {
            return 0;
        }
        return counts_.Count(0,
                             static_cast<uint32_t>(std::min<uint64_t>(x - begin_, bits_.Count())));
    }
    // The n-th member counted from 0, or kNoPosition.
    [[nodiscard]] uint64_t Select(uint64_t n) const {
        if (n >= size_) {
            return kNoPosition;
        }
        const uint32_t at = counts_.FindNth(0, static_cast<uint32_t>(n), Bitmap::kNone);
        return at == Bitmap::kNone ? kNoPosition : begin_ + at;
    }
    [[nodiscard]] uint32_t Size() const { return size_; }

private:
    uint64_t begin_ = 0;
    uint32_t size_ = 0;
    Bitmap bits_;
    CountedBitmap counts_;
};

// Everything a relocation builds after the source's maps are final and drops at its end.
struct Ext2fsProcessor::Relocation {
    Ext2fsProcessor* target = nullptr;
    bool overlap = false;
    bool keepJournal = false;

    // Over source blocks: inode-table blocks (positions from reservedInodeBlocks on) that hold a
    // used inode, and those that hold none.
    Bitmap sourceInodeBlocks;
    Bitmap sourceEmptyInodeBlocks;
    // Over destination blocks: data positions, and inode-table blocks from the reserved ones on.
    Bitmap destData;
    Bitmap destInode;
    // Source inode-table starts with their groups, sorted by block.
    std::vector<std::pair<uint32_t, uint32_t>> sourceTables;

    CommonSet s1, s2, s3, s4, s5, f, g;
    uint64_t k = 0;

    // Directory and indirect blocks (source numbers) that stay where they are, rewritten in
    // place; in place, the replayed blocks that go home before the copy.
    std::vector<uint32_t> staying;
    uint64_t replayed = 0;

    // Internal numbering: the used internal indices, and the unused ones that receive the
    // packed inodes from beyond the destination's inode count, in order.
    Bitmap usedInternal;
    CountedBitmap usedInternalCounts;
    uint64_t internalSize = 0;
    std::vector<uint32_t> packTargets;
    uint64_t packingBound = 0;

    // Source inode-table blocks on destination data positions that pass S1 overwrites: read
    // before the first write, and taken from here by the inode copy.
    std::map<uint32_t, uint64_t> savedBlocks;
    SectorBuffer savedData;

    // The inode copy: the source block read last, and the destination block being filled.
    uint32_t lastSource = 0;
    bool haveLastSource = false;
    SectorBuffer sourceBlock;
    uint32_t currentDest = 0;
    bool haveCurrentDest = false;
    uint64_t filled = 0;
};

}  // namespace resizer
