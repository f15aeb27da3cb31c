// Where a relocation puts each source block and inode, which destination blocks and inodes end up
// used, and the rewrite of directory and indirect blocks with the new numbers.
#include <algorithm>
#include <cstring>

#include "common/util/little_endian.h"
#include "resizer/base/error.h"
#include "resizer/ext2fs/ext2fs_errors.h"
#include "resizer/ext2fs/ext2fs_processor.h"
#include "resizer/ext2fs/ext2fs_relocation.h"

namespace resizer {

using ext2fs::RaiseRelocation;
using ext2fs::RelocationFault;
using roziri_ext2::DirEntryHeader;

// Translates source block and inode numbers into destination numbers by rank and select over the
// sets of the current relocation, which must be built first. A block that has to move takes the
// place of equal rank in a destination list. An inode first gets an internal index, is packed if
// that lies beyond the destination's inode count, and then lands in a destination table block. The
// two queries for used blocks and inodes run the same orders backwards, so both directions must
// change together. Block lists, directory blocks and indirect blocks are rewritten through these
// translations.
uint64_t Ext2fsProcessor::DestInodePosition(uint32_t block) const {
    const uint32_t g = (block - firstDataBlock) / blocksPerGroup;
    return uint64_t{g} * inodeTableBlocks + (block - groupDescriptors[g].inode_table());
}

// Gives the table block's index counted across all groups, found by search, so a source table need
// not lie in its own group. With tables at 5 (group 0) and 8197 (group 1) and 214 blocks per
// table, block 8200 gives 1 * 214 + 3 = 217. The block must not precede the first table, or the
// step back leaves the vector.
uint64_t Ext2fsProcessor::SourceInodePosition(uint32_t block) const {
    const auto& tables = relocation_->sourceTables;
    auto it = std::upper_bound(tables.begin(), tables.end(), std::make_pair(block, UINT32_MAX));
    // The table starting last at or before the block holds it.
    --it;
    return uint64_t{it->second} * inodeTableBlocks + (block - it->first);
}

// The source block must be in use. One that already sits on a destination data position stays
// there and only its number changes, by the difference of the two offsets.
uint32_t Ext2fsProcessor::RemapBlock(uint32_t s) const {
    const Relocation& r = *relocation_;
    if (s == 0 || s >= blockCount) {
        RaiseRelocation(RelocationFault::kInvalidBlock);
    }
    if (!InUse(s)) {
        RaiseRelocation(RelocationFault::kFreeBlock);
    }
    const uint64_t x = s + commonOffset;
    const uint64_t targetOffset = r.target->commonOffset;
    if (TestAt(r.destData, targetOffset, x)) {
        return static_cast<uint32_t>(x - targetOffset);
    }
    // Moving blocks queue up as S1, then S4, and fill F, then S3. With 3 blocks in S1, 2 in S4 and
    // 4 places in F, the second S4 block has rank 3 + 1 = 4 and gets the first S3 place.
    // DestBlockIsUsed relies on this order.
    const uint64_t rank = r.s1.Test(x) ? r.s1.Rank(x) : uint64_t{r.s1.Size()} + r.s4.Rank(x);
    const uint64_t to = rank < r.f.Size() ? r.f.Select(rank) : r.s3.Select(rank - r.f.Size());
    if (to == kNoPosition) {
        RaiseRelocation(RelocationFault::kInvalidBlockAfterRemap);
    }
    return static_cast<uint32_t>(to - targetOffset);
}

// Takes a zero-based inode index. The reserved table blocks keep their indices; the others are
// renumbered in the order S2, S3, S5. With 2 reserved blocks, 8 inodes per block and 3 blocks in
// S2, slot 5 of the second S3 block becomes (3 + 1 + 2) * 8 + 5 = 53.
uint64_t Ext2fsProcessor::InodeSrc2Int(uint32_t i) const {
    const Relocation& r = *relocation_;
    if (i >= inodeCount) {
        RaiseRelocation(RelocationFault::kInvalidInodeSrc2Int);
    }
    if (!inodeBitmap.Test(i)) {
        RaiseRelocation(RelocationFault::kFreeInodeSrc2Int);
    }
    const uint64_t p = i / inodesPerBlock;
    if (p < reservedInodeBlocks) {
        return i;
    }
    const uint64_t x = InodeTableBlock(p) + commonOffset;
    uint64_t f = 0;
    if (r.s2.Test(x)) {
        f = r.s2.Rank(x);
    } else if (r.s3.Test(x)) {
        f = uint64_t{r.s2.Size()} + r.s3.Rank(x);
    } else {
        f = uint64_t{r.s2.Size()} + r.s3.Size() + r.s5.Rank(x);
    }
    return (f + reservedInodeBlocks) * inodesPerBlock + i % inodesPerBlock;
}

// Undoes InodeSrc2Int by walking the sets in the same order, but does not check that the inode is
// in use.
uint32_t Ext2fsProcessor::InodeInt2Src(uint64_t j) const {
    const Relocation& r = *relocation_;
    const uint64_t q = j / inodesPerBlock;
    if (q < reservedInodeBlocks) {
        return static_cast<uint32_t>(j);
    }
    uint64_t n = q - reservedInodeBlocks;
    uint64_t x = kNoPosition;
    if (n < r.s2.Size()) {
        x = r.s2.Select(n);
    } else if ((n -= r.s2.Size()) < r.s3.Size()) {
        x = r.s3.Select(n);
    } else {
        // The failed test above has already taken the S2 size off n, so only S3 remains to be
        // subtracted.
        x = r.s5.Select(n - r.s3.Size());
    }
    if (x == kNoPosition) {
        RaiseRelocation(RelocationFault::kInvalidInodeInt2Src);
    }
    const uint64_t g = SourceInodePosition(static_cast<uint32_t>(x - commonOffset));
    return static_cast<uint32_t>(j % inodesPerBlock + g * inodesPerBlock);
}

uint32_t Ext2fsProcessor::RemapInode(uint32_t i) const {
    const Relocation& r = *relocation_;
    const Ext2fsProcessor& t = *r.target;
    uint64_t j = InodeSrc2Int(i);
    if (j >= t.inodeCount) {
        // Counts the used indices from the destination's inode count up to j. If that count is
        // 1000 and 1003, 1010 and 1020 are used, j = 1020 gives c = 2 and takes the third pack
        // target.
        const uint64_t c = r.usedInternalCounts.Count(t.inodeCount, static_cast<uint32_t>(j));
        if (c >= r.packTargets.size()) {
            RaiseRelocation(RelocationFault::kInvalidCalculatedInode);
        }
        j = r.packTargets[c];
    }
    const uint64_t q = j / inodesPerBlock;
    if (q < reservedInodeBlocks) {
        return static_cast<uint32_t>(j);
    }
    uint64_t n = q - reservedInodeBlocks;
    uint64_t x = kNoPosition;
    const uint64_t s1 = r.s1.Size();
    if (n < r.s2.Size()) {
        // An S2 block that was not packed comes out at the common position it went in with; only
        // its inode numbers change.
        x = r.s2.Select(n);
    } else if ((n -= r.s2.Size()) < s1) {
        // The rotation by k: the S1 places whose data went to source inode blocks come first.
        x = r.s1.Select(n < s1 - r.k ? n + r.k : n + r.k - s1);
    } else {
        x = r.g.Select(n - s1);
    }
    if (x == kNoPosition) {
        RaiseRelocation(RelocationFault::kInvalidCalculatedInode);
    }
    const uint64_t h = t.DestInodePosition(static_cast<uint32_t>(x - t.commonOffset));
    return static_cast<uint32_t>(j % inodesPerBlock + h * inodesPerBlock);
}

bool Ext2fsProcessor::DestBlockIsUsed(uint32_t d) const {
    const Relocation& r = *relocation_;
    if (!r.destData.Test(d)) {
        RaiseRelocation(RelocationFault::kNotDestDataBlock);
    }
    const uint64_t x = d + r.target->commonOffset;
    const uint64_t filled = uint64_t{r.s1.Size()} + r.s4.Size() + newJournalBlocks;
    if (r.f.Test(x)) {
        // Journal blocks queue after the moved ones. With 6 places to fill and 4 in F, all of F
        // and the first two of S3 are used.
        return r.f.Rank(x) < filled;
    }
    if (r.s3.Test(x)) {
        return uint64_t{r.f.Size()} + r.s3.Rank(x) < filled;
    }
    return true;
}

bool Ext2fsProcessor::DestInodeIsUsed(uint32_t i) const {
    const Relocation& r = *relocation_;
    const Ext2fsProcessor& t = *r.target;
    if (i >= t.inodeCount) {
        RaiseRelocation(RelocationFault::kInvalidInodeDestUsed);
    }
    const uint64_t q = i / inodesPerBlock;
    uint64_t internal = i;
    if (q >= reservedInodeBlocks) {
        const uint64_t x = t.InodeTableBlock(q) + t.commonOffset;
        uint64_t position = 0;
        const uint64_t s1 = r.s1.Size();
        if (r.s2.Test(x)) {
            position = r.s2.Rank(x);
        } else if (r.s1.Test(x)) {
            const uint64_t rank = r.s1.Rank(x);
            // Inverse of the rotation in RemapInode. With 5 places and k = 2, ranks 2, 3, 4, 0, 1
            // become 0, 1, 2, 3, 4.
            position = r.s2.Size() + (rank >= r.k ? rank - r.k : rank + s1 - r.k);
        } else if (r.g.Test(x)) {
            position = r.s2.Size() + s1 + r.g.Rank(x);
        } else {
            return false;
        }
        internal = (position + reservedInodeBlocks) * inodesPerBlock + i % inodesPerBlock;
    }
    // Below packingBound every index counts as used, whatever the bitmap says. Above it the bitmap
    // decides, and the size test keeps the lookup inside it.
    return internal < r.packingBound ||
           (internal < r.internalSize && r.usedInternal.Test(static_cast<uint32_t>(internal)));
}

void Ext2fsProcessor::RewriteDirectoryBlock(uint8_t* block) const {
    const uint32_t blockBytes = BlockBytes();
    for (uint32_t at = 0; at < blockBytes;) {
        if (blockBytes - at < DirEntryHeader::kSize) {
            RaiseRelocation(RelocationFault::kDirectoryCorrupted);
        }
        uint8_t* entry = block + at;
        const uint32_t length = little_endian::GetLe16(entry + DirEntryHeader::kRecLen);
        const uint32_t nameLength = entry[DirEntryHeader::kNameLen];
        // A length of at least the header size also guarantees that the walk advances, so a zero
        // length cannot loop forever.
        if (length < nameLength + DirEntryHeader::kSize || length > blockBytes - at ||
            length % 4 != 0) {
            RaiseRelocation(RelocationFault::kDirectoryCorrupted);
        }
        const uint32_t inode = little_endian::GetLe32(entry + DirEntryHeader::kInode);
        if (inode != 0) {
            // Directory entries hold inode numbers counted from 1, the maps count from 0; a zero
            // marks an unused entry and is left alone.
            little_endian::PutLe32(entry + DirEntryHeader::kInode, RemapInode(inode - 1) + 1);
        }
        if (clearEntryTypes != 0) {
            entry[DirEntryHeader::kFileType] = 0;
        }
        at += length;
    }
}

// On return the list holds destination numbers and the buffer, which needs room for n blocks, the
// contents to store there. The read comes first because it needs the source numbers.
void Ext2fsProcessor::RewriteBlocks(uint32_t* list, uint64_t n, uint8_t* buffer) {
    ReadBlockListReplayed(list, n, buffer);
    const uint32_t blockBytes = BlockBytes();
    for (uint64_t i = 0; i < n; ++i) {
        const uint32_t s = list[i];
        list[i] = RemapBlock(s);
        if (!rewriteBlockMap.Test(s)) {
            continue;
        }
        uint8_t* block = buffer + i * blockBytes;
        // Among the blocks to rewrite, a set bit here means a directory block and a clear one an
        // indirect block.
        if (usedBlockMap.Test(s)) {
            RewriteDirectoryBlock(block);
            continue;
        }
        for (uint32_t w = 0; w < addressesPerBlock; ++w) {
            const uint32_t word = little_endian::GetLe32(block + 4 * w);
            // A zero word is a hole, and RemapBlock would raise on it.
            if (word != 0) {
                little_endian::PutLe32(block + 4 * w, RemapBlock(word));
            }
        }
    }
}

}  // namespace resizer
