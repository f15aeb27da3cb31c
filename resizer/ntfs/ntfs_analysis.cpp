// The analysis of a source NTFS volume: the journal must be clean, $Bitmap is loaded, every
// FILE record is read in MFT order and checked, the clusters every attribute references are
// gathered and compared with $Bitmap, the indexes are checked (4 KB leaf blocks below a root
// are queued and read in disk order), and the clusters the content needs are counted at every
// cluster size. The content of the system streams, and at level bit 1 of the root's swap and
// hibernation files, is left out of the clusters a copy carries over.
#include <algorithm>
#include <cstring>
#include <vector>

#include "file/filesys/ntfs/ntfs_format.h"
#include "resizer/ntfs/ntfs_errors.h"
#include "resizer/ntfs/ntfs_processor.h"
#include "resizer/utilities.h"

namespace resizer {
namespace {

using ntfs::Get;
namespace ih = ntfs::indexheader;
namespace ie = ntfs::indexentry;
namespace ib = ntfs::indexblock;

constexpr uint32_t kLevelQuick = 1;
constexpr uint32_t kLevelSwapFiles = 2;
// Set by ScanRecords when it drops lost clusters. If it is found in known parameters,
// ReadControlStructures scans again instead of reusing the statistics, because the lost clusters
// have to be located.
constexpr uint32_t kFlagLostClusters = 0x08;
constexpr uint32_t kReadSectors = 512;  // 256 KB per read
constexpr char16_t kBad[] = u"$Bad";
constexpr char16_t kI30[] = u"$I30";

// The child VCNs of a node that passed CheckIndexNode.
std::vector<uint64_t> ChildVcns(const uint8_t* node) {
    std::vector<uint64_t> vcns;
    if ((Get<uint32_t>(node, ih::kFlags) & ih::kHasChildren) == 0) {
        return vcns;
    }
    const uint32_t length = Get<uint32_t>(node, ih::kLength);
    for (uint32_t at = Get<uint32_t>(node, ih::kFirstEntry); length - at > 15;) {
        const uint8_t* e = node + at;
        const uint32_t entryLength = Get<uint16_t>(e, ie::kLength);
        // An entry of a node with children carries its child's VCN in its last eight bytes. The
        // closing entry has one too, so it is stored before the kLast test ends the loop.
        vcns.push_back(Get<uint64_t>(e, entryLength - 8));
        if ((Get<uint32_t>(e, ie::kFlags) & ie::kLast) != 0) {
            break;
        }
        at += entryLength;
    }
    return vcns;
}

// Rounds up to the next power of two's exponent: 8 gives 3 and 1 gives 0. The sector counts passed
// in are powers of two up to 128, so the result is exact.
uint32_t Log2(uint32_t n) {
    uint32_t k = 0;
    while ((1u << k) < n) {
        ++k;
    }
    return k;
}

// The header checks of an index block read from disk, before its node is checked.
bool IndexBlockSound(uint8_t* block, uint64_t vcn, uint32_t sectors) {
    if (Get<uint32_t>(block, ib::kMagicOffset) != ib::kMagic ||
        Get<uint64_t>(block, ib::kVcn) != vcn) {
        return false;
    }
    const uint32_t entries = Get<uint32_t>(block, ib::kHeader + ih::kFirstEntry);
    const uint32_t usaEnd =
        Get<uint16_t>(block, ib::kUsaOffset) + 2u * Get<uint16_t>(block, ib::kUsaCount);
    // The first-entry offset counts from the node header, so the header's own offset is added
    // before comparing. Entries that began inside the update sequence array would overlap it.
    if (entries + ib::kHeader < usaEnd) {
        return false;
    }
    return ntfs::TryUnprotectUpdateSequence(block, sectors * ntfs::kStride, ib::kOwnUsaOffset);
}

}  // namespace

// An index's allocation as the checks see it: its runs, its bitmap and the block geometry.
struct NTFSProcessor::Scan {
    StoredRunlist runs;
    Bitmap inUse;
    uint32_t blockBytes = 0;
    uint32_t sectors = 0;
    // VCNs per index block. A block number times unit is its VCN, and a child VCN divided by unit
    // is its block number: with unit 8, VCN 24 is block 3.
    uint32_t unit = 0;
    uint32_t blocks = 0;

    // The first sector of block b.
    uint64_t Sector(const NTFSProcessor& p, uint32_t b) const {
        const uint64_t byte = uint64_t{b} * blockBytes;
        const uint64_t clusterBytes = uint64_t{p.blockSize} * 512;
        uint32_t lcn = 0;
        uint32_t rest = 0;
        runs.Lookup(static_cast<uint32_t>(byte / clusterBytes), lcn, rest);
        if (lcn == kSparseLcn) {
            RaiseIndexCorrupted();
        }
        return p.ClusterSector(lcn) + byte % clusterBytes / 512;
    }
};

// Refuses the volume if its dirty flag is set or if the log may still hold work to replay. Later
// steps trust the metadata on disk as it stands, so ReadControlStructures runs this before it
// loads $Bitmap.
void NTFSProcessor::CheckJournalClean() {
    FileRecord record(*this);
    record.Read(static_cast<uint32_t>(ntfs::kVolumeRecord));
    uint8_t* info = record.FindAttr(ntfs::kVolumeInformation, 0, nullptr, 0);
    if (info == nullptr || attribute::NonResident(info) ||
        attribute::ValueLength(info) < ntfs::volumeinfo::kFlags + 2) {
        RaiseFileRecordCorrupted();
    }
    if ((Get<uint16_t>(attribute::Value(info), ntfs::volumeinfo::kFlags) &
         ntfs::volumeinfo::kDirty) != 0) {
        RaiseUnfinishedTransactions();
    }
    record.Read(static_cast<uint32_t>(ntfs::kLogFileRecord));
    uint8_t* log = record.FindAttr(ntfs::kData, 0, nullptr, 0);
    if (log == nullptr || !attribute::NonResident(log)) {
        RaiseFileRecordCorrupted();
    }
    // The first restart page: a log that was reset is all 0xFF; otherwise the restart area
    // must say that nothing is left to replay.
    constexpr uint32_t kPageSectors = 8;
    SectorBuffer page(kPageSectors * 512, 512);
    uint32_t done = 0;
    RunlistReader runs(blockCount, log);
    uint32_t lcn = 0;
    uint32_t length = 0;
    // With small clusters the 4 KB page can be spread over several runs, so pieces are gathered
    // until eight sectors are filled. If the runs end early, done tells how much of the page is
    // valid.
    while (done < kPageSectors && runs.Next(lcn, length)) {
        if (lcn == kSparseLcn) {
            RaiseUnfinishedTransactions();
        }
        const uint32_t n = static_cast<uint32_t>(
            std::min<uint64_t>(uint64_t{length} * blockSize, kPageSectors - done));
        Read(ClusterSector(lcn), n, page.Data() + done * 512);
        done += n;
    }
    const uint8_t* p = page.Data();
    const uint32_t bytes = done * 512;
    if (bytes != 0 && std::all_of(p, p + bytes, [](uint8_t b) { return b == 0xFF; })) {
        return;
    }
    namespace rs = ntfs::restart;
    namespace ra = ntfs::restartarea;
    const uint32_t magic = bytes >= 512 ? Get<uint32_t>(p, rs::kMagic) : 0;
    if (magic != rs::kRstr && magic != rs::kChkd) {
        RaiseUnfinishedTransactions();
    }
    const uint32_t area = Get<uint16_t>(p, rs::kRestartOffset);
    // No fixups are applied to this page, and the last two bytes of a sector belong to the update
    // sequence. The fields read below therefore have to lie before byte 510 of the first sector.
    if (area + ra::kSequenceBits > 510) {
        RaiseUnfinishedTransactions();
    }
    // Either sign is enough: no log client is in use, or the restart area carries the clean flag.
    const bool clean = Get<uint16_t>(p, area + ra::kFirstInUse) == ra::kNoClient ||
                       (Get<uint16_t>(p, area + ra::kFlags) & ra::kVolumeClean) != 0;
    if (!clean) {
        RaiseUnfinishedTransactions();
    }
}

// Loads the bitmap, obtains the per-size cluster counts by one of three ways (quick estimate,
// known statistics or full scan), then takes out the system streams and finally the swap files.
// The order matters, since each later step subtracts from what the earlier ones produced.
void NTFSProcessor::ReadControlStructures(uint32_t level, const PartitionParameters* known) {
    LoadMftLayout();
    CheckJournalClean();
    FileRecord bitmapRecord(*this);
    bitmapRecord.Read(static_cast<uint32_t>(ntfs::kBitmapRecord));
    {
        AttributeList list(*this);
        list.Open(bitmapRecord);
        LoadBitmap(clusterBitmap, static_cast<uint32_t>(blockCount), true, list, ntfs::kData,
                   nullptr, 0, kBlockBitmapCorruptedRecord);
    }
    // Taken before anything is cleared from clusterBitmap, so lost clusters, bad clusters and
    // system streams still count as used here.
    freeBlocks = blockCount - clusterBitmap.CountSet(0, Bitmap::kNone);
    const bool quick = (level & kLevelQuick) != 0;
    bool statisticsKnown = false;
    knownParameters = known != nullptr;
    if (quick) {
        // Without a scan there is no run information for other cluster sizes, so the used count of
        // the source stands in for all eight.
        std::fill(std::begin(reqClusters), std::end(reqClusters),
                  static_cast<uint32_t>(blockCount - freeBlocks));
    } else {
        LoadMftBitmap();
        dirtyRecords.Assign(recordBitmap);
        if (known != nullptr && (known->fsFlags & kFlagLostClusters) == 0) {
            statisticsKnown = true;
            directoryCount = known->directoryCount;
            fileCount = known->fileCount;
            fileBytes = known->fileBytes;
            badBlocks = known->badBlocks;
            extraNameCount = known->HardLinkCount;
            freeRecordCount = known->FreeInodeCount;
            std::memcpy(indexSectors, known->indexSectors, sizeof indexSectors);
            if (known->midBackupBoot != 0) {
                const uint32_t middle = static_cast<uint32_t>(blockCount / 2);
                // The known parameters say that the cluster in the middle of the volume was marked
                // although no record owned it. It must still be marked, and is cleared here just
                // as ScanRecords would drop it.
                if (!clusterBitmap.Test(middle)) {
                    RaiseNtfsFault(NtfsFault::kBackupBootNotMarked);
                }
                clusterBitmap.Set(middle, false);
                midBackupBoot = true;
            }
        } else {
            ScanRecords();
        }
    }
    FileRecord record(*this);
    AttributeList list(*this);
    record.Read(static_cast<uint32_t>(ntfs::kMftRecord));
    list.Open(record);
    // In quick mode the bits stay set and only reqClusters is reduced. Otherwise the bitmap and
    // the counts shrink together, which the comparison further down relies on.
    CountAttributeClusters(list, quick, ntfs::kBitmap, nullptr, 0);
    record.Read(static_cast<uint32_t>(ntfs::kLogFileRecord));
    list.Open(record);
    logClusters = CountAttributeClusters(list, quick, ntfs::kData, nullptr, 0);
    record.Read(static_cast<uint32_t>(ntfs::kBitmapRecord));
    list.Open(record);
    CountAttributeClusters(list, quick, ntfs::kData, nullptr, 0);
    record.Read(8);
    list.Open(record);
    // Passes false even in quick mode, so bad clusters always leave the bitmap. This count also
    // replaces any badBlocks taken from the known parameters.
    badBlocks = CountAttributeClusters(list, false, ntfs::kData, kBad, 4);
    if (statisticsKnown) {
        // Has to follow the CountAttributeClusters calls: they subtract from reqClusters, and the
        // known figures replace whatever is left.
        std::memcpy(reqClusters, known->clustersNeeded, sizeof reqClusters);
    }
    // Slot 0 is the source's own cluster size, so it must equal the bits still set. Quick mode is
    // exempt because it lowered the counts but kept most of the bits.
    if (!quick && clusterBitmap.CountSet(0, Bitmap::kNone) != reqClusters[0]) {
        RaiseNtfsFault(NtfsFault::kReqBlocksMiscalculated);
    }
    if ((level & kLevelSwapFiles) != 0) {
        // Comes after the comparison because it clears bitmap bits while leaving reqClusters as it
        // was, which would make the two differ.
        ExcludeSwapFiles();
    }
}

// Reads the records in batches, lets CheckRecord mark every cluster they own, then reconciles
// those marks with $Bitmap. The index queue exists just for this pass: CheckIndexBlocks fills it
// and the call at the end empties it.
void NTFSProcessor::ScanRecords() {
    indexQueue = std::make_unique<QueuedIndexBlock[]>(kIndexQueueEntries);
    indexQueueCount = 0;
    Bitmap referenced;
    referenced.Resize(static_cast<uint32_t>(blockCount));
    referenced_ = &referenced;
    directoryCount = 0;
    compressedData = false;
    const uint32_t perRead = std::max<uint32_t>(1, kReadSectors / recordSectors);
    SectorBuffer buffer(uint64_t{perRead} * recordSectors * 512, 512);
    FileRecord record(*this);
    AttributeList list(*this);
    for (uint32_t n = 0; n < recordCount;) {
        uint64_t sector = 0;
        // A result of 0 means the record cannot be taken from one contiguous read; it is then
        // handled alone, with a null image so that FileRecord::Read fetches it. With 2-sector
        // records a full batch is 256.
        uint32_t batch = ContiguousRecords(n, std::min(perRead, recordCount - n), sector);
        const uint8_t* source = nullptr;
        if (batch != 0) {
            Read(sector, uint64_t{batch} * recordSectors, buffer.Data());
            source = buffer.Data();
        } else {
            batch = 1;
        }
        for (uint32_t i = 0; i < batch; ++i, ++n) {
            const uint8_t* image =
                source != nullptr ? source + uint64_t{i} * recordSectors * 512 : nullptr;
            try {
                record.Read(n, image);
            } catch (const NoFileRecordMagic&) {
                // A record that was never initialised has no magic. That is acceptable while the
                // MFT bitmap calls it free; for one marked in use the error is passed on.
                if (recordBitmap.Test(n)) {
                    throw;
                }
                ++freeRecordCount;
                continue;
            }
            CheckRecord(record, list, referenced);
        }
        if (Canceled()) {
            RaiseCanceled();
        }
    }
    // Clusters $Bitmap marks that nothing references are lost: the copy drops them.
    const uint32_t words = referenced.WordCount();
    const auto* refs = reinterpret_cast<const uint32_t*>(referenced.Bytes());
    auto* used = reinterpret_cast<uint32_t*>(clusterBitmap.Bytes());
    const uint32_t middle = static_cast<uint32_t>(blockCount / 2);
    for (uint32_t w = 0; w < words; ++w) {
        if (refs[w] == used[w]) {
            continue;
        }
        // A referenced cluster that $Bitmap calls free could be overwritten at any time, so this
        // is corruption, unlike the opposite case. With used 1110 and refs 0110 only bit 3 is
        // lost.
        if ((refs[w] & ~used[w]) != 0) {
            RaiseBlockBitmapCorrupted();
        }
        const uint32_t lost = used[w] & ~refs[w];
        for (uint32_t bit = 0; bit < 32; ++bit) {
            if ((lost >> bit & 1) == 0) {
                continue;
            }
            const uint32_t c = w * 32 + bit;
            // An unowned cluster in the middle of the volume is taken as the backup boot sector's
            // and is noted separately, without raising the lost-clusters flag.
            if (c == middle) {
                midBackupBoot = true;
            } else {
                flags |= kFlagLostClusters;
            }
        }
        used[w] = refs[w];
    }
    // The bitmap is local to this method, so the member must not keep pointing at it.
    referenced_ = nullptr;
    CheckQueuedIndexBlocks();
    indexQueue.reset();
}

// Checks one record against the MFT bitmap, gathers file statistics and index checks from base
// records, then marks and counts the clusters of the extents held in this very record. Extension
// records go through the last part too, so each extent is counted where it is stored.
void NTFSProcessor::CheckRecord(FileRecord& record, AttributeList& list, Bitmap& referenced) {
    const uint32_t n = record.Number();
    if (!record.InUse()) {
        if (recordBitmap.Test(n)) {
            RaiseMftBitmapCorrupted();
        }
        ++freeRecordCount;
        return;
    }
    if (!recordBitmap.Test(n)) {
        RaiseMftBitmapCorrupted();
    }
    const ntfs::MftReference base =
        ntfs::MftReference::Load(record.Header() + ntfs::record::kBaseReference);
    if (base == ntfs::MftReference{}) {
        list.Open(record);
        indexSectors[6] += list.SectorsToRewrite();
        // CheckFileName adds one to extraNameCount for each counted name, and the old value is
        // kept to undo or correct that. A file with two counted names adds 2 and then loses 1,
        // leaving one extra name. Directories and system files are put back to the old value.
        const uint32_t names = extraNameCount;
        EnumAttrs(list, ntfs::kFileName, &NTFSProcessor::CheckFileName);
        if (record.IsDirectory()) {
            if (n == ntfs::kRootRecord || n >= 16) {
                ++directoryCount;
            }
            extraNameCount = names;
        } else if (n >= 16 && extraNameCount > names) {
            ++fileCount;
            EnumAttrs(list, ntfs::kData, &NTFSProcessor::AddStreamSize);
            --extraNameCount;
        } else {
            extraNameCount = names;
        }
        EnumAttrs(list, ntfs::kIndexRoot, &NTFSProcessor::CheckIndexRoot);
    } else if (base.high != 0 || !recordBitmap.Test(base.low)) {
        RaiseInvalidFileReference();
    }
    // Returning early is allowed because NeedsRewrite says true for any non-resident attribute, so
    // nothing here owns clusters. If that rule were loosened, the skipped clusters would look lost
    // and be dropped.
    if (!NeedsRewrite(record)) {
        dirtyRecords.Set(n, false);
        return;
    }
    for (uint8_t* a = record.Atributes(); attribute::Type(a) != ntfs::record::kEndMarker;
         a = FileRecord::NextAttr(a)) {
        if (!attribute::NonResident(a)) {
            continue;
        }
        NoteCompression(a);
        CountingRunlist runs(blockCount, a);
        uint32_t lcn = 0;
        uint32_t length = 0;
        while (runs.Next(lcn, length)) {
            if (lcn == kSparseLcn) {
                continue;
            }
            // A cluster may have one owner. A bit already set means that another run, in this
            // record or an earlier one, claims it as well.
            if (referenced.FindSet(lcn, 0, lcn + length) != Bitmap::kNone) {
                RaiseRunlistCorrupted();
            }
            referenced.SetRange(lcn, lcn + length, true);
        }
        const uint64_t lowest = attribute::LowestVcn(a);
        const uint64_t highest = attribute::HighestVcn(a);
        // The runs, sparse ones included, must cover exactly the VCN range in the header: 16 to 31
        // needs 16 clusters. An empty stream has a highest VCN of -1, and the unsigned sum wraps
        // to 0 as required.
        if (runs.Vcn() != highest - lowest + 1) {
            RaiseRunlistCorrupted();
        }
        for (uint32_t i = 0; i < 8; ++i) {
            reqClusters[i] += runs.ReqBlocks(i);
        }
    }
}

// Takes one attribute's clusters out of reqClusters at all eight sizes and returns its count at
// the source size. Unless keep is set, its bits are cleared too. Calling it twice for the same
// attribute would subtract twice, and a resident extent is treated as corruption.
uint32_t NTFSProcessor::CountAttributeClusters(AttributeList& list, bool keep, uint32_t type,
                                               const char16_t* name, uint32_t nameLength) {
    uint32_t counted = 0;
    ForEachExtent(list, type, name, nameLength, [&](uint8_t* extent) {
        if (!attribute::NonResident(extent)) {
            RaiseFileRecordCorrupted();
        }
        CountingRunlist runs(blockCount, extent);
        uint32_t lcn = 0;
        uint32_t length = 0;
        while (runs.Next(lcn, length)) {
            if (!keep && lcn != kSparseLcn) {
                clusterBitmap.SetRange(lcn, lcn + length, false);
            }
        }
        for (uint32_t i = 0; i < 8; ++i) {
            reqClusters[i] -= runs.ReqBlocks(i);
        }
        counted += runs.ReqBlocks(0);
        return true;
    });
    return counted;
}

void NTFSProcessor::NoteCompression(const uint8_t* a) {
    // The compression fields belong to the first extent, and GetCompressionUnit raises a fault for
    // any other, so later extents leave here.
    if (attribute::LowestVcn(a) != 0) {
        return;
    }
    if ((attribute::Flags(a) & ntfs::attr::kCompressionMask) != 0) {
        compressedData = true;
    }
    if (GetCompressionUnit(a) == 0) {
        flags |= kFlagUnsupportedCompression;
    }
}

// Returns clusters per compression unit, 1 for uncompressed data and 0 for an unsupported form.
// With 8-sector clusters and an exponent of 4 the unit is 128 sectors and the result 16; with
// 16-sector clusters it would be 256 sectors, so the result is 0.
uint32_t NTFSProcessor::GetCompressionUnit(const uint8_t* a) const {
    if (attribute::LowestVcn(a) != 0) {
        RaiseNtfsFault(NtfsFault::kNonZeroVcnInGetCompressionUnit);
    }
    const uint32_t method = attribute::Flags(a) & ntfs::attr::kCompressionMask;
    if (method == 0) {
        return 1;
    }
    if (method != 1) {
        return 0;
    }
    const uint32_t u = a[ntfs::attr::kCompressionUnit];
    if (u > 7) {
        return 0;
    }
    const uint32_t sectors = blockSize << u;
    return sectors >= 16 && sectors <= 128 ? 1u << u : 0;
}

// Tells whether the record stays in dirtyRecords. It looks for attributes that hold runs, index
// roots, unnamed attribute lists, and the file names of the log and $Bitmap records.
bool NTFSProcessor::NeedsRewrite(FileRecord& record) const {
    const uint32_t base = record.BaseRecord().low;
    for (uint8_t* a = record.Atributes(); attribute::Type(a) != ntfs::record::kEndMarker;
         a = FileRecord::NextAttr(a)) {
        const uint32_t type = attribute::Type(a);
        const bool unnamed = attribute::NameLength(a) == 0;
        if (attribute::NonResident(a) || type == ntfs::kIndexRoot ||
            (type == ntfs::kAttributeList && unnamed) ||
            (type == ntfs::kFileName && unnamed &&
             (base == ntfs::kLogFileRecord || base == ntfs::kBitmapRecord))) {
            return true;
        }
    }
    return false;
}

void NTFSProcessor::CheckFileName(uint8_t* a, AttributeList&) {
    namespace fn = ntfs::filename;
    if (attribute::Type(a) != ntfs::kFileName) {
        RaiseNtfsFault(NtfsFault::kNotFileNameAttribute);
    }
    if (attribute::NonResident(a) || attribute::ValueLength(a) < fn::kName) {
        RaiseFileRecordCorrupted();
    }
    const uint8_t* value = attribute::Value(a);
    // The fixed part was checked first, so the length byte could be read; now the name itself, two
    // bytes per unit, must fit in the value.
    if (attribute::ValueLength(a) < fn::kName + 2u * value[fn::kNameLength]) {
        RaiseFileRecordCorrupted();
    }
    const ntfs::MftReference parent = ntfs::MftReference::Load(value + fn::kParent);
    if (parent.high != 0 || parent.low >= recordCount) {
        RaiseInvalidFileReference();
    }
    // Counts names in the root or in ordinary directories. DOS names are left out because they are
    // aliases and would make one file look like two links.
    if ((parent.low == ntfs::kRootRecord || parent.low >= 16) &&
        value[fn::kNamespace] != fn::kDos) {
        ++extraNameCount;
    }
}

void NTFSProcessor::AddStreamSize(uint8_t* a, AttributeList&) {
    if (attribute::Type(a) != ntfs::kData) {
        RaiseNtfsFault(NtfsFault::kNotDataAttribute);
    }
    // The sizes are kept in the first extent; adding later ones would count a split stream more
    // than once.
    if (attribute::LowestVcn(a) != 0) {
        return;
    }
    fileBytes += attribute::NonResident(a) ? attribute::DataSize(a) : attribute::ValueLength(a);
}

void NTFSProcessor::CheckIndexRoot(uint8_t* a, AttributeList& list) {
    CheckIndexRootOf(a, &list);
}

// Validates the root node and, given a list, the blocks below it. ExcludeSwapFiles passes a null
// list because it walks the blocks itself, and with known parameters the blocks are skipped.
void NTFSProcessor::CheckIndexRootOf(uint8_t* a, AttributeList* list) {
    namespace ir = ntfs::indexroot;
    if (attribute::Type(a) != ntfs::kIndexRoot) {
        RaiseNtfsFault(NtfsFault::kNotIndexRoot);
    }
    if (attribute::NonResident(a) || attribute::ValueLength(a) < 32) {
        RaiseIndexCorrupted();
    }
    const uint8_t* value = attribute::Value(a);
    const uint32_t valueLength = attribute::ValueLength(a);
    const uint32_t blockBytes = Get<uint32_t>(value, ir::kBlockSize);
    const uint32_t sectors = blockBytes / 512;
    // Block sizes are powers of two from 1 to 128 sectors. The geometry is tested first, so the
    // VCN unit is computed for a plausible size only.
    if (blockBytes % 512 != 0 || sectors == 0 || sectors > 128 || (sectors & (sectors - 1)) != 0 ||
        value[ir::kClustersPerBlock] != IndexVcnUnit(blockBytes)) {
        RaiseIndexCorrupted();
    }
    const uint32_t unit = IndexVcnUnit(blockBytes);
    const uint8_t* node = value + ir::kHeader;
    const uint32_t children = CheckIndexNode(node, valueLength - ir::kHeader, unit);
    if (list == nullptr || children == 0 || knownParameters) {
        return;
    }
    CheckIndexBlocks(*list, attribute::Name(a).data(), attribute::NameLength(a), blockBytes,
                     children, node, valueLength - ir::kHeader);
}

// Verifies that the blocks in use are exactly those the nodes point to. seen rejects a block with
// two parents, and left counts blocks still without one: with 5 in use and 2 root children it
// starts at 3, and a block with 3 children brings it to 0.
void NTFSProcessor::CheckIndexBlocks(AttributeList& list, const char16_t* rootName,
                                     uint32_t nameLength, uint32_t blockBytes,
                                     uint32_t rootChildren, const uint8_t* rootNode, uint32_t) {
    // The name lives in the record the list may replace while it loads extents.
    std::vector<char16_t> name(nameLength);
    std::memcpy(name.data(), rootName, 2 * nameLength);
    Scan scan;
    scan.blockBytes = blockBytes;
    scan.sectors = blockBytes / 512;
    scan.unit = IndexVcnUnit(blockBytes);
    // Has to be read before LoadRunlist, since rootNode points into a record that loading extents
    // may replace.
    const std::vector<uint64_t> rootVcns = ChildVcns(rootNode);
    const uint64_t dataSize =
        LoadRunlist(list, scan.runs, ntfs::kIndexAllocation, name.data(), nameLength);
    const uint64_t clusterBytes = uint64_t{blockSize} * 512;
    // The allocation must be whole blocks and lie within its runs, with the size rounded up to
    // clusters: 12288 bytes need two 8 KB clusters. Block numbers are 32-bit, hence the last
    // limit.
    if (dataSize == 0 || dataSize % blockBytes != 0 ||
        (dataSize + clusterBytes - 1) / clusterBytes > scan.runs.EndVcn() ||
        dataSize / blockBytes > 0xFFFFFFFFu) {
        RaiseIndexCorrupted();
    }
    scan.blocks = static_cast<uint32_t>(dataSize / blockBytes);
    LoadBitmap(scan.inUse, scan.blocks, true, list, ntfs::kBitmap, name.data(), nameLength,
               kIndexCorruptedRecord);
    Bitmap seen;
    seen.Resize(scan.blocks);
    for (const uint64_t vcn : rootVcns) {
        const uint64_t b = vcn / scan.unit;
        if (b >= scan.blocks || !scan.inUse.Test(static_cast<uint32_t>(b)) ||
            seen.Test(static_cast<uint32_t>(b))) {
            RaiseIndexCorrupted();
        }
        seen.Set(static_cast<uint32_t>(b), true);
    }
    const uint32_t k = Log2(scan.sectors);
    const uint32_t used = scan.inUse.CountSet(0, Bitmap::kNone);
    int64_t left = int64_t{used} - rootChildren;
    // The root's children account for every block in use, so each must be a leaf. That can be
    // verified later without the root, which is what makes queuing possible.
    if (left == 0 && scan.sectors == 8) {
        for (const uint64_t vcn : rootVcns) {
            if (indexQueueCount == kIndexQueueEntries) {
                CheckQueuedIndexBlocks();
            }
            const uint64_t sector = scan.Sector(*this, static_cast<uint32_t>(vcn / scan.unit));
            if (sector > 0xFFFFFFFFu) {
                // Queue entries hold 32-bit sectors; such a block is checked at once instead.
                SectorBuffer one(8 * 512, 512);
                Read(sector, 8, one.Data());
                if (!IndexBlockSound(one.Data(), vcn, 8) ||
                    CheckIndexNode(one.Data() + ib::kHeader, 4096 - ib::kHeader, scan.unit) != 0) {
                    RaiseIndexCorrupted();
                }
            } else {
                indexQueue[indexQueueCount++] = {static_cast<uint32_t>(vcn),
                                                 static_cast<uint32_t>(sector)};
            }
            // A leaf at VCN 0 is left out: its own VCN is zero and it holds no child VCNs. The
            // slot is the exponent of the block size minus one, so 8 sectors go to slot 2.
            if (vcn != 0) {
                indexSectors[k - 1] += 8;
            }
        }
        return;
    }
    SectorBuffer block(blockBytes, 512);
    // Blocks are visited in bitmap order rather than down the tree, so a child may be read before
    // its parent. The checks on seen and left do not depend on that order.
    for (uint32_t b = scan.inUse.FindSet(0); b != Bitmap::kNone; b = scan.inUse.FindSet(b + 1)) {
        Read(scan.Sector(*this, b), scan.sectors, block.Data());
        const uint64_t vcn = uint64_t{b} * scan.unit;
        if (!IndexBlockSound(block.Data(), vcn, scan.sectors)) {
            RaiseIndexCorrupted();
        }
        const uint8_t* node = block.Data() + ib::kHeader;
        const uint32_t children = CheckIndexNode(node, blockBytes - ib::kHeader, scan.unit);
        left -= children;
        // One-sector blocks have k = 0 and therefore no slot.
        if (k > 0 && (children != 0 || vcn != 0)) {
            indexSectors[k - 1] += scan.sectors;
        }
        for (const uint64_t child : ChildVcns(node)) {
            const uint64_t c = child / scan.unit;
            if (c >= scan.blocks || !scan.inUse.Test(static_cast<uint32_t>(c)) ||
                seen.Test(static_cast<uint32_t>(c))) {
                RaiseIndexCorrupted();
            }
            seen.Set(static_cast<uint32_t>(c), true);
        }
    }
    if (left != 0) {
        RaiseIndexCorrupted();
    }
}

// Runs when the queue is full and once more at the end of the scan. Sorting by sector lets
// neighbouring blocks share a read, and resetting the count makes the queue usable again.
void NTFSProcessor::CheckQueuedIndexBlocks() {
    if (indexQueueCount == 0) {
        return;
    }
    QueuedIndexBlock* queue = indexQueue.get();
    std::sort(
        queue, queue + indexQueueCount,
        [](const QueuedIndexBlock& a, const QueuedIndexBlock& b) { return a.sector < b.sector; });
    constexpr uint32_t kBlockSectors = 8;
    SectorBuffer buffer(uint64_t{kReadSectors} * 512, 512);
    for (uint32_t i = 0; i < indexQueueCount;) {
        uint32_t j = i + 1;
        // Joins blocks that follow one another on disk, up to 64 of them to fill the buffer.
        // Sectors 800, 808, 816 and 900 become one read of 24 sectors and one of 8.
        while (j < indexQueueCount && (j - i) * kBlockSectors < kReadSectors &&
               queue[j].sector == queue[j - 1].sector + kBlockSectors) {
            ++j;
        }
        Read(queue[i].sector, uint64_t{j - i} * kBlockSectors, buffer.Data());
        for (uint32_t e = i; e < j; ++e) {
            uint8_t* block = buffer.Data() + uint64_t{e - i} * kBlockSectors * 512;
            if (!IndexBlockSound(block, queue[e].vcn, kBlockSectors) ||
                CheckIndexNode(block + ib::kHeader, 4096 - ib::kHeader, 1) != 0) {
                RaiseIndexCorrupted();
            }
        }
        i = j;
    }
    indexQueueCount = 0;
}

// Adds the files of one leaf node whose names IsSpecialSystemFile knows to table. count carries
// over between calls and stops at 32, the size of the caller's array.
void NTFSProcessor::CollectSwapEntries(FileRecord& root, const uint8_t* node, uint32_t bytes,
                                       uint32_t unit, ntfs::MftReference* table, uint32_t& count) {
    namespace fn = ntfs::filename;
    if (CheckIndexNode(node, bytes, unit) != 0 ||
        (Get<uint32_t>(node, ih::kFlags) & ih::kHasChildren) != 0) {
        return;
    }
    const uint32_t length = Get<uint32_t>(node, ih::kLength);
    for (uint32_t at = Get<uint32_t>(node, ih::kFirstEntry); length - at > 15;) {
        const uint8_t* e = node + at;
        const uint32_t entryLength = Get<uint16_t>(e, ie::kLength);
        const uint32_t keyLength = Get<uint16_t>(e, ie::kKeyLength);
        const uint32_t entryFlags = Get<uint32_t>(e, ie::kFlags);
        // The closing entry has no key and so names no file.
        if (keyLength != 0) {
            const uint8_t* key = e + ie::kKey;
            const ntfs::MftReference file = ntfs::MftReference::Load(e + ie::kReference);
            if (keyLength < fn::kName || keyLength < fn::kName + 2u * key[fn::kNameLength] ||
                file.high != 0 || file.low >= recordCount) {
                RaiseIndexCorrupted();
            }
            root.CheckReference(ntfs::MftReference::Load(key + fn::kParent));
            // A name has at most 255 units, so the zero-filled array always keeps the terminator
            // that IsSpecialSystemFile looks for.
            char16_t name[256] = {};
            std::memcpy(name, key + fn::kName, 2u * key[fn::kNameLength]);
            if (IsSpecialSystemFile(name, true) && count < 32) {
                table[count++] = file;
            }
        }
        if ((entryFlags & ie::kLast) != 0) {
            break;
        }
        at += entryLength;
    }
}

// Finds the special files in the root directory first, then clears the clusters of their unnamed
// data from clusterBitmap. A file found twice does no harm, because clearing a bit again changes
// nothing.
void NTFSProcessor::ExcludeSwapFiles() {
    FileRecord root(*this);
    root.Read(static_cast<uint32_t>(ntfs::kRootRecord));
    AttributeList list(*this);
    list.Open(root);
    uint8_t* a = list.Find(ntfs::kIndexRoot, 0, kI30, 4);
    if (a == nullptr) {
        RaiseIndexCorrupted();
    }
    CheckIndexRootOf(a, nullptr);
    const uint8_t* value = attribute::Value(a);
    const uint32_t blockBytes = Get<uint32_t>(value, ntfs::indexroot::kBlockSize);
    const uint32_t unit = IndexVcnUnit(blockBytes);
    ntfs::MftReference table[32];
    uint32_t count = 0;
    // The root's value stays in the record; copy it before the list loads other records.
    std::vector<uint8_t> rootValue(value, value + attribute::ValueLength(a));
    const bool children = (Get<uint32_t>(rootValue.data() + ntfs::indexroot::kHeader, ih::kFlags) &
                           ih::kHasChildren) != 0;
    FileRecord& rootRecord = list.Base();
    CollectSwapEntries(rootRecord, rootValue.data() + ntfs::indexroot::kHeader,
                       static_cast<uint32_t>(rootValue.size()) - ntfs::indexroot::kHeader, unit,
                       table, count);
    if (children) {
        Scan scan;
        scan.blockBytes = blockBytes;
        scan.sectors = blockBytes / 512;
        scan.unit = unit;
        const uint64_t dataSize = LoadRunlist(list, scan.runs, ntfs::kIndexAllocation, kI30, 4);
        if (dataSize == 0 || dataSize % blockBytes != 0 || dataSize / blockBytes > 0xFFFFFFFFu) {
            RaiseIndexCorrupted();
        }
        scan.blocks = static_cast<uint32_t>(dataSize / blockBytes);
        LoadBitmap(scan.inUse, scan.blocks, true, list, ntfs::kBitmap, kI30, 4,
                   kIndexCorruptedRecord);
        SectorBuffer block(blockBytes, 512);
        for (uint32_t b = scan.inUse.FindSet(0); b != Bitmap::kNone;
             b = scan.inUse.FindSet(b + 1)) {
            Read(scan.Sector(*this, b), scan.sectors, block.Data());
            if (!IndexBlockSound(block.Data(), uint64_t{b} * unit, scan.sectors)) {
                RaiseIndexCorrupted();
            }
            CollectSwapEntries(rootRecord, block.Data() + ib::kHeader, blockBytes - ib::kHeader,
                               unit, table, count);
        }
    }
    // CountAttributeClusters lowers reqClusters as well, but only its effect on the bitmap is
    // wanted. The counts are restored afterwards, so the space these files need is still reckoned
    // in at every cluster size.
    uint32_t saved[8];
    std::memcpy(saved, reqClusters, sizeof saved);
    for (uint32_t i = 0; i < count; ++i) {
        FileRecord file(*this);
        file.Read(table[i].low);
        // The record number alone could name a reused record, so the full reference from the
        // directory entry is compared too.
        file.CheckReference(table[i]);
        AttributeList fileList(*this);
        fileList.Open(file);
        uint8_t* data = fileList.Find(ntfs::kData, 0, nullptr, 0);
        // Resident data owns no clusters, and streams with any attribute flag set, such as
        // compressed ones, stay in the copy.
        if (data != nullptr && attribute::NonResident(data) && attribute::Flags(data) == 0) {
            CountAttributeClusters(fileList, false, ntfs::kData, nullptr, 0);
        }
    }
    std::memcpy(reqClusters, saved, sizeof saved);
}

}  // namespace resizer
