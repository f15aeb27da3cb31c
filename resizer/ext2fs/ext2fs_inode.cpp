// One inode of the check: its bitmap bit and link count, its type, its block tree with every
// directory block and symbolic-link target, and its extended-attribute block.
#include <algorithm>
#include <cstring>
#include <vector>

#include "common/util/little_endian.h"
#include "resizer/base/error.h"
#include "resizer/ext2fs/ext2fs_errors.h"
#include "resizer/ext2fs/ext2fs_processor.h"
#include "resizer/ext2fs/ext2fs_scan.h"
#include "resizer/utilities.h"

namespace resizer {
namespace {

using roziri_ext2::DirEntryHeader;
using roziri_ext2::InodeRecord;

// Checks one inode at a time and gathers the block maps and counters of the volume while doing so.
// ProcessInode validates the bitmap bit, link count and type, then lets WalkBlocks follow the
// block tree; most reserved inodes branch off to ProcessReservedInode. ScanContext carries the
// position and block counts of the current inode through the walk, whose totals are then compared
// with what the inode claims. Directory blocks feed CountReference, which shares linkCounts with
// ProcessInode. Attribute blocks are merely collected per inode, and CheckEaBlocks reads them
// afterwards from eaBlockMap.
constexpr uint32_t kBadBlocksIndex = 0;
// These indexes are inode numbers less one: the root directory is inode 2 and the usual journal
// inode is 8.
constexpr uint32_t kRootIndex = 1;
constexpr uint32_t kBootLoaderIndex = 4;
constexpr uint32_t kResizeIndex = 6;
constexpr uint32_t kJournalDefaultIndex = 7;
constexpr uint32_t kEaMagic = 0xEA020000;
// The 15 block slots of 4 bytes each, which hold a short link's target instead of block numbers.
constexpr uint32_t kFastLinkBytes = 60;

uint16_t TypeOf(const InodeRecord& inode) {
    return inode.mode() & roziri_ext2::kTypeMask;
}

// The block words of the inode, in host order.
void BlockWords(const InodeRecord& inode, uint32_t* words) {
    for (uint32_t i = 0; i < roziri_ext2::kBlockSlots; ++i) {
        words[i] = inode.block(i);
    }
}

}  // namespace

// With quick set, directory contents, long link targets and link counts are skipped, but the block
// tree is still walked and counted.
void Ext2fsProcessor::ProcessInode(uint32_t index, const InodeRecord& inode, bool quick) {
    if (index >= inodeCount) {
        ext2fs::RaiseInvalidInodeToProcess();
    }
    const uint32_t links = inode.links_count();
    if (links > kLinksComplete) {
        Raise(kInodeCorruptedRecord);
    }
    const bool reserved = index < reservedInodes;
    ScanContext context;
    context.skipContent = quick;
    if (links != 0 || reserved) {
        if (!inodeBitmap.Test(index)) {
            Raise(kInodeBitmapCorruptedRecord);
        }
    } else {
        if (inodeBitmap.Test(index)) {
            Raise(kInodeBitmapCorruptedRecord);
        }
        // A free inode ends here unless it is an orphan awaiting deletion, whose blocks still have
        // to be accounted for.
        if (!IsOrphanToDelete(index)) {
            return;
        }
        context.orphan = true;
    }
    if (!quick && !context.orphan) {
        const uint32_t rank = usedInodeIndex.Count(0, index);
        const uint32_t seen = linkCounts.Get(rank);
        if (links < seen) {
            Raise(kInconsistentLinkCountRecord);
        }
        // From here on the slot counts up to kLinksComplete. With 3 links and 1 reference seen, it
        // becomes kLinksComplete - 2, so two more references fill it and a further one makes
        // CountReference raise. The bound on links above keeps the result from going below zero.
        linkCounts.Put(rank, seen - links + kLinksComplete);
    }

    const uint16_t type = TypeOf(inode);
    const bool isJournal = int64_t{index} == journalInodeIndex;
    if (index == kRootIndex) {
        if (type != roziri_ext2::kTypeDirectory || links == 0) {
            Raise(kInodeCorruptedRecord);
        }
    } else if (isJournal) {
        if (type != roziri_ext2::kTypeRegular || links == 0 ||
            (reserved && inode.file_acl() != 0)) {
            Raise(kInodeCorruptedRecord);
        }
    } else if (reserved) {
        ProcessReservedInode(index, inode, context);
        return;
    }

    // A deletion time on a live inode is an error. Orphans are exempt because that field links the
    // orphan list for them.
    if ((inode.dtime() != 0 && !context.orphan) || inode.U32(InodeRecord::kFragmentAddress) != 0 ||
        inode.U32(InodeRecord::kFragment) != 0) {
        Raise(kInodeCorruptedRecord);
    }
    const uint32_t blockBytes = BlockBytes();
    const uint32_t sectorsPerBlock = blockBytes / 512;
    bool walk = false;
    context.size = InodeSize64(inode);
    switch (type) {
        case roziri_ext2::kTypeBlockDevice:
        case roziri_ext2::kTypeCharDevice:
        case roziri_ext2::kTypeSocket:
        case roziri_ext2::kTypeFifo:
            // The block slots of these types hold no block numbers, so walk stays false.
            if (!context.orphan) {
                uint32_t& count = type == roziri_ext2::kTypeBlockDevice  ? blockDeviceCount
                                  : type == roziri_ext2::kTypeCharDevice ? charDeviceCount
                                  : type == roziri_ext2::kTypeSocket     ? socketCount
                                                                         : fifoCount;
                ++count;
            }
            break;
        case roziri_ext2::kTypeSymlink: {
            ++symLinkCount;
            context.size = inode.size_low();
            if (context.size == 0) {
                flags |= kExt2MalformedSymlink;
            }
            const uint32_t fastSectors = inode.file_acl() != 0 ? sectorsPerBlock : 0;
            // If the inode owns no blocks beyond its attribute block, the target is stored in the
            // inode itself. With 4 KiB blocks that means a count of 8 with attributes and 0
            // without; another count means the target has a data block.
            if (inode.blocks() != fastSectors) {
                if (inode.block(0) == 0 || context.size >= blockBytes) {
                    flags |= kExt2MalformedSymlink;
                }
                context.kind = ScanContext::kSlowSymlink;
                walk = true;
            } else if ((flags & kExt2MalformedSymlink) == 0) {
                const auto* text = reinterpret_cast<const char*>(&inode.bytes[InodeRecord::kBlock]);
                // One of the 60 bytes is needed for the terminator, so 59 characters is the
                // longest target accepted here.
                if (context.size > kFastLinkBytes - 1 || !IsTerminatedAt(text, context.size)) {
                    flags |= kExt2MalformedSymlink;
                }
            }
            break;
        }
        case roziri_ext2::kTypeRegular:
            if (!context.orphan) {
                if (!reserved) {
                    ++fileCount;
                }
                // Cannot wrap: a regular inode that is not an orphan has at least one link by this
                // point.
                hardLinkCount += links - 1;
            }
            context.kind = ScanContext::kRegular;
            walk = true;
            break;
        case roziri_ext2::kTypeDirectory:
            if (inode.size_low() == 0 || inode.size_low() % blockBytes != 0 ||
                inode.dir_acl() != 0) {
                Raise(kInodeCorruptedRecord);
            }
            ++directoryCount;
            context.kind = ScanContext::kDirectory;
            walk = true;
            break;
        default:
            Raise(kInodeCorruptedRecord);
    }

    if (inode.file_acl() != 0) {
        CheckEaBlock(inode.file_acl(), context);
    }
    if (walk) {
        uint32_t words[roziri_ext2::kBlockSlots];
        BlockWords(inode, words);
        // The four walks must run in this order, since context.position carries the logical block
        // number from one to the next.
        WalkBlocks(0, words, roziri_ext2::kDirectBlocks, context);
        WalkBlocks(1, &words[roziri_ext2::kSingleIndirect], 1, context);
        WalkBlocks(2, &words[roziri_ext2::kDoubleIndirect], 1, context);
        WalkBlocks(3, &words[roziri_ext2::kTripleIndirect], 1, context);
    }
    // The inode counts 512-byte sectors and includes indirect and attribute blocks. With 4 KiB
    // blocks, 13 data blocks and one indirect block make 112 sectors, and 112 / 8 = 14 matches the
    // walk.
    if (inode.blocks() / sectorsPerBlock != context.blocks) {
        Raise(kInvalidBlockListRecord);
    }
    if (type == roziri_ext2::kTypeRegular) {
        // For a regular file this field is the high half of the size, so nonzero means 4 GiB or
        // more.
        if (inode.dir_acl() != 0) {
            hasLargeFile = 1;
        }
        if (isJournal) {
            const uint64_t blocks = (context.size + blockBytes - 1) / blockBytes;
            journalDataBlocks = static_cast<uint32_t>(std::min<uint64_t>(blocks, UINT32_MAX));
            journalTotalBlocks = static_cast<uint32_t>(context.blocks);
        } else if (!context.orphan) {
            fileBytes += context.size;
        }
    } else if (type == roziri_ext2::kTypeDirectory) {
        const uint64_t blocks = (uint64_t{inode.size_low()} + blockBytes - 1) / blockBytes;
        // Catches holes at the end of a directory, which the position test in WalkBlocks does not
        // see.
        if (blocks != context.dataBlocks) {
            Raise(kInvalidFileSizeRecord);
        }
    }
}

// Handles reserved inodes other than the root and the journal. Their mode is normally zero, with
// exceptions for the boot loader and resize inodes, and one without blocks needs no walk.
void Ext2fsProcessor::ProcessReservedInode(uint32_t index, const InodeRecord& inode,
                                           ScanContext& context) {
    const uint16_t type = TypeOf(inode);
    const bool modeOk = index == kBootLoaderIndex ? type != roziri_ext2::kTypeDirectory
                        : index == kResizeIndex
                            ? inode.mode() == 0 || type == roziri_ext2::kTypeRegular
                            : inode.mode() == 0;
    if (!modeOk) {
        Raise(kInodeCorruptedRecord);
    }
    if (inode.blocks() == 0) {
        return;
    }
    // Reached when this inode is not the journal in use, so it must not own blocks.
    if (index == kJournalDefaultIndex) {
        Raise(kInodeCorruptedRecord);
    }
    if (index == kBadBlocksIndex && inode.file_acl() != 0) {
        Raise(kInodeCorruptedRecord);
    }
    uint32_t words[roziri_ext2::kBlockSlots];
    BlockWords(inode, words);
    const uint32_t before = dataBlocksInUse;
    WalkBlocks(0, words, roziri_ext2::kDirectBlocks, context);
    WalkBlocks(1, &words[roziri_ext2::kSingleIndirect], 1, context);
    WalkBlocks(2, &words[roziri_ext2::kDoubleIndirect], 1, context);
    WalkBlocks(3, &words[roziri_ext2::kTripleIndirect], 1, context);
    const uint64_t allocated = inode.blocks() / (BlockBytes() / 512);
    uint64_t owned = context.blocks;
    if (index == kBadBlocksIndex) {
        badBlocks = context.dataBlocks;
        // For the bad block list the indirect blocks are left out of the comparison.
        owned = context.dataBlocks;
    }
    if (index == kBadBlocksIndex || index == kResizeIndex) {
        // Takes back what WalkBlocks added, so these two inodes do not count as data in use. The
        // bits set in the block maps stay.
        dataBlocksInUse = before;
    }
    if (allocated != owned) {
        Raise(kInvalidBlockListRecord);
    }
}

// Follows count block pointers of one tree level and recurses through indirect blocks down to
// level 0. Indirect blocks go into rewriteBlockMap, data blocks into usedBlockMap, and directory
// data blocks into both.
void Ext2fsProcessor::WalkBlocks(uint32_t level, const uint32_t* words, uint32_t count,
                                 ScanContext& context) {
    const uint64_t a = addressesPerBlock;
    // Logical blocks covered by one pointer: with 256 addresses per block, 1, 256, 65536 or
    // 16777216. A hole moves the position on by this much.
    const uint64_t span = level == 0 ? 1 : level == 1 ? a : level == 2 ? a * a : a * a * a;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t block = words[i];
        if (block == 0) {
            context.position += span;
            continue;
        }
        if (block >= blockCount || InUse(block)) {
            Raise(kInvalidBlockListRecord);
        }
        ++context.blocks;
        ++dataBlocksInUse;
        // Despite its name this keeps the highest block number met.
        minBlocks = std::max(minBlocks, block);
        if (context.orphan) {
            orphanBlockMap.Set(block, true);
        }
        if (level > 0) {
            rewriteBlockMap.Set(block, true);
            SectorBuffer& buffer = scanBuffers_[level];
            if (buffer.Size() != BlockBytes()) {
                buffer.Allocate(BlockBytes(), sectorSize);
            }
            ReadBlocksReplayed(block, 1, buffer.Data());
            std::vector<uint32_t> inner(addressesPerBlock);
            for (uint32_t k = 0; k < addressesPerBlock; ++k) {
                inner[k] = little_endian::GetLe32(buffer.Data() + 4 * k);
            }
            // The recursion advances context.position itself, so span is not added for a block
            // that is present.
            WalkBlocks(level - 1, inner.data(), addressesPerBlock, context);
            continue;
        }
        usedBlockMap.Set(block, true);
        ++context.dataBlocks;
        const bool first = context.position == 0;
        if (context.kind == ScanContext::kDirectory) {
            rewriteBlockMap.Set(block, true);
            // A directory may not have holes. For pointers 100, 0, 102 the position is 2 at the
            // third while expected is still 1, so it raises.
            if (context.position != context.expected) {
                Raise(kDirectoryCorruptedRecord);
            }
            if (!context.skipContent) {
                SectorBuffer& buffer = scanBuffers_[0];
                if (buffer.Size() != BlockBytes()) {
                    buffer.Allocate(BlockBytes(), sectorSize);
                }
                ReadBlocksReplayed(block, 1, buffer.Data());
                CheckDirectoryBlock(buffer.Data(), first, context);
            }
        } else if (context.kind == ScanContext::kSlowSymlink && first && !context.skipContent &&
                   (flags & kExt2MalformedSymlink) == 0) {
            SectorBuffer& buffer = scanBuffers_[0];
            if (buffer.Size() != BlockBytes()) {
                buffer.Allocate(BlockBytes(), sectorSize);
            }
            ReadBlocksReplayed(block, 1, buffer.Data());
            if (context.size >= BlockBytes() ||
                !IsTerminatedAt(reinterpret_cast<const char*>(buffer.Data()), context.size)) {
                flags |= kExt2MalformedSymlink;
            }
        }
        ++context.position;
        context.expected = context.position;
    }
}

// Walks the records, which must fill the block exactly, and counts the inodes they refer to. An
// inode number of zero marks an unused record.
void Ext2fsProcessor::CheckDirectoryBlock(const uint8_t* block, bool first, ScanContext& context) {
    const uint32_t blockBytes = BlockBytes();
    uint32_t at = 0;
    uint32_t entry = 0;
    while (at < blockBytes) {
        if (blockBytes - at < DirEntryHeader::kSize) {
            Raise(kDirectoryCorruptedRecord);
        }
        const uint8_t* record = block + at;
        const uint32_t inodeNumber = little_endian::GetLe32(record + DirEntryHeader::kInode);
        const uint32_t length = little_endian::GetLe16(record + DirEntryHeader::kRecLen);
        const uint32_t nameLength = record[DirEntryHeader::kNameLen];
        // The minimum length also guarantees that the loop advances, and the limit on inodeNumber
        // keeps the bitmap lookups below in range.
        if (length < nameLength + DirEntryHeader::kSize || length > blockBytes - at ||
            length % 4 != 0 || inodeNumber > inodeCount) {
            Raise(kDirectoryCorruptedRecord);
        }
        const uint8_t* name = record + DirEntryHeader::kSize;
        if (inodeNumber != 0) {
            if (nameLength == 0 ||
                (!inodeBitmap.Test(inodeNumber - 1) && !IsOrphanToDelete(inodeNumber - 1))) {
                Raise(kDirectoryCorruptedRecord);
            }
            if (std::memchr(name, '/', nameLength) != nullptr ||
                std::memchr(name, 0, nameLength) != nullptr) {
                Raise(kDirectoryCorruptedRecord);
            }
        }
        if (first && entry < 2) {
            const bool dot = nameLength == 1 && name[0] == '.';
            const bool dotDot = nameLength == 2 && name[0] == '.' && name[1] == '.';
            if (entry == 0 ? !dot : !dotDot) {
                Raise(kDirectoryCorruptedRecord);
            }
        } else if (context.orphan && inodeNumber != 0) {
            // A directory deleted as an orphan may only hold "." and "..".
            Raise(kDirectoryCorruptedRecord);
        }
        // References to orphans are not counted: their bitmap bit is clear, and linkCounts is
        // indexed by rank among used inodes.
        if (inodeNumber != 0 && !context.orphan && inodeBitmap.Test(inodeNumber - 1)) {
            CountReference(inodeNumber);
        }
        at += length;
        ++entry;
    }
}

// Works whether or not the target inode was processed already: before, the slot is a plain count
// from zero; after, it holds kLinksComplete less the references still expected.
void Ext2fsProcessor::CountReference(uint32_t inodeNumber) {
    const uint32_t rank = usedInodeIndex.Count(0, inodeNumber - 1);
    const uint32_t seen = linkCounts.Get(rank);
    if (seen >= kLinksComplete) {
        Raise(kInconsistentLinkCountRecord);
    }
    linkCounts.Put(rank, seen + 1);
}

void Ext2fsProcessor::CheckEaBlock(uint32_t block, ScanContext& context) {
    if ((featureMap & kExt2ExtAttr) == 0) {
        Raise(kInodeCorruptedRecord);
    }
    if (block >= blockCount) {
        Raise(kInvalidBlockListRecord);
    }
    // Comes before the early return because a shared block counts in the sector total of each
    // inode using it, whereas dataBlocksInUse counts it once.
    ++context.blocks;
    // Tested ahead of InUse, as a shared attribute block is already marked used and would be
    // rejected there.
    if (eaBlockMap.Test(block)) {
        return;  // shared with an inode met before
    }
    if (InUse(block)) {
        Raise(kInvalidBlockListRecord);
    }
    ++dataBlocksInUse;
    usedBlockMap.Set(block, true);
    eaBlockMap.Set(block, true);
    minBlocks = std::max(minBlocks, block);
    if (context.orphan) {
        orphanBlockMap.Set(block, true);
    }
}

// Runs over eaBlockMap once the inodes have filled it, so a block shared by many inodes is read a
// single time.
void Ext2fsProcessor::CheckEaBlocks() {
    SectorBuffer buffer(BlockBytes(), sectorSize);
    for (uint32_t b = eaBlockMap.FindSet(0); b != Bitmap::kNone; b = eaBlockMap.FindSet(b + 1)) {
        ReadBlocksReplayed(b, 1, buffer.Data());
        CheckEaBlockContents(buffer.Data());
    }
}

// Entries grow upwards from the header while their values lie elsewhere in the block. Each byte
// claimed is marked, so overlapping entries or values raise.
void Ext2fsProcessor::CheckEaBlockContents(const uint8_t* block) {
    const uint32_t blockBytes = BlockBytes();
    std::vector<uint8_t> marked(blockBytes, 0);
    auto mark = [&](uint64_t from, uint64_t length) {
        // The first test keeps the subtraction from wrapping. In a 4096-byte block, a value at
        // 4080 may have 16 bytes but not 20.
        if (from > blockBytes || length > blockBytes - from) {
            Raise(kAttributeListCorruptedRecord);
        }
        for (uint64_t i = from; i < from + length; ++i) {
            if (marked[i] != 0) {
                Raise(kAttributeListCorruptedRecord);
            }
            marked[i] = 1;
        }
    };
    if (little_endian::GetLe32(block) != kEaMagic || little_endian::GetLe32(block + 8) != 1) {
        Raise(kAttributeListCorruptedRecord);
    }
    mark(0, 32);
    uint64_t at = 32;
    for (;;) {
        if (at + 4 > blockBytes) {
            Raise(kAttributeListCorruptedRecord);
        }
        // Four zero bytes end the entry list.
        if (little_endian::GetLe32(block + at) == 0) {
            break;
        }
        mark(at, 4);
        const uint8_t* entry = block + at;
        // The fixed part of an entry is 16 bytes and has to fit before its later fields are read;
        // values in another block are not accepted.
        if (at > blockBytes - 16 || entry[1] == 0 || little_endian::GetLe32(entry + 4) != 0) {
            Raise(kAttributeListCorruptedRecord);
        }
        // Header plus name, rounded up to 4: a 5-byte name gives 24, of which 4 bytes are marked
        // already.
        const uint64_t entrySize = (uint64_t{entry[0]} + 16 + 3) & ~uint64_t{3};
        mark(at + 4, entrySize - 4);
        const uint32_t valueSize = little_endian::GetLe32(entry + 8);
        if (valueSize != 0) {
            mark(little_endian::GetLe16(entry + 2), valueSize);
        }
        at += entrySize;
    }
}

}  // namespace resizer
