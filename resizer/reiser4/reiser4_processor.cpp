/*
 * Reads a Reiser4 volume's superblocks, bitmaps and journal, and replays the journal.
 * ReadSuperblock comes first, as it sets the block geometry and the lastCommitted and lastFlushed
 * numbers that the other steps compare. ReadBitmaps then builds the map of used blocks, corrected
 * for transactions not yet flushed, and GetBitmap hands that map over. UpdateBootSector writes
 * those transactions to their home blocks; both it and ReadBitmaps take the transactions from
 * CheckJournal.
 */
#include "resizer/reiser4/reiser4_processor.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "disk_admin/device/bios_table.h"
#include "resizer/base/error.h"
#include "resizer/fs_types.h"
#include "resizer/registry.h"
#include "resizer/reiser4/reiser4_block_cache.h"
#include "resizer/reiser4/reiser4_format.h"

namespace resizer {
namespace {

using namespace Reiser4;

constexpr uint64_t kTag = 0x82DB9339B70D0700ull;

constinit ErrorRecord kInvalidLogFormat =
    MakeRecord(kInternalErrorCode, kTag | 0x01, "Internal error: Log replay: invalid log format");

[[noreturn]] void RaiseBitmapCorrupted() {
    Raise(kBlockBitmapCorruptedRecord);
}

uint32_t ChecksumOf(const uint8_t* block) {
    // Covers the 4092 bytes after the checksum field, so the field can be rewritten without
    // changing its own value.
    return adler32_of(block + kChecksumBytes, kBlockBytes - kChecksumBytes);
}

// Bit i of a range lies at bit i + 32 of its bitmap block, least significant bit first.
bool RangeBit(const uint8_t* block, uint32_t i) {
    // Bit 13 of a range, for instance, is bit 45 of the block: byte 5, bit 5.
    const uint32_t bit = i + kChecksumBytes * 8;
    return (block[bit / 8] >> (bit % 8) & 1) != 0;
}

// The stored checksum no longer matches after this, so the caller has to set it again.
void SetRangeBit(uint8_t* block, uint32_t i, bool value) {
    const uint32_t bit = i + kChecksumBytes * 8;
    const auto mask = static_cast<uint8_t>(1u << (bit % 8));
    block[bit / 8] = static_cast<uint8_t>(value ? block[bit / 8] | mask : block[bit / 8] & ~mask);
}

}  // namespace

int32_t Reiser4Processor::GetType() const {
    return kFsReiser4;
}

void Reiser4Processor::ReadBlock(uint64_t block, uint8_t* buffer) {
    Read(block * blockSize, blockSize, buffer);
}

// A later range keeps its bitmap in its own first block, but range 0 cannot, as its bitmap lies
// behind the master superblock at 16 + 2 = 18. Block 40000 is in range 1 (32736 blocks per range),
// so its bitmap is block 32736.
uint32_t Reiser4Processor::BitmapBlockOf(uint64_t block) const {
    const uint64_t range = block / kRangeBlocks;
    return range == 0 ? masterBlock + kFirstBitmapOffset
                      : static_cast<uint32_t>(range * kRangeBlocks);
}

// Reads single sectors and checks each structure before using its fields. The first test requires
// 16 + 6 = 22 blocks, which is 176 sectors of 512 bytes.
void Reiser4Processor::ReadSuperblock() {
    // The master superblock's sector and the format and status blocks after it must lie in the
    // partition before anything is read.
    if (sectorSize == 0 || kBlockBytes % sectorSize != 0 ||
        uint64_t{kMasterOffset / kBlockBytes + kReservedAfterMaster} * (kBlockBytes / sectorSize) >
            size) {
        RaiseInvalidFileSystem();
    }
    SectorBuffer sector(sectorSize, sectorSize);
    Read(kMasterOffset / sectorSize, 1, sector.Data());
    MasterSuperblock master(sector.Data());
    if (!master.Valid() || master.BlockSize() != kBlockBytes) {
        RaiseInvalidFileSystem();
    }
    // Counted in sectors: 8 for 512-byte sectors. The reads below and ReadBlock multiply block
    // numbers by it, so it has to be set before them.
    blockSize = kBlockBytes / sectorSize;
    masterBlock = static_cast<uint32_t>(kMasterOffset / kBlockBytes);
    firstDataBlock = masterBlock + kReservedAfterMaster;
    std::memset(volumeLabel, 0, sizeof volumeLabel);
    std::memcpy(volumeLabel, sector.Data() + MasterSuperblock::kLabel,
                MasterSuperblock::kLabelBytes);
    std::memcpy(volumeId, sector.Data() + MasterSuperblock::kIdentifier, sizeof volumeId);

    Read(uint64_t{masterBlock + kFormatOffset} * blockSize, 1, sector.Data());
    FormatSuperblock format(sector.Data());
    if (!format.Valid()) {
        RaiseErrorInSuperblock(kUnsupportedFsVersionRecord);
    }
    // Block counts beyond 32 bits do not fit the bitmap; refused rather than cut.
    if (format.BlockCount() > UINT32_MAX) {
        RaiseInvalidFileSystem();
    }
    blockCount = format.BlockCount();
    // The product cannot overflow, since the count was just limited to 32 bits.
    if (blockCount * blockSize > size) {
        RaiseErrorInSuperblock(kInvalidPartitionSizeRecord);
    }
    rootBlock = format.RootBlock();
    freeBlocks = format.FreeBlocks();
    // The test below wants at least 65536 / 4096 + 8 = 24 blocks that are neither free nor counted
    // here. It also keeps the root block inside the volume, which ReadBitmaps relies on when it
    // looks that block up in the map.
    const uint64_t bitmapBlocks = (blockCount + kBlockBytes * 8 - 1) / (kBlockBytes * 8);
    // Free blocks above the count would wrap the used-block test below.
    if (freeBlocks > blockCount || bitmapBlocks + freeBlocks > blockCount ||
        rootBlock <= masterBlock || rootBlock >= blockCount ||
        blockCount - bitmapBlocks - freeBlocks < kMasterOffset / kBlockBytes + 8) {
        RaiseInvalidFileSystem();
    }

    Read(uint64_t{masterBlock + kStatusOffset} * blockSize, 1, sector.Data());
    if (!StatusBlock(sector.Data()).Valid()) {
        RaiseErrorInSuperblock(kUnsupportedFsVersionRecord);
    }
    Read(uint64_t{masterBlock + kJournalHeaderOffset} * blockSize, 1, sector.Data());
    // The low 32 bits are enough to hold a block number here, because blockCount fits 32 bits.
    lastCommitted = little_endian::MutableView(sector.Data()).U32(0);
    Read(uint64_t{masterBlock + kJournalFooterOffset} * blockSize, 1, sector.Data());
    lastFlushed = little_endian::MutableView(sector.Data()).U32(0);
    // From here on size is the file system's own extent, without sectors behind it.
    // UpdateBootSector calls this method again, and the size checks still hold with the smaller
    // value.
    size = uint64_t{blockSize} * blockCount;
}

// Collects the transactions that are committed but not flushed, oldest first, and checks the whole
// journal without writing. Callers make sure that lastCommitted and lastFlushed differ, because
// the walk ends when a previous field equals lastFlushed. With 900 committed, 500 flushed and
// headers 900 to 700 to 500, the result is 700, 900.
std::vector<Reiser4Processor::Transaction> Reiser4Processor::CheckJournal() {
    SectorBuffer buffer(kBlockBytes, sectorSize);
    // Newest to oldest through the previous-transaction fields.
    std::vector<Transaction> chain;
    std::set<uint64_t> headers;
    for (uint64_t t = lastCommitted;;) {
        // A header met twice would make the walk endless, so the set of seen headers stops it.
        if (!IsDataBlock(t) || !headers.insert(t).second) {
            Raise(kInvalidLogFormat);
        }
        ReadBlock(t, buffer.Data());
        TransactionHeader header(buffer.Data());
        if (!header.Valid()) {
            Raise(kInvalidLogFormat);
        }
        chain.push_back(Transaction{static_cast<uint32_t>(t), {}});
        const uint64_t previous = header.Previous();
        if (previous == lastFlushed) {
            break;
        }
        t = previous;
    }
    // Replay needs the oldest transaction first, and the test for repeated pairs below looks back
    // at older ones.
    std::reverse(chain.begin(), chain.end());

    // Every block the journal uses, and the pairs of the older transactions.
    std::set<uint64_t> used(headers.begin(), headers.end());
    std::map<uint64_t, uint64_t> pairs;
    for (Transaction& transaction : chain) {
        ReadBlock(transaction.header, buffer.Data());
        const TransactionHeader header(buffer.Data());
        const uint32_t count = header.LogBlocks();
        uint64_t next = header.FirstLogBlock();
        std::map<uint64_t, uint64_t> added;
        // Stops after the header's count of log blocks, or earlier when the next field leads back
        // to the header itself.
        for (uint32_t k = 0; k < count && next != transaction.header; ++k) {
            if (!IsDataBlock(next) || !used.insert(next).second) {
                RaiseUnfinishedTransactions();
            }
            ReadBlock(next, buffer.Data());
            const LogBlock log(buffer.Data());
            if (!log.Valid()) {
                RaiseUnfinishedTransactions();
            }
            transaction.logBlocks.push_back({static_cast<uint32_t>(next), {}});
            auto& entries = transaction.logBlocks.back().entries;
            // A zero wandered number ends the list early; a full log block holds (4096 - 32) / 16
            // = 254 entries.
            for (uint32_t i = 0; i < LogBlock::kMaxEntries && log.Wandered(i) != 0; ++i) {
                const uint64_t home = log.Home(i);
                const uint64_t wandered = log.Wandered(i);
                // A home block may lie in the reserved area from the master superblock on, since
                // superblocks can be journaled too, while a wandered block must be a data block.
                if (!IsDataBlock(wandered) || home < masterBlock || home >= blockCount) {
                    RaiseUnfinishedTransactions();
                }
                // A home block may come up again in a later transaction if it is paired with the
                // same wandered block. A second appearance within one transaction, or with another
                // wandered block, fails at the insertions into used.
                const auto older = pairs.find(home);
                const bool repeat = older != pairs.end() && older->second == wandered &&
                                    added.find(home) == added.end();
                if (!repeat) {
                    if (!used.insert(home).second || !used.insert(wandered).second) {
                        RaiseUnfinishedTransactions();
                    }
                }
                added[home] = wandered;
                entries.emplace_back(static_cast<uint32_t>(home), static_cast<uint32_t>(wandered));
            }
            next = log.Next();
        }
        // Merged after the transaction is done, so that pairs holds older transactions alone while
        // entries are compared.
        pairs.insert(added.begin(), added.end());
    }
    return chain;
}

// Starts with every block free and counts down for each set bit. The bits of reserved blocks must
// be set but are left out of usedMap; GetBitmap adds those blocks.
void Reiser4Processor::ReadBitmaps() {
    freeBlocks = blockCount;
    usedMap.Resize(static_cast<uint32_t>(blockCount));
    SectorBuffer buffer(kBlockBytes, sectorSize);
    for (uint64_t i = 0; i < blockCount; i += kRangeBlocks) {
        const uint32_t at = BitmapBlockOf(i);
        if (at >= blockCount) {
            RaiseBitmapCorrupted();
        }
        ReadBlock(at, buffer.Data());
        if (ChecksumOf(buffer.Data()) != little_endian::MutableView(buffer.Data()).U32(0)) {
            RaiseBitmapCorrupted();
        }
        // In range 0 the reserved blocks are 0 to 21, in a later range just its first block, the
        // bitmap itself.
        const uint64_t reservedEnd =
            std::min<uint64_t>(i == 0 ? firstDataBlock : i + 1, blockCount);
        const uint64_t end = std::min<uint64_t>(i + kRangeBlocks, blockCount);
        for (uint64_t b = i; b < end; ++b) {
            const bool set = RangeBit(buffer.Data(), static_cast<uint32_t>(b - i));
            if (b < reservedEnd) {
                if (!set) {
                    RaiseBitmapCorrupted();
                }
                --freeBlocks;
            } else if (set) {
                usedMap.Set(static_cast<uint32_t>(b), true);
                --freeBlocks;
            }
        }
    }
    if (!usedMap.Test(static_cast<uint32_t>(rootBlock))) {
        RaiseBitmapCorrupted();
    }
    if (lastCommitted != lastFlushed) {
        // Adjusts the free count when the bit really changes, so marking a block twice does no
        // harm to the count.
        auto mark = [&](uint32_t block, bool value) {
            if (usedMap.Test(block) != value) {
                usedMap.Set(block, value);
                value ? --freeBlocks : ++freeBlocks;
            }
        };
        // Until the replay the committed content sits in the wandered blocks, so these count as
        // used together with the headers and log blocks. Their home blocks hold superseded content
        // that UpdateBootSector overwrites, so they count as free.
        for (const Transaction& transaction : CheckJournal()) {
            mark(transaction.header, true);
            for (const LogBlockEntries& log : transaction.logBlocks) {
                mark(log.block, true);
                for (const auto& [home, wandered] : log.entries) {
                    mark(wandered, true);
                    // A reserved home block stays as the reserved area has it.
                    if (home >= firstDataBlock) {
                        mark(home, false);
                    }
                }
            }
        }
    }
    usedMapFilled_ = true;
}

// Odd levels do nothing. With known parameters the figures are taken over without reading the
// bitmaps, so a later GetBitmap reads them itself.
void Reiser4Processor::ReadControlStructures(uint32_t level, const PartitionParameters* known) {
    if (level % 2 == 1) {
        return;
    }
    if (known != nullptr) {
        freeBlocks = known->freeBlocks;
        fileCount = known->fileCount;
        directoryCount = known->directoryCount;
        fileBytes = known->fileBytes;
        TakeFileTypeCounts(*known, fileTypeCounts);
        return;
    }
    ReadBitmaps();
    // Files and directories are not counted here; their figures stay zero.
    fileCount = 0;
    directoryCount = 0;
    fileBytes = 0;
    std::fill(std::begin(fileTypeCounts), std::end(fileTypeCounts), 0);
    controlStructuresRead = true;
}

void Reiser4Processor::GetBitmap(Bitmap& bitmap) {
    if (!usedMapFilled_) {
        ReadBitmaps();
    }
    // The reserved area and the first block of each range were checked but not recorded by
    // ReadBitmaps. Setting bits 0, 32736, 65472 and so on adds the bitmap blocks of the later
    // ranges.
    usedMap.SetRange(0, std::min<uint32_t>(firstDataBlock, usedMap.Count()), true);
    for (uint64_t i = 0; i < blockCount; i += kRangeBlocks) {
        usedMap.Set(static_cast<uint32_t>(i), true);
    }
    // The swap gives the map away, so the flag is cleared and the next call reads the bitmaps
    // again.
    bitmap.Swap(usedMap);
    usedMapFilled_ = false;
}

void Reiser4Processor::GetParameters(PartitionParameters& out) const {
    NoResizeFSProcessor::GetParameters(out);
    GiveFileTypeCounts(fileTypeCounts, out);
    out.JournalSize = journalWord;
}

void Reiser4Processor::SetParameters(const PartitionParameters& in) {
    NoResizeFSProcessor::SetParameters(in);
    TakeFileTypeCounts(in, fileTypeCounts);
    journalWord = in.JournalSize;
    // Derived again because ReadSuperblock may not have run on this object: 65536 / (8 * 512) =
    // 16. blockSize and sectorSize must be nonzero by now, as they form the divisor.
    masterBlock = static_cast<uint32_t>(kMasterOffset / (uint64_t{blockSize} * sectorSize));
    firstDataBlock = masterBlock + kReservedAfterMaster;
}

void Reiser4Processor::SetVolumeLabel(const FsOptions& options) {
    if (!options.SetVolumeLabel) {
        return;
    }
    ResetCancelFlag();
    std::memset(volumeLabel, 0, sizeof volumeLabel);
    // Copies 16 bytes whatever the label's length, so the source must have that many.
    std::memcpy(volumeLabel, options.VolumeLabel, MasterSuperblock::kLabelBytes);
    SectorBuffer buffer(kBlockBytes, sectorSize);
    // The whole block is read, patched and written back, which keeps the other fields of the
    // master superblock.
    ReadBlock(masterBlock, buffer.Data());
    std::memcpy(buffer.Data() + MasterSuperblock::kLabel, volumeLabel,
                MasterSuperblock::kLabelBytes);
    Write(uint64_t{masterBlock} * blockSize, blockSize, buffer.Data());
}

// Replays the journal in two passes: first the contents, then the bitmaps and counters. The
// superblock is read again to get the current journal positions, and equal positions mean there is
// nothing to replay.
void Reiser4Processor::UpdateBootSector(const FsOptions&) {
    ReadSuperblock();
    if (lastCommitted == lastFlushed) {
        return;
    }
    // The complete journal is checked before the first write, so a malformed one leaves the volume
    // unchanged.
    const std::vector<Transaction> transactions = CheckJournal();
    Reiser4BlockCache cache(*this);

    // First every wandered block is written over its home block, so that the bitmap changes
    // below start from the committed content (a transaction may carry bitmap blocks and the
    // format superblock themselves).
    for (const Transaction& transaction : transactions) {
        cache.Get(transaction.header, Reiser4BlockCache::kClean);
        for (const LogBlockEntries& log : transaction.logBlocks) {
            cache.Get(log.block, Reiser4BlockCache::kClean);
            // Up to 254 wandered blocks follow one log block, more than the 128 entries of the
            // ring; the lock keeps the log block's entry through that.
            cache.Lock(log.block, true);
            for (const auto& [home, wandered] : log.entries) {
                // Reads the wandered block and tags it with its home: the pair 5000, 9000 reads
                // block 9000 and has the flush write it to block 5000.
                cache.Get(wandered, home);
            }
            cache.Lock(log.block, false);
        }
    }
    // Has to come before the marking, because mark reads the bitmap blocks from disk and some may
    // just have been replaced.
    cache.Flush();

    // The checksum is set after each bit, since a later Get can flush the ring at any point and
    // write the bitmap as it stands. Block 40000 changes bit 40000 - 32736 = 7264 of block 32736.
    auto mark = [&](uint32_t block, bool used) {
        const uint32_t at = BitmapBlockOf(block);
        uint8_t* bitmap = cache.Get(at, at);
        SetRangeBit(bitmap, static_cast<uint32_t>(block % kRangeBlocks), used);
        little_endian::MutableView(bitmap).SetU32(0, ChecksumOf(bitmap));
    };
    for (const Transaction& transaction : transactions) {
        for (const LogBlockEntries& log : transaction.logBlocks) {
            for (const auto& [home, wandered] : log.entries) {
                // The reverse of ReadBitmaps: the content is now at home, so the home block is
                // used and the wandered, log and header blocks become free.
                mark(home, true);
                mark(wandered, false);
            }
            mark(log.block, false);
        }
        mark(transaction.header, false);
    }

    // The newest transaction's counters go to the footer and the format superblock.
    uint8_t counters[TransactionHeader::kCountersBytes];
    {
        // Copied out because the next Get may reuse this buffer. The list is never empty, as
        // CheckJournal adds a transaction before it can end.
        uint8_t* newest = cache.Get(transactions.back().header, Reiser4BlockCache::kClean);
        std::memcpy(counters, newest + TransactionHeader::kCounters, sizeof counters);
    }
    const uint32_t footerBlock = masterBlock + kJournalFooterOffset;
    little_endian::MutableView footer(cache.Get(footerBlock, footerBlock));
    // Recording the newest transaction as flushed ends the need for replay; the contents reached
    // their home blocks with the first flush.
    footer.SetU64(0, lastCommitted);
    std::memcpy(footer.Data() + JournalFooter::kCounters, counters, sizeof counters);
    const uint64_t newestFree = little_endian::GetLe64(counters);
    freeBlocks = newestFree;
    const uint64_t bitmapBlocks = (blockCount + kBlockBytes * 8 - 1) / (kBlockBytes * 8);
    if (newestFree + bitmapBlocks <= blockCount &&
        blockCount - bitmapBlocks - newestFree >= kMasterOffset / kBlockBytes + 8) {
        const uint32_t formatBlock = masterBlock + kFormatOffset;
        little_endian::MutableView format(cache.Get(formatBlock, formatBlock));
        format.SetU64(FormatSuperblock::kFreeBlocks, newestFree);
        // The order differs between the two structures, so the fields are copied singly: within
        // counters the next object id is at 56 - 40 = 16 and the file count at 48 - 40 = 8.
        format.SetU64(FormatSuperblock::kNextObjectId,
                      little_endian::GetLe64(counters + TransactionHeader::kNextObjectId -
                                             TransactionHeader::kCounters));
        format.SetU64(FormatSuperblock::kFileCount,
                      little_endian::GetLe64(counters + TransactionHeader::kFileCount -
                                             TransactionHeader::kCounters));
    }
    cache.Flush();
    // Matches the footer just written, so ReadBitmaps on this object no longer applies the
    // journal.
    lastFlushed = lastCommitted;
}

namespace {

std::unique_ptr<FSProcessor> MakeReiser4Processor() {
    return std::make_unique<Reiser4Processor>();
}

}  // namespace

// Has to run before CreateProcessor is asked for this type, which otherwise raises
// InvalidFileSystem.
void RegisterReiser4Processor() {
    RegisterProcessor(kFsReiser4, MakeReiser4Processor);
}

}  // namespace resizer
