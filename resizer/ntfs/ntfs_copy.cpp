// The NTFS copy at the same or smaller clusters: the destination's layout, the cluster remap
// (used clusters packed from the volume start, then the new $MFT bitmap, $LogFile and $Bitmap),
// the rewrite of every FILE record for that layout, the data move (on another disk with the
// writer thread, on one disk in an order that never overwrites a block still to be read), the
// boot sectors, the MFT mirror, the rebuilt system streams and the index conversion when the
// cluster size changes.
#include <algorithm>
#include <cstring>
#include <vector>

#include "file/filesys/ntfs/ntfs_format.h"
#include "resizer/base/error.h"
#include "resizer/fs_types.h"
#include "resizer/fsnone/fs_none.h"
#include "resizer/generic/batch_writer.h"
#include "resizer/ntfs/ntfs_errors.h"
#include "resizer/ntfs/ntfs_processor.h"
#include "resizer/same_device.h"

namespace resizer {
namespace {

using ntfs::Get;
using ntfs::Put;
namespace at = ntfs::attr;
namespace ih = ntfs::indexheader;
namespace ie = ntfs::indexentry;
namespace le = ntfs::listentry;

// Target size of one buffered transfer, 4 MiB. MoveData and WriteZoneStreams divide it by the
// cluster's bytes plus 4, because a buffered cluster also takes one 4-byte number in the block
// list.
constexpr uint32_t kBatchBytes = 0x400000;

// Rounds up to the next power of two: 8 gives 3, 5 also gives 3, and both 0 and 1 give 0. The
// callers here pass the ratio of two cluster sizes or one such ratio's split factor. An argument
// above 2^31 would push the shift past the width of the type.
uint32_t Log2(uint32_t n) {
    uint32_t k = 0;
    while ((1u << k) < n) {
        ++k;
    }
    return k;
}

// Accepts 1, 2, 4 and so on up to 128. Clearing the lowest set bit with n & (n - 1) leaves zero
// for a power of two, but also for 0, which therefore needs its own test.
bool PowerOfTwoClusters(uint32_t n) {
    return n != 0 && n <= 128 && (n & (n - 1)) == 0;
}

// Clusters of a bitmap of `bits` bits at `clusterSectors` sectors per cluster.
uint64_t BitmapClusters(uint64_t bits, uint32_t clusterSectors) {
    // One sector holds 4096 bits. The form (bits - 1) / x + 1 rounds up without overflowing near
    // the top of the range, and zero is handled apart because bits - 1 would wrap. With 8-sector
    // clusters, 32768 bits take one cluster and 32769 take two.
    return bits == 0 ? 0 : (bits - 1) / (uint64_t{clusterSectors} * 4096) + 1;
}

// The block-number unit of an index block of `bytes` at `clusterSectors` sectors per cluster.
uint32_t IndexUnit(uint32_t bytes, uint32_t clusterSectors) {
    // A block smaller than a cluster is numbered in sectors, a larger or equal one in clusters. A
    // 4096-byte block has 8 sectors: at 2-sector clusters its unit is 4, at 8-sector clusters 1,
    // and at 16-sector clusters 8. UpdateIndexRoot and ConvertIndex scale child numbers by the
    // ratio of two such units, so both must use this same rule.
    const uint32_t sectors = bytes / 512;
    return sectors < clusterSectors ? sectors : sectors / clusterSectors;
}

bool Named(const uint8_t* a, const char16_t* name, uint32_t length) {
    return NTFSProcessor::NameEquals(attribute::Name(a).data(), attribute::NameLength(a), name,
                                     length);
}

// Name of the $DATA stream in record 8 that UpdateRecord replaces by a single sparse run over the
// whole destination.
constexpr char16_t kBad[] = u"$Bad";

}  // namespace

// At smaller clusters a compressed attribute keeps its compressed blocks and its unit grows by
// the split (16 clusters of 4 KiB become 32 of 2 KiB): readers handle the 16-cluster unit only,
// so those files would come back unreadable. Such a copy is refused before anything is written.
bool NTFSProcessor::HoldsCompressedData() const {
    return compressedData || (flags & kFlagUnsupportedCompression) != 0;
}

// Combines this object's record count with the destination's cluster size once a destination is
// set. The source's count is enough even if the copy gets more records: that growth happens only
// while the records fill less than one cluster, and it stops at 128 records at most, which still
// fit one bitmap cluster.
uint32_t NTFSProcessor::MftBitmapClusters() const {
    const NTFSProcessor& d = destination != nullptr ? *destination : *this;
    return static_cast<uint32_t>(BitmapClusters(recordCount, d.blockSize));
}

// Readers take the MFT's first cluster as a whole, and $MFTMirr as a whole cluster of records
// once a cluster holds more than four (the format lays new volumes out so): at clusters larger
// than all the records of the MFT (a nearly empty volume) the copy's $MFT and $MFTMirr hold
// one cluster of records each, the records past the source's free.
uint32_t NTFSProcessor::CopyRecordCount(uint32_t clusterSectors) const {
    // With 2-sector records and 128-sector clusters, 40 records fill 80 sectors, so the copy gets
    // 128 / 2 = 64 records; a source with 64 or more keeps its count. The test for a zero record
    // size protects the division below.
    if (clusterSectors <= blockSize || recordSectors == 0 ||
        uint64_t{recordCount} * recordSectors >= clusterSectors) {
        return recordCount;
    }
    return clusterSectors / recordSectors;
}

uint32_t NTFSProcessor::CopyMirrorRecords(uint32_t clusterSectors) const {
    const uint32_t records = CopyRecordCount(clusterSectors);
    // A changed record count means the first MFT cluster grew to a full cluster of records, and
    // the mirror then takes the same number. Otherwise the source's mirror length is kept.
    return records != recordCount ? records : mirrRecordCount;
}

// Does nothing when the copy keeps the source's record count, as both bounds are then equal.
// CopyToDestination calls it after switching record I/O to the destination and before the mirror
// is filled, so the mirror picks up the new records.
void NTFSProcessor::WriteGrownRecords() {
    FileRecord record(*this);
    for (uint32_t n = recordCount; n < CopyRecordCount(destination->blockSize); ++n) {
        record.Create(n);
        // Zero flags leave the in-use bit clear, which agrees with freeRecordCount, where the
        // added records were counted as free.
        Put<uint16_t>(record.Header(), ntfs::record::kFlags, 0);
        record.Save();
    }
}

// Sets blockCount, freeBlocks and logClusters, and with minimize also shrinks size. blockSize and
// size must already be final, both in sectors. The content, the MFT bitmap, the log and the volume
// bitmap must fit together, or the layout is refused.
void NTFSProcessor::SetLayout(uint64_t reserved, bool minimize) {
    // reserved: the clusters the content and the MFT bitmap need, before $LogFile and $Bitmap.
    if (blockSize >= size) {
        RaiseFormatImpossible();
    }
    // The log starts at 4096 sectors, 2 MiB: 512 clusters of 8 sectors or 32 of 128. The growth
    // further down adds to this minimum.
    logClusters = 4096 / blockSize;
    // The last sector stays outside the clusters because WriteCopyBootSector puts the second boot
    // sector at size - 1.
    const uint64_t clusters = (size - 1) / blockSize;
    const uint64_t needed = reserved + logClusters;
    const uint64_t bitmap = BitmapClusters(clusters, blockSize);
    if (clusters < bitmap || clusters - bitmap < needed) {
        RaiseResizeImpossible();
    }
    if (minimize) {
        // The volume bitmap also has to describe its own clusters, so its size is iterated until
        // it stops changing. With 8-sector clusters and needed = 32768, h = 1 gives 32769 bits and
        // so 2 clusters; h = 2 gives 32770 bits and again 2. The result is blockCount 32770 and a
        // size of 32770 * 8 + 1 sectors.
        uint64_t h = 1;
        for (;;) {
            const uint64_t next = BitmapClusters(needed + h, blockSize);
            if (next == h) {
                break;
            }
            h = next;
        }
        blockCount = needed + h;
        freeBlocks = 0;
        size = blockCount * blockSize + 1;
    } else {
        blockCount = clusters;
        // Cannot go below zero: the test above already showed that clusters - bitmap covers
        // needed.
        freeBlocks = clusters - needed - bitmap;
        // $LogFile grows with the volume: 1 % of it, at most 64 MB, in 16 KB steps.
        const uint64_t target = std::min<uint64_t>((clusters - 1) / 100 + 1, 0x20000 / blockSize);
        // One resize adds at most half a percent of the volume to the log, and the saturating
        // difference stops it at the target. For 1,000,000 clusters of 8 sectors the target is
        // 10000, the start is 512 and the step is min(5000, 9488) = 5000.
        const uint64_t step = std::min<uint64_t>(
            (clusters - 1) / 200 + 1, std::max<uint64_t>(target, logClusters) - logClusters);
        // 16 KB in clusters: 4 at 8-sector clusters. From 32-sector clusters on, a single cluster
        // is the step, since the quotient would otherwise reach zero.
        const uint64_t unit = std::max<uint32_t>(1, 32 / blockSize);
        // Rounds the step up to whole units, while the minimum with freeBlocks followed by the
        // division keeps the growth within the free clusters. A step of 5000 with unit 4 becomes 4
        // * (5003 / 4) = 5000. If fewer free clusters remain than one unit, the log does not grow.
        const uint64_t growth = unit * (std::min<uint64_t>(freeBlocks, step + unit - 1) / unit);
        logClusters += static_cast<uint32_t>(growth);
        freeBlocks -= growth;
    }
    // Cluster numbers are 32-bit in every runlist this processor writes: a layout past them is
    // refused, never wrapped.
    if (blockCount > 0xFFFFFFFFu) {
        RaiseResizeImpossible();
    }
}

// Prepares this object as the destination. It takes the analysis results from the source, converts
// them to the chosen cluster size, lays out the volume and then applies the placement options. The
// order matters: SetLayout reads blockSize, recordCount and reqClusters, so those are assigned
// before it. Nothing is written to disk here.
void NTFSProcessor::CalculateParameters(const FsOptions& options, FSProcessor* source) {
    if (sectorSize != 512) {
        RaiseFormatImpossible();
    }
    if (source == nullptr) {
        // A new, empty volume for Format.
        ChooseNewLayout(options);
        return;
    }
    if (source->GetType() != kFsNTFS) {
        RaiseResizeImpossible();
    }
    auto& s = static_cast<NTFSProcessor&>(*source);
    // UpdateRecord turns the $Bad stream into one sparse run, so the source's list of bad clusters
    // is not carried over. Where the two volumes share sectors those bad places could be used
    // again, hence the refusal for overlapping volumes.
    if (s.badBlocks != 0 && Overlaps(s)) {
        Raise(kBadBlocksRecord);
    }
    recordSectors = s.recordSectors;
    extraNameCount = s.extraNameCount;
    fileCount = s.fileCount;
    directoryCount = s.directoryCount;
    fileBytes = s.fileBytes;
    // The one flag taken from the source is the unsupported-compression bit; the destination's
    // other flags keep their values.
    flags = (flags & ~kFlagUnsupportedCompression) | (s.flags & kFlagUnsupportedCompression);
    // A BlockSize of 0 in the options keeps the source's cluster size.
    const uint32_t clusterSectors = options.BlockSize != 0 ? options.BlockSize : s.blockSize;
    if (!PowerOfTwoClusters(clusterSectors)) {
        RaiseResizeImpossible();
    }
    if (clusterSectors < s.blockSize && s.HoldsCompressedData()) {
        RaiseResizeImpossible();
    }
    // The records past the source's that a larger cluster adds are free.
    recordCount = s.CopyRecordCount(clusterSectors);
    // Every record added by a larger cluster is free, so the difference goes onto the source's
    // free count. WriteGrownRecords later creates those records.
    freeRecordCount = s.freeRecordCount + (recordCount - s.recordCount);
    // At bigger clusters the analysis's counts at those sizes hold; the plan of the copy
    // fixes the exact count.
    const uint32_t k = clusterSectors > s.blockSize ? 0 : Log2(s.blockSize / clusterSectors);
    const uint32_t m = clusterSectors > s.blockSize ? Log2(clusterSectors / s.blockSize) : 0;
    for (uint32_t i = 0; i < 8; ++i) {
        const uint64_t value =
            m != 0 ? (i + m < 8 ? uint64_t{s.reqClusters[i + m]} : uint64_t{s.reqClusters[7]})
            : i < k ? uint64_t{s.reqClusters[0]} << (k - i)
                    : uint64_t{s.reqClusters[i - k]};
        // The shift is done in 64 bits and can add up to seven bits, so the result is tested
        // before it goes into the 32-bit table.
        if (value > 0xFFFFFFFFu) {
            RaiseResizeImpossible();
        }
        reqClusters[i] = static_cast<uint32_t>(value);
    }
    blockSize = clusterSectors;
    // The boot area keeps its length in sectors, rounded up to whole new clusters: two 8-sector
    // clusters are 16 sectors and become one 32-sector cluster.
    bootClusters = static_cast<uint32_t>(
        (uint64_t{s.blockSize} * s.bootClusters + clusterSectors - 1) / clusterSectors);
    std::memcpy(indexSectors, s.indexSectors, sizeof indexSectors);
    std::memcpy(volumeLabel, s.volumeLabel, sizeof volumeLabel);
    disableFitting = options.DisableFitting;
    // Without the option the copy carries the source's serial number. With it, the volumeId this
    // object already has stays, and WriteCopyBootSector writes that one.
    if (!options.NewSerialNumber) {
        std::memcpy(volumeId, s.volumeId, 8);
    }
    SetLayout(uint64_t{reqClusters[0]} + BitmapClusters(recordCount, blockSize),
              options.MinimizeSize);
    ApplyPlacementOptions(options);
}

// Hidden sectors are counted from the extended partition's start if that lies at or before the
// volume, otherwise from the start of the disk. The full 64-bit value is kept beside the field
// because TryKeptWindow may move the start and has to compute the field again from it.
void NTFSProcessor::ApplyPlacementOptions(const FsOptions& options) {
    const uint64_t hidden =
        options.ExtPartitionStart <= start ? start - options.ExtPartitionStart : start;
    hiddenSectorsValue = hidden;
    hiddenSectors = NoFSProcessor::HiddenSectorsField(hidden);
    if (options.SetVolumeLabel) {
        std::memcpy(volumeLabel, options.VolumeLabel, sizeof volumeLabel);
    }
}

// Runs the copy described by CalculateParameters, which has to come first: a blockCount of 0 is
// refused. Control then passes to the source object. The copy methods below run on the source,
// with the destination reached through its destination pointer.
void NTFSProcessor::Resize(FSProcessor& source) {
    if (source.GetType() != kFsNTFS) {
        RaiseResizeImpossible();
    }
    auto& s = static_cast<NTFSProcessor&>(source);
    // The compression test is repeated here, so the refusal holds right before the copy starts and
    // not just when the parameters were computed.
    if (blockCount == 0 || (blockSize < s.blockSize && s.HoldsCompressedData())) {
        RaiseResizeImpossible();
    }
    s.destination = this;
    s.CopyToDestination();
}

// Turns a packed position into a destination cluster. Without a kept window the two are equal.
// With d.keepStart 100, d.keepEnd 200 and keepHoles 10, positions up to 99 stay as they are, 100
// to 109 go into the first ten free places of the window, and 110 becomes 110 + 100 - 10 = 200,
// the first cluster after it. The zone's streams pass through the same mapping as moved data, so
// they too can land in holes.
uint32_t NTFSProcessor::SecondStage(uint32_t packed) const {
    const NTFSProcessor& d = *destination;
    uint64_t p = packed;
    if (keepEnd != 0 && p >= d.keepStart) {
        if (p - d.keepStart < keepHoles) {
            // The n-th free block at or after the window's start, in destination clusters
            // (free blocks come in whole clusters).
            const uint64_t n = p - d.keepStart;
            // Free places are found by whole source clusters and then by the remainder inside one.
            // With a split of 4, n = 6 is block 2 of the second free cluster at or after the
            // window's start.
            const uint32_t k = clusterSplit;
            const uint32_t cluster =
                freeRemap.FindNth((keepStart + k - 1) / k, static_cast<uint32_t>(n / k),
                                  static_cast<uint32_t>(blockCount));
            if (cluster == Bitmap::kNone) {
                RaiseNtfsFault(NtfsFault::kInvalidBlockAfterRemap1);
            }
            const uint64_t at = uint64_t{cluster} * k + n % k;
            // The window has a constant offset between source block numbers and destination
            // cluster numbers, since its blocks do not move on the disk. Adding d.keepStart -
            // keepStart converts one into the other.
            p = at + d.keepStart - keepStart;
        } else {
            p += uint64_t{d.keepEnd} - d.keepStart - keepHoles;
        }
    }
    if (p >= d.blockCount) {
        RaiseNtfsFault(NtfsFault::kInvalidBlockAfterRemap1);
    }
    return static_cast<uint32_t>(p);
}

// Gives the destination cluster for a used source block. The argument counts in units of the
// destination's cluster size on the source's grid when clusters are split, and in source clusters
// when they are merged. Blocks before the window are packed by the number of used blocks below
// them, blocks inside it keep their sector, and later ones continue from keepOffset. A free or
// out-of-range block is a fault, so the caller must pass used ones.
uint32_t NTFSProcessor::RemapBlock(uint32_t block) const {
    if (clusterMerge > 1) {
        return MergedDestination(block);
    }
    const NTFSProcessor& d = *destination;
    const uint32_t cluster = block / clusterSplit;
    if (!clusterBitmap.Test(cluster)) {
        RaiseNtfsFault(cluster < blockCount ? NtfsFault::kFreeBlockInRemap
                                            : NtfsFault::kInvalidBlockInRemap);
    }
    // Used blocks below `block`: whole used clusters below its cluster, and the blocks of its
    // own cluster before it.
    auto usedBelow = [&](uint32_t from, uint32_t to) {
        // With a split of 2, block 7 is the second half of cluster 3. If clusters 0 and 2 are used
        // below it, the count is 2 * 2 + 1 = 5.
        return uint64_t{clusterRemap.Count(from / clusterSplit, to / clusterSplit)} * clusterSplit +
               to % clusterSplit;
    };
    uint64_t result = 0;
    if (keepEnd == 0 || block < keepStart) {
        result = SecondStage(static_cast<uint32_t>(usedBelow(0, block)));
    } else if (block < keepEnd) {
        // A kept block stays on the same disk sector, so its new number is its distance from the
        // destination's start, which TryKeptWindow has aligned to the same grid.
        const uint64_t sector = uint64_t{block} * d.blockSize + start - d.start;
        result = sector / d.blockSize;
    } else {
        result = SecondStage(static_cast<uint32_t>(keepOffset + usedBelow(keepEnd, block)));
    }
    // SecondStage checks its own result, but the branch for kept blocks bypasses it, so the range
    // is tested again for both.
    if (result >= d.blockCount) {
        RaiseNtfsFault(NtfsFault::kInvalidBlockAfterRemap2);
    }
    return static_cast<uint32_t>(result);
}

// The boot sector holds only the first cluster of $MFT and $MFTMirr, and the mirror is written in
// one transfer, so these head records must stay in consecutive clusters after the remap. first is
// a source cluster, n a number of records. Throwing FullCopyingRequired lets TryKeptWindow give up
// its window and try another placement.
void NTFSProcessor::CheckRecordsContiguous(uint32_t first, uint32_t n) const {
    const NTFSProcessor& d = *destination;
    const uint64_t sectors = uint64_t{n} * recordSectors;
    const uint64_t clusters = (sectors + d.blockSize - 1) / d.blockSize;
    // Records that fit one destination cluster cannot be torn apart, so there is nothing to
    // compare.
    if (clusters < 2) {
        return;
    }
    const uint32_t base = RemapBlock(first * clusterSplit);
    for (uint64_t i = 1; i < clusters; ++i) {
        // One step is one destination cluster: one split block, or clusterMerge source clusters.
        // At least one of the two factors is 1, so a single expression serves both directions.
        if (RemapBlock(static_cast<uint32_t>(first * clusterSplit + i * clusterMerge)) !=
            base + i) {
            throw FullCopyingRequired();
        }
    }
}

// Converts the part of an index that sits in the FILE record: the child block numbers in the root
// and the unit byte. The index blocks themselves lie in clusters and are left to ConvertIndex
// after the copy; indexRecords remembers which files need that.
void NTFSProcessor::UpdateIndexRoot(FileRecord& record, uint8_t* a) {
    namespace ir = ntfs::indexroot;
    const NTFSProcessor& d = *destination;
    CheckIndexRootOf(a, nullptr);
    uint8_t* value = attribute::Value(a);
    const uint32_t blockBytes = Get<uint32_t>(value, ir::kBlockSize);
    const uint32_t newUnit = IndexUnit(blockBytes, d.blockSize);
    // The old unit comes from the stored root and the new one from the destination's cluster size.
    // For 4096-byte blocks going from 8-sector to 2-sector clusters the units are 1 and 4, so
    // child 3 becomes 12.
    const uint32_t oldUnit = value[ir::kClustersPerBlock];
    uint8_t* node = value + ir::kHeader;
    const bool large = (Get<uint32_t>(node, ih::kFlags) & ih::kHasChildren) != 0;
    bool anyChild = false;
    if (large && oldUnit != newUnit) {
        const uint32_t length = Get<uint32_t>(node, ih::kLength);
        for (uint32_t pos = Get<uint32_t>(node, ih::kFirstEntry); pos + 16 <= length;) {
            uint8_t* e = node + pos;
            const uint32_t entryLength = Get<uint16_t>(e, ie::kLength);
            // In a node with children, the block number of an entry's child takes the last 8 bytes
            // of that entry.
            const uint64_t child = Get<uint64_t>(e, entryLength - 8);
            // Block 0 has the number 0 in both units, so a root that points just there has nothing
            // to rewrite. Whether the blocks behind it need work is decided below.
            if (child != 0) {
                Put<uint64_t>(e, entryLength - 8, child / oldUnit * newUnit);
                anyChild = true;
            }
            if ((Get<uint32_t>(e, ie::kFlags) & ie::kLast) != 0) {
                break;
            }
            pos += entryLength;
        }
    }
    // Whether index blocks past block 0 (or with children) must be converted after the copy.
    bool mark = true;
    // Tries to show that no work is left for ConvertIndex. The mark stays set if that can't be
    // seen from this record, for instance when the allocation or its bitmap is in another record
    // or the bitmap is non-resident. A mark too many costs little, as ConvertIndex returns early
    // if there is nothing to convert.
    if (!anyChild) {
        const std::u16string nameUnits = attribute::Name(a);
        const char16_t* name = nameUnits.data();
        const uint32_t nameLength = attribute::NameLength(a);
        const uint8_t* allocation = record.FindAttr(ntfs::kIndexAllocation, 0, name, nameLength);
        if (allocation != nullptr) {
            if (!attribute::NonResident(allocation) || attribute::Flags(allocation) != 0) {
                RaiseNtfsFault(NtfsFault::kIndexAllocationCorrupted);
            }
            const uint64_t bytes = attribute::DataSize(allocation);
            if (bytes == 0 || bytes % blockBytes != 0) {
                RaiseNtfsFault(NtfsFault::kInvalidIndexAllocationSize);
            }
            const uint64_t n = bytes / blockBytes;
            if (n < 2) {
                mark = false;
            } else {
                uint8_t* bitmap = record.FindAttr(ntfs::kBitmap, 0, name, nameLength);
                if (bitmap != nullptr && !attribute::NonResident(bitmap)) {
                    if (attribute::ValueLength(bitmap) < (n + 7) / 8) {
                        RaiseNtfsFault(NtfsFault::kInvalidIndexBitmapSize);
                    }
                    const uint8_t* bits = attribute::Value(bitmap);
                    // An index allocation with several blocks must have block 0 in use, as it is
                    // the one a root without other children leads to.
                    if ((bits[0] & 1) == 0) {
                        RaiseNtfsFault(NtfsFault::kIndexBitmapCorrupted);
                    }
                    bool others = (bits[0] & 0xFE) != 0;
                    for (uint32_t i = 1; i < attribute::ValueLength(bitmap) && !others; ++i) {
                        others = bits[i] != 0;
                    }
                    // With just block 0 in use there is no number to change: its own is 0 and
                    // there is no other block it could point to.
                    mark = others;
                }
            }
        }
    }
    if (mark) {
        // The mark goes on the base record because the conversion opens the file's attribute list
        // from there, even if this root was found in an extension record.
        indexRecords.Set(record.BaseRecord().low, true);
    }
    // Stored last, since oldUnit was read from this byte. ConvertIndex takes the new unit from it
    // and derives the old one from the source's cluster size.
    value[ir::kClustersPerBlock] = static_cast<uint8_t>(newUnit);
}

// Rewrites one FILE record in memory for the destination and tells whether it changed; saving is
// the caller's job. Cluster numbers are mapped from source to destination, so a record must go
// through here once for each image: a second pass would map numbers that are already mapped. With
// dropped null, an extent that has to go raises FullCopyingRequired; otherwise it is removed and
// counted for the caller to reconcile.
bool NTFSProcessor::UpdateRecord(FileRecord& record, uint32_t* dropped) {
    if (!record.InUse()) {
        RaiseNtfsFault(NtfsFault::kUpdateUnusedRecord);
    }
    if (dropped != nullptr) {
        *dropped = 0;
    }
    const NTFSProcessor& d = *destination;
    // An extension record is treated by its base record, so a part of the $MFT bitmap stored
    // outside record 0 is recognised as well.
    const uint32_t base = record.BaseRecord().low;
    const uint64_t clusterBytes = uint64_t{d.blockSize} * 512;
    const uint32_t mftBitmapClusters = MftBitmapClusters();
    const uint32_t records = CopyRecordCount(d.blockSize);
    uint64_t streamBytes = 0;
    uint32_t zone = zoneStart;
    if (base == ntfs::kMftRecord) {
        // Bitmap streams are sized in whole 8-byte words: 100 records need two words, 16 bytes.
        // The volume bitmap below follows the same rule.
        streamBytes = (uint64_t{records} + 63) / 64 * 8;
    } else if (base == ntfs::kLogFileRecord) {
        streamBytes = uint64_t{d.logClusters} * clusterBytes;
        // The zone holds the MFT bitmap, then the log, then the volume bitmap. These offsets must
        // match the order in which WriteZoneStreams fills the clusters.
        zone += mftBitmapClusters;
    } else if (base == ntfs::kBitmapRecord) {
        streamBytes = (d.blockCount + 63) / 64 * 8;
        zone += mftBitmapClusters + d.logClusters;
    }
    // The last VCN of the rebuilt stream. A stream of 5000 bytes in 4096-byte clusters gives
    // highest 1 and allocated 8192. For other records streamBytes is 0 and neither value is used.
    const uint64_t highest = streamBytes == 0 ? 0 : (streamBytes - 1) / clusterBytes;
    const uint64_t allocated = (highest + 1) * clusterBytes;
    const uint32_t k = clusterSplit;
    bool changed = false;
    uint8_t* a = record.Atributes();
    while (attribute::Type(a) != ntfs::record::kEndMarker) {
        const uint32_t type = attribute::Type(a);
        const bool unnamed = attribute::NameLength(a) == 0;
        if (!attribute::NonResident(a)) {
            if (unnamed && type == ntfs::kFileName &&
                (base == ntfs::kLogFileRecord || base == ntfs::kBitmapRecord)) {
                if (attribute::ValueLength(a) < 66) {
                    RaiseFileRecordCorrupted();
                }
                uint8_t* value = attribute::Value(a);
                // The $FILE_NAME value repeats the allocated and real sizes at offsets 40 and 48.
                // For the log and the volume bitmap these change with the volume and have to agree
                // with the $DATA attribute set below. The length test above makes sure both fields
                // lie inside the value.
                Put<uint64_t>(value, 40, allocated);
                Put<uint64_t>(value, 48, streamBytes);
                changed = true;
            } else if (unnamed && type == ntfs::kAttributeList && (k != 1 || clusterMerge != 1)) {
                uint8_t* entries = attribute::Value(a);
                const uint32_t length = attribute::ValueLength(a);
                CheckAttributeList(entries, length, record);
                for (uint32_t pos = 0; pos < length;
                     pos += Get<uint16_t>(entries, pos + le::kLength)) {
                    // Starting VCNs are scaled by the split or divided by the merge factor,
                    // rounding up. With a merge of 4, an extent starting at VCN 6 now starts at 2:
                    // new cluster 1 covers old VCNs 4 to 7 and belongs to the extent before. For a
                    // split, v * k is exact.
                    const uint64_t v = Get<uint64_t>(entries, pos + le::kLowestVcn);
                    Put<uint64_t>(entries, pos + le::kLowestVcn,
                                  (v * k + clusterMerge - 1) / clusterMerge);
                }
                changed = true;
            } else if (type == ntfs::kIndexRoot && (k != 1 || clusterMerge != 1)) {
                UpdateIndexRoot(record, a);
                changed = true;
            }
            a = FileRecord::NextAttr(a);
            continue;
        }
        // Unnamed streams that get fresh clusters in the zone: the $MFT bitmap, the log's data and
        // the volume bitmap's data. Their old runs are not mapped but replaced.
        const bool target =
            unnamed && ((base == ntfs::kMftRecord && type == ntfs::kBitmap) ||
                        ((base == ntfs::kLogFileRecord || base == ntfs::kBitmapRecord) &&
                         type == ntfs::kData));
        const bool bad = base == 8 && type == ntfs::kData && Named(a, kBad, 4);
        // Gives the runlist writer a byte limit just for records that cannot grow. An expandable
        // record may exceed the disk size of a record for a while, since RebuildFile cuts its
        // attributes up again afterwards.
        RunlistWriter writer(record.Expandable() ? RunlistWriter::kNoLimit : record.Size());
        // A later extent of a rebuilt stream goes: the first extent describes it all. An
        // extent that the larger clusters leave without a cluster of its own lies inside the
        // last new cluster of the extent before it, which maps that cluster: it goes too. The
        // file is then rebuilt with a list that no longer names the extent.
        const bool drop = (target || bad)
                              ? attribute::LowestVcn(a) != 0
                              : clusterMerge > 1 && !ConvertAttribute(record, a, writer);
        // In the merge case the condition above has already converted the attribute and filled the
        // writer, so this test must stay ahead of the branches that use it.
        if (drop) {
            if (dropped == nullptr) {
                throw FullCopyingRequired();
            }
            // Resizing to zero takes the attribute out, and the returned pointer is where the walk
            // goes on; stepping with NextAttr as well would skip one attribute.
            a = record.ResizeAttr(a, 0, false);
            ++*dropped;
            changed = true;
            continue;
        }
        if (target) {
            Put<uint64_t>(a, at::kDataSize, streamBytes);
            Put<uint64_t>(a, at::kInitializedSize, streamBytes);
            Put<uint64_t>(a, at::kAllocatedSize, allocated);
            Put<uint64_t>(a, at::kHighestVcn, highest);
            for (uint64_t i = 0; i <= highest; ++i) {
                // Each cluster is mapped on its own because consecutive packed positions need not
                // be consecutive on the volume: they may fill scattered holes or jump over the
                // kept window.
                writer.Add(SecondStage(static_cast<uint32_t>(zone + i)), 1);
            }
            changed = true;
        } else if (bad) {
            // The stream spans the whole new volume as a single sparse run. An initialized size of
            // 0 says that it holds no stored data.
            const uint64_t count = d.blockCount;
            Put<uint64_t>(a, at::kDataSize, count * clusterBytes);
            Put<uint64_t>(a, at::kAllocatedSize, count * clusterBytes);
            Put<uint64_t>(a, at::kInitializedSize, 0);
            Put<uint64_t>(a, at::kHighestVcn, count - 1);
            writer.Add(kSparseLcn, static_cast<uint32_t>(count));
            changed = true;
        } else if (clusterMerge > 1) {
            // Converted above; a grown $MFT or $MFTMirr holds its new records.
            if (records != recordCount && unnamed && type == ntfs::kData &&
                attribute::LowestVcn(a) == 0 &&
                (base == ntfs::kMftRecord || base == ntfs::kMftMirrRecord)) {
                // Only the first extent carries the stream's sizes, hence the test for VCN 0. 64
                // records of 2 sectors give 65536 bytes for $MFT, and the mirror uses its own
                // count.
                const uint64_t bytes =
                    uint64_t{base == ntfs::kMftRecord ? records : CopyMirrorRecords(d.blockSize)} *
                    recordSectors * 512;
                Put<uint64_t>(a, at::kDataSize, bytes);
                Put<uint64_t>(a, at::kInitializedSize, bytes);
            }
            changed = true;
        } else {
            if (k > 1) {
                const uint64_t lowest = attribute::LowestVcn(a) * k;
                // The range grows at its end as well as at its start: with a split of 2, VCNs 3 to
                // 5 become 6 to 11.
                const uint64_t high = (attribute::HighestVcn(a) + 1) * k - 1;
                if (high > 0xFFFFFFFFu) {
                    throw FullCopyingRequired();
                }
                Put<uint64_t>(a, at::kLowestVcn, lowest);
                Put<uint64_t>(a, at::kHighestVcn, high);
                // The field is a power-of-two exponent, so splitting by k adds Log2(k) and the
                // unit keeps its size in bytes: 16 clusters of 4 KiB (4) become 32 of 2 KiB (5).
                // Zero means the attribute has no such unit and stays zero.
                if (a[at::kCompressionUnit] != 0) {
                    a[at::kCompressionUnit] =
                        static_cast<uint8_t>(a[at::kCompressionUnit] + Log2(k));
                }
                if (unnamed && type == ntfs::kAttributeList && base == record.Number()) {
                    // A non-resident list keeps its entries in clusters, so their VCNs can't be
                    // changed here. The mark makes CopyToDestination rewrite them once the data is
                    // in place.
                    indexRecords.Set(record.Number(), true);
                }
                changed = true;
            }
            RunlistReader runs(blockCount, a);
            uint32_t lcn = 0;
            uint32_t length = 0;
            while (runs.Next(lcn, length)) {
                const uint64_t blocks = uint64_t{length} * k;
                if (blocks > 0xFFFFFFFFu) {
                    throw FullCopyingRequired();
                }
                if (lcn == kSparseLcn) {
                    writer.Add(kSparseLcn, static_cast<uint32_t>(blocks));
                    continue;
                }
                // A run that includes a cluster the bitmap calls free would get a wrong packed
                // position, so the whole run is verified before the mapping starts.
                if (clusterBitmap.CountSet(lcn, lcn + length) != length) {
                    RaiseNtfsFault(NtfsFault::kFreeBlockInRemap);
                }
                // Used blocks keep their order, so a run stays one run unless the kept window
                // splits it.
                const uint64_t firstBlock = uint64_t{lcn} * k;
                for (uint64_t done = 0; done < blocks;) {
                    const uint32_t from = static_cast<uint32_t>(firstBlock + done);
                    const uint32_t to = RemapBlock(from);
                    uint64_t n = blocks - done;
                    // With a window, neighbouring source blocks may go to different places, so the
                    // run is handled one block at a time. Without one, the mapping of the first
                    // block holds for the whole run.
                    if (keepEnd != 0) {
                        n = 1;
                    }
                    writer.Add(to, static_cast<uint32_t>(n));
                    if (to != from) {
                        changed = true;
                    }
                    done += n;
                }
            }
        }
        // changed belongs to the record, not to the attribute. Attributes ahead of the first
        // change are left untouched, while those after it are encoded again even if their numbers
        // stay the same, which gives the same mapping.
        if (!changed) {
            a = FileRecord::NextAttr(a);
            continue;
        }
        const uint32_t bytes = writer.Size();
        const uint32_t pairs = Get<uint16_t>(a, at::kPairsOffset);
        // Resizing can move the attribute, so the pointer is taken anew, and the mapping-pairs
        // offset was read beforehand. Bytes past the new runlist are cleared so that no rest of
        // the old one remains in the padding.
        a = record.ResizeAttr(a, pairs + bytes, false);
        std::memcpy(a + pairs, writer.Data(), bytes);
        std::memset(a + pairs + bytes, 0, attribute::Length(a) - pairs - bytes);
        a = FileRecord::NextAttr(a);
    }
    return changed;
}

// Handles the records still dirty after the data move, reading them back from the copy because
// record I/O has been switched by then. Passing null for dropped is possible because
// UpdateRecordsInPlace sent files that needed a rebuild another way before the first write.
void NTFSProcessor::UpdateRecordBatch(const uint32_t* numbers, uint32_t n, uint8_t*) {
    NTFSProcessor& d = *destination;
    FileRecord record(*this);
    for (uint32_t i = 0; i < n; ++i) {
        record.Read(numbers[i]);
        if (UpdateRecord(record, nullptr)) {
            record.Save();
        } else {
            // Unchanged: what the data move copied is already right.
            d.writtenSectors += recordSectors;
        }
    }
    // CopyToDestination counted every dirty record as work, so a record that turned out unchanged
    // is credited by hand in the loop above to keep the progress total right.
    d.ReportProgress();
}

// Reads source blocks into the buffer, rewrites the dirty FILE records among them and then
// replaces the source numbers in the list by destination clusters, ready for writing. It returns
// how many records were rewritten. Doing this in passing saves a later read and write of those
// records.
uint32_t NTFSProcessor::UpdateCopiedBlocks(uint32_t* blocks, uint32_t n, uint8_t* buffer) {
    const uint32_t k = clusterSplit;
    const uint32_t saved = blockSize;
    // The list counts in blocks of the destination's cluster size, so blockSize is lowered for the
    // read and then restored, also when the read throws. Everything after it relies on the
    // source's real cluster size.
    blockSize /= k;
    try {
        ReadBlockList(blocks, n, buffer);
    } catch (...) {
        blockSize = saved;
        throw;
    }
    blockSize = saved;
    const uint64_t blockBytes = uint64_t{saved / k} * 512;
    const uint64_t clusterBytes = uint64_t{saved} * 512;
    const uint64_t recordBytes = uint64_t{recordSectors} * 512;
    // The byte of the MFT a block holds, or ~0 when it holds none.
    auto mftOffset = [&](uint32_t block) -> uint64_t {
        const uint32_t vcn = mftRunlist.ReverseLookup(block / k);
        if (vcn == kSparseLcn) {
            return ~uint64_t{0};
        }
        // With a split of 2, 4096-byte clusters and MFT VCN 3, the second block of the cluster
        // starts at 3 * 4096 + 2048 = 14336, which is record 14 for 1024-byte records.
        return uint64_t{vcn} * clusterBytes + uint64_t{block % k} * blockBytes;
    };
    FileRecord record(*this);
    uint32_t rewritten = 0;
    auto update = [&](uint64_t offset, uint8_t* at) {
        const uint64_t number = offset / recordBytes;
        // Clusters at the end of the MFT can hold more than recordCount records, and records that
        // are not dirty are copied as they are.
        if (number >= recordCount || !dirtyRecords.Test(static_cast<uint32_t>(number))) {
            return;
        }
        record.Read(static_cast<uint32_t>(number), at);
        UpdateRecord(record, nullptr);
        record.Save(at);
        // Clearing the bit keeps UpdateRecordBatch from mapping this record's cluster numbers a
        // second time.
        dirtyRecords.Set(static_cast<uint32_t>(number), false);
        ++rewritten;
    };
    if (blockBytes >= recordBytes) {
        for (uint32_t i = 0; i < n; ++i) {
            const uint64_t offset = mftOffset(blocks[i]);
            if (offset == ~uint64_t{0}) {
                continue;
            }
            for (uint64_t r = 0; r < blockBytes / recordBytes; ++r) {
                update(offset + r * recordBytes, buffer + i * blockBytes + r * recordBytes);
            }
        }
    } else {
        // A record is spread over several blocks: 1024-byte records in 512-byte clusters take two.
        // It is updated here only if its blocks follow each other in this batch. One that is cut
        // by a batch end or not adjacent keeps its dirty bit and is finished by UpdateRecordBatch.
        const uint64_t per = recordBytes / blockBytes;
        for (uint32_t i = 0; i + per <= n; ++i) {
            const uint64_t offset = mftOffset(blocks[i]);
            if (offset == ~uint64_t{0} || offset % recordBytes != 0) {
                continue;
            }
            bool whole = true;
            for (uint64_t j = 1; j < per && whole; ++j) {
                whole = mftOffset(blocks[i + j]) == offset + j * blockBytes;
            }
            if (whole) {
                update(offset, buffer + i * blockBytes);
            }
        }
    }
    // Must come after the record pass, because mftOffset looks up source block numbers.
    for (uint32_t i = 0; i < n; ++i) {
        blocks[i] = RemapBlock(blocks[i]);
    }
    return rewritten;
}

// Fills the set with the records that UpdateRecordsInPlace may pass over: everything except
// records 0, 2, 6 and 8 and the records named in their attribute lists. Those four hold the
// streams that UpdateRecord builds anew whatever happens to the other files.
void NTFSProcessor::SystemRecordSet(Bitmap& set) {
    set.Resize(recordCount);
    set.SetRange(0, recordCount, true);
    FileRecord record(*this);
    AttributeList list(*this);
    for (const uint32_t n : {0u, 2u, 6u, 8u}) {
        record.Read(n);
        set.Set(n, false);
        if (!list.Open(record)) {
            continue;
        }
        const uint8_t* entries = list.Entries();
        for (uint32_t pos = 0; pos < list.Length();
             pos += Get<uint16_t>(entries, pos + le::kLength)) {
            const uint32_t named = ntfs::MftReference::Load(entries + pos + le::kReference).low;
            // A listed record that the record bitmap calls free means the list is damaged, and the
            // copy stops before it relies on it.
            if (!recordBitmap.Test(named)) {
                RaiseInvalidFileReference();
            }
            set.Set(named, false);
        }
    }
}

// A trial of the record rewrite before anything is written: records are read from the source and
// updated in memory, but not saved. Records that need no change lose their dirty bit, and files
// whose attributes no longer fit go to RebuildFile. Skipped records keep their dirty bit if second
// is null and lose it otherwise, so second also says that the layout leaves them as they are.
void NTFSProcessor::UpdateRecordsInPlace(const Bitmap* skip, Bitmap* second) {
    // RebuildFile may need clusters for an attribute list, and AllocateCluster depends on the
    // positions set here.
    SetAllocationWindows();
    FileRecord record(*this);
    for (uint32_t i = dirtyRecords.FindSet(0); i != Bitmap::kNone;
         i = dirtyRecords.FindSet(i + 1)) {
        if (skip != nullptr && skip->Test(i)) {
            if (second != nullptr) {
                dirtyRecords.Set(i, false);
            }
            continue;
        }
        record.Read(i);
        const uint32_t base = record.BaseRecord().low;
        if (!recordBitmap.Test(base)) {
            RaiseInvalidFileReference();
        }
        if (!NeedsRewrite(record)) {
            if (second != nullptr) {
                second->Set(i, false);
            }
            dirtyRecords.Set(i, false);
            continue;
        }
        bool changed = false;
        try {
            changed = UpdateRecord(record, nullptr);
        } catch (const FullCopyingRequired&) {
            // These three system files are not rebuilt; the exception goes on to the caller, which
            // can try another placement or end the copy.
            if (base == ntfs::kMftMirrRecord || base == ntfs::kLogFileRecord ||
                base == ntfs::kVolumeRecord) {
                throw;
            }
            RebuildFile(base);
            // RebuildFile clears the dirty bit of every record in the file. If this one is still
            // set, the base record's list does not mention it although the record names that base.
            if (dirtyRecords.Test(i)) {
                RaiseAttributeListCorrupted();
            }
            continue;
        }
        if (!changed) {
            // The copied image is already right, so neither the data move nor the batch after it
            // has to touch the record.
            dirtyRecords.Set(i, false);
        }
    }
}

// Copies the used blocks to their new places, in units of the destination's cluster size. Volumes
// that don't overlap are read in ascending order and handed to the writer. Overlapping ones are
// split into blocks that move up and blocks that move down. Blocks on the same disk that stay in
// place are not transferred.
void NTFSProcessor::MoveData() {
    NTFSProcessor& d = *destination;
    const uint32_t k = clusterSplit;
    const uint32_t ds = d.blockSize;
    const uint64_t blockBytes = uint64_t{ds} * 512;
    // At least 64 blocks for a batch, even where large clusters would give fewer from the byte
    // target. The target is multiplied by the number of slices into which the writer divides the
    // buffer.
    const uint32_t batch = std::max<uint32_t>(
        64, static_cast<uint32_t>(uint64_t{kBatchBytes} * SliceCount(d, disk) / (blockBytes + 4)));
    const bool overlap = d.Overlaps(*this);
    auto oldPlace = [&](uint32_t b) { return start + uint64_t{b} * ds; };
    auto newPlace = [&](uint32_t b) { return d.start + uint64_t{RemapBlock(b)} * ds; };
    const bool sameDisk = SameDevice(disk, d.disk);
    // Each used block in ascending order.
    auto nextUsed = [&](uint64_t from) -> uint64_t {
        // A position inside a cluster can only follow a used block of that same cluster, so it is
        // used too. The bitmap is searched only at a cluster's start.
        if (from % k != 0) {
            return from;
        }
        const uint32_t c = clusterBitmap.FindSet(static_cast<uint32_t>(from / k));
        return c == Bitmap::kNone ? ~uint64_t{0} : uint64_t{c} * k;
    };
    if (!overlap) {
        // Counts all used clusters first; blocks skipped below because they are already in place
        // are taken off again.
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
            if (n == 0) {
                break;
            }
            // The records are fixed and the list is translated before the slice is submitted,
            // since the writer takes the block numbers as destination clusters.
            records += UpdateCopiedBlocks(slice.list, n, slice.buffer);
            writer.Submit(n);
        }
        // Later steps read records back from the destination, and the buffer and list end with
        // this scope, so outstanding slices are waited for here.
        writer.Wait();
        // Records rewritten in the buffer went out with the data. They were also counted
        // separately as dirty records, so their sectors are added to keep the two totals equal.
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
        // Once a block moves down, a later one moving up would leave no order that protects both
        // sources, so it is a fault. Blocks that stay in place may occur anywhere in the sequence.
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
    auto copy = [&](const uint32_t* blocks, uint32_t n) {
        // UpdateCopiedBlocks overwrites the list it gets with destination numbers, so it works on
        // a copy. A batch is read completely before it is written, which makes overlaps within one
        // batch harmless.
        std::copy(blocks, blocks + n, list.begin());
        records += UpdateCopiedBlocks(list.data(), n, buffer.Data());
        d.WriteBlocks(list.data(), n, buffer.Data());
    };
    // Batches are taken from the end, so the highest targets are written first. With 150 blocks
    // and a batch of 64 the ranges are 86 to 149, 22 to 85 and 0 to 21.
    for (size_t end = up.size(); end > 0;) {
        const size_t first = end > batch ? end - batch : 0;
        copy(up.data() + first, static_cast<uint32_t>(end - first));
        end = first;
    }
    // Blocks that move down go in ascending order: each target lies below its source, over places
    // already read.
    for (size_t first = 0; first < down.size(); first += batch) {
        copy(down.data() + first,
             static_cast<uint32_t>(std::min<size_t>(batch, down.size() - first)));
    }
    d.writtenSectors += records * recordSectors;
}

// Takes the boot sector that arrived with the data, adapts it and writes it to the first and the
// last sector of the volume. The destination's mftLcn and mftMirrLcn have to be set before.
void NTFSProcessor::WriteCopyBootSector() {
    namespace boot = ntfs::boot;
    NTFSProcessor& d = *destination;
    SectorBuffer buffer(512, d.sectorSize);
    uint8_t* b = buffer.Data();
    d.Read(0, 1, b);
    // The index size byte depends on the cluster size, so it is decoded with the source's size and
    // encoded again below with the destination's. A decoded size of zero leaves the byte alone.
    const uint32_t indexSectorsCount =
        SectorsOfSizeByte(static_cast<int8_t>(b[boot::kClustersPerIndex]), blockSize);
    b[boot::kSectorsPerCluster] = static_cast<uint8_t>(d.blockSize);
    // The 64-bit fields are written whole.
    Put<uint64_t>(b, boot::kTotalSectors, uint64_t{d.blockSize} * d.blockCount);
    Put<uint64_t>(b, boot::kMftCluster, d.mftLcn);
    Put<uint64_t>(b, boot::kMftMirrCluster, d.mftMirrLcn);
    Put<uint32_t>(b, boot::kHiddenSectors, d.hiddenSectors);
    b[boot::kClustersPerRecord] = static_cast<uint8_t>(d.RecordSizeByte(recordSectors));
    if (indexSectorsCount != 0) {
        b[boot::kClustersPerIndex] = static_cast<uint8_t>(d.RecordSizeByte(indexSectorsCount));
    }
    Put<uint32_t>(b, boot::kSectorsPerTrack, d.GeometryWord());
    std::memcpy(b + boot::kSerialNumber, d.volumeId, 8);
    d.Write(0, 1, b);
    d.Write(d.size - 1, 1, b);
    d.ReportProgress();
}

// Fills the clusters of the MFT bitmap, the log and the volume bitmap in one pass over the zone.
// It has to run after the last change to recordBitmap and while pendingClusters still exists,
// because both bitmaps are derived from them.
void NTFSProcessor::WriteZoneStreams() {
    NTFSProcessor& d = *destination;
    const uint32_t mftBitmapClusters = MftBitmapClusters();
    const uint32_t records = CopyRecordCount(d.blockSize);
    const uint32_t bitmapClusters =
        static_cast<uint32_t>(BitmapClusters(d.blockCount, d.blockSize));
    const uint64_t zone = uint64_t{mftBitmapClusters} + d.logClusters + bitmapClusters;
    const uint64_t clusterBytes = uint64_t{d.blockSize} * 512;
    const uint64_t clusterBits = clusterBytes * 8;
    const uint64_t batch =
        std::min<uint64_t>(zone, std::max<uint64_t>(1, kBatchBytes / (clusterBytes + 4)));
    SectorBuffer buffer(batch * clusterBytes, d.sectorSize);
    std::vector<uint32_t> list(batch);
    // Free: inside the kept window, a hole that no moved block fills; elsewhere, what lies
    // after the zone. The window may lie after the zone, so the two are told apart.
    std::vector<uint32_t> givenUp;
    // Clusters from firstFreed on belonged to attribute lists that shrank or vanished. They lie
    // among the moved data, where the other tests would call them used, so they are looked up
    // first.
    for (const PendingClusters& block : pendingClusters) {
        givenUp.insert(givenUp.end(), block.clusters.begin() + block.firstFreed,
                       block.clusters.end());
    }
    std::sort(givenUp.begin(), givenUp.end());
    auto freeCluster = [&](uint64_t c) {
        if (std::binary_search(givenUp.begin(), givenUp.end(), c)) {
            return true;
        }
        if (clusterMerge > 1) {
            return MergedClusterFree(static_cast<uint32_t>(c));
        }
        if (c >= d.keepStart && c < d.keepEnd) {
            // Holes below allocNext have been filled by packed blocks or given to new attribute
            // lists. From there on, a place in the window is free if the source cluster at the
            // same sector is free.
            if (c < allocNext) {
                return false;
            }
            const uint64_t block = (d.start + c * d.blockSize - start) / d.blockSize;
            return !clusterBitmap.Test(static_cast<uint32_t>(block / clusterSplit));
        }
        // Outside the window, everything below allocFrom is taken by content, the zone or
        // allocated list clusters.
        return c >= allocFrom && c < d.blockCount;
    };
    for (uint64_t first = 0; first < zone; first += batch) {
        const uint64_t n = std::min(batch, zone - first);
        uint8_t* p = buffer.Data();
        // Setting all bits first gives the log its 0xFF filling and marks the unused tail of both
        // bitmaps as taken; the loops then just clear the bits of free records and clusters.
        std::memset(p, 0xFF, n * clusterBytes);
        for (uint64_t i = 0; i < n; ++i) {
            const uint64_t z = first + i;
            uint8_t* cluster = p + i * clusterBytes;
            list[i] = SecondStage(static_cast<uint32_t>(zoneStart + z));
            if (z < mftBitmapClusters) {
                const uint64_t from = z * clusterBits;
                const uint64_t to = std::min<uint64_t>(from + clusterBits, records);
                for (uint64_t r = from; r < to; ++r) {
                    if (!recordBitmap.Test(static_cast<uint32_t>(r))) {
                        cluster[(r - from) / 8] &= static_cast<uint8_t>(~(1u << ((r - from) % 8)));
                    }
                }
            } else if (z >= uint64_t{mftBitmapClusters} + d.logClusters) {
                // The first volume cluster this bitmap cluster describes. With 4096-byte clusters
                // the second one starts at 32768.
                const uint64_t from = (z - mftBitmapClusters - d.logClusters) * clusterBits;
                const uint64_t to = std::min<uint64_t>(from + clusterBits, d.blockCount);
                for (uint64_t c = from; c < to; ++c) {
                    if (freeCluster(c)) {
                        cluster[(c - from) / 8] &= static_cast<uint8_t>(~(1u << ((c - from) % 8)));
                    }
                }
            }
        }
        d.WriteBlocks(list.data(), n, p);
    }
}

// Renumbers the blocks of one index in the copy: each used block's own number and its child
// numbers. It runs after the root was rewritten, so the root already has the new unit, and the old
// one is computed from sourceClusterSectors.
void NTFSProcessor::ConvertIndex(uint8_t* a, AttributeList& list) {
    namespace ir = ntfs::indexroot;
    NTFSProcessor& d = *destination;
    d.CheckIndexRootOf(a, nullptr);
    const uint8_t* value = attribute::Value(a);
    if ((Get<uint32_t>(value + ir::kHeader, ih::kFlags) & ih::kHasChildren) == 0) {
        return;
    }
    const uint32_t blockBytes = Get<uint32_t>(value, ir::kBlockSize);
    const uint32_t newUnit = value[ir::kClustersPerBlock];
    const uint32_t oldUnit = IndexUnit(blockBytes, sourceClusterSectors);
    if (newUnit == oldUnit) {
        return;
    }
    const std::u16string name = attribute::Name(a);
    const auto nameLength = static_cast<uint32_t>(name.size());
    const uint8_t* allocation = list.Find(ntfs::kIndexAllocation, 0, name.data(), nameLength);
    if (allocation == nullptr || !attribute::NonResident(allocation) ||
        attribute::Flags(allocation) != 0) {
        RaiseNtfsFault(NtfsFault::kIndexCorrupted1);
    }
    StoredRunlist runs;
    const uint64_t total = LoadRunlist(list, runs, ntfs::kIndexAllocation, name.data(), nameLength);
    if (total == 0 || total % blockBytes != 0) {
        RaiseNtfsFault(NtfsFault::kIndexCorrupted2);
    }
    // The runlist must cover the last sector of the data before blocks are looked up through it.
    if ((total / 512 - 1) / d.blockSize >= runs.EndVcn()) {
        RaiseNtfsFault(NtfsFault::kIndexCorrupted3);
    }
    const uint64_t n = total / blockBytes;
    // A lone block has number 0 in both units and no other block to point to.
    if (n == 1) {
        return;
    }
    Bitmap used;
    LoadBitmap(used, static_cast<uint32_t>(n), true, list, ntfs::kBitmap, name.data(), nameLength,
               kIndexCorruptedRecord);
    const uint32_t sectors = blockBytes / 512;
    // Clusters in one index block. Below 2 the block lies within a single cluster and is read by
    // sector; otherwise its clusters may be scattered and each is looked up.
    const uint32_t k = sectors / d.blockSize;
    SectorBuffer buffer(blockBytes, d.sectorSize);
    std::vector<uint32_t> clusters(std::max<uint32_t>(k, 1));
    for (uint32_t i = used.FindSet(0); i != Bitmap::kNone && i < n; i = used.FindSet(i + 1)) {
        uint32_t lcn = 0;
        uint32_t rest = 0;
        uint64_t sector = 0;
        if (k < 2) {
            // Block 5 of 8 sectors in 16-sector clusters starts at sector 40 of the stream: VCN 2,
            // 8 sectors into that cluster.
            const uint64_t vcnSector = uint64_t{i} * sectors;
            runs.Lookup(static_cast<uint32_t>(vcnSector / d.blockSize), lcn, rest);
            if (lcn == kSparseLcn) {
                RaiseNtfsFault(NtfsFault::kIndexCorrupted3);
            }
            sector = d.ClusterSector(lcn) + vcnSector % d.blockSize;
            d.Read(sector, sectors, buffer.Data());
        } else {
            for (uint32_t j = 0; j < k; ++j) {
                runs.Lookup(static_cast<uint32_t>(uint64_t{i} * k + j), lcn, rest);
                if (lcn == kSparseLcn) {
                    RaiseNtfsFault(NtfsFault::kIndexCorrupted3);
                }
                clusters[j] = lcn;
            }
            d.ReadBlockList(clusters.data(), k, buffer.Data());
        }
        uint8_t* block = buffer.Data();
        const uint32_t usaOffset = Get<uint16_t>(block, 4);
        const uint32_t usaCount = Get<uint16_t>(block, 6);
        // The block must have its signature and the number it has in the old unit. Its update
        // sequence array must end before the first entry, whose offset counts from byte 24. The
        // update sequence is then undone, as the node can be read and changed only after that.
        if (Get<uint32_t>(block, 0) != 0x58444E49 ||  // "INDX"
            Get<uint64_t>(block, 0x10) != uint64_t{i} * oldUnit ||
            Get<uint32_t>(block, 0x18 + ih::kFirstEntry) + 24 < usaOffset + 2 * usaCount ||
            !ntfs::TryUnprotectUpdateSequence(block, sectors * ntfs::kStride, 40)) {
            RaiseNtfsFault(NtfsFault::kIndexCorrupted4);
        }
        uint8_t* node = block + 0x18;
        const uint32_t children = d.CheckIndexNode(node, blockBytes - 0x18, oldUnit);
        // Block 0 without children contains nothing that depends on the unit, so it stays
        // unwritten.
        if (i == 0 && children == 0) {
            continue;
        }
        Put<uint64_t>(block, 0x10, uint64_t{i} * newUnit);
        if (children != 0) {
            const uint32_t length = Get<uint32_t>(node, ih::kLength);
            for (uint32_t pos = Get<uint32_t>(node, ih::kFirstEntry); pos + 16 <= length;) {
                uint8_t* e = node + pos;
                const uint32_t entryLength = Get<uint16_t>(e, ie::kLength);
                const uint64_t child = Get<uint64_t>(e, entryLength - 8);
                // A child number that points to a block the index bitmap calls free means a
                // damaged index. Such a block would not be renumbered by this loop.
                if (!used.Test(static_cast<uint32_t>(child / oldUnit))) {
                    RaiseNtfsFault(NtfsFault::kIndexCorrupted5);
                }
                Put<uint64_t>(e, entryLength - 8, child / oldUnit * newUnit);
                if ((Get<uint32_t>(e, ie::kFlags) & ie::kLast) != 0) {
                    break;
                }
                pos += entryLength;
            }
        }
        // Has to follow the last change to the block, since it replaces the ends of the sectors
        // with the check values.
        ntfs::ProtectUpdateSequence(block);
        d.countedSectors += sectors;
        if (k < 2) {
            d.Write(sector, sectors, block);
        } else {
            d.WriteBlocks(clusters.data(), k, block);
        }
    }
    d.ReportProgress();
}

using Node = NTFSProcessor::RebuiltAttribute;

namespace {

uint32_t Round8(uint64_t n) {
    return static_cast<uint32_t>((n + 7) & ~uint64_t{7});
}

// A 26-byte header plus two bytes for each character, rounded up to 8; the 33 is 26 + 7. No name
// gives 32 bytes, a name of four characters 40.
uint32_t ListEntryLength(uint32_t nameLength) {
    return (2 * nameLength + 33) & ~7u;
}

// Compares type and name but not the starting VCN, so all extents of one stream match each other.
bool SameAttribute(const uint8_t* a, const uint8_t* b) {
    return attribute::Type(a) == attribute::Type(b) &&
           NTFSProcessor::NameEquals(attribute::Name(a).data(), attribute::NameLength(a),
                                     attribute::Name(b).data(), attribute::NameLength(b));
}

// The extents of one non-resident attribute (in VCN order) re-cut so that each fits
// `capacity` bytes; an extent also ends at VCN `forced` (~0: nowhere).
std::vector<Node> SplitExtents(const std::vector<const uint8_t*>& extents,
                               uint64_t clusterCount, uint32_t capacity, uint64_t forced) {
    // One run of the joined runlist. endsExtent marks the run that ends at the forced VCN, where
    // the extent must stop even if more would fit.
    struct Run {
        uint32_t lcn;
        uint32_t length;
        bool endsExtent;
    };
    if (extents.empty() || attribute::LowestVcn(extents[0]) != 0) {
        RaiseNtfsFault(NtfsFault::kNothingToSplit);
    }
    std::vector<Run> runs;
    uint64_t vcn = 0;
    for (const uint8_t* a : extents) {
        // Each extent must continue where the one before ended; a gap or an overlap means that the
        // file's runlist is damaged.
        if (attribute::LowestVcn(a) != vcn) {
            RaiseRunlistCorrupted();
        }
        RunlistReader reader(clusterCount, a);
        uint32_t lcn = 0;
        uint32_t length = 0;
        while (reader.Next(lcn, length)) {
            // A run across the forced VCN is cut in two. With forced 10, a run of 6 at VCN 8 gives
            // a head of 2 and a rest of 4 at VCN 10. The rest's cluster number moves on by the
            // head unless the run is sparse, since the sparse marker is not an address.
            if (vcn < forced && vcn + length > forced) {
                const auto head = static_cast<uint32_t>(forced - vcn);
                runs.push_back({lcn, head, true});
                if (lcn != kSparseLcn) {
                    lcn += head;
                }
                length -= head;
                vcn += head;
            }
            vcn += length;
            runs.push_back({lcn, length, vcn == forced});
        }
        if (attribute::HighestVcn(a) + 1 != vcn) {
            RaiseRunlistCorrupted();
        }
    }
    const uint8_t* head = extents[0];
    const uint32_t pairs = Get<uint16_t>(head, at::kPairsOffset);
    // Without room for at least a few runlist bytes after the header and name, the attribute
    // cannot be split.
    if (capacity <= pairs + 8) {
        throw NTFSProcessor::FullCopyingRequired();
    }
    const uint32_t limit = capacity - pairs;
    RunlistWriter writer;
    auto encode = [&](size_t from, size_t to) {
        writer.Reset();
        for (size_t i = from; i < to; ++i) {
            writer.Add(runs[i].lcn, runs[i].length);
        }
        return writer.Size();
    };
    std::vector<Node> nodes;
    vcn = 0;
    size_t first = 0;
    while (first < runs.size()) {
        // As many runs as fit: the encoding of a prefix only grows with it.
        size_t end = first + 1;
        if (encode(first, end) > limit) {
            throw NTFSProcessor::FullCopyingRequired();
        }
        // The check that ends this loop may leave one run too many in the writer, so the accepted
        // range is encoded again below before its bytes are copied.
        while (!runs[end - 1].endsExtent && end < runs.size() && encode(first, end + 1) <= limit) {
            ++end;
        }
        const uint32_t bytes = encode(first, end);
        uint64_t clusters = 0;
        for (size_t i = first; i < end; ++i) {
            clusters += runs[i].length;
        }
        Node node;
        // The padding cannot push the node past capacity, because RebuildFile passes a multiple of
        // 8. The header and name of the first extent are used for every piece.
        node.bytes.assign(Round8(uint64_t{pairs} + bytes), 0);
        std::memcpy(node.bytes.data(), head, pairs);
        std::memcpy(node.bytes.data() + pairs, writer.Data(), bytes);
        uint8_t* n = node.bytes.data();
        Put<uint32_t>(n, at::kLength, static_cast<uint32_t>(node.bytes.size()));
        Put<uint64_t>(n, at::kLowestVcn, vcn);
        Put<uint64_t>(n, at::kHighestVcn, vcn + clusters - 1);
        if (!nodes.empty()) {
            // Only the first extent holds the stream's sizes.
            Put<uint64_t>(n, at::kAllocatedSize, 0);
            Put<uint64_t>(n, at::kDataSize, 0);
            Put<uint64_t>(n, at::kInitializedSize, 0);
            if (pairs >= at::kCompressedSize + 8) {
                Put<uint64_t>(n, at::kCompressedSize, 0);
            }
        }
        nodes.push_back(std::move(node));
        vcn += clusters;
        first = end;
    }
    return nodes;
}

}  // namespace

// Finds a cluster in the destination for a relocated attribute list and moves the search position
// past it, so a cluster is handed out once per layout. SetAllocationWindows must have set the
// positions; if both areas are used up, FullCopyingRequired is thrown.
uint32_t NTFSProcessor::AllocateCluster() {
    const NTFSProcessor& d = *destination;
    // After the zone first, past the kept window (its clusters before allocNext hold blocks).
    for (uint64_t c = allocFrom; c < d.blockCount; ++c) {
        if (keepEnd != 0 && c >= d.keepStart && c < allocEnd) {
            // Jumps to the last cluster of the window; the loop's increment then leaves it.
            c = allocEnd - 1;
            continue;
        }
        if (clusterMerge > 1 && MergedClusterTaken(static_cast<uint32_t>(c))) {
            continue;
        }
        allocFrom = static_cast<uint32_t>(c + 1);
        return static_cast<uint32_t>(c);
    }
    // Then the holes of the kept window no moved block fills.
    while (keepEnd != 0 && allocNext < allocEnd) {
        const uint64_t c = allocNext++;
        // The source block that occupies the same sectors as this destination cluster. If its
        // source cluster is free, no kept data lies there.
        const uint64_t block = (d.start + c * d.blockSize - start) / d.blockSize;
        if (!clusterBitmap.Test(static_cast<uint32_t>(block / clusterSplit))) {
            return static_cast<uint32_t>(c);
        }
    }
    throw FullCopyingRequired();
}

// Places the allocator behind what the layout already occupies. It runs at the start of every
// trial, since the window and zoneStart may differ from the attempt before.
void NTFSProcessor::SetAllocationWindows() {
    const NTFSProcessor& d = *destination;
    const uint64_t zone = uint64_t{MftBitmapClusters()} + d.logClusters +
                          BitmapClusters(d.blockCount, d.blockSize);
    if (uint64_t{zoneStart} + zone > d.blockCount) {
        throw FullCopyingRequired();
    }
    // The last hole that packing fills belongs to position d.keepStart + keepHoles - 1, so free
    // holes begin one cluster after it. With nothing to fill, the search begins at the window's
    // start.
    allocNext = keepHoles != 0 ? SecondStage(keepHoles + d.keepStart - 1) + 1 : d.keepStart;
    allocEnd = d.keepEnd;
    allocFrom = SecondStage(static_cast<uint32_t>(zoneStart + zone - 1)) + 1;
}

// Moves a resident attribute list into clusters, or gives up the clusters of an old non-resident
// one, or both at once. The old attribute must already name destination clusters. The result is
// the new non-resident attribute, empty if list is null. The reserved clusters go into
// pendingClusters, so a caller finds its block at the end of that vector.
std::vector<uint8_t> NTFSProcessor::MakeAttrlistPatch(const std::vector<uint8_t>* list,
                                                      const std::vector<uint8_t>* old) {
    NTFSProcessor& d = *destination;
    if ((list != nullptr && attribute::NonResident(list->data())) ||
        (old != nullptr && !attribute::NonResident(old->data()))) {
        RaiseNtfsFault(NtfsFault::kInvalidAttrlistPatch);
    }
    const uint64_t clusterBytes = uint64_t{d.blockSize} * 512;
    uint32_t length = 0;
    uint32_t k = 0;
    if (list != nullptr) {
        const uint8_t* l = list->data();
        length = attribute::ValueLength(l);
        // 5000 bytes are 10 sectors and take two 8-sector clusters.
        k = static_cast<uint32_t>(((length + 511) / 512 + d.blockSize - 1) / d.blockSize);
    }
    uint32_t m = 0;
    PendingClusters block;
    if (old != nullptr) {
        const uint64_t highest = attribute::HighestVcn(old->data());
        if (highest >= 0x20000000u) {
            RaiseNtfsFault(NtfsFault::kHugeAttributeList);
        }
        m = static_cast<uint32_t>(highest + 1);
        RunlistReader runs(d.blockCount, old->data());
        uint32_t lcn = 0;
        uint32_t n = 0;
        while (block.clusters.size() < m && runs.Next(lcn, n)) {
            if (lcn == kSparseLcn) {
                RaiseRunlistCorrupted();
            }
            for (uint32_t i = 0; i < n && block.clusters.size() < m; ++i) {
                block.clusters.push_back(lcn + i);
            }
        }
        if (block.clusters.size() < m) {
            RaiseRunlistCorrupted();
        }
    }
    // The old list's m clusters come back and the new one takes k, so the free count changes by
    // the difference.
    d.freeBlocks = d.freeBlocks + m - k;
    // Old clusters are reused first; new ones are allocated only for what is still lacking.
    while (block.clusters.size() < k) {
        block.clusters.push_back(AllocateCluster());
    }
    std::sort(block.clusters.begin(), block.clusters.end());
    // The first k clusters hold the new list. Those after it are given up, and WriteZoneStreams
    // marks them free. With no new list k is 0 and all of them go.
    block.firstFreed = k;
    // Zeros for now. LayOutWithList fills in the entries once the record numbers are final.
    block.data.assign(k * clusterBytes, 0);
    std::vector<uint8_t> patched;
    if (list != nullptr) {
        RunlistWriter writer;
        for (uint32_t i = 0; i < k; ++i) {
            writer.Add(block.clusters[i], 1);
        }
        const uint32_t bytes = writer.Size();
        patched.assign(Round8(uint64_t{bytes} + at::kNonResidentHeader), 0);
        uint8_t* p = patched.data();
        const uint8_t* l = list->data();
        Put<uint32_t>(p, at::kType, ntfs::kAttributeList);
        Put<uint32_t>(p, at::kLength, static_cast<uint32_t>(patched.size()));
        p[at::kNonResident] = 1;
        Put<uint16_t>(p, at::kNameOffset, at::kNonResidentHeader);
        Put<uint16_t>(p, at::kInstance, Get<uint16_t>(l, at::kInstance));
        Put<uint64_t>(p, at::kHighestVcn, uint64_t{k} - 1);
        Put<uint16_t>(p, at::kPairsOffset, at::kNonResidentHeader);
        Put<uint64_t>(p, at::kAllocatedSize, k * clusterBytes);
        Put<uint64_t>(p, at::kDataSize, length);
        Put<uint64_t>(p, at::kInitializedSize, length);
        std::memcpy(p + at::kNonResidentHeader, writer.Data(), bytes);
    }
    pendingClusters.push_back(std::move(block));
    return patched;
}

// Lays out one file's attributes anew when the updated ones no longer fit their records or an
// extent was dropped. It gathers the attributes of the base and its extension records, already
// converted for the destination, cuts the runlists again, distributes them and stores finished
// record images in pendingRecords. The disk is not written here. Dirty bits of the file's records
// are cleared, because the images replace the normal update.
void NTFSProcessor::RebuildFile(uint32_t number) {
    namespace rec = ntfs::record;
    NTFSProcessor& d = *destination;
    FileRecord base(*this, true);
    base.Read(number);
    if (base.BaseRecord().low != number) {
        RaiseInvalidFileReference();
    }
    const uint32_t recordBytes = recordSectors * 512;
    const uint32_t firstAttribute = Get<uint16_t>(base.Header(), rec::kFirstAttribute);
    // Space for attributes after the header and the 8 bytes of the end marker, rounded down to 8.
    // A 1024-byte record whose first attribute is at 56 leaves 960.
    const uint32_t capacity = (recordBytes - firstAttribute - 8) & ~7u;
    uint32_t dropped = 0;
    // Slot 0 is the base record. The later sorts start at the second element, so it stays there.
    std::vector<ntfs::MftReference> references{{number, 0, base.Sequence()}};
    std::vector<Node> chain;
    // The old list when it was non-resident, as the update rewrote it (destination clusters).
    std::vector<uint8_t> oldList;
    if (base.FindAttr(ntfs::kAttributeList, 0, nullptr, 0) == nullptr) {
        dirtyRecords.Set(number, false);
        UpdateRecord(base, &dropped);
        for (uint8_t* a = base.Atributes(); attribute::Type(a) != rec::kEndMarker;
             a = FileRecord::NextAttr(a)) {
            chain.push_back({std::vector<uint8_t>(a, a + attribute::Length(a)), 0});
        }
    } else {
        std::vector<uint8_t> entries;
        if (!attribute::NonResident(base.FindAttr(ntfs::kAttributeList, 0, nullptr, 0))) {
            // The update converts the VCNs inside the resident list, so the entries are read after
            // it.
            UpdateRecord(base, &dropped);
            AttributeList list(*this);
            list.Open(base);
            entries.assign(list.Entries(), list.Entries() + list.Length());
        } else {
            {
                // Read with the source's VCNs; the list is written anew, not rewritten.
                AttributeList list(*this);
                // Must happen before UpdateRecord: after it the list's own runs name destination
                // clusters, where nothing has been copied yet.
                list.Open(base);
                entries.assign(list.Entries(), list.Entries() + list.Length());
                const uint32_t sectors = list.SectorsToRewrite();
                // The list will be written complete, so its sectors leave the count of lists to be
                // rewritten, with a floor at zero. LayOutWithList adds the new list's sectors
                // where they apply.
                indexSectors[6] -= std::min(indexSectors[6], sectors);
                d.indexSectors[6] -= std::min(d.indexSectors[6], sectors);
            }
            UpdateRecord(base, &dropped);
            const uint8_t* again = base.FindAttr(ntfs::kAttributeList, 0, nullptr, 0);
            if (again == nullptr || !attribute::NonResident(again)) {
                RaiseNtfsFault(NtfsFault::kAttributeListLost);
            }
            // Keeps the old list's clusters so that MakeAttrlistPatch can reuse them or give them
            // up.
            oldList.assign(again, again + attribute::Length(again));
            for (uint32_t pos = 0; pos < entries.size();
                 pos += Get<uint16_t>(entries.data(), pos + le::kLength)) {
                const uint64_t v = Get<uint64_t>(entries.data(), pos + le::kLowestVcn);
                Put<uint64_t>(
                    entries.data(), pos + le::kLowestVcn,
                    clusterMerge > 1 ? (v + clusterMerge - 1) / clusterMerge : v * clusterSplit);
            }
        }
        std::vector<uint32_t> positions;
        for (uint32_t pos = 0; pos < entries.size();
             pos += Get<uint16_t>(entries.data(), pos + le::kLength)) {
            positions.push_back(pos);
            const auto named = ntfs::MftReference::Load(entries.data() + pos + le::kReference);
            if (named.low == number) {
                continue;
            }
            if (!recordBitmap.Test(named.low)) {
                RaiseInvalidFileReference();
            }
            auto known = std::find_if(references.begin(), references.end(),
                                      [&](const auto& r) { return r.low == named.low; });
            if (known == references.end()) {
                references.push_back(named);
            } else if (known->sequence != named.sequence) {
                RaiseInvalidFileReference();
            }
        }
        std::sort(references.begin() + 1, references.end(),
                  [](const auto& a, const auto& b) { return a.low < b.low; });
        // One place for each list entry, so the attributes end up in list order whichever record
        // they come from.
        chain.resize(positions.size());
        uint32_t placeholders = 0;
        for (ntfs::MftReference& reference : references) {
            dirtyRecords.Set(reference.low, false);
            FileRecord extension(*this, true);
            FileRecord* holder = &base;
            if (reference.low != number) {
                extension.Read(reference.low);
                extension.CheckReference(reference);
                const ntfs::MftReference owner = extension.BaseRecord();
                // An extension record has to name this file as its base, with the right sequence
                // number, or it belongs to another file.
                if (owner.low != number || owner.sequence != references[0].sequence) {
                    RaiseInvalidFileReference();
                }
                uint32_t drops = 0;
                UpdateRecord(extension, &drops);
                dropped += drops;
                holder = &extension;
            }
            uint32_t attributes = 0;
            for (uint8_t* a = holder->Atributes(); attribute::Type(a) != rec::kEndMarker;
                 a = FileRecord::NextAttr(a)) {
                if (attribute::Type(a) != ntfs::kAttributeList || attribute::NameLength(a) != 0) {
                    ++attributes;
                }
            }
            uint32_t found = 0;
            for (size_t i = 0; i < positions.size(); ++i) {
                const uint8_t* e = entries.data() + positions[i];
                if (ntfs::MftReference::Load(e + le::kReference).low != reference.low) {
                    continue;
                }
                const uint8_t* a = holder->FindListed(e);
                if (a == nullptr) {
                    // An entry without its attribute is expected just for extents that
                    // UpdateRecord dropped. The two counts are compared after the loop, and a
                    // difference means the list was wrong before.
                    ++placeholders;
                    continue;
                }
                chain[i].bytes.assign(a, a + attribute::Length(a));
                ++found;
            }
            // Every attribute apart from the list itself must have been found through an entry,
            // otherwise the rebuild would lose it.
            if (found != attributes) {
                RaiseAttributeListCorrupted();
            }
            if (reference.low != number && reference.low >= 16) {
                // The extension is written anew: a new sequence number.
                reference.sequence = static_cast<uint16_t>(reference.sequence + 1);
                // 0xFFFF plus one wraps to 0, which is skipped in favour of 1. Records below 16
                // keep their sequence number.
                if (reference.sequence == 0) {
                    reference.sequence = 1;
                }
            }
        }
        if (placeholders != dropped) {
            RaiseAttributeListCorrupted();
        }
        std::erase_if(chain, [](const Node& node) { return node.bytes.empty(); });
    }
    const size_t existing = references.size();

    // The $MFT's first $DATA extent must map every record up to its extension records.
    uint64_t forced = ~uint64_t{0};
    if (number == ntfs::kMftRecord) {
        // Without an extension so far, record 15 is taken for the $MFT's overflow. It must be in
        // use and need no rewrite of its own, since its content is replaced.
        if (existing == 1) {
            FileRecord reserved(*this);
            reserved.Read(15);
            if (!reserved.InUse()) {
                RaiseNtfsFault(NtfsFault::kRecord15Free);
            }
            if (NeedsRewrite(reserved)) {
                throw FullCopyingRequired();
            }
            dirtyRecords.Set(15, false);
            references.push_back({15, 0, reserved.Sequence()});
        }
        const bool plain = std::any_of(chain.begin(), chain.end(), [](const Node& node) {
            const uint8_t* a = node.bytes.data();
            return attribute::Type(a) == ntfs::kData && attribute::NameLength(a) == 0 &&
                   attribute::NonResident(a) && attribute::LowestVcn(a) == 0;
        });
        if (!plain) {
            RaiseNtfsFault(NtfsFault::kStrangeMftData);
        }
        // references is sorted, so its last element is the highest extension record. With record
        // 15, 2-sector records and 8-sector clusters, the cut is at (16 * 2 + 7) / 8 = VCN 4:
        // clusters 0 to 3 hold records 0 to 15.
        const uint64_t s = std::max<uint64_t>(15, references.back().low);
        forced = ((s + 1) * recordSectors + d.blockSize - 1) / d.blockSize;
    }

    // Every non-resident attribute re-cut to fit one record per extent.
    for (size_t i = 0; i < chain.size(); ++i) {
        const uint8_t* a = chain[i].bytes.data();
        if (!attribute::NonResident(a)) {
            continue;
        }
        std::vector<size_t> members;
        for (size_t j = i; j < chain.size(); ++j) {
            const uint8_t* b = chain[j].bytes.data();
            if (attribute::NonResident(b) && SameAttribute(a, b)) {
                members.push_back(j);
            }
        }
        // SplitExtents needs the extents in VCN order, whatever their order in the chain.
        std::sort(members.begin(), members.end(), [&](size_t x, size_t y) {
            return attribute::LowestVcn(chain[x].bytes.data()) <
                   attribute::LowestVcn(chain[y].bytes.data());
        });
        std::vector<const uint8_t*> extents;
        for (const size_t j : members) {
            extents.push_back(chain[j].bytes.data());
        }
        const bool mftData = number == ntfs::kMftRecord && attribute::Type(a) == ntfs::kData &&
                             attribute::NameLength(a) == 0;
        std::vector<Node> split =
            SplitExtents(extents, d.blockCount, capacity, mftData ? forced : ~uint64_t{0});
        // extents points into the chain's buffers, so erasing waits until the split is complete.
        // Going from the highest position down keeps the lower ones valid. The new pieces take the
        // place of the first old one, and the index then moves past them.
        std::sort(members.begin(), members.end());
        for (auto j = members.rbegin(); j != members.rend(); ++j) {
            chain.erase(chain.begin() + static_cast<std::ptrdiff_t>(*j));
        }
        const size_t count = split.size();
        chain.insert(chain.begin() + static_cast<std::ptrdiff_t>(i),
                     std::make_move_iterator(split.begin()), std::make_move_iterator(split.end()));
        i += count - 1;
    }
    uint64_t total = 0;
    for (const Node& node : chain) {
        total += node.bytes.size();
    }
    size_t used = 1;
    if (total <= capacity) {
        // One record holds it all: no list any more.
        if (!oldList.empty()) {
            // No list remains, so all clusters of the old one are given up.
            MakeAttrlistPatch(nullptr, &oldList);
        }
        uint16_t instance = 0;
        for (Node& node : chain) {
            node.slot = 0;
            Put<uint16_t>(node.bytes.data(), at::kInstance, instance++);
        }
    } else {
        used = LayOutWithList(number, chain, references, capacity, oldList);
    }
    WriteRebuiltRecords(base, references, used, existing, chain);
}

// Distributes the attributes over the base and extension records and writes the attribute list
// that names them. It returns the number of records used. references may grow here, and each
// node's slot is an index into it.
size_t NTFSProcessor::LayOutWithList(uint32_t number, std::vector<Node>& chain,
                                     std::vector<ntfs::MftReference>& references,
                                     uint32_t capacity, const std::vector<uint8_t>& oldList) {
    // The list: one entry per other attribute record, after the ones of lower type.
    uint32_t entriesBytes = 0;
    size_t listAt = 0;
    for (size_t i = 0; i < chain.size(); ++i) {
        const uint8_t* a = chain[i].bytes.data();
        if (attribute::Type(a) < ntfs::kAttributeList) {
            listAt = i + 1;
        }
        // The size of the list depends only on the names, so it is known before the attributes
        // have a record. The entries can therefore be written at the very end.
        entriesBytes += ListEntryLength(attribute::NameLength(a));
    }
    Node list;
    list.bytes.assign(Round8(uint64_t{at::kResidentHeader} + entriesBytes), 0);
    {
        uint8_t* l = list.bytes.data();
        Put<uint32_t>(l, at::kType, ntfs::kAttributeList);
        Put<uint32_t>(l, at::kLength, static_cast<uint32_t>(list.bytes.size()));
        Put<uint16_t>(l, at::kNameOffset, at::kResidentHeader);
        Put<uint32_t>(l, at::kValueLength, entriesBytes);
        Put<uint16_t>(l, at::kValueOffset, at::kResidentHeader);
    }
    chain.insert(chain.begin() + static_cast<std::ptrdiff_t>(listAt), std::move(list));
    bool patched = false;
    size_t patchBlock = 0;
    std::vector<uint32_t> fill;
    // Runs at most twice. If the attributes bound to the base record overflow it, the list is
    // moved to clusters and everything is placed again; a second overflow is a fault.
    for (;;) {
        fill.assign(1, 0);
        bool overflow = false;
        bool mftFirst = number == ntfs::kMftRecord;
        for (Node& node : chain) {
            const uint8_t* a = node.bytes.data();
            const auto bytes = static_cast<uint32_t>(node.bytes.size());
            // Types up to the list's own, the list itself and the first extent of the $MFT's data
            // must be in the base record: they are needed to find the rest.
            const bool first = attribute::Type(a) <= ntfs::kAttributeList ||
                               (mftFirst && attribute::Type(a) == ntfs::kData &&
                                attribute::NameLength(a) == 0 && attribute::NonResident(a) &&
                                attribute::LowestVcn(a) == 0);
            if (first) {
                node.slot = 0;
                fill[0] += bytes;
                overflow = overflow || fill[0] > capacity;
                continue;
            }
            uint32_t slot = 0;
            // First fit: an attribute goes to the lowest record with enough space, and a new slot
            // is opened when none has it.
            while (slot < fill.size() && fill[slot] + bytes > capacity) {
                ++slot;
            }
            if (slot == fill.size()) {
                fill.push_back(0);
            }
            node.slot = slot;
            fill[slot] += bytes;
        }
        if (!overflow) {
            break;
        }
        if (patched) {
            RaiseNtfsFault(NtfsFault::kListRunlistOverflowed);
        }
        // The list leaves the base record for clusters of its own.
        Node& node = chain[listAt];
        node.bytes = MakeAttrlistPatch(&node.bytes, oldList.empty() ? nullptr : &oldList);
        // The position is noted because the block's content can be filled in only after the record
        // references are settled.
        patchBlock = pendingClusters.size() - 1;
        patched = true;
    }
    if (!oldList.empty() && !patched) {
        // The new list stayed resident, so the clusters of the former one are no longer needed.
        MakeAttrlistPatch(nullptr, &oldList);
    }
    if (number == ntfs::kMftRecord && fill.size() > references.size()) {
        // The $MFT's extensions must lie inside the records its first extent maps.
        RaiseNtfsFault(NtfsFault::kSplitMftDataFailed);
    }
    // Free records from 24 up become extension records. The search takes them in ascending order
    // and stops the layout if the record bitmap has none left inside the MFT.
    for (uint32_t candidate = 24; references.size() < fill.size();) {
        const uint32_t free = recordBitmap.FindClear(candidate);
        if (free == Bitmap::kNone || free >= recordCount) {
            throw FullCopyingRequired();
        }
        candidate = free + 1;
        uint16_t sequence = 0;
        try {
            FileRecord old(*this);
            old.Read(free);
            sequence = old.Sequence();
        } catch (const NoFileRecordMagic&) {
        }
        // Continues the sequence number left in the free record, so old references to it no longer
        // match. A record without a FILE signature starts from 0 and gets 1.
        sequence = static_cast<uint16_t>(sequence + 1);
        references.push_back({free, 0, sequence == 0 ? uint16_t{1} : sequence});
        // Marks the record at once so that the next rebuilt file cannot take it, and the MFT
        // bitmap written later includes it. TryKeptWindow restores the bitmap if its attempt
        // fails.
        recordBitmap.Set(free, true);
    }
    // The slots refer to positions in this vector, so it must be sorted before they are turned
    // into references below. Records left over after the used slots are then the highest ones.
    std::sort(references.begin() + 1, references.end(),
              [](const auto& a, const auto& b) { return a.low < b.low; });
    // Entries in chain order, with each record's instances counted from 0.
    std::vector<uint8_t> entries(entriesBytes, 0);
    std::vector<uint16_t> next(references.size(), 0);
    uint32_t pos = 0;
    for (size_t i = 0; i < chain.size(); ++i) {
        uint8_t* a = chain[i].bytes.data();
        // The list takes an instance number in the base record like the others, but gets no entry
        // about itself.
        const uint16_t instance = next[chain[i].slot]++;
        Put<uint16_t>(a, at::kInstance, instance);
        if (i == listAt) {
            continue;
        }
        const uint32_t nameLength = attribute::NameLength(a);
        const uint32_t length = ListEntryLength(nameLength);
        uint8_t* e = entries.data() + pos;
        Put<uint32_t>(e, le::kType, attribute::Type(a));
        Put<uint16_t>(e, le::kLength, static_cast<uint16_t>(length));
        e[le::kNameLength] = static_cast<uint8_t>(nameLength);
        e[le::kNameOffset] = le::kHeader;
        std::memcpy(e + le::kHeader, a + Get<uint16_t>(a, ntfs::attr::kNameOffset), 2 * nameLength);
        Put<uint64_t>(e, le::kLowestVcn, attribute::LowestVcn(a));
        references[chain[i].slot].Store(e + le::kReference);
        Put<uint16_t>(e, le::kInstance, instance);
        pos += length;
    }
    if (patched) {
        std::memcpy(pendingClusters[patchBlock].data.data(), entries.data(), entries.size());
        const bool later = std::any_of(chain.begin(), chain.end(), [](const Node& node) {
            return attribute::LowestVcn(node.bytes.data()) != 0;
        });
        // If the file has an extent that starts after VCN 0, the sectors of its non-resident list
        // are added to the destination's counter.
        if (later) {
            destination->indexSectors[6] += (entriesBytes + 511) / 512;
        }
    } else {
        std::memcpy(chain[listAt].bytes.data() + at::kResidentHeader, entries.data(),
                    entries.size());
    }
    return fill.size();
}

// Turns the layout into record images and queues them; CopyToDestination writes them after the
// data move. It covers the larger of the old and new record counts, so extension records that are
// no longer used are overwritten as well.
void NTFSProcessor::WriteRebuiltRecords(const FileRecord& base,
                                        const std::vector<ntfs::MftReference>& references,
                                        size_t used, size_t existing,
                                        const std::vector<Node>& chain) {
    namespace rec = ntfs::record;
    const uint32_t recordBytes = recordSectors * 512;
    for (size_t slot = 0; slot < std::max(used, existing); ++slot) {
        FileRecord out(*this);
        uint8_t* end = out.Create(references[slot].low, &base);
        uint8_t* h = out.Header();
        Put<uint16_t>(h, rec::kSequence, references[slot].sequence);
        if (slot >= used) {
            // An extension record no longer needed.
            Put<uint64_t>(h, rec::kBaseReference, 0);
            BuildSystemRecord(out);
            if (references[slot].low >= 16) {
                recordBitmap.Set(references[slot].low, false);
            }
        } else {
            if (slot > 0) {
                // Extension records carry no link count of their own and refer to the base, whose
                // reference is slot 0.
                Put<uint16_t>(h, rec::kLinkCount, 0);
                Put<uint16_t>(h, rec::kFlags, rec::kInUse);
                references[0].Store(h + rec::kBaseReference);
            }
            uint16_t instances = 0;
            // Attributes are appended in chain order, so their order within a record follows the
            // file's list.
            for (const Node& node : chain) {
                if (node.slot != slot) {
                    continue;
                }
                end = out.InsertAttr(end, static_cast<uint32_t>(node.bytes.size()));
                std::memcpy(end, node.bytes.data(), node.bytes.size());
                end += node.bytes.size();
                instances = std::max<uint16_t>(
                    instances, static_cast<uint16_t>(Get<uint16_t>(node.bytes.data(),
                                                                   at::kInstance) + 1));
            }
            // One above the highest instance in the record, so a later attribute gets a number not
            // yet taken there.
            Put<uint16_t>(h, rec::kNextAttributeId, instances);
        }
        PendingRecord pending{references[slot].low, SectorBuffer(recordBytes, 512)};
        out.Save(pending.image.Data());
        pendingRecords.push_back(std::move(pending));
    }
}

// Counts used blocks in [from, to) in units of the destination's cluster size. With a split of 4,
// from 5 and to 11 touch clusters 1 and 2. If both are used, that is 8 blocks less 1 before and 1
// after, so 6.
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

// n counts from zero, starting at from. With a split of 4, from 5 and used clusters 1 and 3, n = 2
// gives block 7 and n = 3 gives block 12. The result is ~0 if there are too few used blocks.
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

// On one disk, looks for a stretch of used blocks that both volumes cover and leaves it where it
// is, so only the rest has to move. On success the window fields, zoneStart and the destination's
// start and size describe the new layout, and the record trial has passed. On failure it returns
// false with the former layout back in place.
bool NTFSProcessor::TryKeptWindow() {
    NTFSProcessor& d = *destination;
    if (!SameDevice(disk, d.disk)) {
        return false;
    }
    const uint32_t ds = d.blockSize;
    const int64_t shift = static_cast<int64_t>(start % ds) - static_cast<int64_t>(d.start % ds);
    if (shift != 0 && d.disableFitting) {
        return false;
    }
    // Sectors by which the destination's start advances so that both cluster grids coincide. With
    // 8-sector clusters, remainders 0 and 3 give -3 + 8 = 5, and 3 + 5 is again a multiple of 8.
    // The disableFitting option forbids such a move.
    const uint64_t sh = static_cast<uint64_t>(shift < 0 ? shift + ds : shift);
    if (d.size <= sh + 1) {
        return false;
    }
    const uint64_t n = (d.size - sh - 1) / ds;
    // Everything the destination has to hold: log, content, volume bitmap and MFT bitmap. n - zone
    // is then the number of clusters that can stay free.
    const uint64_t zone =
        uint64_t{d.logClusters} + d.reqClusters[0] + BitmapClusters(n, ds) + MftBitmapClusters();
    if (zone > n || n > 0xFFFFFFFFu) {
        return false;
    }
    const uint64_t newStart = d.start + sh;
    // The boot clusters have to be at the start of the volume, so they are left out of the part
    // that stays in place.
    const uint64_t regionStart = std::max(start, newStart) + uint64_t{bootClusters} * blockSize;
    const uint64_t regionEnd =
        std::min(newStart + n * ds, start + uint64_t{blockSize} * blockCount);
    if (regionEnd <= regionStart) {
        return false;
    }
    // Rounded inward, up at the start and down at the end, so that only blocks wholly inside the
    // shared region count.
    const uint64_t w = (regionStart - start + ds - 1) / ds;
    const uint64_t e = (regionEnd - start) / ds;
    const uint64_t used = UsedBlocks(w, e);
    if (used == 0) {
        return false;
    }
    // The kept data expressed in records: 100 blocks of 8 sectors equal 400 records of 2 sectors.
    // If more records than that are dirty, the window keeps too little to be worth it, unless it
    // could hold the whole MFT's record count.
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

    // The window shrinks to its first and last used block, so free space at its edges is left to
    // normal packing.
    const uint64_t first = NthUsedBlock(w, 0);
    const uint64_t last = NthUsedBlock(first, used - 1);
    keepStart = static_cast<uint32_t>(first);
    keepEnd = static_cast<uint32_t>(last + 1);
    keepOffset = static_cast<uint32_t>(UsedBlocks(0, first));
    // Kept blocks drop out of the packed sequence, so the zone's packed position moves down by
    // their number.
    zoneStart = static_cast<uint32_t>(zoneStart - used);
    // The window moves D's start by sh; past 32 bits the field stays 0.
    d.hiddenSectors = NoFSProcessor::HiddenSectorsField(d.hiddenSectorsValue + sh);
    d.sectorCount -= sh;
    d.size -= sh;
    d.start = newStart;
    d.blockCount = n;
    d.freeBlocks = n - zone;
    d.keepStart = static_cast<uint32_t>((start + first * ds - newStart) / ds);
    d.keepEnd = static_cast<uint32_t>((start + (last + 1) * ds - newStart) / ds);
    const uint64_t holes = keepEnd - keepStart - used;
    // Holes in the window may stay empty as long as the destination has clusters to spare. With 30
    // holes and 20 spare clusters, 10 must be filled; with more spare clusters than holes the
    // result is 0.
    keepHoles = static_cast<uint32_t>(std::max(holes, n - zone) - (n - zone));
    // At most two attempts. The second sets keepHoles to 0, and with that a further failure leaves
    // the loop.
    for (bool again = true; again;) {
        again = false;
        try {
            CheckRecordsContiguous(mftLcn, mftHeadRecords);
            CheckRecordsContiguous(mftMirrLcn, mirrRecordCount);
            Bitmap second;
            second.Assign(dirtyRecords);
            // Same start, same cluster size and nothing used after the window: ordinary files keep
            // their clusters, so only the system records are examined and the others lose their
            // dirty bits.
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
            // The failed trial may have cleared dirty bits, reserved records, queued images and
            // clusters and changed counters. All of this goes back before the next layout is
            // tried, or the rebuilt files would exist twice.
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
        const uint32_t cluster = freeRemap.FindNth(0, static_cast<uint32_t>(spare / k),
                                                   static_cast<uint32_t>(blockCount));
        if (cluster == Bitmap::kNone) {
            break;
        }
        // Exactly spare free blocks lie before this point, so everything used before it can stay,
        // and packing the rest directly after it still fits the volume.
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
        // Both volumes have the same start here and the blocks have the destination's cluster
        // size, so the source's block numbers serve unchanged.
        d.keepStart = keepStart;
        d.keepEnd = keepEnd;
        zoneStart = static_cast<uint32_t>(savedZoneStart - kept);
        again = true;
    }
    // A window end of 0 stands for no window in RemapBlock and SecondStage, which then pack from
    // the start of the volume.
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

// Drives the whole copy from the source object. It builds the lookup tables, settles the placement
// and tries the record rewrite, then moves the data, and after that works on the destination: boot
// sectors, remaining records, indexes, mirror and bitmaps. Later steps read what earlier ones
// wrote, so the order is fixed.
void NTFSProcessor::CopyToDestination() {
    NTFSProcessor& d = *destination;
    struct IoReset {
        NTFSProcessor& p;
        // Runs on every way out, also when an exception ends the copy, so this object's record I/O
        // returns to the source volume.
        ~IoReset() { p.ioOnDestination = false; }
    } reset{*this};
    clusterRemap.Build(clusterBitmap);
    pendingRecords.clear();
    pendingClusters.clear();
    // The packed position right after all content clusters. TryKeptWindow lowers it by the blocks
    // that stay in place.
    zoneStart = d.reqClusters[0];
    // One of the two factors is 1: from 8 to 32 sectors the merge is 4, from 8 to 2 the split is
    // 4, and with equal sizes both are 1.
    clusterMerge = d.blockSize > blockSize ? d.blockSize / blockSize : 1;
    clusterSplit = d.blockSize > blockSize ? 1 : blockSize / d.blockSize;
    sourceClusterSectors = blockSize;
    keepStart = keepEnd = keepOffset = keepHoles = 0;
    d.keepStart = d.keepEnd = 0;
    if (clusterSplit != 1 || clusterMerge != 1) {
        indexRecords.Resize(recordCount);
        indexRecords.SetRange(0, recordCount, false);
    }
    // The inverse of clusterBitmap. SecondStage searches it for holes in the kept window, and
    // TryKeptWindow uses it to find where enough free clusters lie behind.
    freeClusters.Resize(static_cast<uint32_t>(blockCount));
    freeClusters.SetRange(0, static_cast<uint32_t>(blockCount), true);
    for (uint32_t c = clusterBitmap.FindSet(0); c != Bitmap::kNone;
         c = clusterBitmap.FindSet(c + 1)) {
        freeClusters.Set(c, false);
    }
    freeRemap.Build(freeClusters);

    // Everything that can fail on the records is tried before the first write.
    if (clusterMerge != 1) {
        PlanUnits();
        if (SameDevice(disk, d.disk)) {
            PlaceInPlace();
        }
        AssignNewClusters();
        CheckRecordsContiguous(mftLcn, mftHeadRecords);
        CheckRecordsContiguous(mftMirrLcn, mirrRecordCount);
        UpdateRecordsInPlace(nullptr, nullptr);
    } else if (!TryKeptWindow()) {
        CheckRecordsContiguous(mftLcn, mftHeadRecords);
        CheckRecordsContiguous(mftMirrLcn, mirrRecordCount);
        // Plain packing with equal clusters keeps every run whole, so just the system records,
        // whose streams change size, are tried in advance. After a split the VCNs and lists of
        // every file change, and all dirty records are tried.
        if (clusterSplit == 1) {
            Bitmap skip;
            SystemRecordSet(skip);
            UpdateRecordsInPlace(&skip, nullptr);
        } else {
            UpdateRecordsInPlace(nullptr, nullptr);
        }
    }
    const uint32_t mftBitmapClusters = MftBitmapClusters();
    const uint64_t bitmapClusters = BitmapClusters(d.blockCount, d.blockSize);
    const uint64_t zone = uint64_t{mftBitmapClusters} + d.logClusters + bitmapClusters;
    // The last check on space: content and zone must end inside the volume.
    if (uint64_t{zoneStart} + zone > d.blockCount) {
        RaiseResizeImpossible();
    }
    uint64_t pendingSectors = 0;
    for (const PendingClusters& block : pendingClusters) {
        pendingSectors += uint64_t{block.firstFreed} * d.blockSize;
    }

    const uint32_t records = CopyRecordCount(d.blockSize);
    const uint32_t mirrorRecords = CopyMirrorRecords(d.blockSize);
    // Possible only now, since the placement is final after the trials above. WriteCopyBootSector
    // stores both numbers.
    d.mftLcn = RemapBlock(mftLcn * clusterSplit);
    d.mftMirrLcn = RemapBlock(mftMirrLcn * clusterSplit);
    d.writtenSectors = 0;
    d.freeRecordCount = records - recordBitmap.CountSet(0, Bitmap::kNone);
    // The sectors the later steps will write: zone, dirty records, mirror, added records, rebuilt
    // records, two boot sectors and relocated lists. The data move and the index conversion add
    // their own share when they run.
    d.countedSectors = uint64_t{d.blockSize} * zone +
                       (uint64_t{dirtyRecords.CountSet(0, Bitmap::kNone)} + mirrorRecords +
                        (records - recordCount) + pendingRecords.size()) *
                           recordSectors +
                       2 + pendingSectors;
    mftRunlist.Sort();
    if (clusterMerge != 1) {
        CopyMergedClusters();
    } else {
        MoveData();
    }

    // The destination's MFT runs, one destination cluster at a time (merged as they go).
    d.mftRunlist.Clear();
    // Computed from the source's record count. Where the copy has more records, they all fit the
    // first cluster, so the number is right there too.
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
        // A source cluster is looked up once and its split blocks follow one another, so the
        // blocks in between just count on.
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
    d.recordSectors = recordSectors;
    d.recordCount = records;
    d.mirrRecordCount = 0;  // the mirror is written whole below
    // From here on, records read and saved through this object belong to the copy. The
    // destination's MFT runs, record size and record count therefore have to be set before this
    // line.
    ioOnDestination = true;

    WriteCopyBootSector();

    // The numbers are gathered after the move, when only records that could not be updated in the
    // copy buffer are still dirty.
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
        // The relocated lists go out before the records that point to them. Clusters from
        // firstFreed on hold nothing and are skipped.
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

    if (clusterSplit != 1 || clusterMerge != 1) {
        FileRecord record(*this);
        AttributeList list(*this);
        // A rebuilt file's list was written with the new VCNs: only its indexes convert.
        for (const uint32_t i : rebuilt) {
            if (!indexRecords.Test(i)) {
                continue;
            }
            // Clearing the bit keeps the loop below from rewriting this file's list, whose VCNs
            // are already the new ones.
            indexRecords.Set(i, false);
            record.Read(i);
            list.Open(record);
            EnumAttrs(list, ntfs::kIndexRoot, &NTFSProcessor::ConvertIndex);
        }
        for (uint32_t i = indexRecords.FindSet(0); i != Bitmap::kNone;
             i = indexRecords.FindSet(i + 1)) {
            record.Read(i);
            list.Open(record);
            // The list still has the source's VCNs here and is rewritten before EnumAttrs goes
            // through the file's attributes.
            if (list.SectorsToRewrite() != 0) {
                d.countedSectors += list.SectorsToRewrite();
                list.RewriteListVcns();
            }
            EnumAttrs(list, ntfs::kIndexRoot, &NTFSProcessor::ConvertIndex);
        }
    }

    WriteGrownRecords();
    {
        const uint64_t sectors = uint64_t{mirrorRecords} * recordSectors;
        SectorBuffer mirror(sectors * 512, d.sectorSize);
        // The mirror is read back from the finished records, so it must come after every record
        // change. A single write is enough, because CheckRecordsContiguous has confirmed that its
        // clusters follow one another.
        for (uint32_t i = 0; i < mirrorRecords; ++i) {
            TransferRecord(false, mirror.Data() + uint64_t{i} * recordSectors * 512, i);
        }
        d.Write(d.ClusterSector(d.mftMirrLcn), sectors, mirror.Data());
        d.mirrRecordCount = mirrorRecords;
    }
    // Comes after the rebuilt and added records, when the record bitmap and the list of given-up
    // clusters are final.
    WriteZoneStreams();
    pendingClusters.clear();
    d.VerifyCopiedCount();

    if (std::memcmp(volumeLabel, d.volumeLabel, sizeof volumeLabel) != 0) {
        // The label goes into the copy, through the copy's own layout.
        try {
            d.SetLabel(d.volumeLabel);
        } catch (const Error&) {
            // A label that can't be set does not fail the copy; the destination object goes back
            // to the label that was copied with the data.
            std::memcpy(d.volumeLabel, volumeLabel, sizeof volumeLabel);
        }
    }
    for (int i = 1; i < 4 && i < kTrackedSectors; ++i) {
        const uint64_t t = trackedSectors[i];
        // Only a sector that begins a cluster inside the source volume can be followed to its new
        // place. One in a free cluster leaves the destination's entry unchanged.
        if (t < start || (t - start) % blockSize != 0) {
            continue;
        }
        const uint64_t c = (t - start) / blockSize;
        if (c < blockCount && clusterBitmap.Test(static_cast<uint32_t>(c)) && clusterMerge != 1) {
            uint32_t cluster = 0;
            uint32_t remainder = 0;
            // In a merge a source cluster may start in the middle of a new one, so the position is
            // a cluster plus a remainder in sectors.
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

}  // namespace resizer
