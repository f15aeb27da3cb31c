// The file-set inode map as the check reads it: the map file's inode in both aggregate inode
// tables, the walk of both copies of its xtree, and the load of its allocation-group pages into
// the inode and extent bitmaps.
#include <bit>
#include <cstring>

#include "resizer/base/error.h"
#include "resizer/jfs/jfs_errors.h"
#include "resizer/jfs/jfs_format.h"
#include "resizer/jfs/jfs_processor.h"

namespace resizer {
namespace {

// Deeper map trees than this are a loop.
constexpr int kMaxMapDepth = 8;

}  // namespace

// A range that starts or runs past the last block counts as used, so callers need no bounds check
// of their own before marking it.
bool JFSProcessor::AnyUsed(uint32_t first, uint32_t count) const {
    // Comparing count with the remaining blocks, rather than adding it to first, keeps a huge
    // count from wrapping around.
    if (first >= blockCount || count > blockCount - first) {
        return true;
    }
    return FindUsed(first, first + count, true) != first + count;
}

// Hops from run to run: finds the next used block, then the next free one, and adds the distance.
// With blocks 3 to 5 and 9 used, from 0 to 16 gives 3 + 1 = 4.
uint32_t JFSProcessor::CountUsed(uint32_t from, uint32_t to) const {
    uint32_t n = 0;
    uint32_t at = from;
    while (at < to) {
        const uint32_t used = FindUsed(at, to, true);
        if (used >= to) {
            break;
        }
        const uint32_t free = FindUsed(used, to, false);
        n += free - used;
        at = free;
    }
    return n;
}

// Returns the first block in [from, to) whose state equals used, or to itself when there is none;
// AnyUsed and CountUsed rely on that end value. A block is in use when either the block or the
// metapage bitmap has its bit.
uint32_t JFSProcessor::FindUsed(uint32_t from, uint32_t to, bool used) const {
    uint32_t at = from;
    while (at < to) {
        // Whole words are tested only where 32 aligned blocks remain; the ragged ends go block by
        // block. From 30, blocks 30 and 31 are tested singly and then the word at 32.
        if (at % 32 == 0 && to - at >= 32) {
            const uint32_t word = at / 32;
            uint32_t bits = 0;
            // A word beyond the end of a bitmap contributes no bits, so its blocks read as free
            // there.
            if (word < BlockBitmap.WordCount()) {
                bits |= reinterpret_cast<const uint32_t*>(BlockBitmap.Bytes())[word];
            }
            if (word < MetaPageBitmap.WordCount()) {
                bits |= reinterpret_cast<const uint32_t*>(MetaPageBitmap.Bytes())[word];
            }
            // Inverting makes the set bits the free blocks, so the same lowest-bit search serves
            // both states.
            if (!used) {
                bits = ~bits;
            }
            if (bits == 0) {
                at += 32;
                continue;
            }
            return at + static_cast<uint32_t>(std::countr_zero(bits));
        }
        if (Used(at) == used) {
            return at;
        }
        ++at;
    }
    return to;
}

// The map needs its control page and at least one group page: a size of 4097 rounds up to 2 pages
// and passes, 4096 gives 1 and is refused. For the second copy the size is left to the page count
// comparison in WalkBothMapCopies.
void JFSProcessor::CheckMapInode(const uint8_t* image, bool primary) const {
    const jfs::InodeView inode{image};
    if (!jfs::IsAggregateSystemFile(inode)) {
        Raise(kInodeCorruptedRecord);
    }
    if (primary && (inode.size() + 4095) / 4096 < 2) {
        Raise(kInodeBitmapCorruptedRecord);
    }
}

// Walks one copy of the tree depth first, counting map pages in pages across the whole recursion.
// The primary walk appends each page's block to MapPages; the second walk must meet the same
// blocks in the same order. Blocks are marked in the bitmaps only on the primary walk with mark
// set, so the shared ones are not claimed twice.
void JFSProcessor::WalkMapTree(const uint8_t* node, bool root, bool primary, bool mark,
                               uint32_t& pages, int depth) {
    const jfs::XtreeView tree{node};
    const uint32_t capacity = root ? jfs::XtreeView::kRootEntries : jfs::XtreeView::kPageEntries;
    // The count includes the two header slots, so a root with 18 holds 16 entries and a count of 2
    // or less holds none.
    const uint32_t count = tree.entryCount();
    if (depth > kMaxMapDepth || count > capacity) {
        Raise(kInodeCorruptedRecord);
    }
    const uint32_t perPage = BlocksPerPage();
    const uint32_t expected = static_cast<uint32_t>(MapPages.size());
    if ((tree.flags() & jfs::kTreeLeaf) != 0) {
        for (uint32_t i = jfs::XtreeView::kFirstEntry; i < count; ++i) {
            const jfs::Extent extent = jfs::XtreeView::EntryExtent(tree.entry(i));
            if (extent.length % perPage != 0 || extent.address > UINT32_MAX) {
                Raise(kInodeCorruptedRecord);
            }
            const auto first = static_cast<uint32_t>(extent.address);
            if (primary && mark) {
                // Testing before marking is what exposes an extent that overlaps one already
                // claimed.
                if (AnyUsed(first, extent.length)) {
                    Raise(kBlockBitmapCorruptedRecord);
                }
                BlockBitmap.SetRange(first, first + extent.length, true);
            }
            for (uint32_t k = 0; k < extent.length / perPage; ++k) {
                // mapPageLimit_ comes from the primary inode's size, so an oversized extent stops
                // the walk instead of growing MapPages without end.
                if (pages >= mapPageLimit_) {
                    Raise(kInodeBitmapCorruptedRecord);
                }
                const uint32_t block = first + k * perPage;
                if (primary) {
                    MapPages.push_back(block);
                } else if (pages >= expected || MapPages[pages] != block) {
                    jfs::RaiseText(0x557CFD1F00000010ull, "corrupt second copy of inode map");
                }
                ++pages;
            }
        }
        return;
    }
    if ((tree.flags() & jfs::kTreeInternal) == 0) {
        Raise(kInodeCorruptedRecord);
    }
    // Each level reads into a buffer of its own, because the parent's node is still being iterated
    // when the recursion returns.
    SectorBuffer child(jfs::kPageBytes, sectorSize);
    for (uint32_t i = jfs::XtreeView::kFirstEntry; i < count; ++i) {
        const jfs::Extent extent = jfs::XtreeView::EntryExtent(tree.entry(i));
        if (extent.length != perPage || extent.address >= blockCount) {
            Raise(kInodeCorruptedRecord);
        }
        const auto block = static_cast<uint32_t>(extent.address);
        if (primary && mark) {
            if (AnyUsed(block, perPage)) {
                Raise(kBlockBitmapCorruptedRecord);
            }
            // Tree pages go to the metapage bitmap and are counted in treePages, while the map
            // pages themselves go to the block bitmap.
            MetaPageBitmap.SetRange(block, block + perPage, true);
            ++treePages;
        }
        OverlayRead(block, perPage, child.Data());
        WalkMapTree(child.Data(), false, primary, mark, pages, depth + 1);
    }
}

// The primary copy must be walked first: it sets mapPageLimit_ and fills MapPages, against which
// the second is compared.
void JFSProcessor::WalkBothMapCopies(bool mark) {
    SectorBuffer page(jfs::kPageBytes, sectorSize);
    const uint32_t inodeOffset = jfs::kFilesetInodeMapInode * jfs::kInodeBytes;
    // The inode lies 16 * 512 = 8192 bytes into its extent: at 0xD000 in the primary table, and in
    // the second 8192 bytes before inodeTableBlock.
    const uint64_t copies[2] = {
        jfs::kAggregateInodeTableOffset + inodeOffset,
        uint64_t{inodeTableBlock} * BlockBytes() - jfs::kInodeExtentBytes + inodeOffset};
    MapPages.clear();
    for (int copy = 0; copy < 2; ++copy) {
        const bool primary = copy == 0;
        const uint64_t at = copies[copy];
        const uint64_t pageStart = at / jfs::kPageBytes * jfs::kPageBytes;
        OverlayRead(static_cast<uint32_t>(pageStart / BlockBytes()), BlocksPerPage(), page.Data());
        uint8_t* image = page.Data() + (at - pageStart);
        CheckMapInode(image, primary);
        const uint64_t count = (jfs::InodeView{image}.size() + 4095) / 4096;
        if (primary) {
            // Bounding the count by the volume's pages comes before the narrowing to 32 bits and
            // the reservation.
            if (count > blockCount / BlocksPerPage()) {
                Raise(kInodeBitmapCorruptedRecord);
            }
            mapPageLimit_ = static_cast<uint32_t>(count);
            MapPages.reserve(mapPageLimit_);
        }
        uint8_t* root = image + jfs::InodeView::kTreeRootAt;
        // This clears the buffer's copy only; the flags at 16 and the entry count at 18, which the
        // walk reads, stay intact.
        std::memset(root, 0, 16);
        uint32_t pages = 0;
        WalkMapTree(root, true, primary, mark, pages, 0);
        if (pages != count || pages != mapPageLimit_) {
            Raise(kInodeBitmapCorruptedRecord);
        }
    }
}

// Requires MapPages as WalkBothMapCopies leaves it, since the number of groups is its size less
// the control page. Pages come from source when one is given, otherwise from the overlay read.
void JFSProcessor::LoadInodeMap(const std::function<const uint8_t*(uint32_t)>& source) {
    const uint32_t perPage = BlocksPerPage();
    const uint32_t perExtent = BlocksPerExtent();
    const auto groups = static_cast<uint32_t>(MapPages.size() - 1);
    SectorBuffer buffer(jfs::kPageBytes, sectorSize);
    // Without a source, each call overwrites the same buffer, so a page is valid only until the
    // next call. The control counters are therefore copied out before the first group is read.
    const auto mapPage = [&](uint32_t index) -> const uint8_t* {
        if (source) {
            return source(index);
        }
        OverlayRead(MapPages[index], perPage, buffer.Data());
        return buffer.Data();
    };
    const jfs::InodeMapControlView control{mapPage(0)};
    inodeCount = control.inodeCount();
    freeInodes = control.freeInodes();
    if (inodeCount > uint64_t{groups} * jfs::kInodesPerGroupPage) {
        Raise(kInodeBitmapCorruptedRecord);
    }
    // The two bitmaps are indexed differently: InodeBitmap is dense, one word per backed extent in
    // the order met, while ExtentBitmap has a bit for each extent slot of each group, backed or
    // not.
    InodeBitmap.Resize(inodeCount);
    ExtentBitmap.Resize(groups * jfs::kExtentsPerGroupPage);
    ExtentByInode.clear();
    InodeByExtent.clear();
    uint32_t extents = 0;
    uint64_t freeSum = 0;
    auto* inodeWords = reinterpret_cast<uint32_t*>(InodeBitmap.Bytes());
    for (uint32_t k = 0; k < groups; ++k) {
        const jfs::InodeGroupView group{mapPage(k + 1)};
        if (group.groupNumber() != k) {
            Raise(kInodeBitmapCorruptedRecord);
        }
        const uint64_t groupStart = group.groupStart();
        for (uint32_t j = 0; j < jfs::kExtentsPerGroupPage; ++j) {
            if (!group.ExtentBacked(j)) {
                continue;
            }
            // This also keeps the write to inodeWords in bounds: with 64 inodes there are two
            // words, and a third backed extent is refused.
            if (uint64_t{extents + 1} * jfs::kInodesPerExtent > inodeCount) {
                Raise(kInodeBitmapCorruptedRecord);
            }
            const uint32_t word = jfs::ReverseBits(group.persistentWord(j));
            inodeWords[extents] = word;
            ExtentBitmap.Set(k * jfs::kExtentsPerGroupPage + j, true);
            const jfs::Extent extent = group.extent(j);
            // The last subtraction cannot wrap, because the address has already been found below
            // blockCount.
            if (extent.length != perExtent || extent.address < inodeTableBlock ||
                extent.address >= blockCount || blockCount - extent.address < perExtent) {
                Raise(kInodeBitmapCorruptedRecord);
            }
            const auto address = static_cast<uint32_t>(extent.address);
            // An extent outside its group's block range is counted, not refused.
            if (address < groupStart || address >= groupStart + agSize) {
                ++misplacedExtents;
            }
            if (AnyUsed(address, perExtent)) {
                Raise(kBlockBitmapCorruptedRecord);
            }
            BlockBitmap.SetRange(address, address + perExtent, true);
            // Inode numbers stay sparse here: group 1, extent 2 starts at 4096 + 64 = 4160,
            // whatever its dense position.
            const uint32_t firstInode = k * jfs::kInodesPerGroupPage + j * jfs::kInodesPerExtent;
            ExtentByInode[firstInode] = address;
            InodeByExtent[address] = firstInode;
            freeSum += jfs::kInodesPerExtent - static_cast<uint32_t>(std::popcount(word));
            ++extents;
        }
    }
    // The totals gathered from the groups must agree with the control page; fewer backed extents
    // than inodeCount implies would leave unfilled words at the end of InodeBitmap.
    if (uint64_t{extents} * jfs::kInodesPerExtent != inodeCount || freeSum != freeInodes ||
        ExtentBitmap.CountSet(0, ExtentBitmap.Count()) != extents) {
        Raise(kInodeBitmapCorruptedRecord);
    }
}

// Meaningful only after LoadInodeMap has filled both bitmaps.
void JFSProcessor::CheckReservedInodes() const {
    // The reserved inodes lie in the first extent, where their dense indexes are their numbers.
    // The copy renumbers the used inodes densely: with one of them free, the root would leave
    // inode 2.
    if (ExtentBitmap.Count() == 0 || !ExtentBitmap.Test(0) ||
        InodeBitmap.Count() < jfs::kReservedInodes ||
        InodeBitmap.CountSet(0, jfs::kReservedInodes) != jfs::kReservedInodes) {
        Raise(kInodeBitmapCorruptedRecord);
    }
}

// Maps an inode number to its dense index in InodeBitmap, or to -1 when its extent is not backed.
// It does not tell whether the inode itself is in use. With extents 0 and 3 backed, inode 100 is
// offset 4 of extent 3, giving 1 * 32 + 4 = 36.
int64_t JFSProcessor::InoSrc2Used(uint32_t inode) const {
    // The empty test comes first because the size less one would wrap to a huge limit.
    if (MapPages.empty() || inode >= (MapPages.size() - 1) * jfs::kInodesPerGroupPage) {
        jfs::RaiseText(0x557CFD1F00000011ull, "invalid inode in InoSrc2Used");
    }
    const uint32_t extent = inode / jfs::kInodesPerExtent;
    if (!ExtentBitmap.Test(extent)) {
        return -1;
    }
    const uint64_t dense = uint64_t{ExtentBitmap.CountSet(0, extent)} * jfs::kInodesPerExtent +
                           inode % jfs::kInodesPerExtent;
    if (dense >= inodeCount) {
        jfs::RaiseText(0x557CFD1F00000012ull, "invalid inode in InoSrc2Used");
    }
    return static_cast<int64_t>(dense);
}

}  // namespace resizer
