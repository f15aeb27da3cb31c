/*
 * Lays out the metadata of a JFS aggregate in buffers supplied by the caller: inodes, the inode
 * map, the block allocation map, the journal and the superblock. The functions do no disk access
 * and share no state beyond those buffers. The block map is made in two steps: FillNewDmaps or
 * FillDmapsFromBitmap sets the allocation bits, then FinishBlockMap closes the tail and derives
 * the summary trees and totals from them. A root directory likewise takes BuildInode first and
 * MakeRootDirectory second. In the allocation maps the first block or inode of a word is its
 * highest bit.
 */
#include "resizer/jfs/jfs_writers.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "resizer/jfs/jfs_errors.h"
#include "resizer/jfs/jfs_format.h"
#include "resizer/jfs/jfs_summary_tree.h"

namespace resizer::jfs {
namespace {

// Serves both as the end mark of a list and as a map word with its 32 bits set, meaning entirely
// in use.
constexpr uint32_t kNone = 0xFFFFFFFFu;

// Rounds down and needs n above 0. For 4096 the bit width is 13, so the result is 12.
uint32_t Log2(uint64_t n) {
    return static_cast<uint32_t>(std::bit_width(n) - 1);
}

// Packs a 24-bit length and a 40-bit address into 8 bytes; address bits 32 to 39 go into byte 3,
// behind the length. Length 300 (0x12C) is stored as 2C 01 00. Higher bits of either value are
// dropped, so callers must stay in range.
void PutExtent(uint8_t* p, uint32_t length, uint64_t address) {
    p[0] = static_cast<uint8_t>(length);
    p[1] = static_cast<uint8_t>(length >> 8);
    p[2] = static_cast<uint8_t>(length >> 16);
    p[3] = static_cast<uint8_t>(address >> 32);
    PutLe32(p + 4, static_cast<uint32_t>(address));
}

uint64_t Dmaps(uint64_t blocks) {
    return (blocks + kBlocksPerDmap - 1) / kBlocksPerDmap;
}

// pages has to point to the start of the whole map, its control page, not to the first dmap.
uint8_t* Dmap(uint8_t* pages, uint64_t k) {
    return pages + DmapPageIndex(k) * kPageBytes;
}

// Free blocks of a dmap: the clear bits of its working map.
uint32_t FreeOfDmap(const uint8_t* dmap) {
    uint32_t used = 0;
    for (uint32_t w = 0; w < DmapView::kWords; ++w) {
        used +=
            static_cast<uint32_t>(std::popcount(GetLe32(dmap + DmapLayout::kWorkingMap + 4 * w)));
    }
    return kBlocksPerDmap - used;
}

// The working and the persistent map must agree when no transaction is under way, so they are
// written together. FreeOfDmap relies on this by counting only the working one.
void PutWord(uint8_t* dmap, uint32_t w, uint32_t word) {
    PutLe32(dmap + DmapLayout::kWorkingMap + 4 * w, word);
    PutLe32(dmap + DmapLayout::kPersistentMap + 4 * w, word);
}

}  // namespace

// table holds one extent of 32 inodes and the number picks the slot by its remainder: inode 34
// goes into slot 2. The kind of tree is checked first, so a refused spec leaves the buffer
// untouched.
void BuildInode(uint8_t* table, const InodeSpec& spec, uint32_t blockBytes) {
    if (spec.tree != static_cast<uint32_t>(InodeTree::kOneExtent) &&
        spec.tree != static_cast<uint32_t>(InodeTree::kOneExtentAlso) &&
        spec.tree != static_cast<uint32_t>(InodeTree::kEmpty)) {
        RaiseText(0x557CFD1F00000041ull, "unrecognized inode data type");
    }
    uint8_t* p = table + (spec.number % kInodesPerExtent) * kInodeBytes;
    std::memset(p, 0, kInodeBytes);
    PutLe32(p + 0, spec.time);
    PutLe32(p + 4, spec.fileset);
    PutLe32(p + 8, spec.number);
    PutLe32(p + 12, 1);
    // The inode records the extent it lives in itself. tableByte is a byte position and is
    // converted to blocks here.
    PutExtent(p + 16, kInodeExtentBytes / blockBytes, spec.tableByte / blockBytes);
    PutLe64(p + 24, spec.size);
    // The division drops a remainder, so size has to be a whole number of blocks: 8192 bytes make
    // 2 blocks of 4096. The extent written at the end uses the same quotient.
    PutLe64(p + 32, spec.size / blockBytes);
    PutLe32(p + 40, 1);
    PutLe32(p + 52, spec.mode);
    for (const uint32_t at : {56u, 64u, 72u, 80u}) {
        PutLe32(p + at, spec.time);
    }
    PutLe32(p + 120, 2);
    if (spec.fileset == kAggregateFileset &&
        (spec.number == kAggregateInodeMapInode || spec.number == kFilesetInodeMapInode)) {
        PutLe32(p + 132, 1);
    }
    uint8_t* root = p + InodeView::kTreeRootAt;
    root[16] = kTreeRoot | kTreeLeaf | 0x80;
    PutLe16(root + 20, XtreeView::kRootEntries);
    // The header shares the space of the first entries, so counting starts at kFirstEntry. A next
    // index equal to it means an empty tree; one more means a single extent. The file offset of
    // that extent stays 0 from the memset.
    if (spec.tree == static_cast<uint32_t>(InodeTree::kEmpty)) {
        PutLe16(root + 18, XtreeView::kFirstEntry);
        return;
    }
    PutLe16(root + 18, XtreeView::kFirstEntry + 1);
    uint8_t* entry = root + XtreeView::kFirstEntry * XtreeView::kEntryBytes;
    PutExtent(entry + 8, static_cast<uint32_t>(spec.size / blockBytes), spec.dataByte / blockBytes);
}

// Works on an inode already laid out by BuildInode: it raises the link count from 1 to 2 and
// replaces the extent tree root with an empty directory root, leaving the other fields alone.
void MakeRootDirectory(uint8_t* table, uint32_t number) {
    uint8_t* p = table + (number % kInodesPerExtent) * kInodeBytes;
    PutLe32(p + 40, 2);
    uint8_t* root = p + InodeView::kTreeRootAt;
    std::memset(root, 0, kInodeBytes - InodeView::kTreeRootAt);
    root[16] = kTreeRoot | kTreeLeaf | 0x80;
    root[17] = 0;                // no entries
    root[18] = 8;                // free slots
    root[19] = 1;                // the free list starts at slot 1
    PutLe32(root + 20, number);  // the parent of the root is itself
    // Chains the unused slots through their first byte: 1 points to 2 and so on, and the last
    // holds 0xFF as the end. Slot 0 is the header and stays out of the chain. The second byte is
    // the length of the run, one slot.
    for (uint32_t k = 1; k < DtreeView::kRootSlots; ++k) {
        uint8_t* slot = root + k * DtreeView::kSlotBytes;
        slot[0] = k + 1 < DtreeView::kRootSlots ? static_cast<uint8_t>(k + 1) : 0xFF;
        slot[1] = 1;
    }
}

// Writes two pages, the control page and a single group page whose extent 0 is the table at
// tableBlock. used must equal the number of bits set in the map word chosen below, 6 for the
// aggregate and 4 for a fileset, or the free counts contradict the map.
void BuildNewInodeMap(uint8_t* pages, uint32_t fileset, uint64_t tableBlock, uint32_t agSize,
                      uint32_t used, uint32_t blockBytes) {
    const uint64_t group = tableBlock / agSize;
    // The control page has entries for 128 groups, 0 to 127. The test precedes the memset, so a
    // refusal changes nothing.
    if (group >= 128) {
        RaiseText(0x557CFD1F00000040ull, "inode table location invalid");
    }
    std::memset(pages, 0, 2 * kPageBytes);
    const uint32_t perExtent = kInodeExtentBytes / blockBytes;
    const uint32_t free = kInodesPerExtent - used;

    uint8_t* control = pages;
    PutLe32(control + InodeMapControlLayout::kFreeGroup, kNone);
    PutLe32(control + 4, 1);
    PutLe32(control + InodeMapControlLayout::kInodes, kInodesPerExtent);
    PutLe32(control + InodeMapControlLayout::kFreeInodes, free);
    PutLe32(control + 16, perExtent);
    PutLe32(control + 20, Log2(perExtent));
    for (uint32_t g = 0; g < 128; ++g) {
        uint8_t* entry =
            control + InodeMapControlLayout::kGroups + g * InodeMapControlLayout::kGroupBytes;
        // Only the group holding the table owns inodes. Its two list heads name group page 0; the
        // other groups have empty lists.
        if (g == group) {
            PutLe32(entry + 0, 0);
            PutLe32(entry + 4, 0);
            PutLe32(entry + 8, kInodesPerExtent);
            PutLe32(entry + 12, free);
        } else {
            PutLe32(entry + 0, kNone);
            PutLe32(entry + 4, kNone);
        }
    }

    uint8_t* page = pages + kPageBytes;
    // Rounds down to the first block of the group: block 8200 with groups of 8192 gives 8192.
    PutLe64(page + InodeGroupLayout::kGroupStart, tableBlock / agSize * agSize);
    PutLe32(page + InodeGroupLayout::kGroupNumber, 0);
    // These five words link the page into lists. It is the only group page, so it has no
    // neighbours.
    for (uint32_t at = 12; at < 32; at += 4) {
        PutLe32(page + at, kNone);
    }
    // Extent 0 is backed and, with inodes to spare, the only one an inode can come from.
    PutLe32(page + InodeGroupLayout::kInodeSummary, free != 0 ? 0x7FFFFFFFu : kNone);
    // A set bit means that no inode can be taken from that extent, which also holds for extents
    // not yet backed by blocks.
    for (uint32_t w = 1; w < 4; ++w) {
        PutLe32(page + InodeGroupLayout::kInodeSummary + 4 * w, kNone);
    }
    // Only extent 0 is allocated; the other 127 keep a clear bit and can be added later, matching
    // the free extent count below.
    PutLe32(page + InodeGroupLayout::kExtentSummary, 0x80000000u);
    PutLe32(page + InodeGroupLayout::kFreeInodes, free);
    PutLe32(page + InodeGroupLayout::kFreeExtents, kExtentsPerGroupPage - 1);
    // The aggregate word marks inodes 0 to 4 and 16 as used, the fileset word inodes 0 to 3.
    const uint32_t word = fileset == kAggregateFileset ? 0xF8008000u : 0xF0000000u;
    PutLe32(page + InodeGroupLayout::kWorkingMap, word);
    PutLe32(page + InodeGroupLayout::kPersistentMap, word);
    PutExtent(page + InodeGroupLayout::kExtents, perExtent, tableBlock);
}

// The shift counts the level-0 pages after the first, one for a further 0x800000 blocks. For 4096
// blocks the sum is 1 + 0 + 5 = 6 pages, with the only dmap at index 4.
uint64_t BlockMapPages(uint64_t blocks) {
    return Dmaps(blocks) + ((blocks + kBlocksPerDmap - 1) >> 23) + 5;
}

// Pages 0 to 3 are the control page and the first pages of levels 2, 1 and 0. Another level-0 page
// comes before each further 1024 dmaps, and a level-1 page before each further 2^20. So dmap 1023
// is page 1027 and dmap 1024 is page 1029, with the second level-0 page between them.
uint64_t DmapPageIndex(uint64_t k) {
    return 4 + k + k / 1024 + k / (1u << 20);
}

// Marks the blocks below firstFree as used. Words of free blocks are not written, so the pages
// must arrive zeroed. With firstFree 8200, dmap 0 is full and dmap 1 has 8 used blocks, giving the
// first word 0xFF000000.
void FillNewDmaps(uint8_t* pages, uint64_t blocks, uint64_t firstFree) {
    for (uint64_t k = 0; k < Dmaps(blocks); ++k) {
        uint8_t* dmap = Dmap(pages, k);
        const uint64_t first = k * kBlocksPerDmap;
        PutLe32(dmap + DmapLayout::kCovered, kBlocksPerDmap);
        PutLe64(dmap + DmapLayout::kFirstBlock, first);
        const uint64_t used =
            std::min<uint64_t>(firstFree > first ? firstFree - first : 0, kBlocksPerDmap);
        for (uint32_t w = 0; w < used / 32; ++w) {
            PutWord(dmap, w, kNone);
        }
        // A full dmap has used / 32 equal to 256, one word past the map, so the partial word must
        // be skipped there.
        if (used % 32 != 0) {
            PutWord(dmap, static_cast<uint32_t>(used / 32), ~(kNone >> (used % 32)));
        }
        PutLe32(dmap + DmapLayout::kFree, static_cast<uint32_t>(kBlocksPerDmap - used));
    }
}

void FillDmapsFromBitmap(uint8_t* pages, uint64_t blocks, const Bitmap& used) {
    const auto* words = reinterpret_cast<const uint32_t*>(used.Bytes());
    for (uint64_t k = 0; k < Dmaps(blocks); ++k) {
        uint8_t* dmap = Dmap(pages, k);
        PutLe32(dmap + DmapLayout::kCovered, kBlocksPerDmap);
        PutLe64(dmap + DmapLayout::kFirstBlock, k * kBlocksPerDmap);
        for (uint32_t w = 0; w < DmapView::kWords; ++w) {
            const uint64_t i = k * DmapView::kWords + w;
            // The bitmap keeps its first block in the lowest bit and the dmap in the highest, so
            // 0x00000001 becomes 0x80000000. Blocks beyond the end of the bitmap count as free
            // until FinishBlockMap closes the tail.
            PutWord(dmap, w, i < used.WordCount() ? ReverseBits(words[i]) : 0);
        }
        PutLe32(dmap + DmapLayout::kFree, FreeOfDmap(dmap));
    }
}

// Expects the dmaps filled, blocks above 0 and agSize a power of two of at least 8192. The tail
// comes first, because the trees and the free totals are derived from the bits and counts it
// changes.
void FinishBlockMap(uint8_t* pages, uint64_t blocks, uint32_t agSize, uint32_t blockBytes,
                    uint64_t lastUsed) {
    const uint64_t dmaps = Dmaps(blocks);
    // The blocks past the end of the aggregate are used for good.
    const auto rest = static_cast<uint32_t>(blocks - (dmaps - 1) * kBlocksPerDmap);
    // For 10000 blocks the second dmap covers 10000 - 8192 = 1808; its bits from 1808 on are set
    // so that they can never be allocated.
    if (rest != kBlocksPerDmap) {
        uint8_t* last = Dmap(pages, dmaps - 1);
        PutLe32(last + DmapLayout::kCovered, rest);
        for (uint32_t b = rest; b < kBlocksPerDmap; ++b) {
            const uint32_t at = DmapLayout::kWorkingMap + 4 * (b / 32);
            const uint32_t word = GetLe32(last + at) | 0x80000000u >> (b % 32);
            PutWord(last, b / 32, word);
        }
        PutLe32(last + DmapLayout::kFree, FreeOfDmap(last));
    }

    std::vector<int8_t> roots(dmaps);
    uint64_t free = 0;
    for (uint64_t k = 0; k < dmaps; ++k) {
        uint8_t* dmap = Dmap(pages, k);
        PutLe64(dmap + DmapLayout::kFirstBlock, k * kBlocksPerDmap);
        roots[k] = BuildDmapTree(dmap);
        free += GetLe32(dmap + DmapLayout::kFree);
    }
    // Each level up: one control page per 1024 children.
    const auto level = [&](const std::vector<int8_t>& children, uint8_t minBuddy,
                           const auto& pageIndex) {
        // Rounds up, so the last page may get fewer than 1024 children.
        std::vector<int8_t> up((children.size() + 1023) / 1024);
        for (uint64_t j = 0; j < up.size(); ++j) {
            const auto from = children.begin() + static_cast<std::ptrdiff_t>(j * 1024);
            const auto to = children.begin() + static_cast<std::ptrdiff_t>(std::min<uint64_t>(
                                                   children.size(), (j + 1) * 1024));
            up[j] = BuildControlTree(pages + pageIndex(j) * kPageBytes,
                                     std::vector<int8_t>(from, to), minBuddy);
        }
        return up;
    };
    // A level-0 page and its 1024 dmaps take 1025 pages; a level-1 page with 1024 such runs takes
    // 1 + 1024 x 1025 = 1049601. These indexes must stay in step with DmapPageIndex. A leaf stands
    // for 2^13, 2^23 and 2^33 blocks on the three levels, hence the minimum buddy sizes.
    const auto level0 = level(roots, 13, [](uint64_t j) { return 3 + 1025 * j + j / 1024; });
    const auto level1 = level(level0, 23, [](uint64_t m) { return 2 + 1049601 * m; });
    const auto level2 = level(level1, 33, [](uint64_t) { return uint64_t{1}; });

    uint8_t* control = pages;
    const uint64_t groups = (blocks + agSize - 1) / agSize;
    PutLe64(control + BlockMapControlLayout::kMapSize, blocks);
    PutLe64(control + BlockMapControlLayout::kFree, free);
    PutLe32(control + BlockMapControlLayout::kBlocksPerPageLog2, Log2(kPageBytes / blockBytes));
    PutLe32(control + BlockMapControlLayout::kGroups, static_cast<uint32_t>(groups));
    PutLe32(control + BlockMapControlLayout::kMaxLevel, blocks > 0x800000 ? 1 : 0);
    PutLe32(control + BlockMapControlLayout::kMaxActiveGroup,
            static_cast<uint32_t>(lastUsed / agSize));
    PutLe32(control + BlockMapControlLayout::kPreferredGroup, 0);
    const uint32_t groupLevel = agSize > 0x800000 ? 1 : 0;
    // Finds the tree level whose nodes match a group. With four children to a node, height is half
    // the difference in powers of two, and an odd one needs two nodes. Size 8192 gives height 0,
    // width 1 and start 341, the first leaf; 16384 gives width 2; 32768 gives height 1 and start
    // 85.
    const uint32_t h = Log2(agSize) - (groupLevel != 0 ? 23 : 13);
    const uint32_t height = h >> 1;
    PutLe32(control + BlockMapControlLayout::kGroupLevel, groupLevel);
    PutLe32(control + BlockMapControlLayout::kGroupHeight, height);
    PutLe32(control + BlockMapControlLayout::kGroupWidth, 1u << (h & 1));
    PutLe32(control + BlockMapControlLayout::kGroupStartIndex,
            ((1u << (2 * (5 - height))) - 1) / 3);
    PutLe32(control + BlockMapControlLayout::kGroupSizeLog2, Log2(agSize));
    const uint64_t dmapsPerGroup = agSize / kBlocksPerDmap;
    for (uint64_t g = 0; g < groups; ++g) {
        uint64_t groupFree = 0;
        // The last group may be cut short by the end of the aggregate, so the dmap count bounds
        // it.
        for (uint64_t k = g * dmapsPerGroup; k < std::min(dmaps, (g + 1) * dmapsPerGroup); ++k) {
            groupFree += GetLe32(Dmap(pages, k) + DmapLayout::kFree);
        }
        PutLe64(control + BlockMapControlLayout::kGroupFree + 8 * g, groupFree);
    }
    PutLe64(control + BlockMapControlLayout::kGroupSize, agSize);
    control[BlockMapControlLayout::kMaxFreeBuddy] = static_cast<uint8_t>(level2[0]);
}

// out begins at journal page 1: page 0 is not part of the buffer, so page k lies at k - 1 and
// pages - 1 pages are written. pages counts page 0 too and must be at least 3.
void BuildJournal(uint8_t* out, uint32_t pages, uint32_t blockBytes, const uint8_t* identifier,
                  const uint8_t* label) {
    std::memset(out, 0, uint64_t{pages - 1} * kPageBytes);
    uint8_t* super = out;
    PutLe32(super + 0, kJournalMagic);
    PutLe32(super + 4, 1);
    PutLe32(super + 12, pages);
    PutLe32(super + 16, blockBytes);
    PutLe32(super + 20, Log2(blockBytes));
    PutLe32(super + 24, 0x900);
    PutLe32(super + JournalSuperblockView::kState, 1);
    PutLe32(super + JournalSuperblockView::kEnd, 2 * kPageBytes + 44);
    std::memcpy(super + 36, identifier, 16);
    std::memcpy(super + 52, label, 16);
    for (uint32_t k = 2; k < pages; ++k) {
        uint8_t* page = out + uint64_t{k - 1} * kPageBytes;
        // Page 2 gets the highest number, marking it as the newest, and the rest count up from 0.
        // With 256 pages, page 2 has 253, page 3 has 0 and page 255 has 252. Its end of 44 lies
        // behind the sync point; the other pages end where records would start, so they are empty.
        const uint32_t number = k == 2 ? pages - 3 : k - 3;
        const uint16_t end = k == 2 ? 44 : kLogRecordStart;
        PutLe32(page + 0, number);
        PutLe16(page + 6, end);
        // The trailer repeats the header; a page written only in part shows up as a mismatch.
        PutLe32(page + kLogRecordEnd, number);
        PutLe16(page + kLogRecordEnd + 6, end);
    }
    // The sync point: a descriptor without data at the start of page 2.
    uint8_t* record = out + kPageBytes + kLogRecordStart;
    PutLe16(record + 8, kLogSyncPoint);
}

void BuildSuperblock(uint8_t* page, const SuperblockSpec& spec) {
    std::memset(page, 0, kPageBytes);
    std::memcpy(page, "JFS1", 4);
    PutLe32(page + SuperblockView::kVersion, 1);
    // The size is stored in sectors: with 4096-byte blocks and 512-byte sectors a block counts 8.
    PutLe64(page + SuperblockView::kSize, spec.blocks * (spec.blockBytes / spec.sectorBytes));
    PutLe32(page + SuperblockView::kBlockBytes, spec.blockBytes);
    PutLe16(page + 20, static_cast<uint16_t>(Log2(spec.blockBytes)));
    PutLe16(page + 22, static_cast<uint16_t>(Log2(spec.blockBytes / spec.sectorBytes)));
    PutLe32(page + SuperblockView::kSectorBytes, spec.sectorBytes);
    PutLe16(page + 28, static_cast<uint16_t>(Log2(spec.sectorBytes)));
    PutLe32(page + SuperblockView::kGroupSize, spec.agSize);
    PutLe32(page + SuperblockView::kFlags, 0x10200900u);
    PutLe32(page + SuperblockView::kState, 0);
    const uint32_t table = kInodeExtentBytes / spec.blockBytes;
    // The two extents lie back to back and end at inodeTableBlock. With 4096-byte blocks the
    // second starts 6 blocks before it and takes 2, and the first fills the remaining 4.
    PutExtent(page + 48, table, spec.inodeTableBlock - table);
    PutExtent(page + 56, 8192 / spec.blockBytes, spec.inodeTableBlock - 0x6000 / spec.blockBytes);
    PutExtent(page + SuperblockView::kJournal, spec.journalBlocks, spec.journalBlock);
    PutExtent(page + SuperblockView::kFsck, spec.fsckBlocks, spec.fsckBlock);
    PutLe32(page + SuperblockView::kTime, spec.time);
    PutLe32(page + 96, 204800 / spec.blockBytes);
    // The label is stored twice, in fields of different length. The copies take the full field
    // width, so spec.label must be padded with zeros up to the longer one.
    std::memcpy(page + SuperblockView::kVolumeName, spec.label, SuperblockView::kVolumeNameBytes);
    std::memcpy(page + SuperblockView::kVolumeId, spec.volumeId, 16);
    std::memcpy(page + SuperblockView::kLabel, spec.label, SuperblockView::kLabelBytes);
    std::memcpy(page + 168, spec.journalIdentifier, 16);
}

}  // namespace resizer::jfs
