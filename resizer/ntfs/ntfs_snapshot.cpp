// The analysis of an NTFS volume through a snapshot of its disk. The metadata the analysis needs
// (the MFT's records, the clusters of the MFT's bitmap and of $Bitmap) is asked of the snapshot
// as units; the snapshot hands units over in whatever order it copies them, and whatever it
// never hands over is read directly at the end. Every unit is processed once, so each check
// that relates two units (a record and its bit in the MFT's bitmap, a run and the clusters
// $Bitmap calls free, an extension record and its base) is made by whichever of them comes
// second. The statistics left behind are those of the direct analysis.
#include <algorithm>
#include <bit>
#include <cstring>

#include "file/filesys/ntfs/ntfs_format.h"
#include "resizer/ntfs/ntfs_errors.h"
#include "resizer/ntfs/ntfs_processor.h"

namespace resizer {
namespace {

using ntfs::Get;

constexpr uint64_t kSnapshotTag = 0x82DB9339B7A70200ull;
constinit ErrorRecord kInvalidSnapshotRecord =
    MakeRecord(kInternalErrorCode, kSnapshotTag | 1,
               "Internal error: invalid record number for snapshot check");
constinit ErrorRecord kRecordAlreadyProcessed = MakeRecord(
    kInternalErrorCode, kSnapshotTag | 2, "Internal error: file record already processed");
constinit ErrorRecord kMftBitmapBlockAlreadyProcessed = MakeRecord(
    kInternalErrorCode, kSnapshotTag | 3, "Internal error: MFT bitmap block already processed");
constinit ErrorRecord kBitmapBlockAlreadyProcessed = MakeRecord(
    kInternalErrorCode, kSnapshotTag | 4, "Internal error: block bitmap block already processed");

constexpr uint32_t kBufferSectors = 512;  // 256 KB
constexpr uint32_t kFlagLostClusters = 0x08;
constexpr char16_t kBad[] = u"$Bad";

// Record states of the walk.
constexpr uint32_t kStateFree = 0;  // not in use as far as seen
constexpr uint32_t kStateUserFile = 1;
constexpr uint32_t kStateCounted = 2;
constexpr uint32_t kStateInUse = 3;  // in use (the MFT's bitmap says so, or the record)

}  // namespace

// The walk's runlists and scratch buffer.
struct NTFSProcessor::SnapshotWalk {
    // The units asked of the snapshot and not delivered yet: a unit delivered again finds its
    // bit clear. The snapshot may read the bitmap for as long as the walk lasts.
    Bitmap asked;
    uint32_t unitSectors = 1;
    StoredRunlist mftBitmapRuns;
    StoredRunlist bitmapRuns;
    uint32_t mftBitmapClusters = 0;  // u: clusters of the MFT's bitmap that count
    uint32_t bitmapClusters = 0;     // w: clusters of $Bitmap that count
    SectorBuffer buffer;
};

void NTFSProcessor::PrepareSnapshot() {
    LoadMftLayout();
    const uint32_t rc = recordSectors < blockSize ? blockSize / recordSectors : 1;
    // Both layouts of snapshotSeen are counted in 64 bits: a volume whose units do not fit the
    // bitmap's 32-bit count cannot be analysed this way.
    const uint64_t units = uint64_t{rc} * blockCount;
    const uint64_t bitsPerCluster = uint64_t{blockSize} * 4096;
    const uint64_t u = (uint64_t{recordCount} + bitsPerCluster - 1) / bitsPerCluster;
    const uint64_t w = (blockCount + bitsPerCluster - 1) / bitsPerCluster;
    const uint64_t processedBits = uint64_t{recordCount} + u + w;
    if (units > 0xFFFFFFFFu || processedBits > 0xFFFFFFFFu) {
        RaiseUnableToCreateSnapshot();
    }

    SnapshotWalk walk;
    walk.mftBitmapClusters = static_cast<uint32_t>(u);
    walk.bitmapClusters = static_cast<uint32_t>(w);
    {
        FileRecord record(*this);
        record.Read(static_cast<uint32_t>(ntfs::kMftRecord));
        LoadBitmapRunlist(walk.mftBitmapRuns, record, ntfs::kBitmap, recordCount,
                          kMftBitmapCorruptedRecord);
        record.Read(static_cast<uint32_t>(ntfs::kBitmapRecord));
        LoadBitmapRunlist(walk.bitmapRuns, record, ntfs::kData, static_cast<uint32_t>(blockCount),
                          kBlockBitmapCorruptedRecord);
    }
    snapshotSeen.Resize(static_cast<uint32_t>(units));
    mftRunlist.Mark(snapshotSeen, rc);
    walk.mftBitmapRuns.Mark(snapshotSeen, rc);
    walk.bitmapRuns.Mark(snapshotSeen, rc);
    walk.unitSectors = blockSize / rc;
    walk.asked.Swap(snapshotSeen);
    RequestSnapshot(true, 0, walk.unitSectors, units,
                    static_cast<uint64_t>(reinterpret_cast<uintptr_t>(walk.asked.Bytes())));

    snapshotSeen.Resize(static_cast<uint32_t>(processedBits));
    mftRunlist.Sort();
    clusterBitmap.Resize(static_cast<uint32_t>(blockCount));
    recordStates.Resize(recordCount, kStateInUse);
    directoryCount = 0;
    fileCount = 0;
    fileBytes = 0;
    freeBlocks = 0;
    badBlocks = 0;
    logClusters = 0;
    extraNameCount = 0;
    freeRecordCount = 0;
    midBackupBoot = false;
    compressedData = false;
    std::fill(std::begin(reqClusters), std::end(reqClusters), 0);
    walk.buffer.Allocate(uint64_t{kBufferSectors} * 512, 512);
    snapshotWalk_ = &walk;
    struct Detach {
        NTFSProcessor& p;
        ~Detach() { p.snapshotWalk_ = nullptr; }
    } detach{*this};

    // Units only ever become processed: the search for the next one resumes where it stopped.
    uint32_t firstUnprocessed = 0;
    for (;;) {
        if (Canceled()) {
            RaiseCanceled();
        }
        const int64_t sector = SnapshotOwner();
        if (sector >= 0) {
            TakeDeliveredSector(static_cast<uint64_t>(sector));
            continue;
        }
        const uint32_t unit = snapshotSeen.FindClear(firstUnprocessed, 0, snapshotSeen.Count());
        if (unit == Bitmap::kNone) {
            break;
        }
        firstUnprocessed = unit;
        ReadUnprocessedUnits(unit);
    }

    const uint32_t middle = static_cast<uint32_t>(blockCount / 2);
    if (!clusterBitmap.Test(middle)) {
        clusterBitmap.Set(middle, true);
        midBackupBoot = true;
    }
    if (clusterBitmap.FindClear(0, 0, clusterBitmap.Count()) != Bitmap::kNone) {
        flags |= kFlagLostClusters;
    }
    snapshotSeen.Resize(0);
    recordStates.Resize(0, 0);
}

void NTFSProcessor::TakeDeliveredSector(uint64_t sector) {
    SnapshotWalk& walk = *snapshotWalk_;
    // Sectors of other data are the snapshot's business, not the analysis's.
    if (sector >= size || sector / blockSize >= blockCount) {
        return;
    }
    const uint32_t cluster = static_cast<uint32_t>(sector / blockSize);
    const auto unit = static_cast<uint32_t>(sector / walk.unitSectors);
    // A unit comes once; whatever was processed already (a base record an extension record
    // asked for, units read directly) is not processed again.
    auto firstDelivery = [&](ErrorRecord& twice) {
        if (!walk.asked.Test(unit)) {
            Raise(twice);
        }
        walk.asked.Set(unit, false);
    };
    uint32_t vcn = mftRunlist.ReverseLookup(cluster);
    if (vcn != kSparseLcn) {
        firstDelivery(kRecordAlreadyProcessed);
        uint64_t n = 0;
        if (recordSectors <= blockSize) {
            const uint32_t rc = blockSize / recordSectors;
            n = uint64_t{rc} * vcn + (sector / recordSectors) % rc;
        } else {
            n = vcn / (recordSectors / blockSize);
        }
        // The MFT's slack beyond its last record, or a record already read: a record larger
        // than a cluster is read whole when the first of its clusters arrives.
        if (n >= recordCount || snapshotSeen.Test(static_cast<uint32_t>(n))) {
            return;
        }
        ProcessSnapshotRecords(ntfs::MftReference{static_cast<uint32_t>(n), 0, 0}, false, nullptr,
                               1);
        return;
    }
    vcn = walk.mftBitmapRuns.ReverseLookup(cluster);
    if (vcn != kSparseLcn) {
        firstDelivery(kMftBitmapBlockAlreadyProcessed);
        if (vcn < walk.mftBitmapClusters && !snapshotSeen.Test(recordCount + vcn)) {
            ProcessMftBitmapClusters(vcn, cluster, 1);
        }
        return;
    }
    vcn = walk.bitmapRuns.ReverseLookup(cluster);
    if (vcn != kSparseLcn) {
        firstDelivery(kBitmapBlockAlreadyProcessed);
        if (vcn < walk.bitmapClusters &&
            !snapshotSeen.Test(recordCount + walk.mftBitmapClusters + vcn)) {
            ProcessBlockBitmapClusters(vcn, cluster, 1);
        }
    }
}

void NTFSProcessor::ReadUnprocessedUnits(uint32_t unit) {
    SnapshotWalk& walk = *snapshotWalk_;
    // The unprocessed units from `from` on, up to `limit`.
    auto unprocessed = [&](uint32_t from, uint32_t limit) {
        const uint32_t next = snapshotSeen.FindSet(from, 0, from + limit);
        return next == Bitmap::kNone ? limit : next - from;
    };
    if (unit < recordCount) {
        const uint32_t perRead = std::max<uint32_t>(1, kBufferSectors / recordSectors);
        uint64_t sector = 0;
        const uint32_t batch = ContiguousRecords(
            unit, unprocessed(unit, std::min(perRead, recordCount - unit)), sector);
        if (batch == 0) {
            // A record across two runs goes through the record I/O.
            ProcessSnapshotRecords(ntfs::MftReference{unit, 0, 0}, false, nullptr, 1);
            return;
        }
        Read(sector, uint64_t{batch} * recordSectors, walk.buffer.Data());
        ProcessSnapshotRecords(ntfs::MftReference{unit, 0, 0}, false, walk.buffer.Data(), batch);
        return;
    }
    const uint32_t perRead = std::max<uint32_t>(1, kBufferSectors / blockSize);
    const bool mftBitmap = unit - recordCount < walk.mftBitmapClusters;
    const uint32_t vcn =
        mftBitmap ? unit - recordCount : unit - recordCount - walk.mftBitmapClusters;
    const uint32_t clusters = mftBitmap ? walk.mftBitmapClusters : walk.bitmapClusters;
    uint32_t lcn = 0;
    uint32_t rest = 0;
    (mftBitmap ? walk.mftBitmapRuns : walk.bitmapRuns).Lookup(vcn, lcn, rest);
    if (lcn == kSparseLcn || rest == 0) {
        RaiseRunlistCorrupted();
    }
    const uint32_t k = unprocessed(unit, std::min({rest, perRead, clusters - vcn}));
    if (mftBitmap) {
        ProcessMftBitmapClusters(vcn, lcn, k);
    } else {
        ProcessBlockBitmapClusters(vcn, lcn, k);
    }
}

void NTFSProcessor::ProcessMftBitmapClusters(uint32_t vcn, uint32_t lcn, uint32_t count) {
    SnapshotWalk& walk = *snapshotWalk_;
    snapshotSeen.SetRange(recordCount + vcn, recordCount + vcn + count, true);
    uint8_t* bits = walk.buffer.Data();
    Read(ClusterSector(lcn), uint64_t{count} * blockSize, bits);
    const uint64_t perCluster = uint64_t{blockSize} * 4096;
    const uint64_t first = vcn * perCluster;
    const uint64_t end = std::min<uint64_t>((uint64_t{vcn} + count) * perCluster, recordCount);
    for (uint64_t n = first; n < end; ++n) {
        const uint64_t i = n - first;
        const bool marked = (bits[i / 8] >> (i % 8) & 1) != 0;
        const auto record = static_cast<uint32_t>(n);
        if (!snapshotSeen.Test(record)) {
            recordStates.Put(record, marked ? kStateInUse : kStateFree);
            continue;
        }
        const bool inUse = recordStates.Get(record) != kStateFree;
        if (marked == inUse) {
            continue;
        }
        if (marked) {
            // A record taken as free because it is no FILE record at all: that fault is the
            // record's, as when the record comes after its bit.
            FileRecord check(*this);
            check.Read(record);
        }
        RaiseMftBitmapCorrupted();
    }
}

void NTFSProcessor::ProcessBlockBitmapClusters(uint32_t vcn, uint32_t lcn, uint32_t count) {
    SnapshotWalk& walk = *snapshotWalk_;
    const uint32_t seenBase = recordCount + walk.mftBitmapClusters;
    snapshotSeen.SetRange(seenBase + vcn, seenBase + vcn + count, true);
    uint8_t* bits = walk.buffer.Data();
    Read(ClusterSector(lcn), uint64_t{count} * blockSize, bits);
    // Word by word: the clusters of one bitmap cluster start on a word of clusterBitmap.
    const uint64_t perCluster = uint64_t{blockSize} * 4096;
    const uint64_t first = vcn * perCluster;
    const uint64_t end = std::min<uint64_t>((uint64_t{vcn} + count) * perCluster, blockCount);
    auto* marked = reinterpret_cast<uint32_t*>(clusterBitmap.Bytes());
    for (uint64_t c = first; c < end; c += 32) {
        uint32_t word = 0;
        std::memcpy(&word, bits + (c - first) / 8, 4);
        uint32_t free = ~word;
        if (end - c < 32) {
            free &= (1u << (end - c)) - 1;
        }
        uint32_t& target = marked[c / 32];
        if ((target & free) != 0) {
            RaiseBlockBitmapCorrupted();
        }
        target |= free;
        freeBlocks += static_cast<uint32_t>(std::popcount(free));
    }
}

// True when $Bitmap, as far as processed, calls the cluster free.
bool NTFSProcessor::SnapshotClusterFree(uint32_t cluster) {
    SnapshotWalk& walk = *snapshotWalk_;
    const uint64_t perCluster = uint64_t{blockSize} * 4096;
    const auto vcn = static_cast<uint32_t>(cluster / perCluster);
    if (!snapshotSeen.Test(recordCount + walk.mftBitmapClusters + vcn)) {
        return false;
    }
    uint32_t lcn = 0;
    uint32_t rest = 0;
    walk.bitmapRuns.Lookup(vcn, lcn, rest);
    SectorBuffer sector(512, 512);
    const uint64_t bit = cluster % perCluster;
    Read(ClusterSector(lcn) + bit / 4096, 1, sector.Data());
    return (sector.Data()[bit % 4096 / 8] >> (bit % 8) & 1) == 0;
}

void NTFSProcessor::ProcessSnapshotRecords(ntfs::MftReference reference, bool fromExtension,
                                           const uint8_t* images, uint32_t count) {
    const uint32_t first = reference.low;
    if (reference.high != 0 || first >= recordCount || count == 0 || count > recordCount - first) {
        if (fromExtension) {
            RaiseInvalidFileReference();
        }
        Raise(kInvalidSnapshotRecord);
    }
    if (snapshotSeen.FindSet(first, 0, first + count) != Bitmap::kNone) {
        if (fromExtension) {
            RaiseInvalidFileReference();
        }
        Raise(kRecordAlreadyProcessed);
    }
    const uint64_t recordBytes = uint64_t{recordSectors} * 512;
    const uint32_t bitsPerCluster = blockSize * 4096;
    FileRecord record(*this);
    AttributeList unused(*this);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t n = first + i;
        // An extension record earlier in the batch may have taken its base from the batch.
        if (snapshotSeen.Test(n)) {
            continue;
        }
        snapshotSeen.Set(n, true);
        try {
            record.Read(n, images != nullptr ? images + i * recordBytes : nullptr);
        } catch (const NoFileRecordMagic&) {
            if (fromExtension || recordStates.Get(n) != kStateFree) {
                throw;
            }
            ++freeRecordCount;
            continue;
        }
        const ntfs::MftReference base =
            ntfs::MftReference::Load(record.Header() + ntfs::record::kBaseReference);
        if (fromExtension) {
            record.CheckReference(reference);
            if (base != ntfs::MftReference{}) {
                RaiseInvalidFileReference();
            }
        }
        if (!record.InUse()) {
            if (recordStates.Get(n) != kStateFree) {
                RaiseMftBitmapCorrupted();
            }
            ++freeRecordCount;
            continue;
        }
        if (snapshotSeen.Test(recordCount + n / bitsPerCluster) &&
            recordStates.Get(n) == kStateFree) {
            RaiseMftBitmapCorrupted();
        }
        recordStates.Put(n, kStateInUse);
        uint32_t owner = n;
        if (base == ntfs::MftReference{}) {
            if (record.IsDirectory()) {
                if (n == ntfs::kRootRecord || n >= 16) {
                    ++directoryCount;
                }
            } else if (n >= 16) {
                recordStates.Put(n, kStateUserFile);
            }
        } else {
            if (base.high != 0 || base.low >= recordCount) {
                RaiseInvalidFileReference();
            }
            owner = base.low;
            if (!snapshotSeen.Test(owner)) {
                const bool inBatch = images != nullptr && owner >= first && owner - first < count;
                ProcessSnapshotRecords(
                    base, true, inBatch ? images + (owner - first) * recordBytes : nullptr, 1);
            } else {
                // The base came first: it must be the base record this reference names, as
                // it would have to be had it come second.
                FileRecord baseRecord(*this);
                baseRecord.Read(owner);
                baseRecord.CheckReference(base);
                if (ntfs::MftReference::Load(baseRecord.Header() + ntfs::record::kBaseReference) !=
                    ntfs::MftReference{}) {
                    RaiseInvalidFileReference();
                }
            }
        }
        const uint32_t s = recordStates.Get(owner);
        const uint32_t names = extraNameCount;
        for (uint8_t* a = record.Atributes(); attribute::Type(a) != ntfs::record::kEndMarker;
             a = FileRecord::NextAttr(a)) {
            const uint32_t type = attribute::Type(a);
            if (type == ntfs::kIndexRoot) {
                CheckIndexRootOf(a, nullptr);
            } else if (type == ntfs::kFileName) {
                CheckFileName(a, unused);
            } else if (type == ntfs::kData && s != kStateInUse) {
                AddStreamSize(a, unused);
            }
            if (!attribute::NonResident(a)) {
                continue;
            }
            CountSnapshotRuns(a, owner);
        }
        if (s == kStateInUse) {
            extraNameCount = names;
        } else if (s == kStateUserFile && extraNameCount > names) {
            recordStates.Put(owner, kStateCounted);
            --extraNameCount;
            ++fileCount;
        }
        if (Canceled()) {
            RaiseCanceled();
        }
    }
}

void NTFSProcessor::CountSnapshotRuns(uint8_t* a, uint32_t owner) {
    NoteCompression(a);
    CountingRunlist runs(blockCount, a);
    uint32_t lcn = 0;
    uint32_t length = 0;
    while (runs.Next(lcn, length)) {
        if (lcn == kSparseLcn) {
            continue;
        }
        const uint32_t taken = clusterBitmap.FindSet(lcn, 0, lcn + length);
        if (taken != Bitmap::kNone) {
            // A cluster $Bitmap calls free is $Bitmap's fault, whichever came first.
            if (SnapshotClusterFree(taken)) {
                RaiseBlockBitmapCorrupted();
            }
            RaiseRunlistCorrupted();
        }
        clusterBitmap.SetRange(lcn, lcn + length, true);
    }
    if (runs.Vcn() != attribute::HighestVcn(a) - attribute::LowestVcn(a) + 1) {
        RaiseFileRecordCorrupted();
    }
    const uint32_t type = attribute::Type(a);
    const bool unnamed = attribute::NameLength(a) == 0;
    if (owner == ntfs::kLogFileRecord && type == ntfs::kData && unnamed) {
        logClusters += runs.ReqBlocks(0);
    } else if ((owner == ntfs::kMftRecord && type == ntfs::kBitmap && unnamed) ||
               (owner == ntfs::kBitmapRecord && type == ntfs::kData && unnamed)) {
        // Written anew by a copy; the content needs nothing of it.
    } else if (owner == 8 && type == ntfs::kData &&
               NameEquals(attribute::Name(a).data(), attribute::NameLength(a), kBad, 4)) {
        badBlocks += runs.ReqBlocks(0);
    } else {
        for (uint32_t i = 0; i < 8; ++i) {
            reqClusters[i] += runs.ReqBlocks(i);
        }
    }
}

}  // namespace resizer
