// The Reiser4 structures the copy reads (little-endian, blocks of 4096 bytes, positions relative
// to the partition): the master superblock at byte 65536, and after it the format superblock,
// the first bitmap block, the journal header and footer and the status block; the bitmap blocks
// of the later ranges; and the journal's transaction headers and log blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/util/little_endian.h"

namespace resizer::Reiser4 {

inline constexpr uint32_t kBlockBytes = 4096;
inline constexpr uint64_t kMasterOffset = 65536;
// Blocks per bitmap block: one bit per block after the 32-bit checksum.
inline constexpr uint32_t kRangeBlocks = kBlockBytes * 8 - 32;
inline constexpr uint32_t kChecksumBytes = 4;

// Blocks after the master superblock.
inline constexpr uint32_t kFormatOffset = 1;
inline constexpr uint32_t kFirstBitmapOffset = 2;
inline constexpr uint32_t kJournalHeaderOffset = 3;
inline constexpr uint32_t kJournalFooterOffset = 4;
inline constexpr uint32_t kStatusOffset = 5;
inline constexpr uint32_t kReservedAfterMaster = 6;

// Every structure is a view over the bytes of one block (or its first sector) with
// little-endian accessors.
struct MasterSuperblock : little_endian::MutableView {
    using little_endian::MutableView::MutableView;
    static constexpr const char* kMagic = "ReIsEr4";
    static constexpr size_t kIdentifier = 20;
    static constexpr size_t kLabel = 36;
    static constexpr size_t kLabelBytes = 16;
    [[nodiscard]] bool Valid() const { return HasText(0, kMagic); }
    [[nodiscard]] uint16_t BlockSize() const { return U16(18); }
};

struct FormatSuperblock : little_endian::MutableView {
    using little_endian::MutableView::MutableView;
    static constexpr const char* kMagic = "ReIsEr40FoRmAt";
    static constexpr size_t kFreeBlocks = 8;
    static constexpr size_t kNextObjectId = 24;
    static constexpr size_t kFileCount = 32;
    [[nodiscard]] bool Valid() const { return HasText(52, kMagic); }
    [[nodiscard]] uint64_t BlockCount() const { return U64(0); }
    [[nodiscard]] uint64_t FreeBlocks() const { return U64(kFreeBlocks); }
    [[nodiscard]] uint64_t RootBlock() const { return U64(16); }
};

struct StatusBlock : little_endian::MutableView {
    using little_endian::MutableView::MutableView;
    [[nodiscard]] bool Valid() const { return HasText(0, "ReiSeR4StATusBl"); }
};

// The journal header (last committed transaction) and footer (last flushed transaction, then
// the counters of the newest transaction).
struct JournalFooter : little_endian::MutableView {
    using little_endian::MutableView::MutableView;
    static constexpr size_t kCounters = 8;
};

struct TransactionHeader : little_endian::MutableView {
    using little_endian::MutableView::MutableView;
    static constexpr const char* kMagic = "TxMagic4";
    // Free blocks, file count and next object id, 64 bits each.
    static constexpr size_t kCounters = 40;
    static constexpr size_t kCountersBytes = 24;
    static constexpr size_t kFreeBlocks = 40;
    static constexpr size_t kFileCount = 48;
    static constexpr size_t kNextObjectId = 56;
    [[nodiscard]] bool Valid() const { return HasText(0, kMagic); }
    [[nodiscard]] uint32_t LogBlocks() const { return U32(16); }
    [[nodiscard]] uint64_t Previous() const { return U64(24); }
    [[nodiscard]] uint64_t FirstLogBlock() const { return U64(32); }
};

struct LogBlock : little_endian::MutableView {
    using little_endian::MutableView::MutableView;
    static constexpr const char* kMagic = "LogMagc4";
    static constexpr size_t kEntries = 32;
    static constexpr size_t kEntryBytes = 16;
    static constexpr uint32_t kMaxEntries = (kBlockBytes - kEntries) / kEntryBytes;
    [[nodiscard]] bool Valid() const { return HasText(0, kMagic); }
    [[nodiscard]] uint64_t Next() const { return U64(24); }
    [[nodiscard]] uint64_t Home(uint32_t i) const { return U64(kEntries + i * kEntryBytes); }
    [[nodiscard]] uint64_t Wandered(uint32_t i) const {
        return U64(kEntries + i * kEntryBytes + 8);
    }
};

static_assert(LogBlock::kEntries + LogBlock::kMaxEntries * LogBlock::kEntryBytes <= kBlockBytes);
static_assert(TransactionHeader::kCounters + TransactionHeader::kCountersBytes <= 64);

}  // namespace resizer::Reiser4
