// The NTFS copy at the same or smaller clusters, its cluster remap: used clusters packed from the
// volume start, then the new $MFT bitmap, $LogFile and $Bitmap.
#include "file/filesys/ntfs/ntfs_format.h"
#include "resizer/base/error.h"
#include "resizer/ntfs/ntfs_errors.h"
#include "resizer/ntfs/ntfs_processor.h"

namespace resizer {

uint32_t NTFSProcessor::SecondStage(uint32_t packed) const {
    const NTFSProcessor& d = *destination;
    uint64_t p = packed;
    if (keepEnd != 0 && p >= d.keepStart) {
        if (p - d.keepStart < keepHoles) {
            // The n-th free block at or after the window's start, in destination clusters
            // (free blocks come in whole clusters).
            const uint64_t n = p - d.keepStart;
            const uint32_t k = clusterSplit;
            const uint32_t cluster =
                freeRemap.FindNth((keepStart + k - 1) / k, static_cast<uint32_t>(n / k),
                                  static_cast<uint32_t>(blockCount));
            if (cluster == Bitmap::kNone) {
                RaiseNtfsFault(NtfsFault::kInvalidBlockAfterRemap1);
            }
            const uint64_t at = uint64_t{cluster} * k + n % k;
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
        return uint64_t{clusterRemap.Count(from / clusterSplit, to / clusterSplit)} * clusterSplit +
               to % clusterSplit;
    };
    uint64_t result = 0;
    if (keepEnd == 0 || block < keepStart) {
        result = SecondStage(static_cast<uint32_t>(usedBelow(0, block)));
    } else if (block < keepEnd) {
        const uint64_t sector = uint64_t{block} * d.blockSize + start - d.start;
        result = sector / d.blockSize;
    } else {
        result = SecondStage(static_cast<uint32_t>(keepOffset + usedBelow(keepEnd, block)));
    }
    if (result >= d.blockCount) {
        RaiseNtfsFault(NtfsFault::kInvalidBlockAfterRemap2);
    }
    return static_cast<uint32_t>(result);
}

void NTFSProcessor::CheckRecordsContiguous(uint32_t first, uint32_t n) const {
    const NTFSProcessor& d = *destination;
    const uint64_t sectors = uint64_t{n} * recordSectors;
    const uint64_t clusters = (sectors + d.blockSize - 1) / d.blockSize;
    if (clusters < 2) {
        return;
    }
    const uint32_t base = RemapBlock(first * clusterSplit);
    for (uint64_t i = 1; i < clusters; ++i) {
        if (RemapBlock(static_cast<uint32_t>(first * clusterSplit + i * clusterMerge)) !=
            base + i) {
            throw FullCopyingRequired();
        }
    }
}

}  // namespace resizer
