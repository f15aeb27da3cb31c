// The source interface of a loaded FAT volume as far as layout and directory conversion use it:
// the range state without the copy's bookkeeping and the block numbering of unsplit, unjoined
// or split clusters. The copy itself (chain inversion, hand-out of blocks, reading them in the
// destination's format) is not part of this build; those operations refuse with an internal
// error, and so does Resize.
#include <algorithm>

#include "resizer/error.h"
#include "resizer/fat/fat_errors.h"
#include "resizer/fat/fat_processor.h"

namespace resizer {

uint32_t FATProcessor::GetRangeState(uint64_t firstSector, uint64_t count) {
    const uint64_t dataStart = start + firstDataSector;
    const uint64_t end = firstSector + count;
    if (count == 0 || end <= dataStart || firstSector >= start + size) {
        return 0;
    }
    const uint64_t from = std::max(firstSector, dataStart) - dataStart;
    const uint64_t to = std::min(end, start + size) - dataStart;
    const uint64_t firstCluster = from / blockSize;
    const uint64_t lastCluster = (to - 1) / blockSize;
    // Before the chain model exists only free or used can be told: 16 if any cluster is free.
    const bool model = usedCount != 0 && usedRankBuilt;
    uint32_t state = 0;
    for (uint64_t cluster = firstCluster; cluster <= lastCluster && cluster < blockCount;
         ++cluster) {
        const auto index = static_cast<uint32_t>(cluster);
        if (!usedClusters.Test(index)) {
            state |= 16;
            continue;
        }
        if (!model) {
            state |= 1;
            continue;
        }
        const int64_t next = Next(Compacted(index));
        state |= next == kFree ? 16 : next == kBad ? 4 : 1;
    }
    return !model && (state & 16) != 0 ? 16 : state;
}

int64_t FATProcessor::GetFirstBlockIndex(int64_t block) {
    if (joinFactor == 1) {
        return block;
    }
    RaiseFatFault(FatFault::kRelocationNotAvailable);
}

int64_t FATProcessor::GetFirstBlock(int64_t index) {
    if (joinFactor == 1) {
        return index;
    }
    RaiseFatFault(FatFault::kRelocationNotAvailable);
}

void FATProcessor::InvertFAT() {
    RaiseFatFault(FatFault::kRelocationNotAvailable);
}

uint64_t FATProcessor::GetBlocks(FATProcessor*, int64_t*, uint64_t, int64_t&) {
    RaiseFatFault(FatFault::kRelocationNotAvailable);
}

void FATProcessor::StartCoping(FATProcessor*) {
    RaiseFatFault(FatFault::kRelocationNotAvailable);
}

uint64_t FATProcessor::GetCopyPosition() {
    RaiseFatFault(FatFault::kRelocationNotAvailable);
}

void FATProcessor::ReadBlocks(uint8_t*, const int64_t*, uint64_t, uint64_t, const NumberArray*,
                              uint64_t) {
    RaiseFatFault(FatFault::kRelocationNotAvailable);
}

int64_t FATProcessor::GetNextBlock(int64_t) {
    RaiseFatFault(FatFault::kRelocationNotAvailable);
}

int64_t FATProcessor::GetExactBlock(uint64_t) {
    RaiseFatFault(FatFault::kRelocationNotAvailable);
}

void FATProcessor::Resize(FSProcessor&) {
    RaiseFatFault(FatFault::kRelocationNotAvailable);
}

}  // namespace resizer
