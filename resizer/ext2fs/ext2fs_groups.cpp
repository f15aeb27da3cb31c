// Block groups of ext2: which groups hold superblock and descriptor copies, the metadata blocks
// of each group, reading the descriptor table and writing its copies.
#include <algorithm>
#include <cstring>

#include "common/util/little_endian.h"
#include "resizer/base/error.h"
#include "resizer/ext2fs/ext2fs_processor.h"
#include "resizer/utilities.h"

namespace resizer {
namespace {

using roziri_ext2::GroupDescriptor;
using roziri_ext2::Superblock;

}  // namespace

// Places the metadata of ext2 block groups, loads the group descriptors and refreshes their backup
// copies. hasSuperblockCopy decides which groups carry a superblock, and the other methods build
// on it to find where descriptor blocks lie. ReadGroupDescriptors fills groupDescriptors, which
// MarkGroupMetadata and UpdateBootSector index by group, so it has to run before that array is
// used. Descriptors beyond the first descriptorBlocks table blocks follow the meta block group
// layout.
bool Ext2fsProcessor::hasSuperblockCopy(uint32_t group) const {
    if ((featureMap & kExt2SparseSuper) == 0) {
        return true;
    }
    return group <= 1 || IsPowerOf(group, 3) || IsPowerOf(group, 5) || IsPowerOf(group, 7);
}

// Counts the superblock and descriptor blocks at the start of one group, leaving out bitmaps and
// inode table. A group covered by the classic table holds the superblock plus the whole table, or
// neither.
uint32_t Ext2fsProcessor::groupOverhead(uint32_t group) const {
    const uint32_t perBlock = BlockBytes() / GroupDescriptor::kSize;
    const bool copy = hasSuperblockCopy(group);
    if (uint64_t{group} < uint64_t{descriptorBlocks} * perBlock) {
        return copy ? descriptorBlocks + 1 : 0;
    }
    // Meta block groups: the first, second and last group of each keep its descriptor block.
    const uint32_t inMeta = group % perBlock;
    // With 32 descriptors per block, group 2401 (7 to the fourth) has a superblock copy and is
    // second in its meta group, so it counts 2.
    return (copy ? 1 : 0) + (inMeta == 0 || inMeta == 1 || inMeta == perBlock - 1 ? 1 : 0);
}

uint64_t Ext2fsProcessor::totalOverhead() const {
    const uint64_t perBlock = BlockBytes() / GroupDescriptor::kSize;
    const uint64_t copies = BackupGroupCount(featureMap, groupCount);
    // The 2 stands for the block bitmap and the inode bitmap of a group.
    const uint64_t base =
        copies + firstDataBlock + uint64_t{groupCount} * (uint64_t{inodeTableBlocks} + 2);
    const uint64_t classic = uint64_t{descriptorBlocks} * perBlock;
    if (classic >= groupCount) {
        return base + copies * descriptorBlocks;
    }
    const uint64_t classicCopies = BackupGroupCount(featureMap, classic);
    // With 32 descriptors per block, descriptorBlocks 2 and 100 groups, the one full meta group
    // past the table adds 3 blocks and the 4 groups left over add 2, in groups 96 and 97.
    return base + classicCopies * descriptorBlocks +
           (groupCount / perBlock - descriptorBlocks) * 3 +
           std::min<uint64_t>(groupCount % perBlock, 2);
}

void Ext2fsProcessor::ReadGroupDescriptors() {
    const uint32_t blockBytes = BlockBytes();
    const uint32_t perBlock = blockBytes / GroupDescriptor::kSize;
    groupDescriptors.clear();
    groupDescriptors.resize(groupCount);
    const uint64_t classic = std::min<uint64_t>(groupCount, uint64_t{descriptorBlocks} * perBlock);
    if (descriptorBlocks != 0) {
        if (uint64_t{firstDataBlock} + 1 + descriptorBlocks > blockCount) {
            Raise(kGroupDescriptorCorruptedRecord);
        }
        SectorBuffer table(uint64_t{descriptorBlocks} * blockBytes, sectorSize);
        ReadBlocksReplayed(firstDataBlock + 1, descriptorBlocks, table.Data());
        for (uint64_t g = 0; g < classic; ++g) {
            std::memcpy(groupDescriptors[g].bytes.data(), table.Data() + g * GroupDescriptor::kSize,
                        GroupDescriptor::kSize);
        }
    }
    SectorBuffer one(blockBytes, sectorSize);
    // When groups remain, classic is a multiple of perBlock, so h starts on a meta group boundary.
    // The descriptors come from the copy in the first group; the last meta group may be short,
    // hence n.
    for (uint64_t h = classic; h < groupCount; h += perBlock) {
        const uint64_t block = h * blocksPerGroup + firstDataBlock +
                               (hasSuperblockCopy(static_cast<uint32_t>(h)) ? 1 : 0);
        if (block >= blockCount) {
            Raise(kGroupDescriptorCorruptedRecord);
        }
        ReadBlocksReplayed(static_cast<uint32_t>(block), 1, one.Data());
        const uint64_t n = std::min<uint64_t>(perBlock, groupCount - h);
        for (uint64_t i = 0; i < n; ++i) {
            std::memcpy(groupDescriptors[h + i].bytes.data(),
                        one.Data() + i * GroupDescriptor::kSize, GroupDescriptor::kSize);
        }
    }
}

// Marks the metadata blocks and rejects descriptors that point outside their own group or at a
// block already taken. The superblock and table copies are marked first so that the later tests
// catch overlaps with them.
void Ext2fsProcessor::MarkGroupMetadata() {
    usedBlockMap.Resize(static_cast<uint32_t>(blockCount));
    usedBlockMap.SetRange(0, firstDataBlock, true);
    for (uint32_t g = 0; g < groupCount; ++g) {
        const uint64_t start = uint64_t{firstDataBlock} + uint64_t{g} * blocksPerGroup;
        const uint64_t end = std::min<uint64_t>(blockCount, start + blocksPerGroup);
        const uint32_t overhead = groupOverhead(g);
        if (start >= end || end - start < overhead) {
            Raise(kGroupDescriptorCorruptedRecord);
        }
        usedBlockMap.SetRange(static_cast<uint32_t>(start), static_cast<uint32_t>(start + overhead),
                              true);
        const GroupDescriptor& gd = groupDescriptors[g];
        for (const uint32_t block : {gd.block_bitmap(), gd.inode_bitmap()}) {
            if (block < start || block >= end || usedBlockMap.Test(block)) {
                Raise(kGroupDescriptorCorruptedRecord);
            }
            // Set at once, so an inode bitmap placed on the block bitmap's block fails the test on
            // the second pass.
            usedBlockMap.Set(block, true);
        }
        // Held in 64 bits so that a huge table address plus inodeTableBlocks cannot wrap round
        // below end.
        const uint64_t table = gd.inode_table();
        if (table < start || table + inodeTableBlocks > end ||
            usedBlockMap.CountSet(static_cast<uint32_t>(table),
                                  static_cast<uint32_t>(table + inodeTableBlocks)) != 0) {
            Raise(kGroupDescriptorCorruptedRecord);
        }
        usedBlockMap.SetRange(static_cast<uint32_t>(table),
                              static_cast<uint32_t>(table + inodeTableBlocks), true);
    }
}

// Rewrites the backups from what it has just read; group 0 is not written.
void Ext2fsProcessor::UpdateBootSector(const FsOptions&) {
    ReadSuperblock();
    ReadGroupDescriptors();
    const uint32_t blockBytes = BlockBytes();
    const uint32_t perBlock = blockBytes / GroupDescriptor::kSize;
    const uint64_t classic = uint64_t{descriptorBlocks} * perBlock;
    // The superblock in the first 1024 bytes, the descriptor table from the second block on.
    SectorBuffer buffer((uint64_t{descriptorBlocks} + 1) * blockBytes, sectorSize);
    std::memset(buffer.Data(), 0, buffer.Size());
    std::memcpy(buffer.Data(), superblock.bytes.data(), roziri_ext2::kSuperblockSize);
    const uint64_t inTable = std::min<uint64_t>(groupCount, classic);
    for (uint64_t g = 0; g < inTable; ++g) {
        std::memcpy(buffer.Data() + blockBytes + g * GroupDescriptor::kSize,
                    groupDescriptors[g].bytes.data(), GroupDescriptor::kSize);
    }
    SectorBuffer meta(blockBytes, sectorSize);
    for (uint32_t g = 1; g < groupCount; ++g) {
        // Groups past the classic table go on even without a superblock copy, because they may
        // hold a descriptor block.
        if (!hasSuperblockCopy(g) && g < classic) {
            continue;
        }
        const uint64_t start = uint64_t{firstDataBlock} + uint64_t{g} * blocksPerGroup;
        little_endian::PutLe16(buffer.Data() + Superblock::kBlockGroupNr, static_cast<uint16_t>(g));
        if (g < classic) {
            Write(start * blockSize, (uint64_t{descriptorBlocks} + 1) * blockSize, buffer.Data());
            continue;
        }
        uint64_t at = start;
        if (hasSuperblockCopy(g)) {
            Write(at * blockSize, blockSize, buffer.Data());
            ++at;
        }
        const uint32_t inMeta = g % perBlock;
        // The first group of a meta group holds the block that ReadGroupDescriptors loads, so the
        // backups in the second and last are what gets written.
        if (inMeta == 1 || inMeta == perBlock - 1) {
            const uint64_t first = g - inMeta;
            const uint64_t n = std::min<uint64_t>(perBlock, groupCount - first);
            // Clears the previous meta group's data, so a short one ends in zeros: with 100 groups
            // and 32 per block, group 97 gets 4 descriptors and 28 empty slots.
            std::memset(meta.Data(), 0, blockBytes);
            for (uint64_t i = 0; i < n; ++i) {
                std::memcpy(meta.Data() + i * GroupDescriptor::kSize,
                            groupDescriptors[first + i].bytes.data(), GroupDescriptor::kSize);
            }
            Write(at * blockSize, blockSize, meta.Data());
        }
    }
}

}  // namespace resizer
