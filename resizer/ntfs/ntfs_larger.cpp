// The NTFS copy into larger clusters. Every new cluster is built from k = clusterMerge slots of
// source clusters: a file's cluster at VCN v lies in slot v mod k, holes and padding fill the
// slots in between, so that the file's new VCN is v / k and its bytes keep their offsets.
// Compressed units that the new unit size cannot describe are decompressed in place, and at a
// cluster of the unit's size the data is stored plain. On one disk the new clusters are
// ordered by their source and written behind a reader that runs far enough ahead that no
// source cluster is overwritten before it is read. Boot code that loads NTLDR gives way to our
// boot program where index records become smaller than a cluster.
#include <algorithm>
#include <compare>
#include <cstring>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "file/filesys/ntfs/ntfs_format.h"
#include "file/filesys/ntfs/ntfs_lznt1.h"
#include "resizer/base/error.h"
#include "resizer/base/number_array.h"
#include "resizer/fsnone/fs_none.h"
#include "resizer/generic/batch_writer.h"
#include "resizer/ntfs/ntfs_boot_record.h"
#include "resizer/ntfs/ntfs_errors.h"
#include "resizer/ntfs/ntfs_processor.h"
#include "resizer/same_device.h"

namespace resizer {

// Slot values as unitMap stores them: the source rank + 2, or one of these.
namespace slot {
inline constexpr uint32_t kPadding = 0;
inline constexpr uint32_t kHole = 1;
inline constexpr uint32_t kFirstRank = 2;
}  // namespace slot

struct NTFSProcessor::MergePlan {
    NumberArray unitMap;
    NumberArray unitState;
    // Entries 1 to 4: entry 1 tells that compression was seen, then the marker 2 (units may
    // span new clusters) below 128-sector clusters, then unit sizes in sectors.
    uint32_t unitSizes[5] = {};
    uint32_t lastSizeEntry = 0;
    struct SizePatch {
        uint32_t record;
        uint16_t instance;
        uint32_t clusters;
        bool operator<(const SizePatch& o) const {
            return record != o.record ? record < o.record : instance < o.instance;
        }
    };
    std::vector<SizePatch> sizePatches;
    // An extent that ends inside a new cluster shares that cluster with the extents after it.
    // Keyed by the base record, type, name and lowest VCN of such an extent: a source cluster
    // of the later extents' data inside the shared cluster, or kSparseLcn when only holes lie
    // there.
    struct ExtentKey {
        uint32_t record;
        uint32_t type;
        std::u16string name;
        uint64_t lowest;
        auto operator<=>(const ExtentKey&) const = default;
    };
    std::map<ExtentKey, uint32_t> sharedTails;
    uint32_t newClusters = 0;  // filled new clusters of unitMap
    uint32_t keptClusters = 0;
    // Per source rank: its destination cluster times k plus its slot.
    std::vector<uint64_t> rankPlace;
    // Per new cluster of unitMap: its destination cluster.
    std::vector<uint32_t> blockMap;
    uint32_t gapClusters = 0;
    // Destination clusters that a new cluster occupies, whether it is written or in place.
    std::vector<bool> taken;
    // New clusters whose data already lies where the destination has them: their destination
    // clusters, and their k slots each. They are not part of unitMap and are never written.
    std::vector<uint32_t> inPlacePositions;
    std::vector<uint32_t> inPlaceSlots;
    // Runs of hole slots inside in-place clusters, written as zeros once the copy is done:
    // destination sector and sectors.
    std::vector<std::pair<uint64_t, uint64_t>> zeroRuns;
    uint64_t zeroSectors = 0;
    // The window of the system zone when in-place clusters push it away from the new clusters.
    bool zonePlaced = false;
    uint32_t zoneFirst = 0;
    uint32_t zoneClusters = 0;
    uint32_t lastRank = ~0u;
    uint32_t lastCluster = 0;
    bool sameDisk = false;
    // The destination's boot area receives our boot program.
    bool bootProgram = false;

    // The cluster continues a unit that begins in an earlier one (only where units may span
    // new clusters: there entry 2 is the marker, not a size).
    [[nodiscard]] bool Continues(uint32_t i) const {
        return unitState.Count() != 0 && unitSizes[2] == 2 && unitState.Get(i) == 2;
    }
};

namespace {

using ntfs::Get;
using ntfs::Put;
namespace at = ntfs::attr;
namespace le = ntfs::listentry;

constexpr uint32_t kBatchBytes = 0x400000;
constexpr uint64_t kMaxGapBytes = uint64_t{1} << 30;
constexpr uint64_t kInternal = 0x82DB9339B7A70100ull;

enum MergeFault : uint32_t {
    kUnusedFileRecord,
    kUnreferencedBlocks,
    kNonResidentExpected1,
    kNonResidentExpected2,
    kInvalidVcnInTable,
    kRunlistBitmapMismatch,
    kBlockReferencedTwice,
    kRunlistGotCorrupted,
    kFailedToEncodeUnit,
    kDecompressMap1,
    kDecompressMap2,
    kInvalidCompressionMethod,
    kInvalidDecompressSize,
    kIndexRootDisappeared,
    kFailedToInitIndexTable,
    kUnitMapOverflow,
    kLessDataThanGap,
    kMinShiftMiscalculated,
    kNotEnoughBlocks,
    kTooManySparseBlocks,
    kBootCodeRelocated,
    kMergeFaultCount
};

constinit ErrorRecord kMergeRecords[] = {
    MakeRecord(kInternalErrorCode, kInternal | 0, "Internal error: unused file record"),
    MakeRecord(kInternalErrorCode, kInternal | 1, "Internal error: found unrefernced blocks"),
    MakeRecord(kInternalErrorCode, kInternal | 2,
               "Internal error: non-resident attribute expected #1"),
    MakeRecord(kInternalErrorCode, kInternal | 3,
               "Internal error: non-resident attribute expected #2"),
    MakeRecord(kInternalErrorCode, kInternal | 4, "Internal error: invalid vcn when filling table"),
    MakeRecord(kInternalErrorCode, kInternal | 5, "Internal error: runlist and bitmap not match"),
    MakeRecord(kInternalErrorCode, kInternal | 6, "Internal error: block referenced twice"),
    MakeRecord(kInternalErrorCode, kInternal | 7, "Internal error: runlist got corrupted"),
    MakeRecord(kInternalErrorCode, kInternal | 8,
               "Internal error: failed to encode compression unit"),
    MakeRecord(kInternalErrorCode, kInternal | 9, "Internal error: error in decompress map #1"),
    MakeRecord(kInternalErrorCode, kInternal | 10, "Internal error: error in decompress map #2"),
    MakeRecord(kInternalErrorCode, kInternal | 11, "Internal error: invalid compression method"),
    MakeRecord(kInternalErrorCode, kInternal | 12, "Internal error: invalid size to decompress"),
    MakeRecord(kInternalErrorCode, kInternal | 13, "Internal error: index root disappeared"),
    MakeRecord(kInternalErrorCode, kInternal | 14, "Internal error: failed to init index table"),
    MakeRecord(kInternalErrorCode, kInternal | 15, "Internal error: cluster plan overflowed"),
    MakeRecord(kInternalErrorCode, kInternal | 16, "Internal error: less data then gap size"),
    MakeRecord(kInternalErrorCode, kInternal | 17, "Internal error: min shift miscalculated"),
    MakeRecord(kInternalErrorCode, kInternal | 18,
               "Internal error: not enough blocks while filling block map"),
    MakeRecord(kInternalErrorCode, kInternal | 19,
               "Internal error: too many continuous sparse blocks"),
    MakeRecord(kInternalErrorCode, kInternal | 20,
               "Internal error: boot code incorrectly relocated"),
};
static_assert(sizeof kMergeRecords / sizeof kMergeRecords[0] == kMergeFaultCount);

// Compressed data that breaks the LZNT1 format: the copy ends before the batch holding it is
// written rather than store what it decoded to.
constinit ErrorRecord kCompressedDataCorruptedRecord =
    MakeRecord(kInvalidFormatCode, kInternal | 0x80, "Compressed data corrupted");

[[noreturn]] void Fault(MergeFault fault) {
    Raise(kMergeRecords[fault]);
}

uint32_t Log2(uint32_t n) {
    uint32_t k = 0;
    while ((1u << k) < n) {
        ++k;
    }
    return k;
}

constexpr char16_t kBad[] = u"$Bad";
constexpr char16_t kI30[] = u"$I30";
// $Boot, whose clusters must stay the first ones.
constexpr uint32_t kBootRecord = 7;

}  // namespace

bool NTFSProcessor::IsSystemAttribute(uint32_t record, uint32_t type, const char16_t* name,
                                      uint32_t nameLength) {
    if (record == ntfs::kMftRecord) {
        return type == ntfs::kBitmap && nameLength == 0;
    }
    if (record == ntfs::kLogFileRecord || record == 6) {
        return type == ntfs::kData && nameLength == 0;
    }
    if (record == 8) {
        return type == ntfs::kData && NameEquals(name, nameLength, kBad, 4);
    }
    return false;
}

uint32_t NTFSProcessor::MergeUnitOf(const uint8_t* a) {
    if (!attribute::NonResident(a)) {
        Fault(kNonResidentExpected2);
    }
    const uint32_t u = GetCompressionUnit(a);
    if (u == 0) {
        Fault(kInvalidCompressionMethod);
    }
    if (u == 1) {
        return 1;
    }
    MergePlan& plan = *mergePlan;
    if (plan.unitSizes[1] == 0) {
        const NTFSProcessor& d = *destination;
        plan.unitSizes[1] = 1;
        uint32_t e = 2;
        if (d.blockSize != 128) {
            plan.unitSizes[e++] = 2;
        }
        for (uint32_t s = std::max<uint32_t>(16, 2 * blockSize); s < d.blockSize && e <= 4;
             s *= 2) {
            plan.unitSizes[e++] = s;
        }
        plan.lastSizeEntry = e - 1;
        plan.unitState.Resize(static_cast<uint32_t>(plan.unitMap.Count() / clusterMerge),
                              std::max<uint32_t>(2, plan.lastSizeEntry));
    }
    return u;
}

void NTFSProcessor::PlaceRuns(uint64_t& p, Bitmap& placed, uint64_t& vcn, bool& holeInUnit,
                              const uint8_t* extent, uint32_t u) {
    MergePlan& plan = *mergePlan;
    const uint32_t k = clusterMerge;
    const uint32_t lk = Log2(k);
    if (!attribute::NonResident(extent)) {
        Fault(kNonResidentExpected1);
    }
    if ((attribute::LowestVcn(extent) >> 32) != 0 || attribute::LowestVcn(extent) != vcn) {
        Fault(kInvalidVcnInTable);
    }
    auto put = [&](uint32_t value) {
        if (p >= plan.unitMap.Count()) {
            // More new clusters than the destination holds.
            RaiseResizeImpossible();
        }
        plan.unitMap.Put(static_cast<uint32_t>(p++), value);
    };
    RunlistReader runs(blockCount, extent);
    uint32_t lcn = 0;
    uint32_t length = 0;
    while (runs.Next(lcn, length)) {
        if (lcn == kSparseLcn) {
            uint64_t v = vcn;
            uint64_t left = length;
            if (u > k && v % u != 0) {
                // The tail of a compressed unit that spans new clusters keeps its slots: the
                // unit is stored decompressed over all of them.
                const uint64_t n = std::min<uint64_t>(left, u - v % u);
                for (uint64_t i = 0; i < n; ++i) {
                    put(slot::kHole);
                }
                v += n;
                left -= n;
            }
            if (left != 0 && (v >> lk) != ((v + left) >> lk)) {
                while (p % k != 0) {
                    put(slot::kHole);
                }
            } else if (left != 0 && u - 1 < k - 1 && v / u != (v + left) / u) {
                while (p % u != 0) {
                    put(slot::kHole);
                }
            }
            holeInUnit = (vcn + length) % u != 0;
            vcn += length;
            continue;
        }
        if (holeInUnit) {
            // A unit that ends in a hole cannot be continued by data.
            throw FullCopyingRequired();
        }
        if (clusterBitmap.CountSet(lcn, lcn + length) != length) {
            Fault(kRunlistBitmapMismatch);
        }
        while (p % k != vcn % k) {
            put(slot::kHole);
        }
        const uint32_t rank = clusterRemap.Count(0, lcn);
        if (placed.CountSet(rank, rank + length) != 0) {
            Fault(kBlockReferencedTwice);
        }
        placed.SetRange(rank, rank + length, true);
        if (u > k) {
            for (uint64_t v = (vcn + u - 1) / u * u; v < vcn + length; v += u) {
                plan.unitState.Put(static_cast<uint32_t>((p + v - vcn) / k), 1);
            }
        }
        for (uint32_t i = 0; i < length; ++i) {
            put(slot::kFirstRank + rank + i);
        }
        vcn += length;
    }
    if (attribute::HighestVcn(extent) + 1 != vcn) {
        Fault(kRunlistGotCorrupted);
    }
}

void NTFSProcessor::AlignUnits(uint64_t& p, uint64_t first, bool holeInUnit, uint32_t u) {
    MergePlan& plan = *mergePlan;
    const uint32_t k = clusterMerge;
    if (holeInUnit) {
        if (p % k != 0) {
            throw FullCopyingRequired();
        }
    } else {
        while (p % k != 0) {
            if (p >= plan.unitMap.Count()) {
                RaiseResizeImpossible();
            }
            plan.unitMap.Put(static_cast<uint32_t>(p++), slot::kPadding);
        }
    }
    if (u == 1) {
        return;
    }
    const uint64_t firstCluster = first / k;
    const uint64_t endCluster = p / k;
    auto data = [&](uint64_t s) { return plan.unitMap.Get(static_cast<uint32_t>(s)) >= 2; };
    auto hole = [&](uint64_t s) {
        return plan.unitMap.Get(static_cast<uint32_t>(s)) == slot::kHole;
    };
    if (u <= k) {
        uint32_t state = 1;
        if (u != k) {
            state = 0;
            for (uint32_t e = 2; e <= plan.lastSizeEntry; ++e) {
                if (plan.unitSizes[e] == u * blockSize && !(e == 2 && plan.unitSizes[2] == 2)) {
                    state = e;
                }
            }
            if (state == 0) {
                Fault(kFailedToEncodeUnit);
            }
        }
        for (uint64_t c = firstCluster; c < endCluster; ++c) {
            for (uint64_t s = c * k; s < (c + 1) * k; s += u) {
                if (data(s) && hole(s + u - 1)) {
                    plan.unitState.Put(static_cast<uint32_t>(c), state);
                    break;
                }
            }
        }
        return;
    }
    const uint64_t g = u / k;
    for (uint64_t f = firstCluster; f < endCluster;) {
        if (plan.unitState.Get(static_cast<uint32_t>(f)) != 1) {
            Fault(kDecompressMap1);
        }
        uint64_t next = f + 1;
        while (next < endCluster && plan.unitState.Get(static_cast<uint32_t>(next)) == 0) {
            ++next;
        }
        if (next - f > g) {
            Fault(kDecompressMap2);
        }
        if (next - f < g) {
            // Every unit of data spans its g clusters here; a shorter one could not be
            // stored plain.
            throw FullCopyingRequired();
        }
        if (!hole((f + g) * k - 1)) {
            plan.unitState.Put(static_cast<uint32_t>(f), 0);
        } else {
            for (uint64_t c = f + 1; c < next; ++c) {
                plan.unitState.Put(static_cast<uint32_t>(c), 2);
            }
        }
        f = next;
    }
}

// The walk of PlanUnits: the next slot and the kept clusters placed so far.
struct NTFSProcessor::UnitWalk {
    uint64_t p = 0;
    Bitmap placed;
    uint32_t kept = 0;
};

void NTFSProcessor::SizeUnitMap(UnitWalk& w) {
    NTFSProcessor& d = *destination;
    const uint32_t k = clusterMerge;
    mergePlan = std::make_shared<MergePlan>();
    MergePlan& plan = *mergePlan;
    plan.sameDisk = SameDevice(disk, d.disk);
    const uint32_t kept = clusterRemap.Count(0, static_cast<uint32_t>(blockCount));
    plan.keptClusters = kept;
    w.kept = kept;
    // Slot counts and slot values are 32-bit in their containers: a volume past them is
    // refused before anything is written, never wrapped.
    uint64_t slots = uint64_t{k} * d.reqClusters[0];
    if (slots > 0xFFFFFFFFu || uint64_t{kept} + 1 > 0xFFFFFFFFu - 1) {
        RaiseResizeImpossible();
    }
    // Compressed units stored decompressed take more clusters than the source's: up to the
    // destination's free clusters.
    if (HoldsCompressedData()) {
        slots = std::min<uint64_t>(uint64_t{k} * (d.reqClusters[0] + d.freeBlocks),
                                   0xFFFFFFFFu / k * k);
    }
    plan.unitMap.Resize(static_cast<uint32_t>(slots), kept + 1);
    w.placed.Resize(kept);
}

// Places every extent of one attribute, then pads it to a new-cluster boundary.
template <class ForEachExtent>
void NTFSProcessor::PlaceAttribute(UnitWalk& w, const PlacedAttribute& attr,
                                   ForEachExtent&& forEachExtent) {
    const uint32_t k = clusterMerge;
    MergePlan& plan = *mergePlan;
    const uint64_t first = w.p;
    uint64_t vcn = 0;
    bool holeInUnit = false;
    // The extent whose last new cluster is still open, and where that cluster ends.
    MergePlan::ExtentKey openKey{};
    uint64_t openEnd = 0;
    bool pending = false;
    forEachExtent([&](const uint8_t* extent) {
        if (pending) {
            // The first data of this extent inside the open cluster, if any.
            RunlistReader runs(blockCount, extent);
            uint64_t at = attribute::LowestVcn(extent);
            uint32_t lcn = 0;
            uint32_t length = 0;
            while (pending && at < openEnd && runs.Next(lcn, length)) {
                if (lcn != kSparseLcn) {
                    plan.sharedTails[openKey] = lcn;
                    pending = false;
                }
                at += length;
            }
            if (at >= openEnd) {
                pending = false;
            }
        }
        PlaceRuns(w.p, w.placed, vcn, holeInUnit, extent, attr.unit);
        const uint64_t highest = attribute::HighestVcn(extent);
        if ((highest + 1) % k != 0) {
            openKey = {attr.number, attr.type, std::u16string(attr.name.begin(), attr.name.end()),
                       attribute::LowestVcn(extent)};
            openEnd = (highest / k + 1) * k;
            plan.sharedTails[openKey] = kSparseLcn;
            pending = true;
        }
    });
    if ((attr.flags & (at::kCompressionMask | at::kSparse)) != 0) {
        const uint64_t got = (w.p + k - 1) / k - first / k;
        const uint64_t clusterBytes = uint64_t{blockSize} * 512;
        const uint64_t expected = (attr.compressedSize / clusterBytes + k - 1) / k;
        if (got != expected) {
            plan.sizePatches.push_back({attr.number, attr.instance, static_cast<uint32_t>(got)});
        }
    }
    AlignUnits(w.p, first, holeInUnit, attr.unit);
}

namespace {

uint64_t CompressedSizeOf(const uint8_t* a) {
    return (attribute::Flags(a) & (at::kCompressionMask | at::kSparse)) != 0
               ? Get<uint64_t>(a, at::kCompressedSize)
               : 0;
}

}  // namespace

std::vector<uint32_t> NTFSProcessor::RecordsToPlace() const {
    // $Boot first: its clusters become the first new clusters, where the boot sector must be.
    std::vector<uint32_t> order;
    if (dirtyRecords.Test(static_cast<uint32_t>(kBootRecord))) {
        order.push_back(static_cast<uint32_t>(kBootRecord));
    }
    for (uint32_t i = dirtyRecords.FindSet(0); i != Bitmap::kNone;
         i = dirtyRecords.FindSet(i + 1)) {
        if (i != kBootRecord) {
            order.push_back(i);
        }
    }
    return order;
}

void NTFSProcessor::PlaceListedAttributes(UnitWalk& w, uint32_t n, FileRecord& record,
                                          AttributeList& list) {
    uint8_t* own = record.FindAttr(ntfs::kAttributeList, 0, nullptr, 0);
    if (own != nullptr && attribute::NonResident(own)) {
        uint64_t vcn = 0;
        bool holeInUnit = false;
        const uint64_t first = w.p;
        PlaceRuns(w.p, w.placed, vcn, holeInUnit, own, 1);
        AlignUnits(w.p, first, holeInUnit, 1);
    }
    // The entries are copied: locating an attribute may reload the list's record.
    const std::vector<uint8_t> entries(list.Entries(), list.Entries() + list.Length());
    for (uint32_t pos = 0; pos < entries.size();
         pos += Get<uint16_t>(entries.data(), pos + le::kLength)) {
        const uint8_t* entry = entries.data() + pos;
        const uint32_t type = Get<uint32_t>(entry, le::kType);
        const auto* name = reinterpret_cast<const char16_t*>(entry + entry[le::kNameOffset]);
        const uint32_t nameLength = entry[le::kNameLength];
        if (Get<uint64_t>(entry, le::kLowestVcn) != 0 ||
            IsSystemAttribute(n, type, name, nameLength) ||
            (type == ntfs::kAttributeList && nameLength == 0)) {
            continue;
        }
        const uint8_t* a = list.Locate(entry);
        if (a == nullptr) {
            RaiseAttributeListCorrupted();
        }
        if (!attribute::NonResident(a)) {
            continue;
        }
        const PlacedAttribute attr{n,
                                   type,
                                   std::vector<char16_t>(name, name + nameLength),
                                   MergeUnitOf(a),
                                   Get<uint16_t>(a, at::kInstance),
                                   CompressedSizeOf(a),
                                   attribute::Flags(a)};
        PlaceAttribute(w, attr, [&](auto fn) {
            ForEachExtent(list, type, attr.name.data(), nameLength, [&](uint8_t* extent) {
                if (extent == nullptr) {
                    RaiseAttributeListCorrupted();
                }
                fn(extent);
                return true;
            });
        });
    }
}

void NTFSProcessor::PlaceRecordAttributes(UnitWalk& w, uint32_t n, FileRecord& record) {
    for (uint8_t* a = record.Atributes(); attribute::Type(a) != ntfs::record::kEndMarker;
         a = FileRecord::NextAttr(a)) {
        const uint32_t type = attribute::Type(a);
        if (!attribute::NonResident(a) || attribute::LowestVcn(a) != 0 ||
            IsSystemAttribute(n, type, attribute::Name(a).data(), attribute::NameLength(a))) {
            continue;
        }
        const std::u16string name = attribute::Name(a);
        const PlacedAttribute attr{n,
                                   type,
                                   std::vector<char16_t>(name.begin(), name.end()),
                                   MergeUnitOf(a),
                                   Get<uint16_t>(a, at::kInstance),
                                   CompressedSizeOf(a),
                                   attribute::Flags(a)};
        const auto nameLength = static_cast<uint32_t>(attr.name.size());
        PlaceAttribute(w, attr, [&](auto fn) {
            // The extents by type, name and next VCN.
            uint64_t next = 0;
            for (;;) {
                const uint8_t* extent = next > 0xFFFFFFFFu
                                            ? nullptr
                                            : record.FindAttr(type, static_cast<uint32_t>(next),
                                                              attr.name.data(), nameLength);
                if (extent == nullptr) {
                    break;
                }
                fn(extent);
                next = attribute::HighestVcn(extent) + 1;
            }
        });
    }
}

void NTFSProcessor::SetMergedClusterCount(const UnitWalk& w) {
    NTFSProcessor& d = *destination;
    MergePlan& plan = *mergePlan;
    if (w.placed.CountSet(0, Bitmap::kNone) != w.kept) {
        Fault(kUnreferencedBlocks);
    }
    const uint64_t count = w.p / clusterMerge;
    plan.newClusters = static_cast<uint32_t>(count);
    const uint32_t old = d.reqClusters[0];
    if (count > uint64_t{old} + d.freeBlocks) {
        RaiseResizeImpossible();
    }
    d.reqClusters[0] = plan.newClusters;
    zoneStart = plan.newClusters;
    d.freeBlocks += uint64_t{old} - count;
    std::sort(plan.sizePatches.begin(), plan.sizePatches.end());
}

void NTFSProcessor::PlanUnits() {
    UnitWalk w;
    SizeUnitMap(w);
    FileRecord record(*this);
    AttributeList list(*this);
    for (const uint32_t n : RecordsToPlace()) {
        record.Read(n);
        if (!record.InUse()) {
            Fault(kUnusedFileRecord);
        }
        if (!NeedsRewrite(record)) {
            dirtyRecords.Set(n, false);
            continue;
        }
        if (record.BaseRecord().low != n) {
            continue;
        }
        if (list.Open(record)) {
            PlaceListedAttributes(w, n, record, list);
        } else {
            PlaceRecordAttributes(w, n, record);
        }
    }
    SetMergedClusterCount(w);
}

void NTFSProcessor::DecompressUnit(uint8_t* buffer, uint32_t bytes) {
    if (bytes != 8192 && bytes != 16384 && bytes != 32768 && bytes != 65536) {
        Fault(kInvalidDecompressSize);
    }
    std::vector<uint8_t> out(bytes);
    if (!ntfs::lznt1::DecompressUnit(out.data(), bytes, buffer, bytes)) {
        Raise(kCompressedDataCorruptedRecord);
    }
    std::memcpy(buffer, out.data(), bytes);
}

uint32_t NTFSProcessor::RankToCluster(uint32_t rank) {
    MergePlan& plan = *mergePlan;
    uint32_t cluster = 0;
    if (plan.lastRank != ~0u && rank > plan.lastRank) {
        cluster = clusterRemap.FindNth(plan.lastCluster + 1, rank - plan.lastRank - 1,
                                       static_cast<uint32_t>(blockCount));
    } else if (rank == plan.lastRank) {
        return plan.lastCluster;
    } else {
        cluster = clusterRemap.FindNth(0, rank, static_cast<uint32_t>(blockCount));
    }
    if (cluster == Bitmap::kNone) {
        RaiseNtfsFault(NtfsFault::kInvalidBlockInRemap);
    }
    plan.lastRank = rank;
    plan.lastCluster = cluster;
    return cluster;
}

uint32_t NTFSProcessor::MergedDestination(uint32_t cluster) const {
    if (!clusterBitmap.Test(cluster)) {
        RaiseNtfsFault(cluster < blockCount ? NtfsFault::kFreeBlockInRemap
                                            : NtfsFault::kInvalidBlockInRemap);
    }
    const uint32_t rank = clusterRemap.Count(0, cluster);
    return static_cast<uint32_t>(mergePlan->rankPlace.at(rank) / clusterMerge);
}

void NTFSProcessor::SectorToNewCluster(uint32_t rank, uint32_t offset, uint32_t& cluster,
                                       uint32_t& remainder) const {
    const MergePlan& plan = *mergePlan;
    const uint32_t k = clusterMerge;
    const uint64_t place = plan.rankPlace.at(rank);
    const uint64_t sector = place % k * blockSize + offset;
    const uint32_t ds = destination->blockSize;
    cluster = static_cast<uint32_t>(place / k + sector / ds);
    remainder = static_cast<uint32_t>(sector % ds);
}

int64_t NTFSProcessor::InPlaceTarget(uint32_t newCluster, uint64_t low, uint64_t high,
                                     int64_t residue) const {
    // The source cluster where the new cluster's first slot would lie for its data to be in
    // place already: every data slot s must hold the cluster target + s.
    const MergePlan& plan = *mergePlan;
    const uint32_t k = clusterMerge;
    int64_t target = -1;
    for (uint32_t s = 0; s < k; ++s) {
        const uint32_t v = plan.unitMap.Get(newCluster * k + s);
        if (v < slot::kFirstRank) {
            continue;
        }
        const uint32_t c = const_cast<NTFSProcessor*>(this)->RankToCluster(v - slot::kFirstRank);
        const int64_t t = int64_t{c} - s;
        if (t < 0 || (target >= 0 && t != target)) {
            return -1;
        }
        target = t;
    }
    if (target < 0 || static_cast<uint64_t>(target) < low ||
        static_cast<uint64_t>(target) + k > high) {
        return -1;
    }
    if (residue >= 0 && target % k != residue) {
        return -1;
    }
    return target;
}

// What the steps of PlaceInPlace share: the two cluster sizes in sectors, the destination's
// $Boot clusters, the shift onto the source's grid and the number of shifts to choose from,
// the source clusters that can begin an in-place cluster, and the clusters of the $MFT.
struct NTFSProcessor::InPlaceFit {
    uint64_t sbs = 0;
    uint64_t dbs = 0;
    uint64_t boot = 0;
    bool states = false;
    uint64_t l = 0;
    uint64_t candidates = 0;
    uint64_t low = 0;
    uint64_t high = 0;
    std::vector<bool> mftCluster;
};

uint64_t NTFSProcessor::InPlaceZone(uint64_t clusters) const {
    const NTFSProcessor& d = *destination;
    return uint64_t{MftBitmapClusters()} + d.logClusters +
           d.ClustersForBits(static_cast<uint32_t>(clusters));
}

// Source clusters that can begin an in-place cluster whatever the shift: past the
// destination's $Boot area, inside both volumes.
void NTFSProcessor::InPlaceBounds(InPlaceFit& f, uint64_t first, uint64_t clusters) const {
    const uint64_t lowSector = first + f.boot * f.dbs;
    f.low = lowSector > start ? (lowSector - start + f.sbs - 1) / f.sbs : 0;
    const uint64_t highSector = std::min(first + clusters * f.dbs, start + blockCount * f.sbs);
    f.high = highSector > start ? (highSector - start) / f.sbs : 0;
}

std::vector<bool> NTFSProcessor::MftClusterMarks() const {
    std::vector<bool> mftCluster(blockCount, false);
    const uint64_t mftClusters =
        (uint64_t{recordCount} * recordSectors + blockSize - 1) / blockSize;
    for (uint64_t vcn = 0; vcn < mftClusters;) {
        uint32_t lcn = 0;
        uint32_t rest = 0;
        mftRunlist.Lookup(static_cast<uint32_t>(vcn), lcn, rest);
        const uint64_t run = std::max<uint32_t>(rest, 1);
        for (uint64_t c = 0; lcn != kSparseLcn && c < run && lcn + c < blockCount; ++c) {
            mftCluster[lcn + c] = true;
        }
        vcn += run;
    }
    return mftCluster;
}

bool NTFSProcessor::InPlaceEligible(const InPlaceFit& f, uint32_t i) {
    const MergePlan& plan = *mergePlan;
    const uint32_t k = clusterMerge;
    if (f.states && plan.unitState.Get(i) != 0) {
        return false;
    }
    for (uint32_t s = 0; s < k; ++s) {
        const uint32_t v = plan.unitMap.Get(i * k + s);
        if (v < slot::kFirstRank) {
            continue;
        }
        const uint32_t c = RankToCluster(v - slot::kFirstRank);
        if (c < bootClusters || f.mftCluster[c]) {
            return false;
        }
    }
    return true;
}

bool NTFSProcessor::ChooseInPlaceResidue(InPlaceFit& f, uint64_t& best, uint64_t& residue) {
    const NTFSProcessor& d = *destination;
    MergePlan& plan = *mergePlan;
    const uint32_t k = clusterMerge;
    auto dataSlots = [&](uint32_t i) {
        uint32_t count = 0;
        for (uint32_t s = 0; s < k; ++s) {
            count += plan.unitMap.Get(i * k + s) >= slot::kFirstRank ? 1 : 0;
        }
        return count;
    };
    std::vector<uint64_t> slotsOf(k, 0);
    plan.lastRank = ~0u;
    for (uint32_t i = 0; i < plan.newClusters && f.low < f.high; ++i) {
        if (!InPlaceEligible(f, i)) {
            continue;
        }
        const int64_t target = InPlaceTarget(i, f.low, f.high, -1);
        if (target >= 0) {
            slotsOf[static_cast<uint64_t>(target) % k] += dataSlots(i);
        }
    }
    const auto sbs = static_cast<int64_t>(f.sbs);
    const auto dbs = static_cast<int64_t>(f.dbs);
    const int64_t offset = static_cast<int64_t>(d.start + f.l) - static_cast<int64_t>(start);
    const int64_t phase = (offset % dbs + dbs) % dbs;
    if (phase % sbs != 0) {
        Fault(kMinShiftMiscalculated);
    }
    const uint64_t current = static_cast<uint64_t>(phase) / f.sbs;
    best = 0;
    for (uint64_t i = 1; i < f.candidates; ++i) {
        if (slotsOf[(current + i) % k] > slotsOf[(current + best) % k]) {
            best = i;
        }
    }
    residue = (current + best) % k;
    return slotsOf[residue] != 0;
}

bool NTFSProcessor::ShiftForInPlace(const InPlaceFit& f, uint64_t shift) {
    NTFSProcessor& d = *destination;
    if (shift == 0) {
        return true;
    }
    const uint64_t clusters = (d.size - shift - 1) / f.dbs;
    const uint64_t used =
        d.blockCount - d.freeBlocks - InPlaceZone(d.blockCount) + InPlaceZone(clusters);
    if (clusters < used + 1) {
        return false;
    }
    d.start += shift;
    d.hiddenSectorsValue += shift;
    d.hiddenSectors = NoFSProcessor::HiddenSectorsField(d.hiddenSectorsValue);
    d.sectorCount -= shift;
    d.size -= shift;
    d.blockCount = clusters;
    d.freeBlocks = clusters - used;
    return true;
}

std::vector<uint32_t> NTFSProcessor::InPlacePositions(InPlaceFit& f, uint64_t residue,
                                                      uint64_t& highest) {
    const NTFSProcessor& d = *destination;
    MergePlan& plan = *mergePlan;
    const uint32_t n = plan.newClusters;
    std::vector<uint32_t> position(n, ~0u);
    uint64_t lowest = ~uint64_t{0};
    highest = 0;
    plan.lastRank = ~0u;
    for (uint32_t i = 0; i < n && f.low < f.high; ++i) {
        if (!InPlaceEligible(f, i)) {
            continue;
        }
        const int64_t target = InPlaceTarget(i, f.low, f.high, static_cast<int64_t>(residue));
        if (target < 0) {
            continue;
        }
        const uint64_t sector = start + static_cast<uint64_t>(target) * f.sbs - d.start;
        if (sector % f.dbs != 0) {
            Fault(kMinShiftMiscalculated);
        }
        position[i] = static_cast<uint32_t>(sector / f.dbs);
        lowest = std::min<uint64_t>(lowest, position[i]);
        highest = std::max<uint64_t>(highest, position[i]);
    }
    if (lowest == ~uint64_t{0}) {
        position.clear();
    }
    return position;
}

uint64_t NTFSProcessor::InPlaceZoneFirst(const InPlaceFit& f, const std::vector<uint32_t>& position,
                                         uint64_t highest, uint64_t z) const {
    const uint64_t clusters = destination->blockCount;
    std::vector<bool> inPlace(clusters, false);
    for (const uint32_t q : position) {
        if (q != ~0u) {
            inPlace[q] = true;
        }
    }
    uint64_t zoneFirst = highest + 1;
    if (zoneFirst + z > clusters) {
        std::vector<uint32_t> below(clusters + 1, 0);
        for (uint64_t q = 0; q < clusters; ++q) {
            below[q + 1] = below[q] + (inPlace[q] ? 1 : 0);
        }
        zoneFirst = clusters - z;
        for (uint64_t w = clusters - z; w-- > f.boot;) {
            if (below[w + z] - below[w] < below[zoneFirst + z] - below[zoneFirst]) {
                zoneFirst = w;
            }
        }
    }
    return zoneFirst;
}

void NTFSProcessor::TakeInPlaceClusters(const InPlaceFit& f, const std::vector<uint32_t>& position,
                                        uint64_t zoneFirst, uint64_t z) {
    MergePlan& plan = *mergePlan;
    const uint32_t k = clusterMerge;
    const uint64_t sbs = f.sbs;
    uint32_t kept = 0;
    uint64_t previousEnd = ~uint64_t{0};
    for (uint32_t i = 0; i < plan.newClusters; ++i) {
        const uint32_t q = position[i];
        if (q != ~0u && (q < zoneFirst || q >= zoneFirst + z)) {
            plan.inPlacePositions.push_back(q);
            for (uint32_t s = 0; s < k; ++s) {
                const uint32_t v = plan.unitMap.Get(i * k + s);
                plan.inPlaceSlots.push_back(v);
                if (v != slot::kHole) {
                    continue;
                }
                const uint64_t sector = uint64_t{q} * f.dbs + s * sbs;
                if (sector == previousEnd) {
                    plan.zeroRuns.back().second += sbs;
                    if (plan.zeroRuns.back().second > (2ull * k - 2) * sbs) {
                        Fault(kTooManySparseBlocks);
                    }
                } else {
                    plan.zeroRuns.emplace_back(sector, sbs);
                }
                previousEnd = sector + sbs;
                plan.zeroSectors += sbs;
            }
            continue;
        }
        for (uint32_t s = 0; s < k; ++s) {
            plan.unitMap.Put(kept * k + s, plan.unitMap.Get(i * k + s));
        }
        if (f.states) {
            plan.unitState.Put(kept, plan.unitState.Get(i));
        }
        ++kept;
    }
    plan.unitMap.Shrink(kept * k);
    if (f.states) {
        plan.unitState.Shrink(kept);
    }
    plan.newClusters = kept;
    plan.zonePlaced = true;
    plan.zoneFirst = static_cast<uint32_t>(zoneFirst);
    plan.zoneClusters = static_cast<uint32_t>(z);
    zoneStart = plan.zoneFirst;
}

void NTFSProcessor::PlaceInPlace() {
    NTFSProcessor& d = *destination;
    MergePlan& plan = *mergePlan;
    const uint32_t k = clusterMerge;
    const uint32_t n = plan.newClusters;
    if (n == 0 || !d.Overlaps(*this)) {
        return;
    }
    InPlaceFit f;
    f.sbs = blockSize;
    f.dbs = d.blockSize;
    f.boot = std::max<uint32_t>(d.bootClusters, 1);
    f.states = plan.unitState.Count() != 0;
    // The shift that puts the destination's cluster grid on the source's, then up to k - 1
    // source clusters more to choose which source clusters begin destination clusters. A
    // shift costs at most one destination cluster; with fitting disabled the start stays.
    f.l = (start % f.sbs + f.sbs - d.start % f.sbs) % f.sbs;
    const uint64_t room = !d.disableFitting && d.freeBlocks > 1 ? (d.freeBlocks - 1) * f.dbs : 0;
    if (room < f.l) {
        return;
    }
    f.candidates = std::min<uint64_t>(k - 1, (room - f.l) / f.sbs) + 1;
    InPlaceBounds(f, d.start + f.l + (f.candidates - 1) * f.sbs,
                  d.blockCount > 0 ? d.blockCount - 1 : 0);
    // A cluster that is decompressed or holds file records is rewritten, and $Boot's go to the
    // destination's start: they are never in place.
    f.mftCluster = MftClusterMarks();
    uint64_t best = 0;
    uint64_t residue = 0;
    if (!ChooseInPlaceResidue(f, best, residue)) {
        return;
    }
    // Shift the destination; its end stays where it is.
    if (!ShiftForInPlace(f, f.l + best * f.sbs)) {
        return;
    }
    InPlaceBounds(f, d.start, d.blockCount);
    const uint64_t z = InPlaceZone(d.blockCount);
    if (uint64_t{n} + z > d.blockCount) {
        return;
    }
    uint64_t highest = 0;
    const std::vector<uint32_t> position = InPlacePositions(f, residue, highest);
    if (position.empty()) {
        return;
    }
    // The system zone: right after the in-place clusters when it fits there, otherwise where
    // it covers the fewest of them; those it covers are copied after all.
    const uint64_t zoneFirst = InPlaceZoneFirst(f, position, highest, z);
    // The in-place clusters leave unitMap and unitState; the others close up in order.
    TakeInPlaceClusters(f, position, zoneFirst, z);
}

void NTFSProcessor::OrderNewClusters(uint32_t low, uint32_t high) {
    MergePlan& plan = *mergePlan;
    const uint32_t k = clusterMerge;
    const uint32_t n = plan.newClusters;
    // Groups: a cluster that starts a multi-cluster unit moves with its continuations.
    std::vector<uint32_t> groupStart;
    for (uint32_t i = 0; i < n; ++i) {
        if (!plan.Continues(i)) {
            groupStart.push_back(i);
        }
    }
    groupStart.push_back(n);
    const auto groups = static_cast<uint32_t>(groupStart.size() - 1);
    std::vector<uint64_t> key(groups);
    for (uint32_t g = 0; g < groups; ++g) {
        uint64_t lowest = ~uint64_t{0};
        for (uint64_t s = uint64_t{groupStart[g]} * k; s < uint64_t{groupStart[g + 1]} * k; ++s) {
            const uint32_t v = plan.unitMap.Get(static_cast<uint32_t>(s));
            if (v >= slot::kFirstRank && v - slot::kFirstRank >= low &&
                v - slot::kFirstRank < high) {
                lowest = std::min<uint64_t>(lowest, v - slot::kFirstRank);
            }
        }
        // Groups without a movable cluster follow in their own order.
        key[g] = lowest != ~uint64_t{0} ? lowest : (uint64_t{1} << 40) + g;
    }
    std::vector<uint32_t> byKey(groups);
    std::iota(byKey.begin(), byKey.end(), 0u);
    std::stable_sort(byKey.begin(), byKey.end(),
                     [&](uint32_t a, uint32_t b) { return key[a] < key[b]; });
    std::vector<uint32_t> permutation;
    permutation.reserve(n);
    for (const uint32_t g : byKey) {
        for (uint32_t i = groupStart[g]; i < groupStart[g + 1]; ++i) {
            permutation.push_back(i);
        }
    }
    if (permutation.size() != n) {
        Fault(kFailedToInitIndexTable);
    }
    std::vector<uint32_t> slots(uint64_t{n} * k);
    std::vector<uint32_t> states(plan.unitState.Count() != 0 ? n : 0);
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t s = 0; s < k; ++s) {
            slots[uint64_t{i} * k + s] = plan.unitMap.Get(permutation[i] * k + s);
        }
        if (!states.empty()) {
            states[i] = plan.unitState.Get(permutation[i]);
        }
    }
    for (uint64_t s = 0; s < slots.size(); ++s) {
        plan.unitMap.Put(static_cast<uint32_t>(s), slots[s]);
    }
    for (uint32_t i = 0; i < states.size(); ++i) {
        plan.unitState.Put(i, states[i]);
    }
}

void NTFSProcessor::AssignNewClusters() {
    NTFSProcessor& d = *destination;
    MergePlan& plan = *mergePlan;
    const uint32_t k = clusterMerge;
    const uint32_t n = plan.newClusters;
    const bool overlap = plan.sameDisk && d.Overlaps(*this);
    if (overlap) {
        // $Boot's clusters stay the first new clusters: every kept cluster counts.
        OrderNewClusters(0, plan.keptClusters);
    }
    // The written new clusters take the destination clusters in order, past the in-place
    // clusters and the zone window.
    const uint64_t clusters = std::max<uint64_t>(d.blockCount, n);
    plan.taken.assign(clusters, false);
    for (const uint32_t q : plan.inPlacePositions) {
        plan.taken[q] = true;
    }
    plan.blockMap.resize(n);
    uint64_t q = 0;
    for (uint32_t i = 0; i < n; ++i, ++q) {
        while (q < clusters &&
               (plan.taken[q] || (plan.zonePlaced && q >= plan.zoneFirst &&
                                  q < uint64_t{plan.zoneFirst} + plan.zoneClusters))) {
            ++q;
        }
        if (q >= clusters) {
            Fault(kNotEnoughBlocks);
        }
        plan.blockMap[i] = static_cast<uint32_t>(q);
        plan.taken[q] = true;
    }
    plan.rankPlace.assign(plan.keptClusters, 0);
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t s = 0; s < k; ++s) {
            const uint32_t v = plan.unitMap.Get(i * k + s);
            if (v >= slot::kFirstRank) {
                plan.rankPlace[v - slot::kFirstRank] = uint64_t{plan.blockMap[i]} * k + s;
            }
        }
    }
    for (size_t j = 0; j < plan.inPlacePositions.size(); ++j) {
        for (uint32_t s = 0; s < k; ++s) {
            const uint32_t v = plan.inPlaceSlots[j * k + s];
            if (v >= slot::kFirstRank) {
                plan.rankPlace[v - slot::kFirstRank] = uint64_t{plan.inPlacePositions[j]} * k + s;
            }
        }
    }
    allocFrom = static_cast<uint32_t>(q);
    plan.gapClusters = 0;
    if (!overlap) {
        return;
    }
    // Which new cluster reads last from each destination cluster: the writer of new cluster
    // i may overwrite a cluster only when every new cluster reading from it has been read,
    // so the reader runs gapClusters ahead.
    const uint64_t ds = d.blockSize;
    std::vector<uint32_t> writer(clusters, ~0u);
    for (uint32_t i = 0; i < n; ++i) {
        writer[plan.blockMap[i]] = i;
    }
    std::vector<uint32_t> lastReader(clusters, 0);
    std::vector<bool> read(clusters, false);
    plan.lastRank = ~0u;
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t s = 0; s < k; ++s) {
            const uint32_t v = plan.unitMap.Get(i * k + s);
            if (v < slot::kFirstRank) {
                continue;
            }
            const uint64_t first =
                start + uint64_t{RankToCluster(v - slot::kFirstRank)} * blockSize;
            const uint64_t last = first + blockSize - 1;
            if (last < d.start || first >= d.start + clusters * ds) {
                continue;
            }
            const uint64_t from = first < d.start ? 0 : (first - d.start) / ds;
            const uint64_t to = std::min<uint64_t>((last - d.start) / ds, clusters - 1);
            for (uint64_t c = from; c <= to; ++c) {
                lastReader[c] = std::max(lastReader[c], i);
                read[c] = true;
            }
        }
    }
    for (uint64_t c = 0; c < clusters; ++c) {
        if (read[c] && writer[c] != ~0u && lastReader[c] > writer[c]) {
            plan.gapClusters = std::max(plan.gapClusters, lastReader[c] - writer[c]);
        }
    }
    // The reader holds the gap in memory: a move that would need more than this is refused
    // here, before anything is written, rather than run out of memory on the way.
    if (uint64_t{plan.gapClusters} * ds * 512 > kMaxGapBytes) {
        RaiseResizeImpossible();
    }
}

bool NTFSProcessor::MergedClusterTaken(uint32_t cluster) const {
    const MergePlan& plan = *mergePlan;
    return cluster < plan.taken.size() && plan.taken[cluster];
}

bool NTFSProcessor::MergedClusterFree(uint32_t cluster) const {
    if (MergedClusterTaken(cluster)) {
        return false;
    }
    // The zone, and what was handed out after it, lie in [zoneStart, allocFrom).
    return cluster < zoneStart || cluster >= allocFrom;
}

bool NTFSProcessor::ConvertAttribute(FileRecord& record, uint8_t* a, RunlistWriter& writer) {
    const NTFSProcessor& d = *destination;
    const MergePlan& plan = *mergePlan;
    const uint64_t k = clusterMerge;
    const uint32_t type = attribute::Type(a);
    const bool unnamed = attribute::NameLength(a) == 0;
    if (type == ntfs::kAttributeList && unnamed && record.BaseRecord().low == record.Number()) {
        indexRecords.Set(record.Number(), true);
    }
    const uint64_t lowest = attribute::LowestVcn(a);
    const uint64_t highest = attribute::HighestVcn(a);
    const bool open = highest == ~uint64_t{0};
    const uint64_t newLowest = (lowest + k - 1) / k;
    const uint64_t newHighest = open ? highest : highest / k;
    if (!open && (newHighest < newLowest || highest < lowest)) {
        return false;
    }
    const uint16_t oldFlags = attribute::Flags(a);
    const uint64_t destBytes = uint64_t{d.blockSize} * 512;
    // The runs in new clusters: a new cluster is mapped to where it goes when any of its
    // slots holds data, else it is sparse.
    uint64_t emitted = newLowest;
    uint64_t mapped = 0;
    // Units of more than one new cluster are stored decompressed over all their clusters:
    // the tail of such a unit maps past the cluster that begins it.
    const uint32_t unitByte = a[at::kCompressionUnit];
    const uint64_t unit = unitByte != 0 && unitByte < 32 ? uint64_t{1} << unitByte : 1;
    const bool spans = unit > k && (oldFlags & at::kCompressionMask) != 0;
    uint64_t unitFirst = ~uint64_t{0};
    uint32_t unitDestination = 0;
    uint64_t nonSparse = 0;
    bool anySparse = false;
    uint64_t vcn = lowest;
    RunlistReader runs(blockCount, a);
    uint32_t lcn = 0;
    uint32_t length = 0;
    while (runs.Next(lcn, length)) {
        const uint64_t end = vcn + length;
        if (lcn != kSparseLcn) {
            nonSparse += length;
            for (uint64_t c = std::max(emitted, vcn / k); c * k < end; ++c) {
                const uint64_t from = std::max(c * k, vcn);
                const uint32_t to = RemapBlock(static_cast<uint32_t>(lcn + (from - vcn)));
                writer.Add(to, 1);
                if (spans && (c * k) % unit == 0) {
                    unitFirst = c;
                    unitDestination = to;
                }
                ++mapped;
                emitted = c + 1;
            }
        } else {
            if (spans && vcn % unit != 0 && unitFirst != ~uint64_t{0} &&
                unitFirst * k / unit == vcn / unit) {
                const uint64_t unitEnd = (vcn / unit + 1) * unit;
                for (; emitted * k < std::min(end, unitEnd); ++emitted) {
                    writer.Add(static_cast<uint32_t>(unitDestination + (emitted - unitFirst)), 1);
                    ++mapped;
                }
            }
            while ((emitted + 1) * k <= end) {
                writer.Add(kSparseLcn, 1);
                anySparse = true;
                ++emitted;
            }
        }
        vcn = end;
    }
    if (!open) {
        if (emitted <= newHighest && (highest + 1) % k != 0) {
            // The last new cluster ends in a hole of this extent, and the extents after it
            // share the cluster: it is mapped when their data lies in it. The plan looked at
            // every extent it placed; an extent it did not see can only end its attribute.
            const MergePlan::ExtentKey key{record.BaseRecord().low, type, attribute::Name(a),
                                           lowest};
            const auto tail = plan.sharedTails.find(key);
            if (tail != plan.sharedTails.end() && tail->second != kSparseLcn) {
                writer.Add(RemapBlock(tail->second), 1);
                ++mapped;
                ++emitted;
            } else if (tail == plan.sharedTails.end()) {
                const bool final = lowest == 0 && (highest + 1) * uint64_t{blockSize} * 512 >=
                                                      Get<uint64_t>(a, at::kAllocatedSize);
                if (!final) {
                    RaiseResizeImpossible();
                }
            }
        }
        while (emitted <= newHighest) {
            writer.Add(kSparseLcn, 1);
            anySparse = true;
            ++emitted;
        }
    }
    Put<uint64_t>(a, at::kLowestVcn, newLowest);
    if (!open) {
        Put<uint64_t>(a, at::kHighestVcn, newHighest);
    }
    const uint64_t allocated = Get<uint64_t>(a, at::kAllocatedSize);
    Put<uint64_t>(a, at::kAllocatedSize, (allocated + destBytes - 1) / destBytes * destBytes);
    bool plain = false;
    if (unitByte != 0) {
        // Readers take units of 16 clusters only, which the old units cannot become: data
        // whose units spanned new clusters was decompressed over them, smaller units were
        // decompressed inside theirs.
        {
            a[at::kCompressionUnit] = 0;
            plain = true;
            uint16_t f = static_cast<uint16_t>(oldFlags & ~at::kCompressionMask);
            if (anySparse) {
                f |= at::kSparse;
            }
            Put<uint16_t>(a, at::kFlags, f);
        }
    }
    if (lowest == 0 && (oldFlags & (at::kCompressionMask | at::kSparse)) != 0) {
        const uint64_t sourceBytes = uint64_t{blockSize} * 512;
        uint64_t clusters = 0;
        const MergePlan::SizePatch key{record.BaseRecord().low, Get<uint16_t>(a, at::kInstance), 0};
        const auto found = std::lower_bound(plan.sizePatches.begin(), plan.sizePatches.end(), key);
        if (found != plan.sizePatches.end() && found->record == key.record &&
            found->instance == key.instance) {
            clusters = found->clusters;
        } else {
            const uint64_t old = Get<uint64_t>(a, at::kCompressedSize) / sourceBytes;
            const uint64_t rest = old > nonSparse ? old - nonSparse : 0;
            clusters = mapped + (rest + k - 1) / k;
        }
        Put<uint64_t>(a, at::kCompressedSize, clusters * destBytes);
    }
    if (plain && type == ntfs::kData && unnamed && record.BaseRecord().low == record.Number()) {
        // The file is stored plain now: its standard information says so too.
        uint8_t* info = record.FindAttr(ntfs::kStandardInformation, 0, nullptr, 0);
        if (info != nullptr && !attribute::NonResident(info) &&
            attribute::ValueLength(info) >= 36) {
            uint8_t* value = attribute::Value(info);
            uint32_t fileFlags = Get<uint32_t>(value, 32) & ~0x800u;
            if (anySparse) {
                fileFlags |= 0x200u;
            }
            Put<uint32_t>(value, 32, fileFlags);
        }
    }
    return true;
}

// NTLDR's boot code finds NTLDR through the root index, reading whole clusters for its blocks:
// with index records smaller than the new clusters it would read the wrong ones. Such a volume
// gets our boot program, which reads index blocks of any size, when its $Boot holds boot code
// that loads NTLDR (boot sector 1 starts with the counted name) and the program fits into the
// destination's boot area.
bool NTFSProcessor::NeedsBootProgram(const uint8_t* rootAttribute) {
    const NTFSProcessor& d = *destination;
    const uint32_t indexBytes = Get<uint32_t>(attribute::Value(const_cast<uint8_t*>(rootAttribute)),
                                              ntfs::indexroot::kBlockSize);
    const uint32_t indexSectorCount = indexBytes / 512;
    if (indexSectorCount < blockSize || indexSectorCount >= d.blockSize ||
        uint64_t{bootClusters} * blockSize < 2 ||
        uint64_t{d.bootClusters} * d.blockSize * 512 < kNtfsBootRecordBytes) {
        return false;
    }
    SectorBuffer sector(512, sectorSize);
    Read(1, 1, sector.Data());
    static constexpr uint8_t kNtldr[12] = {5, 0, 'N', 0, 'T', 0, 'L', 0, 'D', 0, 'R', 0};
    return std::memcmp(sector.Data(), kNtldr, sizeof kNtldr) == 0;
}

// New cluster `i`, read into `out`, is one of the destination's boot-area clusters: it must
// hold the source's first clusters in order. The program replaces the code around the
// parameter block of the first sector (bytes 13 to 83 stay as copied) and the rest of the
// area is zero.
void NTFSProcessor::InstallBootProgram(uint32_t i, uint8_t* out) {
    const NTFSProcessor& d = *destination;
    const MergePlan& plan = *mergePlan;
    const uint32_t k = clusterMerge;
    const uint32_t at = plan.blockMap[i];
    for (uint32_t s = 0; s < k; ++s) {
        const uint32_t v = plan.unitMap.Get(i * k + s);
        const bool data = v >= slot::kFirstRank;
        if ((data && RankToCluster(v - slot::kFirstRank) != uint64_t{at} * k + s) ||
            (!data && at == 0 && s == 0)) {
            Fault(kBootCodeRelocated);
        }
    }
    constexpr uint32_t kFieldsFrom = 13;
    constexpr uint32_t kCodeFrom = 84;
    const uint64_t bytes = uint64_t{d.blockSize} * 512;
    const uint64_t first = uint64_t{at} * bytes;
    for (uint64_t o = first; o < first + bytes; ++o) {
        uint8_t& byte = out[o - first];
        if (o >= kNtfsBootRecordBytes) {
            byte = 0;
        } else if (o < kFieldsFrom || o >= kCodeFrom) {
            byte = kNtfsBootRecord[o];
        }
    }
}

// What the steps of CopyMergedClusters share: the bytes of a new cluster, of a slot (a source
// cluster) and of a FILE record, the record the MFT's clusters are rewritten through and the
// records rewritten so far.
struct NTFSProcessor::MergedCopy {
    explicit MergedCopy(NTFSProcessor& source) : record(source) {}
    uint64_t newBytes = 0;
    uint64_t slotBytes = 0;
    uint64_t recordBytes = 0;
    FileRecord record;
    uint64_t rewritten = 0;
};

void NTFSProcessor::CheckRootForBootProgram() {
    FileRecord root(*this);
    root.Read(static_cast<uint32_t>(ntfs::kRootRecord));
    uint8_t* a = root.FindAttr(ntfs::kIndexRoot, 0, kI30, 4);
    if (a == nullptr) {
        Fault(kIndexRootDisappeared);
    }
    CheckIndexRootOf(a, nullptr);
    mergePlan->bootProgram = NeedsBootProgram(a);
}

uint32_t NTFSProcessor::LongestMergedGroup() const {
    const MergePlan& plan = *mergePlan;
    const bool states = plan.unitState.Count() != 0;
    uint32_t longest = 1;
    for (uint32_t i = 0, run = 0; states && i < plan.newClusters; ++i) {
        run = plan.Continues(i) ? run + 1 : 1;
        longest = std::max(longest, run);
    }
    return longest;
}

void NTFSProcessor::UpdateSlotRecords(MergedCopy& m, uint32_t cluster, uint8_t* at) {
    const uint32_t vcn = mftRunlist.ReverseLookup(cluster);
    if (vcn == kSparseLcn) {
        return;
    }
    const uint64_t offset = uint64_t{vcn} * m.slotBytes;
    // The records that start in this slot; a record longer than a slot continues in the
    // next slots of the same new cluster, which hold the MFT's next clusters.
    for (uint64_t r = (offset + m.recordBytes - 1) / m.recordBytes * m.recordBytes;
         r < offset + m.slotBytes; r += m.recordBytes) {
        const uint64_t number = r / m.recordBytes;
        if (number >= recordCount || !dirtyRecords.Test(static_cast<uint32_t>(number))) {
            continue;
        }
        uint8_t* image = at + (r - offset);
        m.record.Read(static_cast<uint32_t>(number), image);
        UpdateRecord(m.record, nullptr);
        m.record.Save(image);
        dirtyRecords.Set(static_cast<uint32_t>(number), false);
        ++m.rewritten;
    }
}

void NTFSProcessor::FillMergedCluster(MergedCopy& m, uint32_t next, uint8_t* out) {
    const MergePlan& plan = *mergePlan;
    const uint32_t k = clusterMerge;
    for (uint32_t s = 0; s < k;) {
        const uint32_t v = plan.unitMap.Get(next * k + s);
        if (v < slot::kFirstRank) {
            std::memset(out + s * m.slotBytes, 0, m.slotBytes);
            ++s;
            continue;
        }
        const uint32_t c = RankToCluster(v - slot::kFirstRank);
        uint32_t run = 1;
        while (s + run < k && plan.unitMap.Get(next * k + s + run) == v + run &&
               RankToCluster(v + run - slot::kFirstRank) == c + run) {
            ++run;
        }
        Read(ClusterSector(c), uint64_t{run} * blockSize, out + s * m.slotBytes);
        s += run;
    }
    // A record may continue in the next slots: the cluster is read whole first.
    for (uint32_t s = 0; s < k; ++s) {
        const uint32_t v = plan.unitMap.Get(next * k + s);
        if (v >= slot::kFirstRank) {
            UpdateSlotRecords(m, RankToCluster(v - slot::kFirstRank), out + s * m.slotBytes);
        }
    }
}

void NTFSProcessor::StoreGroupPlain(const MergedCopy& m, uint32_t firstOfGroup, uint32_t group,
                                    uint8_t* at) {
    const MergePlan& plan = *mergePlan;
    const uint32_t k = clusterMerge;
    const uint32_t state = plan.unitState.Get(firstOfGroup);
    auto slotHole = [&](uint64_t s) {
        return plan.unitMap.Get(static_cast<uint32_t>(uint64_t{firstOfGroup} * k + s)) ==
               slot::kHole;
    };
    auto slotData = [&](uint64_t s) {
        return plan.unitMap.Get(static_cast<uint32_t>(uint64_t{firstOfGroup} * k + s)) >=
               slot::kFirstRank;
    };
    if (state == 1) {
        DecompressUnit(at, static_cast<uint32_t>(group * m.newBytes));
    } else if (state >= 2 && !(state == 2 && plan.unitSizes[2] == 2)) {
        const uint32_t unitSlots = plan.unitSizes[state] / blockSize;
        for (uint32_t s = 0; s < k; s += unitSlots) {
            if (slotData(s) && slotHole(s + unitSlots - 1)) {
                DecompressUnit(at + s * m.slotBytes,
                               static_cast<uint32_t>(unitSlots * m.slotBytes));
            }
        }
    }
}

uint32_t NTFSProcessor::FillMergedBatch(MergedCopy& m, BlockSlice& current, uint32_t& next,
                                        uint32_t filled) {
    const NTFSProcessor& d = *destination;
    MergePlan& plan = *mergePlan;
    const uint32_t n = plan.newClusters;
    const bool states = plan.unitState.Count() != 0;
    const auto capacity = static_cast<uint32_t>(current.capacity);
    while (next < n && filled < capacity) {
        uint32_t group = 1;
        while (next + group < n && plan.Continues(next + group)) {
            ++group;
        }
        if (filled + group > capacity) {
            break;
        }
        for (uint32_t g = 0; g < group; ++g, ++next, ++filled) {
            uint8_t* out = current.buffer + uint64_t{filled} * m.newBytes;
            FillMergedCluster(m, next, out);
            current.list[filled] = plan.blockMap[next];
            if (plan.bootProgram && plan.blockMap[next] < d.bootClusters) {
                InstallBootProgram(next, out);
            }
        }
        // Units that the new cluster size cannot describe compressed are stored plain.
        if (states) {
            StoreGroupPlain(m, next - group, group,
                            current.buffer + uint64_t{filled - group} * m.newBytes);
        }
    }
    return filled;
}

uint32_t NTFSProcessor::MergedClustersToWrite(uint32_t next, uint32_t filled) const {
    const MergePlan& plan = *mergePlan;
    const bool last = next >= plan.newClusters;
    uint32_t write = filled;
    if (!last) {
        if (filled < plan.gapClusters) {
            Fault(kLessDataThanGap);
        }
        write = filled - plan.gapClusters;
        // Continuations of a unit go with the cluster that starts it.
        while (write > 0 && write < filled && plan.Continues(next - (filled - write))) {
            --write;
        }
    }
    if (write == 0 && !last) {
        Fault(kLessDataThanGap);
    }
    return write;
}

void NTFSProcessor::WriteZeroRuns() {
    NTFSProcessor& d = *destination;
    const MergePlan& plan = *mergePlan;
    if (plan.zeroRuns.empty()) {
        return;
    }
    uint64_t longest = 0;
    for (const auto& run : plan.zeroRuns) {
        longest = std::max(longest, run.second);
    }
    SectorBuffer zeros(longest * 512, d.sectorSize);
    std::memset(zeros.Data(), 0, longest * 512);
    for (const auto& [sector, sectors] : plan.zeroRuns) {
        d.Write(sector, sectors, zeros.Data());
    }
}

void NTFSProcessor::CopyMergedClusters() {
    NTFSProcessor& d = *destination;
    MergePlan& plan = *mergePlan;
    const uint32_t k = clusterMerge;
    CheckRootForBootProgram();
    const uint32_t n = plan.newClusters;
    MergedCopy m(*this);
    m.newBytes = uint64_t{d.blockSize} * 512;
    m.slotBytes = uint64_t{blockSize} * 512;
    m.recordBytes = uint64_t{recordSectors} * 512;
    d.countedSectors += uint64_t{n} * d.blockSize + plan.zeroSectors;
    d.ReportProgress();
    // The longest group of clusters that is decompressed as one unit.
    const uint32_t longest = LongestMergedGroup();
    const uint32_t slices = SliceCount(d, disk);
    const uint64_t batch =
        std::max<uint64_t>({kBatchBytes / (m.newBytes + 4ull * k),
                            uint64_t{plan.gapClusters} + 64 + longest, 2ull * longest});
    const uint64_t entries = batch * slices;
    SectorBuffer buffer(entries * m.newBytes, d.sectorSize);
    std::vector<uint32_t> list(entries);
    BlockWriter writer(list.data(), entries, buffer.Data(), d, disk);
    uint32_t next = 0;
    uint32_t held = 0;
    plan.lastRank = ~0u;
    while (next < n || held != 0) {
        BlockSlice& current = writer.Current();
        const uint32_t filled = FillMergedBatch(m, current, next, held);
        const bool last = next >= n;
        const uint32_t write = MergedClustersToWrite(next, filled);
        // The held-back clusters move to the start of the buffer, ahead of the next batch;
        // only on one disk, where the writer uses one slice written at once.
        std::vector<uint8_t> keep;
        std::vector<uint32_t> keepList;
        const uint32_t hold = filled - write;
        if (hold != 0) {
            keep.assign(current.buffer + uint64_t{write} * m.newBytes,
                        current.buffer + uint64_t{filled} * m.newBytes);
            keepList.assign(current.list + write, current.list + filled);
        }
        writer.Submit(write);
        held = hold;
        if (hold != 0) {
            BlockSlice& again = writer.Current();
            std::memcpy(again.buffer, keep.data(), keep.size());
            std::copy(keepList.begin(), keepList.end(), again.list);
        }
        if (last && hold == 0) {
            break;
        }
    }
    writer.Wait();
    d.writtenSectors += m.rewritten * recordSectors;
    // The holes inside in-place clusters still hold what the source had there.
    WriteZeroRuns();
}

}  // namespace resizer
