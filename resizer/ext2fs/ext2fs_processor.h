// resizer::Ext2fsProcessor (type 5) and resizer::Ext3fsProcessor (type 4): the processors of
// ext2 and ext3 file systems with 128-byte inodes. The ext2 one holds everything; the ext3 one
// only answers its own type, which the shared code asks where the two differ (the journal, the
// orphan list). A source processor reads the superblock and group descriptors, replays an ext3
// journal in memory, and checks every inode, block tree, directory and attribute block into the
// maps a copy relies on; a destination processor computes the layout of the file system it will
// write.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "file/filesys/ext2/ext2_format.h"
#include "resizer/base/bitmap.h"
#include "resizer/base/block_list.h"
#include "resizer/base/counted_bitmap.h"
#include "resizer/base/error.h"
#include "resizer/base/number_array.h"
#include "resizer/base/remap_table.h"
#include "resizer/fs_processor.h"

namespace resizer {

class BlockWriter;

// The processor's feature bits and the on-disk feature each stands for.
inline constexpr uint32_t kExt2SparseSuper = 0x02;   // read-only-compatible 0x1
inline constexpr uint32_t kExt2FileType = 0x04;      // incompatible 0x2
inline constexpr uint32_t kExt2LargeFile = 0x08;     // read-only-compatible 0x2
inline constexpr uint32_t kExt2ExtAttr = 0x10;       // compatible 0x8
inline constexpr uint32_t kExt2DirPrealloc = 0x20;   // compatible 0x1
inline constexpr uint32_t kExt2DirIndex = 0x40;      // compatible 0x20
inline constexpr uint32_t kExt2MetaBg = 0x80;        // incompatible 0x10
inline constexpr uint32_t kExt2ResizeInode = 0x100;  // compatible 0x10

// The base flag bits the check sets.
inline constexpr uint32_t kExt2UnreferencedBlocks = 0x08;  // marked used on disk, not referenced
inline constexpr uint32_t kExt2MalformedSymlink = 0x10;

// The failures of WalkInodeBlocks: broken expectations of the relocation about a walked inode.
class FreeInodeBlocksError : public Error {
public:
    explicit FreeInodeBlocksError(ErrorRecord& record) noexcept : Error(record) {}
};

class Ext2fsProcessor : public FSProcessor {
public:
    static constexpr uint32_t kInodeSize = 128;
    // Inode tables and journal zeroing go in runs of at most this many bytes.
    static constexpr uint32_t kRunBytes = 0x1e000;
    // A link-count entry at this value has seen every reference its inode expects.
    static constexpr uint32_t kLinksComplete = 32000;

    Ext2fsProcessor();
    ~Ext2fsProcessor() override;

    [[nodiscard]] int32_t GetType() const override;
    void ReadSuperblock() override;
    void ReadControlStructures(uint32_t level, const PartitionParameters* known) override;
    void CalculateParameters(const FsOptions& options, FSProcessor* source) override;
    void Resize(FSProcessor& source) override;
    void Format() override;
    void UpdateBootSector(const FsOptions& options) override;
    void GetParameters(PartitionParameters& out) const override;
    void SetParameters(const PartitionParameters& in) override;
    void SetVolumeLabel(const FsOptions& options) override;
    void GetBitmap(Bitmap& bitmap) override;

    // Group layout.
    [[nodiscard]] bool hasSuperblockCopy(uint32_t group) const;
    // Blocks at the start of the group taken by its superblock copy and descriptor blocks.
    [[nodiscard]] uint32_t groupOverhead(uint32_t group) const;
    // Blocks of the whole file system that are group metadata (blocks before the first group,
    // superblock and descriptor copies, bitmaps and inode tables).
    [[nodiscard]] uint64_t totalOverhead() const;
    void ReadGroupDescriptors();
    // The destination layout for the block count and group count set; false when none fits.
    [[nodiscard]] bool DoCalculateParameters(const FsOptions& options, uint32_t bytesPerInode);

    // Journal (ext3).
    // Builds replayMap from the committed transactions when the file system needs recovery.
    void ReplayJournal();
    // Blocks as they are after recovery. The buffer is aligned to the sector size.
    void ReadBlocksReplayed(uint32_t first, uint32_t count, void* buffer);
    // Element i of the list goes to block i of the buffer; runs of consecutive numbers are read
    // together.
    void ReadBlockListReplayed(const uint32_t* numbers, uint64_t n, void* buffer);
    // Blocks a file of n data blocks occupies with its indirect blocks.
    [[nodiscard]] uint32_t BlocksWithIndirect(uint32_t n) const;
    // Fills the journal inode for journalBlockList and records its backup in the superblock.
    void BuildJournalInode(roziri_ext2::InodeRecord& inode);

    // Metadata of a destination.
    // Fills superblock and a new descriptor table from the layout.
    void InitSuperblock();
    // One block of bitmap with only the group's metadata marked (and the bits past the group).
    void GroupBlockBitmap(uint32_t group, uint8_t* buffer) const;
    // The new journal when journalBlockList is set, then every superblock and descriptor copy;
    // checks the written-sector count.
    void WriteMetadata();
    [[nodiscard]] uint64_t GroupFirstBlock(uint32_t group) const;

    // Relocation, on the source of a copy: every block and inode of this file system into the
    // destination's layout.
    void Relocate(Ext2fsProcessor& target);
    [[nodiscard]] uint32_t RemapBlock(uint32_t block) const;
    [[nodiscard]] uint64_t InodeSrc2Int(uint32_t index) const;
    [[nodiscard]] uint32_t InodeInt2Src(uint64_t internal) const;
    [[nodiscard]] uint32_t RemapInode(uint32_t index) const;
    [[nodiscard]] bool DestBlockIsUsed(uint32_t block) const;
    [[nodiscard]] bool DestInodeIsUsed(uint32_t index) const;
    // Reads the listed source blocks, replaces each entry by its destination block and rewrites
    // the directory and indirect blocks among them.
    void RewriteBlocks(uint32_t* list, uint64_t n, uint8_t* buffer);

    // Control structures.
    void MarkGroupMetadata();
    void ProcessInode(uint32_t index, const roziri_ext2::InodeRecord& inode, bool quick);
    // mode 0 releases every block, mode 1 the data blocks only (indirect blocks stay), mode 2
    // releases every block without counting the indirect ones. expected: the blocks the inode
    // must own, or -1. Raises FreeInodeBlocksError.
    void WalkInodeBlocks(uint32_t index, int64_t expected, int mode);
    // The inode record of an index, read through the replay.
    void ReadInode(uint32_t index, roziri_ext2::InodeRecord& inode);
    // The block of the inode table that holds the inode-table position.
    [[nodiscard]] uint32_t InodeTableBlock(uint64_t position) const;
    [[nodiscard]] uint32_t BlockBytes() const { return blockSize * sectorSize; }
    // Block in use: group metadata, data, or a block holding block or inode numbers.
    [[nodiscard]] bool InUse(uint32_t block) const {
        return usedBlockMap.Test(block) || rewriteBlockMap.Test(block);
    }

    roziri_ext2::Superblock superblock;
    std::vector<roziri_ext2::GroupDescriptor> groupDescriptors;
    uint32_t reservedInodes = 0;
    uint32_t reservedInodeBlocks = 0;
    uint32_t blocksPerGroup = 0;
    uint32_t inodesPerBlock = 0;
    uint32_t inodesPerGroup = 0;
    uint32_t inodeTableBlocks = 0;
    uint32_t firstDataBlock = 0;
    uint32_t groupCount = 0;
    uint32_t descriptorBlocks = 0;
    uint32_t inodeCount = 0;
    uint32_t freeInodes = 0;
    uint32_t addressesPerBlock = 0;
    std::vector<uint8_t> reservedInodeData;
    Bitmap inodeBitmap;
    Bitmap usedBlockMap;
    Bitmap rewriteBlockMap;
    Bitmap eaBlockMap;
    NumberArray linkCounts;
    CountedBitmap usedInodeIndex;
    uint32_t dataBlocksInUse = 0;
    uint32_t neededInodeBlocks = 0;
    uint32_t minBlocks = 0;
    uint8_t bytesPerInodeGiven = 0;
    FSProcessor* destination = nullptr;
    uint64_t commonOffset = 0;
    uint32_t hardLinkCount = 0;
    uint32_t symLinkCount = 0;
    uint32_t blockDeviceCount = 0;
    uint32_t charDeviceCount = 0;
    uint32_t socketCount = 0;
    uint32_t fifoCount = 0;
    uint32_t featureMap = 0;

    // Journal: inode index (-1 without one), length, blocks with the indirect ones.
    int64_t journalInodeIndex = -1;
    uint32_t journalDataBlocks = 0;
    uint32_t journalTotalBlocks = 0;
    BlockList journalBlockList;
    uint32_t newJournalBlocks = 0;
    // The sequence a copied journal's superblock starts with.
    uint32_t nextTransactionId = 0;
    // Committed (block, journal position) pairs; bit 31 of a position marks an escaped copy.
    RemapTable replayMap;
    bool journalReplayed = false;

    // Orphans of an interrupted ext3 system that have no links, sorted; their blocks.
    std::vector<uint32_t> orphansToDelete;
    Bitmap orphanBlockMap;
    bool orphanMode = false;

    uint8_t hasLargeFile = 0;
    uint8_t clearEntryTypes = 0;
    uint8_t clearIndexFlags = 0;

private:
    struct ScanContext;
    struct Relocation;

    // The steps of Relocate.
    void ReleaseSpecialInodes();
    void SettleJournal(Relocation& r);
    void PlaceDestination(Relocation& r);
    void DropSourceMetadata();
    void PlanRelocation(Relocation& r);
    void PlaceNewJournal(Relocation& r);
    void FindStayingBlocks(Relocation& r);
    void SetRelocationProgress(Relocation& r);
    void CopyRelocatedBlocks(Relocation& r);
    void WriteReservedInodes(Relocation& r);
    void SaveOverwrittenInodeBlocks(Relocation& r);
    void WriteBackReplay(Relocation& r);
    // Lists count source blocks (block(n) gives the n-th) into the writer's slices; each full
    // slice is rewritten with the new numbers and written.
    void CopyBlocks(BlockWriter& writer, uint64_t count,
                    const std::function<uint32_t(uint64_t)>& block);
    void CopyInodeTables(Relocation& r, BlockWriter& writer);
    void CopyInode(Relocation& r, BlockWriter& writer, uint32_t index);
    void WriteDestinationBitmaps(Relocation& r);
    void ResetKeptJournal();
    [[nodiscard]] uint64_t DestInodePosition(uint32_t block) const;
    [[nodiscard]] uint64_t SourceInodePosition(uint32_t block) const;
    void RewriteDirectoryBlock(uint8_t* block) const;

    void WalkBlocks(uint32_t level, const uint32_t* words, uint32_t count, ScanContext& context);
    void CheckDirectoryBlock(const uint8_t* block, bool first, ScanContext& context);
    void CheckEaBlock(uint32_t block, ScanContext& context);
    void CheckEaBlockContents(const uint8_t* block);
    void ProcessReservedInode(uint32_t index, const roziri_ext2::InodeRecord& inode,
                              ScanContext& context);
    void CountReference(uint32_t inodeNumber);
    [[nodiscard]] bool IsOrphanToDelete(uint32_t index) const;
    void ReadOrphans();
    void ReadInodeBitmaps();
    void ScanInodeTables(bool quick);
    void CheckEaBlocks();
    void CheckLinkCounts();
    void ComputeMinBlocks();
    void CountFreeBlocks();
    using BitVisitor = std::function<void(uint64_t block, bool set)>;
    // Every bit of every group's on-disk block bitmap, read through the replay, with its block.
    void ForEachBitmapBit(const BitVisitor& visit);
    void ReadJournalInodeOnly();
    void CheckLoggedSuperblock(const uint8_t* logged);
    [[nodiscard]] uint64_t InodeSize64(const roziri_ext2::InodeRecord& inode) const;
    void ResetScanState();
    // dataBlocksInUse from the block count, the free count and the group metadata.
    void RecountDataBlocks();
    void ReadJournalBlock(uint32_t block, uint8_t* data);
    // The steps of ReplayJournal.
    struct JournalWalk;
    void ListJournalBlocks(JournalWalk& walk);
    [[nodiscard]] bool ReadJournalSuperblock(JournalWalk& walk);
    void ScanJournalLog(JournalWalk& walk);
    void ReadDescriptorTags(JournalWalk& walk);
    void KeepCommittedPairs();
    void RereadReplayedMetadata(JournalWalk& walk);
    void WalkFreedBlocks(uint32_t level, uint32_t block, int mode, uint64_t& counted,
                         Bitmap& visited);
    void DropGroups(uint32_t count);
    // CalculateParameters's steps: the features carried from the source or new, the block
    // size, the start aligned with an overlapping source, the source's counts taken (answers
    // the inodes in use; sets the bytes per inode the source had when none is given), the
    // free groups dropped for a minimal size, a new journal grown where the room allows, and
    // the inode counts with the label.
    void SetCopyFeatures(const FsOptions& options, Ext2fsProcessor* source);
    [[nodiscard]] uint64_t ChooseBlockBytes(const FsOptions& options, Ext2fsProcessor* source);
    void PlaceAgainstSource(const FsOptions& options, Ext2fsProcessor* source);
    uint64_t TakeSourceCounts(const FsOptions& options, Ext2fsProcessor* source,
                              uint32_t& bytesPerInode);
    void DropFreeGroups(const FsOptions& options, uint32_t bytesPerInode);
    void GrowNewJournal();
    void SetInodeCounts(const FsOptions& options, uint64_t inodesInUse);
    // Indirect blocks, journal superblock and zeroed log of journalBlockList.
    void WriteNewJournal();
    // journalBlockList of a new file system: consecutive free blocks from minBlocks on.
    void AllocateFormatJournal();

    // Block buffers of the walks, one per tree level.
    SectorBuffer scanBuffers_[4];
    // The relocation's sets and numbering while Relocate runs (source only).
    Relocation* relocation_ = nullptr;
};

class Ext3fsProcessor : public Ext2fsProcessor {
public:
    [[nodiscard]] int32_t GetType() const override;
};

// Store the factories under type codes 5 and 4.
void RegisterExt2fsProcessor();
void RegisterExt3fsProcessor();

}  // namespace resizer
