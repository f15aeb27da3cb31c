// The block map of an inode: 12 direct blocks, then single-, double- and triple-indirect
// blocks of little-endian block numbers; allocation of holes, and freeing on truncation.
#include <cstdlib>
#include <cstring>

#include "common/util/little_endian.h"
#include "file/filesys/ext2/ext2_driver.h"
#include "file/filesys/ext2/ext2_errors.h"
#include "file/filesys/ext2/ext2_inode.h"
#include "file/filesys/ext2/ext2_super.h"

namespace roziri_ext2 {
namespace {

// Turns file block numbers into disk blocks and keeps that map up to date. BlockToPath converts a
// number into slot indexes, MapBlock follows them for reading, and GetBlockForWrite follows the
// same path while filling in what is absent. New blocks come from a small reserved run or from the
// allocator, and Truncate releases the reserve, then the blocks past the new end. A block number
// of 0 means a hole throughout, and the inode's block counter moves with each block taken or
// freed.
constexpr uint64_t kPathTag = 0x4558320400000001ull;
constexpr uint64_t kHoleReadTag = 0x4558320400000002ull;
constexpr uint64_t kHoleSectorTag = 0x4558320400000003ull;
constexpr uint64_t kRangesOrderTag = 0x4558320400000004ull;
constexpr uint64_t kRangesMemoryTag = 0x4558320400000005ull;

uint32_t Entry(const uint8_t* entries, uint64_t i) {
    return little_endian::GetLe32(entries + 4 * i);
}
void SetEntry(uint8_t* entries, uint64_t i, uint32_t value) {
    little_endian::PutLe32(entries + 4 * i, value);
}

}  // namespace

// Returns how many indexes were filled, 1 to 4; path[0] is a slot in the inode and the rest index
// successive indirect blocks. With 1024 numbers per block, file block 1280 loses 12 and then 1024,
// leaving 244: the path is the double-indirect slot, 0, 244.
uint32_t ext2InodeImpl::BlockToPath(uint64_t n, uint32_t path[4]) const {
    const uint64_t a = super_->addressesPerBlock();
    const uint64_t a2 = a * a;
    if (n < kDirectBlocks) {
        path[0] = static_cast<uint32_t>(n);
        return 1;
    }
    n -= kDirectBlocks;
    if (n < a) {
        path[0] = kSingleIndirect;
        path[1] = static_cast<uint32_t>(n);
        return 2;
    }
    n -= a;
    if (n < a2) {
        path[0] = kDoubleIndirect;
        path[1] = static_cast<uint32_t>(n / a);
        path[2] = static_cast<uint32_t>(n % a);
        return 3;
    }
    n -= a2;
    // Dividing first compares the top-level index with its limit; a number past the
    // triple-indirect range raises an error.
    if (n / a2 >= a) {
        Raise(kPathTag, file_error::corrupted);
    }
    path[0] = kTripleIndirect;
    path[1] = static_cast<uint32_t>(n / a2);
    path[2] = static_cast<uint32_t>(n / a % a);
    path[3] = static_cast<uint32_t>(n % a);
    return 4;
}

// The first file block that the leaf under the path's indexes covers.
static uint64_t LeafStart(uint32_t depth, const uint32_t path[4], uint64_t a) {
    switch (depth) {
        case 2:
            return kDirectBlocks;
        case 3:
            return kDirectBlocks + a + uint64_t{path[1]} * a;
        default:
            // Each index is scaled by the file blocks one entry spans at its level: a * a for the
            // first, a for the second.
            return kDirectBlocks + a + a * a + uint64_t{path[1]} * a * a + uint64_t{path[2]} * a;
    }
}

uint32_t ext2InodeImpl::MapBlock(uint64_t n) {
    const uint32_t a = super_->addressesPerBlock();
    // The last leaf used is kept, so sequential access avoids walking the tree for each block. A
    // leafStart_ of 0 means no leaf is held, since real leaves start at 12 or later.
    if (leafStart_ != 0 && n >= leafStart_ && n < leafStart_ + a) {
        const uint32_t cached = Entry(leafBlock_.Data(), n - leafStart_);
        // A zero in the held leaf is not taken as a hole; the full walk below decides.
        if (cached != 0) {
            super_->CheckNotSystemRun(cached, 1);
            return cached;
        }
    }
    uint32_t path[4];
    const uint32_t depth = BlockToPath(n, path);
    uint32_t block = image_.block(path[0]);
    for (uint32_t level = 1; level < depth && block != 0; ++level) {
        FileSystemDriver::BlockRef ref = MappedBlock(block);
        block = Entry(ref.Data(), path[level]);
        // Only the lowest indirect block is kept. The entry has been read by then, which matters
        // because the move empties ref.
        if (level == depth - 1) {
            leafStart_ = LeafStart(depth, path, a);
            leafBlock_ = std::move(ref);
        }
    }
    if (block != 0) {
        super_->CheckNotSystemRun(block, 1);
    }
    return block;
}

FileSystemDriver::BlockRef ext2InodeImpl::MappedBlock(uint32_t block) {
    super_->CheckNotSystemRun(block, 1);
    return driver_->GetBlocks(block, 1);
}

FileSystemDriver::BlockRef ext2InodeImpl::GetBlockForRead(uint64_t n) {
    const uint32_t block = MapBlock(n);
    // Holes have no block to return, so callers must find them through MapBlock first.
    if (block == 0) {
        Raise(kHoleReadTag, file_error::corrupted);
    }
    return driver_->GetBlocks(block, 1);
}

// Suggests the block right after the one that holds the preceding file block, which keeps a
// growing file contiguous. Failing that, it suggests the first block of the inode's group, or 0 if
// the group number is out of range.
uint32_t ext2InodeImpl::GoalFor(uint64_t n) {
    if (n > 0) {
        const uint32_t previous = MapBlock(n - 1);
        if (previous != 0) {
            return previous + 1;
        }
    }
    uint32_t group = 0;
    uint32_t index = 0;
    GroupOfInode(group, index);
    return group < super_->groupCount() ? super_->group(group).firstBlock() : 0;
}

FileSystemDriver::BlockRef ext2InodeImpl::GetBlockForWrite(uint64_t n) {
    TouchMtime();
    const uint32_t mapped = MapBlock(n);
    if (mapped != 0) {
        return driver_->GetBlocks(mapped, 1);
    }
    uint32_t path[4];
    const uint32_t depth = BlockToPath(n, path);
    uint32_t goal = GoalFor(n);
    uint32_t block = image_.block(path[0]);
    if (block == 0) {
        // Passes the address of the inode's own slot, so the new number lands in the inode image.
        block = AllocateZeroedBlock(goal, image_.block_bytes() + 4 * path[0]);
        // Later blocks of the path aim just behind this one: an indirect block placed at 500 makes
        // 501 the goal for the next.
        goal = block + 1;
    }
    FileSystemDriver::BlockRef ref = MappedBlock(block);
    for (uint32_t level = 1; level < depth; ++level) {
        uint32_t next = Entry(ref.Data(), path[level]);
        if (next == 0) {
            // The parent is prepared before the new number is written into it and marked dirty
            // afterwards, while ref still holds it.
            driver_->PrepareWrite(ref);
            next = AllocateZeroedBlock(goal, ref.Data() + 4 * path[level]);
            ref.SetDirty();
            goal = next + 1;
        }
        ref = MappedBlock(next);
    }
    MarkDirty();
    return ref;
}

uint64_t ext2InodeImpl::SectorOfOffset(uint64_t offset) {
    const uint32_t blockSize = super_->blockSize();
    const uint32_t block = MapBlock(offset / blockSize);
    if (block == 0) {
        Raise(kHoleSectorTag, file_error::corrupted);
    }
    const uint64_t perBlock = super_->sectorsPerBlock();
    // Multiplying before dividing keeps the sector within the block. With 4096-byte blocks of 8
    // sectors, offset 5000 in disk block 100 is 904 bytes in: 904 * 8 / 4096 gives 1, so the
    // sector is 801.
    return offset % blockSize * perBlock / blockSize + block * perBlock;
}

std::vector<AllocatedRange> ext2InodeImpl::MappedRanges(uint64_t start, uint64_t length) {
    // Catches a sum that wraps past 64 bits, which would otherwise look like an early end.
    if (start + length < start) {
        Raise(kRangesOrderTag, file_error::corrupted);
    }
    const uint64_t end = std::min(start + length, GetSize());
    std::vector<AllocatedRange> ranges;
    if (start >= end) {
        return ranges;
    }
    const uint32_t blockSize = super_->blockSize();
    // Taken from the last byte, so an end exactly on a block boundary does not draw in the next
    // block.
    const uint64_t last = (end - 1) / blockSize;
    for (uint64_t n = start / blockSize; n <= last; ++n) {
        if (MapBlock(n) == 0) {
            continue;
        }
        const uint64_t from = std::max(start, n * blockSize);
        const uint64_t to = std::min(end, (n + 1) * blockSize);
        // Neighbouring mapped blocks merge into one range even if they are apart on disk. A
        // 16385-byte file with blocks 0, 1 and 4 mapped gives 0 for 8192 bytes and 16384 for 1
        // byte.
        if (!ranges.empty() && ranges.back().offset + ranges.back().length == from) {
            ranges.back().length += to - from;
        } else {
            ranges.push_back({from, to - from});
        }
    }
    return ranges;
}

void* ext2InodeImpl::AllocatedRanges(uint64_t start, uint64_t length) {
    const std::vector<AllocatedRange> ranges = MappedRanges(start, length);
    // A 4-byte count, then 16 bytes for each range: two ranges take 36 bytes, and none still gives
    // a valid 4-byte list. The memory comes from malloc and passes to the caller.
    const size_t bytes = 4 + ranges.size() * 16;
    auto* list = static_cast<uint8_t*>(std::malloc(bytes));
    if (list == nullptr) {
        Raise(kRangesMemoryTag, file_error::out_of_memory);
    }
    little_endian::PutLe32(list, static_cast<uint32_t>(ranges.size()));
    for (size_t i = 0; i < ranges.size(); ++i) {
        // Copied bytewise because the 64-bit values start at offset 4, which is not aligned for
        // them.
        std::memcpy(list + 4 + 16 * i, &ranges[i].offset, 8);
        std::memcpy(list + 12 + 16 * i, &ranges[i].length, 8);
    }
    return list;
}

uint32_t ext2InodeImpl::AllocateDataBlock(uint32_t goal) {
    uint32_t block = 0;
    // The reserve serves a goal at its next block or one before it. With 7 blocks reserved from
    // 500, goals 499 and 500 both take 500 and leave 6 from 501.
    if (preallocCount_ != 0 && (goal == preallocNext_ || goal + 1 == preallocNext_)) {
        block = preallocNext_;
        --preallocCount_;
        ++preallocNext_;
        if (preallocCount_ == 0) {
            preallocNext_ = 0xFFFFFFFFu;
        }
    } else {
        DiscardPreallocation();
        // Only regular files reserve blocks ahead; other inodes take exactly one.
        if (image_.type() == kTypeRegular) {
            uint32_t next = 0;
            uint32_t count = 0;
            block = super_->blockAllocator().AllocateBlock(goal, &next, &count);
            preallocNext_ = count != 0 ? next : 0xFFFFFFFFu;
            preallocCount_ = count;
        } else {
            block = super_->blockAllocator().AllocateBlock(goal);
        }
    }
    // Counted when a block is put to use, so blocks still in reserve are not part of the inode's
    // total.
    image_.set_blocks(image_.blocks() + super_->unitsPerBlock());
    MarkDirty();
    return block;
}

uint32_t ext2InodeImpl::AllocateZeroedBlock(uint32_t goal, uint8_t* slot) {
    const uint32_t block = AllocateDataBlock(goal);
    try {
        const FileSystemDriver::BlockRef ref = driver_->GetBlocks(block, 1, true);
        driver_->PrepareWrite(ref);
        std::memset(ref.Data(), 0, super_->blockSize());
        ref.SetDirty();
    } catch (const Common::Error&) {
        // Gives the block back and corrects the counter; the slot has not been written yet, so the
        // map never points to it.
        FreeBlockRun(block, 1);
        throw;
    }
    // Written last, once the block has been zeroed, so stale contents cannot be read as block
    // numbers or file data.
    little_endian::PutLe32(slot, block);
    return block;
}

void ext2InodeImpl::DiscardPreallocation() {
    if (preallocCount_ == 0) {
        return;
    }
    const uint32_t first = preallocNext_;
    const uint32_t count = preallocCount_;
    // The fields are cleared before the blocks are freed, so an error while freeing cannot leave
    // the same run to be freed twice.
    preallocCount_ = 0;
    preallocNext_ = 0xFFFFFFFFu;
    (void)super_->blockAllocator().FreeBlocks(first, count);
}

void ext2InodeImpl::FreeBlockRun(uint32_t first, uint32_t count) {
    const uint32_t freed = super_->blockAllocator().FreeBlocks(first, count);
    const uint64_t units = uint64_t{freed} * super_->unitsPerBlock();
    // The counter stops at 0 when more units are freed than it holds, instead of wrapping to a
    // huge value.
    image_.set_blocks(units > image_.blocks() ? 0 : static_cast<uint32_t>(image_.blocks() - units));
    MarkDirty();
}

// Clears the entries and frees neighbouring blocks in one call. Entries 100, 101, 0, 102, 200 free
// 100 to 102 together and then 200, since a hole does not break a run. The caller marks the block
// holding the entries dirty.
void ext2InodeImpl::FreeBlockArray(uint8_t* entries, uint32_t count) {
    uint32_t runFirst = 0;
    uint32_t runCount = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t block = Entry(entries, i);
        if (block == 0) {
            continue;
        }
        SetEntry(entries, i, 0);
        if (runCount != 0 && block == runFirst + runCount) {
            ++runCount;
            continue;
        }
        if (runCount != 0) {
            FreeBlockRun(runFirst, runCount);
        }
        runFirst = block;
        runCount = 1;
    }
    if (runCount != 0) {
        FreeBlockRun(runFirst, runCount);
    }
}

// Depth says how many levels of indirect blocks lie below the entries; at 0 they name data blocks.
// Children are released before the block that lists them.
void ext2InodeImpl::FreeBranches(uint8_t* entries, uint32_t count, uint32_t depth) {
    if (depth == 0) {
        FreeBlockArray(entries, count);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t child = Entry(entries, i);
        if (child == 0) {
            continue;
        }
        {
            const FileSystemDriver::BlockRef ref = MappedBlock(child);
            driver_->PrepareWrite(ref);
            // The inner scope drops the reference to the child before that block is freed.
            FreeBranches(ref.Data(), super_->addressesPerBlock(), depth - 1);
            ref.SetDirty();
        }
        SetEntry(entries, i, 0);
        FreeBlockRun(child, 1);
    }
}

void ext2InodeImpl::Truncate() {
    if (!HasBlockData()) {
        return;
    }
    // The held leaf must go first, or MapBlock could later answer from entries that are freed
    // here.
    leafStart_ = 0;
    leafBlock_.Reset();
    DiscardPreallocation();
    const uint64_t a = super_->addressesPerBlock();
    // Taken as the first file block to free, so it must already reflect the new size when this
    // runs.
    const uint64_t k = BlockCount();
    // BlockToPath would raise an error for such a number.
    if (k >= kDirectBlocks + a + a * a + a * a * a) {
        return;  // nothing can be mapped at or beyond the map's end
    }
    uint32_t path[4];
    const uint32_t depth = BlockToPath(k, path);
    uint8_t* slots = image_.block_bytes();
    if (depth == 1) {
        FreeBlockArray(slots + 4 * path[0], kDirectBlocks - path[0]);
    } else {
        uint32_t block = Entry(slots, path[0]);
        for (uint32_t level = 1; level < depth && block != 0; ++level) {
            const FileSystemDriver::BlockRef ref = MappedBlock(block);
            driver_->PrepareWrite(ref);
            const uint32_t after = path[level] + 1;
            // Frees what lies after the path at this level. With 1024 numbers per block and k at
            // 1280, level 1 frees entries 1 to 1023 with their leaves, and level 2 frees entries
            // 245 to 1023.
            FreeBranches(ref.Data() + 4 * after, static_cast<uint32_t>(a) - after,
                         depth - 1 - level);
            block = Entry(ref.Data(), path[level]);
            // At the lowest level the path's own entry is file block k itself, so it is freed as
            // well.
            if (level == depth - 1 && block != 0) {
                SetEntry(ref.Data(), path[level], 0);
                ref.SetDirty();
                FreeBlockRun(block, 1);
                break;
            }
            ref.SetDirty();
        }
    }
    // The whole trees after the path's own.
    const uint32_t firstTree = path[0] < kDirectBlocks ? kSingleIndirect : path[0] + 1;
    for (uint32_t slot = firstTree; slot <= kTripleIndirect; ++slot) {
        // The single-, double- and triple-indirect slots get depths 1, 2 and 3. A path already in
        // the triple-indirect tree leaves none to free here.
        FreeBranches(slots + 4 * slot, 1, slot - kSingleIndirect + 1);
    }
    MarkDirty();
}

}  // namespace roziri_ext2
