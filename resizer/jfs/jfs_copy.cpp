// The JFS copy. Source and destination blocks share one numbering (common positions) so that
// on one disk a block whose absolute place lies in the destination's data area can stay where
// it is; every other used block moves, in order, into the free destination positions. Inode
// extents and inode-map pages are placed first, inodes are renumbered densely in their order,
// then every used inode is copied with its trees rewritten, the moving blocks are copied with
// their directory pages rewritten, pages that stay are rewritten in place, and the metadata is
// written fresh.
#include "resizer/jfs/jfs_copy.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "resizer/base/error.h"
#include "resizer/generic/batch_writer.h"
#include "resizer/jfs/jfs_errors.h"
#include "resizer/jfs/jfs_format.h"
#include "resizer/jfs/jfs_writers.h"

namespace resizer {
namespace {

// Stands for "no position" throughout: the end of a bitmap search, a failed ExtentSearch, and no
// current extent in InodePhase. Prepare refuses layouts whose common numbering would reach this
// value, so a real position cannot be mistaken for it.
constexpr uint32_t kNone = Bitmap::kNone;
constexpr uint32_t kMaxTreeLevels = 4;
// Two entry slots' worth of bytes at the start of a page hold its header (sibling links, flags,
// counts and the page's own extent), which leaves 254 slots for entries.
constexpr uint32_t kLeafCapacity = jfs::XtreeView::kPageEntries - 2;
constexpr uint32_t kMaxMapGroups = 1032257;
constexpr uint64_t kBootAreaBytes = 0x8000;

// Raises and does not return. The place number is added to a fixed base, so the error code tells
// which check gave up; a few related checks share one number.
[[noreturn]] void Refuse(uint32_t place, const char* text) {
    jfs::RaiseText(0x557CFD1F00000100ull + place, text);
}

// Used when the destination has too few free positions, or none in runs of the needed length. Its
// callers all belong to the plan, so this refusal comes before the first destination write.
[[noreturn]] void RefuseDefrag() {
    Refuse(1, "Resize canceled: try JFS defragfs tool first");
}

// Stores a 40-bit address into an extent descriptor: bits 32 to 39 in byte 3, the rest
// little-endian in bytes 4 to 7. Address 0x123456789 gives 01, then 89 67 45 23. Bytes 0 to 2, the
// length, are left alone, so an existing descriptor can be redirected without losing its size.
void PutAddress(uint8_t* pxd, uint64_t address) {
    pxd[3] = static_cast<uint8_t>(address >> 32);
    jfs::PutLe32(pxd + 4, static_cast<uint32_t>(address));
}

// The length has just 24 bits here. CollectFileEntries stops growing an entry at 0xFFFFFF blocks
// for that reason; a larger value would lose its high bits.
void PutExtent(uint8_t* pxd, uint32_t length, uint64_t address) {
    pxd[0] = static_cast<uint8_t>(length);
    pxd[1] = static_cast<uint8_t>(length >> 8);
    pxd[2] = static_cast<uint8_t>(length >> 16);
    PutAddress(pxd, address);
}

// Builds one 16-byte tree entry. The file offset is split like an address, with its high byte in
// byte 3, and the unused bytes are zeroed.
void PutEntry(uint8_t* e, const JfsCopy::TreeEntry& entry) {
    std::memset(e, 0, jfs::XtreeView::kEntryBytes);
    e[0] = entry.flag;
    e[3] = static_cast<uint8_t>(entry.offset >> 32);
    jfs::PutLe32(e + 4, static_cast<uint32_t>(entry.offset));
    PutExtent(e + 8, entry.length, entry.address);
}

uint64_t Page64(const uint8_t* p) {
    return jfs::GetLe64(p);
}

}  // namespace

// Both counts are taken from the source but used for both sides. Prepare refuses differing block
// sizes, which is what makes that valid.
JfsCopy::JfsCopy(JFSProcessor& source, JFSProcessor& destination)
    : src_(source), dst_(destination) {
    pp_ = src_.BlocksPerPage();
    perExtent_ = src_.BlocksPerExtent();
}

// ---------------------------------------------------------------------------------------------
// The plan.

void JfsCopy::Plan() {
    // The order is fixed by data: numbering needs the extent places, the map page count needs the
    // numbering, the views need all reservations, the counting pass needs the views to remap
    // blocks, and the room check needs the number of pages counted.
    Prepare();
    PlaceExtents();
    NumberInodes();
    PlaceMapPages();
    BuildViews();
    CountPass();
    CheckRoom();
}

// Tells whether a common position is in the destination's data area and not reserved for an inode
// extent or map page. Positions before the destination are turned away first because the unsigned
// subtraction would wrap.
bool JfsCopy::DestinationPlain(uint64_t common) const {
    if (common < dstOff_) {
        return false;
    }
    const uint64_t d = common - dstOff_;
    return d >= dst_.firstFreeBlock && d < dst_.blockCount &&
           !dstReserved_.Test(static_cast<uint32_t>(d));
}

// Claims blocks during planning in two bitmaps. BlockBitmap is the allocation state, from which
// PlaceMapPages later removes the inode extents again; dstReserved_ keeps its bits, so the places
// stay closed to file data and relocated pages. Inode extents are also noted in dstExtent_ for
// BuildViews.
void JfsCopy::ReserveDestination(uint32_t block, uint32_t count, bool extent) {
    if (dst_.BlockBitmap.CountSet(block, block + count) != 0 || block + count > dst_.blockCount) {
        Raise(kBlockBitmapCorruptedRecord);
    }
    dst_.BlockBitmap.SetRange(block, block + count, true);
    dstReserved_.SetRange(block, block + count, true);
    if (extent) {
        dstExtent_.SetRange(block, block + count, true);
    }
}

void JfsCopy::Prepare() {
    // Blocks are moved whole and extent lengths are carried over, so both sides need the same
    // block size. The loops over map pages start at index 2 and take the first two as present.
    if (src_.MapPages.size() < 2 || src_.BlockBytes() != dst_.BlockBytes()) {
        Raise(kInodeBitmapCorruptedRecord);
    }
    overlap_ = dst_.Overlaps(src_);
    const uint64_t srcTotal = src_.BlockBitmap.Count();
    if (overlap_) {
        // At most one offset becomes nonzero, because common numbering starts at whichever volume
        // begins first. With 8 sectors per block and a destination starting 800 sectors after the
        // source, dstOff_ is 100, and source block 150 and destination block 50 are both common
        // position 150.
        if (dst_.start >= src_.start) {
            dstOff_ = (dst_.start - src_.start) / dst_.blockSize;
        } else {
            srcOff_ = (src_.start - dst_.start) / dst_.blockSize;
        }
    } else {
        // Without overlap the destination is numbered behind the source. No source position then
        // falls into the kept area, so each used block counts as one that moves.
        dstOff_ = srcTotal;
    }
    const uint64_t common = std::max(srcOff_ + srcTotal, dstOff_ + dst_.blockCount);
    if (common >= kNone) {
        RaiseResizeImpossible();
    }
    common_ = static_cast<uint32_t>(common);

    // What is rebuilt rather than copied leaves the source's used blocks.
    srcExtent_.Resize(static_cast<uint32_t>(src_.blockCount));
    // Once cleared here, the block bitmap no longer shows the old inode extents. srcExtent_
    // remembers them so that ExtentSearch, inside the window, and targets_ can still avoid those
    // positions.
    for (const auto& [address, inode] : src_.InodeByExtent) {
        srcExtent_.SetRange(address, address + perExtent_, true);
        src_.BlockBitmap.SetRange(address, address + perExtent_, false);
    }
    src_.BlockBitmap.SetRange(0, src_.firstFreeBlock, false);
    src_.BlockBitmap.SetRange(src_.journalBlock, src_.journalBlock + src_.journalBlocks, false);
    for (size_t k = 2; k < src_.MapPages.size(); ++k) {
        const uint32_t page = src_.MapPages[k];
        src_.BlockBitmap.SetRange(page, std::min<uint64_t>(page + pp_, src_.blockCount), false);
    }

    const auto blocks = static_cast<uint32_t>(dst_.blockCount);
    // The first two map pages have a fixed place directly in front of the data area. With one
    // block per page and firstFreeBlock 200 they are blocks 198 and 199. PlaceMapPages checks this
    // again after sorting, since the map file's tree covers both with one entry.
    dst_.MapPages = {dst_.firstFreeBlock - 2 * pp_, dst_.firstFreeBlock - pp_};
    dst_.ExtentByInode.clear();
    dst_.InodeByExtent.clear();
    // The inode table counts as the first destination extent from the start, which is why
    // PlaceExtents looks for one extent fewer than it needs.
    dst_.InodeByExtent[dst_.inodeTableBlock] = 0;
    dst_.BlockBitmap.Resize(0);
    dst_.BlockBitmap.Resize(blocks);
    // The front area is taken, but the inode table's own extent is left clear: InodePhase insists
    // that an extent is free when it is written and marks it then.
    dst_.BlockBitmap.SetRange(0, dst_.inodeTableBlock, true);
    dst_.BlockBitmap.SetRange(dst_.firstFreeBlock - 2 * pp_, dst_.firstFreeBlock, true);
    dst_.MetaPageBitmap.Resize(0);
    dstReserved_.Resize(blocks);
    dstExtent_.Resize(blocks);
    dstExtent_.SetRange(dst_.inodeTableBlock, dst_.inodeTableBlock + perExtent_, true);
    nextFreeHint_ = dst_.firstFreeBlock;
}

// Finds a run of `length` plain blocks, passing over the first `skip` suitable ones, and returns a
// destination block number or kNone. The window shared with the source is tried first, then the
// rest of the destination. The second part wraps round, so the result can lie below `from`;
// PlaceExtents tests for that.
uint32_t JfsCopy::ExtentSearch(uint32_t from, uint32_t length, uint32_t skip) const {
    const uint64_t windowStart = uint64_t{dst_.keepStart} + dstOff_;
    const uint64_t windowEnd = uint64_t{dst_.keepEnd} + dstOff_;
    const auto srcUsed = [&](uint64_t c) {
        return c >= srcOff_ && c - srcOff_ < src_.blockCount &&
               src_.Used(static_cast<uint32_t>(c - srcOff_));
    };
    const auto srcInExtent = [&](uint64_t c) {
        return c >= srcOff_ && srcExtent_.Test(static_cast<uint32_t>(c - srcOff_));
    };
    // Inside the window: runs free in the source too, so that no source block is overwritten.
    if (windowEnd > windowStart) {
        uint64_t e = std::max<uint64_t>(
            {uint64_t{from} + dstOff_, uint64_t{nextFreeHint_} + dstOff_, windowStart});
        while (true) {
            while (e < windowEnd && srcUsed(e)) {
                ++e;
            }
            if (e + length > windowEnd) {
                break;
            }
            uint64_t bad = kNone;
            for (uint64_t q = e; q < e + length; ++q) {
                // Inside the window a position has to be free on both sides and outside the old
                // inode extents. After a bad position the search resumes just behind it, because a
                // run starting at or before it would contain it: with length 4, start 100 and 102
                // bad, the next try is 103.
                if (srcUsed(q) || srcInExtent(q) || !DestinationPlain(q)) {
                    bad = q;
                    break;
                }
            }
            if (bad != kNone) {
                e = bad + 1;
                continue;
            }
            if (skip == 0) {
                return static_cast<uint32_t>(e - dstOff_);
            }
            --skip;
            e += length;
        }
    }
    // Outside it: the k-th run of plain destination positions, once round the destination.
    const uint64_t end = dstOff_ + dst_.blockCount;
    uint64_t h = uint64_t{from} + dstOff_;
    // The first round runs from `from` to the end, the second from the start of the destination.
    // Runs at or behind `from` can be counted twice against `skip`, so kNone comes back only after
    // both rounds run out.
    for (int round = 0; round < 2; ++round) {
        while (h + length <= end) {
            // A run that touches the window at all is left to the search above. For a window from
            // 100 to 200 and length 4, a start of 96 still fits in front of it, while 97 touches
            // it and moves the search to 200.
            const bool outside =
                windowEnd <= windowStart || h + length <= windowStart || h >= windowEnd;
            uint64_t bad = kNone;
            if (!outside) {
                bad = windowEnd - 1;
            } else {
                for (uint64_t q = h; q < h + length; ++q) {
                    if (!DestinationPlain(q)) {
                        bad = q;
                        break;
                    }
                }
            }
            if (bad != kNone) {
                h = bad + 1;
                continue;
            }
            if (skip == 0) {
                return static_cast<uint32_t>(h - dstOff_);
            }
            --skip;
            h += length;
        }
        h = dstOff_;
    }
    return kNone;
}

// Fixes how many inode extents the destination gets and where they lie. With 32 inodes per extent,
// 70 used inodes need (70 + 31) / 32 = 3 extents, giving 96 inodes of which 26 are free. Their
// numbers stay 0 here; NumberInodes assigns them once the places are known.
void JfsCopy::PlaceExtents() {
    used_ = src_.inodeCount - src_.freeInodes;
    const uint32_t extents = (used_ + jfs::kInodesPerExtent - 1) / jfs::kInodesPerExtent;
    if (extents == 0) {
        Raise(kInodeBitmapCorruptedRecord);
    }
    dst_.inodeCount = extents * jfs::kInodesPerExtent;
    dst_.freeInodes = dst_.inodeCount - used_;
    // Prepare has already entered the inode table's extent, so one fewer is left to place.
    uint32_t remaining = extents - 1;

    // Extents in the window keep their absolute place.
    if (src_.keepEnd > src_.keepStart) {
        for (const auto& [address, inode] : src_.InodeByExtent) {
            if (remaining == 0) {
                break;
            }
            if (address < src_.keepStart || address >= src_.keepEnd) {
                continue;
            }
            // Translates the source block through the common numbering, so the absolute place on
            // disk stays the same. Extents that would reach into the front metadata or past the
            // destination's end are placed by the search below instead.
            const uint64_t d = uint64_t{address} + srcOff_ - dstOff_;
            if (d < dst_.firstFreeBlock || d + perExtent_ > dst_.blockCount) {
                continue;
            }
            ReserveDestination(static_cast<uint32_t>(d), perExtent_, true);
            dst_.InodeByExtent[static_cast<uint32_t>(d)] = 0;
            --remaining;
        }
    }
    // The rest one per allocation group, round the groups again while extents remain.
    uint32_t hint = dst_.firstFreeBlock;
    uint32_t skip = 0;
    const uint32_t group = dst_.agSize;
    while (remaining != 0) {
        const uint32_t at = ExtentSearch(hint, perExtent_, skip);
        if (at == kNone) {
            RefuseDefrag();
        }
        // A result below the hint means the search wrapped inside ExtentSearch. That counts as a
        // new round, just like running past the last group below, and in later rounds that many
        // more suitable runs are passed over.
        if (at < hint) {
            ++skip;
        }
        ReserveDestination(at, perExtent_, true);
        dst_.InodeByExtent[at] = 0;
        --remaining;
        // Rounds up to the start of the next allocation group. With groups of 8192 blocks, an
        // extent at 8200 gives 16392 / 8192 = 2, so the next search starts at 16384.
        const uint64_t next = (uint64_t{at} + group) / group * group;
        if (next >= dst_.blockCount) {
            hint = dst_.firstFreeBlock;
            ++skip;
        } else {
            hint = static_cast<uint32_t>(next);
        }
    }
    nextFreeHint_ = dst_.firstFreeBlock;
    mapHint_ = hint;
    // The extent count came from the inode counters, whereas InodePhase fills extents from the
    // inode bitmap. If the two disagree, extents would be left empty or run short, so the
    // difference is refused here.
    const uint32_t sourceExtents =
        (src_.InodeBitmap.CountSet(0, src_.InodeBitmap.Count()) + jfs::kInodesPerExtent - 1) /
        jfs::kInodesPerExtent;
    if (dst_.InodeByExtent.size() != sourceExtents) {
        Raise(kInodeBitmapCorruptedRecord);
    }
}

void JfsCopy::NumberInodes() {
    // Each group page of the map describes extents of one allocation group only.
    uint64_t pages = 0;
    auto it = dst_.InodeByExtent.begin();
    while (it != dst_.InodeByExtent.end()) {
        const uint64_t ag = it->first / dst_.agSize;
        uint32_t k = 0;
        for (; it != dst_.InodeByExtent.end() && it->first / dst_.agSize == ag; ++it, ++k) {
            // Every allocation group begins on a fresh group page, and a page stands for 128
            // extents, so inode numbers have gaps between groups. With 32 inodes per extent, three
            // extents in the first group get inodes 0, 32 and 64, and the next group that has any
            // starts at 128 * 32 = 4096.
            const uint64_t number = (128 * pages + k) * jfs::kInodesPerExtent;
            if (number > UINT32_MAX) {
                Refuse(2, "calculated number of iag pages exceeds maximum");
            }
            it->second = static_cast<uint32_t>(number);
            dst_.ExtentByInode[it->second] = it->first;
        }
        // A group with more than one page's worth of extents takes several pages: 130 extents
        // advance the count by 2. The page total drives both the numbering of later groups and the
        // number of map pages to place.
        pages += (k + jfs::kExtentsPerGroupPage - 1) / jfs::kExtentsPerGroupPage;
        if (pages >= kMaxMapGroups) {
            Refuse(2, "calculated number of iag pages exceeds maximum");
        }
    }
    mapGroups_ = static_cast<uint32_t>(pages);
    // First inode numbers in ascending order, one per extent. RemapInode indexes this list by
    // extent rank and InodePhase searches it by halving, so the order matters.
    dstExtentInodes_.clear();
    for (const auto& [inode, address] : dst_.ExtentByInode) {
        dstExtentInodes_.push_back(inode);
    }
}

void JfsCopy::PlaceMapPages() {
    // One page precedes the group pages in the inode map, hence the extra one. Prepare has
    // supplied the first two, so a map with a single group page needs nothing more here.
    const uint64_t needed = uint64_t{mapGroups_} + 1;
    // Old map pages lying wholly in the window are reused at their absolute place if no inode
    // extent has taken it. Pages still wanted after that are searched for from where extent
    // placement stopped.
    for (size_t k = 2; k < src_.MapPages.size() && dst_.MapPages.size() < needed; ++k) {
        const uint32_t page = src_.MapPages[k];
        if (page < src_.keepStart || uint64_t{page} + pp_ > src_.keepEnd) {
            continue;
        }
        const uint64_t d = uint64_t{page} + srcOff_ - dstOff_;
        if (d < dst_.firstFreeBlock || d + pp_ > dst_.blockCount ||
            dst_.BlockBitmap.CountSet(static_cast<uint32_t>(d), static_cast<uint32_t>(d + pp_)) !=
                0) {
            continue;
        }
        ReserveDestination(static_cast<uint32_t>(d), pp_, false);
        dst_.MapPages.push_back(static_cast<uint32_t>(d));
    }
    uint32_t from = mapHint_;
    while (dst_.MapPages.size() < needed) {
        const uint32_t at = ExtentSearch(from, pp_, 0);
        if (at == kNone) {
            RefuseDefrag();
        }
        from = at + pp_;
        if (dst_.BlockBitmap.CountSet(at, at + pp_) != 0) {
            continue;
        }
        ReserveDestination(at, pp_, false);
        dst_.MapPages.push_back(at);
    }
    // Position in this list is the page's position in the inode-map file, so the order must be
    // final before NewMetadata builds the tree. The check below makes sure the fixed pair in front
    // of the data area still comes first.
    std::sort(dst_.MapPages.begin(), dst_.MapPages.end());
    if (dst_.MapPages[0] + 2 * pp_ != dst_.firstFreeBlock) {
        Refuse(3, "invalid IAG block");
    }
    // The extents' blocks are taken again when their inodes are written.
    for (const auto& [address, inode] : dst_.InodeByExtent) {
        dst_.BlockBitmap.SetRange(address, address + perExtent_, false);
    }
}

void JfsCopy::BuildViews() {
    keep_.Resize(common_);
    targets_.Resize(common_);
    moved_.Resize(common_);
    bu_.Resize(common_);
    const auto dstBlocks = static_cast<uint32_t>(dst_.blockCount);
    // keep: the plain destination data area.
    keep_.SetRange(static_cast<uint32_t>(dstOff_ + dst_.firstFreeBlock),
                   static_cast<uint32_t>(dstOff_ + dstBlocks), true);
    // Removing the reserved blocks from keep_ has a double effect: no source block is treated as
    // staying on an inode extent or map page, and targets_, which starts as a copy of keep_, does
    // not offer them.
    for (uint32_t d = dstReserved_.FindSet(0); d != kNone; d = dstReserved_.FindSet(d + 1)) {
        keep_.Set(static_cast<uint32_t>(d + dstOff_), false);
    }
    // moved and BU: used source blocks outside it (and outside the new extents).
    const auto aggregate = static_cast<uint32_t>(src_.blockCount);
    for (uint32_t b = src_.FindUsed(0, aggregate, true); b < aggregate;) {
        const uint32_t end = src_.FindUsed(b, aggregate, false);
        for (uint32_t x = b; x < end; ++x) {
            const auto c = static_cast<uint32_t>(x + srcOff_);
            if (keep_.Test(c)) {
                continue;
            }
            if (c >= dstOff_ && dstExtent_.Test(static_cast<uint32_t>(c - dstOff_))) {
                continue;
            }
            // The two source bitmaps together tell what a block is: file data is set in
            // BlockBitmap alone, tree pages in MetaPageBitmap alone, directory pages in both.
            // moved_ takes any used block that has to leave, while bu_ takes just data and
            // directory pages, because tree pages are written by InodePhase.
            moved_.Set(c, true);
            if (src_.BlockBitmap.Test(x)) {
                bu_.Set(c, true);
            }
        }
        b = src_.FindUsed(end, aggregate, true);
    }
    // targets: plain positions free in the source and outside its inode extents.
    targets_.Assign(keep_);
    for (uint32_t b = src_.FindUsed(0, aggregate, true); b < aggregate;) {
        const uint32_t end = src_.FindUsed(b, aggregate, false);
        targets_.SetRange(static_cast<uint32_t>(b + srcOff_), static_cast<uint32_t>(end + srcOff_),
                          false);
        b = src_.FindUsed(end, aggregate, true);
    }
    for (uint32_t b = srcExtent_.FindSet(0); b != kNone; b = srcExtent_.FindSet(b + 1)) {
        targets_.Set(static_cast<uint32_t>(b + srcOff_), false);
    }
    // These answer the count and n-th queries of RemapBlock and RemapInode. They are built from
    // finished bitmaps; a later change to targets_, moved_ or the inode bitmap would shift the
    // mapping.
    targetsView_.Build(targets_);
    movedView_.Build(moved_);
    inodeView_.Build(src_.InodeBitmap);
    movedCount_ = moved_.CountSet(0, common_);
    targetCount_ = targets_.CountSet(0, common_);
    buCount_ = bu_.CountSet(0, common_);
    // Each moved block takes one target of its own, so fewer targets than moved blocks cannot
    // work, however the free space is shaped.
    if (movedCount_ > targetCount_) {
        RefuseDefrag();
    }
    // Counting from zero, targets 0 to movedCount_ - 1 belong to the moved blocks. The one after
    // them is where CheckRoom starts to look for page runs; if there is none, the hint is set to
    // the destination's end.
    const uint32_t first = targetsView_.FindNth(0, movedCount_, common_);
    nextFreeHint_ = first == kNone ? dstBlocks : static_cast<uint32_t>(first - dstOff_);

    // Pages that cannot stay contiguous take page runs in their order.
    relocated_.clear();
    // A metadata page has one address, so its blocks must stay together. Pages that the block
    // mapping would tear apart are listed in ascending order, and that rank picks their run in
    // RelocatePage.
    for (uint32_t a = src_.MetaPageBitmap.FindSet(0); a != kNone;) {
        if (!IsRemappedExtent(a, pp_)) {
            relocated_.push_back(a);
        }
        a = src_.MetaPageBitmap.FindSet(a + pp_);
    }
}

// Gives an inode its destination number. The source number becomes a position in the dense inode
// bitmap, and the used inodes before it give the rank. With 32 inodes per extent, rank 70 lands in
// the third extent, slot 6, and that extent's first number is added.
uint32_t JfsCopy::RemapInode(uint32_t inode) const {
    const int64_t dense = src_.InoSrc2Used(inode);
    if (dense < 0) {
        Refuse(4, "invalid source inode in RemapInode");
    }
    const uint32_t e = inodeView_.Count(0, static_cast<uint32_t>(dense));
    if (e / jfs::kInodesPerExtent >= dstExtentInodes_.size()) {
        Refuse(5, "invalid calculated inode in RemapInode");
    }
    return dstExtentInodes_[e / jfs::kInodesPerExtent] + e % jfs::kInodesPerExtent;
}

// The block mapping used everywhere. A block in the kept area keeps its common position; the n-th
// moved block, counted from zero, takes the n-th target. If the targets are common positions 500,
// 503 and 504 and dstOff_ is 100, a block with one moved block before it goes to 503, destination
// block 403.
uint32_t JfsCopy::RemapBlock(uint32_t block) const {
    if (block == 0 || block >= src_.blockCount) {
        Refuse(6, "invalid block in RemapBlock");
    }
    if (!src_.Used(block)) {
        Refuse(7, "free block in RemapBlock");
    }
    const auto c = static_cast<uint32_t>(block + srcOff_);
    if (keep_.Test(c)) {
        return static_cast<uint32_t>(c - dstOff_);
    }
    const uint32_t e = movedView_.Count(0, c);
    if (e >= targetCount_) {
        Refuse(6, "invalid block in RemapBlock");
    }
    const uint32_t t = targetsView_.FindNth(0, e, common_);
    if (t == kNone || t < dstOff_) {
        Refuse(8, "invalid block after remap");
    }
    return static_cast<uint32_t>(t - dstOff_);
}

// Tests whether a source range is still one run after the mapping. Ranges that are empty, start in
// the front metadata or pass the volume's end are refused rather than answered with false.
bool JfsCopy::IsRemappedExtent(uint32_t block, uint32_t count) const {
    if (block < src_.firstFreeBlock || block >= src_.blockCount || count == 0 ||
        count > src_.blockCount - block) {
        Refuse(9, "invalid etxent in IsRemappedExtent");
    }
    const uint32_t first = RemapBlock(block);
    for (uint32_t k = 1; k < count; ++k) {
        if (RemapBlock(block + k) != first + k) {
            return false;
        }
    }
    return true;
}

// Gives a metadata page its new address, the same at each call, so parents, siblings, index slots
// and the page itself agree without keeping a table. Pages the mapping would split take the run
// with their rank in relocated_. It needs runs_, which CheckRoom fills, so the counting pass must
// not get here.
uint32_t JfsCopy::RelocatePage(uint32_t block) const {
    if (IsRemappedExtent(block, pp_)) {
        return RemapBlock(block);
    }
    const auto at = std::lower_bound(relocated_.begin(), relocated_.end(), block);
    const auto n = static_cast<size_t>(at - relocated_.begin());
    if (at == relocated_.end() || *at != block || n >= runs_.size() || n >= relocatePages_) {
        Refuse(10, "invalid calculated reference page count");
    }
    return runs_[n];
}

// Hands out runs from the end of the list for tree pages that have no old page to replace. The
// front of the list belongs to relocated_: with 10 runs and 4 relocated pages, runs 9 down to 4
// can be given out, and the next request is refused.
uint32_t JfsCopy::SparePage() {
    if (spareNext_ == 0 || spareNext_ - 1 < relocated_.size() || spareNext_ > runs_.size()) {
        Refuse(10, "invalid calculated reference page count");
    }
    return runs_[--spareNext_];
}

// Visits the used inodes in ascending order. `dense` advances for unused slots too, since the
// inode bitmap counts slots of existing extents without the gaps in inode numbers. When extents
// were saved by Run, the visitor gets a pointer into that saved copy and must not modify it,
// because the inodes are visited twice.
void JfsCopy::ForEachUsedInode(const std::function<void(uint32_t, uint8_t*)>& visit) {
    SectorBuffer extent(jfs::kInodeExtentBytes, src_.sectorSize);
    uint32_t dense = 0;
    uint32_t index = 0;
    for (const auto& [firstInode, address] : src_.ExtentByInode) {
        uint8_t* inodes = extent.Data();
        if (savedInodes_.Size() != 0) {
            inodes = savedInodes_.Data() + uint64_t{index} * jfs::kInodeExtentBytes;
        } else {
            src_.OverlayRead(address, perExtent_, inodes);
        }
        ++index;
        for (uint32_t i = 0; i < jfs::kInodesPerExtent; ++i, ++dense) {
            if (src_.InodeBitmap.Test(dense)) {
                visit(firstInode + i, inodes + i * jfs::kInodeBytes);
            }
        }
    }
}

// A dry run of the inode copy that writes nothing. It finds how many tree pages the copy will
// write, for the progress total, and how many page runs it may need, for CheckRoom.
void JfsCopy::CountPass() {
    treePagesCounted_ = 0;
    relocatePages_ = 0;
    ForEachUsedInode([&](uint32_t number, uint8_t* image) {
        if (number >= (src_.MapPages.size() - 1) * jfs::kInodesPerGroupPage) {
            Raise(kInodeCorruptedRecord);
        }
        // CopyInode works on its argument, so it gets a private copy; InodePhase later reads the
        // same saved images again.
        uint8_t copy[jfs::kInodeBytes];
        std::memcpy(copy, image, sizeof copy);
        CopyInode(copy, number, true);
    });
    // The inode-map file's trees, one per copy of its inode.
    std::vector<TreeEntry> entries;
    const auto pages = static_cast<uint32_t>(mapGroups_ + 1);
    // The same list shape as in NewMetadata, with zero addresses. The number of tree pages depends
    // on how many entries there are and not on where they point.
    entries.push_back({0, 0, 2 * pp_, 0});
    for (uint32_t k = 2; k < pages; ++k) {
        entries.push_back({0, uint64_t{k} * pp_, pp_, 0});
    }
    // One tree serves both copies of the map file's inode: the secondary table mirrors the
    // primary, as the check expects.
    std::vector<uint32_t> none;
    uint8_t root[jfs::kInodeBytes];
    FlushXtreePageCache(entries, jfs::XtreeView::kRootEntries, none, root, true);
    // An upper bound: each rebuilt file tree page is counted as needing a run, though many will
    // take over an old page's place, and the pages that cannot stay together come on top.
    const uint64_t total = uint64_t{relocatePages_} + relocated_.size();
    if (total > UINT32_MAX) {
        RefuseDefrag();
    }
    relocatePages_ = static_cast<uint32_t>(total);
}

void JfsCopy::CheckRoom() {
    // The page runs after the blocks the moved ones take.
    runs_.clear();
    // Starts behind the last target a moved block takes, so that page runs and single moved blocks
    // cannot meet.
    uint32_t from = static_cast<uint32_t>(nextFreeHint_ + dstOff_);
    while (runs_.size() < relocatePages_) {
        const uint32_t d = targets_.FindSet(from);
        if (d == kNone) {
            RefuseDefrag();
        }
        uint32_t end = targets_.FindClear(d);
        end = std::min(end, common_);
        // Cuts each stretch of targets into whole pages and drops the remainder. With 4 blocks per
        // page, a stretch of 10 yields two runs and leaves 2 blocks unused, so a destination with
        // enough free blocks can still be refused.
        for (uint32_t at = d; at + pp_ <= end && runs_.size() < relocatePages_; at += pp_) {
            runs_.push_back(static_cast<uint32_t>(at - dstOff_));
        }
        from = end;
    }
    if (relocated_.size() > relocatePages_) {
        Refuse(11, "invalid calculated number of unmapped pages");
    }
    spareNext_ = relocatePages_;

    // Directory pages whole; those that keep their place are rewritten there.
    inPlace_.clear();
    for (uint32_t a = src_.MetaPageBitmap.FindSet(0); a != kNone;) {
        // A block set in both bitmaps begins a directory page. Tree pages fail this test and are
        // passed over, as the inode phase writes them.
        if (src_.BlockBitmap.Test(a)) {
            for (uint32_t k = 0; k < pp_; ++k) {
                if (!src_.BlockBitmap.Test(a + k) || !src_.MetaPageBitmap.Test(a + k)) {
                    Refuse(12, "incomplete dir page found");
                }
            }
            // Staying means that all of the page's blocks lie in the kept area. bu_ does not
            // contain such a page, yet its inode numbers and page addresses change, so
            // InPlacePages has to rewrite it.
            bool stays = true;
            for (uint32_t k = 0; k < pp_; ++k) {
                stays = stays && keep_.Test(static_cast<uint32_t>(a + k + srcOff_));
            }
            if (stays) {
                inPlace_.push_back(a);
            }
        }
        a = src_.MetaPageBitmap.FindSet(a + pp_);
    }
}

// ---------------------------------------------------------------------------------------------
// Trees.

void JfsCopy::CollectFileEntries(const uint8_t* node, bool root, uint32_t level,
                                 std::vector<TreeEntry>& entries, std::vector<uint32_t>& oldPages,
                                 bool counting, int depth) {
    // Flattens a source file tree into entries with destination addresses and collects the blocks
    // of its pages, each parent before its children. The falling `level` and rising `depth` both
    // bound the recursion, so a damaged tree that points back into itself ends in an error.
    const jfs::XtreeView tree{node};
    const uint32_t capacity = root ? jfs::XtreeView::kRootEntries : jfs::XtreeView::kPageEntries;
    const uint32_t count = tree.entryCount();
    if (count > capacity || depth > static_cast<int>(kMaxTreeLevels)) {
        Raise(kInodeCorruptedRecord);
    }
    if ((tree.flags() & jfs::kTreeLeaf) != 0) {
        for (uint32_t i = jfs::XtreeView::kFirstEntry; i < count; ++i) {
            const uint8_t* e = tree.entry(i);
            const jfs::Extent extent = jfs::XtreeView::EntryExtent(e);
            const uint64_t offset = jfs::XtreeView::EntryOffset(e);
            if (extent.address + extent.length > src_.blockCount) {
                Raise(kBlockBitmapCorruptedRecord);
            }
            const auto first = static_cast<uint32_t>(extent.address);
            for (uint32_t k = 0; k < extent.length; ++k) {
                // A block mapped by a file must be marked as data and not as metadata; anything
                // else means that tree and bitmaps disagree.
                if (!src_.BlockBitmap.Test(first + k) || src_.MetaPageBitmap.Test(first + k)) {
                    Raise(kBlockBitmapCorruptedRecord);
                }
                // The mapping works block by block, since one source extent can be torn apart by
                // it. When copying, each block is claimed as well, which exposes two files that
                // map the same block.
                const uint32_t d = RemapBlock(first + k);
                if (!counting) {
                    TakeDestination(d, 1, kBlockBitmapCorruptedRecord);
                }
                // An entry grows while both the file offset and the block run on.
                if (!entries.empty()) {
                    // Joins neighbours again, also across source extents. File blocks 0, 1 and 2
                    // mapped to 70, 71 and 90 become one entry of length 2 at 70 and one of length
                    // 1 at 90. The counting pass merges in the same way, so its page count holds
                    // for the copy.
                    TreeEntry& last = entries.back();
                    if (last.flag == e[0] && last.offset + last.length == offset + k &&
                        last.address + last.length == d && last.length < 0xFFFFFF) {
                        ++last.length;
                        continue;
                    }
                }
                entries.push_back({e[0], offset + k, 1, d});
            }
        }
        return;
    }
    if ((tree.flags() & jfs::kTreeInternal) == 0 || level == 0) {
        Raise(kInodeCorruptedRecord);
    }
    SectorBuffer page(jfs::kPageBytes, src_.sectorSize);
    for (uint32_t i = jfs::XtreeView::kFirstEntry; i < count; ++i) {
        const jfs::Extent extent = jfs::XtreeView::EntryExtent(tree.entry(i));
        if (extent.length != pp_ || extent.address + pp_ > src_.blockCount) {
            Raise(kInodeCorruptedRecord);
        }
        const auto block = static_cast<uint32_t>(extent.address);
        for (uint32_t k = 0; k < pp_; ++k) {
            if (!src_.MetaPageBitmap.Test(block + k) || src_.BlockBitmap.Test(block + k)) {
                Raise(kBlockBitmapCorruptedRecord);
            }
        }
        src_.OverlayRead(block, pp_, page.Data());
        // The whole tree is read and its pages noted before FlushXtreePageCache writes anything.
        // On one disk the new pages may land on the old ones, so writing during the walk could
        // destroy pages not yet read.
        oldPages.push_back(block);
        CollectFileEntries(page.Data(), false, level - 1, entries, oldPages, counting, depth + 1);
    }
}

uint64_t JfsCopy::FlushXtreePageCache(std::vector<TreeEntry> entries, uint32_t rootCapacity,
                                      std::vector<uint32_t>& oldPages, uint8_t* root,
                                      bool counting) {
    // Builds a tree bottom-up from a flat entry list and leaves the root image in `root`. The
    // result is the number of blocks mapped plus those of the tree pages, which the callers store
    // in the inode. In counting mode the levels are formed in the same way, but no address is
    // chosen and nothing is written.
    uint64_t blocks = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        // Entries must ascend without overlapping; holes are allowed. The check runs before a page
        // is written.
        if (i != 0 && entries[i].offset < entries[i - 1].offset + entries[i - 1].length) {
            Refuse(20, "corrupt xad sequence in FlushXtreePageCache");
        }
        blocks += entries[i].length;
    }
    SectorBuffer buffer(jfs::kPageBytes, dst_.sectorSize);
    uint32_t level = 0;
    // Each level too large for the root goes into pages of 254 entries, linked as siblings.
    while (entries.size() + jfs::XtreeView::kFirstEntry > rootCapacity) {
        if (level >= kMaxTreeLevels) {
            Refuse(21, "root level exeeds maximum in FlushXtreePageCache");
        }
        // With room for 16 entries in the root, 1000 entries need (1000 + 253) / 254 = 4 leaf
        // pages, and the 4 entries pointing at them then fit. An empty list skips the loop and
        // yields an empty leaf root.
        const size_t pages = (entries.size() + kLeafCapacity - 1) / kLeafCapacity;
        std::vector<uint32_t> addresses(pages, 0);
        // All addresses of a level are chosen before its first page is written, because each page
        // stores the address of its right neighbour.
        for (size_t p = 0; p < pages; ++p) {
            ++treePagesCounted_;
            if (counting) {
                ++relocatePages_;
                continue;
            }
            // Old pages of the same file are used up first; a spare run is needed only when the
            // new tree has more pages than the old one, for example after extents were split.
            if (!oldPages.empty()) {
                addresses[p] = RelocatePage(oldPages.back());
                oldPages.pop_back();
            } else {
                addresses[p] = SparePage();
            }
        }
        std::vector<TreeEntry> above;
        for (size_t p = 0; p < pages; ++p) {
            const size_t first = p * kLeafCapacity;
            const size_t n = std::min<size_t>(kLeafCapacity, entries.size() - first);
            // The entry one level up carries the file offset of the page's first entry and becomes
            // input for the next round.
            above.push_back({0, entries[first].offset, pp_, addresses[p]});
            blocks += pp_;
            if (counting) {
                continue;
            }
            uint8_t* page = buffer.Data();
            std::memset(page, 0, jfs::kPageBytes);
            jfs::PutLe64(page + 0, p + 1 < pages ? addresses[p + 1] : 0);
            jfs::PutLe64(page + 8, p > 0 ? addresses[p - 1] : 0);
            page[16] =
                static_cast<uint8_t>(0x80 | (level == 0 ? jfs::kTreeLeaf : jfs::kTreeInternal));
            jfs::PutLe16(page + 18, static_cast<uint16_t>(n + jfs::XtreeView::kFirstEntry));
            jfs::PutLe16(page + 20, jfs::XtreeView::kPageEntries);
            PutExtent(page + 24, pp_, addresses[p]);
            for (size_t i = 0; i < n; ++i) {
                PutEntry(page + (i + jfs::XtreeView::kFirstEntry) * jfs::XtreeView::kEntryBytes,
                         entries[first + i]);
            }
            TakeDestination(addresses[p], pp_, kBlockBitmapCorruptedRecord);
            WritePage(addresses[p], page);
        }
        entries.swap(above);
        ++level;
    }
    std::memset(root, 0, rootCapacity * jfs::XtreeView::kEntryBytes);
    // If no page level was needed, the root itself is the leaf; otherwise it points to the topmost
    // pages.
    root[16] = static_cast<uint8_t>(0x80 | jfs::kTreeRoot |
                                    (level == 0 ? jfs::kTreeLeaf : jfs::kTreeInternal));
    jfs::PutLe16(root + 18, static_cast<uint16_t>(entries.size() + jfs::XtreeView::kFirstEntry));
    jfs::PutLe16(root + 20, static_cast<uint16_t>(rootCapacity));
    for (size_t i = 0; i < entries.size(); ++i) {
        PutEntry(root + (i + jfs::XtreeView::kFirstEntry) * jfs::XtreeView::kEntryBytes,
                 entries[i]);
    }
    return blocks;
}

void JfsCopy::RelocateIndexTree(uint8_t* node, bool root, bool counting, int depth) {
    // Moves a directory's index tree without changing its shape: pages are read, their addresses
    // rewritten, and each page written where RelocatePage puts it. In counting mode the walk
    // checks and counts pages and stops before an address is looked up, since the page runs do not
    // exist yet.
    const jfs::XtreeView tree{node};
    const uint32_t count = tree.entryCount();
    if (count > (root ? 6u : jfs::XtreeView::kPageEntries) ||
        depth > static_cast<int>(kMaxTreeLevels)) {
        Raise(kInodeCorruptedRecord);
    }
    const bool leaf = (tree.flags() & jfs::kTreeLeaf) != 0;
    if (!leaf && (tree.flags() & jfs::kTreeInternal) == 0) {
        Raise(kInodeCorruptedRecord);
    }
    SectorBuffer page(jfs::kPageBytes, src_.sectorSize);
    const uint64_t slotsPerBlock = src_.BlockBytes() / jfs::kIndexSlotBytes;
    for (uint32_t i = jfs::XtreeView::kFirstEntry; i < count; ++i) {
        uint8_t* e = node + i * jfs::XtreeView::kEntryBytes;
        const jfs::Extent extent = jfs::XtreeView::EntryExtent(e);
        // Inner entries must cover a whole page, while a leaf entry may be shorter, as long as it
        // is not empty.
        if (extent.length == 0 || extent.length > pp_ || (!leaf && extent.length != pp_) ||
            extent.address + extent.length > src_.blockCount) {
            Raise(leaf ? kDirectoryCorruptedRecord : kInodeCorruptedRecord);
        }
        const auto block = static_cast<uint32_t>(extent.address);
        for (uint32_t k = 0; k < extent.length; ++k) {
            if (!src_.MetaPageBitmap.Test(block + k) || src_.BlockBitmap.Test(block + k)) {
                Raise(kBlockBitmapCorruptedRecord);
            }
        }
        ++treePagesCounted_;
        // A leaf extent can be shorter than a page, so the buffer is cleared first and keeps
        // nothing of the previous entry's page.
        std::memset(page.Data(), 0, jfs::kPageBytes);
        src_.OverlayRead(block, extent.length, page.Data());
        if (leaf) {
            if (counting) {
                continue;
            }
            // Index numbers start at 2, so the entry's block offset is scaled and shifted: with
            // 512 slots per block, an extent at offset 3 begins at index 2 + 3 * 512 = 1538. The
            // end is capped by the directory's index count, so slots past it are not interpreted.
            const uint64_t firstIndex = 2 + jfs::XtreeView::EntryOffset(e) * slotsPerBlock;
            RemapIndexSlots(
                page.Data(), firstIndex,
                std::min<uint64_t>(indexCount_, firstIndex + extent.length * slotsPerBlock));
        } else {
            // Children go first, because the recursion stores their new addresses in this page's
            // buffer before the page itself is written.
            RelocateIndexTree(page.Data(), false, counting, depth + 1);
            if (counting) {
                continue;
            }
            uint8_t* child = page.Data();
            for (const uint32_t at : {0u, 8u}) {
                const uint64_t sibling = Page64(child + at);
                if (sibling != 0) {
                    if (sibling >= src_.blockCount) {
                        Raise(kInodeCorruptedRecord);
                    }
                    jfs::PutLe64(child + at, RelocatePage(static_cast<uint32_t>(sibling)));
                }
            }
        }
        const uint32_t destination = RelocatePage(block);
        if (!leaf) {
            PutAddress(page.Data() + 24, destination);
        }
        TakeDestination(destination, extent.length, kBlockBitmapCorruptedRecord);
        dst_.Write(uint64_t{destination} * dst_.blockSize, uint64_t{extent.length} * dst_.blockSize,
                   page.Data());
        dst_.ReportProgress();
        // The parent's entry is redirected last; the parent is still in memory and is written by
        // the caller.
        PutAddress(e + 8, destination);
    }
}

// Redirects index slots to the new places of the directory pages they name. `count` is the end
// index, not a number of slots: first 2 and count 5 cover indices 2, 3 and 4, with index `first`
// at the start of the buffer.
void JfsCopy::RemapIndexSlots(uint8_t* slots, uint64_t first, uint64_t count) const {
    uint64_t previous = 0;
    uint64_t previousTo = 0;
    for (uint64_t index = std::max<uint64_t>(first, 2); index < count; ++index) {
        uint8_t* slot = slots + (index - first) * jfs::kIndexSlotBytes;
        if (!jfs::IndexSlotValid(slot)) {
            continue;
        }
        const uint64_t page = jfs::IndexSlotPage(slot);
        if (page == 0) {
            continue;
        }
        if (page < src_.firstFreeBlock || page >= src_.blockCount) {
            Raise(kDirectoryCorruptedRecord);
        }
        // Runs of slots often name the same page, so the last check and lookup are reused. Page 0
        // has been passed over above, which makes the initial 0 a value that cannot match.
        if (page != previous) {
            const auto block = static_cast<uint32_t>(page);
            for (uint32_t k = 0; k < pp_; ++k) {
                if (!src_.BlockBitmap.Test(block + k) || !src_.MetaPageBitmap.Test(block + k)) {
                    Raise(kBlockBitmapCorruptedRecord);
                }
            }
            previous = page;
            previousTo = RelocatePage(block);
        }
        // Replaces the 40-bit page address and leaves the first three bytes of the slot as they
        // were.
        slot[3] = static_cast<uint8_t>(previousTo >> 32);
        jfs::PutLe32(slot + 4, static_cast<uint32_t>(previousTo));
    }
}

// Rewrites what the entries of a directory node refer to: inode numbers in leaves, child page
// addresses in inner nodes. The root has a fixed number of slots and its table at a fixed place; a
// page's slot count follows from its own extent length, and its table position is read from the
// page.
void JfsCopy::RemapDirectoryEntries(uint8_t* node, bool root) const {
    const jfs::DtreeView view{node};
    uint32_t slots = jfs::DtreeView::kRootSlots;
    const uint8_t* table = node + jfs::DtreeView::kRootTableAt;
    if (!root) {
        const uint64_t bytes = uint64_t{view.ownExtent().length} * src_.BlockBytes();
        slots = static_cast<uint32_t>(std::min<uint64_t>(bytes, jfs::kPageBytes) /
                                      jfs::DtreeView::kSlotBytes);
        if (view.tableSlot() >= slots) {
            Raise(kDirectoryCorruptedRecord);
        }
        table = view.slot(view.tableSlot());
    }
    // A signed byte on disk: a negative count is refused.
    const int count = view.entryCount();  // NOLINT(bugprone-signed-char-misuse)
    if (count < 0 || static_cast<uint32_t>(count) > slots * jfs::DtreeView::kSlotBytes) {
        Raise(kDirectoryCorruptedRecord);
    }
    const bool leaf = (view.flags() & jfs::kTreeLeaf) != 0;
    for (int i = 0; i < count; ++i) {
        // The table byte comes from disk and selects the slot to be written, so it is checked
        // against the slot count before it becomes a pointer.
        const uint8_t index = table[i];
        if (index >= slots) {
            Raise(kDirectoryCorruptedRecord);
        }
        uint8_t* slot = node + uint32_t{index} * jfs::DtreeView::kSlotBytes;
        if (leaf) {
            jfs::PutLe32(slot, RemapInode(jfs::LeafInode(slot)));
        } else {
            const jfs::Extent child = jfs::ExtentAt(slot);
            if (child.address >= src_.blockCount) {
                Raise(kDirectoryCorruptedRecord);
            }
            PutAddress(slot, RelocatePage(static_cast<uint32_t>(child.address)));
        }
    }
}

// Claims destination blocks and raises the caller's record if one is already taken or out of
// range. The sum is formed in 64 bits so that it cannot wrap. Each owner claims its blocks once,
// which turns a doubly mapped block into an error instead of an overwrite.
void JfsCopy::TakeDestination(uint32_t block, uint32_t count, ErrorRecord& record) {
    if (uint64_t{block} + count > dst_.blockCount ||
        dst_.BlockBitmap.CountSet(block, block + count) != 0) {
        Raise(record);
    }
    dst_.BlockBitmap.SetRange(block, block + count, true);
}

void JfsCopy::WritePage(uint32_t block, const uint8_t* page) {
    dst_.Write(uint64_t{block} * dst_.blockSize, uint64_t{pp_} * dst_.blockSize, page);
    dst_.ReportProgress();
}

// ---------------------------------------------------------------------------------------------
// One inode.

void JfsCopy::CopyInode(uint8_t* image, uint32_t number, bool counting) {
    // Rewrites one inode image and writes the tree pages it owns; the data blocks themselves
    // follow in BlockPhase. With `counting` set it just sizes the trees. The caller stamps the new
    // inode number afterwards, because this check compares the stored number with the source
    // number.
    const jfs::InodeView inode{image};
    if (!counting && inode.number() != number && number != 0) {
        Refuse(30, "invalid source inode in CopyInodes");
    }
    // These inodes are carried over with their trees untouched; InodePhase still gives them their
    // new number and extent address.
    if (number == 0 || number == 1 || number == 3) {
        return;
    }
    const uint32_t type = inode.mode() & jfs::kModeTypeMask;
    const bool eaInExtent =
        (inode.eaFlag() & jfs::kEaInExtent) != 0 && (inode.eaFlag() & jfs::kEaInline) == 0;
    // An external attribute extent counts towards the inode's block total but is not part of the
    // file tree, so it is added separately below.
    const uint64_t eaBlocks = eaInExtent ? jfs::ExtentAt(image + 112).length : 0;
    uint8_t* treeRoot = image + jfs::InodeView::kTreeRootAt;
    // Regular files and slow symbolic links keep their data in an extent tree: rebuilt. A
    // symbolic link short enough for the inode keeps its text after a root of fewer slots
    // (the root's capacity word says how many): the root stays as it is when it maps nothing,
    // and a rebuilt one never grows past the slots it had.
    const bool fileTree =
        type == jfs::kModeRegular || (type == jfs::kModeSymlink && inode.size() > 128);
    const uint32_t rootCapacity =
        std::min<uint32_t>(jfs::GetLe16(treeRoot + 20), jfs::XtreeView::kRootEntries);
    const bool inlineLink = type == jfs::kModeSymlink &&
                            jfs::XtreeView{treeRoot}.entryCount() <= jfs::XtreeView::kFirstEntry;
    if (fileTree && !inlineLink) {
        // The top level needs at least one entry slot in the root. Without one, the tree builder
        // would add level upon level until it hit its limit.
        if (rootCapacity <= jfs::XtreeView::kFirstEntry) {
            Raise(kInodeCorruptedRecord);
        }
        std::vector<TreeEntry> entries;
        std::vector<uint32_t> oldPages;
        CollectFileEntries(treeRoot, true, kMaxTreeLevels, entries, oldPages, counting, 0);
        // The builder takes old pages from the back of the list, so reversing it makes the first
        // page collected the first one reused.
        std::reverse(oldPages.begin(), oldPages.end());
        uint8_t root[jfs::XtreeView::kRootEntries * jfs::XtreeView::kEntryBytes];
        const uint64_t blocks =
            FlushXtreePageCache(std::move(entries), rootCapacity, oldPages, root, counting);
        if (!counting) {
            std::memcpy(treeRoot, root, rootCapacity * jfs::XtreeView::kEntryBytes);
            jfs::PutLe64(image + 32, blocks + eaBlocks);
        }
    } else if (type == jfs::kModeDirectory) {
        const uint32_t next = inode.nextIndex();
        // From 15 on the index lives in its own tree of pages, rooted in the inode. Below that its
        // slots sit in the inode and are remapped right there, from index 2 up to but not
        // including `next`.
        if (next >= 15) {
            indexCount_ = next;
            RelocateIndexTree(image + jfs::InodeView::kIndexTableAt, true, counting, 0);
        } else if (!counting) {
            RemapIndexSlots(image + jfs::InodeView::kIndexTableAt, 2, next);
        }
        if (!counting) {
            RemapDirectoryEntries(treeRoot, true);
            if (!src_.ReplayInfoMap.empty()) {
                src_.RepairDirectoryPage(treeRoot, true);
            }
            // The root also stores the inode number of the parent directory, which has to follow
            // the renumbering like those in the entries.
            jfs::PutLe32(treeRoot + 20, RemapInode(jfs::GetLe32(treeRoot + 20)));
        }
    }
    if (eaInExtent && !counting) {
        // The inode has just one descriptor for this extent, so the blocks must still be
        // contiguous after the mapping. The contents are copied by BlockPhase; here the blocks are
        // claimed and the address is redirected.
        const jfs::Extent ea = jfs::ExtentAt(image + 112);
        if (ea.address + ea.length > src_.blockCount || ea.length == 0) {
            Raise(kAttributeListCorruptedRecord);
        }
        const uint32_t first = RemapBlock(static_cast<uint32_t>(ea.address));
        for (uint32_t k = 1; k < ea.length; ++k) {
            if (RemapBlock(static_cast<uint32_t>(ea.address) + k) != first + k) {
                Raise(kBlockBitmapCorruptedRecord);
            }
        }
        TakeDestination(first, ea.length, kBlockBitmapCorruptedRecord);
        PutAddress(image + 112, first);
    }
}

// ---------------------------------------------------------------------------------------------
// The copy.

void JfsCopy::InodePhase() {
    const auto extents = static_cast<uint32_t>(dstExtentInodes_.size());
    SectorBuffer buffer(jfs::kInodeExtentBytes, dst_.sectorSize);
    // On one overlapping disk the inode extents go out after the blocks have moved, so that
    // nothing the source still needs is overwritten first.
    SectorBuffer deferred;
    if (overlap_) {
        deferred.Allocate(uint64_t{extents} * jfs::kInodeExtentBytes, dst_.sectorSize);
    }
    uint32_t current = kNone;
    // Finishes the extent being filled. Its blocks were released at the end of PlaceMapPages, so a
    // set bit here means that something else has claimed part of the extent in the meantime.
    const auto flush = [&]() {
        if (current == kNone) {
            return;
        }
        const uint32_t address = dst_.ExtentByInode.at(dstExtentInodes_[current]);
        if (uint64_t{address} + perExtent_ > dst_.blockCount ||
            dst_.BlockBitmap.CountSet(address, address + perExtent_) != 0) {
            Refuse(31, "overwrite inode error in CopyInodes");
        }
        dst_.BlockBitmap.SetRange(address, address + perExtent_, true);
        if (overlap_) {
            std::memcpy(deferred.Data() + uint64_t{current} * jfs::kInodeExtentBytes, buffer.Data(),
                        jfs::kInodeExtentBytes);
        } else {
            dst_.Write(uint64_t{address} * dst_.blockSize, uint64_t{perExtent_} * dst_.blockSize,
                       buffer.Data());
            dst_.ReportProgress();
        }
    };
    ForEachUsedInode([&](uint32_t number, uint8_t* image) {
        // Inodes arrive in ascending order and RemapInode keeps that order, so the destination
        // extents fill one after another. One buffer is enough, and a change of rank means that
        // the previous extent is complete.
        const uint32_t d = RemapInode(number);
        const uint32_t rank = static_cast<uint32_t>(std::upper_bound(dstExtentInodes_.begin(),
                                                                     dstExtentInodes_.end(), d) -
                                                    dstExtentInodes_.begin()) -
                              1;
        // If the number lay below the first extent, the subtraction above would wrap to a huge
        // rank, which this test refuses too.
        if (rank >= extents || d - dstExtentInodes_[rank] >= jfs::kInodesPerExtent) {
            Refuse(32, "invalid destination inode in CopyInodes");
        }
        if (rank != current) {
            flush();
            current = rank;
            // Slots without an inode, at the end of the last extent, are written as zeros.
            std::memset(buffer.Data(), 0, jfs::kInodeExtentBytes);
        }
        uint8_t* out = buffer.Data() + (d % jfs::kInodesPerExtent) * jfs::kInodeBytes;
        std::memcpy(out, image, jfs::kInodeBytes);
        CopyInode(out, number, false);
        // Must follow CopyInode, which still needs the old number for its check. The address below
        // tells the inode which extent it now lives in.
        jfs::PutLe32(out + 8, d);
        PutAddress(out + 16, dst_.ExtentByInode.at(dstExtentInodes_[rank]));
    });
    flush();
    // The last extent filled must be the last one planned; otherwise some planned extents were
    // never written.
    if (current + 1 != extents) {
        Raise(kInodeBitmapCorruptedRecord);
    }
    deferredExtents_ = std::move(deferred);
}

// Reads the listed source blocks, rewrites directory pages in the buffer and replaces each list
// element with its destination, so the caller can write the same buffer using the same list.
// Consecutive blocks are read with one call.
void JfsCopy::ReadAndUpdateBlocks(uint32_t* list, uint32_t count, uint8_t* buffer) {
    const uint32_t bytes = src_.BlockBytes();
    for (uint32_t i = 0; i < count;) {
        uint32_t n = 1;
        while (i + n < count && list[i + n] == list[i] + n) {
            ++n;
        }
        src_.OverlayRead(list[i], n, buffer + uint64_t{i} * bytes);
        i += n;
    }
    uint32_t replaced = 0;
    for (uint32_t i = 0; i < count;) {
        const uint32_t b = list[i];
        if (src_.BlockBitmap.Test(b) && src_.MetaPageBitmap.Test(b)) {
            if (i + pp_ > count) {
                Refuse(40, "incomplete dir page found");
            }
            for (uint32_t k = 1; k < pp_; ++k) {
                if (list[i + k] != b + k) {
                    Refuse(41, "invalid source block in ReadAndUpdateBlocks");
                }
            }
            // Directory pages are claimed here, since the inodes have not claimed them. All of a
            // page's blocks must stand together in the list, because the page is rewritten as a
            // whole.
            const uint32_t destination = RelocatePage(b);
            UpdateDirectoryPage(buffer + uint64_t{i} * bytes, destination);
            TakeDestination(destination, pp_, kBlockBitmapCorruptedRecord);
            for (uint32_t k = 0; k < pp_; ++k) {
                list[i + k] = destination + k;
            }
            i += pp_;
            replaced += pp_;
            continue;
        }
        if (!src_.BlockBitmap.Test(b)) {
            Raise(kBlockBitmapCorruptedRecord);
        }
        const uint32_t d = RemapBlock(b);
        // A data block must already have been claimed by its inode. A clear bit means that the
        // source marks the block as used but no copied inode maps it. This is why InodePhase has
        // to run before the blocks are copied.
        if (!dst_.BlockBitmap.Test(d)) {
            Raise(kBlockBitmapCorruptedRecord);
        }
        list[i] = d;
        ++i;
        ++replaced;
    }
    if (replaced != count) {
        Refuse(42, "different numbers of source and destinaton blocks");
    }
}

// Updates what a directory page says about places: both sibling links, its own address and its
// entries. The length in its own extent is kept, because RemapDirectoryEntries derives the slot
// count from it.
void JfsCopy::UpdateDirectoryPage(uint8_t* page, uint32_t destination) {
    for (const uint32_t at : {0u, 8u}) {
        const uint64_t sibling = Page64(page + at);
        if (sibling != 0) {
            if (sibling < src_.firstFreeBlock || sibling >= src_.blockCount) {
                Raise(kDirectoryCorruptedRecord);
            }
            jfs::PutLe64(page + at, RelocatePage(static_cast<uint32_t>(sibling)));
        }
    }
    PutAddress(page + 24, destination);
    RemapDirectoryEntries(page, false);
    if (!src_.ReplayInfoMap.empty()) {
        // A page the journal changed gets its free list from its entries.
        src_.RepairDirectoryPage(page, false);
    }
}

void JfsCopy::BlockPhase() {
    const uint32_t bytes = dst_.BlockBytes();
    // Sizes a batch so that the blocks and their 4-byte list elements fit in 4 MiB, but with at
    // least 4 blocks. With 4096-byte blocks that is 4194304 / 4100 = 1023 blocks.
    const uint32_t entries = std::max(4u, 0x400000u / (bytes + 4));
    SectorBuffer buffer(uint64_t{entries} * bytes, dst_.sectorSize);
    std::vector<uint32_t> list(entries);
    BlockWriter writer(list.data(), entries, buffer.Data(), dst_, src_.disk);
    uint32_t c = bu_.FindSet(0);
    uint32_t done = 0;
    while (c != kNone) {
        BlockSlice& slice = writer.Current();
        uint32_t n = 0;
        while (c != kNone && n < slice.capacity) {
            const auto b = static_cast<uint32_t>(c - srcOff_);
            if (src_.MetaPageBitmap.Test(b) && n + pp_ > slice.capacity) {
                break;
            }
            slice.list[n++] = b;
            c = bu_.FindSet(c + 1);
        }
        if (n == 0) {
            Refuse(43, "BU.Find() failed");
        }
        ReadAndUpdateBlocks(slice.list, n, slice.buffer);
        writer.Submit(n);
        done += n;
    }
    writer.Wait();
    // Compares the number of blocks submitted with the number planned, on which the progress total
    // is based.
    if (done != buCount_) {
        Refuse(43, "BU.Find() failed");
    }
}

void JfsCopy::InPlacePages() {
    if (inPlace_.empty()) {
        return;
    }
    const uint32_t bytes = dst_.BlockBytes();
    // Works in batches of 64 pages. The loop adds whole pages while they fit, so no page is
    // divided between two batches.
    const uint32_t batch = 64 * pp_;
    SectorBuffer buffer(uint64_t{batch} * bytes, dst_.sectorSize);
    std::vector<uint32_t> list;
    for (size_t i = 0; i < inPlace_.size();) {
        list.clear();
        for (; i < inPlace_.size() && list.size() + pp_ <= batch; ++i) {
            for (uint32_t k = 0; k < pp_; ++k) {
                list.push_back(inPlace_[i] + k);
            }
        }
        ReadAndUpdateBlocks(list.data(), static_cast<uint32_t>(list.size()), buffer.Data());
        dst_.WriteBlocks(list.data(), list.size(), buffer.Data());
    }
}

void JfsCopy::NewMetadata() {
    // The source bitmaps are dropped, so blocks can no longer be remapped from here on. The map
    // tree below copes because it is given no old pages and therefore draws on spare runs.
    src_.BlockBitmap.Resize(0);
    src_.MetaPageBitmap.Resize(0);
    const uint32_t time = src_.updateTime;
    uint8_t journalId[16] = {};
    dst_.WriteJournal(journalId);

    // Inode 16 of both tables maps the inode-map pages; one tree serves both copies.
    const auto pages = static_cast<uint32_t>(dst_.MapPages.size());
    std::vector<TreeEntry> entries;
    // The first two pages are adjacent and share one entry; later pages get an entry each, with
    // page k at file offset k * pp_. This list must keep the shape used in CountPass, or the
    // number of tree pages would differ from the plan.
    entries.push_back({0, 0, 2 * pp_, dst_.MapPages[0]});
    for (uint32_t k = 2; k < pages; ++k) {
        entries.push_back({0, uint64_t{k} * pp_, pp_, dst_.MapPages[k]});
    }
    std::vector<uint32_t> none;
    uint8_t root[jfs::XtreeView::kRootEntries * jfs::XtreeView::kEntryBytes];
    const uint64_t mapped =
        FlushXtreePageCache(entries, jfs::XtreeView::kRootEntries, none, root, false);
    // The inode's sector goes out once more after its table, as the progress total counts it.
    std::vector<std::pair<uint64_t, std::vector<uint8_t>>> sectors;
    const uint32_t sectorBytes = dst_.sectorSize;
    // The callback patches the map file's inode in each table before it is written: tree root,
    // file size and block count. The sector with the inode is copied out because it is written
    // again after the call has returned.
    dst_.WriteAggregateTables(time, [&](uint64_t tableByte, uint8_t* table) {
        uint8_t* inode = table + jfs::kFilesetInodeMapInode * jfs::kInodeBytes;
        std::memcpy(inode + jfs::InodeView::kTreeRootAt, root, sizeof root);
        jfs::PutLe64(inode + 24, uint64_t{pages} * jfs::kPageBytes);
        jfs::PutLe64(inode + 32, mapped);
        if (pages > 2) {
            jfs::PutLe32(inode + 52, jfs::GetLe32(inode + 52) | 0x20000);
        }
        const uint64_t at = jfs::kFilesetInodeMapInode * jfs::kInodeBytes;
        const uint64_t first = at / sectorBytes * sectorBytes;
        sectors.emplace_back(tableByte + first,
                             std::vector<uint8_t>(table + first, table + first + sectorBytes));
    });
    SectorBuffer sector(sectorBytes, sectorBytes);
    for (const auto& [byte, image] : sectors) {
        std::memcpy(sector.Data(), image.data(), sectorBytes);
        dst_.Write(byte / sectorBytes, 1, sector.Data());
        dst_.ReportProgress();
    }
    dst_.WriteCopyInodeMap(used_);

    const auto aggregate = static_cast<uint32_t>(dst_.blockCount);
    const uint64_t mapPages = jfs::BlockMapPages(aggregate);
    // The block map is a picture of the destination bitmap, so it can be built only now, after the
    // map tree has claimed the last pages.
    SectorBuffer map(mapPages * jfs::kPageBytes, dst_.sectorSize);
    std::memset(map.Data(), 0, mapPages * jfs::kPageBytes);
    jfs::FillDmapsFromBitmap(map.Data(), aggregate, dst_.BlockBitmap);
    // Finds the highest block in use, which the upper part of the block map needs.
    uint32_t last = aggregate - 1;
    while (last > 0 && !dst_.BlockBitmap.Test(last)) {
        --last;
    }
    jfs::FinishBlockMap(map.Data(), aggregate, dst_.agSize, dst_.BlockBytes(), last);
    dst_.WriteBytes(jfs::kBlockMapOffset, mapPages * jfs::kPageBytes, map.Data());
    dst_.ReportProgress();

    SectorBuffer boot(kBootAreaBytes, dst_.sectorSize);
    std::memset(boot.Data(), 0, kBootAreaBytes);
    dst_.WriteBytes(0, kBootAreaBytes, boot.Data());

    SectorBuffer super(jfs::kPageBytes, dst_.sectorSize);
    jfs::BuildSuperblock(
        super.Data(), jfs::SuperblockSpec{dst_.blockCount, dst_.BlockBytes(), dst_.sectorSize,
                                          dst_.agSize, dst_.inodeTableBlock, dst_.journalBlock,
                                          dst_.journalBlocks, dst_.fsckBlock, dst_.fsckBlocks, time,
                                          dst_.volumeId, dst_.volumeLabel, journalId});
    // Both superblocks come last, when all they refer to has been written; a copy that stops
    // earlier leaves no new superblock behind.
    dst_.WriteBytes(jfs::kSuperblockOffset, jfs::kPageBytes, super.Data());
    dst_.WriteBytes(jfs::kSecondarySuperblockOffset, jfs::kPageBytes, super.Data());
    dst_.ReportProgress();
}

void JfsCopy::Run() {
    // The inodes are saved in the order of ExtentByInode, and ForEachUsedInode finds them again by
    // that index. This has to happen before Plan, whose counting pass already reads through the
    // saved copy.
    if (dst_.Overlaps(src_)) {
        // Every source inode extent is read before the first write.
        savedInodes_.Allocate(src_.ExtentByInode.size() * uint64_t{jfs::kInodeExtentBytes},
                              src_.sectorSize);
        uint64_t k = 0;
        for (const auto& [inode, address] : src_.ExtentByInode) {
            src_.OverlayRead(address, perExtent_,
                             savedInodes_.Data() + k++ * jfs::kInodeExtentBytes);
        }
    }
    Plan();
    const uint64_t extents = dstExtentInodes_.size();
    // Mirrors the writes that follow: full pages for the journal, the pages rewritten in place,
    // the tree pages and the inode map, then the moved blocks, the front area and the inode
    // extents. The final 2 stands for the repeated inode sector of each of the two tables. A new
    // or dropped write needs a matching change here.
    const uint64_t total =
        uint64_t{dst_.pageSectors} *
            (dst_.JournalPages() + inPlace_.size() + treePagesCounted_ + dst_.MapPages.size() - 1) +
        uint64_t{dst_.blockSize} * (buCount_ + dst_.inodeTableBlock + extents * perExtent_) + 2;
    dst_.SetProgressTotal(total);
    // The total is fixed by now; the copy counts its tree pages again from zero.
    treePagesCounted_ = 0;
    // The inodes go first because they claim the data blocks that the next two phases expect to
    // find claimed.
    InodePhase();
    BlockPhase();
    InPlacePages();
    // By now the last source block has been read, so the inode extents can take their places even
    // where source data used to be.
    if (deferredExtents_.Size() != 0) {
        for (uint32_t k = 0; k < extents; ++k) {
            const uint32_t address = dst_.ExtentByInode.at(dstExtentInodes_[k]);
            dst_.Write(uint64_t{address} * dst_.blockSize, uint64_t{perExtent_} * dst_.blockSize,
                       deferredExtents_.Data() + uint64_t{k} * jfs::kInodeExtentBytes);
            dst_.ReportProgress();
        }
        deferredExtents_ = SectorBuffer();
    }
    NewMetadata();
    dst_.VerifyCopiedCount();
}

}  // namespace resizer
