// The merge sources: two FAT volumes handed to a destination as one, the second one's root as
// an ordinary directory under the first one's root, both in blocks of one size.
#include "resizer/fat/fat_merge.h"

#include <algorithm>
#include <cstring>

#include "resizer/base/error.h"
#include "resizer/fat/fat_copy.h"
#include "resizer/fat/fat_errors.h"
#include "resizer/same_device.h"

namespace resizer {
namespace {

// Zero counts as one digit and 120 gives 3. The merge constructor uses it to size the longest
// numeric suffix a directory name could need.
uint32_t Digits(uint32_t value) {
    uint32_t n = 1;
    while (value >= 10) {
        value /= 10;
        ++n;
    }
    return n;
}

// Sectors a directory of the entries takes at 2^k sectors per cluster, each halving dropping
// the remainder, as the growth of a directory is counted.
uint64_t DirectoryClusters(uint64_t entries, uint32_t k) {
    // A 512-byte sector holds 16 entries of 32 bytes, so 1 to 16 entries give 0 and 17 give 1 at k
    // = 0. The first sector is left out of the result, which does no harm because the callers
    // subtract two of these values.
    return entries == 0 ? 0 : ((entries - 1) / 16) >> k;
}

}  // namespace

// A source view only lists and reads blocks for a copy. The volume behind it has been read
// already, so this call and the five after it each raise a fault of their own, which tells which
// one was reached.
void FATSourceProcessorEx::ReadSuperblock() {
    RaiseFatFault(FatFault::kDummyReadSuperblock);
}

void FATSourceProcessorEx::ReadControlStructures(uint32_t, const PartitionParameters*) {
    RaiseFatFault(FatFault::kDummyReadControlStructures);
}

void FATSourceProcessorEx::CalculateParameters(const FsOptions&, FSProcessor*) {
    RaiseFatFault(FatFault::kDummyCalculateParameters);
}

void FATSourceProcessorEx::Resize(FSProcessor&) {
    RaiseFatFault(FatFault::kDummyResize);
}

void FATSourceProcessorEx::Format() {
    RaiseFatFault(FatFault::kDummyFormat);
}

void FATSourceProcessorEx::GetBitmap(Bitmap&) {
    RaiseFatFault(FatFault::kDummyGetBitmap);
}

// ---- FATAdapterProcessor: every inner block is factor blocks of this view ----

FATAdapterProcessor::FATAdapterProcessor(FATSourceProcessor& inner,
                                         std::unique_ptr<FATSourceProcessor> owned,
                                         uint32_t blockFactor)
    : innerSource(inner), ownedSource(std::move(owned)), factor(blockFactor) {
    disk = inner.disk;
    sectorSize = inner.sectorSize;
    start = inner.start;
    size = inner.size;
    // An inner cluster of 8 sectors at factor 4 becomes blocks of 2 sectors here. The lower bound
    // keeps the size from becoming zero.
    blockSize = std::max<uint32_t>(1, inner.blockSize / factor);
    std::memcpy(clustersNeeded, inner.clustersNeeded, sizeof clustersNeeded);
}

void FATAdapterProcessor::InvertFAT() {
    innerSource.InvertFAT();
    // The total is taken over without the factor, because block indexes are handed through from
    // the inner source unchanged.
    blockTotal = innerSource.blockTotal;
}

uint32_t FATAdapterProcessor::GetRangeState(uint64_t firstSector, uint64_t count) {
    return innerSource.GetRangeState(firstSector, count);
}

uint64_t FATAdapterProcessor::GetBlocks(FATProcessor* destination, int64_t* list, uint64_t capacity,
                                        int64_t& rootPosition) {
    int64_t position = -3;
    // The capacity is rounded down to whole inner blocks, so the widened list still fits: room for
    // 10 entries at factor 4 asks for 2 inner blocks and returns at most 8.
    const uint64_t got = innerSource.GetBlocks(destination, list, capacity / factor, position);
    // The list is widened in place and so from its end: at factor 4 entry 1 moves to place 4
    // before entry 0 is handled. Going forward, the -1 fillers of entry 0 would overwrite entries
    // not yet moved.
    for (uint64_t i = got; i-- > 0;) {
        const int64_t value = list[i];
        for (uint32_t k = 1; k < factor; ++k) {
            list[i * factor + k] = -1;
        }
        list[i * factor] = value;
    }
    // A place in the list grows with the factor, so inner place 3 becomes 12 at factor 4. Negative
    // values are codes and stay as they are.
    rootPosition = position >= 0 ? position * factor : position;
    return got * factor;
}

void FATAdapterProcessor::SetDestination(FATProcessor& destination) {
    innerSource.SetDestination(destination);
}

void FATAdapterProcessor::StartCoping(FATProcessor* destination) {
    innerSource.StartCoping(destination);
    copyState = innerSource.copyState;
}

uint64_t FATAdapterProcessor::GetCopyPosition() {
    return innerSource.GetCopyPosition();
}

void FATAdapterProcessor::ReadBlocks(uint8_t* buffer, const int64_t* list, uint64_t count,
                                     uint64_t offset, const NumberArray* map, uint64_t mapOffset) {
    // GetBlocks lists each inner block as a group of factor entries, and a count that splits a
    // group could not be turned back into inner blocks.
    if (count % factor != 0) {
        RaiseFatFault(FatFault::kInvalidCountInAdapter);
    }
    std::vector<int64_t> inner(count / factor);
    for (uint64_t i = 0; i < inner.size(); ++i) {
        // The first entry of each group holds the inner block number and the rest are fillers.
        // Eight entries at factor 4 become two inner blocks, which fill the same number of buffer
        // bytes, so the buffer and both offsets pass unchanged.
        inner[i] = list[i * factor];
    }
    innerSource.ReadBlocks(buffer, inner.data(), inner.size(), offset, map, mapOffset);
}

int64_t FATAdapterProcessor::GetFirstBlockIndex(int64_t block) {
    return innerSource.GetFirstBlockIndex(block);
}

int64_t FATAdapterProcessor::GetFirstBlock(int64_t index) {
    return innerSource.GetFirstBlock(index);
}

int64_t FATAdapterProcessor::GetNextBlock(int64_t block) {
    return innerSource.GetNextBlock(block);
}

int64_t FATAdapterProcessor::GetExactBlock(uint64_t sector) {
    return innerSource.GetExactBlock(sector);
}

uint32_t FATAdapterProcessor::GetDataStarts(std::vector<uint64_t>& starts) {
    return innerSource.GetDataStarts(starts);
}

FATProcessor* FATAdapterProcessor::GetFATProcessor() {
    return innerSource.GetFATProcessor();
}

uint64_t FATAdapterProcessor::GetRootBlockCount() {
    // This is a number of list places, so it takes the factor, unlike GetBlockCount, which bounds
    // block numbers, and those stay the inner source's.
    return innerSource.GetRootBlockCount() * factor;
}

int64_t FATAdapterProcessor::GetRootFirstBlock() {
    return innerSource.GetRootFirstBlock();
}

uint64_t FATAdapterProcessor::GetBlockCount() {
    return innerSource.GetBlockCount();
}

uint32_t FATAdapterProcessor::BlocksPerCluster() {
    return innerSource.BlocksPerCluster() * factor;
}

bool FATAdapterProcessor::IsDirectoryContinuation(int64_t block) {
    // The fillers GetBlocks adds are negative and name no block, so they are answered here and not
    // passed on.
    return block >= 0 && innerSource.IsDirectoryContinuation(block);
}

// ---- FATSecondProcessor: the second volume, its root an ordinary directory ----

FATSecondProcessor::FATSecondProcessor(FATProcessor& inner) : innerSource(inner) {
    disk = inner.disk;
    sectorSize = inner.sectorSize;
    start = inner.start;
    size = inner.size;
    blockSize = inner.blockSize;
    blockCount = inner.blockCount;
    freeBlocks = inner.freeBlocks;
    badBlocks = inner.badBlocks;
    flags = inner.flags;
    fileCount = inner.fileCount;
    directoryCount = inner.directoryCount;
    fileBytes = inner.fileBytes;
    std::memcpy(clustersNeeded, inner.clustersNeeded, sizeof clustersNeeded);
    // "." and ".." come in, the label entry goes: one entry more, and one more sector at every
    // cluster size where that entry opens a new one.
    const uint64_t before = inner.rootEntryCount;
    for (uint32_t k = 0; k < 8; ++k) {
        // The root grows from before to before + 1 entries, so the new size uses before / 16 and
        // the old one (before - 1) / 16. With 16 entries this adds one sector at k = 0 and nothing
        // at k = 1; with 32 it adds one at both.
        const uint64_t grown = ((before / 16) >> k) - (before == 0 ? 0 : ((before - 1) / 16) >> k);
        clustersNeeded[k] = static_cast<uint32_t>(clustersNeeded[k] + grown);
    }
    // This changes the inner volume itself, not just this view. Building a second view over the
    // same volume would count the extra entry again.
    inner.rootEntryCount += 1;
    const uint8_t blanks[11] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    inner.SetLabelText(blanks);
}

void FATSecondProcessor::InvertFAT() {
    innerSource.InvertFAT();
    // The root's own blocks get indexes after the inner ones, so the total must cover them,
    // rounded up to destination clusters: 30 root blocks at 8 per cluster add 4, plus one more.
    // The rounding uses blocksPerCluster, so SetDestination has to come first.
    const uint64_t rootClusters =
        (innerSource.GetRootBlockCount() + blocksPerCluster - 1) / blocksPerCluster;
    blockTotal = innerSource.blockTotal + rootClusters + 1;
}

uint32_t FATSecondProcessor::GetRangeState(uint64_t firstSector, uint64_t count) {
    return innerSource.GetRangeState(firstSector, count);
}

uint64_t FATSecondProcessor::GetBlocks(FATProcessor* destination, int64_t* list, uint64_t capacity,
                                       int64_t& rootPosition) {
    int64_t position = -3;
    const uint64_t got = innerSource.GetBlocks(destination, list, capacity, position);
    // The inner root's position is kept from the caller, since in the merged volume this root is
    // an ordinary directory.
    rootPosition = -3;
    if (position >= 0 && got != 0) {
        // The root's places: the real blocks stay, every code from the first one on becomes a
        // block of its own past the inner source's blocks.
        const uint64_t n = std::min<uint64_t>(innerSource.GetRootBlockCount(),
                                              got - static_cast<uint64_t>(position));
        int64_t next = rootBlocksStart;
        bool coded = false;
        // A listing that meets the root again, as after a restarted pass, replaces the earlier
        // units instead of adding to them.
        rootUnits.clear();
        for (uint64_t k = 0; k < n; ++k) {
            int64_t& entry = list[static_cast<uint64_t>(position) + k];
            // Once one code is met, all later places are renumbered too. With rootBlocksStart
            // 1000, the places 7, 8, -1, -1 become 7, 8, 1000, 1001.
            coded = coded || entry < 0;
            if (coded) {
                entry = next++;
            }
            // Only the entry that begins a destination cluster is kept. In the example above, 2
            // blocks per cluster give the units 7 and 1000, which GetNextBlock then follows as the
            // root's chain.
            if (k % blocksPerCluster == 0) {
                rootUnits.push_back(entry);
            }
        }
    }
    return got;
}

void FATSecondProcessor::SetDestination(FATProcessor& destination) {
    // The block is the smaller of the two cluster sizes. A destination of 16 sectors over a source
    // of 4 gives 4 blocks per cluster of 2048 bytes each; a destination of 2 over a source of 8
    // gives one block of 2 sectors.
    const uint32_t block = std::min(destination.blockSize, blockSize);
    blocksPerCluster = std::max<uint32_t>(1, destination.blockSize / block);
    blockBytes = uint64_t{block} * 512;
    innerSource.SetDestination(destination);
    // Numbers from here on belong to the root's own blocks. The count is asked for after the inner
    // source has received the destination.
    rootBlocksStart = static_cast<int64_t>(innerSource.GetBlockCount());
}

void FATSecondProcessor::StartCoping(FATProcessor* destination) {
    innerSource.StartCoping(destination);
    copyState = innerSource.copyState;
}

uint64_t FATSecondProcessor::GetCopyPosition() {
    return innerSource.GetCopyPosition();
}

void FATSecondProcessor::ReadBlocks(uint8_t* buffer, const int64_t* list, uint64_t count,
                                    uint64_t offset, const NumberArray* map, uint64_t mapOffset) {
    innerSource.ReadBlocks(buffer, list, count, offset, map, mapOffset);
    // The numbers in the list may be shifted by the caller's offset, so the root's first block is
    // shifted the same way before the comparison.
    const int64_t root = static_cast<int64_t>(offset) + GetRootFirstBlock();
    for (uint64_t p = 0; p < count; p += blocksPerCluster) {
        if (list[p] == root) {
            // The dot entries go in after the inner read, which would otherwise overwrite them.
            // The entry count spans the whole root: 8 blocks of 2048 bytes give 512 entries.
            InsertDotEntries(buffer + p * blockBytes,
                             blockBytes / 32 * innerSource.GetRootBlockCount(),
                             innerSource.EntryTimestamp(), innerSource.rootReference);
            break;
        }
    }
}

int64_t FATSecondProcessor::GetFirstBlockIndex(int64_t block) {
    if (block < rootBlocksStart) {
        return innerSource.GetFirstBlockIndex(block);
    }
    // Blocks numbered in one group of blocksPerCluster share an index. At 4 per cluster,
    // rootBlocksStart + 5 has the index blockTotal + 1.
    return static_cast<int64_t>(innerSource.blockTotal) +
           (block - rootBlocksStart) / blocksPerCluster;
}

int64_t FATSecondProcessor::GetFirstBlock(int64_t index) {
    if (index < static_cast<int64_t>(innerSource.blockTotal)) {
        return innerSource.GetFirstBlock(index);
    }
    // The units are searched first because the renumbered blocks need not start on a cluster
    // boundary. With rootBlocksStart 1000 and 4 blocks per cluster, places 7, 1000, 1001, 1002,
    // 1003 make 1003 the unit for the first root index, where the formula below would give 1000.
    for (int64_t unit : rootUnits) {
        if (unit >= rootBlocksStart && GetFirstBlockIndex(unit) == index) {
            return unit;
        }
    }
    return rootBlocksStart +
           (index - static_cast<int64_t>(innerSource.blockTotal)) * blocksPerCluster;
}

int64_t FATSecondProcessor::GetNextBlock(int64_t block) {
    // The root's destination clusters follow one another in the order they were listed.
    for (size_t k = 0; k < rootUnits.size(); ++k) {
        // This search comes before the range check because a unit can also be a real block of the
        // inner source, whose own chain knows nothing of the renumbered blocks after it.
        if (rootUnits[k] == block) {
            return k + 1 < rootUnits.size() ? rootUnits[k + 1] : -1;
        }
    }
    if (block >= rootBlocksStart) {
        return -1;
    }
    return innerSource.GetNextBlock(block);
}

int64_t FATSecondProcessor::GetExactBlock(uint64_t sector) {
    return innerSource.GetExactBlock(sector);
}

uint32_t FATSecondProcessor::GetDataStarts(std::vector<uint64_t>& starts) {
    return innerSource.GetDataStarts(starts);
}

uint64_t FATSecondProcessor::GetRootBlockCount() {
    return innerSource.GetRootBlockCount();
}

int64_t FATSecondProcessor::GetRootFirstBlock() {
    const int64_t first = innerSource.GetRootFirstBlock();
    // A fixed root has no block number of its own. Its first place is a code, which GetBlocks
    // renumbers to rootBlocksStart, so both methods name the same block.
    return first == FATProcessor::kFixedRoot ? rootBlocksStart : first;
}

uint64_t FATSecondProcessor::GetBlockCount() {
    return innerSource.GetBlockCount();
}

bool FATSecondProcessor::IsDirectoryContinuation(int64_t block) {
    if (block < 0) {
        return false;
    }
    if (block >= rootBlocksStart) {
        // Of the renumbered blocks only the root's first unit can begin the directory. If the root
        // began with a real block, all of them are continuations.
        return rootUnits.empty() || block != rootUnits.front();
    }
    return innerSource.IsDirectoryContinuation(block);
}

// ---- FATMergeProcessor ----

FATMergeProcessor::FATMergeProcessor(FATProcessor& firstVolume, FATProcessor& secondVolume,
                                     const char16_t* name)
    : first(firstVolume), second(secondVolume) {
    // The name is cleaned before its length is measured below, so the size estimate matches the
    // name that ReadBlocks writes.
    CleanMergeName(name, mergeName);
    secondSource = std::make_unique<FATSecondProcessor>(second);
    disk = first.disk;
    sectorSize = first.sectorSize;
    start = first.start;
    sectorCount = first.sectorCount;
    size = first.size;
    cancelFlag = first.cancelFlag;
    cancelFlagArg = first.cancelFlagArg;
    progress = first.progress;
    // The statistics of both volumes in blocks of the smaller cluster.
    blockSize = std::min(first.blockSize, second.blockSize);
    // With clusters of 8 and 2 sectors, blockSize is 2, a is 4 and b is 1, so 100 clusters of the
    // first volume count as 400 blocks.
    const uint64_t a = first.blockSize / blockSize;
    const uint64_t b = second.blockSize / blockSize;
    blockCount = first.blockCount * a + second.blockCount * b;
    freeBlocks = first.freeBlocks * a + second.freeBlocks * b;
    badBlocks = first.badBlocks * a + second.badBlocks * b;
    flags = first.flags | second.flags;
    std::memcpy(volumeLabel, first.volumeLabel, sizeof volumeLabel);
    std::memcpy(volumeId, first.volumeId, sizeof volumeId);
    fileCount = first.fileCount + second.fileCount;
    directoryCount = first.directoryCount + second.directoryCount;
    fileBytes = first.fileBytes + second.fileBytes;
    // The first root takes the merged directory's entries: its long name with the longest
    // suffix the number of entries allows, and its short entry.
    size_t length = 0;
    while (length < 255 && mergeName[length] != 0) {
        ++length;
    }
    if (name == nullptr) {
        // Without a given name the longest possible length is assumed, so the estimate does not
        // fall short.
        length = 255;
    }
    const uint64_t L = length + 3 + Digits(first.rootEntryCount);
    const uint64_t before = first.rootEntryCount;
    // One entry holds 13 characters of a long name, and the rounding adds one for the short entry:
    // 10 characters take 35 / 13 = 2 entries, 14 take 3, and the cap of 255 gives 21.
    first.rootEntryCount += static_cast<uint32_t>((std::min<uint64_t>(L, 255) + 25) / 13);
    for (uint32_t k = 0; k < 8; ++k) {
        const uint64_t grown =
            DirectoryClusters(first.rootEntryCount, k) - DirectoryClusters(before, k);
        // The second volume's needs come from its view, which already includes the growth from the
        // dot entries. The sum is made in 64 bits and capped, so it cannot wrap to a small number.
        clustersNeeded[k] = static_cast<uint32_t>(std::min<uint64_t>(
            uint64_t{first.clustersNeeded[k]} + secondSource->clustersNeeded[k] + grown,
            UINT32_MAX));
    }
}

bool FATMergeProcessor::OnMergeDisk(const FATSourceProcessor& source) const {
    // The answer depends on disk, which SetDestination may switch to the destination's.
    return SameDevice(disk, source.disk);
}

FATSourceProcessor& FATMergeProcessor::FirstInOrder() {
    FATSourceProcessor& a = First();
    FATSourceProcessor& b = *secondSource;
    // Start sectors can be compared only on one disk. If either source lies elsewhere, the first
    // volume goes first.
    if (OnMergeDisk(a) && OnMergeDisk(b) && b.start < a.start) {
        return b;
    }
    return a;
}

void FATMergeProcessor::InvertFAT() {
    // A total already set marks the work as done, so repeated calls cost nothing.
    if (blockTotal != 0) {
        return;
    }
    First().InvertFAT();
    secondSource->InvertFAT();
    blockTotal = First().blockTotal + secondSource->blockTotal;
}

uint32_t FATMergeProcessor::GetRangeState(uint64_t firstSector, uint64_t count) {
    uint32_t state = 0;
    for (FATSourceProcessor* source : {&First(), secondSource.get()}) {
        // The sector range refers to the merge's disk; on another disk the same numbers would name
        // unrelated sectors.
        if (OnMergeDisk(*source)) {
            state |= source->GetRangeState(firstSector, count);
        }
    }
    return state;
}

void FATMergeProcessor::SetDestination(FATProcessor& destination) {
    if (destination.disk != nullptr && SameDevice(destination.disk, second.disk)) {
        disk = destination.disk;
    }
    const uint32_t block = std::min(destination.blockSize, blockSize);
    blockBytes = uint64_t{block} * 512;
    blocksPerCluster = std::max<uint32_t>(1, destination.blockSize / block);
    // A source with larger clusters than the block shows each of its blocks as several.
    if (!firstSource && first.blockSize > block) {
        // With a destination of 16 sectors, a first volume of 8 and a block of 2, the factor is
        // min(8, 4) = 4. A destination of 4 limits it to 2, so that one inner block never spans
        // more than a destination cluster.
        const uint32_t factor = std::min(blocksPerCluster, first.blockSize / block);
        if (factor != 1) {
            // The adapter gets no ownership here, while the second source below is handed over to
            // its adapter. The checks on both keep a repeated call from wrapping a source twice.
            firstSource = std::make_unique<FATAdapterProcessor>(first, nullptr, factor);
        }
    }
    if (dynamic_cast<FATAdapterProcessor*>(secondSource.get()) == nullptr &&
        second.blockSize > block) {
        const uint32_t factor = std::min(blocksPerCluster, second.blockSize / block);
        if (factor != 1) {
            // The reference is taken before the pointer is moved. Moving a unique_ptr leaves the
            // object where it is, so the reference stays valid inside the adapter.
            FATSourceProcessor& inner = *secondSource;
            secondSource =
                std::make_unique<FATAdapterProcessor>(inner, std::move(secondSource), factor);
        }
    }
    First().SetDestination(destination);
    secondSource->SetDestination(destination);
    // Block numbers from secondOffset on belong to the second source: at 500, its block 3 is
    // listed as 503. The minimum of 1 keeps block 0 from counting as the second's when the first
    // has no blocks.
    secondOffset = std::max<int64_t>(1, static_cast<int64_t>(First().GetBlockCount()));
}

void FATMergeProcessor::StartCoping(FATProcessor* destination) {
    for (FATSourceProcessor* source : {&First(), secondSource.get()}) {
        // Only a source on the destination's disk can lie under it.
        source->StartCoping(destination != nullptr && SameDevice(destination->disk, source->disk)
                                ? destination
                                : nullptr);
    }
    copyState = 1;
    activeSource = &FirstInOrder();
    otherDrained = false;
}

uint64_t FATMergeProcessor::GetCopyPosition() {
    if (activeSource == nullptr) {
        RaiseFatFault(FatFault::kSourceSectorUndefined);
    }
    return activeSource->GetCopyPosition();
}

uint64_t FATMergeProcessor::GetBlocks(FATProcessor* destination, int64_t* list, uint64_t capacity,
                                      int64_t& rootPosition) {
    rootPosition = -3;
    // State 1 follows StartCoping and state 2 is the pass without a destination. After that pass
    // has begun, a call with a destination raises until StartCoping is called again.
    if (copyState != 1 && !(copyState == 2 && destination == nullptr)) {
        RaiseFatFault(copyState == 0 ? FatFault::kCopingNotStartedDuringMerge
                                     : FatFault::kCopingNotRestartedDuringMerge);
    }
    // The first call without a destination starts over with the lower source, because the earlier
    // pass may have ended on the other one.
    if (destination == nullptr && copyState == 1) {
        copyState = 2;
        activeSource = &FirstInOrder();
        otherDrained = false;
    }
    for (;;) {
        FATSourceProcessor& source = *activeSource;
        uint64_t got = 0;
        int64_t position = -3;
        // While room is short only the sources under the destination give blocks.
        if (destination == nullptr || SameDevice(destination->disk, source.disk)) {
            got = source.GetBlocks(destination, list, capacity, position);
        }
        // An empty result from one source leads to the other just once; when that one is empty
        // too, zero is returned as the end. Each batch therefore holds blocks of a single source.
        if (got != 0 || otherDrained) {
            if (&source == secondSource.get()) {
                for (uint64_t i = 0; i < got; ++i) {
                    // Negative entries are codes and fillers, and shifting them could turn them
                    // into valid block numbers.
                    if (list[i] >= 0) {
                        list[i] += secondOffset;
                    }
                }
            } else {
                rootPosition = position;
            }
            return got;
        }
        otherDrained = true;
        activeSource = &source == secondSource.get() ? &First() : secondSource.get();
    }
}

void FATMergeProcessor::ReadBlocks(uint8_t* buffer, const int64_t* list, uint64_t count,
                                   uint64_t offset, const NumberArray* map, uint64_t mapOffset) {
    if (offset != 0 || mapOffset != 0) {
        RaiseFatFault(FatFault::kOffsetNotZero);
    }
    FATSourceProcessor& one = First();
    FATProcessor& secondVolume = *secondSource->GetFATProcessor();
    // The second root's new cluster must be known before any reading, since both its dot entries
    // and the entry in the first root refer to it. A stored 3 gives cluster 2, the first data
    // cluster of a FAT volume; smaller values leave the reference at 0, and the next call looks
    // again.
    if (secondVolume.rootReference == 0 && map != nullptr) {
        const int64_t index = secondSource->GetFirstBlockIndex(secondSource->GetRootFirstBlock()) +
                              static_cast<int64_t>(one.blockTotal);
        const uint32_t stored = map->Get(static_cast<uint32_t>(index));
        if (stored >= 3) {
            secondVolume.rootReference = stored - 3 + 2;
        }
    }
    const int64_t rootFirst = one.GetRootFirstBlock();
    const uint64_t r = blocksPerCluster;
    uint64_t i = 0;
    bool secondRun = false;
    while (i < count) {
        // A run of destination clusters of one source; a cluster starting with -1 continues
        // the run it follows.
        auto ofSecond = [&](uint64_t at) {
            return list[at] == -1 ? secondRun : list[at] >= secondOffset;
        };
        secondRun = ofSecond(i);
        uint64_t k = std::min(r, count - i);
        // With secondOffset 500 and 2 blocks per cluster, the list 10, 11, 503, 504, -1, -1 splits
        // into a run of 2 for the first source and a run of 4 for the second. A -1 at the very
        // start goes to the first source.
        while (i + k < count && ofSecond(i + k) == secondRun) {
            k += std::min(r, count - i - k);
        }
        uint8_t* out = buffer + i * blockBytes;
        if (secondRun) {
            // The list keeps its shifted numbers, and the two offsets tell the second source how
            // far its blocks and its map indexes are moved.
            secondSource->ReadBlocks(out, list + i, k, static_cast<uint64_t>(secondOffset), map,
                                     one.blockTotal);
        } else {
            one.ReadBlocks(out, list + i, k, 0, map, 0);
            // The merged directory's entry is added after the read has filled the buffer, and only
            // in the call that delivers the start of the first root.
            for (uint64_t p = 0; p < k; p += r) {
                if (list[i + p] == rootFirst) {
                    AddMergeEntry(out + p * blockBytes, blockBytes / 32 * one.GetRootBlockCount(),
                                  mergeName, first.EntryTimestamp(), secondVolume.rootReference);
                    break;
                }
            }
        }
        i += k;
    }
}

int64_t FATMergeProcessor::GetFirstBlockIndex(int64_t block) {
    if (block < secondOffset) {
        return First().GetFirstBlockIndex(block);
    }
    return secondSource->GetFirstBlockIndex(block - secondOffset) +
           static_cast<int64_t>(First().blockTotal);
}

int64_t FATMergeProcessor::GetFirstBlock(int64_t index) {
    const auto firstTotal = static_cast<int64_t>(First().blockTotal);
    if (index < firstTotal) {
        return First().GetFirstBlock(index);
    }
    return secondSource->GetFirstBlock(index - firstTotal) + secondOffset;
}

int64_t FATMergeProcessor::GetNextBlock(int64_t block) {
    if (block < secondOffset) {
        return First().GetNextBlock(block);
    }
    const int64_t next = secondSource->GetNextBlock(block - secondOffset);
    // The end of a chain must stay -1; shifted by an offset of 500 it would look like block 499 of
    // the first source.
    return next < 0 ? -1 : next + secondOffset;
}

int64_t FATMergeProcessor::GetExactBlock(uint64_t sector) {
    if (OnMergeDisk(First())) {
        const int64_t hit = First().GetExactBlock(sector);
        // From the first source any answer but -3 counts, including its other negative codes. From
        // the second only real blocks do, since a negative code would be read as the first
        // source's.
        if (hit != -3) {
            return hit;
        }
    }
    if (OnMergeDisk(*secondSource)) {
        const int64_t hit = secondSource->GetExactBlock(sector);
        if (hit >= 0) {
            return hit + secondOffset;
        }
    }
    return -3;
}

uint32_t FATMergeProcessor::GetDataStarts(std::vector<uint64_t>& starts) {
    // Only the sources on the merge's disk can line up with the destination.
    starts.clear();
    for (FATSourceProcessor* source : {&First(), secondSource.get()}) {
        if (OnMergeDisk(*source)) {
            // Each source fills a vector of its own, because an implementation may clear the one
            // it gets, as this method does.
            std::vector<uint64_t> own;
            source->GetDataStarts(own);
            starts.insert(starts.end(), own.begin(), own.end());
        }
    }
    return static_cast<uint32_t>(starts.size());
}

uint64_t FATMergeProcessor::GetRootBlockCount() {
    return First().GetRootBlockCount();
}

int64_t FATMergeProcessor::GetRootFirstBlock() {
    return First().GetRootFirstBlock();
}

uint64_t FATMergeProcessor::GetBlockCount() {
    return static_cast<uint64_t>(secondOffset) + secondSource->GetBlockCount();
}

bool FATMergeProcessor::IsDirectoryContinuation(int64_t block) {
    if (block < 0) {
        return false;
    }
    if (block < secondOffset) {
        return First().IsDirectoryContinuation(block);
    }
    return secondSource->IsDirectoryContinuation(block - secondOffset);
}

std::unique_ptr<FSProcessor> FATProcessor::Merge(FSProcessor& other, const char16_t* mergeDirName) {
    auto* second = dynamic_cast<FATProcessor*>(&other);
    const int32_t type = other.GetType();
    // The cast rejects processors that are not FAT at all, and the type check then admits only
    // types 9 and 10. The cast result is tested before it is dereferenced below.
    if (second == nullptr || (type != 9 && type != 10)) {
        RaiseMergeImpossible();
    }
    return std::make_unique<FATMergeProcessor>(*this, *second, mergeDirName);
}

}  // namespace resizer
