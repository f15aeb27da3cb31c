// The ReiserFS 3.5 and 3.6 structures the processor reads and writes, all little-endian: the
// superblock at byte 65536, the journal header, the description and commit blocks of a
// transaction, the block head of a tree node, the item heads of a leaf and the two forms of
// stat data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/util/little_endian.h"

namespace resizer::reiserfs {

inline constexpr uint64_t kSuperblockOffset = 65536;
inline constexpr uint64_t kOldSuperblockOffset = 8192;
inline constexpr uint32_t kSuperblockBytes = 204;
inline constexpr uint32_t kOldSuperblockBytes = 76;

inline constexpr const char* kMagic35 = "ReIsErFs";
inline constexpr const char* kMagic36 = "ReIsEr2Fs";
inline constexpr const char* kMagicJournalDevice = "ReIsEr3Fs";

// Every structure is a view of little-endian fields over bytes someone else owns.
struct Superblock : little_endian::MutableView {
    using little_endian::MutableView::MutableView;
    static constexpr size_t kBlockCount = 0;
    static constexpr size_t kFreeBlocks = 4;
    static constexpr size_t kRootBlock = 8;
    // The journal fields, 32 bytes, also copied into the journal header.
    static constexpr size_t kJournal = 12;
    static constexpr size_t kJournalBytes = 32;
    static constexpr size_t kJournalFirstBlock = 12;
    static constexpr size_t kJournalDevice = 16;
    static constexpr size_t kJournalSize = 20;
    static constexpr size_t kMaxTransaction = 24;
    static constexpr size_t kJournalMagic = 28;
    static constexpr size_t kMaxBatch = 32;
    static constexpr size_t kMaxCommitAge = 36;
    static constexpr size_t kMaxTransactionAge = 40;
    static constexpr size_t kBlockSize = 44;
    static constexpr size_t kObjectIdMax = 46;
    static constexpr size_t kObjectIdCurrent = 48;
    static constexpr size_t kUnmountState = 50;
    static constexpr size_t kMagic = 52;
    static constexpr size_t kMagicBytes = 10;
    static constexpr size_t kHash = 64;
    static constexpr size_t kTreeHeight = 68;
    static constexpr size_t kBitmapCount = 70;
    static constexpr size_t kVersion = 72;
    static constexpr size_t kIdentifier = 84;
    static constexpr size_t kLabel = 100;
    static constexpr size_t kLabelBytes = 16;
    static constexpr size_t kObjectIdMap = 204;
    // In the layout of before ReiserFS 3.5.10 the magic sat at 20 of the superblock at 8 KiB.
    static constexpr size_t kOldMagic = 20;
};

struct JournalHeader : little_endian::MutableView {
    using little_endian::MutableView::MutableView;
    static constexpr size_t kLastFlushedId = 0;
    static constexpr size_t kFirstUnflushedOffset = 4;
    static constexpr size_t kMountId = 8;
    // A copy of the superblock's journal fields.
    static constexpr size_t kJournal = 12;
    static constexpr size_t kMaxTransaction =
        kJournal + (Superblock::kMaxTransaction - Superblock::kJournal);
};

// The description block opens a transaction and names its first real block numbers; the commit
// block closes it and names the rest.
struct DescriptionBlock : little_endian::MutableView {
    using little_endian::MutableView::MutableView;
    static constexpr size_t kTransactionId = 0;
    static constexpr size_t kLength = 4;
    static constexpr size_t kMountId = 8;
    static constexpr size_t kRealBlocks = 12;
    static constexpr const char* kMagic = "ReIsErLB";
    // The magic fills the last 12 bytes; its first 8 are compared.
    static constexpr size_t kMagicFromEnd = 12;
    // Real block numbers a description block of the size holds.
    [[nodiscard]] static uint32_t Capacity(uint32_t blockBytes) { return (blockBytes - 24) / 4; }
};

struct CommitBlock : little_endian::MutableView {
    using little_endian::MutableView::MutableView;
    static constexpr size_t kTransactionId = 0;
    static constexpr size_t kLength = 4;
    static constexpr size_t kRealBlocks = 8;
    // Real block numbers a commit block of the size holds after the description's.
    [[nodiscard]] static uint32_t Capacity(uint32_t blockBytes) { return (blockBytes - 24) / 4; }
};

struct BlockHead : little_endian::MutableView {
    using little_endian::MutableView::MutableView;
    static constexpr size_t kLevel = 0;
    static constexpr size_t kItemCount = 2;
    static constexpr size_t kFreeSpace = 4;
    static constexpr size_t kBytes = 24;
    static constexpr uint16_t kLeafLevel = 1;
    static constexpr uint16_t kHighestLevel = 5;
};

// An item head of a leaf; its key is the first 16 bytes.
struct ItemHead : little_endian::MutableView {
    using little_endian::MutableView::MutableView;
    static constexpr size_t kBytes = 24;
    static constexpr size_t kDirectoryId = 0;
    static constexpr size_t kObjectId = 4;
    static constexpr size_t kOffset = 8;
    static constexpr size_t kTypeWord = 12;
    static constexpr size_t kEntryCount = 16;
    static constexpr size_t kLength = 18;
    static constexpr size_t kLocation = 20;
    static constexpr size_t kVersion = 22;

    [[nodiscard]] bool NewKey() const { return (U16(kVersion) & 0xfff) != 0; }
    [[nodiscard]] bool Indirect() const {
        const uint32_t word = U32(kTypeWord);
        return NewKey() ? (word >> 28) == 1 : word == 0xFFFFFFFEu;
    }
    [[nodiscard]] bool StatData() const {
        const uint32_t word = U32(kTypeWord);
        return NewKey() ? word <= 0x0FFFFFFFu : word == 0;
    }
};

// An internal node: keys of 16 bytes after the block head, then child pointers of 8 bytes.
inline constexpr size_t kKeyBytes = 16;
inline constexpr size_t kChildBytes = 8;

struct StatData : little_endian::MutableView {
    using little_endian::MutableView::MutableView;
    static constexpr uint32_t kNewBytes = 44;
    static constexpr uint32_t kOldBytes = 32;
    static constexpr size_t kMode = 0;
    // The version-2 form.
    static constexpr size_t kNewLinks = 4;
    static constexpr size_t kNewSize = 8;
    static constexpr size_t kNewAccessTime = 24;
    static constexpr size_t kNewModifyTime = 28;
    static constexpr size_t kNewChangeTime = 32;
    static constexpr size_t kNewBlocks = 36;
    // The version-1 form.
    static constexpr size_t kOldLinks = 2;
    static constexpr size_t kOldSize = 8;
};

// A directory entry head of 16 bytes: offset, directory id, object id, name location, state.
struct DirectoryEntryHead : little_endian::MutableView {
    using little_endian::MutableView::MutableView;
    static constexpr size_t kBytes = 16;
    static constexpr size_t kOffset = 0;
    static constexpr size_t kDirectoryId = 4;
    static constexpr size_t kObjectId = 8;
    static constexpr size_t kLocation = 12;
    static constexpr size_t kState = 14;
};

}  // namespace resizer::reiserfs
