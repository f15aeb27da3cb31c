// The objects of the in-memory LDM database: LdmRegion (a run of sectors), LdmDisk (one per disk
// the driver sees) and LdmDiskGroup (a disk group with its records as a list and as a tree:
// volume -> plexes -> subdisks, subdisk -> disk record). Lists insert at the head.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/util/guid.h"
#include "fdisk/ver2/error.h"
#include "fdisk/ver2/ldm/ldm_format.h"
#include "fdisk/ver2/ldm/ldm_record.h"
#include "fdisk/ver2/ldm_vol_type.h"

namespace Fdisk {

class Disk;
class LdmContext;
class LdmDiskGroup;
class LdmVolume;

enum LdmDiskType : uint32_t {
    kLdmDiskUnknown = 0,
    kLdmDiskUninitialized = 1,
    kLdmDiskBasic = 2,
    kLdmDiskDynamic = 3,
    kLdmDiskForeign = 4,
    kLdmDiskMissing = 5,
    kLdmDiskStalled = 6,
    kLdmDiskIncompatible = 7,
    kLdmDiskCorrupted = 8,
};

enum LdmDatabaseState : uint32_t {
    kLdmDbValid = 0,
    kLdmDbValidating = 1,
    kLdmDbInconsistent = 2,
    kLdmDbNotChecked = 3,
    kLdmDbNotWritten = 4,
};

struct LdmRegion {
    uint64_t start = 0;  // absolute sector
    uint64_t length = 0;
    friend bool operator==(const LdmRegion&, const LdmRegion&) = default;
};
using LdmRegionList = std::list<LdmRegion>;

class LdmDisk {
public:
    // A present disk: type 0, database state 3, empty lists.
    LdmDisk(LdmContext& context, Disk* disk);
    // A missing member: built from its group and the group's disk record that has no disk.
    LdmDisk(LdmContext& context, LdmDiskGroup& group, const LdmRecord& diskRecord, uint32_t ownId);
    LdmDisk(const LdmDisk&) = default;

    // The identifier of the model disk, or the disk's own when it has none.
    uint32_t GetDiskId() const;

    // One 512-byte sector, through a 2048-byte aligned buffer; a failed transfer returns the
    // device's error as it is.
    [[nodiscard]] Error ReadSector(uint64_t sector, uint8_t* out) const;
    [[nodiscard]] Error WriteSector(uint64_t sector, const uint8_t* in) const;
    void Lock() const;
    void Unlock() const;
    // Where the PRIVHEAD copy of an index lies; 0 when unknown.
    uint64_t PrivHeadLocation(uint32_t index) const;
    [[nodiscard]] Error ReadPrivHeadCopy(uint32_t index, Ldm::PrivHead& out) const;
    // Sector 6 (MBR disks only), then every sector of the private region.
    std::vector<uint64_t> MetadataSectors() const;
    void TraceType() const;
    static void TraceRegions(const LdmRegionList& regions, bool partitional);

    // Reading the disk's database.
    [[nodiscard]] Error Classify();
    [[nodiscard]] Error ReadPrivHead();
    // Whether the private region found on a GPT disk (its LDM metadata partition) holds neither
    // a PRIVHEAD nor a TOCBLOCK where a database has them, every one of those sectors read.
    bool HoldsNoDatabase() const;
    [[nodiscard]] Error ValidateDatabase();
    void ComputePartitionalArea();
    void GetLdmFreeSpaces();
    uint64_t GetTotalFreeSpace() const;
    // The free region that best fits n sectors, or none.
    std::optional<LdmRegion> BestFit(uint64_t sectors) const;
    const LdmRegion* FindFreeRegion(uint64_t start) const;

    LdmContext* context;
    Disk* disk;
    uint32_t ownId = 0;
    uint64_t objectId = 0;
    std::string displayName;
    uint32_t type = kLdmDiskUnknown;
    std::string diskGuid, hostGuid, groupGuid, groupName;
    LdmDiskGroup* group = nullptr;
    bool gpt = false;
    uint64_t privateStart = 0, privateSize = 0, publicStart = 0, publicSize = 0;
    uint32_t dbState = kLdmDbNotChecked;
    uint64_t vmdbTimeStamp = 0;
    uint64_t configStart = 0, configSize = 0, logStart = 0, logSize = 0;
    Ldm::PrivHead privHead;
    // The TOCBLOCK copy the database was read by (or made with): a store writes it, with its new
    // sequence, over every copy, so that the next read finds the same areas whichever copy wins.
    Ldm::TocBlock primaryToc;
    std::array<uint64_t, 3> privHeadLocations{};
    LdmRegionList partitional;
    LdmRegionList freeSpaces;
    bool scratch = false;

private:
    uint64_t SectorCount() const;
};

// Cuts [start, start + length) out of a region list; trace lines as the cut goes.
void CutRegion(LdmRegionList& regions, uint64_t start, uint64_t length);
// The region that best fits n sectors: the smallest at least that large, else the largest.
std::optional<LdmRegion> BestFit(const LdmRegionList& regions, uint64_t sectors);

class LdmDiskGroup {
public:
    static constexpr uint64_t kFirstCounter = 1024;

    // An empty group: no GUIDs, no name, no records.
    explicit LdmDiskGroup(LdmContext& context);
    // A group read from a disk: GUIDs and name from the disk.
    LdmDiskGroup(LdmContext& context, const LdmDisk& disk);
    // A new group of that name (31 characters kept) with its own disk-group record.
    LdmDiskGroup(LdmContext& context, const std::string& name);
    ~LdmDiskGroup();
    LdmDiskGroup(const LdmDiskGroup&) = delete;
    LdmDiskGroup& operator=(const LdmDiskGroup&) = delete;

    // A copy of the group in a context (its own or another): members are that context's disks
    // with the group's GUIDs and name; records are copied and the tree rebuilt. This group
    // remembers the copy.
    LdmDiskGroup& CopyInto(LdmContext& target);

    // Records and tree.
    LdmRecord& AddRecord(std::unique_ptr<LdmRecord> record);
    void AddChild(LdmRecord& parent, LdmRecord& child);
    // Unlinks a record from the tree and the list and hands it to the caller.
    std::unique_ptr<LdmRecord> RemoveRecord(LdmRecord& record);
    void ClearTree();
    void RebuildTree();
    LdmRecord* FindById(uint64_t id) const;
    // Every record by its id (the first of a repeated id, as FindById finds it).
    std::unordered_map<uint64_t, LdmRecord*> IdIndex() const;
    LdmRecord* FindByName(const std::string& name) const;
    LdmRecord* FindVolumeByNumber(uint32_t number) const;
    LdmRecord* FindDiskRecordByGuid(const std::string& guidText) const;
    LdmRecord* FindVolumeByGuid(const Common::Guid& guid) const;
    LdmRecord* FindVolumeByHandle(uint64_t handle) const;
    LdmDisk* DiskOfRecord(const LdmRecord& diskRecord) const;
    uint64_t LargestObjectId() const;
    uint64_t LargestCommitId() const;
    uint32_t FirstFreeVolumeNumber() const;
    static std::vector<LdmRecord*> Children(const LdmRecord& parent);
    uint32_t VolumeColumns(const LdmRecord& volume) const;
    static uint32_t PlexColumns(const LdmRecord& plex);
    static uint64_t PlexLength(const LdmRecord& plex);
    static LdmRecord* LastSubdisk(const LdmRecord& plex, std::optional<uint32_t> column = {});
    static LdmRecord* SubdiskAt(const LdmRecord& plex, uint64_t offset,
                                std::optional<uint32_t> column = {});
    static uint64_t ColumnDiskId(const LdmRecord& plex, uint32_t column);
    static std::optional<uint32_t> ColumnOfDisk(const LdmRecord& plex, uint64_t diskRecordId);
    static bool HasSubdiskOnDisk(const LdmRecord& volumeOrPlex, uint64_t diskRecordId);
    static LdmRecord* PlexByNumber(const LdmRecord& volume, uint32_t number);
    static std::optional<uint32_t> PlexNumberOnDisk(const LdmRecord& volume, uint64_t diskRecordId);
    static uint64_t StripeSize(const LdmRecord& volume);
    static Common::Guid VolumeGuid(const LdmRecord& volume);
    Common::Guid GroupGuid() const;
    static void SetDriveHint(LdmRecord& volume, const char* hint);

    // Naming.
    std::string NameVolume(LdmVolType layout) const;
    std::string NamePlex(const LdmRecord& volume) const;
    std::string NameSubdisk(const LdmRecord& diskRecord) const;
    std::string NameDiskRecord() const;

    // Counters.
    uint64_t NextTransactionId();
    uint64_t NextObjectId();

    // Members.
    void AddMember(LdmDisk& disk);
    [[nodiscard]] Error ChooseNewPrimary();
    void RemoveMember(LdmDisk& disk);

    // Undo of an operation.
    void BeginUndo(LdmRecord* volume);
    void CommitUndo();
    void Rollback();
    void MarkVolumeForReplacement(LdmRecord& volume);
    void DeleteMarked();

    // Recomputes the free spaces of the members of type 3 or 6.
    void RecomputeFreeSpaces();

    LdmContext* context;
    uint32_t index = 0;
    std::list<LdmDisk*> members;
    std::list<LdmVolume*> volumes;
    std::string hostGuid, groupGuid, name;
    LdmDisk* primary = nullptr;
    uint64_t primaryTimeStamp = 0;
    std::array<uint8_t, Ldm::Vmdb::kBufferSize> vmdb{};
    uint32_t highestSlot = 0;
    std::list<std::unique_ptr<LdmRecord>> records;
    uint64_t transactionCounter = kFirstCounter;
    uint64_t nextObjectId = kFirstCounter;
    LdmDiskGroup* copy = nullptr;
    std::list<std::unique_ptr<LdmRecord>> undo;

private:
    bool undoOpen_ = false;
    // The record list's order when the undo began, by object id: a rollback restores it, so that
    // the records pack into the same slots as before.
    std::vector<uint64_t> undoOrder_;
    // The records whose copies the undo list holds, in the list's order.
    std::vector<LdmRecord*> undoOriginals_;
    void ClearMarks();
    void MarkVolume(LdmRecord& volume, bool save);
    std::string FreeName(const std::string& base, const char* format) const;
};

}  // namespace Fdisk
