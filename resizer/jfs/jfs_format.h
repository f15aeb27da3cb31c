// The on-disk records of a JFS aggregate as the JFS processor reads them: superblock, inode,
// extent descriptors, xtree and dtree pages and roots, directory index slots, inode-map and
// block-map pages, and the inline journal's superblock, pages and record descriptors. Every
// number is little-endian. The views hold a pointer into a buffer the caller owns and checks
// for size (little_endian::View); they never copy.
#pragma once

#include <cstdint>

#include "common/util/little_endian.h"

namespace resizer::jfs {

using little_endian::GetLe16;
using little_endian::GetLe32;
using little_endian::GetLe64;
using little_endian::PutLe16;
using little_endian::PutLe32;
using little_endian::PutLe64;

inline constexpr uint32_t kPageBytes = 4096;
inline constexpr uint64_t kSuperblockOffset = 0x8000;
inline constexpr uint64_t kSecondarySuperblockOffset = 0xF000;
inline constexpr uint64_t kAggregateInodeTableOffset = 0xB000;
inline constexpr uint64_t kBlockMapOffset = 0x10000;
inline constexpr uint32_t kInodeBytes = 512;
inline constexpr uint32_t kInodeExtentBytes = 16384;
inline constexpr uint32_t kInodesPerExtent = 32;
inline constexpr uint32_t kExtentsPerGroupPage = 128;
inline constexpr uint32_t kInodesPerGroupPage = 4096;
inline constexpr uint32_t kBlocksPerDmap = 8192;
inline constexpr uint32_t kJournalMagic = 0x87654321;

// Aggregate inodes.
inline constexpr uint32_t kAggregateInodeMapInode = 1;
inline constexpr uint32_t kBlockMapInode = 2;
inline constexpr uint32_t kFilesetInodeMapInode = 16;
// The file-set number of aggregate inodes and of the file set's inodes.
inline constexpr uint32_t kAggregateFileset = 1;
inline constexpr uint32_t kFileset = 16;
inline constexpr uint32_t kRootInode = 2;
// File-set inodes 0 to 3 are reserved (2 is the root directory): always in use.
inline constexpr uint32_t kReservedInodes = 4;

// Superblock flags and state bits.
inline constexpr uint32_t kFlagInlineLog = 0x800;
inline constexpr uint32_t kStateMounted = 0x1;
inline constexpr uint32_t kStateDirty = 0x2;

// Mode bits of an inode (the file type in bits 12 to 15).
inline constexpr uint32_t kModeTypeMask = 0xF000;
inline constexpr uint32_t kModeFifo = 0x1000;
inline constexpr uint32_t kModeCharDevice = 0x2000;
inline constexpr uint32_t kModeDirectory = 0x4000;
inline constexpr uint32_t kModeBlockDevice = 0x6000;
inline constexpr uint32_t kModeRegular = 0x8000;
inline constexpr uint32_t kModeSymlink = 0xA000;
inline constexpr uint32_t kModeSocket = 0xC000;
inline constexpr uint32_t kModeJournaled = 0x10000;

// Tree page flags.
inline constexpr uint8_t kTreeRoot = 0x01;
inline constexpr uint8_t kTreeLeaf = 0x02;
inline constexpr uint8_t kTreeInternal = 0x04;

// Where the extended attributes are: in an extent of their own, or inline in the inode.
inline constexpr uint8_t kEaInExtent = 0x20;
inline constexpr uint8_t kEaInline = 0x40;

// Reverses the bits of a 32-bit map word: the maps give inode or block k of a word the bit
// 0x80000000 >> k, the processor's bitmaps the bit 1 << k.
[[nodiscard]] constexpr uint32_t ReverseBits(uint32_t word) {
    word = (word >> 1 & 0x55555555u) | (word & 0x55555555u) << 1;
    word = (word >> 2 & 0x33333333u) | (word & 0x33333333u) << 2;
    word = (word >> 4 & 0x0F0F0F0Fu) | (word & 0x0F0F0F0Fu) << 4;
    word = (word >> 8 & 0x00FF00FFu) | (word & 0x00FF00FFu) << 8;
    return word >> 16 | word << 16;
}

// An extent descriptor of 8 bytes: 24-bit length, then the address with its high byte at 3 and
// its low 32 bits at 4.
struct Extent {
    uint32_t length = 0;
    uint64_t address = 0;
};

[[nodiscard]] inline Extent ExtentAt(const uint8_t* p) {
    return Extent{GetLe16(p) | uint32_t{p[2]} << 16, uint64_t{p[3]} << 32 | GetLe32(p + 4)};
}

struct SuperblockView : little_endian::View {
    static constexpr uint32_t kMagicAt = 0;
    static constexpr uint32_t kVersion = 4;
    static constexpr uint32_t kSize = 8;
    static constexpr uint32_t kBlockBytes = 16;
    static constexpr uint32_t kSectorBytes = 24;
    static constexpr uint32_t kGroupSize = 32;
    static constexpr uint32_t kFlags = 36;
    static constexpr uint32_t kState = 40;
    static constexpr uint32_t kCompression = 44;
    static constexpr uint32_t kJournalSerial = 68;
    static constexpr uint32_t kJournal = 72;
    static constexpr uint32_t kFsck = 80;
    static constexpr uint32_t kTime = 88;
    static constexpr uint32_t kVolumeName = 101;
    static constexpr uint32_t kVolumeNameBytes = 11;
    static constexpr uint32_t kVolumeId = 136;
    static constexpr uint32_t kLabel = 152;
    static constexpr uint32_t kLabelBytes = 16;

    [[nodiscard]] bool HasMagic() const { return HasText(0, "JFS1"); }
    [[nodiscard]] uint32_t version() const { return U32(kVersion); }
    [[nodiscard]] uint64_t sizeInSectors() const { return U64(kSize); }
    [[nodiscard]] uint32_t blockBytes() const { return U32(kBlockBytes); }
    [[nodiscard]] uint32_t sectorBytes() const { return U32(kSectorBytes); }
    [[nodiscard]] uint32_t groupSize() const { return U32(kGroupSize); }
    [[nodiscard]] uint32_t flags() const { return U32(kFlags); }
    [[nodiscard]] uint32_t state() const { return U32(kState); }
    [[nodiscard]] uint32_t compression() const { return U32(kCompression); }
    [[nodiscard]] uint32_t journalSerial() const { return U32(kJournalSerial); }
    [[nodiscard]] Extent journal() const { return ExtentAt(bytes + kJournal); }
    [[nodiscard]] Extent fsck() const { return ExtentAt(bytes + kFsck); }
    [[nodiscard]] uint32_t time() const { return U32(kTime); }
};

struct InodeView : little_endian::View {
    static constexpr uint32_t kTreeRootAt = 224;
    static constexpr uint32_t kIndexTableAt = 128;

    [[nodiscard]] uint32_t stamp() const { return U32(0); }
    [[nodiscard]] uint32_t fileset() const { return U32(4); }
    [[nodiscard]] uint32_t number() const { return U32(8); }
    [[nodiscard]] uint32_t generation() const { return U32(12); }
    [[nodiscard]] Extent ownExtent() const { return ExtentAt(bytes + 16); }
    [[nodiscard]] uint64_t size() const { return U64(24); }
    [[nodiscard]] uint64_t blocks() const { return U64(32); }
    [[nodiscard]] uint32_t links() const { return U32(40); }
    [[nodiscard]] uint32_t mode() const { return U32(52); }
    [[nodiscard]] uint8_t eaFlag() const { return U8(104); }
    [[nodiscard]] Extent eaExtent() const { return ExtentAt(bytes + 112); }
    [[nodiscard]] uint32_t nextIndex() const { return U32(120); }
    [[nodiscard]] const uint8_t* indexTable() const { return bytes + kIndexTableAt; }
    [[nodiscard]] const uint8_t* treeRoot() const { return bytes + kTreeRootAt; }
    [[nodiscard]] uint8_t rootFlags() const { return U8(240); }
};

// An aggregate inode of a map file: a regular, journaled file of the aggregate with one link,
// generation 1 and a tree root.
[[nodiscard]] inline bool IsAggregateSystemFile(const InodeView& inode) {
    const uint32_t needed = kModeRegular | kModeJournaled;
    return (inode.mode() & needed) == needed && inode.fileset() == kAggregateFileset &&
           inode.links() == 1 && inode.generation() == 1 && (inode.rootFlags() & kTreeRoot) != 0;
}

// An xtree page or root: a 32-byte header (the first two 16-byte entry slots), then entries.
struct XtreeView : little_endian::View {
    static constexpr uint32_t kEntryBytes = 16;
    static constexpr uint32_t kFirstEntry = 2;
    static constexpr uint32_t kRootEntries = 18;
    static constexpr uint32_t kPageEntries = 256;

    [[nodiscard]] uint8_t flags() const { return U8(16); }
    [[nodiscard]] uint16_t entryCount() const { return U16(18); }
    [[nodiscard]] const uint8_t* entry(uint32_t i) const { return bytes + i * kEntryBytes; }
    [[nodiscard]] static uint64_t EntryOffset(const uint8_t* e) {
        return uint64_t{e[3]} << 32 | GetLe32(e + 4);
    }
    [[nodiscard]] static Extent EntryExtent(const uint8_t* e) { return ExtentAt(e + 8); }
};

// A directory page (header in slot 0) or a directory root in an inode (header of 32 bytes,
// sorted table at 24, 9 slots of 32 bytes counting the header).
struct DtreeView : little_endian::View {
    static constexpr uint32_t kSlotBytes = 32;
    static constexpr uint32_t kRootSlots = 9;
    static constexpr uint32_t kRootTableAt = 24;

    [[nodiscard]] uint8_t flags() const { return U8(16); }
    [[nodiscard]] int8_t entryCount() const { return static_cast<int8_t>(U8(17)); }
    [[nodiscard]] uint8_t slotCount() const { return U8(20); }
    [[nodiscard]] uint8_t tableSlot() const { return U8(21); }
    [[nodiscard]] Extent ownExtent() const { return ExtentAt(bytes + 24); }
    [[nodiscard]] const uint8_t* slot(uint32_t i) const { return bytes + i * kSlotBytes; }
};

// The entry kinds of a directory page: a leaf entry names an inode (at 0) and its continuation
// (at 4); an internal entry names a child page (extent at 0) and its continuation (at 8); a
// continuation slot has its next slot at 0.
[[nodiscard]] inline uint32_t LeafInode(const uint8_t* slot) {
    return GetLe32(slot);
}
[[nodiscard]] inline int8_t LeafNext(const uint8_t* slot) {
    return static_cast<int8_t>(slot[4]);
}
[[nodiscard]] inline int8_t InternalNext(const uint8_t* slot) {
    return static_cast<int8_t>(slot[8]);
}
[[nodiscard]] inline int8_t ContinuationNext(const uint8_t* slot) {
    return static_cast<int8_t>(slot[0]);
}

// One 8-byte slot of a directory index table.
inline constexpr uint32_t kIndexSlotBytes = 8;
[[nodiscard]] inline bool IndexSlotValid(const uint8_t* slot) {
    return slot[1] == 1;
}
[[nodiscard]] inline uint64_t IndexSlotPage(const uint8_t* slot) {
    return uint64_t{slot[3]} << 32 | GetLe32(slot + 4);
}

// The file-set inode map: the control page and the page of each allocation group.
struct InodeMapControlView : little_endian::View {
    [[nodiscard]] uint32_t inodeCount() const { return U32(8); }
    [[nodiscard]] uint32_t freeInodes() const { return U32(12); }
};

struct InodeGroupView : little_endian::View {
    [[nodiscard]] uint64_t groupStart() const { return U64(0); }
    [[nodiscard]] uint32_t groupNumber() const { return U32(8); }
    // Set: the extent is backed by an inode extent.
    [[nodiscard]] bool ExtentBacked(uint32_t j) const {
        return (U32(48 + 4 * (j / 32)) & 0x80000000u >> j % 32) != 0;
    }
    [[nodiscard]] uint32_t persistentWord(uint32_t j) const { return U32(2560 + 4 * j); }
    [[nodiscard]] Extent extent(uint32_t j) const { return ExtentAt(bytes + 3072 + 8 * j); }
};

// A dmap page of the block map: blocks covered, free count, first block and the working map.
struct DmapView : little_endian::View {
    static constexpr uint32_t kWords = 256;

    [[nodiscard]] uint32_t blocksCovered() const { return U32(0); }
    [[nodiscard]] uint32_t freeCount() const { return U32(4); }
    [[nodiscard]] uint64_t firstBlock() const { return U64(8); }
    [[nodiscard]] uint32_t workingWord(uint32_t i) const { return U32(2048 + 4 * i); }
};

// The journal's superblock (its page 1).
struct JournalSuperblockView : little_endian::View {
    static constexpr uint32_t kState = 28;
    static constexpr uint32_t kEnd = 32;
    static constexpr uint32_t kActiveList = 68;
    static constexpr uint32_t kActiveListBytes = 2048;

    [[nodiscard]] uint32_t magic() const { return U32(0); }
    [[nodiscard]] uint32_t version() const { return U32(4); }
    [[nodiscard]] uint32_t pages() const { return U32(12); }
    [[nodiscard]] uint32_t state() const { return U32(kState); }
};

// A journal page: sequence number and end-of-records offset in the header and, the same two, in
// the trailer; records occupy the bytes between.
inline constexpr uint32_t kLogRecordStart = 8;
inline constexpr uint32_t kLogRecordEnd = 4088;
struct LogPageView : little_endian::View {
    [[nodiscard]] uint32_t headSequence() const { return U32(0); }
    [[nodiscard]] uint16_t headEnd() const { return U16(6); }
    [[nodiscard]] uint32_t tailSequence() const { return U32(4088); }
    [[nodiscard]] uint16_t tailEnd() const { return U16(4094); }
};

// Journal record types and the subtypes of page and map-update records.
inline constexpr uint16_t kLogCommit = 0x8000;
inline constexpr uint16_t kLogSyncPoint = 0x4000;
inline constexpr uint16_t kLogMount = 0x2000;
inline constexpr uint16_t kLogRedoPage = 0x0800;
inline constexpr uint16_t kLogNoRedoPage = 0x0080;
inline constexpr uint16_t kLogNoRedoInodeExtent = 0x0040;
inline constexpr uint16_t kLogUpdateMap = 0x0008;

inline constexpr uint16_t kPageInode = 0x0001;
inline constexpr uint16_t kPageXtree = 0x0002;
inline constexpr uint16_t kPageDtree = 0x0004;
inline constexpr uint16_t kPageRoot = 0x0010;
inline constexpr uint16_t kPageData = 0x0080;
inline constexpr uint16_t kPageNew = 0x0100;
inline constexpr uint16_t kPageExtend = 0x0200;
inline constexpr uint16_t kPageIndexTree = 0x0800;

inline constexpr uint16_t kMapFreeXadList = 0x0008;
inline constexpr uint16_t kMapFreePxdList = 0x0004;
inline constexpr uint16_t kMapFreePxd = 0x0001;
inline constexpr uint16_t kMapAllocPxd = 0x0010;

// The 36-byte descriptor that ends every journal record; its data lies before it.
struct LogRecordView : little_endian::View {
    static constexpr uint32_t kBytes = 36;

    [[nodiscard]] uint32_t transaction() const { return U32(0); }
    [[nodiscard]] uint32_t backChain() const { return U32(4); }
    [[nodiscard]] uint16_t type() const { return U16(8); }
    [[nodiscard]] uint16_t length() const { return U16(10); }
    // Page and map-update records.
    [[nodiscard]] uint32_t fileset() const { return U32(16); }
    [[nodiscard]] uint32_t inode() const { return U32(20); }
    [[nodiscard]] uint16_t subtype() const { return U16(24); }
    // The log2 of the line size of a page record, the entry count of a map update.
    [[nodiscard]] uint16_t lineSizeOrCount() const { return U16(26); }
    [[nodiscard]] Extent extent() const { return ExtentAt(bytes + 28); }
    // No-redo inode extent records.
    [[nodiscard]] uint32_t group() const { return U32(20); }
    [[nodiscard]] uint32_t extentIndex() const { return U32(24); }
    // Sync-point records.
    [[nodiscard]] uint32_t syncAddress() const { return U32(16); }
};

// The inode-map allocation-group page: offsets of the fields the journal replay rebuilds.
struct InodeGroupLayout {
    static constexpr uint32_t kGroupStart = 0;
    static constexpr uint32_t kGroupNumber = 8;
    // The inode free list, the extent free list, then the free-group list.
    static constexpr uint32_t kInodeFreeNext = 12;
    static constexpr uint32_t kInodeFreePrevious = 16;
    static constexpr uint32_t kExtentFreeNext = 20;
    static constexpr uint32_t kExtentFreePrevious = 24;
    static constexpr uint32_t kFreeGroupNext = 28;
    static constexpr uint32_t kInodeSummary = 32;
    static constexpr uint32_t kExtentSummary = 48;
    static constexpr uint32_t kFreeInodes = 64;
    static constexpr uint32_t kFreeExtents = 68;
    static constexpr uint32_t kWorkingMap = 2048;
    static constexpr uint32_t kPersistentMap = 2560;
    static constexpr uint32_t kExtents = 3072;
};

// The inode-map control page: the free-group anchor, the totals and 128 allocation-group
// entries of 16 bytes (inode free list, extent free list, inodes, free inodes).
struct InodeMapControlLayout {
    static constexpr uint32_t kFreeGroup = 0;
    static constexpr uint32_t kInodes = 8;
    static constexpr uint32_t kFreeInodes = 12;
    static constexpr uint32_t kGroups = 2048;
    static constexpr uint32_t kGroupBytes = 16;
};

// A dmap of the block map: covered blocks, free count, first block, the summary tree (header
// at 16, nodes from 33) and the working and persistent maps.
struct DmapLayout {
    static constexpr uint32_t kCovered = 0;
    static constexpr uint32_t kFree = 4;
    static constexpr uint32_t kFirstBlock = 8;
    static constexpr uint32_t kTree = 16;
    static constexpr uint32_t kWorkingMap = 2048;
    static constexpr uint32_t kPersistentMap = 3072;
    static constexpr uint32_t kLeaves = 256;
    static constexpr uint32_t kLeafIndex = 85;
    static constexpr uint32_t kMinBuddy = 5;
};

// A control page of the block map's summary levels: the tree header at 0, nodes from 17.
struct MapControlLayout {
    static constexpr uint32_t kTree = 0;
    static constexpr uint32_t kLeaves = 1024;
    static constexpr uint32_t kLeafIndex = 341;
};

// A summary-tree header: leaves, their log2, the first leaf's index, the height, the minimum
// buddy size; the nodes follow.
struct TreeHeaderLayout {
    static constexpr uint32_t kLeaves = 0;
    static constexpr uint32_t kLeavesLog2 = 4;
    static constexpr uint32_t kLeafIndex = 8;
    static constexpr uint32_t kHeight = 12;
    static constexpr uint32_t kMinBuddy = 16;
    static constexpr uint32_t kNodes = 17;
};

// The block map's control page (page 0 of the block-map file).
struct BlockMapControlLayout {
    static constexpr uint32_t kMapSize = 0;
    static constexpr uint32_t kFree = 8;
    static constexpr uint32_t kBlocksPerPageLog2 = 16;
    static constexpr uint32_t kGroups = 20;
    static constexpr uint32_t kMaxLevel = 24;
    static constexpr uint32_t kMaxActiveGroup = 28;
    static constexpr uint32_t kPreferredGroup = 32;
    static constexpr uint32_t kGroupLevel = 36;
    static constexpr uint32_t kGroupHeight = 40;
    static constexpr uint32_t kGroupWidth = 44;
    static constexpr uint32_t kGroupStartIndex = 48;
    static constexpr uint32_t kGroupSizeLog2 = 52;
    static constexpr uint32_t kGroupFree = 56;
    static constexpr uint32_t kGroupSize = 1080;
    static constexpr uint32_t kMaxFreeBuddy = 1088;
};

}  // namespace resizer::jfs
