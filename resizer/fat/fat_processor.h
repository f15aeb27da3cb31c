// The FAT processors: FAT12 and FAT16 volumes (FAT16Processor, type 9; the kind follows from the
// cluster count alone) and FAT32 volumes (FAT32Processor, type 10). As a source a processor
// loads the boot sector, the FAT and the directory tree into a compact chain model; as a
// destination it lays out a new volume and writes it.
//
// Cluster indexes are cluster numbers minus 2. The used clusters are also numbered densely in
// ascending order (compacted indexes); usedRank turns one numbering into the other.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "common/util/md5.h"
#include "resizer/base/bitmap.h"
#include "resizer/base/counted_bitmap.h"
#include "resizer/base/number_array.h"
#include "resizer/fat/paged_number_array.h"
#include "resizer/fs_processor.h"

namespace resizer {

class FATProcessor;

// The source side of a FAT copy: what a destination FAT processor asks of the volume it copies.
// Block lists hold source block numbers and the codes -1 (a block of zeros) and -2 (the fixed
// root area of a FAT12/16 source).
class FATSourceProcessor : public FSProcessor {
public:
    FATSourceProcessor();

    virtual void InvertFAT() = 0;
    // State bits of an absolute sector range: 1 used data, 2 used data not yet handed out,
    // 4 a bad cluster, 8 a unit that can stay in place, 16 free space.
    [[nodiscard]] virtual uint32_t GetRangeState(uint64_t firstSector, uint64_t count) = 0;
    virtual uint64_t GetBlocks(FATProcessor* destination, int64_t* list, uint64_t capacity,
                               int64_t& rootPosition) = 0;
    virtual void SetDestination(FATProcessor& destination) = 0;
    virtual void StartCoping(FATProcessor* destination) = 0;
    [[nodiscard]] virtual uint64_t GetCopyPosition() = 0;
    virtual void ReadBlocks(uint8_t* buffer, const int64_t* list, uint64_t count, uint64_t offset,
                            const NumberArray* map, uint64_t mapOffset) = 0;
    [[nodiscard]] virtual int64_t GetFirstBlockIndex(int64_t block) = 0;
    [[nodiscard]] virtual int64_t GetFirstBlock(int64_t index) = 0;
    [[nodiscard]] virtual int64_t GetNextBlock(int64_t block) = 0;
    [[nodiscard]] virtual int64_t GetExactBlock(uint64_t sector) = 0;
    // Absolute first sectors of the data areas behind this source.
    virtual uint32_t GetDataStarts(std::vector<uint64_t>& starts) = 0;
    [[nodiscard]] virtual FATProcessor* GetFATProcessor() = 0;
    [[nodiscard]] virtual uint64_t GetRootBlockCount() = 0;
    [[nodiscard]] virtual int64_t GetRootFirstBlock() = 0;
    [[nodiscard]] virtual uint64_t GetBlockCount() = 0;
    // Entries of a block list that make one destination cluster.
    [[nodiscard]] virtual uint32_t BlocksPerCluster() = 0;
    // A block inside a directory unit other than its first: a copy batch is never cut there.
    [[nodiscard]] virtual bool IsDirectoryContinuation(int64_t block) {
        (void)block;
        return false;
    }

    uint64_t blockTotal = 0;
    // Element k: clusters of 2^k sectors that the files and directories need.
    uint32_t clustersNeeded[8];
    uint32_t copyState = 0;
};

// Boot code kinds found in or chosen for a boot sector.
inline constexpr uint32_t kLoaderNone = 0;
inline constexpr uint32_t kLoaderBootManager = 4;
inline constexpr uint32_t kLoaderShortManager = 6;
inline constexpr uint32_t kLoaderLongManager = 7;

class FATProcessor : public FATSourceProcessor {
public:
    static constexpr int32_t kFixedRoot = -2;
    static constexpr int32_t kRootUnknown = -3;
    // nextCluster codes (stored + 3).
    static constexpr int64_t kEndOfChain = -1;
    static constexpr int64_t kBad = -2;
    static constexpr int64_t kFree = -3;

    FATProcessor();
    ~FATProcessor() override;

    // The base's operations.
    void ReadControlStructures(uint32_t level, const PartitionParameters* known) override;
    void PrepareSnapshot() override;
    void CalculateParameters(const FsOptions& options, FSProcessor* source) override;
    void Resize(FSProcessor& source) override;
    void Format() override;
    void UpdateBootSector(const FsOptions& options) override;
    void GetParameters(PartitionParameters& out) const override;
    void SetParameters(const PartitionParameters& in) override;
    void SetVolumeLabel(const FsOptions& options) override;
    void GetBitmap(Bitmap& bitmap) override;
    void GetDigests(Bitmap& records, DigestList& digests, Bitmap& unchanged) override;
    void GetAreaBounds(NumberArray& bounds) override;

    // The source interface over a loaded volume.
    void InvertFAT() override;
    [[nodiscard]] uint32_t GetRangeState(uint64_t firstSector, uint64_t count) override;
    uint64_t GetBlocks(FATProcessor* destination, int64_t* list, uint64_t capacity,
                       int64_t& rootPosition) override;
    void SetDestination(FATProcessor& destination) override;
    void StartCoping(FATProcessor* destination) override;
    [[nodiscard]] uint64_t GetCopyPosition() override;
    void ReadBlocks(uint8_t* buffer, const int64_t* list, uint64_t count, uint64_t offset,
                    const NumberArray* map, uint64_t mapOffset) override;
    [[nodiscard]] int64_t GetFirstBlockIndex(int64_t block) override;
    [[nodiscard]] int64_t GetFirstBlock(int64_t index) override;
    [[nodiscard]] int64_t GetNextBlock(int64_t block) override;
    [[nodiscard]] int64_t GetExactBlock(uint64_t sector) override;
    uint32_t GetDataStarts(std::vector<uint64_t>& starts) override;
    [[nodiscard]] FATProcessor* GetFATProcessor() override { return this; }
    [[nodiscard]] uint64_t GetRootBlockCount() override;
    [[nodiscard]] int64_t GetRootFirstBlock() override;
    [[nodiscard]] uint64_t GetBlockCount() override;
    [[nodiscard]] bool IsDirectoryContinuation(int64_t block) override;
    [[nodiscard]] uint32_t BlocksPerCluster() override { return joinFactor; }
    std::unique_ptr<FSProcessor> Merge(FSProcessor& other, const char16_t* mergeDirName) override;

    // The source's bookkeeping of a copy (fat_source.cpp): sectors of a block and of a
    // destination cluster, used sectors of a cluster, the directory a cluster belongs to and its
    // size, the unit of a cluster and whether all of it was handed out.
    [[nodiscard]] uint64_t BlockSectors() const;
    [[nodiscard]] uint64_t PeerClusterSectors() const;
    [[nodiscard]] uint64_t UsedSectors(uint32_t compacted) const;
    [[nodiscard]] bool IsDirectoryCluster(uint32_t compacted) const;
    [[nodiscard]] uint32_t DirectoryFirst(uint32_t compacted) const;
    [[nodiscard]] uint64_t DirectorySectors(uint32_t first) const;
    [[nodiscard]] uint64_t UnitOfCluster(uint32_t compacted) const;
    [[nodiscard]] bool HandedOut(uint32_t compacted) const;

    // The destination's side of a copy (fat_copy.cpp). Placement map values are stored + 3:
    // 0 unmapped, 1 the fixed root area, 2 a block of zeros, else a destination cluster + 3.
    void CopyReservedArea(FATProcessor& source);
    void PlaceAndCopyBlocks(FATSourceProcessor& source, bool inPlace, bool enoughRoom);
    void BuildChains(FATSourceProcessor& source);
    [[nodiscard]] uint64_t TranslateSector(FATProcessor& source, uint64_t sector);
    // false: no boot sector there, or outside the data area.
    bool UpdateBootSectorCopy(FATProcessor& source, uint64_t sector);
    void WriteDestinationBlocks(const uint8_t* buffer, const int64_t* clusters, uint64_t count);
    NumberArray placementMap;
    std::vector<uint32_t> rootList;
    Bitmap exactClusters;
    Bitmap badClusters;

    // The operations of FAT12/16 and FAT32 volumes, in their order.
    [[nodiscard]] virtual bool ClusterSizeTooSmall() const;
    virtual void SetRootSize(const FsOptions& options);
    [[nodiscard]] virtual uint64_t GetMinClusterCount() const;
    [[nodiscard]] virtual uint64_t GetFirstDataSector() const;
    virtual void WriteBackupBootSector(const uint8_t* sector);
    virtual void PrepareBootArea();
    virtual void FitDataArea(FATSourceProcessor* source) = 0;
    // Clusters of a layout with the current blockSize, reservedSectors, fatCount (and root
    // size); 0 when none fits. clamped: the count was cut to the upper limit.
    [[nodiscard]] virtual uint64_t CalculateClusterCount(const FsOptions& options,
                                                         FATSourceProcessor* source,
                                                         bool& clamped) = 0;
    [[nodiscard]] virtual uint64_t GetFATSectorCount(uint64_t clusters) const = 0;
    virtual void ReadRootDirectory() = 0;
    // The cluster index an entry points at: -1 no data, -2 fixed root, -3 out of range.
    [[nodiscard]] virtual int64_t GetEntryFirstCluster(const uint8_t* entry) const = 0;
    virtual void ReadFATCopy(uint32_t copy) = 0;
    virtual void ReadFixedRoot(uint8_t* buffer, uint64_t entries, const NumberArray* map,
                               uint64_t mapOffset) = 0;
    virtual void WriteFixedRoot(const uint8_t* buffer, uint64_t entries) = 0;
    virtual void WriteVolumeLabel(const FsOptions& options) = 0;
    virtual void WriteFileSystem() = 0;
    virtual void GetBootTemplate(uint8_t* sector, uint32_t type) const = 0;
    [[nodiscard]] virtual uint32_t DetectBootLoader(const uint8_t* sector) const = 0;

    [[nodiscard]] uint64_t GetFATSectorCount() const { return GetFATSectorCount(blockCount); }
    [[nodiscard]] bool IsFat32() const { return GetType() == 10; }

    // Rewrites a directory's 32-byte entries into the destination places: deleted entries and
    // stray long-name runs dropped, first clusters mapped through the placement map (none: kept),
    // the root's label entry renewed from volumeLabel, the rest zeroed. Source and destination
    // may be the same buffer.
    void ConvertDirectory(const uint8_t* source, uint64_t sourceCount, uint8_t* destination,
                          uint64_t destinationCount, const NumberArray* map, uint64_t mapOffset,
                          bool root);
    // The label from 11 bytes of text; a zero byte becomes a blank.
    void SetLabelText(const uint8_t* text);
    // The 11 label bytes an option asks for: a zero byte ends the text (blanks follow), and a
    // first byte 0xE5, which would mark a deleted entry, becomes "x".
    static void LabelFromOptions(const FsOptions& options, uint8_t* text);
    [[nodiscard]] bool LabelIsBlank() const;
    // Date (high half) and time (low half) for the entries this processor creates.
    [[nodiscard]] uint32_t EntryTimestamp();

    // Scan and model (definitions in fat_scan.cpp and fat_table.cpp).
    void SetFATEntry(uint32_t cluster, uint32_t value);
    void LoadFAT(bool skipCompare);
    void StoreFileSize(int64_t cluster, uint64_t bytes, bool isDirectory);
    void CheckClusterSize(uint32_t sectors) const;
    [[nodiscard]] int64_t Next(uint32_t compacted) const;
    [[nodiscard]] uint32_t Compacted(uint32_t cluster) const;
    [[nodiscard]] uint32_t ClusterOf(uint32_t compacted) const;
    [[nodiscard]] uint64_t ClusterSector(uint32_t cluster) const {
        return firstDataSector + uint64_t{cluster} * blockSize;
    }
    [[nodiscard]] uint64_t ClusterBytes() const { return uint64_t{blockSize} * 512; }
    // Longest chain the scan follows: 0x7FFFFF / sectors per cluster clusters.
    [[nodiscard]] uint64_t LongestChain() const { return 0x7FFFFFull / blockSize; }
    void QueueDirectory(int64_t cluster, int64_t parent);
    void ScanDirectoryTree();
    void ScanDirectory(const uint8_t* entries, uint64_t entryCount, int64_t ownCluster,
                       const std::vector<uint64_t>& sectors, int64_t parent);
    // Reads the clusters of a chain (compacted indexes) into the buffer in runs.
    void ReadChain(const std::vector<uint32_t>& chain, uint8_t* buffer);
    // The chain of compacted indexes from a first cluster index, as far as it is well formed.
    [[nodiscard]] std::vector<uint32_t> ChainOf(uint32_t cluster) const;
    // Writes bytes 11 on of sector 0 as the layout says.
    void FillBootSector(uint8_t* sector);
    void PutLabelInBootSector(uint8_t* sector) const;
    [[nodiscard]] uint32_t LabelOffset() const { return IsFat32() ? 71 : 43; }
    [[nodiscard]] uint32_t CodeAreaOffset() const { return IsFat32() ? 90 : 62; }
    // A sector-aligned buffer of the bytes, zeroed.
    void ZeroedBuffer(SectorBuffer& buffer, uint64_t bytes) const;
    // ReadSuperblock's common start: sector 0 read into the buffer, its jump, signature,
    // cluster size, reserved sectors and FAT count checked and taken.
    const uint8_t* ReadBootSector(SectorBuffer& buffer);
    // ReadSuperblock's common part after the kind-specific fields are known.
    void FinishSuperblock(const uint8_t* sector);

    uint32_t bootLoaderType = kLoaderNone;
    uint8_t loaderFileName[11];
    uint64_t firstDataSector = 0;
    uint32_t reservedSectors = 0;
    uint32_t fatSectors = 0;
    uint8_t fatCount = 0;
    uint8_t activeFat = 0;
    uint8_t mirrorFats = 1;
    uint32_t hiddenSectors = 0;
    int32_t peerType = 0;
    SectorBuffer bootArea;
    int32_t rootCluster = kRootUnknown;
    NumberArray nextCluster;
    Bitmap usedClusters;
    CountedBitmap usedRank;
    bool usedRankBuilt = false;
    uint8_t labelPresent = 0;
    PagedNumberArray fatValues;
    uint32_t fatValueCount = 0;
    uint32_t rootEntryCount = 0;
    uint64_t neededClusters = 0;
    NumberArray clusterFill;
    Bitmap chainHeads;
    NumberArray groupOf;
    Bitmap directoryClusters;
    uint32_t scanMode = 0;
    uint8_t collectSystemFiles = 0;
    int64_t rootIndex = kRootUnknown;
    uint32_t splitFactor = 1;
    uint32_t joinFactor = 1;
    Bitmap visited;
    struct PendingDirectory {
        uint32_t cluster;
        int64_t parent;
        uint64_t length;
    };
    // By first cluster index.
    std::map<uint32_t, PendingDirectory> pendingDirectories;
    uint32_t usedCount = 0;
    Bitmap freeInSource;
    CountedBitmap headRank;
    Bitmap directorySizeMarks;
    uint64_t bootSectDosSector = 0;
    int64_t cmdconsCluster = -1;
    uint64_t bootSectDatSector = 0;
    std::vector<uint32_t> systemFileChains;
    uint32_t copyCursor = 0;
    // The first clusters of the chains, and where the hand-out of a chain cut short by a full
    // list goes on (-1: none).
    Bitmap fileHeads;
    int64_t chainResume = -1;
    uint32_t rootReference = 0;
    uint32_t entryTimestamp = 0;
    // Digest records of a GetDigests scan: (cluster index, MD5).
    struct DigestRecord {
        uint32_t cluster;
        std::array<uint8_t, 16> digest;
    };
    std::vector<DigestRecord> digestPages;
    uint64_t digestCount = 0;
    std::vector<uint64_t> digestIndex;

protected:
    // The cluster count that follows from the FAT kind and partition, shared by both kinds.
    [[nodiscard]] uint64_t CountClusters(const FsOptions& options, FATSourceProcessor* source,
                                         uint64_t area, uint64_t lower, uint64_t upper, bool fat32,
                                         bool& clamped) const;
    // One FAT copy read into the model (SetFATEntry), in entries of 12, 16 or 32 bits.
    void ReadFATEntries(uint32_t copy, uint32_t bits);
    // One FAT copy from the chain model, in entries of 12, 16 or 32 bits.
    void WriteFATCopy(uint32_t copy, uint32_t bits);
    // An empty root directory of the given entry places: the label entry, then zeros.
    void FillEmptyRoot(uint8_t* buffer, uint64_t entries);

    uint32_t previousPending = 0;

private:
    // CalculateParameters's steps over the source of a copy (both null for a new volume): the
    // source taken, the reserved sectors and FATs, the cluster size, the cluster count, the
    // fitted data area, and what the copy carries over from the source.
    struct LayoutSource {
        FATProcessor* source = nullptr;
        FATSourceProcessor* fatSource = nullptr;
    };
    LayoutSource TakeLayoutSource(FSProcessor* sourceBase);
    void SetReservedAndFats(const FsOptions& options, const LayoutSource& from);
    void ChooseClusterSize(const FsOptions& options, const LayoutSource& from);
    void SetClusterCount(const FsOptions& options, const LayoutSource& from);
    void FinishDataArea(const FsOptions& options, const LayoutSource& from);
    void TakeSourceDetails(const FsOptions& options, const LayoutSource& from);

    // PlaceAndCopyBlocks's steps over the state its two passes share: the batch sizes and the
    // slices, the clusters that keep their data in place, the next batch of source blocks
    // (false at the end), the next free destination cluster of the placement, the placement
    // and the copy of one batch into a slice (each answers the blocks it took), the blocks kept
    // for the next batch, and one whole pass.
    struct CopyPasses;
    void SizeCopyBatches(CopyPasses& c);
    void HandOutExactClusters(CopyPasses& c);
    bool FetchCopyBatch(CopyPasses& c, uint64_t& n);
    uint32_t NextFreeCluster(CopyPasses& c);
    uint64_t PlaceCopyBatch(CopyPasses& c, uint64_t n);
    uint64_t WriteCopyBatch(CopyPasses& c, uint64_t n, uint32_t slice);
    void KeepUnprocessedBlocks(CopyPasses& c, uint64_t n, uint64_t done, uint32_t slice);
    void RunCopyPass(CopyPasses& c, int pass);

    // ScanDirectory's steps: the directory's own clusters marked or its digest taken, the "."
    // and ".." entries checked, a file the copy treats apart (system files, BOOTSECT.DOS and
    // BOOTSECT.DAT) noted, a file's chain walked (answers the size kept), and a file's digest
    // stored.
    void NoteScannedDirectory(const uint8_t* entries, uint64_t entryCount, int64_t ownCluster,
                              const std::vector<uint64_t>& sectors);
    void CheckDotEntries(const uint8_t* entries, uint64_t entryCount, int64_t ownCluster,
                         int64_t parent) const;
    void NoteSystemFile(const uint8_t* entry, uint32_t fileSize, bool root, int64_t ownCluster,
                        uint32_t firstIndex);
    uint64_t WalkFileChain(const uint8_t* entry, uint32_t firstIndex, uint32_t fileSize,
                           Common::Md5Context& md5);
    void StoreFileDigest(Common::Md5Context& md5, uint32_t firstIndex, uint64_t i,
                         uint64_t entryCount, int64_t ownCluster,
                         const std::vector<uint64_t>& sectors);
};

class FAT16Processor : public FATProcessor {
public:
    FAT16Processor();

    [[nodiscard]] int32_t GetType() const override { return 9; }
    void ReadSuperblock() override;
    void GetParameters(PartitionParameters& out) const override;
    void SetParameters(const PartitionParameters& in) override;

    void SetRootSize(const FsOptions& options) override;
    [[nodiscard]] uint64_t GetMinClusterCount() const override;
    [[nodiscard]] uint64_t GetFirstDataSector() const override;
    void PrepareBootArea() override;
    void FitDataArea(FATSourceProcessor* source) override;
    [[nodiscard]] uint64_t CalculateClusterCount(const FsOptions& options,
                                                 FATSourceProcessor* source,
                                                 bool& clamped) override;
    [[nodiscard]] uint64_t GetFATSectorCount(uint64_t clusters) const override;
    using FATProcessor::GetFATSectorCount;
    void ReadRootDirectory() override;
    [[nodiscard]] int64_t GetEntryFirstCluster(const uint8_t* entry) const override;
    void ReadFATCopy(uint32_t copy) override;
    void ReadFixedRoot(uint8_t* buffer, uint64_t entries, const NumberArray* map,
                       uint64_t mapOffset) override;
    void WriteFixedRoot(const uint8_t* buffer, uint64_t entries) override;
    void WriteVolumeLabel(const FsOptions& options) override;
    void WriteFileSystem() override;
    void GetBootTemplate(uint8_t* sector, uint32_t type) const override;
    [[nodiscard]] uint32_t DetectBootLoader(const uint8_t* sector) const override;

    [[nodiscard]] bool IsFat12() const { return blockCount <= 4085; }
    void WriteFAT16Copy(uint32_t copy) { WriteFATCopy(copy, IsFat12() ? 12 : 16); }

    uint32_t rootSectors = 0;
    SectorBuffer rootBuffer;
};

class FAT32Processor : public FATProcessor {
public:
    FAT32Processor();

    [[nodiscard]] int32_t GetType() const override { return 10; }
    void ReadSuperblock() override;

    [[nodiscard]] bool ClusterSizeTooSmall() const override;
    void WriteBackupBootSector(const uint8_t* sector) override;
    void PrepareBootArea() override;
    void FitDataArea(FATSourceProcessor* source) override;
    [[nodiscard]] uint64_t CalculateClusterCount(const FsOptions& options,
                                                 FATSourceProcessor* source,
                                                 bool& clamped) override;
    [[nodiscard]] uint64_t GetFATSectorCount(uint64_t clusters) const override;
    using FATProcessor::GetFATSectorCount;
    void ReadRootDirectory() override;
    [[nodiscard]] int64_t GetEntryFirstCluster(const uint8_t* entry) const override;
    void ReadFATCopy(uint32_t copy) override;
    void ReadFixedRoot(uint8_t* buffer, uint64_t entries, const NumberArray* map,
                       uint64_t mapOffset) override;
    void WriteFixedRoot(const uint8_t* buffer, uint64_t entries) override;
    void WriteVolumeLabel(const FsOptions& options) override;
    void WriteFileSystem() override;
    void GetBootTemplate(uint8_t* sector, uint32_t type) const override;
    [[nodiscard]] uint32_t DetectBootLoader(const uint8_t* sector) const override;

    void WriteFAT32Copy(uint32_t copy) { WriteFATCopy(copy, 32); }
};

// Enter the factories under type codes 9 and 10.
void RegisterFAT16Processor();
void RegisterFAT32Processor();

}  // namespace resizer
