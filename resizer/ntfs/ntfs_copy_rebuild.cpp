// The NTFS copy at the same or smaller clusters, the rebuild of a file whose runs no longer fit
// its records: extents re-cut, an attribute list made or patched, extension records allocated.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "file/filesys/ntfs/ntfs_format.h"
#include "resizer/base/error.h"
#include "resizer/ntfs/ntfs_copy_common.h"
#include "resizer/ntfs/ntfs_errors.h"
#include "resizer/ntfs/ntfs_processor.h"

namespace resizer {

namespace {

using ntfs::Get;
using ntfs::Put;
using ntfscopy::BitmapClusters;
namespace at = ntfs::attr;
namespace le = ntfs::listentry;

}  // namespace

using Node = NTFSProcessor::RebuiltAttribute;

namespace {

// Rounds up to a multiple of 8, the alignment of attribute records: 61 gives 64, and 64 stays 64.
uint32_t Round8(uint64_t n) {
    return static_cast<uint32_t>((n + 7) & ~uint64_t{7});
}

// A list entry is a 26-byte header and 2 bytes per name character, rounded up to 8; 33 is 26 + 7.
// Without a name it takes 32 bytes, with 4 characters 34 and so 40.
uint32_t ListEntryLength(uint32_t nameLength) {
    return (2 * nameLength + 33) & ~7u;
}

// Matches the extents of one stream: type and name are compared, VCN and instance are not.
bool SameAttribute(const uint8_t* a, const uint8_t* b) {
    return attribute::Type(a) == attribute::Type(b) &&
           NTFSProcessor::NameEquals(attribute::Name(a).data(), attribute::NameLength(a),
                                     attribute::Name(b).data(), attribute::NameLength(b));
}

// The extents of one non-resident attribute (in VCN order) re-cut so that each fits
// `capacity` bytes; an extent also ends at VCN `forced` (~0: nowhere).
std::vector<Node> SplitExtents(const std::vector<const uint8_t*>& extents, uint64_t clusterCount,
                               uint32_t capacity, uint64_t forced) {
    struct Run {
        uint32_t lcn;
        uint32_t length;
        // Set on a run after which the next one has to start a new extent.
        bool endsExtent;
    };
    // The extents must begin at VCN 0 and follow each other without a gap; the running `vcn` below
    // checks the rest of this rule.
    if (extents.empty() || attribute::LowestVcn(extents[0]) != 0) {
        RaiseNtfsFault(NtfsFault::kNothingToSplit);
    }
    std::vector<Run> runs;
    uint64_t vcn = 0;
    for (const uint8_t* a : extents) {
        if (attribute::LowestVcn(a) != vcn) {
            RaiseRunlistCorrupted();
        }
        RunlistReader reader(clusterCount, a);
        uint32_t lcn = 0;
        uint32_t length = 0;
        while (reader.Next(lcn, length)) {
            // A run across `forced` is cut there. At VCN 10 with 20 clusters and forced = 16, the
            // head takes 6 and the other 14 go on at lcn + 6. A sparse run has no position to
            // advance.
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
            // A run that happens to end exactly at `forced` closes its extent too, without a cut.
            runs.push_back({lcn, length, vcn == forced});
        }
        // The runs have to cover just the range the header states, neither less nor more.
        if (attribute::HighestVcn(a) + 1 != vcn) {
            RaiseRunlistCorrupted();
        }
    }
    // The first extent up to its mapping pairs, name included, is the template for the new ones.
    const uint8_t* head = extents[0];
    const uint32_t pairs = Get<uint16_t>(head, at::kPairsOffset);
    if (capacity <= pairs + 8) {
        throw NTFSProcessor::FullCopyingRequired();
    }
    // RebuildFile passes a capacity that is a multiple of 8, so rounding the finished record up to
    // 8 cannot push it past the limit.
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
        // A single run is the smallest piece there is; if it does not fit, cutting cannot help.
        if (encode(first, end) > limit) {
            throw NTFSProcessor::FullCopyingRequired();
        }
        while (!runs[end - 1].endsExtent && end < runs.size() && encode(first, end + 1) <= limit) {
            ++end;
        }
        // Encoded again, because the last try of the loop may have left the writer with one run
        // too many.
        const uint32_t bytes = encode(first, end);
        uint64_t clusters = 0;
        for (size_t i = first; i < end; ++i) {
            clusters += runs[i].length;
        }
        Node node;
        node.bytes.assign(Round8(uint64_t{pairs} + bytes), 0);
        std::memcpy(node.bytes.data(), head, pairs);
        std::memcpy(node.bytes.data() + pairs, writer.Data(), bytes);
        uint8_t* n = node.bytes.data();
        Put<uint32_t>(n, at::kLength, static_cast<uint32_t>(node.bytes.size()));
        // VCNs continue from extent to extent: a first one of 100 clusters gets 0 to 99, and the
        // next one starts at 100.
        Put<uint64_t>(n, at::kLowestVcn, vcn);
        Put<uint64_t>(n, at::kHighestVcn, vcn + clusters - 1);
        if (!nodes.empty()) {
            // Only the first extent holds the stream's sizes.
            Put<uint64_t>(n, at::kAllocatedSize, 0);
            Put<uint64_t>(n, at::kDataSize, 0);
            Put<uint64_t>(n, at::kInitializedSize, 0);
            // The field exists only when the pairs start behind it; otherwise the zeros would land
            // in the name or the pairs.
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

// Hands out one destination cluster and moves a cursor past it, so later calls do not return it
// again until SetAllocationWindows places the cursors anew. FullCopyingRequired means that both
// places have run out.
uint32_t NTFSProcessor::AllocateCluster() {
    const NTFSProcessor& d = *destination;
    // After the zone first, past the kept window (its clusters before allocNext hold blocks).
    for (uint64_t c = allocFrom; c < d.blockCount; ++c) {
        if (keepEnd != 0 && c >= d.keepStart && c < allocEnd) {
            // The loop's own step then lands on allocEnd, the first cluster past the window.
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
        // A window cluster is a hole when its sectors belong to an unused source cluster. With
        // d.start = 1000, start = 904, 8-sector blocks and c = 3 this is source block 15, which at
        // a split of 4 lies in cluster 3.
        const uint64_t c = allocNext++;
        const uint64_t block = (d.start + c * d.blockSize - start) / d.blockSize;
        if (!clusterBitmap.Test(static_cast<uint32_t>(block / clusterSplit))) {
            return static_cast<uint32_t>(c);
        }
    }
    throw FullCopyingRequired();
}

// Places the cursors AllocateCluster works with, and must run after the window and zoneStart are
// set. allocFrom is one past the last zone block. allocNext comes after the last hole that a moved
// block fills, or at the start of the window when keepHoles is 0.
void NTFSProcessor::SetAllocationWindows() {
    const NTFSProcessor& d = *destination;
    const uint64_t zone =
        uint64_t{MftBitmapClusters()} + d.logClusters + BitmapClusters(d.blockCount, d.blockSize);
    if (uint64_t{zoneStart} + zone > d.blockCount) {
        throw FullCopyingRequired();
    }
    allocNext = keepHoles != 0 ? SecondStage(keepHoles + d.keepStart - 1) + 1 : d.keepStart;
    allocEnd = d.keepEnd;
    allocFrom = SecondStage(static_cast<uint32_t>(zoneStart + zone - 1)) + 1;
}

// Makes a non-resident attribute list record out of a resident one. `list` is null when the old
// clusters are only given up; `old` is a non-resident list whose clusters are reused, or null. The
// result is empty without `list`. The cluster data stays zero here, and LayOutWithList fills it
// once the entries are known.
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
        // Bytes to sectors, then to clusters, rounded up both times: 5000 bytes are 10 sectors,
        // which take 2 clusters of 8.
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
    // m clusters come back and k are taken. With m = 3 and k = 2 nothing is allocated and one
    // cluster is left over; with m = 1 and k = 2 one more is allocated.
    d.freeBlocks = d.freeBlocks + m - k;
    while (block.clusters.size() < k) {
        block.clusters.push_back(AllocateCluster());
    }
    // After sorting, the k lowest clusters hold the list and the ones from firstFreed on are given
    // up. WriteChangedRecords relies on this split.
    std::sort(block.clusters.begin(), block.clusters.end());
    block.firstFreed = k;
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
    // Queued even without a list, with firstFreed at 0, so that the clusters given up remain
    // recorded.
    pendingClusters.push_back(std::move(block));
    return patched;
}

// A file being rebuilt: its base record, the room an attribute record has in one FILE record,
// the extents the update dropped, the records it holds (the base first) and its attributes.
struct NTFSProcessor::RebuildState {
    uint32_t number;
    FileRecord& base;
    uint32_t capacity = 0;
    uint32_t dropped = 0;
    // Index 0 is the base record; the slot of a node is an index into this vector.
    std::vector<ntfs::MftReference> references;
    std::vector<Node> chain;
    // The old list when it was non-resident, as the update rewrote it (destination clusters).
    std::vector<uint8_t> oldList;
};

// Returns the list entries and leaves the base record updated. A non-resident list has to be read
// before UpdateRecord, which turns its runs into destination clusters; a resident one is read
// after it.
std::vector<uint8_t> NTFSProcessor::ReadRebuiltList(RebuildState& r) {
    NTFSProcessor& d = *destination;
    std::vector<uint8_t> entries;
    if (!attribute::NonResident(r.base.FindAttr(ntfs::kAttributeList, 0, nullptr, 0))) {
        UpdateRecord(r.base, &r.dropped);
        AttributeList list(*this);
        list.Open(r.base);
        entries.assign(list.Entries(), list.Entries() + list.Length());
        return entries;
    }
    {
        // Read with the source's VCNs; the list is written anew, not rewritten.
        AttributeList list(*this);
        list.Open(r.base);
        entries.assign(list.Entries(), list.Entries() + list.Length());
        const uint32_t sectors = list.SectorsToRewrite();
        // This list is no longer one to rewrite, so its sectors leave both counters, stopping at 0
        // instead of wrapping.
        indexSectors[6] -= std::min(indexSectors[6], sectors);
        d.indexSectors[6] -= std::min(d.indexSectors[6], sectors);
    }
    UpdateRecord(r.base, &r.dropped);
    const uint8_t* again = r.base.FindAttr(ntfs::kAttributeList, 0, nullptr, 0);
    if (again == nullptr || !attribute::NonResident(again)) {
        RaiseNtfsFault(NtfsFault::kAttributeListLost);
    }
    r.oldList.assign(again, again + attribute::Length(again));
    for (uint32_t pos = 0; pos < entries.size();
         pos += Get<uint16_t>(entries.data(), pos + le::kLength)) {
        // To destination clusters: with a split of 4, VCN 10 becomes 40; with a merge of 4 it is
        // rounded up to 3.
        const uint64_t v = Get<uint64_t>(entries.data(), pos + le::kLowestVcn);
        Put<uint64_t>(entries.data(), pos + le::kLowestVcn,
                      clusterMerge > 1 ? (v + clusterMerge - 1) / clusterMerge : v * clusterSplit);
    }
    return entries;
}

// Returns the offset of each entry and gathers the distinct extension records they name. A named
// record must be marked used, and entries that name the same one must agree on its sequence
// number.
std::vector<uint32_t> NTFSProcessor::CollectListedRecords(RebuildState& r,
                                                          const std::vector<uint8_t>& entries) {
    std::vector<uint32_t> positions;
    for (uint32_t pos = 0; pos < entries.size();
         pos += Get<uint16_t>(entries.data(), pos + le::kLength)) {
        positions.push_back(pos);
        const auto named = ntfs::MftReference::Load(entries.data() + pos + le::kReference);
        if (named.low == r.number) {
            continue;
        }
        if (!recordBitmap.Test(named.low)) {
            RaiseInvalidFileReference();
        }
        auto known = std::find_if(r.references.begin(), r.references.end(),
                                  [&](const auto& x) { return x.low == named.low; });
        if (known == r.references.end()) {
            r.references.push_back(named);
        } else if (known->sequence != named.sequence) {
            RaiseInvalidFileReference();
        }
    }
    // The base stays at index 0. The highest extension is then the last element, which
    // ForcedMftExtentEnd depends on.
    std::sort(r.references.begin() + 1, r.references.end(),
              [](const auto& a, const auto& b) { return a.low < b.low; });
    return positions;
}

// Fills the chain in list order although the records are read one by one: entry i owns place i. An
// entry without its attribute must be one that UpdateRecord dropped, and the totals have to agree,
// so a missing attribute does not pass unnoticed.
void NTFSProcessor::CollectListedAttributes(RebuildState& r, const std::vector<uint8_t>& entries,
                                            const std::vector<uint32_t>& positions) {
    namespace rec = ntfs::record;
    r.chain.resize(positions.size());
    uint32_t placeholders = 0;
    for (ntfs::MftReference& reference : r.references) {
        // The record will be written whole from a pending image, so WriteChangedRecords must not
        // update it as an ordinary changed record.
        dirtyRecords.Set(reference.low, false);
        FileRecord extension(*this, true);
        FileRecord* holder = &r.base;
        if (reference.low != r.number) {
            extension.Read(reference.low);
            extension.CheckReference(reference);
            const ntfs::MftReference owner = extension.BaseRecord();
            if (owner.low != r.number || owner.sequence != r.references[0].sequence) {
                RaiseInvalidFileReference();
            }
            uint32_t drops = 0;
            UpdateRecord(extension, &drops);
            r.dropped += drops;
            holder = &extension;
        }
        uint32_t attributes = 0;
        for (uint8_t* a = holder->Atributes(); attribute::Type(a) != rec::kEndMarker;
             a = FileRecord::NextAttr(a)) {
            // The list has no entry for itself, so it is left out of the number compared with
            // `found`.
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
                ++placeholders;
                continue;
            }
            r.chain[i].bytes.assign(a, a + attribute::Length(a));
            ++found;
        }
        if (found != attributes) {
            RaiseAttributeListCorrupted();
        }
        if (reference.low != r.number && reference.low >= 16) {
            // The extension is written anew: a new sequence number.
            reference.sequence = static_cast<uint16_t>(reference.sequence + 1);
            // 0 is skipped when the number wraps: after 0xFFFF comes 1.
            if (reference.sequence == 0) {
                reference.sequence = 1;
            }
        }
    }
    if (placeholders != r.dropped) {
        RaiseAttributeListCorrupted();
    }
    // Places of dropped extents are still empty and go now, once they have been counted.
    std::erase_if(r.chain, [](const Node& node) { return node.bytes.empty(); });
}

// The VCN where the first $DATA extent of the $MFT has to end, or ~0 for another file. An
// extension record can be found only through runs that are already known, so the runs leading to
// it must be in the base record. If the $MFT has no extension yet, record 15 is lined up as one.
uint64_t NTFSProcessor::ForcedMftExtentEnd(RebuildState& r) {
    if (r.number != ntfs::kMftRecord) {
        return ~uint64_t{0};
    }
    if (r.references.size() == 1) {
        FileRecord reserved(*this);
        reserved.Read(15);
        if (!reserved.InUse()) {
            RaiseNtfsFault(NtfsFault::kRecord15Free);
        }
        if (NeedsRewrite(reserved)) {
            throw FullCopyingRequired();
        }
        dirtyRecords.Set(15, false);
        r.references.push_back({15, 0, reserved.Sequence()});
    }
    const bool plain = std::any_of(r.chain.begin(), r.chain.end(), [](const Node& node) {
        const uint8_t* a = node.bytes.data();
        return attribute::Type(a) == ntfs::kData && attribute::NameLength(a) == 0 &&
               attribute::NonResident(a) && attribute::LowestVcn(a) == 0;
    });
    if (!plain) {
        RaiseNtfsFault(NtfsFault::kStrangeMftData);
    }
    const uint32_t clusterSectors = destination->blockSize;
    // With s = 15, 2-sector records and 8-sector clusters, 32 sectors must be mapped and the
    // extent ends at VCN 4. With s = 24 the 50 sectors round up to 7 clusters.
    const uint64_t s = std::max<uint64_t>(15, r.references.back().low);
    return ((s + 1) * recordSectors + clusterSectors - 1) / clusterSectors;
}

// Replaces the extents of each non-resident stream by new ones cut to r.capacity, put where its
// first extent stood. Only the unnamed $DATA of the $MFT gets the forced end.
void NTFSProcessor::RecutExtents(RebuildState& r, uint64_t forced) {
    std::vector<Node>& chain = r.chain;
    for (size_t i = 0; i < chain.size(); ++i) {
        const uint8_t* a = chain[i].bytes.data();
        if (!attribute::NonResident(a)) {
            continue;
        }
        // The search starts at i, because streams before it are done; i itself is therefore the
        // lowest member.
        std::vector<size_t> members;
        for (size_t j = i; j < chain.size(); ++j) {
            const uint8_t* b = chain[j].bytes.data();
            if (attribute::NonResident(b) && SameAttribute(a, b)) {
                members.push_back(j);
            }
        }
        // SplitExtents needs VCN order, while the indexes are wanted in chain order again for
        // erasing.
        std::sort(members.begin(), members.end(), [&](size_t x, size_t y) {
            return attribute::LowestVcn(chain[x].bytes.data()) <
                   attribute::LowestVcn(chain[y].bytes.data());
        });
        std::vector<const uint8_t*> extents;
        extents.reserve(members.size());
        for (const size_t j : members) {
            extents.push_back(chain[j].bytes.data());
        }
        const bool mftData = r.number == ntfs::kMftRecord && attribute::Type(a) == ntfs::kData &&
                             attribute::NameLength(a) == 0;
        std::vector<Node> split = SplitExtents(extents, destination->blockCount, r.capacity,
                                               mftData ? forced : ~uint64_t{0});
        std::sort(members.begin(), members.end());
        // Erased from the highest index down, so that the remaining indexes stay valid. `a` and
        // `extents` point into these nodes and must not be used any more; the new nodes hold
        // copies of the bytes.
        for (auto j = members.rbegin(); j != members.rend(); ++j) {
            chain.erase(chain.begin() + static_cast<std::ptrdiff_t>(*j));
        }
        const size_t count = split.size();
        chain.insert(chain.begin() + static_cast<std::ptrdiff_t>(i),
                     std::make_move_iterator(split.begin()), std::make_move_iterator(split.end()));
        // Together with the loop's step this passes the new extents, which would otherwise be cut
        // again.
        i += count - 1;
    }
}

// Returns the number of records the file needs. Afterwards each node has its final slot and
// instance, which WriteRebuiltRecords relies on.
size_t NTFSProcessor::PlaceRebuiltChain(RebuildState& r) {
    uint64_t total = 0;
    for (const Node& node : r.chain) {
        total += node.bytes.size();
    }
    if (total > r.capacity) {
        return LayOutWithList(r.number, r.chain, r.references, r.capacity, r.oldList);
    }
    // One record holds it all: no list any more.
    if (!r.oldList.empty()) {
        MakeAttrlistPatch(nullptr, &r.oldList);
    }
    uint16_t instance = 0;
    for (Node& node : r.chain) {
        node.slot = 0;
        Put<uint16_t>(node.bytes.data(), at::kInstance, instance++);
    }
    return 1;
}

// Rebuilds the file whose base record is `number`. The results go to pendingRecords and
// pendingClusters, which WriteChangedRecords writes after the move. FullCopyingRequired can leave
// from several steps with bitmaps and counters already changed; TryKeptWindow puts them back from
// its saved copies.
void NTFSProcessor::RebuildFile(uint32_t number) {
    namespace rec = ntfs::record;
    FileRecord base(*this, true);
    base.Read(number);
    if (base.BaseRecord().low != number) {
        RaiseInvalidFileReference();
    }
    const uint32_t recordBytes = recordSectors * 512;
    // The room for attributes starts here. With 1024-byte records and the first attribute at 56,
    // capacity is 1024 - 56 - 8 = 960, where the 8 bytes leave space for the end marker.
    const uint32_t firstAttribute = Get<uint16_t>(base.Header(), rec::kFirstAttribute);
    RebuildState r{
        number, base, (recordBytes - firstAttribute - 8) & ~7u, 0, {{number, 0, base.Sequence()}},
        {},     {}};
    if (base.FindAttr(ntfs::kAttributeList, 0, nullptr, 0) == nullptr) {
        dirtyRecords.Set(number, false);
        UpdateRecord(base, &r.dropped);
        for (uint8_t* a = base.Atributes(); attribute::Type(a) != rec::kEndMarker;
             a = FileRecord::NextAttr(a)) {
            r.chain.push_back({std::vector<uint8_t>(a, a + attribute::Length(a)), 0});
        }
    } else {
        const std::vector<uint8_t> entries = ReadRebuiltList(r);
        const std::vector<uint32_t> positions = CollectListedRecords(r, entries);
        CollectListedAttributes(r, entries, positions);
    }
    // Taken before ForcedMftExtentEnd may add record 15. If everything then fits one record,
    // record 15 is not mistaken for an extension to be freed.
    const size_t existing = r.references.size();
    // The $MFT's first $DATA extent must map every record up to its extension records.
    const uint64_t forced = ForcedMftExtentEnd(r);
    // Every non-resident attribute re-cut to fit one record per extent.
    RecutExtents(r, forced);
    const size_t used = PlaceRebuiltChain(r);
    WriteRebuiltRecords(base, r.references, used, existing, r.chain);
}

// Spreads the chain over several records and builds the list from the result. The layout is tried
// with the list inside the base record first; if the base overflows, the list goes to clusters and
// the layout is repeated once. Returns the number of records used.
size_t NTFSProcessor::LayOutWithList(uint32_t number, std::vector<Node>& chain,
                                     std::vector<ntfs::MftReference>& references, uint32_t capacity,
                                     const std::vector<uint8_t>& oldList) {
    // The list: one entry per other attribute record, after the ones of lower type.
    uint32_t entriesBytes = 0;
    size_t listAt = 0;
    for (size_t i = 0; i < chain.size(); ++i) {
        const uint8_t* a = chain[i].bytes.data();
        if (attribute::Type(a) < ntfs::kAttributeList) {
            listAt = i + 1;
        }
        entriesBytes += ListEntryLength(attribute::NameLength(a));
    }
    // The value stays zero for now: its size is fixed, but the entries need slots, references and
    // instances that come later.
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
    for (;;) {
        fill.assign(1, 0);
        bool overflow = false;
        bool mftFirst = number == ntfs::kMftRecord;
        for (Node& node : chain) {
            const uint8_t* a = node.bytes.data();
            const auto bytes = static_cast<uint32_t>(node.bytes.size());
            // Nodes bound to the base: those up to the list's type, and for the $MFT the extent at
            // VCN 0 that leads to its other records.
            const bool first =
                attribute::Type(a) <= ntfs::kAttributeList ||
                (mftFirst && attribute::Type(a) == ntfs::kData && attribute::NameLength(a) == 0 &&
                 attribute::NonResident(a) && attribute::LowestVcn(a) == 0);
            if (first) {
                node.slot = 0;
                fill[0] += bytes;
                overflow = overflow || fill[0] > capacity;
                continue;
            }
            uint32_t slot = 0;
            // First fit from the base on, so a small attribute can still go into an earlier record
            // that a larger one passed by.
            while (slot < fill.size() && fill[slot] + bytes > capacity) {
                ++slot;
            }
            if (slot == fill.size()) {
                fill.push_back(0);
            }
            node.slot = slot;
            fill[slot] += bytes;
        }
        // With capacity 960, one 96-byte attribute and 30 unnamed list entries, the base needs 96
        // + 24 + 30 * 32 = 1080 bytes and overflows.
        if (!overflow) {
            break;
        }
        if (patched) {
            RaiseNtfsFault(NtfsFault::kListRunlistOverflowed);
        }
        // The list leaves the base record for clusters of its own.
        Node& node = chain[listAt];
        node.bytes = MakeAttrlistPatch(&node.bytes, oldList.empty() ? nullptr : &oldList);
        // MakeAttrlistPatch has just queued its block as the last one; the entries are copied into
        // it at the end.
        patchBlock = pendingClusters.size() - 1;
        patched = true;
    }
    // The new list fits into the base record, so the clusters of the old one are given up.
    if (!oldList.empty() && !patched) {
        MakeAttrlistPatch(nullptr, &oldList);
    }
    if (number == ntfs::kMftRecord && fill.size() > references.size()) {
        // The $MFT's extensions must lie inside the records its first extent maps.
        RaiseNtfsFault(NtfsFault::kSplitMftDataFailed);
    }
    // Missing extensions come from free records between 24 and recordCount; the search does not
    // enlarge the $MFT.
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
        // One more than the free record had; it is 1 after a wrap, and also for a record without
        // the magic, where counting starts from 0.
        sequence = static_cast<uint16_t>(sequence + 1);
        references.push_back({free, 0, sequence == 0 ? uint16_t{1} : sequence});
        // Marked at once, so that the rebuild of another file does not take the same record.
        recordBitmap.Set(free, true);
    }
    // Slots are indexes into `references`, so the order has to be final before entries store a
    // reference. Sorting does not disturb the layout, because the extension slots are
    // interchangeable until then.
    std::sort(references.begin() + 1, references.end(),
              [](const auto& a, const auto& b) { return a.low < b.low; });
    // Entries in chain order, with each record's instances counted from 0.
    std::vector<uint8_t> entries(entriesBytes, 0);
    std::vector<uint16_t> next(references.size(), 0);
    uint32_t pos = 0;
    for (size_t i = 0; i < chain.size(); ++i) {
        uint8_t* a = chain[i].bytes.data();
        const uint16_t instance = next[chain[i].slot]++;
        Put<uint16_t>(a, at::kInstance, instance);
        // The list attribute takes an instance number in the base like the others, but has no
        // entry.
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
        // An entry at VCN 0 reads the same at any cluster size, so the list's sectors are counted
        // only when some extent starts later.
        const bool later = std::any_of(chain.begin(), chain.end(), [](const Node& node) {
            return attribute::LowestVcn(node.bytes.data()) != 0;
        });
        if (later) {
            destination->indexSectors[6] += (entriesBytes + 511) / 512;
        }
    } else {
        std::memcpy(chain[listAt].bytes.data() + at::kResidentHeader, entries.data(),
                    entries.size());
    }
    return fill.size();
}

// Turns slots into FILE record images and queues them. Slots below `used` receive their nodes;
// slots from `used` up to `existing` were extensions and become free records. When `used` is the
// larger one, the additional slots are the records LayOutWithList allocated.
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
            // Records below 16 stay marked used even when they are emptied.
            if (references[slot].low >= 16) {
                recordBitmap.Set(references[slot].low, false);
            }
        } else {
            // An extension points back to the base and has no link count of its own. Its flags are
            // replaced as a whole, leaving just the one for a record in use.
            if (slot > 0) {
                Put<uint16_t>(h, rec::kLinkCount, 0);
                Put<uint16_t>(h, rec::kFlags, rec::kInUse);
                references[0].Store(h + rec::kBaseReference);
            }
            uint16_t instances = 0;
            for (const Node& node : chain) {
                if (node.slot != slot) {
                    continue;
                }
                end = out.InsertAttr(end, static_cast<uint32_t>(node.bytes.size()));
                std::memcpy(end, node.bytes.data(), node.bytes.size());
                end += node.bytes.size();
                instances = std::max<uint16_t>(
                    instances,
                    static_cast<uint16_t>(Get<uint16_t>(node.bytes.data(), at::kInstance) + 1));
            }
            // One above the highest instance in this record: instances 0 to 4 give 5, and a record
            // without nodes would give 0.
            Put<uint16_t>(h, rec::kNextAttributeId, instances);
        }
        // Kept as an image, because the record's place in the destination is not written until the
        // blocks have moved.
        PendingRecord pending{references[slot].low, SectorBuffer(recordBytes, 512)};
        out.Save(pending.image.Data());
        pendingRecords.push_back(std::move(pending));
    }
}

}  // namespace resizer
