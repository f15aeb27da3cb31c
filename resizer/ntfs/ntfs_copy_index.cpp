// The NTFS copy at the same or smaller clusters, its index conversion: index blocks re-cut for
// the new cluster size when it changes.
#include <algorithm>
#include <cstring>
#include <string>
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
using ntfscopy::IndexUnit;
namespace ih = ntfs::indexheader;
namespace ie = ntfs::indexentry;

}  // namespace

// Renumbers the blocks of a directory or other index when the unit that counts them changes with
// the cluster size. Each used block is read from the destination, checked against the old unit,
// given its new number and new child numbers, and written back to the same place. The data must
// therefore already be on the destination, and the attribute list must hold runs in destination
// clusters. Blocks keep their size and order; only the numbers that name them change.
void NTFSProcessor::ConvertIndex(uint8_t* a, AttributeList& list) {
    namespace ir = ntfs::indexroot;
    NTFSProcessor& d = *destination;
    d.CheckIndexRootOf(a, nullptr);
    const uint8_t* value = attribute::Value(a);
    if ((Get<uint32_t>(value + ir::kHeader, ih::kFlags) & ih::kHasChildren) == 0) {
        return;
    }
    // The new unit is read from the root, while the old one is worked out from the source's
    // cluster size. A 4096-byte block has unit 1 at 8 sectors per cluster and unit 2 at 4.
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
    // The cluster of the last sector must lie inside the runs, so no lookup below goes past their
    // end.
    if ((total / 512 - 1) / d.blockSize >= runs.EndVcn()) {
        RaiseNtfsFault(NtfsFault::kIndexCorrupted3);
    }
    const uint64_t n = total / blockBytes;
    // A lone block is number 0, which is 0 in either unit.
    if (n == 1) {
        return;
    }
    Bitmap used;
    LoadBitmap(used, static_cast<uint32_t>(n), true, list, ntfs::kBitmap, name.data(), nameLength,
               kIndexCorruptedRecord);
    const uint32_t sectors = blockBytes / 512;
    // k is 0 when a block is smaller than a cluster, and 1 when they are equal.
    const uint32_t k = sectors / d.blockSize;
    SectorBuffer buffer(blockBytes, d.sectorSize);
    std::vector<uint32_t> clusters(std::max<uint32_t>(k, 1));
    for (uint32_t i = used.FindSet(0); i != Bitmap::kNone && i < n; i = used.FindSet(i + 1)) {
        uint32_t lcn = 0;
        uint32_t rest = 0;
        uint64_t sector = 0;
        if (k < 2) {
            // The block lies within one cluster, so one lookup is enough. With 8-sector blocks and
            // 16-sector clusters, block 3 starts at sector 24: cluster 1, offset 8.
            const uint64_t vcnSector = uint64_t{i} * sectors;
            runs.Lookup(static_cast<uint32_t>(vcnSector / d.blockSize), lcn, rest);
            if (lcn == kSparseLcn) {
                RaiseNtfsFault(NtfsFault::kIndexCorrupted3);
            }
            sector = d.ClusterSector(lcn) + vcnSector % d.blockSize;
            d.Read(sector, sectors, buffer.Data());
        } else {
            // The block spans several clusters that need not be adjacent, so each is looked up by
            // itself.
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
        // The first-entry offset counts from the node header at 0x18, hence the 24: entries must
        // not overlap the update sequence array. Unprotecting comes last because it alters the
        // buffer.
        if (Get<uint32_t>(block, 0) != 0x58444E49 ||  // "INDX"
            Get<uint64_t>(block, 0x10) != uint64_t{i} * oldUnit ||
            Get<uint32_t>(block, 0x18 + ih::kFirstEntry) + 24 < usaOffset + 2 * usaCount ||
            !ntfs::TryUnprotectUpdateSequence(block, sectors * ntfs::kStride, 40)) {
            RaiseNtfsFault(NtfsFault::kIndexCorrupted4);
        }
        uint8_t* node = block + 0x18;
        const uint32_t children = d.CheckIndexNode(node, blockBytes - 0x18, oldUnit);
        // Block 0 keeps its number, and without children it holds nothing else to convert.
        if (i == 0 && children == 0) {
            continue;
        }
        Put<uint64_t>(block, 0x10, uint64_t{i} * newUnit);
        if (children != 0) {
            const uint32_t length = Get<uint32_t>(node, ih::kLength);
            for (uint32_t pos = Get<uint32_t>(node, ih::kFirstEntry); pos + 16 <= length;) {
                uint8_t* e = node + pos;
                const uint32_t entryLength = Get<uint16_t>(e, ie::kLength);
                // The child's number fills the last 8 bytes of an entry. Going from unit 1 to 2,
                // child 3 becomes 6; a child the bitmap marks free is refused.
                const uint64_t child = Get<uint64_t>(e, entryLength - 8);
                if (!used.Test(static_cast<uint32_t>(child / oldUnit))) {
                    RaiseNtfsFault(NtfsFault::kIndexCorrupted5);
                }
                Put<uint64_t>(e, entryLength - 8, child / oldUnit * newUnit);
                // The end entry has a child too, so the test follows the update.
                if ((Get<uint32_t>(e, ie::kFlags) & ie::kLast) != 0) {
                    break;
                }
                pos += entryLength;
            }
        }
        // The sector ends restored for editing must be protected again before the write, or later
        // readers would reject the block.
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

}  // namespace resizer
