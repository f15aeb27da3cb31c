// The source side of a FAT copy over a loaded volume: the chain heads and groups, the range
// state with the copy's bookkeeping, the hand-out of blocks unit by unit, the exact blocks that
// stay in place, and the reading of blocks in the destination's format.
#include <algorithm>
#include <cstring>

#include "resizer/base/error.h"
#include "resizer/fat/fat_copy.h"
#include "resizer/fat/fat_errors.h"
#include "resizer/fat/fat_processor.h"
#include "resizer/same_device.h"

namespace resizer {

// A block is the unit traded with the destination: a part of a cluster when splitFactor is above
// 1, else a whole one. Clusters of 8 sectors with splitFactor 4 give blocks of 2; with joinFactor
// 4 and no split, blocks of 8 and peer clusters of 32.
uint64_t FATProcessor::BlockSectors() const {
    return blockSize / splitFactor;
}

uint64_t FATProcessor::PeerClusterSectors() const {
    return BlockSectors() * joinFactor;
}

// Adds back the one that StoreFileSize took off. The result means something for file clusters
// only, as directory clusters hold digits of the directory's length.
uint64_t FATProcessor::UsedSectors(uint32_t compacted) const {
    return blockSize == 1 ? 1 : uint64_t{clusterFill.Get(compacted)} + 1;
}

bool FATProcessor::IsDirectoryCluster(uint32_t compacted) const {
    return directoryClusters.Test(compacted);
}

uint32_t FATProcessor::DirectoryFirst(uint32_t compacted) const {
    // With joinFactor 1 both tables know directory clusters only. If these are 4, 7 and 9 and a
    // directory runs 7, 4, then cluster 4 has rank 0, groupOf gives 1, and the set bit number 1 is
    // 7. Otherwise groupOf is indexed by the cluster itself. InvertFAT must have run first.
    if (joinFactor == 1) {
        const uint32_t rank = headRank.Count(0, compacted);
        return headRank.FindNth(0, groupOf.Get(rank), Bitmap::kNone);
    }
    return headRank.FindNth(0, groupOf.Get(compacted), Bitmap::kNone);
}

uint64_t FATProcessor::DirectorySectors(uint32_t first) const {
    if (int64_t{first} == rootIndex) {
        return (uint64_t{rootEntryCount} + 15) / 16;
    }
    const std::vector<uint32_t> chain = ChainOf(ClusterOf(first));
    if (blockSize == 1) {
        uint64_t sectors = 1;
        for (uint32_t c : chain) {
            sectors += directorySizeMarks.Test(c) ? 1 : 0;
        }
        return sectors;
    }
    uint64_t value = 0;
    uint64_t weight = 1;
    for (uint32_t c : chain) {
        value += clusterFill.Get(c) * weight;
        weight *= blockSize;
        // Stops the sum before the weight can overflow on a long chain.
        if (weight > (uint64_t{1} << 40)) {
            break;
        }
    }
    return value + 1;
}

// Gives the bit of visited that stands for the cluster: with joinFactor 1 a block number, for a
// directory that of its first block; otherwise the number of the group.
uint64_t FATProcessor::UnitOfCluster(uint32_t compacted) const {
    if (joinFactor == 1) {
        const uint32_t first =
            IsDirectoryCluster(compacted) ? DirectoryFirst(compacted) : compacted;
        return uint64_t{first} * splitFactor;
    }
    return groupOf.Get(compacted);
}

bool FATProcessor::HandedOut(uint32_t compacted) const {
    if (joinFactor > 1 || IsDirectoryCluster(compacted)) {
        return visited.Test(static_cast<uint32_t>(UnitOfCluster(compacted)));
    }
    // A split file cluster counts as handed out when all its parts are marked. GetBlocks also
    // marks the parts behind the end of the data, so that they do not hold this back.
    for (uint32_t p = 0; p < splitFactor; ++p) {
        if (!visited.Test(compacted * splitFactor + p)) {
            return false;
        }
    }
    return true;
}

bool FATProcessor::IsDirectoryContinuation(int64_t block) {
    if (block < 0) {
        return false;
    }
    const auto c = static_cast<uint32_t>(joinFactor == 1 ? block / splitFactor : block);
    if (c >= usedCount || !IsDirectoryCluster(c)) {
        return false;
    }
    // True for any block of a directory but its very first, since a directory travels whole from
    // there.
    return DirectoryFirst(c) != c || (joinFactor == 1 && block % splitFactor != 0);
}

void FATProcessor::InvertFAT() {
    // A nonzero blockTotal means the tables are built, so later calls return at once.
    if (blockTotal != 0) {
        return;
    }
    chainHeads.Resize(usedCount);
    chainHeads.SetRange(0, usedCount, true);
    // All clusters start as heads, and each one that a link points to loses its bit. Links 0 to 2,
    // with 1 and 2 ending their chains, leave 0 and 1. A free or bad cluster clears its own bit.
    // Finding a bit already cleared means that two links lead to one cluster.
    for (uint32_t i = 0; i < usedCount; ++i) {
        const int64_t next = Next(i);
        if (next == kEndOfChain) {
            continue;
        }
        const auto at = static_cast<uint32_t>(next >= 0 ? next : i);
        if (!chainHeads.Test(at)) {
            RaiseFatFault(FatFault::kUnableToInvertFat);
        }
        chainHeads.Set(at, false);
    }
    // GetBlocks needs the true chain starts later, while chainHeads is emptied or refilled with
    // group starts below.
    fileHeads.Assign(chainHeads);
    if (joinFactor == 1) {
        headRank.Build(directoryClusters);
        const uint32_t directories = directoryClusters.CountSet(0, Bitmap::kNone);
        groupOf.Resize(std::max<uint32_t>(directories, 1), std::max<uint32_t>(directories, 1));
        for (uint32_t c = directoryClusters.FindSet(0); c != Bitmap::kNone;
             c = directoryClusters.FindSet(c + 1)) {
            if (!chainHeads.Test(c)) {
                continue;
            }
            const uint32_t rank = headRank.Count(0, c);
            for (uint32_t k : ChainOf(ClusterOf(c))) {
                if (directoryClusters.Test(k)) {
                    groupOf.Put(headRank.Count(0, k), rank);
                }
            }
        }
        chainHeads.Resize(0);
        // At least 1, so that even a volume without blocks counts as done in the test at the top.
        blockTotal = std::max<uint64_t>(1, GetBlockCount());
        return;
    }
    // Every joinFactor-th cluster of a chain starts a group.
    Bitmap firsts;
    firsts.Assign(chainHeads);
    chainHeads.SetRange(0, usedCount, false);
    uint64_t groups = 0;
    for (uint32_t h = firsts.FindSet(0); h != Bitmap::kNone; h = firsts.FindSet(h + 1)) {
        uint64_t k = 0;
        for (uint32_t c : ChainOf(ClusterOf(h))) {
            // With joinFactor 4 a chain of 10 clusters gets starts at places 0, 4 and 8, so three
            // groups.
            if (k++ % joinFactor == 0) {
                chainHeads.Set(c, true);
                ++groups;
            }
        }
    }
    blockTotal = std::max<uint64_t>(1, groups);
    headRank.Build(chainHeads);
    groupOf.Resize(std::max<uint32_t>(usedCount, 1), static_cast<uint32_t>(blockTotal));
    // A second pass is needed because ranks are known only once all starts are set. A file changes
    // rank at each start, whereas a directory keeps the rank of its first cluster throughout,
    // which is how DirectoryFirst finds it.
    for (uint32_t h = firsts.FindSet(0); h != Bitmap::kNone; h = firsts.FindSet(h + 1)) {
        const bool directory = IsDirectoryCluster(h);
        uint32_t rank = headRank.Count(0, h);
        for (uint32_t c : ChainOf(ClusterOf(h))) {
            if (!directory && chainHeads.Test(c)) {
                rank = headRank.Count(0, c);
            }
            groupOf.Put(c, rank);
        }
    }
}

// Takes absolute disk sectors and returns bits: 1 data in use, 2 data not yet handed out, 4 a bad
// cluster, 8 a unit that can stay in place, 16 free space. A range wholly outside the data area
// gives 0, and exactly 16 means that only free space was found.
uint32_t FATProcessor::GetRangeState(uint64_t firstSector, uint64_t count) {
    const uint64_t dataStart = start + firstDataSector;
    const uint64_t end = firstSector + count;
    if (count == 0 || end <= dataStart || firstSector >= start + size) {
        return 0;
    }
    const bool cut = firstSector < dataStart;
    const uint64_t from = std::max(firstSector, dataStart) - dataStart;
    const uint64_t to = std::min(end, start + size) - dataStart;
    const uint64_t firstCluster = from / blockSize;
    const uint64_t lastCluster = (to - 1) / blockSize;
    // Before the chain model exists only free or used can be told: 16 if any cluster is free.
    const bool model = usedCount != 0 && usedRankBuilt;
    if (!model) {
        uint32_t state = 0;
        for (uint64_t cluster = firstCluster; cluster <= lastCluster && cluster < blockCount;
             ++cluster) {
            state |= usedClusters.Test(static_cast<uint32_t>(cluster)) ? 1 : 16;
        }
        return (state & 16) != 0 ? 16 : state;
    }
    uint32_t state = cut ? 0 : 8;
    const uint64_t g = BlockSectors();
    // The exact bit: a unit starting right here that can stay where it is.
    if (state == 8) {
        const uint64_t inCluster = from % blockSize;
        bool exact = inCluster % g == 0 && firstCluster < blockCount &&
                     usedClusters.Test(static_cast<uint32_t>(firstCluster));
        uint32_t c = 0;
        if (exact) {
            c = Compacted(static_cast<uint32_t>(firstCluster));
            // Directories are left out because they are converted on the way and cannot simply
            // stay.
            exact = !IsDirectoryCluster(c) && Next(c) != kFree && Next(c) != kBad;
        }
        if (exact && joinFactor == 1 && blockSize > 1) {
            // With clusters of 8, blocks of 2 and 5 sectors used, the part at sector 4 needs a
            // range of only 1 sector, and the part at 6 holds no data and is refused.
            const uint64_t used = UsedSectors(c);
            exact = inCluster < used && count >= std::min(g, used - inCluster);
        } else if (exact && joinFactor > 1) {
            exact = chainHeads.Test(c);
            uint64_t used = 0;
            int64_t k = c;
            // The clusters of the group must lie side by side on disk in chain order: 100, 101,
            // 102, 103 can stay, while 100, 101, 105 fails at the third. The range has to hold all
            // their used sectors.
            for (uint32_t n = 0; exact && k >= 0 && n < joinFactor; ++n) {
                const auto at = static_cast<uint32_t>(k);
                if (n != 0 && ClusterOf(at) != ClusterOf(c) + n) {
                    exact = false;
                }
                used += UsedSectors(at);
                k = Next(at);
            }
            exact = exact && count >= used;
        }
        if (!exact) {
            state = 0;
        }
    }
    for (uint64_t cluster = firstCluster; cluster <= lastCluster && cluster < blockCount;
         ++cluster) {
        const auto index = static_cast<uint32_t>(cluster);
        if (!usedClusters.Test(index)) {
            state |= 16;
            continue;
        }
        const uint32_t c = Compacted(index);
        const int64_t next = Next(c);
        if (next == kFree) {
            state |= 16;
            continue;
        }
        if (next == kBad) {
            state = (state | 4) & ~8u;
            continue;
        }
        // Skips a file cluster whose data ends before the range starts; it adds neither the used
        // nor the free bit. With 8-sector clusters, cluster 3 and 5 sectors used, the data ends at
        // 29, so a range from 30 passes it by.
        if (blockSize > 1 && !IsDirectoryCluster(c) &&
            cluster * blockSize + UsedSectors(c) <= from) {
            continue;
        }
        state |= 1;
        // Before StartCoping the visited map still holds clusters seen by the scan, so it says
        // nothing about the hand-out.
        if (copyState != 0 && !HandedOut(c)) {
            state |= 2;
        }
    }
    return state;
}

int64_t FATProcessor::GetFirstBlockIndex(int64_t block) {
    if (joinFactor == 1) {
        return block;
    }
    if (block < 0 || static_cast<uint64_t>(block) >= usedCount ||
        !chainHeads.Test(static_cast<uint32_t>(block))) {
        RaiseFatFault(FatFault::kNonFirstBlockInGetFirstBlockIndex);
    }
    // Numbers the group starts in rising cluster order; GetFirstBlock is the way back.
    return headRank.Count(0, static_cast<uint32_t>(block));
}

int64_t FATProcessor::GetFirstBlock(int64_t index) {
    if (joinFactor == 1) {
        return index;
    }
    return headRank.FindNth(0, static_cast<uint32_t>(index), Bitmap::kNone);
}

int64_t FATProcessor::GetNextBlock(int64_t block) {
    if (joinFactor == 1) {
        // With splitFactor 4 block 8 leads to 9, 10 and 11, and from 11 the link of cluster 2 is
        // followed to the first part of the next cluster.
        if ((block + 1) % splitFactor != 0) {
            return block + 1;
        }
        const int64_t next = Next(static_cast<uint32_t>(block / splitFactor));
        if (next < 0) {
            return -1;
        }
        if (static_cast<uint64_t>(next) >= usedCount) {
            RaiseFatFault(FatFault::kCantGetNextBlock2);
        }
        return next * splitFactor;
    }
    if (block < 0 || static_cast<uint64_t>(block) >= usedCount ||
        !chainHeads.Test(static_cast<uint32_t>(block))) {
        RaiseFatFault(FatFault::kNextOfNonFirstBlock);
    }
    int64_t c = block;
    // Steps over a whole group, and gives -1 when the chain ends inside it or right behind it.
    for (uint32_t n = 0; n < joinFactor; ++n) {
        c = Next(static_cast<uint32_t>(c));
        if (c < 0) {
            return -1;
        }
        if (static_cast<uint64_t>(c) >= usedCount) {
            RaiseFatFault(FatFault::kCantGetNextBlock1);
        }
    }
    return c;
}

void FATProcessor::StartCoping(FATProcessor* destination) {
    // The map of the chain check becomes the map of the hand-out, one bit per block or per group.
    // Shrinking it to nothing first drops the old marks.
    visited.Resize(0);
    visited.Resize(static_cast<uint32_t>(joinFactor == 1 ? GetBlockCount() : blockTotal));
    copyState = 1;
    copyCursor = 0;
    chainResume = -1;
    if (destination == nullptr || splitFactor == 1) {
        return;
    }
    // Sector numbers of the two volumes are compared below, which makes sense only on one disk.
    if (!SameDevice(destination->disk, disk)) {
        RaiseFatFault(FatFault::kInvalidDestDrive);
    }
    freeInSource.Resize(0);
    freeInSource.Resize(static_cast<uint32_t>(GetBlockCount()));
    const uint64_t g = BlockSectors();
    for (uint32_t c = 0; c < usedCount; ++c) {
        if (IsDirectoryCluster(c) || Next(c) == kFree || Next(c) == kBad) {
            continue;
        }
        const uint64_t needed = (UsedSectors(c) + g - 1) / g;
        for (uint32_t p = 0; p < needed; ++p) {
            const uint64_t sector = start + ClusterSector(ClusterOf(c)) + p * g;
            // Marks the blocks whose own sectors are wholly free in the destination. Only parts
            // with data are asked about: 5 used sectors in blocks of 2 make three parts. GetBlocks
            // hands out just these while it is given a destination.
            if (destination->GetRangeState(sector, g) == 16) {
                freeInSource.Set(c * splitFactor + p, true);
            }
        }
    }
}

uint64_t FATProcessor::GetCopyPosition() {
    if (copyCursor >= usedCount) {
        return start + size;
    }
    // While a chain is being resumed this is the place of its first cluster, not of chainResume.
    return start + ClusterSector(ClusterOf(copyCursor));
}

// Fills list and returns the number of entries; with room in the list, 0 means that the pass is
// over. Block numbers are 0 or more, -2 opens the fixed root and -1 fills up. The first call
// without a destination starts the last pass, after which a call with one raises until
// StartCoping. rootPosition stays -3 unless the root is in this list.
uint64_t FATProcessor::GetBlocks(FATProcessor* destination, int64_t* list, uint64_t capacity,
                                 int64_t& rootPosition) {
    rootPosition = -3;
    if (copyState != 1 && !(copyState == 2 && destination == nullptr)) {
        RaiseFatFault(copyState == 0 ? FatFault::kCopingNotStarted : FatFault::kCopingNotRestarted);
    }
    uint64_t n = 0;
    if (destination == nullptr && copyState == 1) {
        if (rootCluster == kFixedRoot) {
            const uint64_t rootBlocks = GetRootBlockCount();
            // Thrown before copyState changes, so the call can be repeated with a longer list.
            if (capacity < rootBlocks) {
                throw GetBlocksError();
            }
            for (uint64_t k = 0; k < rootBlocks; ++k) {
                list[n++] = k == 0 ? -2 : -1;
            }
            rootPosition = 0;
        }
        copyState = 2;
        // The walk starts again from the first cluster to pick up what the pass with a destination
        // left; visited keeps blocks from going out twice.
        copyCursor = 0;
        chainResume = -1;
    }
    const uint64_t g = BlockSectors();
    const uint64_t peer = PeerClusterSectors();
    // Lists the unit of one cluster unless it was handed out; false when the list is full.
    auto handOut = [&](uint32_t c) -> bool {
        const bool directory = IsDirectoryCluster(c);
        if (!directory && joinFactor == 1 && splitFactor > 1) {
            const uint64_t needed = (UsedSectors(c) + g - 1) / g;
            for (uint32_t p = 0; p < splitFactor; ++p) {
                const uint32_t b = c * splitFactor + p;
                if (visited.Test(b)) {
                    continue;
                }
                if (p >= needed) {
                    visited.Set(b, true);
                    continue;
                }
                // Left unmarked, so the last pass still finds it.
                if (destination != nullptr && !freeInSource.Test(b)) {
                    continue;
                }
                if (n == capacity) {
                    return false;
                }
                list[n++] = b;
                visited.Set(b, true);
            }
            return true;
        }
        if (joinFactor > 1 && !directory && !chainHeads.Test(c)) {
            return true;
        }
        const uint32_t first = directory ? DirectoryFirst(c) : c;
        const auto unit = static_cast<uint32_t>(UnitOfCluster(c));
        if (visited.Test(unit)) {
            return true;
        }
        std::vector<uint32_t> clusters;
        uint64_t sectors = 0;
        if (directory) {
            clusters = ChainOf(ClusterOf(first));
            sectors = DirectorySectors(first);
        } else if (joinFactor == 1) {
            clusters.push_back(c);
            sectors = UsedSectors(c);
        } else {
            int64_t k = c;
            for (uint32_t m = 0; k >= 0 && m < joinFactor; ++m) {
                clusters.push_back(static_cast<uint32_t>(k));
                sectors += UsedSectors(static_cast<uint32_t>(k));
                k = Next(static_cast<uint32_t>(k));
            }
        }
        // Rounded up to whole destination clusters. With joinFactor 4 and blocks of 8 sectors, a
        // directory of 40 sectors needs 2 of them, which is 8 entries; places without a block of
        // their own become -1.
        const uint64_t needed = (sectors + peer - 1) / peer;
        const uint64_t entries = needed * joinFactor;
        // A unit is not torn between two lists. If it does not fit even an empty list, waiting for
        // the next call would not help, hence the exception.
        if (entries > capacity - n) {
            if (n == 0) {
                throw GetBlocksError();
            }
            return false;
        }
        if (directory && int64_t{first} == rootIndex) {
            rootPosition = static_cast<int64_t>(n);
        }
        const uint64_t end = n + entries;
        for (uint32_t k : clusters) {
            if (joinFactor == 1) {
                for (uint32_t p = 0; p < splitFactor; ++p) {
                    const uint32_t b = k * splitFactor + p;
                    if (b >= visited.Count()) {
                        RaiseFatFault(FatFault::kInvalidBlockNumberInGetBlocks1);
                    }
                    // Marked even when the list has its share already: a chain of 12 blocks with
                    // 20 sectors of entries in blocks of 2 lists 10 and only marks the other two.
                    visited.Set(b, true);
                    if (n < end) {
                        list[n++] = b;
                    }
                }
            } else {
                if (k >= usedCount) {
                    RaiseFatFault(FatFault::kInvalidBlockNumberInGetBlocks2);
                }
                if (chainHeads.Test(k)) {
                    visited.Set(headRank.Count(0, k), true);
                }
                if (n < end) {
                    list[n++] = k;
                }
            }
        }
        visited.Set(unit, true);
        while (n < end) {
            list[n++] = -1;
        }
        return true;
    };
    // Directories go out whole where the walk meets them; a file goes out along its chain from
    // its first cluster, so that its clusters land one after another in the destination.
    for (; copyCursor < usedCount; ++copyCursor) {
        const uint32_t c = copyCursor;
        const int64_t next = Next(c);
        if (next == kFree || next == kBad) {
            continue;
        }
        if (IsDirectoryCluster(c)) {
            if (!handOut(c)) {
                return n;
            }
            continue;
        }
        if (!fileHeads.Test(c)) {
            continue;
        }
        // If the last call stopped inside this chain, copyCursor still stands on its first cluster
        // and the walk goes on from the place that did not fit.
        int64_t k = chainResume >= 0 ? chainResume : int64_t{c};
        while (k >= 0) {
            const auto at = static_cast<uint32_t>(k);
            if (at >= usedCount) {
                RaiseFatFault(joinFactor == 1 ? FatFault::kInvalidBlockNumberInGetBlocks1
                                              : FatFault::kInvalidBlockNumberInGetBlocks2);
            }
            if (!handOut(at)) {
                chainResume = k;
                return n;
            }
            k = Next(at);
        }
        chainResume = -1;
    }
    return n;
}

// Returns the block that starts at this sector if it can stay there, else -3, and marks it so that
// GetBlocks leaves it out. The visited map must already have the size StartCoping gives it.
int64_t FATProcessor::GetExactBlock(uint64_t sector) {
    if ((GetRangeState(sector, PeerClusterSectors()) & 8) == 0) {
        return -3;
    }
    const uint64_t relative = sector - start - firstDataSector;
    const auto cluster = static_cast<uint32_t>(relative / blockSize);
    if (!usedClusters.Test(cluster)) {
        RaiseFatFault(FatFault::kExactBlockCantBeFree);
    }
    const uint32_t c = Compacted(cluster);
    if (joinFactor == 1) {
        const uint32_t b =
            c * splitFactor + static_cast<uint32_t>(relative % blockSize / BlockSectors());
        visited.Set(b, true);
        return b;
    }
    if (!chainHeads.Test(c)) {
        RaiseFatFault(FatFault::kExactBlockShouldBeFirst);
    }
    visited.Set(groupOf.Get(c), true);
    return c;
}

void FATProcessor::ReadBlocks(uint8_t* buffer, const int64_t* list, uint64_t count, uint64_t offset,
                              const NumberArray* map, uint64_t mapOffset) {
    const uint64_t g = BlockSectors();
    const uint64_t blockBytes = g * 512;
    const uint64_t own = joinFactor == 1 ? GetBlockCount() : usedCount;
    // Takes the offset off real block numbers and lets the negative markers through unchanged.
    auto blockOf = [&](int64_t value) -> int64_t {
        if (value < 0) {
            return value;
        }
        if (static_cast<uint64_t>(value) < offset) {
            RaiseFatFault(FatFault::kBlockNumberLessThanOffset);
        }
        return value - static_cast<int64_t>(offset);
    };
    auto sectorOf = [&](int64_t b) {
        const auto c = static_cast<uint32_t>(joinFactor == 1 ? b / splitFactor : b);
        const uint64_t part = joinFactor == 1 ? static_cast<uint64_t>(b) % splitFactor : 0;
        return ClusterSector(ClusterOf(c)) + part * g;
    };
    SectorBuffer directoryBuffer;
    uint64_t i = 0;
    while (i < count) {
        uint8_t* out = buffer + i * blockBytes;
        const int64_t b = blockOf(list[i]);
        if (b == -1) {
            std::memset(out, 0, blockBytes);
            ++i;
            continue;
        }
        // With an offset, the number one past the last block stands for the fixed root. If own is
        // 1000 and offset 5000, the value 6000 is the root, and 6001, 6002 or -1 behind it extend
        // the room it is read into.
        const bool mergedRoot = b >= 0 && static_cast<uint64_t>(b) == own && offset != 0;
        if (b == -2 || mergedRoot) {
            uint64_t k = 1;
            while (i + k < count &&
                   (list[i + k] == -1 || (mergedRoot && list[i + k] >= 0 &&
                                          blockOf(list[i + k]) == b + static_cast<int64_t>(k)))) {
                ++k;
            }
            ReadFixedRoot(out, k * g * 16, map, mapOffset);
            i += k;
            continue;
        }
        if (b < 0 || static_cast<uint64_t>(b) >= own) {
            RaiseFatFault(FatFault::kInvalidBlockToRead);
        }
        const auto c = static_cast<uint32_t>(joinFactor == 1 ? b / splitFactor : b);
        if (IsDirectoryCluster(c)) {
            const uint32_t first = DirectoryFirst(c);
            const bool root = int64_t{first} == rootIndex;
            const uint64_t sectors = DirectorySectors(first);
            // The same rounding as in GetBlocks, so the directory takes up as many list places
            // here as it was given there.
            const uint64_t f = (sectors + g * joinFactor - 1) / (g * joinFactor) * joinFactor;
            if (f > count - i) {
                RaiseFatFault(FatFault::kNotEnoughSpaceToReadDirectory);
            }
            const std::vector<uint32_t> chain = ChainOf(ClusterOf(first));
            for (uint32_t k : chain) {
                if (k >= usedCount) {
                    RaiseFatFault(FatFault::kInvalidDirectoryChain);
                }
            }
            const uint64_t bytes = chain.size() * ClusterBytes();
            if (directoryBuffer.Size() < bytes) {
                directoryBuffer.Allocate(bytes, sectorSize);
            }
            ReadChain(chain, directoryBuffer.Data());
            ConvertDirectory(directoryBuffer.Data(), bytes / 32, out, f * g * 16, map, mapOffset,
                             root);
            i += f;
            continue;
        }
        // A run of data blocks that follow one another on disk, -1 places among them.
        const uint64_t first = sectorOf(b);
        uint64_t k = 1;
        // last moves only on a real block, so -1 places at the end stay out of the read. For 10,
        // -1, 12, -1 with 12 two blocks behind 10 on disk, three blocks are read and the last
        // place is left to the next round.
        uint64_t last = 1;
        while (i + k < count) {
            const int64_t e = blockOf(list[i + k]);
            if (e == -1) {
                ++k;
                continue;
            }
            if (e < 0 || static_cast<uint64_t>(e) >= own) {
                break;
            }
            const auto ec = static_cast<uint32_t>(joinFactor == 1 ? e / splitFactor : e);
            if (IsDirectoryCluster(ec) || sectorOf(e) != first + k * g) {
                break;
            }
            ++k;
            last = k;
        }
        Read(first, last * g, out);
        // Must follow the read, which also filled the gaps with whatever lies there on disk.
        for (uint64_t j = 1; j < last; ++j) {
            if (list[i + j] == -1) {
                std::memset(out + j * blockBytes, 0, blockBytes);
            }
        }
        i += last;
    }
}

}  // namespace resizer
