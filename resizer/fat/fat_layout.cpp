// The layout of a new FAT volume, empty or as the copy of a source: cluster size, reserved
// sectors, FATs, the FAT12/16 root area and the cluster count, within the limits of each kind.
#include <algorithm>
#include <cstring>
#include <vector>

#include "resizer/base/error.h"
#include "resizer/fat/fat_errors.h"
#include "resizer/fat/fat_processor.h"
#include "resizer/fs_types.h"
#include "resizer/fsnone/fs_none.h"
#include "resizer/same_device.h"
#include "resizer/utilities.h"

namespace resizer {
namespace {

constexpr uint64_t kFat16MostClusters = 65518;
constexpr uint64_t kFat32MostClusters = 0x0FFFFFEE;
constexpr uint64_t kFat32FewestClusters = 0x10000;
// The 32-bit total-sectors field bounds every FAT volume.
constexpr uint64_t kMostSectors = 0xFFFFFFFF;

bool ValidClusterSize(uint32_t sectors) {
    return sectors != 0 && sectors <= 128 && (sectors & (sectors - 1)) == 0;
}

// Clusters of 2^k sectors that `sectors` sectors need.
uint64_t ClustersAtSize(uint64_t sectors, uint32_t k) {
    for (uint32_t i = 0; i < k; ++i) {
        sectors = (sectors + 1) / 2;
    }
    return sectors;
}

}  // namespace

uint64_t FAT16Processor::GetMinClusterCount() const {
    const uint32_t k = FloorLog2(blockSize);
    const uint64_t root = ClustersAtSize((uint64_t{rootEntryCount} * 32 + 511) / 512, k);
    const uint64_t needed = clustersNeeded[k];
    return needed > root ? needed - root : 0;
}

uint64_t FAT16Processor::GetFirstDataSector() const {
    return reservedSectors + uint64_t{fatCount} * fatSectors + rootSectors;
}

bool FAT32Processor::ClusterSizeTooSmall() const {
    return blockSize < 8 || (blockSize < 64 && blockCount > 0x200000);
}

void FAT16Processor::SetRootSize(const FsOptions& options) {
    if (options.RootSize > 4095) {
        RaiseFormatImpossible();
    }
    const uint64_t need = (uint64_t{rootEntryCount} + 15) / 16;
    if (need > 4095) {
        RaiseResizeImpossible();
    }
    if (options.RootSize == 0) {
        rootSectors = static_cast<uint32_t>(std::max<uint64_t>(need, 32));
        return;
    }
    if (options.RootSize < need) {
        if (options.DisableFitting) {
            RaiseResizeImpossible();
        }
        rootSectors = static_cast<uint32_t>(need);
        return;
    }
    rootSectors = options.RootSize;
}

uint64_t FATProcessor::CountClusters(const FsOptions& options, FATSourceProcessor* source,
                                     uint64_t area, uint64_t lower, uint64_t upper, bool fat32,
                                     bool& clamped) const {
    clamped = false;
    const uint64_t s = blockSize;
    const uint64_t n = fatCount;
    auto fats = [&](uint64_t clusters) { return n * GetFATSectorCount(clusters); };
    uint64_t N = area / s;
    for (int round = 0; round < 2; ++round) {
        N = fats(N) < area ? (area - fats(N)) / s : 0;
    }
    uint64_t D = area - N * s;
    while (N > 0 && D < fats(N)) {
        const uint64_t t = (fats(N) - D - 1) / s + 1;
        uint64_t v = std::min(N, t);
        if (v > 1) {
            const uint64_t w = fats(N - v);
            v = D < w ? std::min(N, (w - D - 1) / s + 1) : 1;
        }
        N -= v;
        D += v * s;
    }
    uint64_t L = lower;
    if (source != nullptr) {
        L = std::max(L, GetMinClusterCount());
    }
    if (fat32 ? N < L || L > upper : std::min(N, upper) < L) {
        return 0;
    }
    if (options.MinimizeSize) {
        N = L;
    }
    if (N > upper) {
        N = upper;
        clamped = true;
    }
    return N;
}

uint64_t FAT16Processor::CalculateClusterCount(const FsOptions& options, FATSourceProcessor* source,
                                               bool& clamped) {
    const uint64_t taken = uint64_t{reservedSectors} + rootSectors;
    const uint64_t area = size > taken ? size - taken : 0;
    return CountClusters(options, source, area, 1, kFat16MostClusters, false, clamped);
}

uint64_t FAT32Processor::CalculateClusterCount(const FsOptions& options, FATSourceProcessor* source,
                                               bool& clamped) {
    const uint64_t area = size > reservedSectors ? size - reservedSectors : 0;
    return CountClusters(options, source, area, kFat32FewestClusters, kFat32MostClusters, true,
                         clamped);
}

// The shift of the data area (in sectors, below one cluster or up to the maximum) that puts the
// most destination clusters exactly onto source units that can stay where they are. Only a
// source on the same disk can line up; otherwise the data area stays where the layout puts it.
static uint64_t FindBestAlignment(const FATProcessor& self, FATSourceProcessor* source,
                                  uint64_t maximum) {
    if (source == nullptr || self.disk == nullptr || source->disk == nullptr ||
        !SameDevice(self.disk, source->disk)) {
        return 0;
    }
    const uint64_t s = self.blockSize;
    const uint64_t g = std::min<uint64_t>(source->blockSize, s);
    if (g == 0 || s == 0) {
        return 0;
    }
    const uint64_t dataStart = self.start + self.firstDataSector;
    std::vector<uint64_t> starts;
    source->GetDataStarts(starts);
    std::vector<uint64_t> shifts;
    shifts.reserve(starts.size());
    for (uint64_t d : starts) {
        shifts.push_back(((g - dataStart % g) + d) % g);
    }
    std::sort(shifts.begin(), shifts.end());
    maximum = std::min(maximum, s - 1);
    if (shifts.empty() || shifts.front() > maximum) {
        return 0;
    }
    shifts.erase(std::unique(shifts.begin(), shifts.end()), shifts.end());
    shifts.erase(std::upper_bound(shifts.begin(), shifts.end(), maximum), shifts.end());
    const size_t kept = shifts.size();
    for (size_t k = 0; k < kept; ++k) {
        for (uint64_t p = shifts[k] + g; p <= maximum; p += g) {
            shifts.push_back(p);
        }
    }
    if (shifts.size() == 1 && shifts.front() == 0) {
        return 0;
    }
    source->InvertFAT();
    const uint64_t clusters = self.blockCount;
    auto rangeOf = [&](uint64_t shift, uint64_t k) { return dataStart + shift + k * s; };
    if (shifts.size() == 1) {
        const uint64_t p = shifts.front();
        for (uint64_t k = 0; k < clusters; ++k) {
            if ((source->GetRangeState(rangeOf(p, k), s) & 8) != 0) {
                return p;
            }
        }
        return 0;
    }
    // Clusters that hold source data under the first shift, and the ones before them: only
    // those can line up under another shift below one cluster.
    Bitmap marked;
    marked.Resize(static_cast<uint32_t>(clusters));
    uint64_t bestCount = 0;
    bool any = false;
    for (uint64_t k = 0; k < clusters; ++k) {
        const uint32_t state = source->GetRangeState(rangeOf(shifts.front(), k), s);
        if ((state & 9) == 0) {
            continue;
        }
        any = true;
        marked.Set(static_cast<uint32_t>(k), true);
        if (k > 0) {
            marked.Set(static_cast<uint32_t>(k - 1), true);
        }
        if ((state & 8) != 0) {
            ++bestCount;
        }
    }
    if (clusters > 0 && (source->GetRangeState(rangeOf(shifts.front(), clusters), s) & 1) != 0) {
        any = true;
        marked.Set(static_cast<uint32_t>(clusters - 1), true);
    }
    if (!any) {
        return 0;
    }
    uint64_t best = bestCount > 0 ? shifts.front() : 0;
    for (size_t n = 1; n < shifts.size(); ++n) {
        uint64_t count = 0;
        for (uint32_t k = marked.FindSet(0); k != Bitmap::kNone; k = marked.FindSet(k + 1)) {
            if ((source->GetRangeState(rangeOf(shifts[n], k), s) & 8) != 0) {
                ++count;
            }
        }
        if (count > bestCount) {
            bestCount = count;
            best = shifts[n];
        }
    }
    return best;
}

void FAT32Processor::FitDataArea(FATSourceProcessor* source) {
    const uint64_t s = blockSize;
    const uint64_t end = firstDataSector + blockCount * s;
    const uint64_t left = size > end ? size - end : 0;
    const uint64_t needed = source != nullptr ? GetMinClusterCount() : 1;
    const uint64_t maximum = blockCount == needed ? left : s;
    const uint64_t P = FindBestAlignment(*this, source, maximum);
    if (left < P) {
        const uint64_t oldFat = GetFATSectorCount();
        --blockCount;
        const uint64_t newFat = GetFATSectorCount();
        reservedSectors += static_cast<uint32_t>((P + (oldFat - newFat) * fatCount) % s);
    } else {
        reservedSectors += static_cast<uint32_t>(P);
    }
}

void FAT16Processor::FitDataArea(FATSourceProcessor* source) {
    const uint64_t s = blockSize;
    const uint64_t end = firstDataSector + blockCount * s;
    const uint64_t left = size > end ? size - end : 0;
    const uint64_t lower = source != nullptr ? std::max<uint64_t>(1, GetMinClusterCount()) : 1;
    uint64_t a = 0;
    if (blockCount > lower) {
        const uint64_t freed =
            ((GetFATSectorCount() - GetFATSectorCount(blockCount - 1)) * fatCount) % s;
        const uint64_t room = 4095 - rootSectors;
        a = room > freed ? room - freed : 0;
    }
    const uint64_t maximum = std::min<uint64_t>(4095 - rootSectors, std::max(a, left));
    const uint64_t P = FindBestAlignment(*this, source, maximum);
    if (left < P) {
        const uint64_t oldFat = GetFATSectorCount();
        --blockCount;
        const uint64_t newFat = GetFATSectorCount();
        rootSectors += static_cast<uint32_t>((P + (oldFat - newFat) * fatCount) % s);
    } else {
        rootSectors += static_cast<uint32_t>(P);
    }
}

void FATProcessor::SetDestination(FATProcessor& destination) {
    peerType = destination.GetType();
    const uint32_t c = blockSize;
    const uint32_t b = destination.blockSize;
    if (b < c) {
        if (b == 0 || c % b != 0 || 0xFFFFFFFCu / (c / b) < blockCount) {
            RaiseResizeImpossible();
        }
        splitFactor = c / b;
        joinFactor = 1;
        return;
    }
    if (c == 0 || b % c != 0) {
        RaiseResizeImpossible();
    }
    joinFactor = b / c;
    splitFactor = 1;
}

// The source of a copy, which must be a FAT volume of either kind; its cluster needs and root
// size are taken.
FATProcessor::LayoutSource FATProcessor::TakeLayoutSource(FSProcessor* sourceBase) {
    LayoutSource from;
    if (sourceBase != nullptr) {
        const int32_t type = sourceBase->GetType();
        from.fatSource = dynamic_cast<FATSourceProcessor*>(sourceBase);
        if ((type != kFsFAT16 && type != kFsFAT32) || from.fatSource == nullptr) {
            RaiseResizeImpossible();
        }
        from.source = from.fatSource->GetFATProcessor();
        peerType = type;
        std::memcpy(clustersNeeded, from.fatSource->clustersNeeded, sizeof clustersNeeded);
        rootEntryCount = from.source->rootEntryCount;
    }
    if (from.source == nullptr) {
        // A new root holds its label entry and nothing else.
        rootEntryCount = 1;
    }
    return from;
}

// The reserved sectors, the FATs and the root area, from the options or the source.
void FATProcessor::SetReservedAndFats(const FsOptions& options, const LayoutSource& from) {
    FATProcessor* source = from.source;
    const bool fat32 = IsFat32();
    if (options.ReservedSectors != 0) {
        reservedSectors = options.ReservedSectors;
    } else if (fat32) {
        reservedSectors = 32;
    } else {
        reservedSectors = source != nullptr && peerType == kFsFAT16 ? source->reservedSectors : 1;
    }
    // FSInfo lives in sector 1; with a single reserved sector it would be the first FAT sector.
    if (fat32 && reservedSectors < 2) {
        RaiseFormatImpossible();
    }
    if (options.FATCount > 127) {
        RaiseFormatImpossible();
    }
    fatCount = options.FATCount != 0 ? options.FATCount
                                     : (source != nullptr ? source->fatCount : uint8_t{2});
    activeFat = 0;
    mirrorFats = 1;
    SetRootSize(options);
}

// The cluster size the options give, or the one that fits best: the smallest volume where
// the size is minimised, else the largest that is neither clamped nor too small.
void FATProcessor::ChooseClusterSize(const FsOptions& options, const LayoutSource& from) {
    FATSourceProcessor* fatSource = from.fatSource;
    if (options.BlockSize != 0) {
        if (!ValidClusterSize(options.BlockSize) ||
            (options.BlockSize == 128 && !options.Enable64KClusters)) {
            RaiseFormatImpossible();
        }
        blockSize = options.BlockSize;
        return;
    }
    bool clamped = false;
    uint32_t kept = 0;
    uint64_t best = UINT64_MAX;
    bool worked = false;
    for (uint32_t s = options.Enable64KClusters ? 128 : 64; s >= 1; s /= 2) {
        blockSize = s;
        const uint64_t N = CalculateClusterCount(options, fatSource, clamped);
        if (N > 0) {
            blockCount = N;
            if (options.MinimizeSize) {
                const uint64_t total = GetFATSectorCount(N) * fatCount + uint64_t{s} * N;
                if (total <= best) {
                    best = total;
                    kept = s;
                }
            } else if (kept == 0 || (!clamped && !ClusterSizeTooSmall())) {
                kept = s;
            }
            worked = true;
        } else if (fatSource != nullptr && !worked) {
            bool ignored = false;
            if (CalculateClusterCount(options, nullptr, ignored) > 0) {
                worked = true;
            }
        }
    }
    if (kept == 0) {
        if (worked) {
            RaiseResizeImpossible();
        }
        RaiseFormatImpossible();
    }
    blockSize = kept;
}

// The cluster count at the chosen size, refused where the volume or the source's data would
// not fit; the source learns how its clusters map onto the destination's.
void FATProcessor::SetClusterCount(const FsOptions& options, const LayoutSource& from) {
    FATSourceProcessor* fatSource = from.fatSource;
    bool clamped = false;
    const uint64_t N = CalculateClusterCount(options, fatSource, clamped);
    if (N == 0) {
        bool ignored = false;
        if (fatSource != nullptr && CalculateClusterCount(options, nullptr, ignored) > 0) {
            RaiseResizeImpossible();
        }
        RaiseFormatImpossible();
    }
    blockCount = N;
    if (from.source != nullptr) {
        fatSource->SetDestination(*this);
    }
    fatSectors = static_cast<uint32_t>(GetFATSectorCount());
    firstDataSector = GetFirstDataSector();
    if (size < firstDataSector + N * blockSize) {
        RaiseFormatImpossible();
    }
    if (N < GetMinClusterCount()) {
        RaiseResizeImpossible();
    }
}

// The data area fitted to the partition, and the sizes and counts that follow from it.
void FATProcessor::FinishDataArea(const FsOptions& options, const LayoutSource& from) {
    if (!options.DisableFitting) {
        FitDataArea(from.fatSource);
    }
    const uint64_t N = blockCount;
    fatSectors = static_cast<uint32_t>(GetFATSectorCount());
    firstDataSector = GetFirstDataSector();
    countedSectors = firstDataSector;
    size = firstDataSector + N * blockSize;
    const uint64_t hidden =
        options.ExtPartitionStart <= start ? start - options.ExtPartitionStart : start;
    hiddenSectors = NoFSProcessor::HiddenSectorsField(hidden);
    neededClusters = GetMinClusterCount();
    freeBlocks = N - std::min<uint64_t>(N, neededClusters);
}

// What the copy carries over from the source (label, counts, boot loader, serial number), the
// label the options set, and a new FAT32 volume's root cluster.
void FATProcessor::TakeSourceDetails(const FsOptions& options, const LayoutSource& from) {
    FATProcessor* source = from.source;
    if (source != nullptr) {
        if (disk != nullptr && SameDevice(disk, source->disk) &&
            (from.fatSource->GetRangeState(start, firstDataSector) & 4) != 0) {
            Raise(kBadBlocksRecord);
        }
        SetLabelText(source->volumeLabel);
        fileCount = source->fileCount;
        directoryCount = source->directoryCount;
        fileBytes = source->fileBytes;
        bootLoaderType = source->bootLoaderType;
        std::memcpy(loaderFileName, source->loaderFileName, sizeof loaderFileName);
        if (!options.NewSerialNumber) {
            std::memcpy(volumeId, source->volumeId, sizeof volumeId);
        }
        labelPresent = options.SetVolumeLabel ? 1 : 0;
    } else {
        labelPresent = 1;
    }
    if (options.SetVolumeLabel) {
        uint8_t text[11];
        LabelFromOptions(options, text);
        SetLabelText(text);
        if (source != nullptr) {
            source->SetLabelText(text);
        }
    }
    if (IsFat32() && source == nullptr) {
        rootCluster = 0;
        countedSectors += blockSize;
    }
}

void FATProcessor::CalculateParameters(const FsOptions& options, FSProcessor* sourceBase) {
    if (sectorSize != 512) {
        RaiseFormatImpossible();
    }
    const LayoutSource from = TakeLayoutSource(sourceBase);
    // The largest volume the 32-bit total-sectors field holds, never a size cut to 32 bits.
    size = std::min(sectorCount, kMostSectors);
    SetReservedAndFats(options, from);
    ChooseClusterSize(options, from);
    SetClusterCount(options, from);
    FinishDataArea(options, from);
    TakeSourceDetails(options, from);
}

}  // namespace resizer
