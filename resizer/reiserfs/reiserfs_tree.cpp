// The ReiserFS control structures of a source: the block bitmaps, read through the replay, and
// the walk of the balanced tree that reaches every used block exactly once, level by level in
// batches, counting the files, directories and special files of the stat data on the way.
#include <algorithm>
#include <cstring>
#include <vector>

#include "resizer/base/error.h"
#include "resizer/reiserfs/reiserfs_errors.h"
#include "resizer/reiserfs/reiserfs_layout.h"
#include "resizer/reiserfs/reiserfs_processor.h"

namespace resizer {
namespace {

using reiserfs::BlockHead;
using reiserfs::ItemHead;
using reiserfs::StatData;

// These are the file type bits of a POSIX mode, so a mode of 0x81A4 masked with 0xF000 gives
// 0x8000, a regular file.
constexpr uint16_t kTypeMask = 0xF000;
constexpr uint16_t kFifo = 0x1000;
constexpr uint16_t kCharDevice = 0x2000;
constexpr uint16_t kDirectory = 0x4000;
constexpr uint16_t kBlockDevice = 0x6000;
constexpr uint16_t kRegular = 0x8000;
constexpr uint16_t kSymlink = 0xA000;
constexpr uint16_t kSocket = 0xC000;

// The places of FileTypeCounts.
enum : size_t { kHardLinks, kSymLinks, kBlockDevices, kCharDevices, kSockets, kFifos };

}  // namespace

// Loads the on-disk bitmaps into usedBlockMap, then takes out the blocks that lie outside the
// tree, so that what stays set is what ScanTree must reach. A mark missing where one is required
// raises an error.
void ReiserFSProcessor::ReadReiserBitmaps() {
    // Has to come first, because the bitmap blocks below are read through the replay.
    ReplayReiserJournal();
    const uint32_t count = static_cast<uint32_t>(blockCount);
    const uint32_t bits = BitsPerBitmap();
    const uint32_t bytes = BlockBytes();
    usedBlockMap.Resize(count);
    uint8_t* map = usedBlockMap.Bytes();
    const uint64_t storage = uint64_t{usedBlockMap.WordCount()} * 4;
    SectorBuffer block(bytes, sectorSize);
    for (uint32_t i = 0; i < BitmapCount(); ++i) {
        ReadBlocksReplayed(BitmapBlock(i), 1, block.Data());
        const uint64_t offset = uint64_t{i} * bytes;
        // The map's storage can end inside the last bitmap block. With 4096-byte blocks and 5000
        // bytes of storage, block 0 copies 4096 bytes and block 1 only the remaining 904.
        std::memcpy(map + offset, block.Data(), std::min<uint64_t>(bytes, storage - offset));
    }
    // Bits of the last bitmap beyond the file system are not blocks.
    for (uint64_t b = count; b < storage * 8; ++b) {
        // For 100 blocks held in 128 bits, this clears bits 100 to 127, starting with bit 4 of
        // byte 12.
        map[b / 8] = static_cast<uint8_t>(map[b / 8] & ~(1u << (b % 8)));
    }
    // Counted before the marks below are taken out, so that freeBlocks still treats the
    // superblock, journal and bitmap blocks as used.
    const uint32_t setBits = usedBlockMap.CountSet(0, count);
    // The superblock area, the first bitmap and the journal, and every later bitmap block, are
    // marked on disk but are no blocks of the tree.
    for (uint32_t b = 0; b < journalEnd; ++b) {
        if (!usedBlockMap.Test(b)) {
            reiserfs::RaiseBitmapCorrupted();
        }
    }
    usedBlockMap.SetRange(0, journalEnd, false);
    // Starts at 1 because the first bitmap was already cleared with the range up to journalEnd.
    for (uint32_t i = 1; i < BitmapCount(); ++i) {
        if (!usedBlockMap.Test(i * bits)) {
            reiserfs::RaiseBitmapCorrupted();
        }
        usedBlockMap.Set(i * bits, false);
    }
    freeBlocks = count - setBits;
    // ScanTree starts from the rank of the root, and an unmarked block has none. A root inside the
    // areas just cleared is refused here too.
    if (!usedBlockMap.Test(rootBlock)) {
        reiserfs::RaiseBitmapCorrupted();
    }
    bitmapsRead = true;
}

// The inverse of Rank: ranks number the used blocks from 0 in ascending order. If the used blocks
// are 50, 53 and 60, rank 1 is block 53. It needs usedBlockIndex built over the present
// usedBlockMap.
uint32_t ReiserFSProcessor::BlockOfRank(uint32_t rank) const {
    return usedBlockIndex.FindNth(0, rank, static_cast<uint32_t>(blockCount));
}

// Handles one node in either of two modes. The scan checks each block number and marks its rank;
// the rewrite replaces the numbers inside the node buffer and counts nothing. The result is true
// when the node can hold block numbers, that is for an internal node or a leaf with an indirect
// item.
bool ReiserFSProcessor::ProcessNode(uint8_t* node, bool rewrite) {
    const uint32_t bytes = BlockBytes();
    const BlockHead head(node);
    const uint32_t level = head.U16(BlockHead::kLevel);
    const uint32_t items = head.U16(BlockHead::kItemCount);
    // A block number found in a node: in rewrite mode replaced, else checked and marked.
    const auto reference = [&](uint8_t* at, Bitmap& mark) {
        little_endian::MutableView field(at);
        const uint32_t block = field.U32(0);
        if (rewrite) {
            field.SetU32(0, RemapBlock(block));
            return;
        }
        // The range is checked before the bitmap is asked, so the number is known to be a valid
        // index there.
        if (block < journalEnd || block >= blockCount) {
            reiserfs::RaiseNodeCorrupted();
        }
        // A referenced block the bitmap calls free has no rank of its own.
        if (!usedBlockMap.Test(block)) {
            reiserfs::RaiseBitmapCorrupted();
        }
        const uint32_t rank = Rank(block);
        // A block may be referenced once. Both maps are needed: a queued node is only in
        // pointerNodeMap, while a data block or a finished leaf without pointers is only in
        // visitedMap. This also stops a tree that loops back on itself.
        if (pointerNodeMap.Test(rank) || visitedMap.Test(rank)) {
            reiserfs::RaiseNodeCorrupted();
        }
        mark.Set(rank, true);
    };
    if (level == BlockHead::kLeafLevel) {
        // Bounds the item count before any header is read, so that the header array stays inside
        // the block.
        if (items > (bytes - BlockHead::kBytes) / ItemHead::kBytes) {
            reiserfs::RaiseNodeCorrupted();
        }
        bool indirect = false;
        // Item bodies are packed from the end of the block downwards, and this is the start of the
        // body before. In a 4096-byte block, a first body of 100 bytes at 3996 lets the next one
        // end at 3996 at most.
        uint32_t previous = bytes;
        for (uint32_t k = 0; k < items; ++k) {
            const ItemHead item(node + BlockHead::kBytes + size_t{k} * ItemHead::kBytes);
            const uint32_t length = item.U16(ItemHead::kLength);
            const uint32_t location = item.U16(ItemHead::kLocation);
            if (length != 0) {
                // The test of location against previous comes before the subtraction, which could
                // otherwise wrap around. The lower bound keeps bodies clear of the headers. Items
                // of length zero skip all this and leave previous alone.
                if (location < ItemHead::kBytes * (items + 1) || location >= previous ||
                    length > previous - location) {
                    reiserfs::RaiseNodeCorrupted();
                }
                previous = location;
            }
            if (item.Indirect()) {
                indirect = true;
                // Takes whole 4-byte pointers only, so a length of 10 gives those at 0 and 4. A
                // zero pointer is a hole in the file and refers to no block.
                for (uint32_t j = 0; j + 4 <= length && length != 0; j += 4) {
                    uint8_t* pointer = node + location + j;
                    if (little_endian::MutableView(pointer).U32(0) != 0) {
                        reference(pointer, visitedMap);
                    }
                }
            } else if (item.StatData() && !rewrite) {
                const bool version2 = item.NewKey();
                // The key format decides which stat data layout applies, and the item must be long
                // enough for it before its fields are read.
                if (length < (version2 ? StatData::kNewBytes : StatData::kOldBytes)) {
                    reiserfs::RaiseNodeCorrupted();
                }
                const StatData stat(node + location);
                const uint16_t type = stat.U16(StatData::kMode) & kTypeMask;
                const uint32_t links =
                    version2 ? stat.U32(StatData::kNewLinks) : stat.U16(StatData::kOldLinks);
                const uint64_t fileSize =
                    version2 ? stat.U64(StatData::kNewSize) : stat.U32(StatData::kOldSize);
                switch (type) {
                    case kBlockDevice:
                        ++fileTypeCounts[kBlockDevices];
                        break;
                    case kCharDevice:
                        ++fileTypeCounts[kCharDevices];
                        break;
                    case kSocket:
                        ++fileTypeCounts[kSockets];
                        break;
                    case kFifo:
                        ++fileTypeCounts[kFifos];
                        break;
                    case kSymlink:
                        ++fileTypeCounts[kSymLinks];
                        break;
                    case kDirectory:
                        ++directoryCount;
                        break;
                    case kRegular:
                        ++fileCount;
                        if (links > 1) {
                            // Counts the names beyond the first: a file with 3 links adds one to
                            // fileCount and 2 here.
                            fileTypeCounts[kHardLinks] += links - 1;
                        }
                        fileBytes += fileSize;
                        break;
                    default:
                        break;
                }
            }
        }
        return indirect;
    }
    // Leaves were handled above, so an internal node has level 2 or more. The item count is
    // limited before the child array is located behind the keys.
    if (level < 2 || level > BlockHead::kHighestLevel ||
        items > (bytes - 32) / (reiserfs::kKeyBytes + reiserfs::kChildBytes)) {
        reiserfs::RaiseNodeCorrupted();
    }
    uint8_t* children = node + BlockHead::kBytes + size_t{items} * reiserfs::kKeyBytes;
    // Runs to items inclusive, since n keys separate n + 1 children.
    for (uint32_t j = 0; j <= items; ++j) {
        reference(children + size_t{j} * reiserfs::kChildBytes, pointerNodeMap);
    }
    return true;
}

// Walks the tree with two maps indexed by rank: pointerNodeMap queues nodes, visitedMap marks
// blocks already dealt with. Each round reads a batch of nodes that are queued but not visited,
// and their children join the queue. It ends when no such node is left.
void ReiserFSProcessor::ScanTree() {
    ReadReiserBitmaps();
    fileCount = 0;
    directoryCount = 0;
    fileBytes = 0;
    std::fill(std::begin(fileTypeCounts), std::end(fileTypeCounts), 0);
    const uint32_t count = static_cast<uint32_t>(blockCount);
    usedBlockIndex.Build(usedBlockMap);
    const uint32_t used = usedBlockIndex.Count(0, count);
    // Finds the highest used block. The search can begin at the root, which is known to be marked,
    // as lower blocks cannot change the result.
    uint32_t last = rootBlock;
    for (uint32_t b = usedBlockMap.FindSet(rootBlock); b != Bitmap::kNone;
         b = usedBlockMap.FindSet(b + 1)) {
        last = b;
    }
    SafeShrinkBlocks = last + 1;
    pointerNodeMap.Resize(used);
    visitedMap.Resize(used);
    pointerNodeMap.Set(Rank(rootBlock), true);

    const uint32_t bytes = BlockBytes();
    // At least one block per batch, even if a block were larger than the batch size.
    const uint32_t batch = std::max<uint32_t>(1, static_cast<uint32_t>(kBatchBytes / (bytes + 4)));
    SectorBuffer buffer(uint64_t{batch} * bytes, sectorSize);
    std::vector<uint32_t> ranks;
    std::vector<uint32_t> blocks;
    for (;;) {
        ranks.clear();
        // Ranks are collected in ascending order, so the block numbers ascend as well and
        // neighbouring blocks stand next to each other in the list.
        for (uint32_t r = pointerNodeMap.FindSet(0); r != Bitmap::kNone && ranks.size() < batch;
             r = pointerNodeMap.FindSet(r + 1)) {
            if (!visitedMap.Test(r)) {
                ranks.push_back(r);
            }
        }
        if (ranks.empty()) {
            break;
        }
        blocks.resize(ranks.size());
        for (size_t i = 0; i < ranks.size(); ++i) {
            visitedMap.Set(ranks[i], true);
            blocks[i] = BlockOfRank(ranks[i]);
        }
        ReadBlockListReplayed(blocks.data(), blocks.size(), buffer.Data());
        for (size_t i = 0; i < ranks.size(); ++i) {
            if (!ProcessNode(buffer.Data() + i * bytes, false)) {
                // Drops leaves without indirect items, so that the map ends up holding just the
                // nodes whose block numbers a rewrite would have to change. Their visited mark
                // stays and still catches a second reference.
                pointerNodeMap.Set(ranks[i], false);
            }
        }
    }
    const uint32_t missing = visitedMap.FindClear(0, 0, used);
    if (missing != Bitmap::kNone) {
        // An unvisited block that was queued means the walk stopped early; one that was never
        // queued is marked used but not reached from the root.
        if (pointerNodeMap.Test(missing)) {
            reiserfs::RaiseNotAllBlocksProcessed();
        }
        reiserfs::RaiseBitmapCorrupted();
    }
    visitedMap.Resize(0);
    treeScanned = true;
}

void ReiserFSProcessor::ReadControlStructures(uint32_t level, const PartitionParameters* known) {
    // An odd level asks for nothing to be read here.
    if ((level & 1) != 0) {
        return;
    }
    // Figures already known replace the scan. treeScanned is left as it was, so GetBitmap may
    // still have to read the bitmaps itself.
    if (known != nullptr) {
        freeBlocks = known->freeBlocks;
        fileCount = known->fileCount;
        directoryCount = known->directoryCount;
        fileBytes = known->fileBytes;
        TakeFileTypeCounts(*known, fileTypeCounts);
        SafeShrinkBlocks = static_cast<uint32_t>(known->SafeShrinkSize / blockSize);
        return;
    }
    ScanTree();
}

// Puts back the marks that ReadReiserBitmaps took out, so the caller's bitmap includes the
// reserved start of the volume and the later bitmap blocks.
void ReiserFSProcessor::GetBitmap(Bitmap& bitmap) {
    if (!treeScanned) {
        ReadReiserBitmaps();
    }
    // A copy, so that the scan's rank index over usedBlockMap stays valid for a later copy.
    bitmap.Assign(usedBlockMap);
    bitmap.SetRange(0, std::min<uint32_t>(journalEnd, bitmap.Count()), true);
    for (uint32_t i = 1; i < BitmapCount(); ++i) {
        bitmap.Set(i * BitsPerBitmap(), true);
    }
}

}  // namespace resizer
