// The NTFS copy at the same or smaller clusters, its system areas: the boot sectors, the MFT
// mirror and the rebuilt $MFT bitmap, $LogFile and $Bitmap of the new zone.
#include <algorithm>
#include <cstring>
#include <vector>

#include "file/filesys/ntfs/ntfs_format.h"
#include "resizer/ntfs/ntfs_copy_common.h"
#include "resizer/ntfs/ntfs_errors.h"
#include "resizer/ntfs/ntfs_processor.h"

namespace resizer {

namespace {

using ntfs::Put;
using ntfscopy::BitmapClusters;
using ntfscopy::kBatchBytes;

}  // namespace

// Patches the boot sector already in the destination's sector 0, so that sector must hold one in
// the source's figures before the call. Fields not set here keep their bytes, and the same buffer
// then goes to the volume's last sector as the backup.
void NTFSProcessor::WriteCopyBootSector() {
    namespace boot = ntfs::boot;
    NTFSProcessor& d = *destination;
    SectorBuffer buffer(512, d.sectorSize);
    uint8_t* b = buffer.Data();
    d.Read(0, 1, b);
    // Decoded with the source's cluster size before the byte is overwritten below: an index block
    // of 4 KiB is 1 cluster at 4096 bytes but 8 at 512.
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

// Builds the zone's three streams as one run of packed positions from zoneStart, the $MFT bitmap
// first, then $LogFile, then $Bitmap, and lets SecondStage place each cluster. The bits come from
// recordBitmap and the allocation state, so both must be final by now.
void NTFSProcessor::WriteZoneStreams() {
    NTFSProcessor& d = *destination;
    const uint32_t mftBitmapClusters = MftBitmapClusters();
    const uint32_t records = CopyRecordCount(d.blockSize);
    const uint32_t bitmapClusters =
        static_cast<uint32_t>(BitmapClusters(d.blockCount, d.blockSize));
    const uint64_t zone = uint64_t{mftBitmapClusters} + d.logClusters + bitmapClusters;
    const uint64_t clusterBytes = uint64_t{d.blockSize} * 512;
    const uint64_t clusterBits = clusterBytes * 8;
    // Each cluster costs its bytes plus a 4-byte entry in list; a batch holds at least one
    // cluster, however large.
    const uint64_t batch =
        std::min<uint64_t>(zone, std::max<uint64_t>(1, kBatchBytes / (clusterBytes + 4)));
    SectorBuffer buffer(batch * clusterBytes, d.sectorSize);
    std::vector<uint32_t> list(batch);
    // Free: inside the kept window, a hole that no moved block fills; elsewhere, what lies
    // after the zone. The window may lie after the zone, so the two are told apart.
    std::vector<uint32_t> givenUp;
    for (const PendingClusters& block : pendingClusters) {
        givenUp.insert(givenUp.end(), block.clusters.begin() + block.firstFreed,
                       block.clusters.end());
    }
    // binary_search below needs sorted order.
    std::sort(givenUp.begin(), givenUp.end());
    // Given-up clusters are tested first, since the range tests below could count them as used.
    auto freeCluster = [&](uint64_t c) {
        if (std::binary_search(givenUp.begin(), givenUp.end(), c)) {
            return true;
        }
        if (clusterMerge > 1) {
            return MergedClusterFree(static_cast<uint32_t>(c));
        }
        if (c >= d.keepStart && c < d.keepEnd) {
            if (c < allocNext) {
                return false;
            }
            // Back to the source's numbering through the absolute sector: moved left by 20480
            // sectors at 8 per cluster, c = 5000 gives (40000 - 20480) / 8 = block 2440.
            const uint64_t block = (d.start + c * d.blockSize - start) / d.blockSize;
            return !clusterBitmap.Test(static_cast<uint32_t>(block / clusterSplit));
        }
        return c >= allocFrom && c < d.blockCount;
    };
    for (uint64_t first = 0; first < zone; first += batch) {
        const uint64_t n = std::min(batch, zone - first);
        uint8_t* p = buffer.Data();
        // Starting from all ones leaves $LogFile filled with 0xFF and the bitmaps' bits past their
        // last record or cluster set, so the loops only clear bits.
        std::memset(p, 0xFF, n * clusterBytes);
        for (uint64_t i = 0; i < n; ++i) {
            const uint64_t z = first + i;
            uint8_t* cluster = p + i * clusterBytes;
            list[i] = SecondStage(static_cast<uint32_t>(zoneStart + z));
            if (z < mftBitmapClusters) {
                const uint64_t from = z * clusterBits;
                // With 4096-byte clusters and 40000 records, the second cluster covers records
                // 32768 to 39999 and its other bits stay set.
                const uint64_t to = std::min<uint64_t>(from + clusterBits, records);
                for (uint64_t r = from; r < to; ++r) {
                    if (!recordBitmap.Test(static_cast<uint32_t>(r))) {
                        // Lowest bit first: record 10 is bit 2 of byte 1.
                        cluster[(r - from) / 8] &= static_cast<uint8_t>(~(1u << ((r - from) % 8)));
                    }
                }
            } else if (z >= uint64_t{mftBitmapClusters} + d.logClusters) {
                const uint64_t from = (z - mftBitmapClusters - d.logClusters) * clusterBits;
                const uint64_t to = std::min<uint64_t>(from + clusterBits, d.blockCount);
                for (uint64_t c = from; c < to; ++c) {
                    if (freeCluster(c)) {
                        cluster[(c - from) / 8] &= static_cast<uint8_t>(~(1u << ((c - from) % 8)));
                    }
                }
            }
        }
        // The batch is contiguous in memory, but list may scatter it over the holes of the kept
        // window.
        d.WriteBlocks(list.data(), n, p);
    }
}

}  // namespace resizer
