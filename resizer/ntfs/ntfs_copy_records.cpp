// The NTFS copy at the same or smaller clusters, the rewrite of every FILE record for the new
// layout: runs remapped and split, index roots and allocations converted, the system files'
// streams set to the new zone; in place on one disk, in batches behind the data copy on another.
#include <cstring>
#include <string>

#include "file/filesys/ntfs/ntfs_format.h"
#include "resizer/base/error.h"
#include "resizer/ntfs/ntfs_copy_common.h"
#include "resizer/ntfs/ntfs_errors.h"
#include "resizer/ntfs/ntfs_processor.h"

namespace resizer {

namespace {

using ntfs::Get;
using ntfs::Put;
using ntfscopy::IndexUnit;
using ntfscopy::Log2;
namespace at = ntfs::attr;
namespace ih = ntfs::indexheader;
namespace ie = ntfs::indexentry;
namespace le = ntfs::listentry;

bool Named(const uint8_t* a, const char16_t* name, uint32_t length) {
    return NTFSProcessor::NameEquals(attribute::Name(a).data(), attribute::NameLength(a), name,
                                     length);
}

// The name of the stream in record 8 that UpdateRecord hands to SetBadClusterRuns.
constexpr char16_t kBad[] = u"$Bad";

}  // namespace

// Rescales the child pointers held in an index root to the new cluster size, and decides whether
// the index blocks of the allocation need converting later too. The new unit goes into the root
// last, so a second call finds the old and new units equal and leaves the entries alone.
void NTFSProcessor::UpdateIndexRoot(FileRecord& record, uint8_t* a) {
    namespace ir = ntfs::indexroot;
    const NTFSProcessor& d = *destination;
    CheckIndexRootOf(a, nullptr);
    uint8_t* value = attribute::Value(a);
    const uint32_t blockBytes = Get<uint32_t>(value, ir::kBlockSize);
    const uint32_t newUnit = IndexUnit(blockBytes, d.blockSize);
    const uint32_t oldUnit = value[ir::kClustersPerBlock];
    uint8_t* node = value + ir::kHeader;
    const bool large = (Get<uint32_t>(node, ih::kFlags) & ih::kHasChildren) != 0;
    bool anyChild = false;
    // A root without children has no pointers to rescale, and equal units leave each pointer as it
    // is. In both cases anyChild stays false and the bitmap test below decides.
    if (large && oldUnit != newUnit) {
        const uint32_t length = Get<uint32_t>(node, ih::kLength);
        for (uint32_t pos = Get<uint32_t>(node, ih::kFirstEntry); pos + 16 <= length;) {
            uint8_t* e = node + pos;
            const uint32_t entryLength = Get<uint16_t>(e, ie::kLength);
            // In an index entry with a child, the block's VCN takes the last 8 bytes, so it is
            // found from the end of the entry.
            const uint64_t child = Get<uint64_t>(e, entryLength - 8);
            // Block 0 is number 0 in either unit and needs no change. Other children are turned
            // into a block index and back: with an old unit of 4 and a new one of 8, child 12 is
            // block 3 and becomes 24.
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
    // A child other than 0 already proves that a later block is used, so the allocation is
    // examined just when there was none.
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
            // A lone block 0 has no other block to point to, so nothing is left to convert.
            if (n < 2) {
                mark = false;
            } else {
                uint8_t* bitmap = record.FindAttr(ntfs::kBitmap, 0, name, nameLength);
                // When the bitmap is non-resident or not in this record, the use of the blocks
                // can't be read here and the mark stays set.
                if (bitmap != nullptr && !attribute::NonResident(bitmap)) {
                    // One bit for each block, rounded up to bytes: 9 blocks need at least 2 bytes.
                    if (attribute::ValueLength(bitmap) < (n + 7) / 8) {
                        RaiseNtfsFault(NtfsFault::kInvalidIndexBitmapSize);
                    }
                    const uint8_t* bits = attribute::Value(bitmap);
                    if ((bits[0] & 1) == 0) {
                        RaiseNtfsFault(NtfsFault::kIndexBitmapCorrupted);
                    }
                    // Bit 0 is masked out because block 0 alone doesn't call for the conversion. A
                    // first byte of 0x01 followed by zeros clears the mark, while 0x03 keeps it.
                    bool others = (bits[0] & 0xFE) != 0;
                    for (uint32_t i = 1; i < attribute::ValueLength(bitmap) && !others; ++i) {
                        others = bits[i] != 0;
                    }
                    mark = others;
                }
            }
        }
    }
    if (mark) {
        // The base record's number is used, so an index root that sits in an extension record
        // still marks the file it belongs to.
        indexRecords.Set(record.BaseRecord().low, true);
    }
    value[ir::kClustersPerBlock] = static_cast<uint8_t>(newUnit);
}

// The stream that the copy rebuilds in the new zone for $MFT's bitmap, $LogFile's data or
// $Bitmap's data: its bytes, its first cluster and the clusters it takes.
struct NTFSProcessor::ZoneStream {
    uint64_t bytes = 0;
    // The cluster number before SecondStage is applied, which SetZoneStreamRuns does for each
    // cluster.
    uint32_t zone = 0;
    // The last VCN, so the stream takes highest + 1 clusters. An empty stream has 0 here too and
    // still counts one cluster.
    uint64_t highest = 0;
    uint64_t allocated = 0;
};

// Works out the stream's place from the fixed order in the zone: the $MFT bitmap, then the log,
// then the volume bitmap. For any other base record the result is an empty stream at zoneStart,
// which the callers here don't use.
NTFSProcessor::ZoneStream NTFSProcessor::ZoneStreamOf(uint32_t base) const {
    const NTFSProcessor& d = *destination;
    const uint64_t clusterBytes = uint64_t{d.blockSize} * 512;
    const uint32_t mftBitmapClusters = MftBitmapClusters();
    ZoneStream stream;
    stream.zone = zoneStart;
    if (base == ntfs::kMftRecord) {
        // Bitmaps are sized in whole 8-byte words: 100 records need 2 words, or 16 bytes.
        stream.bytes = (uint64_t{CopyRecordCount(d.blockSize)} + 63) / 64 * 8;
    } else if (base == ntfs::kLogFileRecord) {
        stream.bytes = uint64_t{d.logClusters} * clusterBytes;
        stream.zone += mftBitmapClusters;
    } else if (base == ntfs::kBitmapRecord) {
        stream.bytes = (d.blockCount + 63) / 64 * 8;
        stream.zone += mftBitmapClusters + d.logClusters;
    }
    // The test for zero keeps the unsigned subtraction from wrapping. With 4096-byte clusters,
    // 4097 bytes give highest 1 and 8192 bytes allocated.
    stream.highest = stream.bytes == 0 ? 0 : (stream.bytes - 1) / clusterBytes;
    stream.allocated = (stream.highest + 1) * clusterBytes;
    return stream;
}

// Edits the value in place without changing its length, so the caller can step on from the same
// pointer. Returns true if it handled the attribute, which makes the caller write back the
// non-resident attributes that follow.
bool NTFSProcessor::UpdateResidentAttribute(FileRecord& record, uint8_t* a,
                                            const ZoneStream& stream) {
    const uint32_t base = record.BaseRecord().low;
    const uint32_t type = attribute::Type(a);
    const bool unnamed = attribute::NameLength(a) == 0;
    const uint32_t k = clusterSplit;
    // A file name attribute repeats the sizes of the unnamed data, so it must agree with what
    // SetZoneStreamRuns sets. $MFT isn't in the test because its zone stream is a bitmap, not its
    // data.
    if (unnamed && type == ntfs::kFileName &&
        (base == ntfs::kLogFileRecord || base == ntfs::kBitmapRecord)) {
        // The fixed part of a file name value is 66 bytes and includes both size fields written
        // below.
        if (attribute::ValueLength(a) < 66) {
            RaiseFileRecordCorrupted();
        }
        uint8_t* value = attribute::Value(a);
        Put<uint64_t>(value, 40, stream.allocated);
        Put<uint64_t>(value, 48, stream.bytes);
        return true;
    }
    if (unnamed && type == ntfs::kAttributeList && (k != 1 || clusterMerge != 1)) {
        uint8_t* entries = attribute::Value(a);
        const uint32_t length = attribute::ValueLength(a);
        // The loop below steps by the length stored in each entry, so the list has to be checked
        // before the walk.
        CheckAttributeList(entries, length, record);
        for (uint32_t pos = 0; pos < length; pos += Get<uint16_t>(entries, pos + le::kLength)) {
            const uint64_t v = Get<uint64_t>(entries, pos + le::kLowestVcn);
            // Rounds up, because a new cluster that straddles two extents belongs to the earlier
            // one. With a merge of 4, an extent starting at VCN 10 now starts at (10 + 3) / 4 = 3;
            // with a split of 2 it starts at 20.
            Put<uint64_t>(entries, pos + le::kLowestVcn, (v * k + clusterMerge - 1) / clusterMerge);
        }
        return true;
    }
    if (type == ntfs::kIndexRoot && (k != 1 || clusterMerge != 1)) {
        UpdateIndexRoot(record, a);
        return true;
    }
    return false;
}

// Describes the whole stream in one extent. The lowest VCN isn't written, since UpdateRecord drops
// extents that start above 0 before it gets here.
void NTFSProcessor::SetZoneStreamRuns(uint8_t* a, RunlistWriter& writer,
                                      const ZoneStream& stream) const {
    Put<uint64_t>(a, at::kDataSize, stream.bytes);
    Put<uint64_t>(a, at::kInitializedSize, stream.bytes);
    Put<uint64_t>(a, at::kAllocatedSize, stream.allocated);
    Put<uint64_t>(a, at::kHighestVcn, stream.highest);
    for (uint64_t i = 0; i <= stream.highest; ++i) {
        // Each cluster goes through SecondStage by itself, so neighbours in the zone may end up
        // apart.
        writer.Add(SecondStage(static_cast<uint32_t>(stream.zone + i)), 1);
    }
}

// Makes the stream one sparse run over the whole new volume, with no cluster allocated to it. For
// 1000 clusters of 4096 bytes, the size is 4096000 and the highest VCN is 999. The initialized
// size is 0 because no data backs it.
void NTFSProcessor::SetBadClusterRuns(uint8_t* a, RunlistWriter& writer) const {
    const uint64_t count = destination->blockCount;
    const uint64_t clusterBytes = uint64_t{destination->blockSize} * 512;
    Put<uint64_t>(a, at::kDataSize, count * clusterBytes);
    Put<uint64_t>(a, at::kAllocatedSize, count * clusterBytes);
    Put<uint64_t>(a, at::kInitializedSize, 0);
    Put<uint64_t>(a, at::kHighestVcn, count - 1);
    writer.Add(kSparseLcn, static_cast<uint32_t>(count));
}

// Acts when the copy holds a different number of records, and then on the first extent of the
// unnamed data, since NTFS keeps a stream's sizes in the extent that starts at VCN 0.
void NTFSProcessor::SetGrownMftSize(uint8_t* a, uint32_t base) const {
    const NTFSProcessor& d = *destination;
    const uint32_t records = CopyRecordCount(d.blockSize);
    if (records != recordCount && attribute::NameLength(a) == 0 &&
        attribute::Type(a) == ntfs::kData && attribute::LowestVcn(a) == 0 &&
        (base == ntfs::kMftRecord || base == ntfs::kMftMirrRecord)) {
        const uint64_t bytes =
            uint64_t{base == ntfs::kMftRecord ? records : CopyMirrorRecords(d.blockSize)} *
            recordSectors * 512;
        Put<uint64_t>(a, at::kDataSize, bytes);
        Put<uint64_t>(a, at::kInitializedSize, bytes);
    }
}

// Handles equal or smaller clusters; larger ones go through ConvertAttribute instead. It fills the
// writer with the full new runs even when it returns false, because the caller writes them back if
// an earlier attribute changed.
bool NTFSProcessor::RemapSplitRuns(FileRecord& record, uint8_t* a, RunlistWriter& writer) {
    const uint32_t k = clusterSplit;
    bool changed = false;
    if (k > 1) {
        const uint64_t lowest = attribute::LowestVcn(a) * k;
        // Scales the end past the last cluster and steps back by one, so the extent keeps all the
        // pieces of its last cluster: VCNs 5 to 9 with a split of 4 become 20 to 39.
        const uint64_t high = (attribute::HighestVcn(a) + 1) * k - 1;
        if (high > 0xFFFFFFFFu) {
            throw FullCopyingRequired();
        }
        Put<uint64_t>(a, at::kLowestVcn, lowest);
        Put<uint64_t>(a, at::kHighestVcn, high);
        // The field is the log2 of the clusters in a compression unit, and 0 means not compressed.
        // Adding log2(k) keeps the unit's size in bytes: 4, for 16 clusters, becomes 5, for 32
        // clusters of half the size.
        if (a[at::kCompressionUnit] != 0) {
            a[at::kCompressionUnit] = static_cast<uint8_t>(a[at::kCompressionUnit] + Log2(k));
        }
        // The entries of a non-resident list lie outside the record, so their VCNs can't be scaled
        // here as UpdateResidentAttribute does for a resident one. The record is marked in
        // indexRecords instead.
        if (attribute::NameLength(a) == 0 && attribute::Type(a) == ntfs::kAttributeList &&
            record.BaseRecord().low == record.Number()) {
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
        // A sparse run grows with the split but has no clusters to look up or remap.
        if (lcn == kSparseLcn) {
            writer.Add(kSparseLcn, static_cast<uint32_t>(blocks));
            continue;
        }
        // The bitmap counts old clusters, so the check uses the run before it is scaled. A run
        // that covers a cluster marked free contradicts the bitmap and is refused.
        if (clusterBitmap.CountSet(lcn, lcn + length) != length) {
            RaiseNtfsFault(NtfsFault::kFreeBlockInRemap);
        }
        // Used blocks keep their order, so a run stays one run unless the kept window
        // splits it.
        const uint64_t firstBlock = uint64_t{lcn} * k;
        // Without a kept window the first block's new place settles the whole run, added in one
        // step. For cluster 100, length 3 and a split of 2, that is blocks 200 to 205, mapped from
        // block 200. With a window, each block is looked up by itself.
        for (uint64_t done = 0; done < blocks;) {
            const uint32_t from = static_cast<uint32_t>(firstBlock + done);
            const uint32_t to = RemapBlock(from);
            uint64_t n = blocks - done;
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
    return changed;
}

// Converts the record in memory and returns whether anything changed; saving is up to the caller.
// A caller that can rebuild the file passes dropped and gets the number of extents removed. With
// null, an extent that has to go raises FullCopyingRequired, and the record may then be partly
// converted.
bool NTFSProcessor::UpdateRecord(FileRecord& record, uint32_t* dropped) {
    if (!record.InUse()) {
        RaiseNtfsFault(NtfsFault::kUpdateUnusedRecord);
    }
    if (dropped != nullptr) {
        *dropped = 0;
    }
    // Extension records are treated by the number of the file they belong to, so an extent of
    // $MFT's bitmap is recognised wherever it is stored.
    const uint32_t base = record.BaseRecord().low;
    const ZoneStream stream = ZoneStreamOf(base);
    // Once one attribute changed, every attribute after it is written back with its new runs.
    bool changed = false;
    uint8_t* a = record.Atributes();
    while (attribute::Type(a) != ntfs::record::kEndMarker) {
        const uint32_t type = attribute::Type(a);
        const bool unnamed = attribute::NameLength(a) == 0;
        if (!attribute::NonResident(a)) {
            if (UpdateResidentAttribute(record, a, stream)) {
                changed = true;
            }
            a = FileRecord::NextAttr(a);
            continue;
        }
        const bool target =
            unnamed && ((base == ntfs::kMftRecord && type == ntfs::kBitmap) ||
                        ((base == ntfs::kLogFileRecord || base == ntfs::kBitmapRecord) &&
                         type == ntfs::kData));
        const bool bad = base == 8 && type == ntfs::kData && Named(a, kBad, 4);
        // Each attribute gets its own writer, limited to the record's size unless the record can
        // expand.
        RunlistWriter writer(record.Expandable() ? RunlistWriter::kNoLimit : record.Size());
        // A later extent of a rebuilt stream goes: the first extent describes it all. An
        // extent that the larger clusters leave without a cluster of its own lies inside the
        // last new cluster of the extent before it, which maps that cluster: it goes too. The
        // file is then rebuilt with a list that no longer names the extent.
        const bool drop = (target || bad)
                              ? attribute::LowestVcn(a) != 0
                              : clusterMerge > 1 && !ConvertAttribute(record, a, writer);
        if (drop) {
            if (dropped == nullptr) {
                throw FullCopyingRequired();
            }
            // Resizing to 0 removes the attribute and returns the position of the one after it, so
            // the loop goes on without NextAttr, which would skip one.
            a = record.ResizeAttr(a, 0, false);
            ++*dropped;
            changed = true;
            continue;
        }
        if (target) {
            SetZoneStreamRuns(a, writer, stream);
            changed = true;
        } else if (bad) {
            SetBadClusterRuns(a, writer);
            changed = true;
        } else if (clusterMerge > 1) {
            // Converted above; a grown $MFT or $MFTMirr holds its new records.
            SetGrownMftSize(a, base);
            changed = true;
        } else if (RemapSplitRuns(record, a, writer)) {
            changed = true;
        }
        if (!changed) {
            a = FileRecord::NextAttr(a);
            continue;
        }
        const uint32_t bytes = writer.Size();
        const uint32_t pairs = Get<uint16_t>(a, at::kPairsOffset);
        // The resize may move the attribute, so the returned pointer replaces the old one before
        // the runs are copied in.
        a = record.ResizeAttr(a, pairs + bytes, false);
        std::memcpy(a + pairs, writer.Data(), bytes);
        // The attribute can come out longer than asked because of alignment. If 64 + 11 bytes give
        // a length of 80, the last 5 bytes are cleared so that no old runs remain there.
        std::memset(a + pairs + bytes, 0, attribute::Length(a) - pairs - bytes);
        a = FileRecord::NextAttr(a);
    }
    return changed;
}

// Updates records that the data copy has already placed. No drop count is passed, so a record that
// would lose an extent raises FullCopyingRequired. Unchanged records still count as written
// sectors, which keeps the progress total right.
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
    d.ReportProgress();
}

// Reads a batch of blocks of the new, smaller size, converts the dirty FILE records found whole in
// the buffer, and replaces the block numbers with their new places. Returns how many records were
// converted. The records are saved to the buffer, so writing it out is left to the caller.
uint32_t NTFSProcessor::UpdateCopiedBlocks(uint32_t* blocks, uint32_t n, uint8_t* buffer) {
    const uint32_t k = clusterSplit;
    const uint32_t saved = blockSize;
    // ReadBlockList must work in the smaller blocks for this one call. The old size is put back on
    // failure as well, and before any record is converted, because the rest of the code counts in
    // old clusters.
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
        // With a split of 4 and 1024-byte blocks, block 42 is part 2 of cluster 10. If that
        // cluster is VCN 3 of the MFT, the offset is 3 * 4096 + 2 * 1024 = 14336.
        return uint64_t{vcn} * clusterBytes + uint64_t{block % k} * blockBytes;
    };
    FileRecord record(*this);
    uint32_t rewritten = 0;
    auto update = [&](uint64_t offset, uint8_t* at) {
        const uint64_t number = offset / recordBytes;
        if (number >= recordCount || !dirtyRecords.Test(static_cast<uint32_t>(number))) {
            return;
        }
        record.Read(static_cast<uint32_t>(number), at);
        UpdateRecord(record, nullptr);
        record.Save(at);
        // Clearing the bit keeps a record from being remapped twice, which would send its runs to
        // wrong clusters.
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
        const uint64_t per = recordBytes / blockBytes;
        // A record here spans several blocks, for example two of 512 bytes for a 1024-byte record.
        // It is converted when its blocks stand next to each other in the batch and in MFT order;
        // otherwise it keeps its dirty bit.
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
    // This comes last because mftOffset needs the old block numbers.
    for (uint32_t i = 0; i < n; ++i) {
        blocks[i] = RemapBlock(blocks[i]);
    }
    return rewritten;
}

// Leaves every bit set except those of records 0, 2, 6 and 8 and of the records their attribute
// lists name. Used as the skip set of UpdateRecordsInPlace, it limits the pass to these files.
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
            // A list entry must name a record in use, or the reference is invalid.
            if (!recordBitmap.Test(named)) {
                RaiseInvalidFileReference();
            }
            set.Set(named, false);
        }
    }
}

// Tries the conversion on each dirty record to sort out which need it. A changed record isn't
// saved here: it keeps its dirty bit, so that UpdateCopiedBlocks can convert it in the buffer.
// Records with nothing to change lose the bit, and those that no longer fit have their file
// rebuilt.
void NTFSProcessor::UpdateRecordsInPlace(const Bitmap* skip, Bitmap* second) {
    SetAllocationWindows();
    FileRecord record(*this);
    // The search restarts from i + 1 on the live bitmap, so bits cleared in the loop, including
    // those of later records, are respected.
    for (uint32_t i = dirtyRecords.FindSet(0); i != Bitmap::kNone;
         i = dirtyRecords.FindSet(i + 1)) {
        if (skip != nullptr && skip->Test(i)) {
            // With a second set, a skipped record leaves the dirty set and its bit in second stays
            // as it was. Without one, it remains dirty.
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
            // For these system files the exception goes on to the caller; other files are rebuilt
            // under their base record.
            if (base == ntfs::kMftMirrRecord || base == ntfs::kLogFileRecord ||
                base == ntfs::kVolumeRecord) {
                throw;
            }
            RebuildFile(base);
            // The rebuild has to take this record out of the dirty set. If it is still there, the
            // file's attribute list didn't account for it.
            if (dirtyRecords.Test(i)) {
                RaiseAttributeListCorrupted();
            }
            continue;
        }
        if (!changed) {
            dirtyRecords.Set(i, false);
        }
    }
}

}  // namespace resizer
