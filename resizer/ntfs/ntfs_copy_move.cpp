// The NTFS copy at the same or smaller clusters, its data move: on another disk with the writer
// thread, on one disk in an order that never overwrites a block still to be read.
#include <algorithm>
#include <cstring>
#include <vector>

#include "file/filesys/ntfs/ntfs_format.h"
#include "resizer/base/error.h"
#include "resizer/fsnone/fs_none.h"
#include "resizer/generic/batch_writer.h"
#include "resizer/ntfs/ntfs_copy_common.h"
#include "resizer/ntfs/ntfs_errors.h"
#include "resizer/ntfs/ntfs_processor.h"
#include "resizer/same_device.h"

namespace resizer {

namespace {

using ntfscopy::BitmapClusters;
using ntfscopy::kBatchBytes;

}  // namespace

// Copies the used blocks, in units of one destination cluster, to the places RemapBlock gives
// them. UpdateCopiedBlocks fills the buffer for a list of blocks and returns a number of records,
// whose sectors are added to d.writtenSectors at the end. SetCopyCounts must have run before,
// because it assigns countedSectors and writtenSectors, while this method only adjusts them.
void NTFSProcessor::MoveData() {
    NTFSProcessor& d = *destination;
    const uint32_t k = clusterSplit;
    const uint32_t ds = d.blockSize;
    const uint64_t blockBytes = uint64_t{ds} * 512;
    // Blocks per batch: each one needs blockBytes for its data and 4 bytes for its number in the
    // list, so 4100 bytes at 8 sectors a block. A batch never goes below 64 blocks.
    const uint32_t batch = std::max<uint32_t>(
        64, static_cast<uint32_t>(uint64_t{kBatchBytes} * SliceCount(d, disk) / (blockBytes + 4)));
    const bool overlap = d.Overlaps(*this);
    auto oldPlace = [&](uint32_t b) { return start + uint64_t{b} * ds; };
    auto newPlace = [&](uint32_t b) { return d.start + uint64_t{RemapBlock(b)} * ds; };
    const bool sameDisk = SameDevice(disk, d.disk);
    // Each used block in ascending order.
    auto nextUsed = [&](uint64_t from) -> uint64_t {
        // Inside a cluster already found used, the next block needs no search. With k = 4 and
        // cluster 3 used, block 12 comes from the bitmap, 13 to 15 are returned as they are, and
        // 16 searches again from cluster 4.
        if (from % k != 0) {
            return from;
        }
        const uint32_t c = clusterBitmap.FindSet(static_cast<uint32_t>(from / k));
        return c == Bitmap::kNone ? ~uint64_t{0} : uint64_t{c} * k;
    };
    if (!overlap) {
        // The used sectors are counted ahead as a whole; the loop takes ds back for a block that
        // already lies in its place.
        d.countedSectors += uint64_t{clusterBitmap.CountSet(0, Bitmap::kNone)} * blockSize;
        d.ReportProgress();
        SectorBuffer buffer(uint64_t{batch} * blockBytes, d.sectorSize);
        std::vector<uint32_t> list(batch);
        BlockWriter writer(list.data(), batch, buffer.Data(), d, disk);
        uint64_t b = nextUsed(0);
        uint64_t records = 0;
        while (b != ~uint64_t{0}) {
            BlockSlice& slice = writer.Current();
            uint32_t n = 0;
            while (b != ~uint64_t{0} && n < slice.capacity) {
                if (!sameDisk ||
                    oldPlace(static_cast<uint32_t>(b)) != newPlace(static_cast<uint32_t>(b))) {
                    slice.list[n++] = static_cast<uint32_t>(b);
                } else {
                    d.countedSectors -= ds;
                }
                b = nextUsed(b + 1);
            }
            // Happens when the blocks left over all stay where they are: there is nothing to
            // submit.
            if (n == 0) {
                break;
            }
            records += UpdateCopiedBlocks(slice.list, n, slice.buffer);
            writer.Submit(n);
        }
        // The writer works in `buffer` and `list`, so the writes have to end before the return
        // frees both.
        writer.Wait();
        d.writtenSectors += records * recordSectors;
        return;
    }
    // One disk, overlapping: blocks move up before the first one that moves down and down
    // from it on (the packing keeps their order), so the upward part is copied from the top.
    std::vector<uint32_t> up;
    std::vector<uint32_t> down;
    bool falling = false;
    for (uint64_t b = nextUsed(0); b != ~uint64_t{0}; b = nextUsed(b + 1)) {
        const auto block = static_cast<uint32_t>(b);
        const uint64_t from = oldPlace(block);
        const uint64_t to = newPlace(block);
        // Once a block has moved down, no later one may move up: the two passes below rely on this
        // split. A block that keeps its place is allowed on either side.
        if (to < from) {
            falling = true;
        } else if (falling && to > from) {
            RaiseNtfsFault(NtfsFault::kRemapIncorrect);
        }
        if (to == from) {
            continue;
        }
        (falling ? down : up).push_back(block);
        d.countedSectors += ds;
    }
    d.ReportProgress();
    SectorBuffer buffer(uint64_t{batch} * blockBytes, d.sectorSize);
    std::vector<uint32_t> list(batch);
    uint64_t records = 0;
    // Fills the buffer with a whole batch before writing any of it, so old and new places may
    // overlap within a batch; only the order of the batches matters.
    auto copy = [&](const uint32_t* blocks, uint32_t n) {
        std::copy(blocks, blocks + n, list.begin());
        records += UpdateCopiedBlocks(list.data(), n, buffer.Data());
        d.WriteBlocks(list.data(), n, buffer.Data());
    };
    // Highest batch first, since a block moving up may land on the source of a later one. With 150
    // blocks and a batch of 64 the index ranges are 86 to 149, 22 to 85 and 0 to 21.
    for (size_t end = up.size(); end > 0;) {
        const size_t first = end > batch ? end - batch : 0;
        copy(up.data() + first, static_cast<uint32_t>(end - first));
        end = first;
    }
    // Lowest batch first here. The upward pass cannot have hit these sources: the order of blocks
    // is kept, so its targets lie below the targets here, which in turn lie below their sources.
    for (size_t first = 0; first < down.size(); first += batch) {
        copy(down.data() + first,
             static_cast<uint32_t>(std::min<size_t>(batch, down.size() - first)));
    }
    d.writtenSectors += records * recordSectors;
}

// Used blocks in [from, to), 0 for an empty range. With k = 4, clusters 1 and 2 used, from = 5 and
// to = 11: two clusters give 8, less block 4 and less block 11, which leaves 6. The corrections
// also hold when the range lies within one cluster.
uint64_t NTFSProcessor::UsedBlocks(uint64_t from, uint64_t to) const {
    const uint64_t k = clusterSplit;
    if (to <= from) {
        return 0;
    }
    // Whole clusters, less the blocks of the first cluster before `from` and of the last one
    // from `to` on.
    const auto first = static_cast<uint32_t>(from / k);
    const auto last = static_cast<uint32_t>((to - 1) / k);
    uint64_t n = uint64_t{clusterRemap.Count(first, last + 1)} * k;
    if (clusterBitmap.Test(first)) {
        n -= from % k;
    }
    if (clusterBitmap.Test(last)) {
        n -= (last + 1) * k - to;
    }
    return n;
}

// The used block with index n, counted from 0, at or after `from`; ~0 when there are too few. With
// k = 4, clusters 1, 3 and 4 used, from = 5 and n = 6: blocks 5 to 7 take three, so index 3
// remains from cluster 2 on, which is block 15 in cluster 3.
uint64_t NTFSProcessor::NthUsedBlock(uint64_t from, uint64_t n) const {
    const uint64_t k = clusterSplit;
    const auto first = static_cast<uint32_t>(from / k);
    if (clusterBitmap.Test(first)) {
        const uint64_t rest = k - from % k;
        if (n < rest) {
            return from + n;
        }
        n -= rest;
    }
    const uint32_t cluster = clusterRemap.FindNth(first + 1, static_cast<uint32_t>(n / k),
                                                  static_cast<uint32_t>(blockCount));
    return cluster == Bitmap::kNone ? ~uint64_t{0} : uint64_t{cluster} * k + n % k;
}

// Tries a layout on one disk where the used blocks common to both volumes stay in place and only
// the rest is packed. Returns true with the records already updated for it, or false with window,
// geometry and record state as before, so that the caller can pack everything instead.
// FullCopyingRequired is caught here and ends one attempt, not the copy.
bool NTFSProcessor::TryKeptWindow() {
    NTFSProcessor& d = *destination;
    if (!SameDevice(disk, d.disk)) {
        return false;
    }
    const uint32_t ds = d.blockSize;
    // Both starts have to agree modulo ds, or no block of one volume would coincide with a block
    // of the other. With start % 8 = 3 and d.start % 8 = 6 the shift is -3, so sh = 5 and the new
    // start gives 3 again.
    const int64_t shift = static_cast<int64_t>(start % ds) - static_cast<int64_t>(d.start % ds);
    if (shift != 0 && d.disableFitting) {
        return false;
    }
    const uint64_t sh = static_cast<uint64_t>(shift < 0 ? shift + ds : shift);
    if (d.size <= sh + 1) {
        return false;
    }
    // Whole blocks left after the shift, with one sector kept out of them. `zone` is the number of
    // blocks that are taken, so n - zone are free.
    const uint64_t n = (d.size - sh - 1) / ds;
    const uint64_t zone =
        uint64_t{d.logClusters} + d.reqClusters[0] + BitmapClusters(n, ds) + MftBitmapClusters();
    if (zone > n || n > 0xFFFFFFFFu) {
        return false;
    }
    const uint64_t newStart = d.start + sh;
    const uint64_t regionStart = std::max(start, newStart) + uint64_t{bootClusters} * blockSize;
    const uint64_t regionEnd =
        std::min(newStart + n * ds, start + uint64_t{blockSize} * blockCount);
    if (regionEnd <= regionStart) {
        return false;
    }
    // In source blocks, the common region rounded inwards. With start = 100, ds = 8 and a region
    // from 121 to 200, w is 3 and e is 12.
    const uint64_t w = (regionStart - start + ds - 1) / ds;
    const uint64_t e = (regionEnd - start) / ds;
    const uint64_t used = UsedBlocks(w, e);
    if (used == 0) {
        return false;
    }
    // The most records the kept blocks could hold. Ten blocks of 8 sectors with 2-sector records
    // make 40, and 41 records to change then end the attempt.
    const uint64_t recordsInWindow = used * ds / recordSectors;
    if (recordsInWindow < recordCount &&
        dirtyRecords.CountSet(0, Bitmap::kNone) > recordsInWindow) {
        return false;
    }
    // Saved for an attempt that fails.
    const uint32_t savedZoneStart = zoneStart;
    const uint64_t savedStart = d.start;
    const uint64_t savedSectorCount = d.sectorCount;
    const uint64_t savedSize = d.size;
    const uint64_t savedBlockCount = d.blockCount;
    const uint64_t savedFreeBlocks = d.freeBlocks;
    const uint32_t savedHidden = d.hiddenSectors;
    Bitmap savedDirty;
    savedDirty.Assign(dirtyRecords);
    Bitmap savedRecords;
    savedRecords.Assign(recordBitmap);
    uint32_t savedIndexSectors[7];
    std::memcpy(savedIndexSectors, indexSectors, sizeof indexSectors);
    uint32_t savedDestinationIndexSectors[7];
    std::memcpy(savedDestinationIndexSectors, d.indexSectors, sizeof d.indexSectors);

    // The window shrinks to its first and last used block. keepOffset is the number of used blocks
    // before it. The kept blocks take no room in the packed part, so zoneStart drops by their
    // number.
    const uint64_t first = NthUsedBlock(w, 0);
    const uint64_t last = NthUsedBlock(first, used - 1);
    keepStart = static_cast<uint32_t>(first);
    keepEnd = static_cast<uint32_t>(last + 1);
    keepOffset = static_cast<uint32_t>(UsedBlocks(0, first));
    zoneStart = static_cast<uint32_t>(zoneStart - used);
    // The window moves D's start by sh; past 32 bits the field stays 0.
    d.hiddenSectors = NoFSProcessor::HiddenSectorsField(d.hiddenSectorsValue + sh);
    d.sectorCount -= sh;
    d.size -= sh;
    d.start = newStart;
    d.blockCount = n;
    d.freeBlocks = n - zone;
    // The same window in the destination's block numbers. The starts agree modulo ds, so the
    // division is exact: start = 1000, newStart = 904, ds = 8 and first = 10 give 22.
    d.keepStart = static_cast<uint32_t>((start + first * ds - newStart) / ds);
    d.keepEnd = static_cast<uint32_t>((start + (last + 1) * ds - newStart) / ds);
    // Holes in the window that cannot stay empty. With 500 holes and 300 free blocks in the
    // destination, 200 holes have to take moved blocks; with 200 holes none has to.
    const uint64_t holes = keepEnd - keepStart - used;
    keepHoles = static_cast<uint32_t>(std::max(holes, n - zone) - (n - zone));
    // Two rounds at most: the second one runs with keepHoles at 0, and a failure with that value
    // leaves the loop.
    for (bool again = true; again;) {
        again = false;
        try {
            CheckRecordsContiguous(mftLcn, mftHeadRecords);
            CheckRecordsContiguous(mftMirrLcn, mirrRecordCount);
            Bitmap second;
            second.Assign(dirtyRecords);
            if (d.start == start && clusterSplit == 1 &&
                UsedBlocks(keepEnd, uint64_t{blockCount}) == 0) {
                Bitmap skip;
                SystemRecordSet(skip);
                UpdateRecordsInPlace(&skip, &second);
            } else {
                UpdateRecordsInPlace(nullptr, &second);
            }
            return true;
        } catch (const FullCopyingRequired&) {
            // A failed round leaves traces: LayOutWithList marks records used, MakeAttrlistPatch
            // changes the free count, and rebuilt records and clusters are queued. The next
            // attempt must not see them.
            dirtyRecords.Assign(savedDirty);
            recordBitmap.Assign(savedRecords);
            std::memcpy(indexSectors, savedIndexSectors, sizeof indexSectors);
            std::memcpy(d.indexSectors, savedDestinationIndexSectors, sizeof d.indexSectors);
            pendingRecords.clear();
            pendingClusters.clear();
            d.freeBlocks = n - zone;
            if (clusterSplit != 1) {
                indexRecords.SetRange(0, indexRecords.Count(), false);
            }
        }
        if (d.start != start || keepHoles == 0) {
            break;
        }
        // In place, a second window without holes to fill: every used block before the point
        // that leaves the destination's free clusters behind it keeps its place, and the rest
        // is packed after it.
        const uint64_t k = clusterSplit;
        const uint64_t spare = n - zone;
        // Finds the block with exactly `spare` free blocks before it. With k = 4, spare = 10 and
        // cluster 9 as the third free one, end is 38: two whole free clusters and 2 blocks of the
        // third make 10.
        const uint32_t cluster = freeRemap.FindNth(0, static_cast<uint32_t>(spare / k),
                                                   static_cast<uint32_t>(blockCount));
        if (cluster == Bitmap::kNone) {
            break;
        }
        const uint64_t end = uint64_t{cluster} * k + spare % k;
        if (end >= k * blockCount) {
            RaiseNtfsFault(NtfsFault::kIntersectionMiscalculated);
        }
        const uint64_t from = k * bootClusters;
        const uint64_t kept = UsedBlocks(from, end);
        if (kept == 0) {
            break;
        }
        keepStart = static_cast<uint32_t>(from);
        keepEnd = static_cast<uint32_t>(NthUsedBlock(from, kept - 1) + 1);
        keepOffset = static_cast<uint32_t>(UsedBlocks(0, from));
        keepHoles = 0;
        d.keepStart = keepStart;
        d.keepEnd = keepEnd;
        // Counted from the saved value, as zoneStart already lacks the blocks of the first window.
        zoneStart = static_cast<uint32_t>(savedZoneStart - kept);
        again = true;
    }
    keepStart = keepEnd = keepOffset = keepHoles = 0;
    zoneStart = savedZoneStart;
    d.start = savedStart;
    d.sectorCount = savedSectorCount;
    d.size = savedSize;
    d.blockCount = savedBlockCount;
    d.freeBlocks = savedFreeBlocks;
    d.hiddenSectors = savedHidden;
    d.keepStart = d.keepEnd = 0;
    return false;
}

// Sets up the numbering the later steps share. At least one of clusterMerge and clusterSplit is 1:
// from 8-sector to 2-sector clusters the split is 4, from 8 to 16 the merge is 2. The window
// starts empty, and TryKeptWindow may open one.
void NTFSProcessor::PrepareCopyRemap() {
    NTFSProcessor& d = *destination;
    clusterRemap.Build(clusterBitmap);
    pendingRecords.clear();
    pendingClusters.clear();
    zoneStart = d.reqClusters[0];
    clusterMerge = d.blockSize > blockSize ? d.blockSize / blockSize : 1;
    clusterSplit = d.blockSize > blockSize ? 1 : blockSize / d.blockSize;
    sourceClusterSectors = blockSize;
    keepStart = keepEnd = keepOffset = keepHoles = 0;
    d.keepStart = d.keepEnd = 0;
    if (clusterSplit != 1 || clusterMerge != 1) {
        indexRecords.Resize(recordCount);
        indexRecords.SetRange(0, recordCount, false);
    }
    // The complement of clusterBitmap, indexed so that TryKeptWindow can look up a free cluster by
    // its rank.
    freeClusters.Resize(static_cast<uint32_t>(blockCount));
    freeClusters.SetRange(0, static_cast<uint32_t>(blockCount), true);
    for (uint32_t c = clusterBitmap.FindSet(0); c != Bitmap::kNone;
         c = clusterBitmap.FindSet(c + 1)) {
        freeClusters.Set(c, false);
    }
    freeRemap.Build(freeClusters);
}

// A kept window has its records updated inside TryKeptWindow, so the packed branch runs only when
// that fails. A FullCopyingRequired thrown there is not caught any more and leaves
// CopyToDestination before any block has moved.
void NTFSProcessor::UpdateRecordsBeforeWriting() {
    if (clusterMerge != 1) {
        PlanUnits();
        if (SameDevice(disk, destination->disk)) {
            PlaceInPlace();
        }
        AssignNewClusters();
        CheckRecordsContiguous(mftLcn, mftHeadRecords);
        CheckRecordsContiguous(mftMirrLcn, mirrRecordCount);
        UpdateRecordsInPlace(nullptr, nullptr);
    } else if (!TryKeptWindow()) {
        CheckRecordsContiguous(mftLcn, mftHeadRecords);
        CheckRecordsContiguous(mftMirrLcn, mirrRecordCount);
        if (clusterSplit == 1) {
            Bitmap skip;
            SystemRecordSet(skip);
            UpdateRecordsInPlace(&skip, nullptr);
        } else {
            UpdateRecordsInPlace(nullptr, nullptr);
        }
    }
}

// Runs after the record update, which can queue records and clusters and mark more records used,
// and before the move, which adds its own sectors to countedSectors.
void NTFSProcessor::SetCopyCounts() {
    NTFSProcessor& d = *destination;
    const uint32_t mftBitmapClusters = MftBitmapClusters();
    const uint64_t bitmapClusters = BitmapClusters(d.blockCount, d.blockSize);
    const uint64_t zone = uint64_t{mftBitmapClusters} + d.logClusters + bitmapClusters;
    if (uint64_t{zoneStart} + zone > d.blockCount) {
        RaiseResizeImpossible();
    }
    uint64_t pendingSectors = 0;
    // Only the clusters before firstFreed are written, so only they count.
    for (const PendingClusters& block : pendingClusters) {
        pendingSectors += uint64_t{block.firstFreed} * d.blockSize;
    }
    const uint32_t records = CopyRecordCount(d.blockSize);
    const uint32_t mirrorRecords = CopyMirrorRecords(d.blockSize);
    // RemapBlock takes source blocks of the destination's cluster size, so a cluster number is
    // scaled first: with a split of 4, cluster 10 is block 40.
    d.mftLcn = RemapBlock(mftLcn * clusterSplit);
    d.mftMirrLcn = RemapBlock(mftMirrLcn * clusterSplit);
    d.writtenSectors = 0;
    d.freeRecordCount = records - recordBitmap.CountSet(0, Bitmap::kNone);
    // With 10 zone blocks of 8 sectors, 20 changed, 4 mirror, 8 added and 3 pending records of 2
    // sectors, and one pending cluster: 80 + 70 + 2 + 8 = 160.
    d.countedSectors = uint64_t{d.blockSize} * zone +
                       (uint64_t{dirtyRecords.CountSet(0, Bitmap::kNone)} + mirrorRecords +
                        (records - recordCount) + pendingRecords.size()) *
                           recordSectors +
                       2 + pendingSectors;
}

void NTFSProcessor::BuildCopyMftRuns() {
    NTFSProcessor& d = *destination;
    d.mftRunlist.Clear();
    // Rounded up to whole clusters: 100 records of 2 sectors at 8 sectors a cluster make 25. The
    // count is the source's, so records the copy adds are not covered by these runs.
    const uint64_t mftClusters =
        (uint64_t{recordSectors} * recordCount + d.blockSize - 1) / d.blockSize;
    uint64_t sourceBlock = 0;
    for (uint64_t j = 0; j < mftClusters; ++j) {
        if (clusterMerge != 1) {
            uint32_t lcn = 0;
            uint32_t rest = 0;
            mftRunlist.Lookup(static_cast<uint32_t>(j * clusterMerge), lcn, rest);
            if (lcn == kSparseLcn) {
                RaiseFileRecordCorrupted();
            }
            d.mftRunlist.Add(static_cast<uint32_t>(j), RemapBlock(lcn), 1);
            continue;
        }
        // Only the first part of a source cluster is looked up; the other parts follow it inside
        // that cluster. Each part is remapped by itself, since the edge of a kept window can fall
        // between them.
        if (j % clusterSplit == 0) {
            uint32_t lcn = 0;
            uint32_t rest = 0;
            mftRunlist.Lookup(static_cast<uint32_t>(j / clusterSplit), lcn, rest);
            if (lcn == kSparseLcn) {
                RaiseFileRecordCorrupted();
            }
            sourceBlock = uint64_t{lcn} * clusterSplit;
        } else {
            ++sourceBlock;
        }
        d.mftRunlist.Add(static_cast<uint32_t>(j), RemapBlock(static_cast<uint32_t>(sourceBlock)),
                         1);
    }
}

// Returns the numbers of the rebuilt records, because pendingRecords is emptied here and
// ConvertCopiedIndexes still has to tell them apart. The clusters of a list are written before the
// record that points to them.
std::vector<uint32_t> NTFSProcessor::WriteChangedRecords() {
    NTFSProcessor& d = *destination;
    std::vector<uint32_t> numbers;
    for (uint32_t i = dirtyRecords.FindSet(0); i != Bitmap::kNone;
         i = dirtyRecords.FindSet(i + 1)) {
        numbers.push_back(i);
    }
    if (!numbers.empty()) {
        UpdateRecordBatch(numbers.data(), static_cast<uint32_t>(numbers.size()), nullptr);
    }
    dirtyRecords.SetRange(0, dirtyRecords.Count(), false);
    // The rebuilt files: their new attribute lists, then their records.
    {
        const uint64_t clusterBytes = uint64_t{d.blockSize} * 512;
        SectorBuffer cluster(clusterBytes, d.sectorSize);
        for (const PendingClusters& block : pendingClusters) {
            for (uint32_t i = 0; i < block.firstFreed; ++i) {
                std::memcpy(cluster.Data(), block.data.data() + i * clusterBytes, clusterBytes);
                d.Write(d.ClusterSector(block.clusters[i]), d.blockSize, cluster.Data());
            }
        }
    }
    std::vector<uint32_t> rebuilt;
    for (PendingRecord& pending : pendingRecords) {
        TransferRecord(true, pending.image.Data(), pending.number);
        rebuilt.push_back(pending.number);
    }
    pendingRecords.clear();
    return rebuilt;
}

void NTFSProcessor::ConvertCopiedIndexes(const std::vector<uint32_t>& rebuilt) {
    FileRecord record(*this);
    AttributeList list(*this);
    // A rebuilt file's list was written with the new VCNs: only its indexes convert.
    for (const uint32_t i : rebuilt) {
        if (!indexRecords.Test(i)) {
            continue;
        }
        // Clearing the bit keeps the second loop away from this file, where its VCNs would be
        // converted twice.
        indexRecords.Set(i, false);
        record.Read(i);
        list.Open(record);
        EnumAttrs(list, ntfs::kIndexRoot, &NTFSProcessor::ConvertIndex);
    }
    for (uint32_t i = indexRecords.FindSet(0); i != Bitmap::kNone;
         i = indexRecords.FindSet(i + 1)) {
        record.Read(i);
        list.Open(record);
        if (list.SectorsToRewrite() != 0) {
            // SetCopyCounts did not include these sectors, so the expected count grows here.
            destination->countedSectors += list.SectorsToRewrite();
            list.RewriteListVcns();
        }
        EnumAttrs(list, ntfs::kIndexRoot, &NTFSProcessor::ConvertIndex);
    }
}

// Builds the mirror from records read back through TransferRecord, so it has to follow the writing
// of changed, rebuilt and converted records.
void NTFSProcessor::WriteCopyMirror(uint32_t mirrorRecords) {
    NTFSProcessor& d = *destination;
    const uint64_t sectors = uint64_t{mirrorRecords} * recordSectors;
    SectorBuffer mirror(sectors * 512, d.sectorSize);
    for (uint32_t i = 0; i < mirrorRecords; ++i) {
        TransferRecord(false, mirror.Data() + uint64_t{i} * recordSectors * 512, i);
    }
    d.Write(d.ClusterSector(d.mftMirrLcn), sectors, mirror.Data());
    d.mirrRecordCount = mirrorRecords;
}

void NTFSProcessor::CarryLabelAndTrackedSectors() {
    NTFSProcessor& d = *destination;
    if (std::memcmp(volumeLabel, d.volumeLabel, sizeof volumeLabel) != 0) {
        // The label goes into the copy, through the copy's own layout.
        try {
            d.SetLabel(d.volumeLabel);
        } catch (const Error&) {
            // The copy goes on without the new label, and the field returns to the one carried
            // over from the source.
            std::memcpy(d.volumeLabel, volumeLabel, sizeof volumeLabel);
        }
    }
    for (int i = 1; i < std::min(4, kTrackedSectors); ++i) {
        const uint64_t t = trackedSectors[i];
        // Only the first sector of a used source cluster is carried over; for others the
        // destination's value stays as it is.
        if (t < start || (t - start) % blockSize != 0) {
            continue;
        }
        const uint64_t c = (t - start) / blockSize;
        if (c < blockCount && clusterBitmap.Test(static_cast<uint32_t>(c)) && clusterMerge != 1) {
            uint32_t cluster = 0;
            uint32_t remainder = 0;
            SectorToNewCluster(clusterRemap.Count(0, static_cast<uint32_t>(c)), 0, cluster,
                               remainder);
            d.trackedSectors[i] = d.start + uint64_t{cluster} * d.blockSize + remainder;
        } else if (c < blockCount && clusterBitmap.Test(static_cast<uint32_t>(c))) {
            d.trackedSectors[i] =
                d.start +
                uint64_t{RemapBlock(static_cast<uint32_t>(c * clusterSplit))} * d.blockSize;
        }
    }
}

void NTFSProcessor::CopyToDestination() {
    NTFSProcessor& d = *destination;
    // Turns record I/O back to the source when the method is left, also by an exception.
    struct IoReset {
        NTFSProcessor& p;
        ~IoReset() { p.ioOnDestination = false; }
    } reset{*this};
    PrepareCopyRemap();
    // Everything that can fail on the records is tried before the first write.
    UpdateRecordsBeforeWriting();
    SetCopyCounts();
    mftRunlist.Sort();
    if (clusterMerge != 1) {
        CopyMergedClusters();
    } else {
        MoveData();
    }

    // The destination's MFT runs, one destination cluster at a time (merged as they go).
    BuildCopyMftRuns();
    const uint32_t records = CopyRecordCount(d.blockSize);
    const uint32_t mirrorRecords = CopyMirrorRecords(d.blockSize);
    d.recordSectors = recordSectors;
    d.recordCount = records;
    d.mirrRecordCount = 0;  // the mirror is written whole below
    // From here on record I/O goes to the destination, so its runs, record size and counts have to
    // be set before.
    ioOnDestination = true;

    WriteCopyBootSector();
    const std::vector<uint32_t> rebuilt = WriteChangedRecords();
    if (clusterSplit != 1 || clusterMerge != 1) {
        ConvertCopiedIndexes(rebuilt);
    }
    WriteGrownRecords();
    WriteCopyMirror(mirrorRecords);
    WriteZoneStreams();
    pendingClusters.clear();
    // The label is set after this check, so its writes stay out of the comparison.
    d.VerifyCopiedCount();
    CarryLabelAndTrackedSectors();
}

}  // namespace resizer
