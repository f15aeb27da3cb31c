// The layout of a ReiserFS destination and the copy into it. Every used block of the source gets
// a logical index; index c is a fixed destination block after the journal that skips the bitmap
// blocks. When source and destination overlap on one disk, a window of blocks lying in both can
// stay where they are; when they start at the same sector and the destination holds every used
// block, only the superblock and the bitmaps are written.
#include <algorithm>
#include <cstring>
#include <vector>

#include "common/util/random.h"
#include "resizer/base/error.h"
#include "resizer/fs_types.h"
#include "resizer/generic/batch_writer.h"
#include "resizer/reiserfs/reiserfs_errors.h"
#include "resizer/reiserfs/reiserfs_layout.h"
#include "resizer/reiserfs/reiserfs_processor.h"
#include "resizer/same_device.h"

namespace resizer {
namespace {

using reiserfs::JournalHeader;
using reiserfs::Superblock;

// The largest multiple of 8 that a 32-bit block number can hold; the casts of block counts to
// uint32_t rely on this bound.
constexpr uint64_t kMaxBlocks = 0xFFFFFFF8ull;
// The smallest journal made here, 512 blocks, plus the 3 that TakeSourceState adds to reach the
// journal's end.
constexpr uint32_t kNewFileSystemBlocks = 515;

bool ValidBlockBytes(uint64_t bytes) {
    return bytes == 512 || bytes == 1024 || bytes == 2048 || bytes == 4096 || bytes == 8192;
}

// Works on candidate counts before any field is set. Zero is handled apart because blocks - 1
// would wrap. 51200 blocks at 32768 bits give 51199 / 32768 + 1 = 2.
uint64_t BitmapsOf(uint64_t blocks, uint64_t bits) {
    return blocks == 0 ? 0 : (blocks - 1) / bits + 1;
}

// Blocks left for everything but bitmaps. It does not rise with every added block: 32768 and 32769
// blocks both hold 32767, since the extra one becomes the second bitmap.
uint64_t CapacityOf(uint64_t blocks, uint64_t bits) {
    return blocks - BitmapsOf(blocks, bits);
}

}  // namespace

uint64_t ReiserFSProcessor::DataPosition(uint64_t n) const {
    // The quotient counts the bitmap blocks at multiples of BitsPerBitmap that have to be stepped
    // over. With 4 KiB blocks and journalEnd 8211, index 24556 gives q 32767 and stays there,
    // while 24557 gives q 32768, quotient 1 and block 32769, which skips bitmap block 32768.
    const uint64_t q = journalEnd + n;
    return q + (q - 1) / (BitsPerBitmap() - 1);
}

// Leaves blockSize, superblockBlock and blockCount set for the block size that fits. A source
// fixes the block size, so the loop ends in its first pass. For a new volume the size is halved: 1
// MiB gives 256 blocks of 4 KiB against 531 needed, 512 of 2 KiB against 547, then 1024 of 1 KiB
// with capacity 1023 against 579, which fits.
uint64_t ReiserFSProcessor::FitBlockSize(ReiserFSProcessor* source, uint64_t& bytes,
                                         uint64_t& needed) {
    uint64_t capacity = 0;
    for (;;) {
        blockSize = static_cast<uint32_t>(bytes / sectorSize);
        superblockBlock = static_cast<uint32_t>(reiserfs::kSuperblockOffset / bytes);
        // Rounded down to a multiple of 8, so 12290 possible blocks become 12288.
        blockCount = std::min(sectorCount / blockSize / 8 * 8, kMaxBlocks);
        capacity = CapacityOf(blockCount, bytes * 8);
        if (source != nullptr) {
            // Bitmap blocks are taken out because the destination has its own number of them, and
            // CapacityOf leaves them out as well.
            needed = source->blockCount - source->BitmapCount() - source->freeBlocks;
            if (capacity < needed) {
                RaiseResizeImpossible();
            }
            break;
        }
        if (capacity >= uint64_t{superblockBlock} + kNewFileSystemBlocks) {
            break;
        }
        // Checked before the halving, so a block never becomes smaller than a sector or than 512
        // bytes.
        if (bytes < 2ull * sectorSize || bytes < 1024) {
            RaiseFormatImpossible();
        }
        // Changes the caller's variable, so the bits per bitmap may be computed only after this
        // method returns.
        bytes /= 2;
    }
    return capacity;
}

void ReiserFSProcessor::TakeSourceState(const FsOptions& options, ReiserFSProcessor* source,
                                        uint64_t capacity, uint64_t bits, uint64_t& needed) {
    if (source != nullptr) {
        // The destination keeps the source's journal geometry, so data starts at the same block
        // number in both. SetFittingWindow depends on this when it adds one journalEnd to either
        // start.
        journalEnd = source->journalEnd;
        journalSize = source->journalSize;
        std::copy(std::begin(source->fileTypeCounts), std::end(source->fileTypeCounts),
                  std::begin(fileTypeCounts));
        fileCount = source->fileCount;
        directoryCount = source->directoryCount;
        fileBytes = source->fileBytes;
        oldFormat = source->oldFormat;
        std::memset(volumeLabel, 0, sizeof volumeLabel);
        std::memset(volumeId, 0, sizeof volumeId);
        // Format 3.5 has neither label nor identifier; both stay zero for it, even when a new
        // serial number is asked for.
        if (!oldFormat) {
            std::memcpy(volumeLabel, source->volumeLabel, Superblock::kLabelBytes);
            if (options.NewSerialNumber) {
                Common::random_bytes(volumeId, sizeof volumeId);
            } else {
                std::memcpy(volumeId, source->volumeId, sizeof volumeId);
            }
        }
    } else {
        // The bound by bits keeps the journal within the range of the first bitmap. With 1 KiB
        // blocks it is 8192 - 64 - 3 = 8125 blocks, ending at 8192; with 4 KiB blocks the cap of
        // 8192 applies.
        const uint64_t journal =
            options.MinimizeSize
                ? 512
                : std::min<uint64_t>(std::min(capacity, bits) - superblockBlock - 3, 8192);
        journalSize = static_cast<uint32_t>(journal);
        journalEnd = superblockBlock + journalSize + 3;
        // journalEnd includes the first bitmap, which capacity leaves out, and does not include
        // the root leaf, which is needed too. The two cancel, so the number is used as it is.
        needed = journalEnd;
        SafeShrinkBlocks = journalEnd + 1;
        oldFormat = false;
        std::memset(volumeLabel, 0, sizeof volumeLabel);
        Common::random_bytes(volumeId, sizeof volumeId);
    }
    // Runs after the source's label was taken, so a requested label wins. For 3.5 the request is
    // dropped without an error.
    if (options.SetVolumeLabel && !oldFormat) {
        std::memset(volumeLabel, 0, sizeof volumeLabel);
        std::memcpy(volumeLabel, options.VolumeLabel, Superblock::kLabelBytes);
    }
}

uint64_t ReiserFSProcessor::SmallestBlockCount(uint64_t needed, uint64_t bits) const {
    // The smallest block count whose capacity still holds what is needed.
    uint64_t smallest = needed + BitmapsOf(needed, bits);
    // The first estimate misses a bitmap when the bitmaps themselves push the count into another
    // range. For 32768 needed blocks and 32768 bits it is 32769, which holds only 32767, so the
    // count rises to 32770. The second loop gives back a last block that would add no capacity.
    while (CapacityOf(smallest, bits) < needed) {
        ++smallest;
    }
    while (smallest > 1 && CapacityOf(smallest - 1, bits) >= needed) {
        --smallest;
    }
    return smallest;
}

// Tries to keep every used block where it is, for a source that starts at the aligned start of the
// destination. All used blocks lie below the source's SafeShrinkBlocks, so that many blocks must
// fit; zero means that the bound is not known. The fields change only after both checks, so a
// false answer leaves the layout as it was.
bool ReiserFSProcessor::KeepSafeShrinkStart(ReiserFSProcessor& source, uint64_t shift,
                                            uint64_t room, uint64_t bits, uint64_t needed) {
    const uint64_t l = std::min((room - shift) / blockSize, kMaxBlocks);
    if (l < source.SafeShrinkBlocks || source.SafeShrinkBlocks == 0) {
        return false;
    }
    if (CapacityOf(l, bits) < needed) {
        reiserfs::RaiseInvalidSafeShrinkBlocks();
    }
    start += shift;
    sectorCount -= shift;
    blockCount = l;
    // A nonzero value is also the signal by which Relocate chooses the in-place route.
    SafeShrinkBlocks = source.SafeShrinkBlocks;
    freeBlocks = CapacityOf(l, bits) - needed;
    size = blockCount * blockSize;
    return true;
}

// Finds the sectors that belong to the data area of both volumes and describes them in source and
// destination block numbers. With 4 KiB blocks, journalEnd 8211, a source at sector 65536 and a
// destination at 67584, the window starts at sector 67584 + 8211 * 8 = 133272, which is source
// block 8467 and destination block 8211.
void ReiserFSProcessor::SetFittingWindow(ReiserFSProcessor& source, uint64_t shift, uint64_t room,
                                         uint64_t bits, uint64_t needed) {
    const uint64_t count = std::min((room - shift) / blockSize, kMaxBlocks);
    if (CapacityOf(count, bits) < needed) {
        reiserfs::RaiseFittingImpossible();
    }
    const uint64_t shiftedStart = start + shift;
    const uint64_t w = std::max(shiftedStart, source.start) + uint64_t{journalEnd} * blockSize;
    const uint64_t d = std::min(shiftedStart + count * blockSize, source.start + source.size);
    if (w >= d) {
        reiserfs::RaiseFittingImpossible();
    }
    // The counts below consult pointerNodeMap, so the tree has to be walked first.
    if (!source.treeScanned) {
        source.ScanTree();
    }
    const uint32_t sourceStart = static_cast<uint32_t>((w - source.start) / blockSize);
    const uint32_t sourceEnd = static_cast<uint32_t>((d - source.start) / blockSize);
    const uint32_t ownStart = static_cast<uint32_t>((w - shiftedStart) / blockSize);
    const uint32_t ownEnd = static_cast<uint32_t>((d - shiftedStart) / blockSize);
    // Wraps when the destination starts below the source, and the casts to 32 bits undo that: with
    // a delta of -256, destination block 32768 becomes source block 32512.
    const uint32_t delta = sourceStart - ownStart;
    source.windowStart = sourceStart;
    source.windowEnd = sourceEnd;
    windowStart = ownStart;
    windowEnd = ownEnd;
    source.windowRankStart = source.Rank(sourceStart);
    const uint32_t usedInside = source.usedBlockIndex.Count(sourceStart, sourceEnd);
    // Free blocks in the window are the slots for moved blocks. Those that lie where the
    // destination needs a bitmap are taken off again below.
    source.windowFree = sourceEnd - sourceStart - usedInside;
    source.bitmapPositionBlocks = 0;
    uint32_t staying = 0;
    for (uint32_t b = source.usedBlockMap.FindSet(sourceStart, 0, sourceEnd); b != Bitmap::kNone;
         b = source.usedBlockMap.FindSet(b + 1, 0, sourceEnd)) {
        // pointerNodeMap is indexed by rank, not by block number. Nodes with block numbers do not
        // count as staying, because they must be rewritten even when their place is kept.
        staying += source.pointerNodeMap.Test(source.Rank(b)) ? 0 : 1;
    }
    // The first multiple of bits at or above the window's start, capped at its end so that a
    // window without a bitmap position skips the loop.
    const uint64_t firstBitmap =
        std::min<uint64_t>((uint64_t{ownStart} + bits - 1) / bits * bits, ownEnd);
    firstBitmapInWindow = static_cast<uint32_t>(firstBitmap);
    source.firstBitmapInWindow = static_cast<uint32_t>(firstBitmap + delta);
    for (uint64_t p = firstBitmap; p < ownEnd; p += bits) {
        const uint32_t s = static_cast<uint32_t>(p + delta);
        // A used block on a bitmap position has to give way, so it is counted as a block to move
        // and no longer as staying.
        if (source.usedBlockMap.Test(s)) {
            ++source.bitmapPositionBlocks;
            if (!source.pointerNodeMap.Test(source.Rank(s))) {
                --staying;
            }
        } else {
            --source.windowFree;
        }
    }
    // If no block would be spared a write, the window gains nothing and the caller falls back to a
    // plain copy.
    if (staying == 0) {
        reiserfs::RaiseFittingImpossible();
    }
    // The data index of a block: the data blocks from the journal's end up to it, that is
    // without the bitmap blocks in between (a window may start on a bitmap block, and the
    // journal may end on one).
    const auto dataIndexOf = [&](uint64_t block) {
        return static_cast<uint32_t>(block - journalEnd -
                                     ((block - 1) / bits - (uint64_t{journalEnd} - 1) / bits));
    };
    // Data indices below dataIndexBefore are slots ahead of the window, and dataIndexAfter is the
    // first slot past it. With journalEnd 8211, block 8467 has index 256, and block 32769 has
    // 24557, the inverse of DataPosition.
    dataIndexBefore = dataIndexOf(ownStart);
    dataIndexAfter = dataIndexOf(ownEnd);
    // The start moves only after the last check that can raise, so the caller's fallback has no
    // start to restore.
    start += shift;
    sectorCount -= shift;
    blockCount = count;
    freeBlocks = CapacityOf(count, bits) - needed;
}

// Works out the layout in stages: block size and capacity, state from the source or new, the
// minimized count, and then, on one disk, the choice between keeping everything, a window and a
// plain layout. With a source it also writes the source's window fields, which RemapBlock reads
// later, so both objects must go on to the same Resize.
void ReiserFSProcessor::CalculateParameters(const FsOptions& options, FSProcessor* sourceBase) {
    ReiserFSProcessor* source = nullptr;
    uint64_t bytes = 0;
    if (sourceBase != nullptr) {
        source = sourceBase->GetType() == kFsReiserFS ? static_cast<ReiserFSProcessor*>(sourceBase)
                                                      : nullptr;
        if (source == nullptr) {
            RaiseResizeImpossible();
        }
        bytes = source->BlockBytes();
        // Blocks are copied whole, so the source's block size must be made of full sectors here
        // and may not differ from a requested one.
        if (bytes % sectorSize != 0 ||
            (options.BlockSize != 0 && bytes != uint64_t{options.BlockSize} * sectorSize)) {
            RaiseResizeImpossible();
        }
    } else {
        bytes = options.BlockSize != 0 ? uint64_t{options.BlockSize} * sectorSize
                                       : (options.MinimizeSize ? 512 : 4096);
        // On a disk with larger sectors a block cannot be smaller than one of them; with 4096-byte
        // sectors the minimized default of 512 becomes 4096.
        bytes = std::max<uint64_t>(bytes, sectorSize);
        if (!ValidBlockBytes(bytes) || bytes % sectorSize != 0) {
            RaiseFormatImpossible();
        }
    }
    uint64_t needed = 0;
    uint64_t capacity = FitBlockSize(source, bytes, needed);
    const uint64_t bits = bytes * 8;
    // Cleared before use, since a window or an in-place mark left from an earlier calculation
    // would send Relocate down the wrong route.
    windowStart = windowEnd = firstBitmapInWindow = 0;
    dataIndexBefore = dataIndexAfter = 0;
    SafeShrinkBlocks = 0;
    TakeSourceState(options, source, capacity, bits, needed);
    if (options.MinimizeSize) {
        blockCount = std::min(blockCount, SmallestBlockCount(needed, bits));
        capacity = CapacityOf(blockCount, bits);
    }
    freeBlocks = capacity - needed;
    size = blockCount * blockSize;

    if (source == nullptr || !SameDevice(disk, source->disk)) {
        return;
    }
    // The number of sectors to move the start up until the block grids of both volumes coincide. A
    // source at 65536 and a start of 57345 with 8 sectors per block give (0 + 8 - 1) % 8 = 7, so
    // 57352.
    const uint64_t shift = (source->start % blockSize + blockSize - start % blockSize) % blockSize;
    // Blocks can stay in place only on a common grid. If the start may not be moved, the unaligned
    // layout computed so far is kept.
    if (shift != 0 && options.DisableFitting) {
        return;
    }
    // A minimized volume may use no more than its computed size, even when the partition has more
    // sectors.
    const uint64_t room = options.MinimizeSize ? size : sectorCount;
    if (room < shift) {
        return;
    }
    if (source->start == start + shift && KeepSafeShrinkStart(*source, shift, room, bits, needed)) {
        return;
    }
    // SetFittingWindow computes its own block count without the minimized or rounded one, so the
    // present values are kept for the fallback.
    const uint64_t savedCount = blockCount;
    const uint64_t savedFree = freeBlocks;
    try {
        SetFittingWindow(*source, shift, room, bits, needed);
    } catch (const reiserfs::FittingImpossible&) {
        // Some window fields may already be set on both objects when the error is raised. All are
        // zeroed, because windowEnd above windowStart is what makes Relocate copy around a window.
        windowStart = windowEnd = firstBitmapInWindow = dataIndexBefore = dataIndexAfter = 0;
        source->windowStart = source->windowEnd = source->firstBitmapInWindow = 0;
        source->windowRankStart = source->windowFree = source->bitmapPositionBlocks = 0;
        blockCount = savedCount;
        freeBlocks = savedFree;
    }
    size = blockCount * blockSize;
}

// Valid once Relocate has set the destination, and exact only when both block grids are aligned.
// Source block 8467 of a volume at 65536 lies at sector 133272; for a destination at 67584 that is
// (133272 - 67584) / 8 = 8211.
uint64_t ReiserFSProcessor::SamePlace(uint32_t block) const {
    const int64_t sector = static_cast<int64_t>(uint64_t{block} * blockSize + start) -
                           static_cast<int64_t>(destination->start);
    return static_cast<uint64_t>(sector) / blockSize;
}

bool ReiserFSProcessor::BlockIsCopied(uint32_t block) const {
    if (block >= blockCount) {
        reiserfs::RaiseInvalidBlockInBlockIsCopied();
    }
    if (!usedBlockMap.Test(block)) {
        reiserfs::RaiseFreeBlockInBlockIsCopied();
    }
    if (block < windowStart || block >= windowEnd) {
        return true;
    }
    // A block inside the window still has to move when the destination wants a bitmap in its
    // place.
    return SamePlace(block) % BitsPerBitmap() == 0;
}

uint32_t ReiserFSProcessor::BitmapPositionBlocksBefore(uint32_t block) const {
    uint32_t n = 0;
    // Steps from one destination bitmap position to the next, in source numbers, and so looks at
    // one block per bitmap.
    for (uint64_t s = firstBitmapInWindow; s < block && s < windowEnd; s += BitsPerBitmap()) {
        n += usedBlockMap.Test(static_cast<uint32_t>(s)) ? 1 : 0;
    }
    return n;
}

// Gives each moved block an index c: first the blocks ahead of the window by rank, then those
// evicted from bitmap positions, then those behind it. The indices fill the slots ahead of the
// window, its free blocks and the slots past it, in that order. Without a window all bounds are
// zero, and the result is DataPosition of the block's rank.
uint32_t ReiserFSProcessor::RemapBlock(uint32_t block) const {
    if (block >= blockCount) {
        reiserfs::RaiseInvalidBlockInRemap();
    }
    if (!usedBlockMap.Test(block)) {
        reiserfs::RaiseFreeBlockInRemap();
    }
    const ReiserFSProcessor& target = *destination;
    uint64_t c = 0;
    if (block < windowStart) {
        c = Rank(block);
    } else if (block < windowEnd) {
        const uint64_t f = SamePlace(block);
        // Blocks that stay get the number of the same sectors as seen from the destination's
        // start.
        if (f % BitsPerBitmap() != 0) {
            return static_cast<uint32_t>(f);
        }
        c = uint64_t{windowRankStart} + BitmapPositionBlocksBefore(block);
    } else {
        c = uint64_t{bitmapPositionBlocks} + windowRankStart +
            usedBlockIndex.Count(windowEnd, block);
    }
    if (c < target.dataIndexBefore) {
        return static_cast<uint32_t>(target.DataPosition(c));
    }
    const uint64_t k = c - target.dataIndexBefore;
    // Past the window's free slots the index jumps to the first slot behind it. With
    // dataIndexBefore 256, dataIndexAfter 3821 and windowFree 100, index 356 becomes 356 + 3821 -
    // 256 - 100 = 3821.
    if (k >= windowFree) {
        return static_cast<uint32_t>(
            target.DataPosition(c + target.dataIndexAfter - target.dataIndexBefore - windowFree));
    }
    // The k-th free block of the window that is no destination bitmap position: the smallest
    // block with k + 1 such free blocks up to it.
    const auto freeUpTo = [&](uint32_t last) {
        const uint32_t count = last + 1 - windowStart - usedBlockIndex.Count(windowStart, last + 1);
        uint32_t onBitmaps = 0;
        for (uint64_t s = firstBitmapInWindow; s <= last && s < windowEnd; s += BitsPerBitmap()) {
            onBitmaps += usedBlockMap.Test(static_cast<uint32_t>(s)) ? 0 : 1;
        }
        return count - onBitmaps;
    };
    // freeUpTo never falls as the block rises, so a binary search finds the slot, and k below
    // windowFree guarantees that one exists. The result is a source number and is converted at the
    // end.
    uint32_t low = windowStart;
    uint32_t high = windowEnd - 1;
    while (low < high) {
        const uint32_t middle = low + (high - low) / 2;
        if (freeUpTo(middle) >= k + 1) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return static_cast<uint32_t>(SamePlace(low));
}

void ReiserFSProcessor::Resize(FSProcessor& sourceBase) {
    if (sourceBase.GetType() != kFsReiserFS) {
        RaiseResizeImpossible();
    }
    static_cast<ReiserFSProcessor&>(sourceBase).Relocate(*this);
}

// Writes the blocks of the replay back to their homes, so that what stays in place holds the
// recovered state, and records the journal as flushed.
void ReiserFSProcessor::WriteBackReplay() {
    const uint32_t bytes = BlockBytes();
    const uint32_t batch = std::max<uint32_t>(1, static_cast<uint32_t>(kBatchBytes / bytes));
    SectorBuffer buffer(uint64_t{batch} * bytes, sectorSize);
    std::vector<uint32_t> blocks;
    // Goes in batches of up to 4 MiB, which is 1024 blocks of 4 KiB. Each batch is read through
    // the replay table and written to the blocks' own numbers.
    for (uint32_t i = 0; i < replayMap.SortedCount();) {
        blocks.clear();
        for (; i < replayMap.SortedCount() && blocks.size() < batch; ++i) {
            blocks.push_back(replayMap.KeyAt(i));
        }
        ReadBlockListReplayed(blocks.data(), blocks.size(), buffer.Data());
        WriteBlocks(blocks.data(), blocks.size(), buffer.Data());
    }
    // Emptied only now, because the reads above need it; from here on reads find the recovered
    // blocks at home.
    replayMap = RemapTable();
    SectorBuffer block(bytes, sectorSize);
    Read(uint64_t{journalEnd - 1} * blockSize, blockSize, block.Data());
    JournalHeader header(block.Data());
    header.SetU32(JournalHeader::kLastFlushedId, lastFlushId);
    header.SetU32(JournalHeader::kFirstUnflushedOffset, nextFlushOffset);
    header.SetU32(JournalHeader::kMountId, mountId);
    // Written after the blocks themselves. If the run stops earlier, the header still shows the
    // transactions as unflushed, and they can be replayed again.
    Write(uint64_t{journalEnd - 1} * blockSize, blockSize, block.Data());
}

// Reads the source blocks, rewrites the block numbers inside tree nodes and replaces the list by
// the destination numbers. The caller gets the list back changed, which CopyThroughWriter uses
// when it writes the blocks itself.
void ReiserFSProcessor::RewriteBatch(std::vector<uint32_t>& blocks, uint8_t* buffer, bool write) {
    ReadBlockListReplayed(blocks.data(), blocks.size(), buffer);
    const uint32_t bytes = BlockBytes();
    for (size_t i = 0; i < blocks.size(); ++i) {
        // The rank belongs to the source number, so this test must come before the entry is
        // overwritten.
        if (pointerNodeMap.Test(Rank(blocks[i]))) {
            ProcessNode(buffer + i * bytes, true);
        }
        blocks[i] = RemapBlock(blocks[i]);
    }
    if (write) {
        destination->WriteBlocks(blocks.data(), blocks.size(), buffer);
    }
}

// Starts from all ones and clears what is free, so the blocks below packedEnd and the bits past
// the volume's end stay marked without further work. Starting at rangeStart + 1 keeps each later
// bitmap's own block marked, and blocks that stayed in the window keep their bit.
void ReiserFSProcessor::WriteTargetBitmaps(ReiserFSProcessor& target, uint32_t packedEnd) {
    const uint32_t bits = target.BitsPerBitmap();
    const uint32_t bytes = target.BlockBytes();
    const uint32_t count = static_cast<uint32_t>(target.blockCount);
    SectorBuffer map(bytes, target.sectorSize);
    for (uint32_t i = 0; i < target.BitmapCount(); ++i) {
        uint8_t* data = map.Data();
        std::memset(data, 0xFF, bytes);
        const uint64_t rangeStart = uint64_t{i} * bits;
        const uint64_t rangeEnd = std::min<uint64_t>(rangeStart + bits, count);
        for (uint64_t b = std::max<uint64_t>(rangeStart + 1, packedEnd); b < rangeEnd; ++b) {
            bool keep = false;
            if (b >= target.windowStart && b < target.windowEnd) {
                // Translates the destination block into the source's number, since the source's
                // map knows which blocks stayed.
                const uint64_t s = b + windowStart - target.windowStart;
                keep = usedBlockMap.Test(static_cast<uint32_t>(s));
            }
            if (!keep) {
                const uint64_t bit = b - rangeStart;
                data[bit / 8] = static_cast<uint8_t>(data[bit / 8] & ~(1u << (bit % 8)));
            }
        }
        target.Write(uint64_t{target.BitmapBlock(i)} * target.blockSize, target.blockSize, data);
        target.ReportProgress();
    }
}

uint32_t ReiserFSProcessor::UpwardMoves() const {
    // The first blocks move up or keep their place, every later one moves down: copied in
    // descending and then in ascending rank order, no block is overwritten before it is read.
    // A block that moves down by less than a block counts as moving down: copied among the
    // upward movers it would overwrite the end of the block below before that one is read.
    const ReiserFSProcessor& target = *destination;
    uint32_t split = 0;
    bool down = false;
    for (uint32_t s = usedBlockMap.FindSet(0); s != Bitmap::kNone;
         s = usedBlockMap.FindSet(s + 1)) {
        // Compared in sectors because the volumes may start anywhere. With the destination 2048
        // sectors higher and used blocks 8211, 8213 and 9000 going to 8211, 8212 and 8213, the
        // first two move up and the third moves down, so the split is 2.
        const bool up = start + uint64_t{s} * blockSize <=
                        target.start + uint64_t{RemapBlock(s)} * target.blockSize;
        if (up && down) {
            reiserfs::RaiseRemapIncorrect();
        }
        down = down || !up;
        split += up ? 1 : 0;
    }
    return split;
}

// Leaves all tree blocks and the journal area alone, so the root keeps its number. The first
// bitmap written is the one holding the end of the smaller volume: growing from 12288 to 51200
// blocks of 4 KiB writes bitmaps 0 and 1, while shrinking writes just the new last one.
void ReiserFSProcessor::RelocateInPlace(ReiserFSProcessor& target, uint8_t* superblockImage) {
    const uint32_t bytes = BlockBytes();
    target.rootBlock = rootBlock;
    const uint32_t firstMap = static_cast<uint32_t>((std::min(blockCount, target.blockCount) - 1) /
                                                    target.BitsPerBitmap());
    const uint32_t maps = target.BitmapCount() - firstMap;
    target.SetProgressTotal((uint64_t{maps} + 1) * target.blockSize);
    ReadBlocksReplayed(superblockBlock, 1, superblockImage);
    target.UpdateSuperblockCopy(superblockImage);
    target.Write(uint64_t{target.superblockBlock} * target.blockSize, target.blockSize,
                 superblockImage);
    target.ReportProgress();
    const uint32_t bits = target.BitsPerBitmap();
    SectorBuffer map(bytes, sectorSize);
    for (uint32_t i = firstMap; i < target.BitmapCount(); ++i) {
        uint8_t* data = map.Data();
        const uint64_t rangeStart = uint64_t{i} * bits;
        if (i == firstMap) {
            ReadBlocksReplayed(BitmapBlock(i), 1, data);
            // Bits past the old end were set as unusable. They are cleared so that the blocks
            // gained become free.
            for (uint64_t b = std::max<uint64_t>(blockCount, rangeStart); b < rangeStart + bits;
                 ++b) {
                const uint64_t bit = b - rangeStart;
                data[bit / 8] = static_cast<uint8_t>(data[bit / 8] & ~(1u << (bit % 8)));
            }
        } else {
            std::memset(data, 0, bytes);
        }
        // In every later bitmap, bit 0 stands for the bitmap block itself; in the first it stands
        // for block 0, which is in use too.
        data[0] = static_cast<uint8_t>(data[0] | 1);
        // Blocks that do not exist are marked used. At 51200 blocks the second bitmap covers 32768
        // to 65535, so its bits from 18432 on are set.
        for (uint64_t b = std::max<uint64_t>(target.blockCount, rangeStart); b < rangeStart + bits;
             ++b) {
            const uint64_t bit = b - rangeStart;
            data[bit / 8] = static_cast<uint8_t>(data[bit / 8] | (1u << (bit % 8)));
        }
        target.Write(uint64_t{target.BitmapBlock(i)} * target.blockSize, target.blockSize, data);
        target.ReportProgress();
    }
}

// Applies RemapBlock's three cases to the first index that no block received. Everything below the
// slot found is taken, which WriteTargetBitmaps relies on. Inside the window, used blocks and
// bitmap positions are passed over until the k-th free slot.
uint64_t ReiserFSProcessor::PackedEnd(const ReiserFSProcessor& target, uint64_t moved) const {
    uint64_t packedEnd = 0;
    const uint64_t k = moved < target.dataIndexBefore ? 0 : moved - target.dataIndexBefore;
    if (moved < target.dataIndexBefore) {
        packedEnd = target.DataPosition(moved);
    } else if (k >= windowFree) {
        packedEnd = target.DataPosition(moved + target.dataIndexAfter - target.dataIndexBefore -
                                        windowFree);
    } else {
        packedEnd = target.windowStart;
        for (uint32_t b = windowStart, seen = 0; b < windowEnd; ++b) {
            if (usedBlockMap.Test(b) || SamePlace(b) % BitsPerBitmap() == 0) {
                continue;
            }
            if (seen++ == k) {
                packedEnd = SamePlace(b);
                break;
            }
        }
    }
    return packedEnd;
}

void ReiserFSProcessor::CopyByRank(uint32_t split, uint32_t used, uint32_t batch, uint8_t* buffer) {
    std::vector<uint32_t> blocks;
    // Upward movers from the highest rank down, in batches.
    for (uint32_t end = split; end > 0;) {
        const uint32_t first = end > batch ? end - batch : 0;
        blocks.clear();
        for (uint32_t r = first; r < end; ++r) {
            blocks.push_back(BlockOfRank(r));
        }
        RewriteBatch(blocks, buffer, true);
        end = first;
    }
    // The rest moves down and goes upwards in rank. The blocks already written lie below the
    // destination of the first of these, which is itself below its old place, so none of these has
    // been overwritten.
    for (uint32_t r = split; r < used;) {
        blocks.clear();
        for (; r < used && blocks.size() < batch; ++r) {
            blocks.push_back(BlockOfRank(r));
        }
        RewriteBatch(blocks, buffer, true);
    }
}

void ReiserFSProcessor::CopyAroundWindow(ReiserFSProcessor& target, uint64_t total, uint32_t batch,
                                         uint8_t* buffer) {
    std::vector<uint32_t> blocks;
    uint64_t highestStay = 0;
    for (uint32_t s = usedBlockMap.FindSet(windowStart, 0, windowEnd); s != Bitmap::kNone;
         s = usedBlockMap.FindSet(s + 1, 0, windowEnd)) {
        if (BlockIsCopied(s)) {
            continue;
        }
        // One past the highest staying block in destination numbers, as the loop ascends.
        highestStay = SamePlace(s) + 1;
        // Staying blocks without block numbers are never written, so they leave the progress
        // total; staying tree nodes are rewritten and remain in it.
        if (!pointerNodeMap.Test(Rank(s))) {
            total -= target.blockSize;
        }
    }
    // The packed end alone could lie below blocks that stayed in the window, and a later in-place
    // shrink would then cut them off.
    target.SafeShrinkBlocks =
        static_cast<uint32_t>(std::max<uint64_t>(target.SafeShrinkBlocks, highestStay));
    target.SetProgressTotal(total);
    for (uint32_t s = usedBlockMap.FindSet(0); s != Bitmap::kNone;) {
        blocks.clear();
        for (; s != Bitmap::kNone && blocks.size() < batch; s = usedBlockMap.FindSet(s + 1)) {
            if (BlockIsCopied(s)) {
                blocks.push_back(s);
            }
        }
        if (!blocks.empty()) {
            RewriteBatch(blocks, buffer, true);
        }
    }
    // Tree nodes that stay are rewritten where they are.
    for (uint32_t s = usedBlockMap.FindSet(windowStart, 0, windowEnd); s != Bitmap::kNone;
         s = usedBlockMap.FindSet(s + 1, 0, windowEnd)) {
        if (BlockIsCopied(s) || !pointerNodeMap.Test(Rank(s))) {
            continue;
        }
        // RemapBlock gives a staying block its own place, so the node goes back to the sectors it
        // was read from.
        blocks.assign(1, s);
        RewriteBatch(blocks, buffer, true);
    }
}

void ReiserFSProcessor::CopyThroughWriter(ReiserFSProcessor& target, uint32_t used, uint32_t batch,
                                          uint8_t* buffer) {
    std::vector<uint32_t> blocks;
    std::vector<uint32_t> list(batch);
    BlockWriter writer(list.data(), batch, buffer, target, disk);
    for (uint32_t r = 0; r < used;) {
        BlockSlice& slice = writer.Current();
        blocks.clear();
        for (; r < used && blocks.size() < slice.capacity; ++r) {
            // Takes no more blocks than the current slice holds, and the buffer to fill belongs to
            // the slice, so it has to be fetched anew each round.
            blocks.push_back(BlockOfRank(r));
        }
        RewriteBatch(blocks, slice.buffer, false);
        std::copy(blocks.begin(), blocks.end(), slice.list);
        writer.Submit(blocks.size());
    }
    // The writer works on the local list and the caller's buffer, so it must finish before either
    // goes out of scope.
    writer.Wait();
}

// Runs on the source and writes the target. Order matters on an overlap: scan or replay, prove the
// move order, write the replay back, save the superblock, move the blocks, and write the new
// metadata last, over areas that the source may have occupied.
void ReiserFSProcessor::Relocate(ReiserFSProcessor& target) {
    // Set first, because SamePlace and RemapBlock read the target through it.
    destination = &target;
    const bool overlap = target.Overlaps(*this);
    const bool inPlace = target.SafeShrinkBlocks != 0;
    const uint32_t bytes = BlockBytes();
    const bool window = windowEnd > windowStart;
    // Blocks of an overlapping copy without a window that move up or keep their place.
    uint32_t split = 0;
    if (overlap) {
        if (inPlace) {
            // Nothing moves in place, so the journal is replayed without walking the tree.
            ReplayReiserJournal();
        } else if (!treeScanned) {
            ScanTree();
        }
        // The move order is proved before anything is written, the replay's write-back
        // included, so that a broken rule leaves the source as it was.
        if (!inPlace && !window) {
            split = UpwardMoves();
        }
        // Blocks that stay are not copied, so their logged versions must reach the disk now. A
        // copy without overlap skips this and leaves the source unwritten.
        if (replayMap.SortedCount() != 0) {
            WriteBackReplay();
        }
    }
    SectorBuffer superblockImage(bytes, sectorSize);
    if (inPlace) {
        RelocateInPlace(target, superblockImage.Data());
        target.VerifyCopiedCount();
        return;
    }
    if (!treeScanned) {
        ScanTree();
    }
    target.rootBlock = RemapBlock(rootBlock);
    uint64_t total = (target.blockCount - target.freeBlocks) * target.blockSize;
    const uint32_t used = usedBlockIndex.Count(0, static_cast<uint32_t>(blockCount));
    // One past the last packed block.
    const uint64_t moved = uint64_t{bitmapPositionBlocks} + windowRankStart +
                           usedBlockIndex.Count(windowEnd, static_cast<uint32_t>(blockCount));
    const uint64_t packedEnd = PackedEnd(target, moved);
    target.SafeShrinkBlocks = static_cast<uint32_t>(packedEnd);
    // Each block costs its bytes plus 4 for its entry in the list, so 4 KiB blocks give 4194304 /
    // 4100 = 1023 per batch.
    const uint32_t batch =
        std::max({64u, static_cast<uint32_t>(kBatchBytes / (bytes + 4)), superblockBlock});
    SectorBuffer buffer(uint64_t{batch} * bytes, sectorSize);
    // On an overlap the copy may write over the source's superblock, so it is read before the
    // first block moves.
    if (overlap) {
        ReadBlocksReplayed(superblockBlock, 1, superblockImage.Data());
    }
    if (overlap && !window) {
        target.SetProgressTotal(total);
        CopyByRank(split, used, batch, buffer.Data());
    } else if (overlap) {
        CopyAroundWindow(target, total, batch, buffer.Data());
    } else {
        target.SetProgressTotal(total);
        CopyThroughWriter(target, used, batch, buffer.Data());
        ReadBlocksReplayed(superblockBlock, 1, superblockImage.Data());
    }
    // Needs the rewritten root number set above, and replaces the source's counts in the image by
    // the target's.
    target.UpdateSuperblockCopy(superblockImage.Data());
    target.Write(uint64_t{target.superblockBlock} * target.blockSize, target.blockSize,
                 superblockImage.Data());
    target.ReportProgress();
    WriteZeros(target, 0, target.superblockBlock, target.superblockBlock);
    WriteTargetBitmaps(target, static_cast<uint32_t>(packedEnd));
    // Covers the journal and its header, from the block after the first bitmap up to journalEnd:
    // blocks 18 to 8210 for 4 KiB blocks. The block numbers in an old log would no longer fit the
    // new layout.
    WriteZeros(target, target.superblockBlock + 2, target.journalEnd - target.superblockBlock - 2,
               batch);
    target.VerifyCopiedCount();
}

}  // namespace resizer
