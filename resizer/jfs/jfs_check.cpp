// The full check of a JFS aggregate: every allocated inode of the file set with its xtree, its
// directory tree and index table, and its extended-attribute extent, into the used-block
// bitmaps and the counters; for a clean volume the result must equal the on-disk block map.
#include <algorithm>
#include <cstring>

#include "resizer/base/error.h"
#include "resizer/jfs/jfs_errors.h"
#include "resizer/jfs/jfs_format.h"
#include "resizer/jfs/jfs_processor.h"

namespace resizer {

// The page buffers of one inode's walks, one per tree level.
struct JFSProcessor::Walk {
    // WalkFileTree and WalkDirectory at level L read a child into pages[L] and hand it down as
    // level L - 1, so the parent's entries stay readable in its own buffer while the child is
    // walked. Inner nodes use levels 1 to 4. pages[0] is left for the depth probe and for the
    // contents of index table pages.
    static constexpr uint32_t kLevels = 5;
    explicit Walk(uint32_t sectorSize) {
        for (SectorBuffer& buffer : pages) {
            buffer.Allocate(jfs::kPageBytes, sectorSize);
        }
    }
    SectorBuffer pages[kLevels];
};

namespace {

// Tied to Walk::kLevels: a depth of 4 reads into pages[4], the last buffer. Raising this limit
// needs more buffers as well.
constexpr uint32_t kMaxFileTreeDepth = 4;
// An exclusive bound: the loop in GetDtreeLevel runs while depth is below 5, so the deepest
// directory tree it accepts has level 4, which again fits the walk buffers.
constexpr uint32_t kMaxDtreeDepth = 5;

bool ValidPageBytes(uint64_t bytes) {
    return bytes == 512 || bytes == 1024 || bytes == 2048 || bytes == 4096;
}

}  // namespace

// Zeroes the totals so that a repeated check does not add to those of the last one. checked goes
// to 0 here and back to 1 on the last line of FullCheck, so a check that raises leaves it at 0.
// freeInodes and freeBlocks are not reset here because FullCheck assigns them itself.
void JFSProcessor::ClearCheckState() {
    checked = 0;
    misplacedExtents = 0;
    dataBlocks = 0;
    directoryPages = 0;
    treePages = 0;
    relocatePages = 0;
    regularFiles = 0;
    directories = 0;
    linkSum = 0;
    symlinks = 0;
    blockDevices = 0;
    charDevices = 0;
    sockets = 0;
    fifos = 0;
    fileBytes = 0;
}

// Marks the fixed areas first, then obtains the inode map, then walks the used inodes extent by
// extent, and at the end compares three things: the inode totals, the block total and, without the
// mounted flag, the on-disk map. The order matters, since CheckInode relies on ExtentByInode,
// MapPages and InodeBitmap being filled and on earlier owners being marked already.
void JFSProcessor::FullCheck() {
    ClearCheckState();
    const auto aggregate = static_cast<uint32_t>(blockCount);
    // The bitmap runs past the aggregate to make room for the journal and fsck blocks, while
    // MetaPageBitmap covers the aggregate alone. The totals below are therefore taken over the
    // first aggregate blocks.
    BlockBitmap.Resize(aggregate + journalBlocks + fsckBlocks);
    MetaPageBitmap.Resize(aggregate);
    BlockBitmap.SetRange(0, inodeTableBlock, true);
    BlockBitmap.SetRange(journalBlock, journalBlock + journalBlocks, true);
    MapPages.clear();
    bool loaded = false;
    if ((sbState & jfs::kStateMounted) != 0) {
        loaded = CheckJournal(false);
    }
    if (!loaded) {
        // The replay may have walked the map's pages already: the walk starts afresh.
        BlockBitmap.Resize(0);
        MetaPageBitmap.Resize(0);
        BlockBitmap.Resize(aggregate + journalBlocks + fsckBlocks);
        MetaPageBitmap.Resize(aggregate);
        BlockBitmap.SetRange(0, inodeTableBlock, true);
        BlockBitmap.SetRange(journalBlock, journalBlock + journalBlocks, true);
        // Reset together with the bitmaps: pages counted before the restart would otherwise be
        // counted twice and break the block sum below.
        treePages = 0;
        WalkBothMapCopies(true);
        LoadInodeMap();
    }
    CheckReservedInodes();
    // Indexed like InodeBitmap. It remembers the inodes this scan has freed, so that WalkDirectory
    // can tell an inode to take back from one that was free all along.
    FreedInodeBitmap.Resize(inodeCount);
    freeInodes = inodeCount - InodeBitmap.CountSet(0, inodeCount);

    const uint32_t perExtent = BlocksPerExtent();
    SectorBuffer extentBuffer(jfs::kInodeExtentBytes, sectorSize);
    Walk walk(sectorSize);
    // The position of an inode among the existing extents, not its number. With 32 inodes to an
    // extent and extents starting at inodes 0, 32 and 4096, inode 4096 has index 64. The increment
    // sits in the loop header so that skipped free inodes still advance it.
    uint32_t dense = 0;
    for (const auto& [firstInode, address] : ExtentByInode) {
        OverlayRead(address, perExtent, extentBuffer.Data());
        for (uint32_t i = 0; i < jfs::kInodesPerExtent; ++i, ++dense) {
            if (!InodeBitmap.Test(dense)) {
                continue;
            }
            bool used = true;
            CheckInode(extentBuffer.Data() + i * jfs::kInodeBytes, firstInode + i, walk, used);
            // The inode moves from used to free in three places at once. WalkDirectory undoes the
            // same three if a directory entry scanned later still names it.
            if (!used) {
                ++freeInodes;
                InodeBitmap.Set(dense, false);
                FreedInodeBitmap.Set(dense, true);
            }
        }
    }
    FreedInodeBitmap.Resize(0);
    if (InodeBitmap.CountSet(0, inodeCount) + uint64_t{freeInodes} != inodeCount) {
        Raise(kInodeBitmapCorruptedRecord);
    }

    const uint32_t used = CountUsed(0, aggregate);
    freeBlocks = aggregate - used;
    // The same blocks counted by owner instead of by bit. With one block per page, four per inode
    // extent, 40 data blocks, 60 blocks before the inode table, 3 directory, 2 tree and 5 map
    // pages, and 2 inode extents, the sum is 40 + 60 + 10 + 8 = 118. Blocks claimed twice would
    // leave fewer bits set than this sum.
    const uint64_t expected =
        uint64_t{dataBlocks} + inodeTableBlock +
        (uint64_t{directoryPages} + treePages + MapPages.size()) * BlocksPerPage() +
        uint64_t{ExtentByInode.size()} * perExtent;
    if (used != expected) {
        Raise(kBlockBitmapCorruptedRecord);
    }

    // With the mounted flag set the on-disk map is not compared. ReadDiskMap also assigns
    // freeBlocks, from the disk's own view.
    if ((sbState & jfs::kStateMounted) == 0) {
        ReadDiskMap();
        uint32_t at = 0;
        // Compares whole runs of used blocks rather than single bits. If both sides use blocks 0
        // to 9 and 20 to 29, the first round matches start 0 and end 10, the second start 20 and
        // end 30. The first error text means that a run starts at different blocks, the second
        // that it ends at different blocks.
        while (at < aggregate) {
            const uint32_t ours = FindUsed(at, aggregate, true);
            const uint32_t disk = std::min(DiskBlockBitmap.FindSet(at, 0, aggregate), aggregate);
            if (ours != disk) {
                jfs::RaiseText(0x557CFD1F00000020ull,
                               "BlockBitmap formed by check differs from original");
            }
            // Both searches hit the limit, so no used run is left on either side.
            if (ours >= aggregate) {
                break;
            }
            const uint32_t oursEnd = FindUsed(ours, aggregate, false);
            const uint32_t diskEnd =
                std::min(DiskBlockBitmap.FindClear(disk, 0, aggregate), aggregate);
            if (oursEnd != diskEnd) {
                jfs::RaiseText(0x557CFD1F00000021ull,
                               "BlockBitmap formed by check differs from original");
            }
            at = oursEnd;
        }
        DiskBlockBitmap.Resize(0);
    }
    checked = 1;
}

// Builds DiskBlockBitmap from the dmap pages of the block map file, in the layout of BlockBitmap,
// and sets freeBlocks from it. It needs no earlier check, but it does need the superblock values
// such as blockCount, inodeTableBlock and the journal range.
void JFSProcessor::ReadDiskMap() {
    SectorBuffer page(jfs::kPageBytes, sectorSize);
    const uint32_t perPage = BlocksPerPage();
    OverlayRead(static_cast<uint32_t>(jfs::kAggregateInodeTableOffset / BlockBytes()), perPage,
                page.Data());
    const jfs::InodeView inode{page.Data() + jfs::kBlockMapInode * jfs::kInodeBytes};
    if (!jfs::IsAggregateSystemFile(inode)) {
        jfs::RaiseText(0x557CFD1F00000022ull, "invalid bitmap inode");
    }
    const auto aggregate = static_cast<uint32_t>(blockCount);
    DiskBlockBitmap.Resize(fsckBlocks + aggregate + journalBlocks);
    // Blocks times sectors per block, divided by sectors per page. The inode is a view into the
    // page buffer, which the loop below overwrites, so the count has to be taken before the first
    // map page is read.
    const uint64_t pages = inode.blocks() * blockSize / pageSectors;
    // The count is unsigned: below 2, the loop bound pages - 2 would wrap to a huge number. The
    // second test keeps the map in front of the inode table.
    if (pages < 4 ||
        jfs::kBlockMapOffset + pages * jfs::kPageBytes > uint64_t{inodeTableBlock} * BlockBytes()) {
        Raise(kBlockBitmapCorruptedRecord);
    }
    auto* words = reinterpret_cast<uint32_t*>(DiskBlockBitmap.Bytes());
    const uint32_t firstMapBlock = static_cast<uint32_t>(jfs::kBlockMapOffset / BlockBytes());
    for (uint64_t i = 2; i <= pages - 2; ++i) {
        // Steps over the map pages that are not read as dmaps. Pages 2 and 3 are skipped, 4 to
        // 1027 are read, and 1028 is skipped again because 1028 % 1025 is 3.
        if (i % 1049601 == 2 || i % 1025 == 3) {
            continue;
        }
        OverlayRead(firstMapBlock + static_cast<uint32_t>(i) * perPage, perPage, page.Data());
        const jfs::DmapView dmap{page.Data()};
        const uint64_t first = dmap.firstBlock();
        const uint32_t covered = dmap.blocksCovered();
        // These bounds protect the direct word writes below. A first block that is a multiple of
        // the dmap size also starts on a word boundary, so the division by 32 loses nothing.
        if (first % jfs::kBlocksPerDmap != 0 || covered > jfs::kBlocksPerDmap ||
            first + covered > DiskBlockBitmap.Count()) {
            Raise(kBlockBitmapCorruptedRecord);
        }
        const auto firstWord = static_cast<uint32_t>(first / 32);
        for (uint32_t w = 0; w < (covered + 31) / 32; ++w) {
            // The disk keeps the lowest block in the highest bit, the bitmap in the lowest, hence
            // the reversal. Bits past the covered blocks are then cut off: with 40 blocks covered,
            // word 1 has 8 left and is masked with 0xFF. The test for less than 32 also avoids a
            // shift by the full word width.
            uint32_t bits = jfs::ReverseBits(dmap.workingWord(w));
            const uint32_t left = covered - w * 32;
            if (left < 32) {
                bits &= (1u << left) - 1;
            }
            words[firstWord + w] = bits;
        }
        const auto from = static_cast<uint32_t>(first);
        // The page's own free count has to agree with its bits, so a dmap that contradicts itself
        // is refused here.
        if (DiskBlockBitmap.CountSet(from, from + covered) + uint64_t{dmap.freeCount()} !=
            covered) {
            Raise(kBlockBitmapCorruptedRecord);
        }
    }
    // Counted before the journal range is set, so that marking the journal does not lower the free
    // count.
    freeBlocks = aggregate - DiskBlockBitmap.CountSet(0, DiskBlockBitmap.Count());
    DiskBlockBitmap.SetRange(journalBlock, journalBlock + journalBlocks, true);
}

// Validates one inode and claims its blocks. Setting used to false asks the caller to free it.
// Otherwise the inode is counted by type and its trees are walked. Corruption is reported through
// Raise.
void JFSProcessor::CheckInode(const uint8_t* image, uint32_t expected, Walk& walk, bool& used) {
    const jfs::InodeView inode{image};
    if (inode.fileset() != jfs::kFileset) {
        Raise(kInodeCorruptedRecord);
    }
    const jfs::Extent own = inode.ownExtent();
    // A reserved inode is never taken as free: the copy renumbers the used inodes densely, and
    // the root and the inodes after it would move down.
    if (inode.number() >= jfs::kReservedInodes && inode.stamp() != 0 && own.length != 0 &&
        inode.mode() == 0 && inode.links() == 0 && inode.size() == 0) {
        // Such an inode leaves before its number and extent are compared with the map, and adds to
        // none of the type counters.
        used = false;
        return;
    }
    used = true;
    const uint32_t number = inode.number();
    // The first map page holds no inode group, hence size() - 1. With two map pages and 4096
    // inodes per group page, numbers up to 4095 pass.
    if (number != expected || number >= (MapPages.size() - 1) * jfs::kInodesPerGroupPage) {
        Raise(kInodeCorruptedRecord);
    }
    // These three are neither counted nor walked here; the root, number 2, goes on to the checks
    // below.
    if (number == 0 || number == 1 || number == 3) {
        return;
    }
    const uint32_t type = inode.mode() & jfs::kModeTypeMask;
    if (inode.links() >= 0x10000 ||
        (number == jfs::kRootInode && (type != jfs::kModeDirectory || inode.links() == 0))) {
        Raise(kInodeCorruptedRecord);
    }
    // Rounds down to the first inode of the extent: 70 / 32 * 32 gives 64. The extent address
    // stored in the inode must match the one the inode map gave for that key.
    const auto extent = ExtentByInode.find(number / jfs::kInodesPerExtent * jfs::kInodesPerExtent);
    if (extent == ExtentByInode.end() || extent->second != own.address) {
        Raise(kInodeCorruptedRecord);
    }

    // Extended attributes in an extent of their own count in the inode's blocks.
    const bool eaInExtent =
        (inode.eaFlag() & jfs::kEaInExtent) != 0 && (inode.eaFlag() & jfs::kEaInline) == 0;
    // (one block: a longer extent is refused below, after the walk).
    const uint64_t eaBlocks = eaInExtent ? 1 : 0;
    // A copy of the tree root: the walks clear its sibling words.
    uint8_t root[jfs::kInodeBytes];
    std::memcpy(root, image, sizeof root);
    uint8_t* treeRoot = root + jfs::InodeView::kTreeRootAt;
    switch (type) {
        case jfs::kModeBlockDevice:
            ++blockDevices;
            break;
        case jfs::kModeCharDevice:
            ++charDevices;
            break;
        case jfs::kModeSocket:
            ++sockets;
            break;
        case jfs::kModeFifo:
            ++fifos;
            break;
        case jfs::kModeRegular: {
            ++regularFiles;
            linkSum += inode.links();
            if ((inode.rootFlags() & jfs::kTreeRoot) == 0) {
                Raise(kInodeCorruptedRecord);
            }
            uint64_t blocks = 0;
            uint64_t mapped = 0;
            // The depth is probed first so that the walk can demand it of the other leaves too.
            // The index count of -1 marks a file tree, not an index table.
            WalkFileTree(treeRoot, true, FileTreeDepth(treeRoot, walk), blocks, mapped, walk, -1);
            // The inode counts tree pages and the attribute block besides the data. Ten data
            // blocks, one single-block tree page and an attribute extent make 12.
            if (inode.blocks() != blocks + eaBlocks) {
                Raise(kInodeCorruptedRecord);
            }
            break;
        }
        case jfs::kModeSymlink: {
            ++symlinks;
            // A short target has no tree walked and no block count compared.
            if (inode.size() < 129) {
                break;
            }
            if ((inode.rootFlags() & jfs::kTreeRoot) == 0) {
                Raise(kInodeCorruptedRecord);
            }
            uint64_t blocks = 0;
            uint64_t mapped = 0;
            WalkFileTree(treeRoot, true, FileTreeDepth(treeRoot, walk), blocks, mapped, walk, -1);
            if (inode.blocks() != blocks + eaBlocks) {
                jfs::RaiseText(0x557CFD1F00000030ull, "corrupt symlink found");
            }
            break;
        }
        case jfs::kModeDirectory: {
            const uint64_t size = inode.size();
            const uint32_t next = inode.nextIndex();
            if (size == 0 || next < 2) {
                Raise(kDirectoryCorruptedRecord);
            }
            ++directories;
            // Index numbers start at 2, so a next index of 2 means that no slot has been handed
            // out.
            if (next == 2) {
                if (size != 1 && size != 256) {
                    Raise(kDirectoryCorruptedRecord);
                }
            } else if (next < 15) {
                // Eight bytes for each slot handed out from index 2 on: a next index of 5 requires
                // size 24. Up to a next index of 14 the table lies in the inode itself.
                if (size != 8 * uint64_t{next} - 16) {
                    Raise(kDirectoryCorruptedRecord);
                }
                CheckIndexSlots(inode.indexTable(), 2, next);
            } else {
                // The size is the table's own length: the pages its tree maps, not the tree's
                // pages (a table of more pages than the root holds has a tree page of its own).
                uint8_t* indexRoot = root + jfs::InodeView::kIndexTableAt;
                uint64_t blocks = 0;
                uint64_t tableBlocks = 0;
                WalkFileTree(indexRoot, true, FileTreeDepth(indexRoot, walk), blocks, tableBlocks,
                             walk, next);
                if (size != tableBlocks * BlockBytes()) {
                    Raise(kDirectoryCorruptedRecord);
                }
            }
            // Must follow the index table checks. CheckIndexSlots refuses a slot whose page is in
            // use, and this walk is what marks the directory's own pages as used.
            WalkDirectory(treeRoot, true, GetDtreeLevel(treeRoot), walk);
            break;
        }
        default:
            Raise(kInodeCorruptedRecord);
    }

    if (eaInExtent) {
        const jfs::Extent ea = inode.eaExtent();
        // The address is tested against blockCount first, so the subtraction cannot wrap, and no
        // sum of address and length can overflow.
        if (ea.address < firstFreeBlock || ea.address >= blockCount ||
            blockCount - ea.address < ea.length || ea.length != 1) {
            Raise(kAttributeListCorruptedRecord);
        }
        const auto block = static_cast<uint32_t>(ea.address);
        if (AnyUsed(block, 1)) {
            Raise(kBlockBitmapCorruptedRecord);
        }
        BlockBitmap.Set(block, true);
        ++dataBlocks;
    }
    if (type == jfs::kModeRegular) {
        fileBytes += inode.size();
    }
}

// Follows the first entries down to a leaf and returns the number of steps, 0 if the root is a
// leaf. It marks and counts nothing; WalkFileTree then visits the same pages again in full.
uint32_t JFSProcessor::FileTreeDepth(const uint8_t* root, Walk& walk) {
    uint32_t depth = 0;
    const uint8_t* node = root;
    uint64_t self = UINT64_MAX;
    uint8_t* buffer = walk.pages[0].Data();
    while ((jfs::XtreeView{node}.flags() & jfs::kTreeLeaf) == 0) {
        const jfs::XtreeView tree{node};
        if ((tree.flags() & jfs::kTreeInternal) == 0 ||
            tree.entryCount() <= jfs::XtreeView::kFirstEntry) {
            Raise(kInodeCorruptedRecord);
        }
        // The extent is copied out because the read below may overwrite the node it came from.
        // Comparing with self catches a page that points to itself; longer loops end at the depth
        // limit.
        const jfs::Extent child =
            jfs::XtreeView::EntryExtent(tree.entry(jfs::XtreeView::kFirstEntry));
        if (child.address == self || ++depth > kMaxFileTreeDepth || child.address >= blockCount ||
            child.length != BlocksPerPage()) {
            Raise(kInodeCorruptedRecord);
        }
        self = child.address;
        OverlayRead(static_cast<uint32_t>(child.address), BlocksPerPage(), buffer);
        node = buffer;
    }
    return depth;
}

// Claims the blocks of a tree, recursing one level at a time. blocks grows by leaf extents and
// tree pages, mapped by leaf extents alone. An indexCount of 0 or more makes it an index table,
// whose leaf pages are read and checked too; the value is the directory's next free index.
void JFSProcessor::WalkFileTree(const uint8_t* node, bool root, uint32_t level, uint64_t& blocks,
                                uint64_t& mapped, Walk& walk, int64_t indexCount) {
    const jfs::XtreeView tree{node};
    const bool indexTree = indexCount >= 0;
    uint32_t capacity = jfs::XtreeView::kPageEntries;
    if (root) {
        // The count includes the entries before kFirstEntry, so an index root limited to 6 has
        // room for four extents.
        capacity = indexTree ? 6 : jfs::XtreeView::kRootEntries;
    }
    const uint32_t count = tree.entryCount();
    if (count > capacity) {
        Raise(kInodeCorruptedRecord);
    }
    const uint32_t perPage = BlocksPerPage();
    if ((tree.flags() & jfs::kTreeLeaf) != 0) {
        // A leaf above or below the probed depth makes the tree uneven and is refused.
        if (level != 0) {
            Raise(kInodeCorruptedRecord);
        }
        for (uint32_t i = jfs::XtreeView::kFirstEntry; i < count; ++i) {
            const uint8_t* entry = tree.entry(i);
            const jfs::Extent extent = jfs::XtreeView::EntryExtent(entry);
            // The address must fit 32 bits before the cast, or a truncated one would be tested.
            // The use test has to precede the marking, or the extent would collide with itself.
            if (extent.address > UINT32_MAX ||
                AnyUsed(static_cast<uint32_t>(extent.address), extent.length)) {
                Raise(kBlockBitmapCorruptedRecord);
            }
            const auto first = static_cast<uint32_t>(extent.address);
            if (indexTree) {
                // The page buffer holds one page, so a longer extent would overrun it in the read
                // below.
                if (extent.length > perPage) {
                    Raise(kDirectoryCorruptedRecord);
                }
                MetaPageBitmap.SetRange(first, first + extent.length, true);
                uint8_t* page = walk.pages[0].Data();
                std::memset(page, 0, jfs::kPageBytes);
                OverlayRead(first, extent.length, page);
                ++directoryPages;
                const uint64_t slotsPerBlock = BlockBytes() / jfs::kIndexSlotBytes;
                // The table's first slot belongs to index 2. With 512 slots per block, an extent
                // at offset 1 starts at index 514; if the next index is 600, slots 514 to 599 are
                // checked and the unassigned rest is left out.
                const uint64_t firstIndex = 2 + jfs::XtreeView::EntryOffset(entry) * slotsPerBlock;
                CheckIndexSlots(page, firstIndex,
                                std::min<uint64_t>(static_cast<uint64_t>(indexCount),
                                                   firstIndex + extent.length * slotsPerBlock));
            } else {
                BlockBitmap.SetRange(first, first + extent.length, true);
                dataBlocks += extent.length;
            }
            blocks += extent.length;
            mapped += extent.length;
        }
        return;
    }
    // Level 0 would wrap in level - 1, and a level of kLevels or more has no buffer.
    if ((tree.flags() & jfs::kTreeInternal) == 0 || level == 0 || level >= Walk::kLevels) {
        Raise(kInodeCorruptedRecord);
    }
    for (uint32_t i = jfs::XtreeView::kFirstEntry; i < count; ++i) {
        const jfs::Extent extent = jfs::XtreeView::EntryExtent(tree.entry(i));
        if (extent.length != perPage) {
            Raise(kInodeCorruptedRecord);
        }
        if (extent.address > UINT32_MAX ||
            AnyUsed(static_cast<uint32_t>(extent.address), perPage)) {
            Raise(kBlockBitmapCorruptedRecord);
        }
        const auto block = static_cast<uint32_t>(extent.address);
        MetaPageBitmap.SetRange(block, block + perPage, true);
        uint8_t* page = walk.pages[level].Data();
        OverlayRead(block, perPage, page);
        if (indexTree) {
            ++directoryPages;
        } else {
            ++treePages;
        }
        blocks += extent.length;
        WalkFileTree(page, false, level - 1, blocks, mapped, walk, indexCount);
    }
}

// Position 0 of slots holds index first, and count is the index after the last one, not a length.
void JFSProcessor::CheckIndexSlots(const uint8_t* slots, uint64_t first, uint64_t count) {
    uint64_t previous = UINT64_MAX;
    for (uint64_t index = std::max<uint64_t>(first, 2); index < count; ++index) {
        const uint8_t* slot = slots + (index - first) * jfs::kIndexSlotBytes;
        if (!jfs::IndexSlotValid(slot)) {
            continue;
        }
        const uint64_t page = jfs::IndexSlotPage(slot);
        // Neighbouring entries often name the same page, so a repeat is not looked up again.
        if (page == previous) {
            continue;
        }
        previous = page;
        // A page number must be a block inside the aggregate that nobody has claimed yet, or 0,
        // which passes without a lookup.
        if (page >= firstFreeBlock && page < blockCount) {
            if (Used(static_cast<uint32_t>(page))) {
                Raise(kBlockBitmapCorruptedRecord);
            }
        } else if (page != 0) {
            Raise(kDirectoryCorruptedRecord);
        }
    }
}

// Follows the first table entry down to a leaf, as FileTreeDepth does for file trees, but with a
// buffer of its own. Nothing is marked, so WalkDirectory can still claim the same pages.
uint32_t JFSProcessor::GetDtreeLevel(const uint8_t* root) {
    const jfs::DtreeView top{root};
    if ((top.flags() & jfs::kTreeLeaf) != 0) {
        return 0;
    }
    if ((top.flags() & jfs::kTreeRoot) == 0) {
        jfs::RaiseText(0x557CFD1F00000031ull, "corrupt dtree root in GetDtreeLevel");
    }
    SectorBuffer buffer(jfs::kPageBytes, sectorSize);
    const uint8_t* node = root;
    const uint8_t* table = root + jfs::DtreeView::kRootTableAt;
    uint32_t slots = jfs::DtreeView::kRootSlots;
    uint64_t previous = UINT64_MAX;
    for (uint32_t depth = 1; depth < kMaxDtreeDepth; ++depth) {
        const jfs::DtreeView view{node};
        if (view.entryCount() <= 0) {
            Raise(kDirectoryCorruptedRecord);
        }
        const uint8_t slot = table[0];
        if (slot >= slots) {
            Raise(kDirectoryCorruptedRecord);
        }
        const jfs::Extent child = jfs::ExtentAt(view.slot(slot));
        if (child.length != BlocksPerPage() || child.address == previous ||
            child.address >= blockCount) {
            Raise(kDirectoryCorruptedRecord);
        }
        previous = child.address;
        OverlayRead(static_cast<uint32_t>(child.address), BlocksPerPage(), buffer.Data());
        node = buffer.Data();
        const jfs::DtreeView page{node};
        const uint64_t bytes = uint64_t{page.ownExtent().length} * BlockBytes();
        if (!ValidPageBytes(bytes)) {
            Raise(kDirectoryCorruptedRecord);
        }
        // A 4096-byte page has 128 slots of 32 bytes. The slot count and the table position
        // replace the root's values for the next round.
        slots = static_cast<uint32_t>(bytes / jfs::DtreeView::kSlotBytes);
        if (page.tableSlot() >= slots) {
            Raise(kDirectoryCorruptedRecord);
        }
        table = page.slot(page.tableSlot());
        if ((page.flags() & jfs::kTreeLeaf) != 0) {
            return depth;
        }
    }
    Raise(kDirectoryCorruptedRecord);
}

// Walks the names in a directory tree: leaf entries confirm inodes, inner entries claim child
// pages. The root's slot table has a fixed place and size, while a page states its own, so those
// values are checked before use.
void JFSProcessor::WalkDirectory(const uint8_t* node, bool root, uint32_t level, Walk& walk) {
    const jfs::DtreeView view{node};
    uint32_t slots = jfs::DtreeView::kRootSlots;
    const uint8_t* table = node + jfs::DtreeView::kRootTableAt;
    uint32_t tableBytes = 8;
    if (!root) {
        const uint64_t bytes = uint64_t{view.ownExtent().length} * BlockBytes();
        if (!ValidPageBytes(bytes)) {
            Raise(kDirectoryCorruptedRecord);
        }
        slots = static_cast<uint32_t>(bytes / jfs::DtreeView::kSlotBytes);
        if (view.tableSlot() >= slots) {
            Raise(kDirectoryCorruptedRecord);
        }
        table = view.slot(view.tableSlot());
        // The table may reach to the end of the page: at slot 1 of 128 that is 127 * 32 = 4064
        // bytes, one byte per entry.
        tableBytes = (slots - view.tableSlot()) * jfs::DtreeView::kSlotBytes;
    }
    // A signed byte on disk: a negative count is refused.
    const int count = view.entryCount();  // NOLINT(bugprone-signed-char-misuse)
    if (count < 0 || static_cast<uint32_t>(count) > tableBytes) {
        Raise(kDirectoryCorruptedRecord);
    }
    const bool leaf = (view.flags() & jfs::kTreeLeaf) != 0;
    if (!leaf && ((view.flags() & jfs::kTreeInternal) == 0 || level == 0)) {
        Raise(kDirectoryCorruptedRecord);
    }
    const uint32_t perPage = BlocksPerPage();
    for (int i = 0; i < count; ++i) {
        const uint8_t index = table[i];
        if (index >= slots) {
            Raise(kDirectoryCorruptedRecord);
        }
        const uint8_t* slot = view.slot(index);
        int8_t next = 0;
        if (leaf) {
            const uint32_t inode = jfs::LeafInode(slot);
            const int64_t dense = InoSrc2Used(inode);
            if (dense < 0) {
                Raise(kInodeBitmapCorruptedRecord);
            }
            const auto at = static_cast<uint32_t>(dense);
            // A name that leads to a free inode is an error unless this scan freed it. In that
            // case the inode is taken back, and clearing its freed bit keeps freeInodes from
            // dropping twice for two names.
            if (!InodeBitmap.Test(at)) {
                if (!FreedInodeBitmap.Test(at)) {
                    Raise(kInodeBitmapCorruptedRecord);
                }
                FreedInodeBitmap.Set(at, false);
                InodeBitmap.Set(at, true);
                --freeInodes;
            }
            next = jfs::LeafNext(slot);
        } else {
            const jfs::Extent child = jfs::ExtentAt(slot);
            if (child.length != perPage || level >= Walk::kLevels) {
                Raise(kDirectoryCorruptedRecord);
            }
            if (child.address > UINT32_MAX ||
                AnyUsed(static_cast<uint32_t>(child.address), perPage)) {
                Raise(kBlockBitmapCorruptedRecord);
            }
            const auto block = static_cast<uint32_t>(child.address);
            uint8_t* page = walk.pages[level].Data();
            OverlayRead(block, perPage, page);
            // Marked before descending, so a page that links back to itself or to a page above it
            // is found in use.
            BlockBitmap.SetRange(block, block + perPage, true);
            MetaPageBitmap.SetRange(block, block + perPage, true);
            ++directoryPages;
            WalkDirectory(page, false, level - 1, walk);
            // The slot is still intact after the recursion, since deeper levels read into lower
            // buffers.
            next = jfs::InternalNext(slot);
        }
        // A continuation chain visits each slot at most once.
        uint32_t current = index;
        uint32_t length = 0;
        // A chain ends at -1. The step counter stops a loop such as 3, 7, 3, 7, which the
        // comparison with the current slot alone would miss.
        while (next != -1) {
            if (next < 0 || static_cast<uint32_t>(next) >= slots ||
                static_cast<uint32_t>(next) == current || ++length > slots) {
                Raise(kDirectoryCorruptedRecord);
            }
            // Not negative: tested above.
            current = static_cast<uint32_t>(next);  // NOLINT(bugprone-signed-char-misuse)
            next = jfs::ContinuationNext(view.slot(current));
        }
    }
}

}  // namespace resizer
