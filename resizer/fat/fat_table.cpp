// Loading the FAT into the chain model: the copies read and compared, the entries of each kind
// decoded, the successors translated into compacted indexes, and what the directory scan left
// unreached released or counted.
#include <algorithm>
#include <cstring>

#include "common/util/little_endian.h"
#include "resizer/base/error.h"
#include "resizer/fat/fat_errors.h"
#include "resizer/fat/fat_processor.h"

namespace resizer {
namespace {

constinit ErrorRecord kDifferentCopiesRecord =
    MakeRecord(kInternalErrorCode, 0x82DB9339B7FA0100ull, "Internal error: different FAT copies");

// A further FAT copy does not match the first; caught inside LoadFAT.
class DifferentFATCopies : public Error {
public:
    DifferentFATCopies() noexcept : Error(kDifferentCopiesRecord) {}
};

// 126 sectors hold a whole number of 12-bit and 16-bit entries, 127 of 32-bit entries.
constexpr uint32_t kPiece16 = 126;
constexpr uint32_t kPiece32 = 127;

}  // namespace

// Works in two modes. While usedRankBuilt is false it records each nonzero entry; afterwards it
// compares instead. Entries must arrive in ascending cluster order, since fatValueCount doubles as
// the compacted index. A value outside the cluster range, such as 1, still takes a slot but is
// stored as kFree.
void FATProcessor::SetFATEntry(uint32_t cluster, uint32_t value) {
    int64_t translated = kFree;
    if (value >= 2 && value <= blockCount + 1) {
        translated = int64_t{value} - 2;
    } else if (value == 0x0FFFFFF7) {
        translated = kBad;
    } else if (value >= 0x0FFFFFF8 && value <= 0x0FFFFFFF) {
        translated = kEndOfChain;
    }
    const uint32_t index = cluster - 2;
    if (!usedRankBuilt) {
        usedClusters.Set(index, true);
        fatValues.Put(fatValueCount++, translated);
        return;
    }
    // The order matters: Compacted and fatValues are consulted only for a used cluster and a count
    // in range. An entry missing from this copy puts the next one out of step. The translated
    // values are compared, so 0x0FFFFFF8 and 0x0FFFFFFF match as ends.
    if (!usedClusters.Test(index) || fatValueCount >= usedCount ||
        Compacted(index) != fatValueCount || fatValues.Get(fatValueCount) != translated) {
        throw DifferentFATCopies();
    }
    ++fatValueCount;
}

void FATProcessor::ReadFATEntries(uint32_t copy, uint32_t bits) {
    const uint32_t piece = bits == 32 ? kPiece32 : kPiece16;
    // For 12 bits this is 64512 * 8 / 12 = 43008, an even number, so the parity of an entry within
    // its piece equals its parity in the whole FAT.
    const uint64_t perPiece = uint64_t{piece} * 512 * 8 / bits;
    const uint64_t sectors = GetFATSectorCount();
    const uint64_t first = reservedSectors + uint64_t{copy} * fatSectors;
    SectorBuffer buffer(uint64_t{piece} * 512, sectorSize);
    const uint8_t* bytes = buffer.Data();
    const uint64_t last = blockCount + 1;
    uint64_t entry = 0;
    for (uint64_t done = 0; done < sectors; done += piece, entry += perPiece) {
        const uint64_t n = std::min<uint64_t>(piece, sectors - done);
        Read(first + done, n, buffer.Data());
        if (done == 0) {
            // Entries 0 and 1 hold the media byte and all ones.
            const uint32_t e0 = little_endian::GetLe32(bytes);
            // A mismatch in these two entries only sets a flag; the cluster entries are still
            // loaded.
            const uint32_t e1 = little_endian::GetLe32(bytes + 4);
            const bool media =
                bits == 12   ? bytes[0] >= 0xF0 && bytes[1] == 0xFF && bytes[2] == 0xFF
                : bits == 16 ? (e0 & 0xFFFF) >= 0xFFF0 && (e0 >> 16) == 0xFFFF
                             : (e0 & 0x0FFFFFF0) == 0x0FFFFFF0 && (e1 & 0x0FFFFFFF) == 0x0FFFFFFF;
            if (!media) {
                flags |= 1;
            }
        }
        // Stops after entry blockCount + 1, so whatever fills the rest of the last sector is
        // ignored.
        const uint64_t end = std::min<uint64_t>(entry + perPiece, last + 1);
        for (uint64_t i = std::max<uint64_t>(entry, 2); i < end; ++i) {
            const uint64_t local = i - entry;
            uint32_t value;
            if (bits == 12) {
                // Two entries share three bytes: entry 2 starts at byte 3 and takes the low 12
                // bits, entry 3 starts at byte 4 and takes the high 12.
                const uint16_t word = little_endian::GetLe16(bytes + local * 3 / 2);
                value = (local & 1) != 0 ? word >> 4 : word & 0x0FFF;
                // End, bad and reserved values widened to the 28-bit range.
                value |= value >= 0xFF7 ? 0x0FFFF000 : 0;
            } else if (bits == 16) {
                // 0xFFF8 is widened to 0x0FFFFFF8, so SetFATEntry needs just one set of limits for
                // all widths.
                value = little_endian::GetLe16(bytes + local * 2);
                value |= value >= 0xFFF7 ? 0x0FFF0000 : 0;
            } else {
                // The top four bits are not part of the link, so copies that differ only there
                // compare as equal.
                value = little_endian::GetLe32(bytes + local * 4) & 0x0FFFFFFF;
            }
            // Free entries are never passed on, which keeps the arrays as long as the used
            // clusters, not the volume.
            if (value != 0) {
                SetFATEntry(static_cast<uint32_t>(i), value);
            }
        }
    }
}

void FAT16Processor::ReadFATCopy(uint32_t copy) {
    ReadFATEntries(copy, IsFat12() ? 12 : 16);
}

void FAT32Processor::ReadFATCopy(uint32_t copy) {
    ReadFATEntries(copy, 32);
}

// Rounds up, counting the two leading entries. 4085 clusters at 12 bits need 4087 * 3 / 1024, or
// 12 sectors; 4086 clusters at 16 bits need 16.
uint64_t FAT16Processor::GetFATSectorCount(uint64_t clusters) const {
    if (clusters <= 4085) {
        return ((clusters + 2) * 3 + 1023) / 1024;
    }
    return ((clusters + 2) * 2 + 511) / 512;
}

uint64_t FAT32Processor::GetFATSectorCount(uint64_t clusters) const {
    return (clusters + 2 + 127) / 128;
}

// Returns a zero-based cluster. Zero in the entry means the fixed root for a directory and -1, no
// chain, for a file; a number outside the volume gives -3.
int64_t FAT16Processor::GetEntryFirstCluster(const uint8_t* entry) const {
    const uint32_t cluster = little_endian::GetLe16(entry + 26);
    if (cluster == 0) {
        return (entry[11] & 0x10) != 0 ? kFixedRoot : -1;
    }
    if (cluster >= 2 && cluster <= blockCount + 1) {
        return int64_t{cluster} - 2;
    }
    return -3;
}

// The high half of the number lies at offset 20. A directory entry holding zero refers to the
// root, which here is an ordinary cluster chain.
int64_t FAT32Processor::GetEntryFirstCluster(const uint8_t* entry) const {
    const uint32_t cluster =
        little_endian::GetLe16(entry + 26) | uint32_t{little_endian::GetLe16(entry + 20)} << 16;
    if (cluster == 0) {
        return (entry[11] & 0x10) != 0 ? int64_t{rootCluster} : -1;
    }
    if (cluster >= 2 && cluster <= blockCount + 1) {
        return int64_t{cluster} - 2;
    }
    return -3;
}

// Takes the chains from the active copy alone; the other copies are only compared with it.
// skipCompare leaves that comparison out.
void FATProcessor::LoadFAT(bool skipCompare) {
    const auto clusters = static_cast<uint32_t>(blockCount);
    usedRankBuilt = false;
    usedClusters.Resize(clusters);
    fatValues.Resize(clusters, clusters - 1);
    fatValueCount = 0;
    ReadFATCopy(activeFat);

    // From here SetFATEntry compares instead of recording, and Compacted can be used. Both need
    // the complete bitmap of the active copy.
    usedRank.Build(usedClusters);
    usedRankBuilt = true;
    usedCount = fatValueCount;
    freeBlocks = clusters - usedCount;
    if (rootCluster >= 0) {
        rootIndex = Compacted(static_cast<uint32_t>(rootCluster));
    }

    // Must run before the translation below, because fatValues still holds full cluster indexes
    // and is released afterwards.
    if (!skipCompare && mirrorFats != 0) {
        try {
            for (uint32_t copy = 0; copy < fatCount; ++copy) {
                if (copy == activeFat) {
                    continue;
                }
                fatValueCount = 0;
                ReadFATCopy(copy);
                // Catches a copy that lacks entries at its end, where no later entry would reveal
                // the gap.
                if (fatValueCount != usedCount) {
                    throw DifferentFATCopies();
                }
            }
        } catch (const DifferentFATCopies&) {
            // The first difference ends the comparison of all copies; loading continues with the
            // active one.
            flags |= 2;
        }
    }

    // Values are stored with 3 added so that the negative markers fit. The largest link, usedCount
    // - 1, becomes usedCount + 2.
    nextCluster.Resize(usedCount, usedCount + 2);
    for (uint32_t i = 0; i < usedCount; ++i) {
        int64_t value = fatValues.Get(i);
        if (value >= 0) {
            // With clusters 0, 1 and 5 in use, a link to 5 becomes compacted index 2 and is stored
            // as 5. A link to a free cluster becomes kFree.
            const auto cluster = static_cast<uint32_t>(value);
            value = usedClusters.Test(cluster) ? int64_t{Compacted(cluster)} : kFree;
        }
        nextCluster.Put(i, static_cast<uint32_t>(value + 3));
    }
    fatValues.Release();

    directoryCount = 0;
    for (uint32_t& element : clustersNeeded) {
        element = 0;
    }
    visited.Resize(usedCount);
    uint64_t runStart = 0;
    uint64_t runLength = 0;
    auto flushRun = [&] {
        if (runLength != 0) {
            Read(ClusterSector(static_cast<uint32_t>(runStart)), runLength * blockSize, nullptr);
        }
        runLength = 0;
    };
    for (uint32_t i = 0; i < usedCount; ++i) {
        if (Next(i) != kBad) {
            continue;
        }
        // Marked as reached so that the passes after the directory scan do not take bad clusters
        // for lost ones.
        visited.Set(i, true);
        ++badBlocks;
        if (scanMode == 2) {
            const uint32_t cluster = ClusterOf(i);
            // Adjacent bad clusters are joined: 7, 8 and 9 lead to one Read of 3 * blockSize
            // sectors.
            if (runLength == 0 || runStart + runLength != cluster) {
                flushRun();
                runStart = cluster;
            }
            ++runLength;
        }
    }
    // The last run has no successor to trigger its flush; with no run pending this does nothing.
    flushRun();

    if (scanMode == 1) {
        if (blockSize == 1) {
            directorySizeMarks.Resize(usedCount);
        } else {
            clusterFill.Resize(usedCount, blockSize - 1);
        }
        directoryClusters.Resize(usedCount);
    }

    ScanDirectoryTree();

    if (scanMode != 0) {
        for (uint32_t i = 0; i < usedCount; ++i) {
            if (!visited.Test(i)) {
                // The cluster keeps its bit in usedClusters, so the compacted indexes of all
                // others stay valid. GetBitmap drops it later.
                nextCluster.Put(i, 0);  // -3
                flags |= 1;
            }
        }
        visited.Resize(0);
        return;
    }
    // Lost chains count as files of their length.
    chainHeads.Resize(usedCount);
    // Every cluster starts as a head; those already reached and those that another unreached
    // cluster links to are then struck out.
    chainHeads.SetRange(0, usedCount, true);
    for (uint32_t i = 0; i < usedCount; ++i) {
        if (visited.Test(i)) {
            chainHeads.Set(i, false);
            continue;
        }
        const int64_t next = Next(i);
        if (next >= 0) {
            chainHeads.Set(static_cast<uint32_t>(next), false);
        }
    }
    const uint64_t longest = LongestChain();
    for (uint32_t head = chainHeads.FindSet(0); head != Bitmap::kNone;
         head = chainHeads.FindSet(head + 1)) {
        int64_t cluster = head;
        // Chains longer than the limit are stored in parts: with longest 4, ten clusters give 4, 4
        // and 2. The visited test also ends the walk where a chain loops or joins one already
        // counted.
        while (cluster >= 0 && !visited.Test(static_cast<uint32_t>(cluster))) {
            const int64_t first = cluster;
            uint64_t length = 0;
            while (cluster >= 0 && !visited.Test(static_cast<uint32_t>(cluster)) &&
                   length < longest) {
                visited.Set(static_cast<uint32_t>(cluster), true);
                ++length;
                cluster = Next(static_cast<uint32_t>(cluster));
            }
            StoreFileSize(ClusterOf(static_cast<uint32_t>(first)), length * ClusterBytes(), false);
        }
    }
    chainHeads.Resize(0);
    visited.Resize(0);
}

// Hands the bitmap over by swapping, without the free and bad clusters. The rank is dropped first
// because it would no longer match the changed bits.
void FATProcessor::GetBitmap(Bitmap& bitmap) {
    usedRankBuilt = false;
    usedRank = CountedBitmap();
    uint32_t compacted = 0;
    for (uint32_t cluster = usedClusters.FindSet(0); cluster != Bitmap::kNone;
         cluster = usedClusters.FindSet(cluster + 1)) {
        const int64_t next = compacted < nextCluster.Count() ? Next(compacted) : kFree;
        if (next == kFree || next == kBad) {
            usedClusters.Set(cluster, false);
        }
        // Advances for cleared clusters too, since nextCluster is still indexed by the numbering
        // from before the clearing.
        ++compacted;
    }
    usedClusters.Swap(bitmap);
}

}  // namespace resizer
