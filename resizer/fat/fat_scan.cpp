// The walk over the directory tree: every chain verified, files, directories and bytes
// counted, the clusters each cluster size would need, how full each cluster is, the special
// files noted; in other modes the walk reads every used cluster for a snapshot or computes
// directory digests.
#include <algorithm>
#include <cstring>

#include "common/util/little_endian.h"
#include "common/util/md5.h"
#include "disk_admin/disk/snapshot_facet.h"
#include "resizer/base/error.h"
#include "resizer/fat/fat_errors.h"
#include "resizer/fat/fat_processor.h"
#include "resizer/utilities.h"

namespace resizer {
namespace {

constexpr uint8_t kDirectoryAttribute = 0x10;
constexpr uint8_t kLabelAttribute = 0x08;
constexpr uint8_t kLongNameAttribute = 0x0F;

[[noreturn]] void RaiseFatCorrupted() {
    Raise(kFatCorruptedRecord);
}

[[noreturn]] void RaiseDirectoryCorrupted() {
    Raise(kDirectoryCorruptedRecord);
}

bool IsDirectoryEntry(const uint8_t* entry) {
    return (entry[11] & 0x18) == kDirectoryAttribute;
}

// name.ext with the trailing blanks of both parts cut, as 16-bit units.
void FormatShortName(const uint8_t* entry, char16_t* out) {
    // At most 8 + 1 + 3 units and the terminator are written, so out needs room for 13. "BOOT
    // INI" becomes BOOT.INI, and a blank extension gets no dot.
    size_t n = 0;
    size_t nameEnd = 8;
    while (nameEnd > 0 && entry[nameEnd - 1] == ' ') {
        --nameEnd;
    }
    for (size_t i = 0; i < nameEnd; ++i) {
        out[n++] = entry[i];
    }
    size_t extEnd = 11;
    while (extEnd > 8 && entry[extEnd - 1] == ' ') {
        --extEnd;
    }
    if (extEnd > 8) {
        out[n++] = u'.';
        for (size_t i = 8; i < extEnd; ++i) {
            out[n++] = entry[i];
        }
    }
    out[n] = 0;
}

}  // namespace

// Takes a cluster number of the volume but returns compacted indexes, so callers go back through
// ClusterOf to find sectors. A cluster out of range or not in use gives an empty chain. Negative
// links end the walk without an error; the checks that raise are in QueueDirectory and
// WalkFileChain.
std::vector<uint32_t> FATProcessor::ChainOf(uint32_t cluster) const {
    std::vector<uint32_t> chain;
    if (cluster >= blockCount || !usedClusters.Test(cluster)) {
        return chain;
    }
    int64_t c = Compacted(cluster);
    // No sound chain is longer than the number of used clusters, so this bound ends a chain that
    // loops.
    const uint64_t longest = std::max<uint64_t>(usedCount, 1);
    while (c >= 0 && chain.size() < longest) {
        chain.push_back(static_cast<uint32_t>(c));
        c = Next(static_cast<uint32_t>(c));
    }
    return chain;
}

// Clusters that follow one another on disk are fetched in one request: chain 10, 11, 12, 20 makes
// a read of three clusters at offset 0 and one at offset 3 * ClusterBytes(). The buffer must hold
// chain.size() clusters.
void FATProcessor::ReadChain(const std::vector<uint32_t>& chain, uint8_t* buffer) {
    size_t i = 0;
    while (i < chain.size()) {
        const uint32_t first = ClusterOf(chain[i]);
        size_t k = 1;
        while (i + k < chain.size() && ClusterOf(chain[i + k]) == first + k) {
            ++k;
        }
        Read(ClusterSector(first), uint64_t{k} * blockSize, buffer + i * ClusterBytes());
        i += k;
    }
}

// Checks the whole chain before anything of the directory is read, then counts it at once or
// leaves it for ScanDirectoryTree. The parent is kept for CheckDotEntries; -1 marks the root.
void FATProcessor::QueueDirectory(int64_t cluster, int64_t parent) {
    if (cluster < 0 || static_cast<uint64_t>(cluster) >= blockCount) {
        RaiseDirectoryCorrupted();
    }
    const auto index = static_cast<uint32_t>(cluster);
    if (!usedClusters.Test(index)) {
        RaiseFatCorrupted();
    }
    const uint64_t longest = LongestChain();
    uint64_t length = 0;
    int64_t c = Compacted(index);
    for (;;) {
        const auto at = static_cast<uint32_t>(c);
        // The visited map is shared with WalkFileChain, so a hit means that this chain runs into
        // itself, another directory or a file.
        if (visited.Test(at) || length >= longest) {
            RaiseFatCorrupted();
        }
        visited.Set(at, true);
        ++length;
        c = Next(at);
        if (c == kEndOfChain) {
            break;
        }
        if (c < 0) {
            RaiseFatCorrupted();
        }
    }
    const bool isRoot = parent == -1;
    const bool rootChild = parent == rootCluster;
    // In mode 0 a subdirectory is not opened: its size is its chain length, and the files below it
    // go uncounted. When system files are collected, the children of the root are still opened,
    // but not the directories below them.
    if (scanMode == 0 && !isRoot && !(collectSystemFiles != 0 && rootChild)) {
        StoreFileSize(cluster, length * ClusterBytes(), true);
        return;
    }
    pendingDirectories[index] = PendingDirectory{index, parent, length};
}

void FATProcessor::ScanDirectoryTree() {
    previousPending = 0;
    pendingDirectories.clear();
    ReadRootDirectory();
    SectorBuffer buffer;
    while (!pendingDirectories.empty()) {
        // The next directory at or after the one taken last, wrapping around.
        auto it = pendingDirectories.lower_bound(previousPending);
        if (it == pendingDirectories.end()) {
            it = pendingDirectories.begin();
        }
        // Copied out because erase ends the iterator's life and ScanDirectory adds directories to
        // the same map. Going by rising cluster keeps the reads moving one way over the disk:
        // after 40, with 12 and 90 waiting, 90 comes before 12.
        const PendingDirectory directory = it->second;
        pendingDirectories.erase(it);
        previousPending = directory.cluster;

        const std::vector<uint32_t> chain = ChainOf(directory.cluster);
        const uint64_t bytes = chain.size() * ClusterBytes();
        if (buffer.Size() < bytes) {
            buffer.Allocate(bytes, sectorSize);
        }
        uint8_t* data = buffer.Data();
        ReadChain(chain, data);
        std::vector<uint64_t> sectors;
        sectors.reserve(chain.size());
        for (uint32_t c : chain) {
            sectors.push_back(ClusterSector(ClusterOf(c)));
        }
        ScanDirectory(data, bytes / 32, directory.cluster, sectors, directory.parent);
    }
}

void FATProcessor::NoteScannedDirectory(const uint8_t* entries, uint64_t entryCount,
                                        int64_t ownCluster, const std::vector<uint64_t>& sectors) {
    if (scanMode == 1 && ownCluster >= 0) {
        for (uint32_t c : ChainOf(static_cast<uint32_t>(ownCluster))) {
            directoryClusters.Set(c, true);
        }
    }
    // The digest covers where the clusters lie besides the entries, so a directory that was moved
    // with its contents unchanged still gets a new digest.
    if (scanMode == 3 && ownCluster >= 0) {
        Common::Md5Context md5;
        Common::md5_init(md5);
        Common::md5_update(md5, entries, entryCount * 32);
        for (uint64_t sector : sectors) {
            uint8_t bytes[8];
            little_endian::PutLe64(bytes, sector);
            Common::md5_update(md5, bytes, sizeof bytes);
        }
        DigestRecord record{static_cast<uint32_t>(ownCluster), {}};
        Common::md5_final(md5, record.digest.data());
        digestPages.push_back(record);
    }
}

void FATProcessor::CheckDotEntries(const uint8_t* entries, uint64_t entryCount, int64_t ownCluster,
                                   int64_t parent) const {
    // The length test comes first because ".." is read at offset 32. "." has to lead back to this
    // directory and ".." to the one that queued it.
    if (entryCount < 2 || std::memcmp(entries, ".          ", 11) != 0 ||
        !IsDirectoryEntry(entries) || GetEntryFirstCluster(entries) != ownCluster ||
        std::memcmp(entries + 32, "..         ", 11) != 0 || !IsDirectoryEntry(entries + 32) ||
        GetEntryFirstCluster(entries + 32) != parent) {
        RaiseDirectoryCorrupted();
    }
}

void FATProcessor::NoteSystemFile(const uint8_t* entry, uint32_t fileSize, bool root,
                                  int64_t ownCluster, uint32_t firstIndex) {
    if (collectSystemFiles != 0) {
        char16_t name[13];
        FormatShortName(entry, name);
        if (IsSpecialSystemFile(name, root)) {
            systemFileChains.push_back(Compacted(firstIndex));
        }
    }
    if (fileSize == 512 && root && std::memcmp(entry, "BOOTSECTDOS", 11) == 0) {
        bootSectDosSector = start + ClusterSector(firstIndex);
    }
    // The root is scanned before its children, so cmdconsCluster is already set when the files of
    // that directory come by.
    if (fileSize == 512 && cmdconsCluster >= 0 && ownCluster == cmdconsCluster &&
        std::memcmp(entry, "BOOTSECTDAT", 11) == 0) {
        bootSectDatSector = start + ClusterSector(firstIndex);
    }
}

// The caller makes sure that fileSize is not zero and firstIndex is in use. The result is the size
// to count, which differs from fileSize only for the swap file below.
uint64_t FATProcessor::WalkFileChain(const uint8_t* entry, uint32_t firstIndex, uint32_t fileSize,
                                     Common::Md5Context& md5) {
    // The chain: visited once, cut where the size ends, no shorter than the size.
    uint64_t covered = 0;
    uint64_t size = fileSize;
    uint32_t c = Compacted(firstIndex);
    uint64_t runStart = 0;
    uint64_t runLength = 0;
    for (;;) {
        // A cluster may be passed once in the whole scan, which finds files that share clusters
        // and also ends a looping chain.
        if (visited.Test(c)) {
            RaiseFatCorrupted();
        }
        visited.Set(c, true);
        // Mode 2 gathers neighbouring clusters into one request. For 7, 8, 9, 30 the arrival of 30
        // sends three clusters from 7, and the read after the loop sends the last run.
        if (scanMode == 2) {
            const uint32_t cluster = ClusterOf(c);
            if (runLength != 0 && runStart + runLength == cluster) {
                ++runLength;
            } else {
                if (runLength != 0) {
                    Read(ClusterSector(static_cast<uint32_t>(runStart)), runLength * blockSize,
                         nullptr);
                }
                runStart = cluster;
                runLength = 1;
            }
        }
        covered += ClusterBytes();
        const int64_t next = Next(c);
        // With 4096-byte clusters a size of 5000 is covered at the second cluster. A link beyond
        // it is replaced in the loaded table and flag 1 is set, so the surplus clusters no longer
        // belong to this file.
        if (covered >= size) {
            if (next != kEndOfChain) {
                nextCluster.Put(c, 2);  // -1
                flags |= 1;
            }
            break;
        }
        if (next == kEndOfChain) {
            // Only the swap file may have a chain shorter than its size; it is then counted with
            // what the chain covers.
            if (std::memcmp(entry, "WIN386  SWP", 11) == 0) {
                flags |= 1;
                size = covered;
                break;
            }
            if ((flags & 1) != 0) {
                RaiseFatCorrupted();
            }
            Raise(kInvalidFileSizeRecord);
        }
        if (next < 0) {
            RaiseFatCorrupted();
        }
        c = static_cast<uint32_t>(next);
        // The first cluster is not fed here because it is part of the entry hashed by
        // ScanDirectory. Volume numbers are used, since compacted indexes shift when unrelated
        // clusters are taken or freed.
        if (scanMode == 3) {
            uint8_t bytes[4];
            little_endian::PutLe32(bytes, ClusterOf(c));
            Common::md5_update(md5, bytes, sizeof bytes);
        }
    }
    if (scanMode == 2 && runLength != 0) {
        Read(ClusterSector(static_cast<uint32_t>(runStart)), runLength * blockSize, nullptr);
    }
    return size;
}

void FATProcessor::StoreFileDigest(Common::Md5Context& md5, uint32_t firstIndex, uint64_t i,
                                   uint64_t entryCount, int64_t ownCluster,
                                   const std::vector<uint64_t>& sectors) {
    DigestRecord record{firstIndex, {}};
    Common::md5_final(md5, record.digest.data());
    // The entry's byte offset within the partition: the first sector of its cluster
    // (the fixed root counts as one cluster) and its place in that cluster.
    const uint64_t clusterBytes = ownCluster >= 0 ? ClusterBytes() : entryCount * 32;
    // With 4096-byte clusters entry 130 lies at byte 4160, which gives sectors[1] * 512 + 64. For
    // the fixed root the index comes out as 0, its only element.
    const uint64_t offset = sectors[i * 32 / clusterBytes] * 512 + (i * 32) % clusterBytes;
    // The search needs digestIndex sorted, which GetDigests does before the walk. A file whose
    // entry offset is listed gets no digest, so it cannot count as unchanged.
    if (!std::binary_search(digestIndex.begin(), digestIndex.end(), offset)) {
        digestPages.push_back(record);
    }
}

void FATProcessor::ScanDirectory(const uint8_t* entries, uint64_t entryCount, int64_t ownCluster,
                                 const std::vector<uint64_t>& sectors, int64_t parent) {
    const bool root = parent == -1;
    NoteScannedDirectory(entries, entryCount, ownCluster, sectors);
    // The root starts at 1 and a label found in it is not added below, so its total is the same
    // with or without one. The count also keeps the size given to StoreFileSize above zero.
    uint64_t count = 1;
    uint64_t i = 0;
    if (!root) {
        CheckDotEntries(entries, entryCount, ownCluster, parent);
        count = 2;
        i = 2;
    }
    while (i < entryCount) {
        const uint8_t* entry = entries + i * 32;
        if (entry[0] == 0) {
            break;
        }
        if (entry[0] == 0xE5) {
            ++i;
            continue;
        }
        const uint8_t attributes = entry[11];
        // This test has to precede the label test, because 0x0F contains the label bit 0x08.
        if (attributes == kLongNameAttribute) {
            const uint32_t n = LongNameEntryCount(entry, entryCount - i);
            if (n == 0) {
                flags |= 4;
                ++i;
            } else {
                count += n;
                i += n;
            }
            continue;
        }
        if ((attributes & kLabelAttribute) != 0) {
            if (root) {
                SetLabelText(entry);
            } else {
                ++count;
            }
            ++i;
            continue;
        }
        ++count;
        const uint32_t fileSize = little_endian::GetLe32(entry + 28);
        if ((attributes & kDirectoryAttribute) != 0) {
            if (fileSize != 0) {
                RaiseDirectoryCorrupted();
            }
            const int64_t first = GetEntryFirstCluster(entry);
            if (root && std::memcmp(entry, "CMDCONS    ", 11) == 0) {
                cmdconsCluster = first;
            }
            QueueDirectory(first, ownCluster);
            ++i;
            continue;
        }
        // Empty files are counted here because StoreFileSize raises on zero bytes. If such a file
        // names a first cluster all the same, flag 1 is set and the chain is not walked.
        if (fileSize == 0) {
            const uint32_t raw =
                little_endian::GetLe16(entry + 26) |
                (IsFat32() ? uint32_t{little_endian::GetLe16(entry + 20)} << 16 : 0);
            if (raw != 0) {
                flags |= 1;
            }
            ++fileCount;
            ++i;
            continue;
        }
        const int64_t first = GetEntryFirstCluster(entry);
        if (first < 0 || static_cast<uint64_t>(first) >= blockCount ||
            !usedClusters.Test(static_cast<uint32_t>(first))) {
            RaiseFatCorrupted();
        }
        const auto firstIndex = static_cast<uint32_t>(first);
        NoteSystemFile(entry, fileSize, root, ownCluster, firstIndex);
        Common::Md5Context md5;
        if (scanMode == 3) {
            uint8_t copy[32];
            std::memcpy(copy, entry, 32);
            // Bytes 18 and 19 hold the last access date. Clearing them in the copy keeps the
            // digest the same when a file was merely read.
            copy[18] = 0;
            copy[19] = 0;
            Common::md5_init(md5);
            Common::md5_update(md5, copy, sizeof copy);
        }
        const uint64_t size = WalkFileChain(entry, firstIndex, fileSize, md5);
        StoreFileSize(first, size, false);
        if (scanMode == 3) {
            StoreFileDigest(md5, firstIndex, i, entryCount, ownCluster, sectors);
        }
        ++i;
    }
    // The size comes from the entries in use, not from the chain: 40 entries give 1280 bytes, or 3
    // sectors, however many deleted ones lie among them.
    StoreFileSize(ownCluster, count * 32, true);
}

void FATProcessor::StoreFileSize(int64_t cluster, uint64_t bytes, bool isDirectory) {
    if (bytes == 0) {
        RaiseFatFault(FatFault::kZeroSizeInStoreFileSize);
    }
    const bool root = isDirectory && cluster == rootCluster;
    if (root) {
        rootEntryCount = static_cast<uint32_t>(bytes / 32);
    }
    if (isDirectory) {
        ++directoryCount;
    } else {
        ++fileCount;
        fileBytes += bytes;
    }
    const uint64_t sectors = (bytes + 511) / 512;
    uint64_t s = sectors;
    // Element k stands for clusters of 2^k sectors, and halving with rounding up leads to the next
    // size: 5 sectors need 5, 3, 2, 1, 1 clusters. Sums stop at UINT32_MAX instead of wrapping.
    for (uint32_t& element : clustersNeeded) {
        element = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{element} + s, UINT32_MAX));
        s = (s + 1) / 2;
    }
    if (scanMode != 1 || root || cluster < 0) {
        return;
    }
    const std::vector<uint32_t> chain = ChainOf(static_cast<uint32_t>(cluster));
    if (isDirectory) {
        if (blockSize == 1) {
            // One-sector clusters have no fill to store, so the length goes into marks: 3 sectors
            // mark the first two clusters, and DirectorySectors counts 1 + 2.
            for (uint64_t k = 0; k + 1 < sectors && k < chain.size(); ++k) {
                directorySizeMarks.Set(chain[k], true);
            }
            return;
        }
        // The length less one is spread along the chain in base blockSize, lowest digit first. For
        // 20 sectors and blockSize 8, 19 is stored as 3, then 2, and DirectorySectors gets back 3
        // + 2 * 8 + 1.
        uint64_t value = sectors - 1;
        for (size_t k = 0; k < chain.size() && value != 0; ++k) {
            clusterFill.Put(chain[k], static_cast<uint32_t>(value % blockSize));
            value /= blockSize;
        }
        return;
    }
    if (blockSize == 1) {
        return;
    }
    // A file cluster stores its used sectors less one: 20 sectors in clusters of 8 give 7, 7, 3.
    uint64_t left = sectors;
    for (size_t k = 0; k < chain.size() && left > 1; ++k) {
        const uint64_t here = std::min<uint64_t>(left, blockSize);
        clusterFill.Put(chain[k], static_cast<uint32_t>(here - 1));
        left -= here;
    }
}

void FATProcessor::ReadControlStructures(uint32_t level, const PartitionParameters* known) {
    scanMode = (level & 1) == 0 ? 1 : 0;
    collectSystemFiles = (level & 2) != 0 ? 1 : 0;
    systemFileChains.clear();
    // The argument is false only for a full scan with bit 2 clear and no known parameters: level 2
    // without them gives false, level 3 gives true.
    LoadFAT(!((level & 1) == 0 && (level & 4) == 0 && known == nullptr));
    for (uint32_t first : systemFileChains) {
        int64_t c = first;
        uint64_t steps = 0;
        while (c >= 0 && steps++ < usedCount) {
            // The link is read before Put overwrites it, or the rest of the chain could not be
            // found.
            const int64_t next = Next(static_cast<uint32_t>(c));
            nextCluster.Put(static_cast<uint32_t>(c), 0);  // -3
            c = next;
        }
    }
}

void FATProcessor::PrepareSnapshot() {
    scanMode = 2;
    RequestSnapshot(false, firstDataSector, blockSize, blockCount, 0);
    const uint64_t active = reservedSectors + uint64_t{activeFat} * fatSectors;
    Read(0, active, nullptr);
    // With 32 reserved sectors, two tables of 1000 and table 0 active, a GetFATSectorCount() of
    // 900 gives usedEnd 932 and fatsEnd 2032. The second read then takes the tail of the active
    // table and the table behind it.
    const uint64_t usedEnd = active + GetFATSectorCount();
    const uint64_t fatsEnd = reservedSectors + uint64_t{fatCount} * fatSectors;
    if (fatsEnd > usedEnd) {
        Read(usedEnd, fatsEnd - usedEnd, nullptr);
    }
    LoadFAT(true);
}

// On entry records and digests hold the known state, on return the new one: a bit for each first
// cluster with a digest, and the digests in rising order of those clusters. The comparison must
// finish before both are overwritten.
void FATProcessor::GetDigests(Bitmap& records, DigestList& digests, Bitmap& unchanged) {
    const da_block_record* blockRecords = nullptr;
    uint64_t blockRecordCount = 0;
    DiskBlockList(blockRecords, blockRecordCount);
    digestIndex.clear();
    for (uint64_t k = 0; k < blockRecordCount; ++k) {
        digestIndex.push_back(uint64_t{blockRecords[k].block} | uint64_t{blockRecords[k].flag}
                                                                    << 32);
    }
    std::sort(digestIndex.begin(), digestIndex.end());
    digestPages.clear();
    scanMode = 3;
    LoadFAT(true);
    digestCount = digestPages.size();

    unchanged.Resize(static_cast<uint32_t>(blockCount));
    CountedBitmap knownRank;
    knownRank.Build(records);
    for (const DigestRecord& record : digestPages) {
        if (!records.Test(record.cluster)) {
            continue;
        }
        // The rank is the number of set bits before the cluster. With records 5, 9 and 30, cluster
        // 9 has rank 1 and is compared with digests[1].
        const uint32_t rank = knownRank.Count(0, record.cluster);
        if (rank < digests.size() &&
            std::memcmp(digests[rank].data(), record.digest.data(), 16) == 0) {
            for (uint32_t c : ChainOf(record.cluster)) {
                unchanged.Set(ClusterOf(c), true);
            }
        }
    }

    uint32_t largest = 0;
    for (const DigestRecord& record : digestPages) {
        largest = std::max(largest, record.cluster);
    }
    records.Resize(digestPages.empty() ? 0 : largest + 1);
    for (const DigestRecord& record : digestPages) {
        records.Set(record.cluster, true);
    }
    CountedBitmap newRank;
    newRank.Build(records);
    digests.assign(digestPages.size(), {});
    // The records come in the order of the walk; storing by rank sorts the digests by cluster.
    for (const DigestRecord& record : digestPages) {
        const uint32_t rank = newRank.Count(0, record.cluster);
        if (rank < digests.size()) {
            digests[rank] = record.digest;
        }
    }
}

}  // namespace resizer

namespace resizer {

void FAT16Processor::ReadRootDirectory() {
    ZeroedBuffer(rootBuffer, uint64_t{rootSectors} * 512);
    const uint64_t first = firstDataSector - rootSectors;
    Read(first, rootSectors, rootBuffer.Data());
    // The fixed root lies right before the data area and is passed as one region with a single
    // start sector, at 16 entries per sector.
    ScanDirectory(rootBuffer.Data(), uint64_t{rootSectors} * 16, kFixedRoot,
                  std::vector<uint64_t>{first}, -1);
}

void FAT32Processor::ReadRootDirectory() {
    // Here the root is an ordinary chain. It is the only directory pending at this point, so the
    // loop reads it first.
    QueueDirectory(rootCluster, -1);
}

}  // namespace resizer
