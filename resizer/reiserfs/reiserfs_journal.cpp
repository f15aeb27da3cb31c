// The ReiserFS journal of a source, replayed in memory and never written: the replay map sends
// every read of a block that a committed transaction logged to the journal block with its newest
// copy, so that what is read is the file system after recovery.
#include <cstring>
#include <vector>

#include "resizer/base/error.h"
#include "resizer/reiserfs/reiserfs_errors.h"
#include "resizer/reiserfs/reiserfs_layout.h"
#include "resizer/reiserfs/reiserfs_processor.h"
#include "resizer/replay_reader.h"

namespace resizer {
namespace {

using reiserfs::CommitBlock;
using reiserfs::DescriptionBlock;
using reiserfs::JournalHeader;
using reiserfs::Superblock;

constexpr uint32_t kDefaultMaxTransaction = 1024;
// Mount ids below this are not taken for the newest mount by the search.
constexpr uint32_t kFirstMountId = 9;

}  // namespace

void ReiserFSProcessor::ReadBlocksReplayed(uint32_t first, uint32_t count, void* buffer) {
    ReplayReader{*this, replayMap}.ReadBlocks(first, count, buffer);
}

void ReiserFSProcessor::ReadBlockListReplayed(const uint32_t* numbers, uint64_t n, void* buffer) {
    ReplayReader{*this, replayMap}.ReadBlockList(numbers, n, buffer);
}

// The journal is a ring behind the superblock and the first bitmap. Positions wrap here, so a
// caller may pass one past the end: with 8192 blocks, position 8196 reads block 4 of the journal.
void ReiserFSProcessor::ReadJournalBlock(uint32_t position, uint8_t* data) {
    Read(uint64_t{superblockBlock + 2 + position % journalSize} * blockSize, blockSize, data);
}

// Fills transaction and returns true only when description and commit block agree. A false result
// means that no complete transaction starts here, which is normal in a search; a length that
// cannot be stored raises instead. A null lastId turns off the upper limit on ids, and so does a
// zero behind it.
bool ReiserFSProcessor::CheckTransaction(uint32_t position, uint32_t* lastId, uint32_t minMountId,
                                         Transaction& transaction) {
    const uint32_t bytes = BlockBytes();
    SectorBuffer description(bytes, sectorSize);
    ReadJournalBlock(position, description.Data());
    const DescriptionBlock d(description.Data());
    const uint32_t id = d.U32(DescriptionBlock::kTransactionId);
    const uint32_t n = d.U32(DescriptionBlock::kLength);
    const uint32_t mount = d.U32(DescriptionBlock::kMountId);
    if (n == 0 || !d.HasText(bytes - DescriptionBlock::kMagicFromEnd, DescriptionBlock::kMagic) ||
        mount < minMountId || n > maxTransactionBlocks ||
        (lastId != nullptr && *lastId != 0 && id > *lastId)) {
        return false;
    }
    // The real block numbers must fit the description and commit blocks, and the logged blocks
    // with both the journal: any longer transaction would read numbers past either block.
    const uint32_t inDescription = DescriptionBlock::Capacity(bytes);
    // For blocks of 4096 bytes each of the two holds (4096 - 24) / 4 = 1018 numbers, 2036
    // together. The sums are taken in 64 bits so that a huge n read from disk cannot wrap and
    // pass. This must stay before the resize and the loop that rely on n.
    if (uint64_t{n} > uint64_t{inDescription} + CommitBlock::Capacity(bytes) ||
        uint64_t{n} + 2 > journalSize) {
        RaiseUnfinishedTransactions();
    }
    SectorBuffer commit(bytes, sectorSize);
    ReadJournalBlock(position + n + 1, commit.Data());
    const CommitBlock c(commit.Data());
    // The commit block is written to close the transaction, so a different id or length means it
    // was not completed. Its id becomes the limit for the rest of the search, and transactions
    // with higher ids are then refused.
    if (c.U32(CommitBlock::kTransactionId) != id || c.U32(CommitBlock::kLength) != n) {
        if (lastId != nullptr) {
            *lastId = id;
        }
        return false;
    }
    transaction.position = position % journalSize;
    transaction.id = id;
    transaction.length = n;
    transaction.mountId = mount;
    transaction.realBlocks.resize(n);
    // The numbers run on from one block into the other: with a capacity of 1018, number 1017 is
    // the last in the description and number 1018 the first in the commit block.
    for (uint32_t i = 0; i < n; ++i) {
        transaction.realBlocks[i] =
            i < inDescription ? d.U32(DescriptionBlock::kRealBlocks + 4 * size_t{i})
                              : c.U32(CommitBlock::kRealBlocks + 4 * size_t{i - inDescription});
    }
    return true;
}

// Copies no data: each logged block only gets an entry that points to its place in the journal.
// Transactions must come in order, oldest first, so that the newest copy of a block is added last.
void ReiserFSProcessor::ReplayTransaction(const Transaction& transaction) {
    const uint32_t journalFirst = superblockBlock + 2;
    for (uint32_t i = 0; i < transaction.length; ++i) {
        const uint32_t real = transaction.realBlocks[i];
        // A logged block must lie inside the volume and outside the journal and its header, or
        // reads would be redirected for blocks that no transaction may change.
        if (real >= blockCount || (real >= journalFirst && real < journalEnd)) {
            RaiseUnfinishedTransactions();
        }
        replayMap.Add(real, journalFirst + (transaction.position + 1 + i) % journalSize);
    }
    // Steps over the description, the logged blocks and the commit block, with wrap: position 8190
    // and length 5 in a journal of 8192 give 8197 % 8192 = 5. The walk in ReplayReiserJournal
    // continues from this value.
    nextFlushOffset = (transaction.position + transaction.length + 2) % journalSize;
    lastFlushId = transaction.id;
}

// Finds where replay starts, from the journal header or by a search, walks the transactions in
// order and then takes over a logged superblock. Later calls return at once after the map is
// complete.
void ReiserFSProcessor::ReplayReiserJournal() {
    if (journalReplayed) {
        return;
    }
    // Starts from an empty map, since an earlier call that raised during the walk may have left
    // entries behind.
    replayMap = RemapTable();
    SectorBuffer block(BlockBytes(), sectorSize);
    Read(uint64_t{journalEnd - 1} * blockSize, blockSize, block.Data());
    const JournalHeader header(block.Data());
    maxTransactionBlocks = header.U32(JournalHeader::kMaxTransaction);
    if (maxTransactionBlocks == 0) {
        maxTransactionBlocks = kDefaultMaxTransaction;
    }
    const uint32_t firstUnflushed = header.U32(JournalHeader::kFirstUnflushedOffset);
    const uint32_t lastFlushed = header.U32(JournalHeader::kLastFlushedId);
    nextFlushOffset = firstUnflushed;
    lastFlushId = lastFlushed;
    uint32_t required = header.U32(JournalHeader::kMountId);
    uint32_t start = 0;
    uint32_t expected = 0;
    bool found = false;
    Transaction transaction;
    // The header's start is used only if both values are set and the offset lies in the journal.
    // The transaction there must be newer than the last flushed one, hence the expected id one
    // higher.
    if (firstUnflushed != 0 && firstUnflushed < journalSize && lastFlushed != 0) {
        start = firstUnflushed;
        expected = lastFlushed + 1;
        found = CheckTransaction(start, nullptr, 0, transaction);
    } else {
        // No unflushed transaction named: the oldest valid transaction of the newest mount.
        uint32_t oldestInvalid = 0;
        uint32_t newest = kFirstMountId;
        for (uint64_t i = 0; i < journalSize; ++i) {
            if (!CheckTransaction(static_cast<uint32_t>(i), &oldestInvalid, newest, transaction)) {
                continue;
            }
            if (!found || transaction.id < expected) {
                start = static_cast<uint32_t>(i);
                expected = transaction.id;
                found = true;
            }
            newest = std::max(newest, transaction.mountId);
            // Together with the loop's own step this skips length + 2 blocks: a transaction of 5
            // blocks at 10 continues at 17. Logged data is thus not examined as if it were a
            // description block.
            i += uint64_t{transaction.length} + 1;
        }
        required = newest;
    }
    if (found) {
        uint32_t position = start;
        for (uint64_t walked = 0; walked < journalSize;) {
            // Stops at the first transaction that is incomplete, older than expected or of another
            // mount, since what follows is left from an earlier pass round the ring. Ids may skip
            // ahead but not go back.
            if (!CheckTransaction(position, nullptr, 0, transaction) || transaction.id < expected ||
                transaction.mountId != required) {
                break;
            }
            ReplayTransaction(transaction);
            expected = transaction.id + 1;
            walked += uint64_t{transaction.length} + 2;
            position = nextFlushOffset;
            // Back at the start, the whole ring has been walked; the walked count ends the loop if
            // the start is never met exactly.
            if (position == start) {
                break;
            }
        }
    }
    mountId = required + 1;
    replayMap.Commit();
    journalReplayed = true;
    // Without an entry for the superblock's block no transaction logged it, and the copy already
    // in memory stays valid.
    if (replayMap.FindAtOrAfter(superblockBlock).first != superblockBlock) {
        return;
    }
    // The logged superblock must describe the same file system.
    ReadBlocksReplayed(superblockBlock, 1, block.Data());
    const Superblock logged(block.Data());
    const Superblock current(superblock.data());
    const bool sameFormat = oldFormat ? logged.HasText(Superblock::kMagic, reiserfs::kMagic35) &&
                                            !logged.HasText(Superblock::kMagic, reiserfs::kMagic36)
                                      : logged.HasText(Superblock::kMagic, reiserfs::kMagic36);
    // Only fields that a transaction must not change are compared, such as block size, block count
    // and journal place. Free blocks, root block and tree height may differ, because updating them
    // is what a logged superblock is for.
    if (!sameFormat || !SuperblockValid(block.Data(), oldFormat) ||
        logged.U16(Superblock::kBlockSize) != current.U16(Superblock::kBlockSize) ||
        logged.U32(Superblock::kJournalFirstBlock) != current.U32(Superblock::kJournalFirstBlock) ||
        logged.U16(Superblock::kObjectIdMax) != current.U16(Superblock::kObjectIdMax) ||
        logged.U32(Superblock::kBlockCount) != current.U32(Superblock::kBlockCount) ||
        logged.U32(Superblock::kJournalSize) != current.U32(Superblock::kJournalSize)) {
        RaiseUnfinishedTransactions();
    }
    // From here on the kept superblock is the one after recovery, so its root block matches the
    // tree that replayed reads return.
    std::memcpy(superblock.data(), block.Data(), superblock.size());
    TakeSuperblock(block.Data());
}

}  // namespace resizer
