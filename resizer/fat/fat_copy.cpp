// The destination's side of a FAT copy: the reserved area taken from a source of the same kind,
// the scan of a destination on the source's disk for bad and in-place clusters, the placement
// and copy passes, the chains rebuilt from the placement map, and the boot-sector copies kept in
// tracked sectors and in BOOTSECT.DOS/BOOTSECT.DAT.
#include "resizer/fat/fat_copy.h"

#include <algorithm>
#include <cstring>

#include "common/util/little_endian.h"
#include "resizer/base/error.h"
#include "resizer/fat/fat_errors.h"
#include "resizer/fat/fat_processor.h"
#include "resizer/generic/batch_writer.h"
#include "resizer/generic/job_queue.h"
#include "resizer/same_device.h"

namespace resizer {

constinit ErrorRecord kErrorDuringSecondPassRecord = MakeRecord(
    kInternalErrorCode, 0x82DB9339B7FA0200ull, "Internal error: error during second pass");

namespace {

constexpr uint32_t kUnmapped = 0;
constexpr uint32_t kMapFixedRoot = 1;
constexpr uint32_t kMapZero = 2;
constexpr uint64_t kLeastBatch = 0x400000;
constexpr int64_t kNoRoot = INT64_MIN;

bool IsBootSector(const uint8_t* sector) {
    return (sector[0] & 0xFD) == 0xE9 && sector[510] == 0x55 && sector[511] == 0xAA;
}

// One batch of the copy pass between two disks: the data of whole destination clusters and the
// cluster each one goes to.
struct CopySlice : JobQueue::Job {
    SectorBuffer data;
    std::vector<int64_t> targets;
    uint64_t clusters = 0;
};

// Writes the batches of the copy pass while the job's thread reads the next ones. The slices
// belong to the copy, so a discarded one needs nothing.
class CopyWriter : public JobQueue::Thread {
public:
    explicit CopyWriter(FATProcessor& destination) : destination_(destination) {}
    void Run(JobQueue::Job* job) override {
        auto* slice = static_cast<CopySlice*>(job);
        destination_.WriteDestinationBlocks(slice->data.Data(), slice->targets.data(),
                                            slice->clusters);
        destination_.ReportProgress();
    }
    void Discard(JobQueue::Job*) override {}

private:
    FATProcessor& destination_;
};

}  // namespace

void FATProcessor::CopyReservedArea(FATProcessor& source) {
    const uint32_t n = std::min(source.reservedSectors, reservedSectors);
    source.Read(0, n, bootArea.Data());
}

void FATProcessor::WriteDestinationBlocks(const uint8_t* buffer, const int64_t* clusters,
                                          uint64_t count) {
    const uint64_t bytes = ClusterBytes();
    uint64_t i = 0;
    while (i < count) {
        if (clusters[i] == -2) {
            uint64_t k = 1;
            while (i + k < count && clusters[i + k] == -1) {
                ++k;
            }
            WriteFixedRoot(buffer + i * bytes, k * bytes / 32);
            i += k;
            continue;
        }
        if (clusters[i] < 0 || static_cast<uint64_t>(clusters[i]) >= blockCount) {
            RaiseFatFault(FatFault::kInvalidBlockToWrite);
        }
        uint64_t k = 1;
        while (i + k < count && clusters[i + k] == clusters[i] + static_cast<int64_t>(k)) {
            ++k;
        }
        Write(ClusterSector(static_cast<uint32_t>(clusters[i])), k * blockSize, buffer + i * bytes);
        i += k;
    }
}

// What the placement pass and the copy pass share: the batch list of source blocks, the slices
// their data is read into, the writer thread between two disks, and where the walk over the
// source's blocks and the destination's free clusters stands.
struct FATProcessor::CopyPasses {
    CopyPasses(FATSourceProcessor& from, bool inPlace, bool enoughRoom)
        : source(from), inPlace(inPlace), enoughRoom(enoughRoom) {}

    // Whether batch position i lies in the root, and whether it is the root's first block.
    [[nodiscard]] bool InRoot(uint64_t i) const {
        const auto at = static_cast<int64_t>(i);
        return rootAt != kNoRoot && at >= rootAt && at < rootAt + static_cast<int64_t>(rootBlocks);
    }
    [[nodiscard]] bool RootFirst(uint64_t i) const { return static_cast<int64_t>(i) == rootAt; }

    FATSourceProcessor& source;
    const bool inPlace;
    const bool enoughRoom;
    bool sameDisk = false;
    // Source blocks per destination cluster, and the bytes of one source block.
    uint64_t r = 0;
    uint64_t blockBytes = 0;
    uint64_t capacity = 0;
    bool threaded = false;
    uint64_t sliceClusters = 0;
    uint64_t rootBlocks = 0;
    bool fixedRootHere = false;
    std::vector<int64_t> list;
    CopySlice slices[kWriterSlices];
    uint32_t current = 0;
    std::unique_ptr<JobQueue> writer;

    // The current pass.
    int pass = 0;
    uint64_t passCapacity = 0;
    bool useDestination = false;
    uint64_t pending = 0;
    // Blocks at the front of the list whose data is already in the buffer.
    uint64_t read = 0;
    // Batch position of the root's first block; negative when it began in an earlier batch.
    int64_t rootAt = kNoRoot;
    uint32_t cursor = 0;
    bool wrapped = false;
    uint64_t rootSeen = 0;
    bool ended = false;
};

void FATProcessor::SizeCopyBatches(CopyPasses& c) {
    c.sameDisk = SameDevice(disk, c.source.disk);
    c.r = c.source.BlocksPerCluster();
    const uint64_t g = blockSize / c.r;
    const uint64_t perCluster = c.r * (g * 512 + 4);
    const uint64_t mapBytes =
        NumberArray::StorageBytes(placementMap.Count(), placementMap.Width()) +
        rootList.size() * 4 + ClusterBytes();
    const uint64_t batchBytes = std::max(kLeastBatch, mapBytes);
    const uint64_t batchClusters = std::max<uint64_t>(1, batchBytes / perCluster);
    c.capacity = batchClusters * c.r;
    c.blockBytes = g * 512;
    c.list.resize(c.capacity);
    // On one disk the copy pass reads and writes on this thread, one batch at a time. Between
    // two disks a writer thread writes each batch while this thread reads the next one into
    // another slice; every slice holds the least batch, which the largest directory or root
    // area fits into.
    c.threaded = !c.sameDisk;
    c.sliceClusters = c.threaded ? std::max<uint64_t>(1, kLeastBatch / perCluster) : batchClusters;
    for (uint32_t k = 0; k < (c.threaded ? kWriterSlices : 1); ++k) {
        c.slices[k].data.Allocate(c.sliceClusters * ClusterBytes(), sectorSize);
        c.slices[k].targets.resize(c.sliceClusters);
    }
    c.rootBlocks = c.source.GetRootBlockCount();
    c.fixedRootHere = !IsFat32();
}

void FATProcessor::HandOutExactClusters(CopyPasses& c) {
    for (uint32_t k = exactClusters.FindSet(0); k != Bitmap::kNone;
         k = exactClusters.FindSet(k + 1)) {
        const int64_t hit = c.source.GetExactBlock(start + ClusterSector(k));
        if (c.pass == 0) {
            if (hit < 0) {
                exactClusters.Set(k, false);
                usedClusters.Set(k, false);
                ++freeBlocks;
                continue;
            }
            placementMap.Put(static_cast<uint32_t>(c.source.GetFirstBlockIndex(hit)), k + 3);
        }
    }
}

bool FATProcessor::FetchCopyBatch(CopyPasses& c, uint64_t& n) {
    for (;;) {
        uint64_t got = 0;
        if (!c.ended && c.pending < c.passCapacity) {
            int64_t position = -3;
            try {
                got =
                    c.source.GetBlocks(c.useDestination ? this : nullptr, c.list.data() + c.pending,
                                       c.passCapacity - c.pending, position);
                if (got == 0) {
                    if (c.useDestination) {
                        c.useDestination = false;
                        continue;
                    }
                    c.ended = true;
                }
            } catch (const GetBlocksError&) {
                if (c.pending == 0) {
                    throw;
                }
            }
            if (position >= 0 && got != 0) {
                c.rootAt = static_cast<int64_t>(c.pending) + position;
            }
        }
        n = c.pending + got;
        if (n == 0) {
            if (c.ended) {
                return false;
            }
            throw GetBlocksError();
        }
        return true;
    }
}

uint32_t FATProcessor::NextFreeCluster(CopyPasses& c) {
    for (;;) {
        if (c.cursor >= blockCount) {
            if (c.enoughRoom) {
                RaiseFatFault(FatFault::kNotEnoughBlocksOnDestination);
            }
            if (c.wrapped) {
                return Bitmap::kNone;
            }
            c.wrapped = true;
            c.cursor = 0;
        }
        if (c.wrapped && !c.enoughRoom &&
            start + ClusterSector(c.cursor) >= c.source.GetCopyPosition()) {
            return Bitmap::kNone;
        }
        if (!usedClusters.Test(c.cursor) &&
            (!c.sameDisk ||
             (c.source.GetRangeState(start + ClusterSector(c.cursor), blockSize) & 2) == 0)) {
            return c.cursor++;
        }
        ++c.cursor;
    }
}

uint64_t FATProcessor::PlaceCopyBatch(CopyPasses& c, uint64_t n) {
    uint64_t done = 0;
    for (; done + c.r <= n; done += c.r) {
        const int64_t block = c.list[done];
        if (c.InRoot(done) && c.fixedRootHere) {
            if (block >= 0) {
                placementMap.Put(static_cast<uint32_t>(c.source.GetFirstBlockIndex(block)),
                                 c.RootFirst(done) ? kMapFixedRoot : kMapZero);
            }
            continue;
        }
        // The next free destination cluster that holds no source data still to be handed out.
        const uint32_t found = NextFreeCluster(c);
        if (found == Bitmap::kNone) {
            if (c.wrapped && c.cursor >= blockCount) {
                // Start over from the beginning with the next batch.
                c.cursor = 0;
            }
            break;
        }
        usedClusters.Set(found, true);
        if (c.InRoot(done)) {
            if (c.RootFirst(done)) {
                if (c.rootSeen != 0) {
                    RaiseFatFault(FatFault::kTooManyRootBlocks);
                }
                rootCluster = static_cast<int32_t>(found);
            }
            ++c.rootSeen;
            rootList.push_back(found);
            continue;
        }
        if (block < 0) {
            RaiseFatFault(FatFault::kUnexpectedFreeBlock);
        }
        placementMap.Put(static_cast<uint32_t>(c.source.GetFirstBlockIndex(block)), found + 3);
    }
    return done;
}

uint64_t FATProcessor::WriteCopyBatch(CopyPasses& c, uint64_t n, uint32_t sliceIndex) {
    CopySlice& slice = c.slices[sliceIndex];
    const uint64_t r = c.r;
    // The destination cluster of each step.
    uint64_t cut = n - n % r;
    for (uint64_t i = 0; i < cut; i += r) {
        int64_t target;
        if (c.InRoot(i)) {
            const auto ordinal =
                static_cast<size_t>((static_cast<int64_t>(i) - c.rootAt) / static_cast<int64_t>(r));
            target = c.fixedRootHere ? (c.RootFirst(i) ? -2 : -1) : int64_t{rootList.at(ordinal)};
        } else {
            const uint32_t stored =
                placementMap.Get(static_cast<uint32_t>(c.source.GetFirstBlockIndex(c.list[i])));
            if (stored < 3) {
                RaiseFatFault(FatFault::kUnexpectedFreeBlock);
            }
            target = int64_t{stored} - 3;
        }
        if (c.sameDisk && target >= 0 &&
            (c.source.GetRangeState(start + ClusterSector(static_cast<uint32_t>(target)),
                                    blockSize) &
             2) != 0) {
            // Cut at the start of the unit this step belongs to.
            uint64_t at = i;
            while (at > 0 && (c.source.IsDirectoryContinuation(c.list[at]) ||
                              (c.InRoot(at) && !c.RootFirst(at)))) {
                at -= r;
            }
            cut = at;
            break;
        }
        slice.targets[i / r] = target;
    }
    if (cut != 0) {
        // Everything handed out is read before anything is written: a block left for the next
        // batch may lie under a cluster written now.
        if (c.read < n) {
            c.source.ReadBlocks(slice.data.Data() + c.read * c.blockBytes, c.list.data() + c.read,
                                n - c.read, 0, &placementMap, 0);
            c.read = n;
        }
        if (c.writer) {
            slice.clusters = cut / r;
            c.writer->Push(&slice);
            c.current = (c.current + 1) % kWriterSlices;
        } else {
            ReportProgress();
            WriteDestinationBlocks(slice.data.Data(), slice.targets.data(), cut / r);
        }
    }
    return cut;
}

void FATProcessor::KeepUnprocessedBlocks(CopyPasses& c, uint64_t n, uint64_t done,
                                         uint32_t sliceIndex) {
    const CopySlice& slice = c.slices[sliceIndex];
    // What was not processed moves to the front of the next batch.
    std::copy(c.list.begin() + static_cast<int64_t>(done), c.list.begin() + static_cast<int64_t>(n),
              c.list.begin());
    c.pending = n - done;
    if (c.read > done) {
        // Into the slice the next batch is read into (this one while on one disk).
        std::memmove(c.slices[c.current].data.Data(), slice.data.Data() + done * c.blockBytes,
                     (c.read - done) * c.blockBytes);
        c.read -= done;
    } else {
        c.read = 0;
    }
    if (c.rootAt != kNoRoot) {
        c.rootAt -= static_cast<int64_t>(done);
        if (c.rootAt + static_cast<int64_t>(c.rootBlocks) <= 0) {
            c.rootAt = kNoRoot;
        }
    }
}

void FATProcessor::RunCopyPass(CopyPasses& c, int pass) {
    c.pass = pass;
    if (pass == 1) {
        c.source.StartCoping(nullptr);
        if (c.threaded) {
            c.writer =
                std::make_unique<JobQueue>(std::make_unique<CopyWriter>(*this), kWriterDepth);
        }
    }
    c.passCapacity = pass == 1 ? c.sliceClusters * c.r : c.capacity;
    // Clusters that line up keep their data: their units are handed out at once.
    if (c.inPlace) {
        HandOutExactClusters(c);
    }
    c.useDestination = !c.enoughRoom;
    c.pending = 0;
    c.read = 0;
    c.rootAt = kNoRoot;
    c.cursor = 0;
    c.wrapped = false;
    c.rootSeen = 0;
    c.ended = false;
    uint64_t n = 0;
    while (FetchCopyBatch(c, n)) {
        // The slice the data of this batch is read into.
        const uint32_t slice = c.current;
        const uint64_t done = pass == 0 ? PlaceCopyBatch(c, n) : WriteCopyBatch(c, n, slice);
        if (done == 0) {
            throw GetBlocksError();
        }
        KeepUnprocessedBlocks(c, n, done, slice);
        if (c.ended && c.pending == 0) {
            break;
        }
    }
    if (pass == 0 && IsFat32() && rootCluster < 0) {
        RaiseFatFault(FatFault::kNoRootBlock);
    }
    if (c.writer) {
        c.writer->Finish(true);
    }
}

void FATProcessor::PlaceAndCopyBlocks(FATSourceProcessor& source, bool inPlace, bool enoughRoom) {
    CopyPasses c(source, inPlace, enoughRoom);
    SizeCopyBatches(c);
    for (int pass = 0; pass < 2; ++pass) {
        try {
            RunCopyPass(c, pass);
        } catch (const GetBlocksError&) {
            if (pass == 0) {
                RaiseNotEnoughMemory();
            }
            throw;
        }
    }
}

void FATProcessor::BuildChains(FATSourceProcessor& source) {
    nextCluster.Resize(0, 0);
    nextCluster.Resize(usedCount, usedCount + 2);
    for (uint32_t k = badClusters.FindSet(0); k != Bitmap::kNone; k = badClusters.FindSet(k + 1)) {
        nextCluster.Put(Compacted(k), 1);  // bad
    }
    for (size_t k = 0; k < rootList.size(); ++k) {
        nextCluster.Put(Compacted(rootList[k]),
                        k + 1 < rootList.size() ? Compacted(rootList[k + 1]) + 3 : 2);
    }
    const uint64_t units = source.blockTotal;
    for (uint64_t i = 0; i < units; ++i) {
        const uint32_t stored = placementMap.Get(static_cast<uint32_t>(i));
        if (stored < 3) {
            continue;
        }
        const uint32_t c = Compacted(stored - 3);
        const int64_t e = source.GetNextBlock(source.GetFirstBlock(static_cast<int64_t>(i)));
        uint32_t successor = kUnmapped;
        if (e >= 0) {
            successor = placementMap.Get(static_cast<uint32_t>(source.GetFirstBlockIndex(e)));
        }
        if (successor >= 3) {
            nextCluster.Put(c, Compacted(successor - 3) + 3);
        } else if (nextCluster.Get(c) == 0) {
            nextCluster.Put(c, 2);
        }
    }
}

uint64_t FATProcessor::TranslateSector(FATProcessor& q, uint64_t sector) {
    if (sector == 0) {
        return 0;
    }
    if (sector == q.start) {
        return start;
    }
    const uint64_t dataStart = q.start + q.firstDataSector;
    if (sector < dataStart) {
        return 0;
    }
    const uint64_t relative = sector - dataStart;
    if (relative % q.blockSize != 0 || relative / q.blockSize >= q.blockCount) {
        return 0;
    }
    const auto cluster = static_cast<uint32_t>(relative / q.blockSize);
    if (!q.usedClusters.Test(cluster)) {
        return 0;
    }
    const uint32_t c = q.Compacted(cluster);
    int64_t block = c;
    if (q.joinFactor == 1) {
        block = int64_t{c} * q.splitFactor;
    } else if (!q.chainHeads.Test(c)) {
        return 0;
    }
    const int64_t index = q.GetFirstBlockIndex(block);
    if (index < 0 || static_cast<uint64_t>(index) >= placementMap.Count()) {
        return 0;
    }
    const uint32_t stored = placementMap.Get(static_cast<uint32_t>(index));
    if (stored < 3) {
        return 0;
    }
    return start + ClusterSector(stored - 3);
}

bool FATProcessor::UpdateBootSectorCopy(FATProcessor& q, uint64_t sector) {
    if (sector == start) {
        return true;
    }
    if (sector < start + firstDataSector || sector >= start + size) {
        return false;
    }
    SectorBuffer buffer(512, sectorSize);
    uint8_t* bytes = buffer.Data();
    Read(sector - start, 1, bytes);
    if (!IsBootSector(bytes)) {
        return false;
    }
    if (q.GetType() != GetType()) {
        // A boot sector of the source's kind: the same loader's template of this kind, with
        // the loader name of the program's boot manager kept. Unknown boot code stays as it is.
        const uint32_t type = q.DetectBootLoader(bytes);
        if (type == kLoaderNone) {
            return false;
        }
        uint8_t names[48];
        std::memcpy(names, bytes + 440, sizeof names);
        GetBootTemplate(bytes, type);
        if (type == kLoaderLongManager) {
            std::memcpy(bytes + 477, names + 37, sizeof loaderFileName);
        } else if (type == kLoaderShortManager) {
            std::memcpy(bytes + 440, names, sizeof loaderFileName);
        }
    }
    const uint32_t fields = IsFat32() ? 79 : 51;
    std::memcpy(bytes + 11, bootArea.Data() + 11, fields);
    little_endian::PutLe32(bytes + 28, hiddenSectors);
    Write(sector - start, 1, bytes);
    return true;
}

void FATProcessor::Resize(FSProcessor& sourceBase) {
    auto* fatSource = dynamic_cast<FATSourceProcessor*>(&sourceBase);
    if (fatSource == nullptr) {
        RaiseResizeImpossible();
    }
    FATSourceProcessor& source = *fatSource;
    PrepareBootArea();
    source.InvertFAT();
    FATProcessor& q = *source.GetFATProcessor();
    if (peerType == GetType()) {
        CopyReservedArea(q);
    } else {
        // The boot sector comes from a template: the source's label goes into it.
        labelPresent = 1;
    }
    exactClusters.Resize(static_cast<uint32_t>(blockCount));
    badClusters.Resize(static_cast<uint32_t>(blockCount));
    bool inPlace = false;
    bool enoughRoom = true;
    if (SameDevice(disk, source.disk)) {
        uint64_t fullyFree = 0;
        for (uint32_t k = 0; k < blockCount; ++k) {
            const uint32_t state = source.GetRangeState(start + ClusterSector(k), blockSize);
            if ((state & 4) != 0) {
                if (freeBlocks == 0) {
                    Raise(kBadBlocksRecord);
                }
                usedClusters.Set(k, true);
                badClusters.Set(k, true);
                ++badBlocks;
                --freeBlocks;
            } else if ((state & 8) != 0) {
                if (neededClusters == 0) {
                    RaiseFatFault(FatFault::kTooManyExactBlocks);
                }
                usedClusters.Set(k, true);
                exactClusters.Set(k, true);
                --neededClusters;
                inPlace = true;
            } else if ((state & 1) == 0) {
                ++fullyFree;
            }
        }
        enoughRoom = fullyFree >= neededClusters;
    }
    SetProgressTotal(countedSectors + neededClusters * blockSize);
    source.StartCoping(enoughRoom ? nullptr : this);
    placementMap.Resize(0, 0);
    placementMap.Resize(static_cast<uint32_t>(source.blockTotal),
                        static_cast<uint32_t>(blockCount + 3));
    rootList.clear();
    if (IsFat32()) {
        rootCluster = kRootUnknown;
        const uint64_t per = 16 * uint64_t{blockSize};
        rootList.reserve((q.rootEntryCount + per - 1) / per);
    }
    PlaceAndCopyBlocks(source, inPlace, enoughRoom);
    ReportProgress();
    usedRank.Build(usedClusters);
    usedRankBuilt = true;
    usedCount = usedClusters.CountSet(0, Bitmap::kNone);
    if (usedCount + freeBlocks != blockCount) {
        RaiseFatFault(FatFault::kUsedCountIncorrect);
    }
    BuildChains(source);
    for (uint32_t k = 0; k < kTrackedSectors; ++k) {
        trackedSectors[k] = TranslateSector(q, q.trackedSectors[k]);
    }
    bootSectDosSector = TranslateSector(q, q.bootSectDosSector);
    bootSectDatSector = TranslateSector(q, q.bootSectDatSector);
    WriteFileSystem();
    if (!UpdateBootSectorCopy(q, trackedSectors[0])) {
        trackedSectors[0] = 0;
    }
    UpdateBootSectorCopy(q, bootSectDosSector);
    UpdateBootSectorCopy(q, bootSectDatSector);
}

}  // namespace resizer
