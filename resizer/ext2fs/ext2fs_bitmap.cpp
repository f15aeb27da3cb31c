// The blocks a plain copy of an ext2 source transfers, and the release of one inode's blocks
// from the check's maps.
#include <algorithm>
#include <vector>

#include "common/util/little_endian.h"
#include "resizer/base/error.h"
#include "resizer/ext2fs/ext2fs_errors.h"
#include "resizer/ext2fs/ext2fs_processor.h"

namespace resizer {
namespace {

// ext2 numbers inodes from 1, so index 6 is inode 7, the resize inode.
constexpr uint32_t kResizeIndex = 6;

}  // namespace

void Ext2fsProcessor::GetBitmap(Bitmap& bitmap) {
    if (groupDescriptors.size() != groupCount) {
        ReadGroupDescriptors();
        MarkGroupMetadata();
    }
    ReplayJournal();
    ForEachBitmapBit([&](uint64_t block, bool set) {
        if (set) {
            if (block < blockCount) {
                usedBlockMap.Set(static_cast<uint32_t>(block), true);
            }
        } else if (block >= blockCount || usedBlockMap.Test(static_cast<uint32_t>(block))) {
            // A clear bit is an error in two cases: the block is already known to be used, or it
            // lies past the end of the file system, where the padding bits must be set.
            Raise(kBlockBitmapCorruptedRecord);
        }
    });
    // The copies of superblock and descriptors in later groups are rewritten, not copied.
    for (uint32_t g = 1; g < groupCount; ++g) {
        // With firstDataBlock 1 and 8192 blocks per group, group 3 starts at block 24577. Group 0
        // is left out of the loop, so the primary copies stay in the map.
        const uint64_t start = uint64_t{firstDataBlock} + uint64_t{g} * blocksPerGroup;
        usedBlockMap.SetRange(static_cast<uint32_t>(start),
                              static_cast<uint32_t>(start + groupOverhead(g)), false);
    }
    // Drops the data blocks of the resize inode, while mode 1 leaves its indirect blocks in the
    // map. It must follow the bitmap pass, since the walk raises on a block not marked used; -1
    // means no expected count.
    WalkInodeBlocks(kResizeIndex, -1, 1);
    bitmap.Swap(usedBlockMap);
}

void Ext2fsProcessor::WalkInodeBlocks(uint32_t index, int64_t expected, int mode) {
    roziri_ext2::InodeRecord inode;
    ReadInode(index, inode);
    if (inode.blocks() == 0) {
        return;
    }
    uint64_t counted = 0;
    // The attribute block is counted but not released. The expected count does not include it, so
    // it is raised as well to keep the comparison below even.
    if (mode < 2 && inode.file_acl() != 0) {
        counted = 1;
        if (expected >= 0) {
            ++expected;
        }
    }
    Bitmap visited;
    if (mode == 1) {
        visited.Resize(static_cast<uint32_t>(blockCount));
    }
    for (uint32_t i = 0; i < roziri_ext2::kDirectBlocks; ++i) {
        WalkFreedBlocks(0, inode.block(i), mode, counted, visited);
    }
    WalkFreedBlocks(1, inode.block(roziri_ext2::kSingleIndirect), mode, counted, visited);
    WalkFreedBlocks(2, inode.block(roziri_ext2::kDoubleIndirect), mode, counted, visited);
    WalkFreedBlocks(3, inode.block(roziri_ext2::kTripleIndirect), mode, counted, visited);
    // The inode counts in units of 512 bytes: 12 data blocks and 1 indirect block of 4096 bytes
    // make 13 * 8 = 104. The maps have already been changed when this raises.
    if ((expected >= 0 && static_cast<uint64_t>(expected) != counted) ||
        counted * (BlockBytes() / 512) != inode.blocks()) {
        ext2fs::RaiseBlockCountMismatch();
    }
}

// Releases a block and, for level 1 to 3, everything below it. Each recursion lowers the level by
// one, so the depth is bounded even in a damaged tree. Block 0 is a hole and counts for nothing.
void Ext2fsProcessor::WalkFreedBlocks(uint32_t level, uint32_t block, int mode, uint64_t& counted,
                                      Bitmap& visited) {
    if (block == 0) {
        return;
    }
    if (block >= blockCount) {
        ext2fs::RaiseInvalidBlock(1);
    }
    if (level == 0) {
        if (!usedBlockMap.Test(block) || rewriteBlockMap.Test(block)) {
            ext2fs::RaiseInvalidBlock(2);
        }
        // Clearing the bit also exposes duplicates: a second reference to the same data block
        // fails the test above.
        usedBlockMap.Set(block, false);
        ++counted;
        return;
    }
    if (mode == 1) {
        // Indirect blocks stay in the map, so a tree naming one twice is caught here.
        if (!usedBlockMap.Test(block) || visited.Test(block)) {
            ext2fs::RaiseInvalidBlock(4);
        }
        visited.Set(block, true);
        ++counted;
    } else {
        if (mode == 0) {
            ++counted;
        }
        // Outside mode 1 an indirect block must be in rewriteBlockMap only; clearing it there
        // makes a repeated reference fail, so no visited map is needed.
        if (usedBlockMap.Test(block) || !rewriteBlockMap.Test(block)) {
            ext2fs::RaiseInvalidBlock(5);
        }
        rewriteBlockMap.Set(block, false);
    }
    SectorBuffer buffer(BlockBytes(), sectorSize);
    ReadBlocksReplayed(block, 1, buffer.Data());
    std::vector<uint32_t> words(addressesPerBlock);
    for (uint32_t k = 0; k < addressesPerBlock; ++k) {
        words[k] = little_endian::GetLe32(buffer.Data() + 4 * k);
    }
    for (const uint32_t word : words) {
        WalkFreedBlocks(level - 1, word, mode, counted, visited);
    }
}

}  // namespace resizer
