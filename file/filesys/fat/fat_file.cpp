// FAT files: reading and writing through the cluster chain, growing and truncating it, times,
// sector lookup, and moving the start of a file into one run of clusters ("DFRG").
#include <algorithm>
#include <cstring>

#include "common/file/file_object.h"
#include "common/file/process_paths.h"
#include "file/driver_requests.h"
#include "file/filesys/fat/fat_objects.h"

namespace {

// The tags tell apart failures that share an error code: a chain that ends early, runs on too long
// or comes back to a passed cluster is `corrupted` in each case, and only the tag says which. Keep
// the values distinct.
constexpr uint64_t kKindTag = 0x4641540400000001ull;
constexpr uint64_t kChainEndTag = 0x4641540400000002ull;
constexpr uint64_t kClusterTag = 0x4641540400000003ull;
constexpr uint64_t kLoopTag = 0x4641540400000004ull;
constexpr uint64_t kSectorTag = 0x4641540400000005ull;
constexpr uint64_t kNegativeWriteTag = 0x4641540400000006ull;
constexpr uint64_t kSizeLimitTag = 0x4641540400000007ull;
constexpr uint64_t kFullTag = 0x4641540400000008ull;
constexpr uint64_t kNoRunTag = 0x4641540400000009ull;
constexpr uint64_t kRoundTag = 0x464154040000000Aull;
constexpr uint64_t kTargetBusyTag = 0x464154040000000Bull;
constexpr uint64_t kShrinkLimitTag = 0x464154040000000Cull;
constexpr uint64_t kRevisitTag = 0x464154040000000Dull;
constexpr uint64_t kOverlongTag = 0x464154040000000Eull;

}  // namespace

// Every check that can throw comes before AddRef, because the destructor, which drops the
// reference, does not run for an object whose constructor threw.
FATDriver::FATFile::FATFile(FATDirectory& directory, uint32_t index)
    : directory_(directory), index_(index), size_(0) {
    const FatFormat::DirEntry entry = directory.GetEntry(index);
    if (entry.Deleted() ||
        (entry.Attributes() & (FatFormat::kDirectory | FatFormat::kVolumeLabel)) != 0) {
        throw Common::Error(kKindTag, file_error::open);
    }
    size_ = entry.Size();
    const uint32_t clusterBytes = directory.fat().cluster_bytes();
    // The size rounded up to whole clusters: 5000 bytes in 4096-byte clusters give (5000 + 4095) /
    // 4096 = 2, and an empty file gives 0. The sum is made in 64 bits because a size near 4 GiB
    // would overflow 32. The chain walk takes this count as the length the chain must have.
    heldClusters_ = static_cast<uint32_t>((uint64_t{size_} + clusterBytes - 1) / clusterBytes);
    ResetCursor(directory.GetFirstCluster(entry));
    directory_.AddRef();
}

FATDriver::FATFile::~FATFile() {
    // The slot is cleared only while it still names this object, so a different file registered
    // under the same index stays registered.
    if (directory_.FindOpenFile(index_) == this) {
        directory_.ForgetOpenFile(index_);
    }
    directory_.DropRef();
}

// Puts the cursor before the chain's first cluster, with an empty run at file index 0. runEnd_ ==
// 0 then means that no cluster has been taken yet, which ClusterOrAllocate relies on. The visits
// are cleared too, or walking the same chain again would look like a loop.
void FATDriver::FATFile::ResetCursor(uint32_t first) noexcept {
    runIndex_ = 0;
    runFirst_ = 0;
    runEnd_ = 0;
    next_ = first;
    visits_.Clear();
}

// Moves the cursor until cluster i of the file is either inside the current run or the one right
// after it, held in next_. The chain links forward only, so an index before the run means starting
// again from the directory entry.
void FATDriver::FATFile::SeekCluster(uint32_t i) {
    FATDriver& fat = directory_.fat();
    if (i >= fat.cluster_count()) {
        // No chain of this volume holds that many clusters: it loops.
        throw Common::Error(kLoopTag, file_error::corrupted);
    }
    if (i < runIndex_) {
        ResetCursor(directory_.GetFirstCluster(Entry()));
    }
    // Stops one short on purpose: with runIndex_ 0 and a run of 4 clusters, i = 4 is answered by
    // next_ without loading another run, while i = 5 takes the next run. Callers must therefore
    // use ClusterAt, which covers both cases.
    while (i > runIndex_ + (runEnd_ - runFirst_)) {
        TakeNextRun();
    }
}

// Reads the run that starts at next_ and makes it the current one, or joins it to the current one.
// The cursor fields change only after all checks have passed, so a throw leaves them as they were.
void FATDriver::FATFile::TakeNextRun() {
    const uint32_t index = runIndex_ + (runEnd_ - runFirst_);
    ClusterRun run;
    run.next = next_;
    if (!directory_.fat().handler().NextRun(run)) {
        throw Common::Error(kChainEndTag, file_error::corrupted);
    }
    if (index >= heldClusters_) {
        throw Common::Error(kOverlongTag, file_error::corrupted);
    }
    // What the FAT links after the file's last cluster is not the file's: the cursor stops
    // there, and the walk meets the rest as the chain going on too long.
    if (run.end - run.first > heldClusters_ - index) {
        // With 3 clusters held, a first run of 10 to 14 (end 15) is cut to end 13, and next_
        // becomes 13. That is still a valid cluster number, so CheckChainEnd sees that the chain
        // goes on.
        run.end = run.first + (heldClusters_ - index);
        run.next = run.end;
    }
    if (!visits_.Admit(run)) {
        throw Common::Error(kRevisitTag, file_error::corrupted);
    }
    // A run that begins where the current one ends only extends it, keeping runIndex_ and
    // runFirst_. Neighbouring runs thus merge, which gives longer transfers in ReadAt and lets
    // MakeContiguous recognise a file start that is already in one piece.
    if (run.first != runEnd_) {
        runIndex_ = index;
        runFirst_ = run.first;
    }
    runEnd_ = run.end;
    next_ = run.next;
}

// Checks next_ without moving the cursor: it must be a valid cluster, lie within the clusters the
// file holds and not have been passed before.
uint32_t FATDriver::FATFile::NextCluster() const {
    if (!directory_.fat().IsValidCluster(next_)) {
        throw Common::Error(kClusterTag, file_error::corrupted);
    }
    if (runIndex_ + (runEnd_ - runFirst_) >= heldClusters_) {
        throw Common::Error(kOverlongTag, file_error::corrupted);
    }
    if (visits_.Passed(next_)) {
        throw Common::Error(kRevisitTag, file_error::corrupted);
    }
    return next_;
}

// Walks to the last held cluster and requires that no valid cluster follows it. The file must hold
// at least one cluster. The cursor is moved, so callers have to seek again before using ClusterAt.
void FATDriver::FATFile::CheckChainEnd() {
    const uint32_t last = heldClusters_ - 1;
    SeekCluster(last);
    // The last cluster may still be waiting in next_. It has to be taken into the run first, so
    // that next_ is the link after it.
    if (last == runIndex_ + (runEnd_ - runFirst_)) {
        TakeNextRun();
    }
    if (directory_.fat().IsValidCluster(next_)) {
        throw Common::Error(visits_.Passed(next_) ? kRevisitTag : kOverlongTag,
                            file_error::corrupted);
    }
}

// Valid only after SeekCluster(i). With runIndex_ 4 and a run of clusters 20 to 22, i = 5 gives 21
// and i = 7 gives next_. The subtraction is unsigned, so one comparison tests both ends of the
// run.
uint32_t FATDriver::FATFile::ClusterAt(uint32_t i) const {
    if (i - runIndex_ < runEnd_ - runFirst_) {
        return runFirst_ + (i - runIndex_);
    }
    return NextCluster();
}

// Finds cluster i as SeekCluster and ClusterAt do, but where the chain ends it appends one cluster
// per pass until i is reached. New clusters are linked with whatever bytes they hold, so the
// caller must fill them.
uint32_t FATDriver::FATFile::ClusterOrAllocate(uint32_t i) {
    FATDriver& fat = directory_.fat();
    if (i >= fat.cluster_count()) {
        throw Common::Error(kFullTag, file_error::disk_full);
    }
    if (i < runIndex_) {
        ResetCursor(directory_.GetFirstCluster(Entry()));
    }
    for (;;) {
        const uint32_t length = runEnd_ - runFirst_;
        if (i < runIndex_ + length) {
            return runFirst_ + (i - runIndex_);
        }
        if (fat.IsValidCluster(next_)) {
            const uint32_t cluster = NextCluster();
            if (i == runIndex_ + length) {
                return cluster;
            }
            TakeNextRun();
            continue;
        }
        // The chain ends here: append a cluster, unless it ends before the clusters the file
        // holds (the clusters appended in their place would hold stale bytes as file data).
        if (runIndex_ + length < heldClusters_) {
            throw Common::Error(kChainEndTag, file_error::corrupted);
        }
        const uint32_t cluster = fat.AllocateCluster();
        ClusterRun fresh{cluster, cluster + 1, FatFormat::kEndOfChain};
        if (!visits_.Admit(fresh)) {
            // A cluster of the chain marked free in the FAT: linking it would close a loop.
            fat.FreeChain(cluster);
            throw Common::Error(kRevisitTag, file_error::corrupted);
        }
        // The new cluster has file index runIndex_ + length, so the file now holds one more than
        // that. The count runs ahead of size_ until the caller raises the size, and Flush cuts off
        // what the size does not need.
        heldClusters_ = std::max(heldClusters_, runIndex_ + length + 1);
        // No cluster has been taken, so the chain is empty and the directory entry has to point at
        // the new cluster. Otherwise the link goes into the FAT entry of the chain's last cluster,
        // runEnd_ - 1.
        if (runEnd_ == 0) {
            directory_.PrepareModify();
            Entry().SetCluster(cluster);
            directory_.MarkEntryDirty(index_);
        } else {
            fat.handler().SetEntry(runEnd_ - 1, cluster);
        }
        // After a run of clusters 10 and 11 at index 0, a new cluster 12 extends the run, while a
        // new cluster 40 starts another one with runIndex_ 2.
        if (cluster != runEnd_) {
            runIndex_ += length;
            runFirst_ = cluster;
        }
        runEnd_ = cluster + 1;
        next_ = FatFormat::kEndOfChain;
    }
}

// Translates a sector-aligned position inside the file to a sector of the volume. With 512-byte
// sectors and 8 per cluster, position 5120 is sector 10 of the file: cluster 1, sector 2 within
// it.
uint64_t FATDriver::FATFile::GetSector(uint64_t position) {
    FATDriver& fat = directory_.fat();
    if (position % fat.sector_size() != 0 || position >= size_) {
        throw Common::Error(kSectorTag, file_error::end_of_file);
    }
    const uint64_t sector = position / fat.sector_size();
    const auto k = static_cast<uint32_t>(sector / fat.sectors_per_cluster());
    SeekCluster(k);
    return fat.ClusterBlock(ClusterAt(k)) + sector % fat.sectors_per_cluster();
}

// Reads up to the end of the file; a start at or past the end reads nothing and is no error.
// `done` is added to piece by piece, so after a throw it still tells how much arrived.
void FATDriver::FATFile::ReadAt(void* buffer, uint64_t position, uint32_t length, uint32_t& done) {
    if (position >= size_ || length == 0) {
        return;
    }
    FATDriver& fat = directory_.fat();
    const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(length, size_ - position));
    const uint32_t clusterBytes = fat.cluster_bytes();
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t index = static_cast<uint32_t>(position / clusterBytes);
    uint32_t offset = static_cast<uint32_t>(position % clusterBytes);
    uint32_t remaining = count;
    while (remaining != 0) {
        SeekCluster(index);
        const uint32_t cluster = ClusterAt(index);
        // Whole clusters that lie one after the other on the disk go in one transfer.
        const uint32_t inRun =
            index - runIndex_ < runEnd_ - runFirst_ ? runEnd_ - runFirst_ - (index - runIndex_) : 1;
        const bool whole = offset == 0 && remaining >= clusterBytes;
        const uint32_t span = whole ? std::min(inRun, remaining / clusterBytes) : 1;
        // The read that reaches the file's last cluster checks that the chain ends there.
        if (heldClusters_ - 1 - index < span) {
            CheckChainEnd();
        }
        if (whole) {
            fat.ReadSectorsUnaligned(out, fat.ClusterBlock(cluster),
                                     uint64_t{span} * fat.sectors_per_cluster(),
                                     fat.sectors_per_cluster());
            const uint32_t bytes = span * clusterBytes;
            out += bytes;
            done += bytes;
            remaining -= bytes;
            index += span;
            continue;
        }
        // A piece that starts inside a cluster or ends before its end goes through a cached block,
        // and only the wanted bytes are copied.
        const BlockRef block = fat.GetBlock(fat.ClusterBlock(cluster), fat.sectors_per_cluster());
        const uint32_t n = std::min(remaining, clusterBytes - offset);
        std::memcpy(out, block.Data() + offset, n);
        out += n;
        done += n;
        remaining -= n;
        offset = 0;
        ++index;
    }
}

// Needs from < to. Clears from `from` to the end of the cluster that holds byte to - 1, allocating
// where the chain is too short. From 5000 to 9000 with 4096-byte clusters, it clears cluster 1
// from offset 904 and all of cluster 2.
void FATDriver::FATFile::ZeroFill(uint64_t from, uint64_t to) {
    FATDriver& fat = directory_.fat();
    const uint32_t clusterBytes = fat.cluster_bytes();
    uint32_t offset = static_cast<uint32_t>(from % clusterBytes);
    const auto last = static_cast<uint32_t>((to - 1) / clusterBytes);
    for (auto i = static_cast<uint32_t>(from / clusterBytes); i <= last; ++i) {
        const uint32_t cluster = ClusterOrAllocate(i);
        BlockRef block =
            fat.GetBlock(fat.ClusterBlock(cluster), fat.sectors_per_cluster(), offset == 0);
        fat.CheckWritable(block);
        std::memset(block.Data() + offset, 0, clusterBytes - offset);
        block.SetDirty();
        dirty_ = true;
        offset = 0;
    }
}

// Writes cluster by cluster through cached blocks, allocating as needed. A start past the end
// first fills the gap with zeros through SetSize, so old disk contents never show up as file data.
void FATDriver::FATFile::WriteAt(const void* buffer, uint64_t position, uint32_t length,
                                 uint32_t& done) {
    if (length == 0) {
        return;
    }
    if (static_cast<int64_t>(position) < 0) {
        throw Common::Error(kNegativeWriteTag, file_error::write);
    }
    FATDriver& fat = directory_.fat();
    const uint64_t limit = 0x100000000ull - fat.sector_size();
    if (position > size_) {
        SetSize(position);
    }
    // A file that is already larger than the limit can still be overwritten up to its size, but
    // not grown. A write that crosses the end is shortened, and one that starts there leaves
    // `done` as it was.
    const uint64_t end = std::max<uint64_t>(size_, limit);
    if (position >= end) {
        return;
    }
    uint32_t remaining = static_cast<uint32_t>(std::min<uint64_t>(length, end - position));
    const uint32_t clusterBytes = fat.cluster_bytes();
    const auto* in = static_cast<const uint8_t*>(buffer);
    while (remaining != 0) {
        const auto index = static_cast<uint32_t>(position / clusterBytes);
        const auto offset = static_cast<uint32_t>(position % clusterBytes);
        const uint32_t n = std::min(remaining, clusterBytes - offset);
        const uint32_t cluster = ClusterOrAllocate(index);
        // The old contents are not needed when the whole cluster is replaced, or when the write
        // starts a cluster exactly at the end of the file. In the second case the rest of the
        // block is zeroed below.
        const bool noRead = n == clusterBytes || (offset == 0 && position == size_);
        BlockRef block = fat.GetBlock(fat.ClusterBlock(cluster), fat.sectors_per_cluster(), noRead);
        fat.CheckWritable(block);
        if (noRead) {
            std::memset(block.Data() + offset + n, 0, clusterBytes - offset - n);
        }
        std::memcpy(block.Data() + offset, in, n);
        block.SetDirty();
        dirty_ = true;
        in += n;
        done += n;
        remaining -= n;
        position += n;
        // The size follows each piece, so if a later cluster cannot be allocated, the size covers
        // just what was written.
        if (position > size_) {
            size_ = static_cast<uint32_t>(position);
        }
    }
}

// Growing writes zeros at once; shrinking only changes size_ and leaves the surplus clusters in
// the chain until Flush cuts them.
void FATDriver::FATFile::SetSize(uint64_t size) {
    if (size == size_) {
        return;
    }
    if (static_cast<int64_t>(size) < 0) {
        throw Common::Error(kShrinkLimitTag, file_error::write);
    }
    if (size > size_) {
        if (size > 0x100000000ull - directory_.fat().sector_size()) {
            throw Common::Error(kSizeLimitTag, file_error::write);
        }
        // Runs before size_ changes, so a fill that throws, for instance on a full disk, leaves
        // the old size in force.
        ZeroFill(size_, size);
    }
    size_ = static_cast<uint32_t>(size);
    dirty_ = true;
}

// Brings the chain and the directory entry in line with size_, stamps the entry with the current
// time and writes the dirty blocks out. A file without changes keeps its times.
void FATDriver::FATFile::Flush() {
    if (!dirty_) {
        return;
    }
    FATDriver& fat = directory_.fat();
    directory_.PrepareModify();
    const uint32_t clusterBytes = fat.cluster_bytes();
    const uint32_t needed =
        static_cast<uint32_t>((uint64_t{size_} + clusterBytes - 1) / clusterBytes);
    // The chain as it is held, not the size stored last: a file grown and shrunk again since
    // the last flush holds clusters beyond its size too.
    if (needed < heldClusters_) {
        // Only a chain that ends where the file's clusters end is cut: the clusters a longer
        // one goes on to may be another file's.
        CheckChainEnd();
        if (needed == 0) {
            const uint32_t first = directory_.GetFirstCluster(Entry());
            fat.FreeChain(first);
            Entry().SetCluster(0);
        } else {
            // Both seeks are needed, in this order, to have both clusters in reach of one cursor
            // position. With runs 10 to 11 and 30 to 32 and 2 clusters needed, CheckChainEnd
            // leaves the cursor on the second run. Seeking 1 goes back to the first, and seeking 2
            // stays there: the last kept cluster is 11 and the first freed one is next_, 30.
            SeekCluster(needed - 1);
            SeekCluster(needed);
            const uint32_t lastKept = ClusterAt(needed - 1);
            const uint32_t firstFreed = ClusterAt(needed);
            fat.FreeChain(firstFreed);
            fat.handler().SetEntry(lastKept, FatFormat::kEndOfChain);
        }
        heldClusters_ = needed;
        // The run and the visits may still name freed clusters, so the cursor starts over from the
        // entry.
        ResetCursor(directory_.GetFirstCluster(Entry()));
    }
    const FatFormat::DirEntry entry = Entry();
    entry.SetSize(size_);
    uint16_t date = entry.U16(FatFormat::DirEntry::kWriteDateAt);
    uint16_t time = entry.U16(FatFormat::DirEntry::kWriteTimeAt);
    MillisecondsToFatTime(current_time_ms(), &date, &time, nullptr);
    entry.SetU16(FatFormat::DirEntry::kWriteDateAt, date);
    entry.SetU16(FatFormat::DirEntry::kWriteTimeAt, time);
    entry.SetU16(FatFormat::DirEntry::kAccessDateAt, date);
    directory_.MarkEntryDirty(index_);
    // The data, the FAT sectors and the entry go to the device now, so a device refusing them
    // fails this flush instead of losing the file at the unmount. Runs that fail stay dirty, and
    // so does the file, so the next flush (or the last writer's close) tries again.
    Common::MutexLock operation(fat.operation_lock());
    Common::MutexLock lock(fat.cache_lock());
    fat.WriteDirtyBlocks();
    dirty_ = false;
}

// The flush comes first because it stamps the entry with the current time, and a later one would
// overwrite the times set here. The entry is only marked dirty here, not written to the device.
void FATDriver::FATFile::SetTimes(int64_t writeTime, int64_t creationTime, int64_t accessTime) {
    Flush();
    directory_.PrepareModify();
    // The stored values are loaded first and passed in as the starting contents of each
    // conversion. The entry has no field for the time of the last access, only for its date.
    const FatFormat::DirEntry entry = Entry();
    uint16_t writeDate = entry.U16(FatFormat::DirEntry::kWriteDateAt);
    uint16_t writeClock = entry.U16(FatFormat::DirEntry::kWriteTimeAt);
    MillisecondsToFatTime(writeTime, &writeDate, &writeClock, nullptr);
    uint16_t creationDate = entry.U16(FatFormat::DirEntry::kCreationDateAt);
    uint16_t creationClock = entry.U16(FatFormat::DirEntry::kCreationTimeAt);
    uint8_t centi = entry.CreationCenti();
    MillisecondsToFatTime(creationTime, &creationDate, &creationClock, &centi);
    uint16_t accessDate = entry.U16(FatFormat::DirEntry::kAccessDateAt);
    MillisecondsToFatTime(accessTime, &accessDate, nullptr, nullptr);
    entry.SetU16(FatFormat::DirEntry::kWriteDateAt, writeDate);
    entry.SetU16(FatFormat::DirEntry::kWriteTimeAt, writeClock);
    entry.SetU16(FatFormat::DirEntry::kCreationDateAt, creationDate);
    entry.SetU16(FatFormat::DirEntry::kCreationTimeAt, creationClock);
    entry.SetCreationCenti(centi);
    entry.SetU16(FatFormat::DirEntry::kAccessDateAt, accessDate);
    directory_.MarkEntryDirty(index_);
}

void FATDriver::FATFile::Control(void* request) {
    if (request_tag(request) == control_tag("DFRG")) {
        MakeContiguous(static_cast<const dfrg_request*>(request)->length);
        return;
    }
    FileObject::Control(request);
}

// Moves the clusters that hold the first `length` bytes, or the whole file if it is shorter, into
// one free run. It works in three stages: find the run, do everything that may refuse, then
// relink.
void FATDriver::FATFile::MakeContiguous(int64_t length) {
    if (length <= 0 || size_ == 0) {
        return;
    }
    FATDriver& fat = directory_.fat();
    FATHandler& handler = fat.handler();
    const uint32_t clusterBytes = fat.cluster_bytes();
    // Rounds up to whole clusters: 5000 bytes with 4096-byte clusters give 4999 / 4096 + 1 = 2.
    // The early return above rules out a zero, from which the subtraction would wrap.
    const uint32_t need = static_cast<uint32_t>(
        (std::min<uint64_t>(static_cast<uint64_t>(length), size_) - 1) / clusterBytes + 1);
    SeekCluster(need - 1);
    SeekCluster(need);
    // Adjoining runs are merged during the walk, so a start in one piece shows as a single run
    // from index 0 with at least `need` clusters.
    if (runIndex_ == 0 && runEnd_ - runFirst_ >= need) {
        return;
    }
    // Old clusters of the first `need` file clusters, and what follows them in the chain.
    std::vector<uint32_t> old;
    old.reserve(need);
    ResetCursor(directory_.GetFirstCluster(Entry()));
    for (uint32_t i = 0; i < need; ++i) {
        SeekCluster(i);
        old.push_back(ClusterAt(i));
    }
    SeekCluster(need);
    // next_ is taken unchecked, unlike in ClusterAt, because an end of chain is a proper value
    // here: the moved part may be the whole file.
    const uint32_t tail =
        need - runIndex_ < runEnd_ - runFirst_ ? runFirst_ + (need - runIndex_) : next_;

    // This is the driver's own allocation cursor, held by reference, so the search moves the place
    // where the free run is taken from.
    ClusterRun& cursor = fat.allocation_cursor();
    if (cursor.end - cursor.first < need) {
        if (cursor.first == cursor.end) {
            if (!handler.FindFreeRun(cursor, true)) {
                throw Common::Error(kNoRunTag, file_error::disk_full);
            }
        } else {
            cursor.next = cursor.end;
        }
        const uint32_t start = cursor.first;
        uint64_t probes = 0;
        // Free runs that touch are joined, others replace the candidate. With 5 clusters needed
        // and a candidate of 50 to 51, a probe of 52 to 55 makes it 50 to 55, which is enough. The
        // search gives up when a probe that is too short covers the starting cluster again, or
        // after more probes than the volume has clusters.
        while (cursor.end - cursor.first < need) {
            ClusterRun probe;
            probe.next = cursor.next;
            if (!handler.FindFreeRun(probe, true) || ++probes > uint64_t{fat.cluster_count()} + 1) {
                throw Common::Error(kNoRunTag, file_error::disk_full);
            }
            if (probe.first <= start && start < probe.end && probe.end - probe.first < need) {
                throw Common::Error(kRoundTag, file_error::disk_full);
            }
            if (probe.first != cursor.end) {
                cursor.first = probe.first;
            }
            cursor.end = probe.end;
            cursor.next = probe.next;
        }
    }
    const uint32_t target = cursor.first;
    // Everything that could refuse comes before the first change: a target cluster whose
    // cached run is still referenced, and reading the old clusters.
    for (uint32_t i = 0; i < need; ++i) {
        if (fat.RunReferenced(fat.ClusterBlock(target + i))) {
            throw Common::Error(kTargetBusyTag, file_error::corrupted);
        }
    }
    // All the old clusters are held as blocks at the same time, so a read error shows up here,
    // while the chain is still untouched.
    std::vector<BlockRef> data;
    data.reserve(need);
    for (uint32_t i = 0; i < need; ++i) {
        data.push_back(fat.GetBlock(fat.ClusterBlock(old[i]), fat.sectors_per_cluster()));
    }
    // Takes the target clusters out of the free run, so the next allocation starts behind them.
    cursor.first += need;
    directory_.PrepareModify();
    // With target 50 and 3 clusters, this links 50 to 51 and 51 to 52; the line after the loop
    // links 52 to the unmoved rest of the chain.
    for (uint32_t i = 0; i + 1 < need; ++i) {
        handler.SetEntry(target + i, target + i + 1);
    }
    handler.SetEntry(target + need - 1, tail);
    Entry().SetCluster(target);
    directory_.MarkEntryDirty(index_);
    // By now the entry leads to the new clusters. Each block is handed over to its new position,
    // and the old cluster's FAT entry becomes 0, which marks it free.
    for (uint32_t i = 0; i < need; ++i) {
        fat.RebindBlock(data[i], fat.ClusterBlock(target + i));
        handler.SetEntry(old[i], 0);
    }
    // The cursor still described the old clusters, which are free now. The number of held clusters
    // has not changed.
    ResetCursor(target);
}
