// resizer::NTFSProcessor (type 7): the processor of NTFS volumes with 512-byte sectors. A source
// processor reads the boot sector, loads the MFT's layout and analyses the volume into the set
// of clusters a copy carries over, the clusters the content needs at each cluster size and the
// records a copy rewrites; the label is changed in place and the boot sector's geometry and
// hidden sectors are fixed after a move. As a destination it takes a copy of a source volume at
// the same or smaller clusters (bigger clusters are refused for now), or is formatted as a new,
// empty volume of version 1.2.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "resizer/base/bitmap.h"
#include "resizer/base/counted_bitmap.h"
#include "resizer/base/error.h"
#include "resizer/base/number_array.h"
#include "resizer/fs_processor.h"
#include "resizer/ntfs/ntfs_attribute_list.h"
#include "resizer/ntfs/ntfs_file_record.h"
#include "resizer/ntfs/ntfs_runlist.h"

namespace Common {
struct Md5Context;
}

namespace resizer {

struct BlockSlice;

class NTFSProcessor : public FSProcessor {
public:
    // A record without "FILE" magic (or a free record whose update sequence is broken).
    class NoFileRecordMagic : public Error {
    public:
        NoFileRecordMagic() noexcept;
    };
    // The volume cannot be rewritten in place for the new layout ("Resize impossible").
    class FullCopyingRequired : public Error {
    public:
        FullCopyingRequired() noexcept;
    };

    // An index block waiting for the deferred leaf check.
    struct QueuedIndexBlock {
        uint32_t vcn;
        uint32_t sector;
    };
    static constexpr uint32_t kIndexQueueEntries = 32768;
    // flags bit: compressed data that cannot move to bigger clusters.
    static constexpr uint32_t kFlagUnsupportedCompression = 0x20;

    NTFSProcessor();
    ~NTFSProcessor() override;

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
    void PrepareSnapshot() override;
    void GetDigests(Bitmap& records, DigestList& digests, Bitmap& unchanged) override;

    // The volume model.
    void LoadMftLayout();
    // Reads (write false) or writes one FILE record through the MFT's runs.
    void TransferRecord(bool write, uint8_t* buffer, uint32_t n);
    // Equal lengths, every unit equal or equal with ASCII letters folded.
    [[nodiscard]] static bool NameEquals(const char16_t* a, uint32_t aLength, const char16_t* b,
                                         uint32_t bLength);
    // The data size of the attribute's first extent after adding all its runs; 0 when an
    // extent is resident or a run sparse, or the first extent has flags.
    uint64_t LoadRunlist(AttributeList& list, StoredRunlist& runs, uint32_t type,
                         const char16_t* name, uint32_t nameLength);
    void LoadBitmapRunlist(StoredRunlist& runs, FileRecord& record, uint32_t type, uint32_t bits,
                           ErrorRecord& error);
    void LoadBitmap(Bitmap& bitmap, uint32_t bits, bool residentAllowed, AttributeList& list,
                    uint32_t type, const char16_t* name, uint32_t nameLength, ErrorRecord& error);
    void LoadMftBitmap();
    [[nodiscard]] uint32_t ClustersForBits(uint32_t bits) const;
    [[nodiscard]] uint32_t IndexVcnUnit(uint32_t indexBytes) const;
    [[nodiscard]] static uint32_t LabelLength(const uint8_t* label);
    // Sectors of a FILE record or index block from its boot-sector byte; 0 when invalid.
    [[nodiscard]] static uint32_t SectorsOfSizeByte(int8_t value, uint32_t clusterSectors);
    // The boot-sector byte for a record or index block of `sectors` sectors.
    [[nodiscard]] int8_t RecordSizeByte(uint32_t sectors) const;
    // The child pointers of an index node; "Index corrupted" for any fault.
    [[nodiscard]] uint32_t CheckIndexNode(const uint8_t* node, uint32_t bytes, uint32_t unit) const;
    void CheckAttributeList(const uint8_t* entries, uint32_t length,
                            const FileRecord& record) const;
    // Clusters of a volume, bounding every run; the destination's once record I/O follows it.
    [[nodiscard]] NTFSProcessor& RecordIo();
    [[nodiscard]] uint64_t ClusterSector(uint64_t lcn) const { return lcn * blockSize; }
    // How many records from n on (at most limit) one read of the MFT's runs takes, and the
    // sector it starts at; 0 for a record that spans two runs (TransferRecord reads it).
    [[nodiscard]] uint32_t ContiguousRecords(uint32_t n, uint32_t limit, uint64_t& sector) const;

    // The analysis.
    uint32_t CountAttributeClusters(AttributeList& list, bool keep, uint32_t type,
                                    const char16_t* name, uint32_t nameLength);
    [[nodiscard]] uint32_t GetCompressionUnit(const uint8_t* attribute) const;
    // Notes a compressed first extent, and sets flags bit 5 where its unit is unsupported.
    void NoteCompression(const uint8_t* attribute);
    [[nodiscard]] bool NeedsRewrite(FileRecord& record) const;
    void CheckFileName(uint8_t* attribute, AttributeList& list);
    void AddStreamSize(uint8_t* attribute, AttributeList& list);
    void CheckIndexRoot(uint8_t* attribute, AttributeList& list);
    void CheckIndexRootOf(uint8_t* attribute, AttributeList* list);
    void CheckQueuedIndexBlocks();
    void ExcludeSwapFiles();
    // Refuses a volume left dirty or with pending log records.
    void CheckJournalClean();

    // The analysis through a snapshot: count records from the reference's, their images in
    // order (null: read each through the MFT); fromExtension when an extension record asks
    // for its base.
    void ProcessSnapshotRecords(ntfs::MftReference reference, bool fromExtension,
                                const uint8_t* images, uint32_t count);
    // Adds one record of a file to its digest: the image without the update sequence and the
    // access times; the clusters of its non-resident $DATA go to the runlist.
    void DigestRecord(Common::Md5Context& context, StoredRunlist& runs, FileRecord& record);

    // The copy (run on the source, the destination linked). Blocks are clusters of the finer
    // of the two cluster sizes in the source's numbering.
    [[nodiscard]] uint32_t RemapBlock(uint32_t block) const;
    [[nodiscard]] uint32_t SecondStage(uint32_t packed) const;
    // FullCopyingRequired when n records from cluster first would not stay contiguous.
    void CheckRecordsContiguous(uint32_t first, uint32_t n) const;
    // Rewrites one record for the destination's layout; true when the image changed. With a
    // drop counter, extents that can no longer stay are deleted and counted.
    bool UpdateRecord(FileRecord& record, uint32_t* dropped);
    void UpdateIndexRoot(FileRecord& record, uint8_t* attribute);
    // Reads, rewrites and writes the listed records to the destination's MFT.
    void UpdateRecordBatch(const uint32_t* numbers, uint32_t n, uint8_t* buffer);
    // Rewrites the FILE records inside a batch of copied blocks and maps the block numbers;
    // answers the records rewritten.
    uint32_t UpdateCopiedBlocks(uint32_t* blocks, uint32_t n, uint8_t* buffer);
    void UpdateRecordsInPlace(const Bitmap* skip, Bitmap* second);
    // Every record but 0, 2, 6, 8 and the extension records their lists name.
    void SystemRecordSet(Bitmap& set);
    void MoveData();
    void WriteZoneStreams();
    void WriteCopyBootSector();
    void ConvertIndex(uint8_t* attribute, AttributeList& list);
    [[nodiscard]] uint32_t MftBitmapClusters() const;
    // The records of the copy's $MFT and $MFTMirr at clusters of `clusterSectors`: the
    // source's, or at clusters larger than the whole MFT one cluster of records in each (the
    // records past the source's written free).
    [[nodiscard]] uint32_t CopyRecordCount(uint32_t clusterSectors) const;
    [[nodiscard]] uint32_t CopyMirrorRecords(uint32_t clusterSectors) const;
    // Writes the copy's records past the source's as free records.
    void WriteGrownRecords();
    // The copy into the linked destination, run on the source.
    void CopyToDestination();
    // A file whose rewritten runlists no longer fit its record, laid out anew over its base
    // record and extension records with an attribute list; the records wait in pendingRecords.
    void RebuildFile(uint32_t base);

    // One attribute record of a file being laid out anew, and the record (slot) it goes to;
    // an empty one stands for an attribute the update deleted.
    struct RebuiltAttribute {
        std::vector<uint8_t> bytes;
        uint32_t slot = 0;
    };
    struct PendingRecord {
        uint32_t number;
        SectorBuffer image;
    };
    std::vector<PendingRecord> pendingRecords;
    // Destination clusters of rebuilt attribute lists: the first `firstFreed` receive `data`
    // in order, the others are given up (free in the new $Bitmap).
    struct PendingClusters {
        std::vector<uint32_t> clusters;
        uint32_t firstFreed = 0;
        std::vector<uint8_t> data;
    };
    std::vector<PendingClusters> pendingClusters;
    // A free destination cluster for a rebuilt attribute list; FullCopyingRequired when none.
    uint32_t AllocateCluster();
    void SetAllocationWindows();
    // A resident list (or none) made non-resident over clusters of its own, an old
    // non-resident list (or none) giving up its clusters; answers the new list attribute.
    std::vector<uint8_t> MakeAttrlistPatch(const std::vector<uint8_t>* list,
                                           const std::vector<uint8_t>* old);
    // The record of a new volume's system file (0 to 10), an empty reserved record (11 to 15)
    // or a free one (16 on), from a fresh image.
    void BuildSystemRecord(FileRecord& record);

    // The new volume (Format).
    static constexpr uint32_t kAttrDefBytes = 36000;
    // The layout of an empty volume: the cluster size from the options or the size, the fixed
    // area of the system files, $LogFile and $Bitmap.
    void ChooseNewLayout(const FsOptions& options);
    // The hidden sectors and the label the options give a destination.
    void ApplyPlacementOptions(const FsOptions& options);
    // The first cluster of system file n (0, 1, 2, 4, 6, 7 or 10) of a new volume.
    [[nodiscard]] uint32_t FileFirstBlock(uint32_t n) const;
    // The bytes of system file n of a new volume; 0 for the files without data.
    [[nodiscard]] uint64_t SystemFileSize(uint32_t n) const;
    [[nodiscard]] uint32_t MftClusters() const;
    [[nodiscard]] uint32_t RootIndexCluster() const;
    // The $FILE_NAME value of system file n (0 to 10), written to out when given; answers its
    // length.
    uint32_t GetFileNameStream(uint32_t n, uint8_t* out);
    // Appends an unnamed or named (8-bit name) non-resident attribute of one run of the clusters
    // that `bytes` need from lcn (kSparseLcn: one hole); answers it.
    uint8_t* AddNonResident(FileRecord& record, uint8_t*& end, uint32_t type, const char* name,
                            uint32_t lcn, uint64_t bytes);
    // The 36000-byte $AttrDef of a new volume.
    static void BuildAttrDef(uint8_t* table);
    // The time every record of the volume carries, taken once.
    uint64_t VolumeTime();
    void WriteLogAndBitmap();
    void WriteRootIndexBlock();

    // Blocks of [keepStart, keepEnd) keep their disk place when the copy stays on one disk;
    // false when no window could be kept (everything as before).
    bool TryKeptWindow();
    [[nodiscard]] uint64_t UsedBlocks(uint64_t from, uint64_t to) const;
    // The block of the n-th (from 0) used block at or after `from`, or ~0.
    [[nodiscard]] uint64_t NthUsedBlock(uint64_t from, uint64_t n) const;

    CountedBitmap clusterRemap;
    Bitmap freeClusters;
    CountedBitmap freeRemap;
    uint32_t allocNext = 0;
    uint32_t allocEnd = 0;
    uint32_t allocFrom = 0;
    uint32_t sourceClusterSectors = 0;  // the index conversion's old cluster size

    uint32_t recordSectors = 0;
    uint32_t recordCount = 0;
    StoredRunlist mftRunlist;
    Bitmap clusterBitmap;
    uint32_t mftLcn = 0;
    uint32_t mftMirrLcn = 0;
    uint32_t mirrRecordCount = 0;
    uint32_t freeRecordCount = 0;
    uint32_t hiddenSectors = 0;
    uint32_t extraNameCount = 0;
    NTFSProcessor* destination = nullptr;
    bool ioOnDestination = false;
    uint32_t reqClusters[8] = {};
    Bitmap recordBitmap;
    Bitmap dirtyRecords;
    uint32_t keepStart = 0;
    uint32_t keepEnd = 0;
    uint32_t keepOffset = 0;
    uint32_t keepHoles = 0;
    uint32_t zoneStart = 0;
    uint32_t bootClusters = 0;
    uint32_t mftHeadRecords = 0;
    bool disableFitting = true;
    uint32_t logClusters = 0;
    uint64_t volumeTime = 0;
    bool midBackupBoot = false;
    uint32_t clusterSplit = 1;
    uint32_t clusterMerge = 1;
    std::unique_ptr<QueuedIndexBlock[]> indexQueue;
    uint32_t indexQueueCount = 0;
    bool knownParameters = false;
    uint32_t indexSectors[7] = {};
    Bitmap indexRecords;
    // The analysis met a compressed attribute. Smaller clusters would need a compression unit
    // no reader handles, so such a volume is copied at its own cluster size or larger only.
    bool compressedData = false;
    // The hidden sectors in 64 bits: the boot-sector field holds 0 once they pass 32 bits.
    uint64_t hiddenSectorsValue = 0;
    // The snapshot analysis: the units processed (records, then clusters of $MFT's bitmap,
    // then clusters of $Bitmap) and the 2-bit state of every record.
    Bitmap snapshotSeen;
    NumberArray recordStates;

    // The copy into clusters clusterMerge times as large (run on the source): every new cluster
    // is built from clusterMerge slots, a file's cluster at VCN v going to slot v mod
    // clusterMerge, so that its new VCN is v / clusterMerge.
    void PlanUnits();
    void PlaceRuns(uint64_t& p, Bitmap& placed, uint64_t& vcn, bool& holeInUnit,
                   const uint8_t* extent, uint32_t unit);
    void AlignUnits(uint64_t& p, uint64_t first, bool holeInUnit, uint32_t unit);
    [[nodiscard]] uint32_t MergeUnitOf(const uint8_t* attribute);
    // A compression unit of `bytes` (8, 16, 32 or 64 KiB) decompressed in place.
    static void DecompressUnit(uint8_t* buffer, uint32_t bytes);
    [[nodiscard]] static bool IsSystemAttribute(uint32_t record, uint32_t type,
                                                const char16_t* name, uint32_t nameLength);
    [[nodiscard]] uint32_t RankToCluster(uint32_t rank);
    // The destination cluster holding sector `offset` of the kept source cluster of the rank,
    // and the sector inside it.
    void SectorToNewCluster(uint32_t rank, uint32_t offset, uint32_t& cluster,
                            uint32_t& remainder) const;
    [[nodiscard]] int64_t InPlaceTarget(uint32_t newCluster, uint64_t low, uint64_t high,
                                        int64_t residue) const;
    void PlaceInPlace();
    void OrderNewClusters(uint32_t low, uint32_t high);
    void AssignNewClusters();
    // Whether a destination cluster stays free once the copy into larger clusters is done.
    [[nodiscard]] bool MergedClusterFree(uint32_t cluster) const;
    // Whether a new cluster, written or in place, occupies the destination cluster.
    [[nodiscard]] bool MergedClusterTaken(uint32_t cluster) const;
    // Rewrites one non-resident extent for the larger clusters into `runs`; false when the
    // extent is left without clusters of its own.
    bool ConvertAttribute(FileRecord& record, uint8_t* attribute, RunlistWriter& runs);
    void CopyMergedClusters();
    [[nodiscard]] bool NeedsBootProgram(const uint8_t* rootAttribute);
    void InstallBootProgram(uint32_t i, uint8_t* out);
    // The destination cluster of a kept source cluster in the merged layout.
    [[nodiscard]] uint32_t MergedDestination(uint32_t cluster) const;
    struct MergePlan;
    std::shared_ptr<MergePlan> mergePlan;

private:
    struct Scan;
    void ScanRecords();
    void CheckRecord(FileRecord& record, AttributeList& list, Bitmap& referenced);
    // The index blocks of a directory's allocation marked in its bitmap, read and checked.
    void CheckIndexBlocks(AttributeList& list, const char16_t* name, uint32_t nameLength,
                          uint32_t blockBytes, uint32_t rootChildren, const uint8_t* rootNode,
                          uint32_t rootBytes);
    void SetLabel(const uint8_t* label);
    void SetLayout(uint64_t reserved, bool minimize);
    [[nodiscard]] bool HoldsCompressedData() const;
    void CollectSwapEntries(FileRecord& root, const uint8_t* node, uint32_t bytes, uint32_t unit,
                            ntfs::MftReference* table, uint32_t& count);
    size_t LayOutWithList(uint32_t number, std::vector<RebuiltAttribute>& chain,
                          std::vector<ntfs::MftReference>& references, uint32_t capacity,
                          const std::vector<uint8_t>& oldList);
    void WriteRebuiltRecords(const FileRecord& base,
                             const std::vector<ntfs::MftReference>& references, size_t used,
                             size_t existing, const std::vector<RebuiltAttribute>& chain);
    // The current record scan's scratch state.
    Bitmap* referenced_ = nullptr;

    // The snapshot analysis's steps over its current walk.
    struct SnapshotWalk;
    void TakeDeliveredSector(uint64_t sector);
    void ReadUnprocessedUnits(uint32_t unit);
    void ProcessMftBitmapClusters(uint32_t vcn, uint32_t lcn, uint32_t count);
    void ProcessBlockBitmapClusters(uint32_t vcn, uint32_t lcn, uint32_t count);
    [[nodiscard]] bool SnapshotClusterFree(uint32_t cluster);
    void CountSnapshotRuns(uint8_t* attribute, uint32_t owner);
    SnapshotWalk* snapshotWalk_ = nullptr;

    // CopyToDestination's steps: the remap and the cluster factors set up, the records
    // rewritten or checked before the first write, the destination's counts of the copy, its
    // $MFT runs, the changed and rebuilt records written (answers the rebuilt ones), the
    // indexes converted at another cluster size, the mirror written, and the label and the
    // tracked sectors carried into the copy.
    void PrepareCopyRemap();
    void UpdateRecordsBeforeWriting();
    void SetCopyCounts();
    void BuildCopyMftRuns();
    std::vector<uint32_t> WriteChangedRecords();
    void ConvertCopiedIndexes(const std::vector<uint32_t>& rebuilt);
    void WriteCopyMirror(uint32_t mirrorRecords);
    void CarryLabelAndTrackedSectors();

    // RebuildFile's steps: the list's entries read (the update run on the base record), the
    // records they name gathered and checked, the attributes those records hold collected in
    // list order, the cluster where the $MFT's first extent must end (~0 for other files), the
    // extents re-cut to fit a record, and the records used once the chain is placed.
    struct RebuildState;
    std::vector<uint8_t> ReadRebuiltList(RebuildState& r);
    std::vector<uint32_t> CollectListedRecords(RebuildState& r,
                                               const std::vector<uint8_t>& entries);
    void CollectListedAttributes(RebuildState& r, const std::vector<uint8_t>& entries,
                                 const std::vector<uint32_t>& positions);
    uint64_t ForcedMftExtentEnd(RebuildState& r);
    void RecutExtents(RebuildState& r, uint64_t forced);
    size_t PlaceRebuiltChain(RebuildState& r);

    // PlanUnits's steps: the unit map sized, one attribute's extents placed (PlacedAttribute
    // says which; forEachExtent hands each extent in VCN order to its argument), the records to
    // place ($Boot first), the attributes of a file with a list or of one without, and the new
    // cluster count set from the slots taken.
    struct UnitWalk;
    struct PlacedAttribute {
        uint32_t number;
        uint32_t type;
        std::vector<char16_t> name;
        uint32_t unit;
        uint16_t instance;
        uint64_t compressedSize;
        uint16_t flags;
    };
    void SizeUnitMap(UnitWalk& w);
    template <class ForEachExtent>
    void PlaceAttribute(UnitWalk& w, const PlacedAttribute& attr, ForEachExtent&& forEachExtent);
    [[nodiscard]] std::vector<uint32_t> RecordsToPlace() const;
    void PlaceListedAttributes(UnitWalk& w, uint32_t n, FileRecord& record, AttributeList& list);
    void PlaceRecordAttributes(UnitWalk& w, uint32_t n, FileRecord& record);
    void SetMergedClusterCount(const UnitWalk& w);

    // PlaceInPlace's steps: the system zone at a cluster count, the source clusters that can
    // begin an in-place cluster, the clusters of the $MFT, whether a new cluster may stay in
    // place, the shift chosen (false when none gains), the destination shifted (false when it
    // would not fit), the in-place position of each new cluster (empty when none), where the
    // system zone goes, and the in-place clusters taken out of the unit map.
    struct InPlaceFit;
    [[nodiscard]] uint64_t InPlaceZone(uint64_t clusters) const;
    void InPlaceBounds(InPlaceFit& f, uint64_t first, uint64_t clusters) const;
    [[nodiscard]] std::vector<bool> MftClusterMarks() const;
    bool InPlaceEligible(const InPlaceFit& f, uint32_t i);
    bool ChooseInPlaceResidue(InPlaceFit& f, uint64_t& best, uint64_t& residue);
    bool ShiftForInPlace(const InPlaceFit& f, uint64_t shift);
    std::vector<uint32_t> InPlacePositions(InPlaceFit& f, uint64_t residue, uint64_t& highest);
    [[nodiscard]] uint64_t InPlaceZoneFirst(const InPlaceFit& f,
                                            const std::vector<uint32_t>& position, uint64_t highest,
                                            uint64_t z) const;
    void TakeInPlaceClusters(const InPlaceFit& f, const std::vector<uint32_t>& position,
                             uint64_t zoneFirst, uint64_t z);

    // CopyMergedClusters's steps: whether the root index asks for our boot program, the
    // longest group decompressed as one unit, the dirty records that start in one slot
    // rewritten, one new cluster read from its slots, a group of units stored plain, a batch
    // filled (answers the clusters in it), the clusters of a batch written now (the rest is
    // held for the next), and the zeros of the holes inside in-place clusters.
    struct MergedCopy;
    void CheckRootForBootProgram();
    [[nodiscard]] uint32_t LongestMergedGroup() const;
    void UpdateSlotRecords(MergedCopy& m, uint32_t cluster, uint8_t* at);
    void FillMergedCluster(MergedCopy& m, uint32_t next, uint8_t* out);
    void StoreGroupPlain(const MergedCopy& m, uint32_t firstOfGroup, uint32_t group, uint8_t* at);
    uint32_t FillMergedBatch(MergedCopy& m, BlockSlice& current, uint32_t& next, uint32_t filled);
    [[nodiscard]] uint32_t MergedClustersToWrite(uint32_t next, uint32_t filled) const;
    void WriteZeroRuns();

    // UpdateRecord's steps: the zone stream a system record's attribute gets, the change of a
    // resident attribute (true when changed), the runs of a zone stream, of $BadClus and the
    // sizes of a grown $MFT or $MFTMirr, and the runs remapped block by block at split clusters
    // (true when a run moved or the VCNs changed).
    struct ZoneStream;
    [[nodiscard]] ZoneStream ZoneStreamOf(uint32_t base) const;
    bool UpdateResidentAttribute(FileRecord& record, uint8_t* a, const ZoneStream& stream);
    void SetZoneStreamRuns(uint8_t* a, RunlistWriter& writer, const ZoneStream& stream) const;
    void SetBadClusterRuns(uint8_t* a, RunlistWriter& writer) const;
    void SetGrownMftSize(uint8_t* a, uint32_t base) const;
    bool RemapSplitRuns(FileRecord& record, uint8_t* a, RunlistWriter& writer);
};

void RegisterNTFSProcessor();

}  // namespace resizer
