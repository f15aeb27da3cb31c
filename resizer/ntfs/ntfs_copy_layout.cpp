// The NTFS copy at the same or smaller clusters, its destination's layout: the cluster size and
// count, the zone of the new $MFT bitmap, $LogFile and $Bitmap after the packed clusters, the
// records the copy's $MFT and $MFTMirr hold, and the placement options.
#include <algorithm>
#include <cstring>

#include "file/filesys/ntfs/ntfs_format.h"
#include "resizer/base/error.h"
#include "resizer/fs_types.h"
#include "resizer/fsnone/fs_none.h"
#include "resizer/ntfs/ntfs_copy_common.h"
#include "resizer/ntfs/ntfs_errors.h"
#include "resizer/ntfs/ntfs_processor.h"

namespace resizer {

namespace {

using ntfs::Put;
using ntfscopy::BitmapClusters;
using ntfscopy::Log2;

bool PowerOfTwoClusters(uint32_t n) {
    return n != 0 && n <= 128 && (n & (n - 1)) == 0;
}

}  // namespace

// At smaller clusters a compressed attribute keeps its compressed blocks and its unit grows by
// the split (16 clusters of 4 KiB become 32 of 2 KiB): readers handle the 16-cluster unit only,
// so those files would come back unreadable. Such a copy is refused before anything is written.
bool NTFSProcessor::HoldsCompressedData() const {
    return compressedData || (flags & kFlagUnsupportedCompression) != 0;
}

uint32_t NTFSProcessor::MftBitmapClusters() const {
    const NTFSProcessor& d = destination != nullptr ? *destination : *this;
    return static_cast<uint32_t>(BitmapClusters(recordCount, d.blockSize));
}

// Readers take the MFT's first cluster as a whole, and $MFTMirr as a whole cluster of records
// once a cluster holds more than four (the format lays new volumes out so): at clusters larger
// than all the records of the MFT (a nearly empty volume) the copy's $MFT and $MFTMirr hold
// one cluster of records each, the records past the source's free.
uint32_t NTFSProcessor::CopyRecordCount(uint32_t clusterSectors) const {
    if (clusterSectors <= blockSize || recordSectors == 0 ||
        uint64_t{recordCount} * recordSectors >= clusterSectors) {
        return recordCount;
    }
    return clusterSectors / recordSectors;
}

uint32_t NTFSProcessor::CopyMirrorRecords(uint32_t clusterSectors) const {
    const uint32_t records = CopyRecordCount(clusterSectors);
    return records != recordCount ? records : mirrRecordCount;
}

void NTFSProcessor::WriteGrownRecords() {
    FileRecord record(*this);
    for (uint32_t n = recordCount; n < CopyRecordCount(destination->blockSize); ++n) {
        record.Create(n);
        Put<uint16_t>(record.Header(), ntfs::record::kFlags, 0);
        record.Save();
    }
}

void NTFSProcessor::SetLayout(uint64_t reserved, bool minimize) {
    // reserved: the clusters the content and the MFT bitmap need, before $LogFile and $Bitmap.
    if (blockSize >= size) {
        RaiseFormatImpossible();
    }
    logClusters = 4096 / blockSize;
    const uint64_t clusters = (size - 1) / blockSize;
    const uint64_t needed = reserved + logClusters;
    const uint64_t bitmap = BitmapClusters(clusters, blockSize);
    if (clusters < bitmap || clusters - bitmap < needed) {
        RaiseResizeImpossible();
    }
    if (minimize) {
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
        freeBlocks = clusters - needed - bitmap;
        // $LogFile grows with the volume: 1 % of it, at most 64 MB, in 16 KB steps.
        const uint64_t target = std::min<uint64_t>((clusters - 1) / 100 + 1, 0x20000 / blockSize);
        const uint64_t step = std::min<uint64_t>(
            (clusters - 1) / 200 + 1, std::max<uint64_t>(target, logClusters) - logClusters);
        const uint64_t unit = std::max<uint32_t>(1, 32 / blockSize);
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
    if (s.badBlocks != 0 && Overlaps(s)) {
        Raise(kBadBlocksRecord);
    }
    recordSectors = s.recordSectors;
    extraNameCount = s.extraNameCount;
    fileCount = s.fileCount;
    directoryCount = s.directoryCount;
    fileBytes = s.fileBytes;
    flags = (flags & ~kFlagUnsupportedCompression) | (s.flags & kFlagUnsupportedCompression);
    const uint32_t clusterSectors = options.BlockSize != 0 ? options.BlockSize : s.blockSize;
    if (!PowerOfTwoClusters(clusterSectors)) {
        RaiseResizeImpossible();
    }
    if (clusterSectors < s.blockSize && s.HoldsCompressedData()) {
        RaiseResizeImpossible();
    }
    // The records past the source's that a larger cluster adds are free.
    recordCount = s.CopyRecordCount(clusterSectors);
    freeRecordCount = s.freeRecordCount + (recordCount - s.recordCount);
    // At bigger clusters the analysis's counts at those sizes hold; the plan of the copy
    // fixes the exact count.
    const uint32_t k = clusterSectors > s.blockSize ? 0 : Log2(s.blockSize / clusterSectors);
    const uint32_t m = clusterSectors > s.blockSize ? Log2(clusterSectors / s.blockSize) : 0;
    for (uint32_t i = 0; i < 8; ++i) {
        const uint64_t value =
            m != 0  ? (i + m < 8 ? uint64_t{s.reqClusters[i + m]} : uint64_t{s.reqClusters[7]})
            : i < k ? uint64_t{s.reqClusters[0]} << (k - i)
                    : uint64_t{s.reqClusters[i - k]};
        if (value > 0xFFFFFFFFu) {
            RaiseResizeImpossible();
        }
        reqClusters[i] = static_cast<uint32_t>(value);
    }
    blockSize = clusterSectors;
    bootClusters = static_cast<uint32_t>(
        (uint64_t{s.blockSize} * s.bootClusters + clusterSectors - 1) / clusterSectors);
    std::memcpy(indexSectors, s.indexSectors, sizeof indexSectors);
    std::memcpy(volumeLabel, s.volumeLabel, sizeof volumeLabel);
    disableFitting = options.DisableFitting;
    if (!options.NewSerialNumber) {
        std::memcpy(volumeId, s.volumeId, 8);
    }
    SetLayout(uint64_t{reqClusters[0]} + BitmapClusters(recordCount, blockSize),
              options.MinimizeSize);
    ApplyPlacementOptions(options);
}

void NTFSProcessor::ApplyPlacementOptions(const FsOptions& options) {
    const uint64_t hidden =
        options.ExtPartitionStart <= start ? start - options.ExtPartitionStart : start;
    hiddenSectorsValue = hidden;
    hiddenSectors = NoFSProcessor::HiddenSectorsField(hidden);
    if (options.SetVolumeLabel) {
        std::memcpy(volumeLabel, options.VolumeLabel, sizeof volumeLabel);
    }
}

void NTFSProcessor::Resize(FSProcessor& source) {
    if (source.GetType() != kFsNTFS) {
        RaiseResizeImpossible();
    }
    auto& s = static_cast<NTFSProcessor&>(source);
    if (blockCount == 0 || (blockSize < s.blockSize && s.HoldsCompressedData())) {
        RaiseResizeImpossible();
    }
    s.destination = this;
    s.CopyToDestination();
}

}  // namespace resizer
