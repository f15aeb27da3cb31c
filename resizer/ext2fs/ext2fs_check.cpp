// The check of a source's control structures: descriptors and group metadata, the orphan list,
// the inode bitmaps, every inode table read in runs, attribute blocks, link counts, the minimum
// size and the on-disk block bitmaps.
#include <algorithm>
#include <cstring>

#include "resizer/base/error.h"
#include "resizer/ext2fs/ext2fs_processor.h"
#include "resizer/fs_types.h"

namespace resizer {
namespace {

using roziri_ext2::InodeRecord;
using roziri_ext2::Superblock;

}  // namespace

// The tables of all groups count as one row of blocks: the quotient picks the group, the remainder
// the block within its table. With 256 table blocks per group, position 600 is block 88 of group
// 2.
uint32_t Ext2fsProcessor::InodeTableBlock(uint64_t position) const {
    return groupDescriptors[position / inodeTableBlocks].inode_table() +
           static_cast<uint32_t>(position % inodeTableBlocks);
}

// Takes a zero-based index, one less than the inode number on disk. The next call overwrites
// scanBuffers_[0], so the record is copied out. With 8 inodes per block, index 21 is slot 5 of
// position 2.
void Ext2fsProcessor::ReadInode(uint32_t index, InodeRecord& inode) {
    SectorBuffer& buffer = scanBuffers_[0];
    if (buffer.Size() != BlockBytes()) {
        buffer.Allocate(BlockBytes(), sectorSize);
    }
    ReadBlocksReplayed(InodeTableBlock(index / inodesPerBlock), 1, buffer.Data());
    std::memcpy(inode.bytes.data(), buffer.Data() + uint64_t{index % inodesPerBlock} * kInodeSize,
                kInodeSize);
}

// The high half shares its field with a directory's attribute block, so the result is a size for
// regular files alone.
uint64_t Ext2fsProcessor::InodeSize64(const InodeRecord& inode) const {
    return uint64_t{inode.dir_acl()} << 32 | inode.size_low();
}

void Ext2fsProcessor::ResetScanState() {
    badBlocks = 0;
    fileCount = 0;
    directoryCount = 0;
    fileBytes = 0;
    hardLinkCount = symLinkCount = blockDeviceCount = charDeviceCount = socketCount = fifoCount = 0;
    hasLargeFile = 0;
    flags &= ~(kExt2UnreferencedBlocks | kExt2MalformedSymlink);
    orphansToDelete.clear();
    orphanMode = false;
}

// Bit 0 of level stops after descriptors, group metadata and the journal's size. Otherwise a null
// known asks for the full check; a stored record asks for the quick one, which takes free counts
// and minimum size from it.
void Ext2fsProcessor::ReadControlStructures(uint32_t level, const PartitionParameters* known) {
    ReadGroupDescriptors();
    MarkGroupMetadata();
    if ((level & 1) != 0) {
        ReadJournalInodeOnly();
        return;
    }
    ReplayJournal();
    // Must come before ReadOrphans, which fills orphansToDelete and sets orphanMode; a reset after
    // it would lose both.
    ResetScanState();
    ReadOrphans();

    dataBlocksInUse = 0;
    ReadInodeBitmaps();
    // An orphan about to be dropped must still be marked used on disk. Its bit goes before the
    // index and the free count are built, so both treat the inode as free.
    for (const uint32_t orphan : orphansToDelete) {
        if (!inodeBitmap.Test(orphan)) {
            Raise(kInodeBitmapCorruptedRecord);
        }
        inodeBitmap.Set(orphan, false);
    }
    rewriteBlockMap.Resize(static_cast<uint32_t>(blockCount));
    reservedInodeData.assign(uint64_t{reservedInodeBlocks} * BlockBytes(), 0);

    const bool quick = known != nullptr;
    if (quick) {
        freeInodes = known->FreeInodeCount;
        freeBlocks = known->freeBlocks;
        minBlocks = static_cast<uint32_t>(known->SafeShrinkSize / blockSize);
    } else {
        // linkCounts has one entry per used inode, found by rank, the number of used inodes below
        // it. If indexes 0, 1 and 5 are used, index 5 has entry 2.
        usedInodeIndex.Build(inodeBitmap);
        const uint32_t used = usedInodeIndex.Count(0, inodeCount);
        freeInodes = inodeCount - used;
        linkCounts.Resize(used, kLinksComplete);
        minBlocks = 0;
    }
    if ((featureMap & kExt2ExtAttr) != 0) {
        eaBlockMap.Resize(static_cast<uint32_t>(blockCount));
    }
    directoryCount = 0;

    ScanInodeTables(quick);

    // Blocks held by the dropped orphans leave the used and rewrite maps, and the data count falls
    // by one for each, as if the files were already gone.
    if (orphanMode) {
        for (uint32_t b = orphanBlockMap.FindSet(0); b != Bitmap::kNone;
             b = orphanBlockMap.FindSet(b + 1)) {
            usedBlockMap.Set(b, false);
            rewriteBlockMap.Set(b, false);
            --dataBlocksInUse;
        }
        orphanBlockMap.Resize(0);
    }
    if ((featureMap & kExt2ExtAttr) != 0 && !quick) {
        CheckEaBlocks();
    }
    eaBlockMap.Resize(0);
    if (quick) {
        return;
    }
    // CheckLinkCounts and ComputeMinBlocks look up ranks in usedInodeIndex, so it is released
    // after them.
    CheckLinkCounts();
    ComputeMinBlocks();
    usedInodeIndex = CountedBitmap();
    CountFreeBlocks();
}

void Ext2fsProcessor::ReadJournalInodeOnly() {
    if (journalInodeIndex < 0 || journalInodeIndex >= inodeCount) {
        return;
    }
    InodeRecord inode;
    ReadInode(static_cast<uint32_t>(journalInodeIndex), inode);
    if ((inode.mode() & roziri_ext2::kTypeMask) != roziri_ext2::kTypeRegular ||
        inode.links_count() == 0) {
        Raise(kInodeCorruptedRecord);
    }
    const uint64_t blockBytes = BlockBytes();
    const uint64_t blocks = (InodeSize64(inode) + blockBytes - 1) / blockBytes;
    journalDataBlocks = static_cast<uint32_t>(std::min<uint64_t>(blocks, UINT32_MAX));
    journalTotalBlocks = inode.blocks() / (BlockBytes() / 512);
}

// Follows the chain from the superblock through dtime, which holds the next inode number while an
// inode is an orphan; 0 ends it. Inodes that still have links are not collected, yet orphanMode is
// set even then.
void Ext2fsProcessor::ReadOrphans() {
    const uint32_t head = superblock.U32(Superblock::kLastOrphan);
    if (GetType() != kFsExt3 || head == 0) {
        return;
    }
    // A chain that comes back to an inode it has passed would never end.
    Bitmap visited;
    visited.Resize(inodeCount);
    InodeRecord inode;
    for (uint32_t n = head; n != 0; n = inode.dtime()) {
        const uint32_t index = n - 1;
        if (index < reservedInodes || index >= inodeCount || visited.Test(index)) {
            Raise(kInodeCorruptedRecord);
        }
        visited.Set(index, true);
        ReadInode(index, inode);
        if (inode.links_count() == 0) {
            orphansToDelete.push_back(index);
        }
    }
    // IsOrphanToDelete uses a binary search, which needs this order.
    std::sort(orphansToDelete.begin(), orphansToDelete.end());
    orphanBlockMap.Resize(static_cast<uint32_t>(blockCount));
    orphanMode = true;
}

bool Ext2fsProcessor::IsOrphanToDelete(uint32_t index) const {
    return std::binary_search(orphansToDelete.begin(), orphansToDelete.end(), index);
}

void Ext2fsProcessor::ReadInodeBitmaps() {
    inodeBitmap.Resize(inodeCount);
    SectorBuffer buffer(BlockBytes(), sectorSize);
    // Joins the group bitmaps without gaps, so bit i is the inode with index i; the padding after
    // each group's bits is dropped. With 2048 inodes per group, group 3 starts at byte 768.
    const uint64_t bytesPerGroup = inodesPerGroup / 8;
    for (uint32_t g = 0; g < groupCount; ++g) {
        ReadBlocksReplayed(groupDescriptors[g].inode_bitmap(), 1, buffer.Data());
        std::memcpy(inodeBitmap.Bytes() + g * bytesPerGroup, buffer.Data(), bytesPerGroup);
    }
}

void Ext2fsProcessor::ScanInodeTables(bool quick) {
    const uint32_t blockBytes = BlockBytes();
    const uint64_t positions = uint64_t{groupCount} * inodeTableBlocks;
    const uint32_t run = std::max<uint32_t>(1, kRunBytes / blockBytes);
    // Orphans have lost their bits by now, so skipping by the bitmap would pass over them and
    // their blocks; with orphans the quick scan reads every table block.
    const bool skipFree = quick && !orphanMode;
    SectorBuffer buffer(uint64_t{run} * blockBytes, sectorSize);
    std::vector<uint32_t> blocks;
    std::vector<uint64_t> taken;
    blocks.reserve(run);
    taken.reserve(run);
    InodeRecord inode;
    uint64_t p = 0;
    while (p < positions) {
        blocks.clear();
        taken.clear();
        while (blocks.size() < run && p < positions) {
            // Blocks below reservedInodeBlocks are read even if free, because reservedInodeData is
            // filled from them.
            if (skipFree && p >= reservedInodeBlocks) {
                // Jumps to the block of the next used inode: with 8 per block, position 10 and
                // next 133 lead to position 16. When none is left, the blocks gathered so far are
                // still read.
                const uint32_t next =
                    inodeBitmap.FindSet(static_cast<uint32_t>(p * inodesPerBlock));
                if (next == Bitmap::kNone) {
                    p = positions;
                    break;
                }
                p = std::max<uint64_t>(p, next / inodesPerBlock);
            }
            taken.push_back(p);
            blocks.push_back(InodeTableBlock(p));
            ++p;
        }
        ReadBlockListReplayed(blocks.data(), blocks.size(), buffer.Data());
        for (size_t i = 0; i < taken.size(); ++i) {
            const uint8_t* data = buffer.Data() + i * blockBytes;
            const uint64_t firstIndex = taken[i] * inodesPerBlock;
            if (firstIndex < reservedInodes) {
                std::memcpy(reservedInodeData.data() + firstIndex * kInodeSize, data, blockBytes);
            }
            for (uint32_t j = 0; j < inodesPerBlock; ++j) {
                std::memcpy(inode.bytes.data(), data + uint64_t{j} * kInodeSize, kInodeSize);
                ProcessInode(static_cast<uint32_t>(firstIndex + j), inode, quick);
            }
        }
    }
}

void Ext2fsProcessor::CheckLinkCounts() {
    const uint32_t used = linkCounts.Count();
    // The count is the rank of index 1, the root directory. Other reserved inodes are not checked;
    // the loop below resumes at the first ordinary one.
    if (linkCounts.Get(usedInodeIndex.Count(0, 1)) != kLinksComplete) {
        Raise(kInconsistentLinkCountRecord);
    }
    for (uint32_t rank = usedInodeIndex.Count(0, reservedInodes); rank < used; ++rank) {
        if (linkCounts.Get(rank) != kLinksComplete) {
            Raise(kInconsistentLinkCountRecord);
        }
    }
}

// Finds the smallest block count that keeps both the blocks the scan recorded in minBlocks and the
// last used inode. The later of their two groups decides, since its bitmaps and inode table must
// fit.
void Ext2fsProcessor::ComputeMinBlocks() {
    const uint32_t used = linkCounts.Count();
    const uint32_t lastUsed = used != 0 ? usedInodeIndex.FindNth(0, used - 1, inodeCount) : 0;
    const uint64_t x =
        std::max<uint64_t>(lastUsed == Bitmap::kNone ? 0 : lastUsed, reservedInodes - 1);
    const uint64_t h = x / inodesPerBlock;
    const uint64_t gi = h / inodeTableBlocks;
    const uint64_t gb =
        minBlocks > firstDataBlock ? (minBlocks - firstDataBlock) / blocksPerGroup : 0;
    const uint32_t k = static_cast<uint32_t>(std::min<uint64_t>(std::max(gi, gb), groupCount - 1));
    const roziri_ext2::GroupDescriptor& gd = groupDescriptors[k];
    const uint64_t l = std::max<uint64_t>({minBlocks, gd.block_bitmap(), gd.inode_bitmap()}) + 1;
    uint64_t least = 0;
    // A later group needs its whole table. Group 0 can end after table block h, the one with the
    // last used inode, but keeps a block for each inode slot up to there: h of 9 with 8 per block
    // and firstDataBlock 1 asks for 81.
    if (k > 0) {
        least = std::max<uint64_t>(l, uint64_t{gd.inode_table()} + inodeTableBlocks);
    } else {
        least = std::max<uint64_t>(
            {l, h + gd.inode_table() + 1, (h + 1) * inodesPerBlock + firstDataBlock});
    }
    minBlocks = static_cast<uint32_t>(std::min<uint64_t>(least, UINT32_MAX));
}

void Ext2fsProcessor::ForEachBitmapBit(const BitVisitor& visit) {
    SectorBuffer buffer(BlockBytes(), sectorSize);
    for (uint32_t g = 0; g < groupCount; ++g) {
        ReadBlocksReplayed(groupDescriptors[g].block_bitmap(), 1, buffer.Data());
        const uint8_t* bits = buffer.Data();
        const uint64_t first = uint64_t{firstDataBlock} + uint64_t{g} * blocksPerGroup;
        // Bits past blocksPerGroup belong to no block of this group.
        for (uint32_t bit = 0; bit < blocksPerGroup; ++bit) {
            visit(first + bit, (bits[bit / 8] >> (bit % 8) & 1) != 0);
        }
    }
}

void Ext2fsProcessor::CountFreeBlocks() {
    uint64_t free = 0;
    ForEachBitmapBit([&](uint64_t block, bool set) {
        // The range test comes first, so the cast sees numbers below blockCount. A block in use or
        // past the end must have its bit set.
        if (block >= blockCount || InUse(static_cast<uint32_t>(block))) {
            if (!set) {
                Raise(kBlockBitmapCorruptedRecord);
            }
            return;
        }
        // Free means unreferenced by the scan, whatever the bitmap says; a set bit here sets a
        // flag, and the block still counts as free.
        ++free;
        if (set) {
            flags |= kExt2UnreferencedBlocks;
        }
    });
    freeBlocks = free;
}

}  // namespace resizer
