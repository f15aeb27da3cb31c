// resizer::ReiserFSProcessor (type 2): the processor of ReiserFS 3.5 and 3.6 file systems. A
// source reads its superblock, replays its journal in memory (reads go through the replay table,
// nothing is written to the source), reads the block bitmaps and walks the balanced tree to prove
// that every used block is reached exactly once. A destination computes a packed layout, with a
// window of blocks that stay in place when the two overlap on one disk, and receives the source's
// blocks with the block numbers of its tree nodes rewritten.
#pragma once

#include <cstdint>
#include <vector>

#include "resizer/base/bitmap.h"
#include "resizer/base/counted_bitmap.h"
#include "resizer/base/error.h"
#include "resizer/base/remap_table.h"
#include "resizer/fs_processor.h"
#include "resizer/generic/noresize.h"

namespace resizer {

// "Node corrupted": a tree node that breaks the rules of its level.
class CorruptNodeError : public Error {
public:
    CorruptNodeError() noexcept;
};

class ReiserFSProcessor : public FSProcessor {
public:
    static constexpr uint64_t kBatchBytes = 4ull << 20;

    ReiserFSProcessor();
    ~ReiserFSProcessor() override;

    [[nodiscard]] int32_t GetType() const override;
    void ReadSuperblock() override;
    void ReadControlStructures(uint32_t level, const PartitionParameters* known) override;
    void CalculateParameters(const FsOptions& options, FSProcessor* source) override;
    void Resize(FSProcessor& source) override;
    void Format() override;
    void GetParameters(PartitionParameters& out) const override;
    void SetParameters(const PartitionParameters& in) override;
    void SetVolumeLabel(const FsOptions& options) override;
    void GetBitmap(Bitmap& bitmap) override;

    // Journal replay in memory.
    struct Transaction {
        uint32_t position = 0;  // of the description block, within the journal
        uint32_t id = 0;
        uint32_t length = 0;
        uint32_t mountId = 0;
        std::vector<uint32_t> realBlocks;
    };
    // Reads the transaction at the journal position. lastId: when nonzero, the highest id
    // accepted; a description whose commit block does not match lowers it to its own id.
    // minMountId: the lowest mount id accepted. Raises UnfinishedTransactions for a length its
    // description and commit blocks cannot name or the journal cannot hold.
    [[nodiscard]] bool CheckTransaction(uint32_t position, uint32_t* lastId, uint32_t minMountId,
                                        Transaction& transaction);
    // Adds the logged blocks of a checked transaction to the pending pairs of the replay map.
    void ReplayTransaction(const Transaction& transaction);
    void ReplayReiserJournal();
    void ReadBlocksReplayed(uint32_t first, uint32_t count, void* buffer);
    void ReadBlockListReplayed(const uint32_t* numbers, uint64_t n, void* buffer);

    // Control structures.
    void ReadReiserBitmaps();
    void ScanTree();
    // Checks one node (or, in rewrite mode, replaces its block numbers by RemapBlock); answers
    // whether it holds block numbers. Raises CorruptNodeError.
    bool ProcessNode(uint8_t* node, bool rewrite);
    // Block count, bitmap count, free blocks, root and, for 3.6, identifier and label into a
    // superblock image.
    void UpdateSuperblockCopy(uint8_t* image) const;

    // Relocation.
    [[nodiscard]] bool BlockIsCopied(uint32_t block) const;
    [[nodiscard]] uint32_t RemapBlock(uint32_t block) const;
    void Relocate(ReiserFSProcessor& target);

    [[nodiscard]] uint32_t BlockBytes() const { return blockSize * sectorSize; }
    [[nodiscard]] uint32_t BitsPerBitmap() const { return BlockBytes() * 8; }
    [[nodiscard]] uint32_t BitmapCount() const {
        return blockCount == 0 ? 0 : static_cast<uint32_t>((blockCount - 1) / BitsPerBitmap() + 1);
    }
    // The block of bitmap i.
    [[nodiscard]] uint32_t BitmapBlock(uint32_t i) const {
        return i == 0 ? superblockBlock + 1 : i * BitsPerBitmap();
    }
    // The block of data index n: after the journal, one bitmap block skipped every
    // BitsPerBitmap blocks.
    [[nodiscard]] uint64_t DataPosition(uint64_t n) const;
    // Used blocks below the block.
    [[nodiscard]] uint32_t Rank(uint32_t block) const { return usedBlockIndex.Count(0, block); }

    uint32_t superblockBlock = 16;
    uint32_t journalEnd = 0;
    uint32_t rootBlock = 0;
    Bitmap usedBlockMap;
    CountedBitmap usedBlockIndex;
    Bitmap pointerNodeMap;
    Bitmap visitedMap;
    ReiserFSProcessor* destination = nullptr;
    uint32_t journalSize = 0;
    // Extra hard links, symbolic links, block and character devices, sockets and FIFOs.
    FileTypeCounts fileTypeCounts = {};
    uint32_t windowStart = 0;
    uint32_t windowEnd = 0;
    uint32_t firstBitmapInWindow = 0;
    uint32_t windowRankStart = 0;
    uint32_t windowFree = 0;
    uint32_t bitmapPositionBlocks = 0;
    uint32_t dataIndexBefore = 0;
    uint32_t dataIndexAfter = 0;
    uint32_t SafeShrinkBlocks = 0;
    uint32_t maxTransactionBlocks = 0;
    uint32_t nextFlushOffset = 0;
    uint32_t lastFlushId = 0;
    uint32_t mountId = 0;
    bool treeScanned = false;
    bool oldFormat = false;
    RemapTable replayMap;

    // The superblock fields as read (after the replay, the logged copy's).
    std::vector<uint8_t> superblock;
    bool journalReplayed = false;
    bool bitmapsRead = false;

private:
    // CalculateParameters's steps: the block size halved until the new volume fits (answers
    // the capacity; sets what is needed), the counts, journal and label taken from the source
    // or made new, the smallest block count that holds what is needed, the start kept at the
    // source's with its safe-shrink size (false when it does not apply), and the window of
    // source blocks that stay in place on the same disk (FittingImpossible when none does).
    uint64_t FitBlockSize(ReiserFSProcessor* source, uint64_t& bytes, uint64_t& needed);
    void TakeSourceState(const FsOptions& options, ReiserFSProcessor* source, uint64_t capacity,
                         uint64_t bits, uint64_t& needed);
    [[nodiscard]] uint64_t SmallestBlockCount(uint64_t needed, uint64_t bits) const;
    bool KeepSafeShrinkStart(ReiserFSProcessor& source, uint64_t shift, uint64_t room,
                             uint64_t bits, uint64_t needed);
    void SetFittingWindow(ReiserFSProcessor& source, uint64_t shift, uint64_t room, uint64_t bits,
                          uint64_t needed);
    // Relocate's steps: the in-place shrink (superblock and the bitmaps past the kept area),
    // one past the last packed block, and the three ways of moving the used blocks: on the same
    // disk without a window (upward movers from the highest rank down, then the others), on the
    // same disk around a window of blocks that stay, and to another disk behind the writer.
    void RelocateInPlace(ReiserFSProcessor& target, uint8_t* superblockImage);
    [[nodiscard]] uint64_t PackedEnd(const ReiserFSProcessor& target, uint64_t moved) const;
    void CopyByRank(uint32_t split, uint32_t used, uint32_t batch, uint8_t* buffer);
    void CopyAroundWindow(ReiserFSProcessor& target, uint64_t total, uint32_t batch,
                          uint8_t* buffer);
    void CopyThroughWriter(ReiserFSProcessor& target, uint32_t used, uint32_t batch,
                           uint8_t* buffer);
    [[nodiscard]] bool SuperblockValid(const uint8_t* image, bool oldLayout) const;
    void TakeSuperblock(const uint8_t* image);
    void ReadJournalBlock(uint32_t position, uint8_t* data);
    [[nodiscard]] uint32_t BlockOfRank(uint32_t rank) const;
    // Used source blocks inside the window on destination bitmap positions before the block.
    [[nodiscard]] uint32_t BitmapPositionBlocksBefore(uint32_t block) const;
    // The destination block at the same place as a source block.
    [[nodiscard]] uint64_t SamePlace(uint32_t block) const;
    // The number of used blocks, in rank order, that move to higher sectors or keep theirs on an
    // overlapping copy without a window; raises when a later block moves up again.
    [[nodiscard]] uint32_t UpwardMoves() const;
    // The used blocks of [first, first + count) with the ranks, as written through the batch.
    void RewriteBatch(std::vector<uint32_t>& blocks, uint8_t* buffer, bool write);
    void WriteBackReplay();
    void WriteTargetBitmaps(ReiserFSProcessor& target, uint32_t stayHigh);
    void WriteZeros(ReiserFSProcessor& target, uint32_t first, uint32_t count, uint32_t run);
};

// Stores the factory under type code 2.
void RegisterReiserFSProcessor();

}  // namespace resizer
