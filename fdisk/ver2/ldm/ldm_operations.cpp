/*
 * Carries out changes to the volumes of a disk group by editing its records: volumes, plexes and
 * subdisks are made, lengthened, cut, moved or deleted in memory. The operations that return an
 * error mostly follow one path: refuse bad requests first, open an undo, edit the records, refresh
 * the volume's handle and commit. Where space has to be allocated after the undo is open, a
 * failure goes through RollBack, which restores the records and the handles together. Free space
 * is read from each disk's list, which must be worked out again after an edit before the next
 * choice is made. Changed records take new transaction ids from the group.
 */
#include "fdisk/ver2/ldm/ldm_operations.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "fdisk/ver2/ldm/error.h"
#include "fdisk/ver2/ldm/ldm_log.h"

// Traces the line and gives the error.
#define LDM_REFUSE(tag, code, text, ...) (LdmLog(__VA_ARGS__), Error((tag), (code), (text)))

namespace Fdisk {

namespace {

using Ldm::Codes::kBadAllocation;
using Ldm::Codes::kBadRecords;
using Ldm::Codes::kFreeSpaceNotFound;
using Ldm::Codes::kMissingDisk;
using Ldm::Codes::kNoSpace;
using Ldm::Codes::kNoSuchDisk;
using Ldm::Codes::kRedundancyLost;
using Ldm::Codes::kStalledDisk;
using Ldm::Codes::kWrongParameter;

// Base of the error tags: a refusal adds its own offset, so a tag leads back to one place in the
// code. GrowColumns uses three offsets in a row, from 51 or from 59, so those ranges must stay
// free when an offset is added.
constexpr uint64_t kOpTag = 0x4C444D4F50530001ull;

// The format %llx wants unsigned long long, and uint64_t is a different type on some platforms.
unsigned long long Ull(uint64_t v) {
    return static_cast<unsigned long long>(v);
}

// The state is a field of fixed length: zeros first, then the six letters, so the remaining eight
// bytes stay zero and no old text shows through.
void SetActive(std::array<uint8_t, 14>& state) {
    state.fill(0);
    std::memcpy(state.data(), "ACTIVE", 6);
}

// Gives the record a new object id, held both as id and as objectId, and adds it to the group. It
// is not linked into the tree: NewPlex and NewSubdisk set the parent id and call AddChild
// themselves.
LdmRecord& AddNew(LdmDiskGroup& group, uint8_t type, uint8_t version, const std::string& name) {
    auto r = std::make_unique<LdmRecord>();
    r->id = group.NextObjectId();
    r->objectId = r->id;
    r->type = type;
    r->recordType = type;
    r->version = version;
    r->name = name;
    r->displayName = name;
    return group.AddRecord(std::move(r));
}

// A new volume record of a layout: "gen" or "raid5", a fresh GUID and the first free number.
LdmRecord& NewVolume(LdmDiskGroup& group, LdmVolType layout, uint64_t size,
                     uint32_t partitionType) {
    // The name is worked out before the record joins the group, so the search for a free name does
    // not meet the new record.
    LdmRecord& v = AddNew(group, kLdmVolumeRecord, 5, group.NameVolume(layout));
    const bool raid5 = layout == LdmVolType::kRaid5 || layout == LdmVolType::kStripeSetWithParity;
    v.volume.typeText = raid5 ? "raid5" : "gen";
    SetActive(v.volume.state);
    v.volume.typeByte = raid5 ? 4 : 3;
    v.volume.flags = !raid5 ? 0x11 : layout == LdmVolType::kStripeSetWithParity ? 0x900013 : 0x13;
    v.volume.volumeNumber = group.FirstFreeVolumeNumber();
    // Provisional ids; CreateVolume, for one, replaces both after the plexes and subdisks have
    // drawn theirs, so that the volume's are the latest.
    v.volume.commitId = group.NextTransactionId();
    v.volume.secondId = group.NextTransactionId();
    const Common::Guid guid = group.context->MakeGuid();
    std::copy_n(guid.bytes, 16, v.volume.guid.begin());
    v.volume.size = size;
    v.volume.partitionType = partitionType;
    // RAID 0+1 keeps the size a second time in opt80. GrowVolume and ShrinkVolume update both, and
    // the two must stay equal.
    if (layout == LdmVolType::kRaid01)
        v.volume.opt80 = size;
    return v;
}

LdmRecord& NewPlex(LdmDiskGroup& group, LdmRecord& volume, uint8_t layoutByte, uint64_t stripeSize,
                   uint32_t columns) {
    // The name depends on the plexes the volume already has, so for several plexes each must be
    // linked before the next is named.
    LdmRecord& p = AddNew(group, kLdmComponentRecord, 3, group.NamePlex(volume));
    p.plex.state = "ACTIVE";
    p.plex.layout = layoutByte;
    p.plex.parentId = volume.id;
    // Layout byte 2 is the concatenated form used for simple, spanned and mirrored volumes. It has
    // no stripes, so the stripe size and column count passed in are ignored; 1 stands for striped
    // and 3 for RAID-5.
    if (layoutByte != 2) {
        p.plex.stripeSize = stripeSize;
        p.plex.columns = columns;
    }
    // Linked at once, so the plex can be reached from the volume without a RebuildTree.
    group.AddChild(volume, p);
    return p;
}

LdmRecord& NewSubdisk(LdmDiskGroup& group, LdmRecord& plex, LdmRecord& diskRecord,
                      const LdmDisk& disk, uint64_t start, uint64_t size, uint64_t offset,
                      uint32_t column) {
    LdmRecord& s = AddNew(group, kLdmPartitionRecord, 3, group.NameSubdisk(diskRecord));
    // The argument is a sector of the whole disk, while the record counts from the public region:
    // with publicStart 63, sector 1063 is stored as 1000. The start must not lie before
    // publicStart, or the unsigned difference wraps.
    s.subdisk.start = start - disk.publicStart;
    s.subdisk.size = size;
    // The offset is measured within the column for striped and RAID-5 plexes and within the plex
    // for the others.
    s.subdisk.volumeOffset = offset;
    s.subdisk.parentId = plex.id;
    s.subdisk.diskId = diskRecord.id;
    s.subdisk.column = column;
    s.subdisk.logCommitId = group.NextTransactionId();
    // A subdisk hangs under two records: its plex, which gives its place in the volume, and its
    // disk record, which gives its place on the disk.
    group.AddChild(plex, s);
    group.AddChild(diskRecord, s);
    return s;
}

// n sectors of a disk as subdisks of a plex: best-fit regions, each taken whole or as far as
// needed from its start; offset runs on.
Error Allocate(LdmDiskGroup& group, LdmRecord& plex, LdmDisk& disk, uint64_t n, uint32_t column,
               uint64_t& offset, uint32_t subdiskFlags, const char* trace, const char* text) {
    // The member disk and its record are separate objects joined by the object id. The type is
    // checked too, because the lookup is by id alone and could return a record of another kind.
    LdmRecord* diskRecord = group.FindById(disk.objectId);
    if (diskRecord == nullptr || diskRecord->type != kLdmDiskRecord)
        return LDM_REFUSE(kOpTag + 1, Fdisk::Codes::kNoDisk, "No such disk in LDM database",
                          "CreateVolume - internal - Can't find Disk Record for Rid = %llx",
                          Ull(disk.objectId));
    // Takes the request in pieces. For 150 sectors with free regions of 100 and 80, neither is
    // large enough, so the 100 go first; the remaining 50 then come from the start of the 80, and
    // the offset moves on by 150 in all. A request of 0 makes no subdisk and succeeds.
    while (n > 0) {
        const std::optional<LdmRegion> region = disk.BestFit(n);
        // An empty region would leave n unchanged and the loop would not end. Subdisks made in
        // earlier rounds stay in the group on this failure, so the caller has to roll back.
        if (!region || region->length == 0)
            return LDM_REFUSE(kOpTag + 2, kFreeSpaceNotFound, text, "%s", trace);
        const uint64_t length = std::min(region->length, n);
        LdmRecord& s =
            NewSubdisk(group, plex, *diskRecord, disk, region->start, length, offset, column);
        s.subdisk.flags |= subdiskFlags;
        offset += length;
        n -= length;
        // Takes the sectors just used out of the free list; without it the next round, or the next
        // call for this disk, would hand them out again.
        disk.GetLdmFreeSpaces();
    }
    return Error();
}

// Puts the records back as they were and points the handles at them again.
Error RollBack(LdmDiskGroup& group, Error error) {
    group.Rollback();
    // A rollback may replace record objects, which would leave the handles with pointers to the
    // old ones. They are found again by the object id the handle keeps, and a handle whose id is
    // no longer there gets null.
    for (LdmVolume* handle : group.volumes)
        handle->record = group.FindById(handle->objectId);
    // The error passes through unchanged, so a caller can end with a single return.
    return error;
}

// Checks that each entry names a member disk of a usable type, not how much space it has. Callers
// rely on this when they later use the result of MemberById without testing it again.
Error ValidateList(const LdmDiskGroup& group, const std::vector<LdmAllocation>& list) {
    if (list.empty())
        return Error(kOpTag + 3, kBadAllocation,
                     "Space allocation list must contain at least one entry");
    for (const LdmAllocation& entry : list) {
        const LdmDisk* disk = MemberById(group, entry.diskId);
        if (disk == nullptr)
            return Error(kOpTag + 4, kNoSuchDisk, "No such disk in LDM database");
        // Stalled disks pass here because simple, spanned and striped volumes may use them; the
        // operations that write redundant layouts refuse them on their own.
        switch (disk->type) {
            case kLdmDiskDynamic:
            case kLdmDiskForeign:
            case kLdmDiskStalled:
                break;
            case kLdmDiskMissing:
                return Error(kOpTag + 5, kMissingDisk, "Can't allocate disk space on Missing disk");
            case kLdmDiskIncompatible:
                return Error(kOpTag + 6, Ldm::Codes::kVersionMismatch,
                             "Can't allocate disk space on disk with Windows LDM uncompatible "
                             "disk group");
            case kLdmDiskCorrupted:
                return Error(kOpTag + 7, Ldm::Codes::kDatabaseCorrupt,
                             "Can't allocate disk space on disk with corrupted LDM database");
            default:
                return Error(kOpTag + 8, Ldm::Codes::kNonDynamicDisk,
                             "Can't allocate disk space on non-dynamic disk");
        }
    }
    return Error();
}

// The length is the furthest end of a subdisk, not the sum of sizes: subdisks at 0 for 100 and at
// 100 for 50 give 150. Without a column, a striped plex yields the length of its longest column.
// No matching subdisk gives 0, which ReplaceRAID5Column uses to detect a column that does not
// exist.
uint64_t PlexLengthOf(const LdmRecord& plex, std::optional<uint32_t> column = {}) {
    uint64_t length = 0;
    for (const LdmRecord* s : SubdisksOf(plex)) {
        if (!column || s->subdisk.column == *column)
            length = std::max(length, s->subdisk.volumeOffset + s->subdisk.size);
    }
    return length;
}

// RemoveRecord hands over the record, and resetting that owner lets go of it at once.
void DeleteRecord(LdmDiskGroup& group, LdmRecord& record) {
    group.RemoveRecord(record).reset();
}

// Deletes a plex with its subdisks.
void DeletePlex(LdmDiskGroup& group, LdmRecord& plex) {
    // The subdisks are reached through the plex, so the plex has to go last.
    for (LdmRecord* s : SubdisksOf(plex))
        DeleteRecord(group, *s);
    DeleteRecord(group, plex);
}

// The columns of a striped or RAID-5 plex from its record, refused when a division by them
// would fail.
Error DataColumns(const LdmRecord& plex, bool raid5, uint64_t& k) {
    const uint64_t columns = plex.plex.columns;
    // A count of 0 would make the later division fail, and RAID-5 needs two data columns and one
    // of parity at least.
    if (columns == 0 || (raid5 && columns < 3))
        return LDM_REFUSE(kOpTag + 9, kBadRecords, "LDM DB corrupted: bad number of columns",
                          "LDM DB corrupted: plex rid=%llx has %llu columns", Ull(plex.id),
                          Ull(columns));
    // The result counts data columns, so a RAID-5 plex of 4 columns gives 3 and a striped one of 4
    // gives 4. It is left untouched when the count is refused.
    k = raid5 ? columns - 1 : columns;
    return Error();
}

bool IsRaid5(LdmVolType layout) {
    return layout == LdmVolType::kRaid5 || layout == LdmVolType::kStripeSetWithParity;
}

// In both layouts each plex holds a full copy of the data, which is what lets one be split off or
// removed.
bool IsMirror(LdmVolType layout) {
    return layout == LdmVolType::kMirrored || layout == LdmVolType::kRaid01;
}

}  // namespace

// Rounds the size up to whole stripes across all columns and gives the share of one column. For
// 1000 sectors, 3 columns and a stripe size of 128, a full stripe is 384; three of them, 1152, are
// needed, so each column is 384 long. The last division is exact because the unit is a multiple of
// the column count.
Error ColumnLength(uint64_t size, uint64_t columns, uint64_t stripeSize, uint64_t& length) {
    // Either value at 0 would make the unit 0 and the division below fail. The values can come
    // straight from a stored record, as in ShrinkVolume.
    if (columns == 0 || stripeSize == 0)
        return Error(kOpTag + 10, kBadRecords, "Column or stripe size of 0");
    const uint64_t unit = columns * stripeSize;
    length = (size + unit - 1) / unit * unit / columns;
    return Error();
}

// Brings the context's handle in line with a changed record, or makes one for a record that has
// none yet. Operations call it after the last edit, so that the handle sees the final state.
LdmVolume& RefreshVolumeHandle(LdmDiskGroup& group, LdmRecord& volume) {
    LdmVolume* handle = group.context->FindVolume(group, volume);
    if (handle == nullptr) {
        group.context->AddVolume(std::make_unique<LdmVolume>(*group.context, group, volume));
        // AddVolume puts the new handle at the front of the list, so that is where it is picked
        // up.
        handle = group.context->volumes.front().get();
    } else {
        handle->Refresh();
    }
    return *handle;
}

namespace {

// What the steps of a volume's creation share: the layout asked for, the member disks of the
// allocation list, and the length of a column of a striped layout.
struct VolumeRequest {
    // Keeps a reference to the allocation list, so the list must outlive the request.
    VolumeRequest(LdmVolType layout_asked, uint64_t size_asked, uint32_t stripe_size,
                  const std::vector<LdmAllocation>& allocations)
        : layout(layout_asked), size(size_asked), stripeSize(stripe_size), list(allocations) {}

    LdmVolType layout;
    uint64_t size;
    uint32_t stripeSize;
    const std::vector<LdmAllocation>& list;
    // Filled by TakeAllocationDisks in the order of the list, so disks[i] belongs to list[i];
    // later steps index both with one counter.
    std::vector<LdmDisk*> disks;
    // Stays 0 for simple, spanned and mirrored layouts, which do not use it.
    uint64_t column = 0;
};

// Refuses a number of disks the layout cannot be made of.
Error CheckDiskCount(LdmVolType layout, size_t n) {
    // Runs before the other steps because they count on it: the single-disk cases read disks[0],
    // and the RAID-5 column count subtracts 1 from the number of disks.
    switch (layout) {
        case LdmVolType::kSimpleRestricted:
        case LdmVolType::kSimple:
            if (n != 1)
                return LDM_REFUSE(
                    kOpTag + 11, kWrongParameter,
                    "Too many disks for SIMPLE volume creation (strongly required 1 disk)",
                    "CreateVolume: wrong parameter -  too many disks for SIMPLE volume");
            break;
        case LdmVolType::kSpanned:
            if (n < 2)
                return LDM_REFUSE(
                    kOpTag + 12, kWrongParameter, "Spanned volume require at least 2 disks",
                    "CreateVolume: wrong parameter - spanned volume required at least 2 disks");
            break;
        case LdmVolType::kStriped:
            if (n < 2)
                return LDM_REFUSE(
                    kOpTag + 13, kWrongParameter, "Stripe volume require at least 2 disks",
                    "CreateVolume: wrong parameter - stripped volume require at least 2 disks");
            break;
        case LdmVolType::kMirrored:
            if (n < 2)
                return LDM_REFUSE(
                    kOpTag + 14, kWrongParameter, "Mirrored volume require at least 2 disks",
                    "CreateVolume: wrong parameter - mirrored volume require at least 2 disks");
            break;
        case LdmVolType::kRaid5:
        case LdmVolType::kStripeSetWithParity:
            if (n < 3)
                return LDM_REFUSE(
                    kOpTag + 15, kWrongParameter, "RAID-5 volume require at least 3 disks",
                    "CreateVolume: wrong parameter - RAID-5 volume require at least 3 disks");
            break;
        case LdmVolType::kRaid01:
            if (n < 4)
                return LDM_REFUSE(
                    kOpTag + 16, kWrongParameter, "RAID0+1 volume require at least 4 disks",
                    "CreateVolume: wrong parameter - RAID0+1 volume require at least 4 disks");
            // Each of the two plexes takes half of the list, so 6 disks make two plexes of 3
            // columns, while an odd disk would have no place.
            if (n % 2 != 0)
                return LDM_REFUSE(kOpTag + 17, kWrongParameter,
                                  "RAID0+1 volume require even number of disks",
                                  "CreateVolume: wrong parameter - RAID0+1 volume required even "
                                  "number of disks");
            break;
        // An unknown layout stops here. CheckFreeSpace and AllocateVolume depend on it, because
        // their default branch takes whatever is left to be RAID 0+1.
        default:
            return LDM_REFUSE(kOpTag + 18, kWrongParameter, "Unknown volume type parameter",
                              "CreateVolume: wrong parameter - Unknown volume type");
    }
    return Error();
}

// The disks of the allocation list, reactivated first where the flags ask for it, each with its
// free spaces read; refused when one cannot hold a volume.
Error TakeAllocationDisks(LdmDiskGroup& group, VolumeRequest& request, uint32_t flags) {
    const std::vector<LdmAllocation>& list = request.list;
    // Has to come before the type checks, which would otherwise judge the disks by their old
    // state. It also runs before CreateVolume opens its undo, so that undo does not cover it.
    if ((flags & kLdmReactivateFirst) != 0) {
        const Error error = ReactivateAllocationDisks(group, list);
        if (!error.IsEmpty()) {
            LdmLog("CreateVolume: auto reactivation of stalled disks failed");
            return error;
        }
    }
    // The reason is in the error returned; the line logged is the same for all of them.
    if (const Error error = ValidateList(group, list); !error.IsEmpty()) {
        LdmLog(
            "CreateVolume: bad one or more disk types: basis, missing, corrupted DB, "
            "unsupported DB version");
        return error;
    }
    for (const LdmAllocation& entry : list) {
        LdmDisk* disk = MemberById(group, entry.diskId);
        if (disk == nullptr)
            return LDM_REFUSE(kOpTag + 19, kNoSuchDisk, "No such disk in LDM database",
                              "CreateVolume: wrong parameter - can't find disk with specified "
                              "RID in group");
        // Later steps read the free list and its total without refreshing them, so both must be
        // current from here on.
        disk->GetLdmFreeSpaces();
        request.disks.push_back(disk);
    }
    return Error();
}

// The length of each column of a striped, RAID-5 or RAID 0+1 layout.
Error ColumnOfLayout(VolumeRequest& request) {
    const LdmVolType layout = request.layout;
    const size_t n = request.list.size();
    const bool striped =
        layout == LdmVolType::kStriped || IsRaid5(layout) || layout == LdmVolType::kRaid01;
    if (striped) {
        // The number of columns that hold data. Six disks give 6 for a striped volume, 5 for
        // RAID-5, where one column's worth is parity, and 3 for RAID 0+1, where the other three
        // hold the second copy.
        const uint64_t k = layout == LdmVolType::kStriped ? n : IsRaid5(layout) ? n - 1 : n / 2;
        // ColumnLength refuses a stripe size of 0 as well, but as a matter of bad records; here it
        // is a bad parameter and gets its own error and log line.
        if (request.stripeSize == 0)
            return LDM_REFUSE(kOpTag + 20, kWrongParameter, "Stripe size must not be 0",
                              "CreateVolume: wrong parameter - stripe size 0");
        if (const Error error = ColumnLength(request.size, k, request.stripeSize, request.column);
            !error.IsEmpty())
            return error;
    }
    return Error();
}

// Refuses the creation where the disks have not the free space or the state the layout needs.
Error CheckFreeSpace(const VolumeRequest& request) {
    // Tests the space before any record is made, so a plain lack of room is refused with nothing
    // to undo.
    const LdmVolType layout = request.layout;
    const uint64_t size = request.size;
    const uint64_t column = request.column;
    const std::vector<LdmAllocation>& list = request.list;
    const std::vector<LdmDisk*>& disks = request.disks;
    const size_t n = list.size();
    const auto anyStalled = [&] {
        return std::any_of(disks.begin(), disks.end(),
                           [](const LdmDisk* d) { return d->type == kLdmDiskStalled; });
    };
    // Compares with the total free space and not with one region, since Allocate can build a
    // column or a copy from several subdisks.
    const auto eachFree = [&](uint64_t needed) {
        return std::all_of(disks.begin(), disks.end(),
                           [&](const LdmDisk* d) { return d->GetTotalFreeSpace() >= needed; });
    };
    switch (layout) {
        case LdmVolType::kSimpleRestricted: {
            const std::optional<LdmRegion> fit = disks[0]->BestFit(size);
            if (!fit)
                return LDM_REFUSE(
                    kOpTag + 21, kNoSpace, "Disk have no free spaces",
                    "CreateVolume: space allocation - disk have no free space totally");
            // BestFit falls back to the largest region when none is large enough, so a result
            // alone does not mean the volume fits. This layout needs its sectors in one piece.
            if (fit->length < size)
                return LDM_REFUSE(kOpTag + 22, kNoSpace,
                                  "Not enough contignous free disk space for create simple "
                                  "restricted volume",
                                  "CreateVolume: space allocation - not enough contignous free "
                                  "space for create simple restricted volume");
            break;
        }
        // In contrast to the restricted layout the space may be scattered, so the disk's total is
        // enough.
        case LdmVolType::kSimple:
            if (disks[0]->GetTotalFreeSpace() < size)
                return LDM_REFUSE(kOpTag + 23, kNoSpace,
                                  "Not enough free disk space for create volume",
                                  "CreateVolume: space allocation - not enough free space on disk");
            break;
        case LdmVolType::kSpanned: {
            // Two conditions: the shares must add up to the volume's size, and each disk must have
            // room for its own share. Shares of 200 and 150 for a volume of 300 pass the first
            // test, and the second disk still needs 150 free although 100 will be used.
            uint64_t total = 0;
            for (const LdmAllocation& entry : list)
                total += entry.size;
            if (total < size)
                return LDM_REFUSE(kOpTag + 24, kNoSpace,
                                  "Total free space on selected disks is less that required for "
                                  "volume creation",
                                  "CreateVolume: wrong parameters - total selected space on "
                                  "selected disks is less that volume size");
            for (size_t i = 0; i < n; ++i) {
                if (disks[i]->GetTotalFreeSpace() < list[i].size)
                    return LDM_REFUSE(kOpTag + 25, kNoSpace,
                                      "Not enough free disk space on one of selected disks for "
                                      "create spanned volume with required layout",
                                      "CreateVolume: space allocation - free space on one of "
                                      "selected disks is less that selected");
            }
            break;
        }
        case LdmVolType::kStriped:
            if (!eachFree(column))
                return LDM_REFUSE(kOpTag + 26, kNoSpace,
                                  "Not enough free disk space on one of selected disks",
                                  "CreateVolume: space allocation - disk have less free space, "
                                  "that need for striped volume with selected size");
            break;
        case LdmVolType::kMirrored:
            // The layouts with redundancy refuse stalled disks; simple, spanned and striped ones
            // do not.
            if (anyStalled())
                return LDM_REFUSE(kOpTag + 27, kStalledDisk,
                                  "Can't create mirrored volume on stalled disk",
                                  "CreateVolume: group state - can't create mirrored volume on "
                                  "stalled disk, reactivate disk first");
            // Each disk holds a whole copy, so each needs the full size and not a share of it.
            if (!eachFree(size))
                return LDM_REFUSE(kOpTag + 28, kNoSpace,
                                  "Not enough free disk space on one of selected disks",
                                  "CreateVolume: space allocation - not enough free space on disk");
            break;
        case LdmVolType::kRaid5:
        case LdmVolType::kStripeSetWithParity:
            if (anyStalled())
                return LDM_REFUSE(kOpTag + 29, kStalledDisk,
                                  "Can't create RAID-5 volume on stalled disk",
                                  "CreateVolume: group state - can't create RAID-5 volume on "
                                  "stalled disk, reactivate disk first");
            // The column length already accounts for parity: all n disks need the same length
            // although the data fills n - 1 of them.
            if (!eachFree(column))
                return LDM_REFUSE(kOpTag + 30, kNoSpace,
                                  "Not enough free disk space on one of selected disks",
                                  "CreateVolume: space allocation - not enough free space on one "
                                  "of disks for RAID-5 stripe for selected volume size");
            break;
        // Reached for RAID 0+1 alone, since CheckDiskCount has refused unknown layouts.
        default:  // RAID 0+1
            if (anyStalled())
                return LDM_REFUSE(kOpTag + 31, kStalledDisk,
                                  "Can't create RAID0+1 volume on stalled disk",
                                  "CreateVolume: group state - can't create RAID0+1 volume on "
                                  "stalled disk, reactivate disk first");
            if (!eachFree(column))
                return LDM_REFUSE(kOpTag + 32, kNoSpace,
                                  "Not enough free disk space on one of selected disks",
                                  "CreateVolume: space allocation - not enough free space on one "
                                  "of disks for RAID0+1 stripe for selected volume size");
            break;
    }

    return Error();
}

// Makes the plexes and subdisks of a new volume record in the layout asked for.
Error AllocateVolume(LdmDiskGroup& group, LdmRecord& volume, const VolumeRequest& request) {
    const LdmVolType layout = request.layout;
    const uint64_t size = request.size;
    const uint32_t stripeSize = request.stripeSize;
    const uint64_t column = request.column;
    const std::vector<LdmAllocation>& list = request.list;
    const std::vector<LdmDisk*>& disks = request.disks;
    const size_t n = list.size();
    static const char kNotFound[] = "CreateVolume - internal - free space not found on disk";
    static const char kNotFoundText[] = "Free space not found";
    // The first failure ends the loops and is returned. Records made up to then stay in the group,
    // and CreateVolume removes them by rolling back.
    Error failed;
    switch (layout) {
        case LdmVolType::kSimpleRestricted: {
            LdmRecord& plex = NewPlex(group, volume, 2, 0, 0);
            LdmRecord* diskRecord = group.FindById(disks[0]->objectId);
            // Calls BestFit itself instead of Allocate, which could split the space into several
            // subdisks. The region's length is not compared again because CheckFreeSpace has done
            // so on the same free list.
            const std::optional<LdmRegion> fit = disks[0]->BestFit(size);
            if (diskRecord == nullptr) {
                failed =
                    LDM_REFUSE(kOpTag + 33, Fdisk::Codes::kNoDisk, "No such disk in LDM database",
                               "CreateVolume - internal - Can't find disk record for Rid = %llx",
                               Ull(disks[0]->objectId));
            } else if (!fit) {
                failed = LDM_REFUSE(kOpTag + 34, kFreeSpaceNotFound, "No free space found",
                                    "CreateVolume - internal - Free space not found");
            } else {
                NewSubdisk(group, plex, *diskRecord, *disks[0], fit->start, size, 0, 0);
                disks[0]->GetLdmFreeSpaces();
            }
            // Drawn after the subdisk has taken its own id, so the plex carries the later one. The
            // other layouts keep to the same order.
            plex.plex.commitId = group.NextTransactionId();
            break;
        }
        case LdmVolType::kSimple:
        case LdmVolType::kSpanned: {
            LdmRecord& plex = NewPlex(group, volume, 2, 0, 0);
            uint64_t offset = 0;
            // Allocate advances the offset, and the loop ends once the volume is covered. With
            // shares of 200 and 150 for 300 sectors the first disk gives 200 and the second
            // min(150, 100) = 100; disks after that are not used.
            for (size_t i = 0; i < n && failed.IsEmpty() && offset < size; ++i) {
                const uint64_t part =
                    layout == LdmVolType::kSimple ? size : std::min(list[i].size, size - offset);
                failed =
                    Allocate(group, plex, *disks[i], part, 0, offset, 0, kNotFound, kNotFoundText);
            }
            plex.plex.commitId = group.NextTransactionId();
            break;
        }
        case LdmVolType::kStriped:
        case LdmVolType::kRaid5:
        case LdmVolType::kStripeSetWithParity: {
            // The column count stored is the number of disks, so for RAID-5 it includes parity;
            // DataColumns takes that one off again.
            LdmRecord& plex = NewPlex(group, volume, layout == LdmVolType::kStriped ? 1 : 3,
                                      stripeSize, static_cast<uint32_t>(n));
            for (size_t i = 0; i < n && failed.IsEmpty(); ++i) {
                // Starts again at 0 for each disk, because offsets in a plex with columns count
                // within the column.
                uint64_t offset = 0;
                failed = Allocate(group, plex, *disks[i], column, static_cast<uint32_t>(i), offset,
                                  0, kNotFound, kNotFoundText);
            }
            plex.plex.commitId = group.NextTransactionId();
            break;
        }
        case LdmVolType::kMirrored:
            for (size_t i = 0; i < n && failed.IsEmpty(); ++i) {
                // One concatenated plex per disk, so the number of copies is the number of entries
                // in the list.
                LdmRecord& plex = NewPlex(group, volume, 2, 0, 0);
                uint64_t offset = 0;
                failed =
                    Allocate(group, plex, *disks[i], size, 0, offset, 0, kNotFound, kNotFoundText);
                plex.plex.commitId = group.NextTransactionId();
            }
            break;
        default: {  // RAID 0+1
            // The list is split in half, the first half for one plex and the second for the other.
            // With 6 disks c is 3: disks 0 to 2 form plex 0 and disks 3 to 5 plex 1, where disk 4
            // becomes column 4 % 3 = 1.
            const size_t c = n / 2;
            for (size_t j = 0; j < 2 && failed.IsEmpty(); ++j) {
                LdmRecord& plex = NewPlex(group, volume, 1, stripeSize, static_cast<uint32_t>(c));
                for (size_t e = j * c; e < (j + 1) * c && failed.IsEmpty(); ++e) {
                    uint64_t offset = 0;
                    failed = Allocate(group, plex, *disks[e], column, static_cast<uint32_t>(e % c),
                                      offset, 0, kNotFound, kNotFoundText);
                }
                plex.plex.commitId = group.NextTransactionId();
            }
            break;
        }
    }
    return failed;
}

}  // namespace

// Runs the steps in a fixed order, each relying on the one before: the disk count, the disks, the
// column length, the free space, and then the records. The volume's records are made only after
// the last check has passed.
Error CreateVolume(LdmDiskGroup& group, LdmVolType layout, uint64_t size, uint32_t /*mirrors*/,
                   uint32_t stripeSize, const std::vector<LdmAllocation>& list,
                   uint32_t partitionType, LdmVolume** created, uint32_t flags) {
    LdmLog("CreateVolume LDM");
    // Cleared before the first check, so the caller reads null after any refusal.
    if (created != nullptr)
        *created = nullptr;
    if (const Error error = CheckDiskCount(layout, list.size()); !error.IsEmpty())
        return error;
    VolumeRequest request(layout, size, stripeSize, list);
    if (const Error error = TakeAllocationDisks(group, request, flags); !error.IsEmpty())
        return error;
    if (const Error error = ColumnOfLayout(request); !error.IsEmpty())
        return error;
    if (const Error error = CheckFreeSpace(request); !error.IsEmpty())
        return error;

    // There is no existing volume to save, hence null; the undo has just the new records to take
    // away.
    group.BeginUndo(nullptr);
    LdmRecord& volume = NewVolume(group, layout, size, partitionType);
    if (const Error failed = AllocateVolume(group, volume, request); !failed.IsEmpty())
        return RollBack(group, failed);
    // Replaces the ids NewVolume took, which are older than those of the plexes and subdisks made
    // since.
    volume.volume.commitId = group.NextTransactionId();
    volume.volume.secondId = group.NextTransactionId();
    // Made once the tree is complete, and while the undo is still open.
    LdmVolume& handle = RefreshVolumeHandle(group, volume);
    if (created != nullptr)
        *created = &handle;
    LdmLog("CreateVolume: success");
    group.CommitUndo();
    return Error();
}

namespace {

// What the steps of a volume's growth share: the volume, its first plex, its layout and size
// now and asked for, and the allocation list.
struct VolumeGrowth {
    // Takes the old size from the record and works out the growth by unsigned subtraction, so the
    // new size must already be known to be larger. GrowVolume checks that before it builds one.
    VolumeGrowth(LdmRecord& volume_record, LdmRecord& first_plex, LdmVolType volume_layout,
                 uint64_t new_size, const std::vector<LdmAllocation>& allocations,
                 bool may_change_layout, uint32_t grow_flags)
        : volume(volume_record),
          plex(&first_plex),
          layout(volume_layout),
          size(volume_record.volume.size),
          newSize(new_size),
          growth(new_size - volume_record.volume.size),
          list(allocations),
          mayChangeLayout(may_change_layout),
          flags(grow_flags) {}

    LdmRecord& volume;
    LdmRecord* plex;
    LdmVolType layout;
    // The size before the growth. The record's own size is updated last, after the helpers have
    // succeeded.
    uint64_t size;
    uint64_t newSize;
    uint64_t growth;
    // A reference: the caller's list has to live as long as this object.
    const std::vector<LdmAllocation>& list;
    bool mayChangeLayout;
    uint32_t flags;
};

constexpr char kGrowNoFree[] = "GrowVolume: no free space found";

// Refuses a growth whose allocation list names no disk record or disks that cannot hold it,
// after reactivating stalled disks where the flags ask for it.
Error CheckGrowthDisks(LdmDiskGroup& group, LdmRecord& volume,
                       const std::vector<LdmAllocation>& list, uint32_t flags) {
    // The first entry must name a disk record of the group. An empty list skips this test and is
    // refused by ValidateList below.
    if (!list.empty()) {
        const LdmRecord* first = group.FindById(list[0].diskId);
        if (first == nullptr || first->type != kLdmDiskRecord)
            return LDM_REFUSE(kOpTag + 41, kNoSuchDisk, "No such disk in LDM database",
                              "GrowVolume: Can't find Disk record for Rid = %llx",
                              Ull(list[0].diskId));
    }
    // Covers both the disks the volume is on and those in the list, since growth can lengthen an
    // existing subdisk or start a new one. It precedes ValidateList, which then sees the types as
    // they are afterwards.
    if ((flags & kLdmReactivateFirst) != 0) {
        if (const Error e = ReactivateVolumeDisks(group, volume); !e.IsEmpty()) {
            LdmLog("GrowVolume: Failed to reactivate stalled disks by volume");
            return e;
        }
        if (const Error e = ReactivateAllocationDisks(group, list); !e.IsEmpty()) {
            LdmLog("GrowVolume: Failed to reactivate stalled disks by space request");
            return e;
        }
    }
    if (const Error e = ValidateList(group, list); !e.IsEmpty()) {
        LdmLog(
            "GrowVolume: space request array contain any of basic, missing, unsupported DB "
            "version or corrupted disks");
        return e;
    }
    return Error();
}

// Grows a simple or spanned volume: its last subdisk first where free space follows it on the
// disk, then new subdisks on the first disk of the list.
Error GrowConcatenated(LdmDiskGroup& group, const VolumeGrowth& g) {
    const LdmVolType layout = g.layout;
    const std::vector<LdmAllocation>& list = g.list;
    LdmRecord* plex = g.plex;
    // ValidateList has found every listed disk among the members, so the pointer is not null. Only
    // the first entry of the list is used for this kind of growth.
    LdmDisk& disk = *MemberById(group, list[0].diskId);
    disk.GetLdmFreeSpaces();
    // A total is enough at this point; whether the pieces are acceptable for the layout is decided
    // further down.
    if (disk.GetTotalFreeSpace() < g.growth)
        return LDM_REFUSE(kOpTag + 44, kNoSpace, "Not enough disk space",
                          "GrowVolume: space allocation - not enough free disk space");
    static const char kTypeChange[] =
        "Volume type will changed if perform the operation, no space for do it w/o "
        "change volume type";
    uint64_t left = g.growth;
    // GrowVolume has refused a plex without subdisks, so there is a last one.
    LdmRecord* last = LdmDiskGroup::LastSubdisk(*plex);
    if (last->subdisk.diskId == disk.objectId) {
        // With this flag the last subdisk is not lengthened and the whole growth goes into new
        // subdisks. That would change the type of a volume that is not spanned, so permission is
        // needed.
        if ((g.flags & kLdmGrowFlag) != 0) {
            if (layout != LdmVolType::kSpanned && !g.mayChangeLayout)
                return LDM_REFUSE(kOpTag + 45, kNoSpace, kTypeChange,
                                  "Grow Volume: not allow to grow restricted simple "
                                  "volume on other disk");
        } else {
            // The search takes a sector of the whole disk: a public start of 63, a subdisk start
            // of 1000 and a size of 100 look for a free region at 1163. Null means that no free
            // space follows the subdisk directly.
            const LdmRegion* next =
                disk.FindFreeRegion(disk.publicStart + last->subdisk.start + last->subdisk.size);
            // A restricted volume must remain one piece, so the region behind it has to take the
            // entire growth unless the caller accepts another layout.
            if (layout == LdmVolType::kSimpleRestricted && !g.mayChangeLayout &&
                (next == nullptr || next->length < g.growth))
                return LDM_REFUSE(kOpTag + 46, kNoSpace, kTypeChange,
                                  "GrowVolume: no free space to perform operation w/o volume type "
                                  "changed");
            if (next != nullptr) {
                // Takes what the adjoining region offers. To grow by 100 with 60 free behind the
                // subdisk, it gets 60 and the other 40 are left for Allocate.
                const uint64_t by = std::min(next->length, left);
                last->subdisk.size += by;
                // The lengthened subdisk becomes a new object as far as ids go, so its old id no
                // longer finds it. ShrinkVolume, by contrast, keeps the id of a subdisk it
                // shortens.
                last->id = last->objectId = group.NextObjectId();
                last->subdisk.logCommitId = group.NextTransactionId();
                left -= by;
                // Allocate may be next, and it must not see the sectors just added to the last
                // subdisk as free.
                disk.GetLdmFreeSpaces();
            }
        }
    } else if (layout == LdmVolType::kSimpleRestricted && !g.mayChangeLayout)
        return LDM_REFUSE(kOpTag + 47, kNoSpace, kTypeChange,
                          "Grow Volume: not allow to grow restricted simple volume on "
                          "other disk");
    Error failed;
    if (left > 0) {
        // Measured after the last subdisk has grown, so the new subdisks join on without a gap or
        // an overlap.
        uint64_t offset = PlexLengthOf(*plex);
        failed =
            Allocate(group, *plex, disk, left, 0, offset, 0, kGrowNoFree, "Free space not found");
    }
    plex->plex.commitId = group.NextTransactionId();
    return failed;
}

// Grows each column of a striped plex by more sectors on the column's own disk, refusing a
// stalled disk where asked. The columns of a RAID 0+1 volume are refused in words of their own.
Error GrowColumns(LdmDiskGroup& group, LdmRecord& plex, uint64_t more, bool raid01,
                  bool refuseStalled) {
    // The first of three tags in a row: no disk for the column, a stalled disk, not enough space.
    const uint64_t tag = kOpTag + (raid01 ? 59 : 51);
    Error failed;
    // Checks and grows one column at a time, so a refusal at a later column can come after earlier
    // ones have already grown. The caller must hold an open undo and roll back on error.
    for (uint32_t c = 0; c < plex.plex.columns && failed.IsEmpty(); ++c) {
        const uint64_t id = LdmDiskGroup::ColumnDiskId(plex, c);
        LdmDisk* disk = MemberById(group, id);
        if (disk == nullptr)
            return LDM_REFUSE(tag, kBadRecords, "LDM DB corrupted: can't get disk for inplex index",
                              "GrowVolume: Error get disk RID for plex index=%x", c);
        if (refuseStalled && disk->type == kLdmDiskStalled)
            return LDM_REFUSE(tag + 1, kStalledDisk,
                              raid01 ? "Can't grow RAID0+1 volume on stalled disk"
                                     : "can't grow RAID-5 volume on stalled disk",
                              raid01 ? "GrowVolume: Can't grow RAID0+1 volume to stalled disk"
                                     : "GrowVolume: can't grow volume on stalled disk");
        // Worked out per column, because a disk's list may be out of date since the volume was
        // last changed.
        disk->GetLdmFreeSpaces();
        if (disk->GetTotalFreeSpace() < more)
            return LDM_REFUSE(tag + 2, kNoSpace,
                              raid01 ? "No enough free space" : "Not enough free space on disk",
                              raid01 ? "GrowVolume: No space on disk with RID=%llx"
                                     : "GrowVolume: No space on disk with RID = %llx",
                              Ull(id));
        // The length of this column alone, so the addition continues the column even if the others
        // differ.
        uint64_t offset = PlexLengthOf(plex, c);
        failed =
            Allocate(group, plex, *disk, more, c, offset, 0, kGrowNoFree, "Free space not found");
    }
    return failed;
}

// Grows a striped or RAID-5 volume: each column by the same length on its own disk, every
// member disk named in the list and no other.
Error GrowStriped(LdmDiskGroup& group, const VolumeGrowth& g) {
    const LdmVolType layout = g.layout;
    const std::vector<LdmAllocation>& list = g.list;
    LdmRecord* plex = g.plex;
    Error failed;
    uint64_t k = 0;
    // Gives the number of data columns and refuses a bad count before anything is divided by it.
    failed = DataColumns(*plex, IsRaid5(layout), k);
    if (!failed.IsEmpty())
        return failed;
    const uint32_t columns = plex->plex.columns;
    std::set<uint64_t> stripeDisks;
    // Gathers the disks of all columns and checks that each is in the list. Together with the loop
    // after it, this makes the list's disks the same set as the plex's disks.
    for (uint32_t c = 0; c < columns && failed.IsEmpty(); ++c) {
        const uint64_t id = LdmDiskGroup::ColumnDiskId(*plex, c);
        // No disk is known for the column when the id is 0, so the plex cannot be grown evenly.
        if (id == 0) {
            failed = LDM_REFUSE(kOpTag + 48, kBadRecords,
                                "LDM DB corrupted: can't get disk for inplex index",
                                "GrowVolume: Error get disk RID for plex index=%x", c);
            break;
        }
        stripeDisks.insert(id);
        const bool listed =
            std::any_of(list.begin(), list.end(), [&](const auto& e) { return e.diskId == id; });
        if (!listed)
            failed =
                LDM_REFUSE(kOpTag + 49, kBadAllocation, "Not all stripe disks present in request",
                           "GrowVolume: Required disk with RID=%llx not found in params", Ull(id));
    }
    for (const LdmAllocation& e : list) {
        if (failed.IsEmpty() && stripeDisks.count(e.diskId) == 0)
            failed = LDM_REFUSE(
                kOpTag + 50, kBadAllocation, "Not stripe member disk present in request",
                "GrowVolume: Additional disk  with RID=%llx found in params", Ull(e.diskId));
    }
    if (!failed.IsEmpty())
        return failed;
    // Rounds the new column length up and the old one down, so the addition is not too short. From
    // 1000 to 1500 sectors over 3 data columns gives 500 - 333 = 167, and three times 167 covers
    // the 500 asked for.
    const uint64_t newColumn = (g.newSize + k - 1) / k;
    const uint64_t oldColumn = g.size / k;
    const uint64_t more = newColumn > oldColumn ? newColumn - oldColumn : 0;
    // A stalled disk is refused for RAID-5 only; a plain striped volume may grow on one.
    failed = GrowColumns(group, *plex, more, false, IsRaid5(layout));
    plex->plex.commitId = group.NextTransactionId();
    return failed;
}

// Grows a mirrored volume: each plex by the growth, on the disks the list gives it.
Error GrowMirrored(LdmDiskGroup& group, const VolumeGrowth& g) {
    const std::vector<LdmAllocation>& list = g.list;
    Error failed;
    // Sorts the entries by the plex they are meant for and keeps the order of the list within each
    // plex.
    std::map<uint32_t, std::vector<const LdmAllocation*>> byPlex;
    for (const LdmAllocation& e : list)
        byPlex[e.plex].push_back(&e);
    // All entries are checked before the first plex is changed.
    for (const LdmAllocation& e : list) {
        // Gives the plex that already has a subdisk on this disk, if there is one. Growing a
        // different plex there would put two copies on one disk, and losing that disk would take
        // both. A disk new to the volume may serve any plex.
        const std::optional<uint32_t> holder = LdmDiskGroup::PlexNumberOnDisk(g.volume, e.diskId);
        LdmDisk* disk = MemberById(group, e.diskId);
        if (holder && *holder != e.plex) {
            failed = LDM_REFUSE(kOpTag + 54, kBadAllocation, "Try to grow plex on other plex disks",
                                "GrowVolume: Try to grow plex on other mirror plex disk, "
                                "plexidx=%x",
                                e.plex);
            break;
        }
        if (disk->type == kLdmDiskStalled) {
            failed =
                LDM_REFUSE(kOpTag + 55, kStalledDisk, "Can't grow Mirrored volume on stalled disk",
                           "GrowVolume: can't grow volume on stalled disk");
            break;
        }
        disk->GetLdmFreeSpaces();
        if (disk->GetTotalFreeSpace() < e.size) {
            failed = LDM_REFUSE(kOpTag + 56, kNoSpace, "Not enough free space on disk",
                                "GrowVolume: No space on disk with RID = %llx", Ull(e.diskId));
            break;
        }
    }
    // Every plex has to grow by the full growth, because each one is a complete copy.
    for (LdmRecord* p : PlexesOf(g.volume)) {
        if (!failed.IsEmpty())
            break;
        // A plex the list does not mention gets an empty set of entries here, so its total is 0
        // and it is refused.
        uint64_t total = 0;
        for (const LdmAllocation* e : byPlex[p->PlexNumber()])
            total += e->size;
        if (total < g.growth) {
            failed =
                LDM_REFUSE(kOpTag + 57, kNoSpace, "Not enough total space on disks for grow mirror",
                           "GrowVolume: not enough total space for plex %x", p->PlexNumber());
            break;
        }
        uint64_t offset = PlexLengthOf(*p);
        uint64_t left = g.growth;
        // Uses the entries in turn until the growth is covered. For 100 sectors with shares of 70
        // and 60, the first gives 70 and the second 30.
        for (const LdmAllocation* e : byPlex[p->PlexNumber()]) {
            if (left == 0 || !failed.IsEmpty())
                break;
            const uint64_t part = std::min(e->size, left);
            failed = Allocate(group, *p, *MemberById(group, e->diskId), part, 0, offset, 0,
                              kGrowNoFree, "Free space not found");
            left -= part;
        }
        p->plex.commitId = group.NextTransactionId();
    }
    return failed;
}

// Grows a RAID 0+1 volume: each column of each plex by the same length on its own disk.
Error GrowRaid01(LdmDiskGroup& group, const VolumeGrowth& g) {
    const std::vector<LdmAllocation>& list = g.list;
    Error failed;
    const std::vector<LdmRecord*> plexes = PlexesOf(g.volume);
    // The disks of both plexes together, as the list does not have to say which plex a disk
    // belongs to.
    std::set<uint64_t> columnDisks;
    for (const LdmRecord* p : plexes) {
        for (const LdmRecord* s : SubdisksOf(*p))
            columnDisks.insert(s->subdisk.diskId);
    }
    // Refuses disks from outside the volume. A member that is not listed is accepted, in contrast
    // to GrowStriped; each column grows on its own disk in any case.
    for (const LdmAllocation& e : list) {
        if (columnDisks.count(e.diskId) == 0) {
            failed =
                LDM_REFUSE(kOpTag + 58, kBadAllocation, "Not stripe member disk present in request",
                           "GrowVolume: Additional disk with RID = %llx", Ull(e.diskId));
            break;
        }
    }
    for (LdmRecord* p : plexes) {
        if (!failed.IsEmpty())
            break;
        uint64_t k = 0;
        // RAID 0+1 plexes are striped without parity, so all columns count as data.
        failed = DataColumns(*p, false, k);
        if (!failed.IsEmpty())
            break;
        // Same rounding as in GrowStriped, worked out per plex from that plex's own column count.
        const uint64_t more = (g.newSize + k - 1) / k - g.size / k;
        failed = GrowColumns(group, *p, more, true, true);
        p->plex.commitId = group.NextTransactionId();
    }
    return failed;
}

}  // namespace

Error GrowVolume(LdmDiskGroup& group, LdmRecord& volume, uint64_t newSize,
                 const std::vector<LdmAllocation>& list, bool mayChangeLayout, uint32_t flags) {
    const LdmVolType layout = GetLayout(volume);
    if (layout == LdmVolType::kInvalid)
        return LDM_REFUSE(kOpTag + 40, Ldm::Codes::kInvalidLayout, "Invalid volume type",
                          "GrowVolume: Invalid volume type");
    // Ahead of the size check, so any reactivation asked for has been done by the time the size is
    // compared.
    if (const Error e = CheckGrowthDisks(group, volume, list, flags); !e.IsEmpty())
        return e;
    const uint64_t size = volume.volume.size;
    // A new size that is not larger would make the growth wrap.
    if (newSize <= size)
        return LDM_REFUSE(kOpTag + 42, kBadAllocation,
                          "Parameter error: volume size must be greater that current volume size",
                          "GrowVolume: New Volume size less or equal to current volume size");
    // The concatenated case reads the last subdisk without a test, so an empty plex has to be
    // refused here.
    LdmRecord* plex = FirstPlex(volume);
    if (plex == nullptr || SubdisksOf(*plex).empty())
        return LDM_REFUSE(kOpTag + 43, kBadRecords, "LDM DB corrupted: can't find subdisk for plex",
                          "GrowVolume: can't find subdisk for plex with rid=%llx",
                          Ull(plex != nullptr ? plex->id : 0));
    const VolumeGrowth g(volume, *plex, layout, newSize, list, mayChangeLayout, flags);

    // Everything past this point may alter records, so errors from here on leave through RollBack.
    group.BeginUndo(&volume);
    Error failed;
    switch (layout) {
        case LdmVolType::kSimpleRestricted:
        case LdmVolType::kSimple:
        case LdmVolType::kSpanned:
            failed = GrowConcatenated(group, g);
            break;
        case LdmVolType::kStriped:
        case LdmVolType::kRaid5:
        case LdmVolType::kStripeSetWithParity:
            failed = GrowStriped(group, g);
            break;
        case LdmVolType::kMirrored:
            failed = GrowMirrored(group, g);
            break;
        case LdmVolType::kRaid01:
            failed = GrowRaid01(group, g);
            break;
        default:
            break;
    }
    if (!failed.IsEmpty())
        return RollBack(group, failed);
    // The volume's own size changes only after all columns or copies have grown.
    volume.volume.size = newSize;
    volume.volume.commitId = group.NextTransactionId();
    if (layout == LdmVolType::kRaid01)
        volume.volume.opt80 = newSize;
    RefreshVolumeHandle(group, volume);
    group.CommitUndo();
    return Error();
}

Error ShrinkVolume(LdmDiskGroup& group, LdmRecord& volume, uint64_t newSize, uint32_t flags) {
    LdmLog("ShrinkVolume LDM");
    const LdmVolType layout = GetLayout(volume);
    if (layout == LdmVolType::kInvalid)
        return LDM_REFUSE(kOpTag + 70, Ldm::Codes::kInvalidLayout, "Invalid volume type",
                          "ShrinkVolume: Invalid volume type");
    // Size 0 would remove every subdisk and leave an empty volume; that is DeleteVolume's work.
    if (newSize >= volume.volume.size || newSize == 0)
        return LDM_REFUSE(kOpTag + 71, kBadAllocation,
                          "Parameter error: volume size must be less that current volume size",
                          "ShrinkVolume: New Volume size greater or equal to current volume size");
    if ((flags & kLdmReactivateFirst) != 0) {
        if (const Error e = ReactivateVolumeDisks(group, volume); !e.IsEmpty()) {
            LdmLog("ShrinkVolume: auto reactivation of stalled disks failed");
            return e;
        }
    }
    // The length each column keeps.
    uint64_t keep = newSize;
    // True for striped, RAID-5 and RAID 0+1. For the others a plex is as long as the volume, so
    // the new size itself is the length to keep.
    const bool columns =
        !(layout == LdmVolType::kSimpleRestricted || layout == LdmVolType::kSimple ||
          layout == LdmVolType::kSpanned || layout == LdmVolType::kMirrored);
    if (columns) {
        const LdmRecord* plex = FirstPlex(volume);
        uint64_t k = 0;
        if (const Error e = DataColumns(*plex, IsRaid5(layout), k); !e.IsEmpty())
            return e;
        // The size is converted to a column length rounded up to whole stripes, so the columns end
        // together on a stripe boundary. With 1000 sectors, 3 data columns and a stripe size of
        // 128, each keeps 384.
        if (const Error e = ColumnLength(newSize, k, plex->plex.stripeSize, keep); !e.IsEmpty())
            return e;
    }
    // The steps that can refuse are done, so there is no rollback on this path.
    group.BeginUndo(&volume);
    for (LdmRecord* plex : PlexesOf(volume)) {
        for (LdmRecord* s : SubdisksOf(*plex)) {
            // Compares each subdisk with the length to keep. For 120, one at 0 with 100 stays, one
            // at 100 with 50 is cut to 20, and one at 150 is deleted. Offsets count within a
            // column, so the same test serves striped plexes.
            if (s->subdisk.volumeOffset >= keep) {
                DeleteRecord(group, *s);
            } else if (s->subdisk.volumeOffset + s->subdisk.size > keep) {
                s->subdisk.size = keep - s->subdisk.volumeOffset;
                s->subdisk.logCommitId = group.NextTransactionId();
            }
        }
        if (columns)
            plex->plex.commitId = group.NextTransactionId();
    }
    volume.volume.size = newSize;
    volume.volume.commitId = group.NextTransactionId();
    if (layout == LdmVolType::kRaid01)
        volume.volume.opt80 = newSize;
    // The sectors of deleted and shortened subdisks appear as free only after this.
    group.RecomputeFreeSpaces();
    RefreshVolumeHandle(group, volume);
    group.CommitUndo();
    return Error();
}

Error AddMirror(LdmDiskGroup& group, LdmRecord& volume, const std::vector<LdmAllocation>& list,
                uint32_t flags) {
    const LdmVolType layout = GetLayout(volume);
    // RAID-5 volumes cannot be mirrored; any other valid layout can, including one that already
    // has several plexes.
    if (layout == LdmVolType::kInvalid || IsRaid5(layout))
        return LDM_REFUSE(kOpTag + 80, kWrongParameter, "Invalid volume type (can't add mirror)",
                          "AddMirror: Invalid volume type for add mirror");
    if ((flags & kLdmReactivateFirst) != 0) {
        if (const Error e = ReactivateAllocationDisks(group, list); !e.IsEmpty()) {
            LdmLog("AddMirror: Failed to reactivate stalled disks by space request");
            return e;
        }
        if (const Error e = ReactivateVolumeDisks(group, volume); !e.IsEmpty()) {
            LdmLog("AddMirror: Failed to reactivate stalled disks by volume");
            return e;
        }
    }
    if (const Error e = ValidateList(group, list); !e.IsEmpty())
        return e;
    // A copy on a disk that already carries part of the volume would be lost along with it.
    for (const LdmAllocation& e : list) {
        if (LdmDiskGroup::HasSubdiskOnDisk(volume, e.diskId))
            return LDM_REFUSE(kOpTag + 81, kNoSuchDisk, "No such disk in LDM database",
                              "AddMirror: Can't make mirror on disk (rid=%llx), which is already "
                              "in volume",
                              Ull(e.diskId));
    }
    LdmRecord* first = FirstPlex(volume);
    // For a striped plex this is the length of its longest column, which each new column must
    // have; for a concatenated one it is the length of the whole copy.
    const uint64_t length = PlexLengthOf(*first);
    const bool striped = layout == LdmVolType::kStriped || layout == LdmVolType::kRaid01;
    std::vector<LdmDisk*> disks;
    uint64_t total = 0;
    for (const LdmAllocation& e : list) {
        LdmDisk* disk = MemberById(group, e.diskId);
        if (disk == nullptr)
            return LDM_REFUSE(kOpTag + 82, kBadAllocation, "No such disk in LDM database",
                              "AddMirror: No Disk access object for disk with rid=%llx",
                              Ull(e.diskId));
        if (disk->type == kLdmDiskStalled)
            return LDM_REFUSE(kOpTag + 83, kStalledDisk, "Can't add mirror on stalled disk",
                              "AddMirror: Can't add mirror on stalled disk (rid=%llx)",
                              Ull(e.diskId));
        // Refreshed here for the checks below and for the first choice Allocate makes on each
        // disk.
        disk->GetLdmFreeSpaces();
        disks.push_back(disk);
        total += e.size;
    }
    if (striped) {
        // One disk per column of the first plex. Disks beyond that number are not used, and in
        // this branch the sizes in the list do not matter.
        if (disks.size() < first->plex.columns)
            return LDM_REFUSE(kOpTag + 84, kBadAllocation, "Too few disks for create mirror",
                              "AddMirror: Too few disks to create mirror");
        for (size_t i = 0; i < first->plex.columns; ++i) {
            if (disks[i]->GetTotalFreeSpace() < length)
                return LDM_REFUSE(kOpTag + 85, kNoSpace, "Not enough free space on disk",
                                  "AddMirror: Not enough free space on disk (rid=%llx)",
                                  Ull(list[i].diskId));
        }
    } else {
        // A concatenated copy may be spread over the listed disks: each must have room for its
        // share, and the shares together must reach the length of the first plex.
        for (size_t i = 0; i < disks.size(); ++i) {
            if (disks[i]->GetTotalFreeSpace() < list[i].size)
                return LDM_REFUSE(kOpTag + 86, kNoSpace, "Not enough free space on disk",
                                  "AddMirror: Not enough free space on disk (rid=%llx)",
                                  Ull(list[i].diskId));
        }
        if (total < length)
            return LDM_REFUSE(kOpTag + 87, kNoSpace,
                              "Not enough total free space on all selected disks",
                              "AddMirror: Not enough total free space on all selected disks");
    }
    group.BeginUndo(&volume);
    // Nothing copies the volume's data onto the new plex: it stays marked for resynchronisation.
    LdmRecord& plex =
        NewPlex(group, volume, striped ? 1 : 2, first->plex.stripeSize, first->plex.columns);
    // NewPlex has set the state to ACTIVE, so this flag is what tells the new copy apart from one
    // with valid data. ReactivateVolume leaves it in place too.
    plex.plex.flags |= kLdmPlexStale;
    static const char kNoFree[] = "AddMirror: free space not found";
    Error failed;
    if (striped) {
        // Disk i of the list receives column i, each as long as the template's longest column.
        for (uint32_t i = 0; i < first->plex.columns && failed.IsEmpty(); ++i) {
            uint64_t offset = 0;
            failed = Allocate(group, plex, *disks[i], length, i, offset, 0, kNoFree,
                              "Free space not found");
        }
    } else {
        // The offset moves on inside Allocate. The last share is cut to what is still needed, so
        // the copy is exactly as long as the first plex even if the shares add up to more.
        uint64_t offset = 0;
        for (size_t i = 0; i < disks.size() && offset < length && failed.IsEmpty(); ++i)
            failed = Allocate(group, plex, *disks[i], std::min(list[i].size, length - offset), 0,
                              offset, 0, kNoFree, "Free space not found");
    }
    if (!failed.IsEmpty())
        return RollBack(group, failed);
    plex.plex.commitId = group.NextTransactionId();
    volume.volume.commitId = group.NextTransactionId();
    RefreshVolumeHandle(group, volume);
    group.CommitUndo();
    return Error();
}

namespace {

// Shared by BreakMirror and RemoveMirror, which pass their own trace texts; the error itself is
// the same for both.
Error CheckMirrorPlex(const LdmRecord& volume, const LdmRecord& plex, const char* typeTrace,
                      const char* plexTrace) {
    if (!IsMirror(GetLayout(volume)))
        return LDM_REFUSE(kOpTag + 90, kWrongParameter,
                          "Invalid volume type (non mirror or RAID0+1)", "%s", typeTrace);
    // Compares record addresses, so the plex must be the one in this group's current tree and not
    // a copy of it.
    if (plex.parent != &volume)
        return LDM_REFUSE(kOpTag + 91, kBadAllocation, "No such plex index in volume", "%s",
                          plexTrace);
    return Error();
}

}  // namespace

// Splits off one copy as a volume of its own without moving data: the plex with its subdisks is
// placed under a new volume record, and the old volume keeps the other copies.
Error BreakMirror(LdmDiskGroup& group, LdmRecord& volume, LdmRecord& plex, LdmVolume** created,
                  uint32_t flags) {
    if (created != nullptr)
        *created = nullptr;
    if (const Error e =
            CheckMirrorPlex(volume, plex, "BreakMirror: Try to break mirror on non-mirror volume",
                            "BreakMirror: Plex is not child of volume");
        !e.IsEmpty())
        return e;
    if ((flags & kLdmReactivateFirst) != 0) {
        if (const Error e = ReactivateVolumeDisks(group, volume); !e.IsEmpty()) {
            LdmLog("AddMirror: Failed to reactivate stalled disks by volume");
            return e;
        }
    }
    // The new volume will have this plex as its single copy, so stale or lost data could not be
    // made good from elsewhere.
    if (!IsPlexHealthy(group, plex))
        return LDM_REFUSE(kOpTag + 92, kRedundancyLost, "plex to become new volume is not healthy",
                          "BreakMirror: plex to become new volume is not healthy");
    // Read before the plex moves, because the old volume has a different set of plexes afterwards.
    const LdmVolType layout = GetLayout(volume);
    group.BeginUndo(&volume);
    // A plex of a RAID 0+1 volume is striped, so it becomes a striped volume; one from a plain
    // mirror becomes a simple one.
    LdmRecord& made =
        NewVolume(group, layout == LdmVolType::kRaid01 ? LdmVolType::kStriped : LdmVolType::kSimple,
                  volume.volume.size, volume.volume.partitionType);
    // NewVolume was given the striped layout and therefore did not set this field.
    if (layout == LdmVolType::kRaid01)
        made.volume.opt80 = volume.volume.size;
    // The parent id is changed first, and RebuildTree then moves the plex by it. The plex keeps
    // its name, its id and its subdisks.
    plex.plex.parentId = made.id;
    plex.plex.commitId = group.NextTransactionId();
    group.RebuildTree();
    volume.volume.commitId = group.NextTransactionId();
    // Both volumes changed, so both handles are brought up to date: the old one lost a plex, and
    // the new one gets its first handle.
    RefreshVolumeHandle(group, volume);
    LdmVolume& handle = RefreshVolumeHandle(group, made);
    if (created != nullptr)
        *created = &handle;
    group.CommitUndo();
    return Error();
}

Error RemoveMirror(LdmDiskGroup& group, LdmRecord& volume, LdmRecord& plex, uint32_t flags) {
    if (const Error e =
            CheckMirrorPlex(volume, plex, "RemoveMirror: Try to remove mirror on non-mirror volume",
                            "RemoveMirror: Plex is not child of volume");
        !e.IsEmpty())
        return e;
    if ((flags & kLdmReactivateFirst) != 0) {
        if (const Error e = ReactivateVolumeDisks(group, volume); !e.IsEmpty())
            return e;
    }
    // The type, the plex and any reactivation have been settled, so nothing after this can refuse
    // and there is no rollback.
    group.BeginUndo(&volume);
    // The plex reference must not be used past this call.
    DeletePlex(group, plex);
    volume.volume.commitId = group.NextTransactionId();
    // Lets the disks offer the removed copy's sectors again.
    group.RecomputeFreeSpaces();
    RefreshVolumeHandle(group, volume);
    group.CommitUndo();
    return Error();
}

Error ReplaceRAID5Column(LdmDiskGroup& group, LdmRecord& volume, uint32_t column, uint64_t diskId,
                         uint32_t flags) {
    LdmLog("ReplaceRAID5Column LDM");
    if (!IsRaid5(GetLayout(volume)))
        return LDM_REFUSE(kOpTag + 100, kWrongParameter, "Invalid volume type",
                          "ReplaceRAID5Column: volume is not RAID-5");
    // The lost column can be rebuilt only from the remaining ones, which a failed volume no longer
    // has in sufficient number.
    if (GetVolumeState(group, volume) == kLdmVolumeFailed)
        return LDM_REFUSE(kOpTag + 101, kRedundancyLost, "can't replace column on failed volume",
                          "ReplaceRAID5Column - can't replace column on failed volume");
    LdmDisk* disk = MemberById(group, diskId);
    if (disk == nullptr)
        return LDM_REFUSE(kOpTag + 102, kBadAllocation, "No such disk in LDM database",
                          "ReplaceRAID5Column: No Disk access object for disk with rid=%llx",
                          Ull(diskId));
    // A missing disk is refused before reactivation, while a stalled one is tested after it, since
    // reactivation can bring it back.
    if (disk->type == kLdmDiskMissing)
        return LDM_REFUSE(kOpTag + 103, kMissingDisk, "can't replace column to missing disk",
                          "ReplaceRAID5Column: Can't replace column to missing disk");
    if ((flags & kLdmReactivateFirst) != 0) {
        if (const Error e = ReactivateVolumeDisks(group, volume); !e.IsEmpty()) {
            LdmLog("AddMirror: Failed to reactivate stalled disks by volume");
            return e;
        }
        // The target disk need not belong to the volume yet, so it is passed separately as a list
        // of one entry.
        if (const Error e = ReactivateAllocationDisks(group, {{diskId, 0, 0}}); !e.IsEmpty()) {
            LdmLog("AddMirror: Failed to reactivate stalled disks by space request");
            return e;
        }
    }
    if (disk->type == kLdmDiskStalled)
        return LDM_REFUSE(kOpTag + 104, kMissingDisk, "can't replace column to stalled disk",
                          "ReplaceRAID5Column: Can't replace column to stalled disk");
    LdmRecord* plex = FirstPlex(volume);
    // Taken before the old subdisks go, since they are the measure for the new column. A column
    // with no subdisks has length 0 and is refused along with a number past the end.
    const uint64_t length = PlexLengthOf(*plex, column);
    if (column >= plex->plex.columns || length == 0)
        return LDM_REFUSE(kOpTag + 105, kBadAllocation, "No such column in volume",
                          "ReplaceRAID5Column: no column %u in volume", column);
    disk->GetLdmFreeSpaces();
    // The old column still counts as used here. If it lies on the same disk, that disk needs room
    // for the column a second time.
    if (disk->GetTotalFreeSpace() < length)
        return LDM_REFUSE(kOpTag + 106, kNoSpace, "Not enough free space on disk",
                          "ReplaceRAID5Column: No enough free space on disk with rid=%llx",
                          Ull(diskId));
    group.BeginUndo(&volume);
    // Only the subdisks of this column go; the plex and the other columns keep their records and
    // ids.
    for (LdmRecord* s : SubdisksOf(*plex)) {
        if (s->subdisk.column == column)
            DeleteRecord(group, *s);
    }
    // Brings the free lists in line with the deletions before Allocate chooses regions.
    group.RecomputeFreeSpaces();
    uint64_t offset = 0;
    // The new column holds nothing of the volume until a rebuild has run: it stays stale.
    const Error failed =
        Allocate(group, *plex, *disk, length, column, offset, kLdmSubdiskStale,
                 "ReplaceRAID5Column: free space not found", "Free space not found");
    // The old column has already been deleted at this point, and the rollback is what restores it.
    if (!failed.IsEmpty())
        return RollBack(group, failed);
    plex->plex.commitId = group.NextTransactionId();
    volume.volume.commitId = group.NextTransactionId();
    RefreshVolumeHandle(group, volume);
    group.CommitUndo();
    return Error();
}

Error ReactivateVolume(LdmDiskGroup& group, LdmRecord& volume) {
    LdmLog("ReactivateVolume: LDM");
    // Nothing is written for a healthy volume, so calling this again does no harm.
    if (IsVolumeHealthy(volume))
        return Error();
    // Every subdisk must be on a disk that can be reached. One that is missing, corrupted or not a
    // member refuses the whole volume, even where the layout has redundancy.
    for (const LdmRecord* plex : PlexesOf(volume)) {
        for (const LdmRecord* s : SubdisksOf(*plex)) {
            const LdmDisk* disk = MemberOfSubdisk(group, *s);
            if (disk == nullptr || (disk->type != kLdmDiskDynamic &&
                                    disk->type != kLdmDiskForeign && disk->type != kLdmDiskStalled))
                return LDM_REFUSE(kOpTag + 110, kMissingDisk,
                                  "Can't reactivate volume, disks it used missing or corrupted",
                                  "ReactivateVolume: Disk not found - can't reactivate");
        }
    }
    const LdmVolType layout = GetLayout(volume);
    if (IsRaid5(layout)) {
        const LdmRecord* plex = FirstPlex(volume);
        uint32_t unhealthy = 0;
        // RAID-5 can make up for one lost column through parity but not for two.
        for (uint32_t c = 0; c < plex->plex.columns; ++c)
            unhealthy += IsColumnHealthy(group, volume, c) ? 0 : 1;
        if (unhealthy > 1)
            return LDM_REFUSE(kOpTag + 111, kRedundancyLost, "More that 1 column in RAID-5 failed",
                              "ReactivateVolume: More that 1 column in RAID-5 failed");
    } else if (IsMirror(layout)) {
        // At least one copy must be good, as the others can only be brought up to date from it.
        if (FirstHealthyPlex(group, volume) == nullptr)
            return LDM_REFUSE(kOpTag + 112, kRedundancyLost, "None healthy plexes in volume",
                              "ReactivateVolume: None healthy plexes in volume");
    } else {
        // Volumes without redundancy have no copy or parity to judge by; this reports success and
        // changes no record.
        return Error();
    }
    // Nothing copies data between plexes or rebuilds a column here, so the marks of what is out
    // of date stay (plex flag 0x02, subdisk flag 0x08); only the states become active again.
    group.BeginUndo(&volume);
    for (LdmRecord* plex : PlexesOf(volume)) {
        // A plex found to be stale without carrying the flag gets it now, before its state is set
        // to ACTIVE. A plex that already has the flag is left alone and takes no new commit id.
        if (IsMirror(layout) && IsPlexStale(group, *plex) &&
            (plex->plex.flags & kLdmPlexStale) == 0) {
            plex->plex.flags |= kLdmPlexStale;
            plex->plex.commitId = group.NextTransactionId();
        }
        if (IsRaid5(layout)) {
            // The same for RAID-5, where the mark sits on each subdisk of the stale column and not
            // on the plex.
            for (LdmRecord* s : SubdisksOf(*plex)) {
                if (IsColumnStale(group, volume, s->subdisk.column) &&
                    (s->subdisk.flags & kLdmSubdiskStale) == 0) {
                    s->subdisk.flags |= kLdmSubdiskStale;
                    s->subdisk.logCommitId = group.NextTransactionId();
                }
            }
        }
        // Written only where the text differs, so an unchanged plex keeps its commit id.
        if (plex->plex.state != "ACTIVE") {
            plex->plex.state = "ACTIVE";
            plex->plex.commitId = group.NextTransactionId();
        }
    }
    // The volume's state is a zero-padded field and not a string, so its text is extracted before
    // the comparison.
    if (Ldm::GetFieldText(volume.volume.state.data(), volume.volume.state.size()) != "ACTIVE") {
        SetActive(volume.volume.state);
        volume.volume.commitId = group.NextTransactionId();
    }
    RefreshVolumeHandle(group, volume);
    group.CommitUndo();
    return Error();
}

// Has no result to return: if the reactivation asked for fails, the volume stays as it was and the
// log line is the only sign. No undo is opened here either.
void DeleteVolume(LdmDiskGroup& group, LdmRecord& volume, uint32_t flags) {
    if ((flags & kLdmReactivateFirst) != 0) {
        if (!ReactivateVolumeDisks(group, volume).IsEmpty()) {
            LdmLog("DeleteVolume: auto reactivation of stalled disks failed");
            return;
        }
    }
    // Works from the bottom up, since plexes are found through the volume and subdisks through
    // their plex.
    for (LdmRecord* plex : PlexesOf(volume))
        DeletePlex(group, *plex);
    // A record can have more than one handle, so they are taken out until none is left. This comes
    // before the record is deleted, because the handles are looked up by it and point to it.
    while (std::unique_ptr<LdmVolume> handle = group.context->RemoveVolume(group, volume))
        handle.reset();
    DeleteRecord(group, volume);
    // Needed once after all deletions, for every disk the volume was on.
    group.RecomputeFreeSpaces();
}

// Lays a volume over an extent the caller has chosen. The start is a sector of the whole disk, and
// neither it nor the size is compared with the free list. The disk's object id must belong to a
// record of the group, because the result of the lookup is used directly.
LdmRecord& CreateVolumeOver(LdmDiskGroup& group, LdmDisk& disk, uint64_t start, uint64_t size,
                            uint32_t partitionType) {
    // One subdisk covers the whole size in a single piece, which is what the restricted simple
    // layout stands for.
    LdmRecord& volume = NewVolume(group, LdmVolType::kSimpleRestricted, size, partitionType);
    LdmRecord& plex = NewPlex(group, volume, 2, 0, 0);
    NewSubdisk(group, plex, *group.FindById(disk.objectId), disk, start, size, 0, 0);
    plex.plex.commitId = group.NextTransactionId();
    // As in CreateVolume, the volume's ids are drawn again at the end, after those of the plex and
    // the subdisk.
    volume.volume.commitId = group.NextTransactionId();
    volume.volume.secondId = group.NextTransactionId();
    RefreshVolumeHandle(group, volume);
    return volume;
}

}  // namespace Fdisk
