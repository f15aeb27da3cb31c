/*
 * Keeps one disk group of the LDM database in memory: a list of owned records, newest first, and
 * the member disks, which it merely points to. Volumes, plexes and subdisks form a tree of raw
 * pointers laid over that list, so the bulk removals clear the links first and rebuild them from
 * the stored ids. The queries walk this tree or scan the list. A change runs between BeginUndo and
 * either CommitUndo, which keeps it, or Rollback, which uses the deletion marks and the saved
 * copies to bring the old records back.
 */
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <unordered_map>

#include "fdisk/ver2/ldm/error.h"
#include "fdisk/ver2/ldm/ldm_context.h"
#include "fdisk/ver2/ldm/ldm_objects.h"

namespace Fdisk {

namespace {

constexpr uint64_t kGroupTag = 0x4C444D4752500001ull;

bool IsVolume(const LdmRecord& r) {
    return r.type == kLdmVolumeRecord;
}

}  // namespace

LdmDiskGroup::LdmDiskGroup(LdmContext& context) : context(&context) {}

// Takes the group's identity from a disk but leaves the records empty and the disk outside
// members; AddMember does that.
LdmDiskGroup::LdmDiskGroup(LdmContext& context, const LdmDisk& disk)
    : context(&context), hostGuid(disk.hostGuid), groupGuid(disk.groupGuid), name(disk.groupName) {}

// Creates a new group along with the record that describes it. The name is cut to 31 bytes, the
// size of the group name field in PRIVHEAD and VMDB.
LdmDiskGroup::LdmDiskGroup(LdmContext& context, const std::string& groupName)
    : context(&context), name(groupName.substr(0, 31)) {
    const Common::Guid guid = context.MakeGuid();
    groupGuid = Ldm::LdmGuidText(guid.bytes);
    hostGuid = context.GetHostGuid();
    auto record = std::make_unique<LdmRecord>();
    record->id = NextObjectId();
    record->type = kLdmDiskGroupRecord;
    record->version = 3;
    record->flags = 0x08;
    // Uses the cut member, not groupName, so that the record and the headers agree on the name.
    record->name = name;
    record->group.guidText = groupGuid;
    record->group.field = 0;
    record->group.commitId = NextTransactionId();
    record->group.configCopies = 0xFFFFFFFF;
    record->group.logCopies = 0xFFFFFFFF;
    record->objectId = record->id;
    record->displayName = name;
    record->recordType = kLdmDiskGroupRecord;
    records.push_front(std::move(record));
}

LdmDiskGroup::~LdmDiskGroup() = default;

// Clones the group into target, which owns the result. Disks are not cloned: the members are those
// of target's disks that carry the same host GUID, group GUID and group name, so target's disks
// must be in place first.
LdmDiskGroup& LdmDiskGroup::CopyInto(LdmContext& target) {
    auto made = std::make_unique<LdmDiskGroup>(target);
    made->hostGuid = hostGuid;
    made->groupGuid = groupGuid;
    made->name = name;
    made->vmdb = vmdb;
    made->highestSlot = highestSlot;
    made->transactionCounter = transactionCounter;
    made->nextObjectId = nextObjectId;
    made->primaryTimeStamp = primaryTimeStamp;
    for (const auto& disk : target.disks) {
        if (disk->hostGuid == hostGuid && disk->groupGuid == groupGuid && disk->groupName == name) {
            made->members.push_back(disk.get());
            // Within the same context the disks keep pointing at this group; in another context
            // they are handed to the clone.
            if (&target != context)
                disk->group = made.get();
            if (primary != nullptr && disk->objectId == primary->objectId)
                made->primary = disk.get();
        }
    }
    // Appending keeps the order of the list, which the order of children and the searches depend
    // on.
    for (const auto& record : records)
        made->records.push_back(std::make_unique<LdmRecord>(*record));
    // The copied records must link to each other and not to this group's records, so the links are
    // made anew from the ids.
    made->RebuildTree();
    copy = made.get();
    return target.AddGroup(std::move(made));
}

LdmRecord& LdmDiskGroup::AddRecord(std::unique_ptr<LdmRecord> record) {
    // A record added during an open undo carries the deletion mark, which is how Rollback knows to
    // drop it. CommitUndo clears the mark and the record stays.
    if (undoOpen_)
        record->deletion = true;
    records.push_front(std::move(record));
    return *records.front();
}

// Inserts child at the head of parent's list. A subdisk sits in two lists at once, its plex's
// through parent and sibling and its disk's through parent2 and sibling2, so the parent's type
// decides which pair is set.
void LdmDiskGroup::AddChild(LdmRecord& parent, LdmRecord& child) {
    ++parent.childCount;
    if (parent.type == kLdmDiskRecord) {
        child.parent2 = &parent;
        child.sibling2 = parent.firstChild;
    } else {
        child.parent = &parent;
        child.sibling = parent.firstChild;
    }
    parent.firstChild = &child;
}

namespace {

// Unlinks child from parent's list of children, which runs through sibling or sibling2.
void Unlink(LdmRecord& parent, LdmRecord& child, bool second) {
    // Points at the link itself rather than at a record, so removing the first child needs no
    // special case.
    LdmRecord** link = &parent.firstChild;
    while (*link != nullptr) {
        if (*link == &child) {
            *link = second ? child.sibling2 : child.sibling;
            --parent.childCount;
            return;
        }
        link = second ? &(*link)->sibling2 : &(*link)->sibling;
    }
}

}  // namespace

// Takes a record out of both of its parents' lists and out of the group, and passes ownership to
// the caller; null means it was not in the list. Its own children are not touched and still point
// at it.
std::unique_ptr<LdmRecord> LdmDiskGroup::RemoveRecord(LdmRecord& record) {
    if (record.parent != nullptr)
        Unlink(*record.parent, record, false);
    if (record.parent2 != nullptr)
        Unlink(*record.parent2, record, true);
    record.parent = record.parent2 = nullptr;
    record.sibling = record.sibling2 = nullptr;
    for (auto it = records.begin(); it != records.end(); ++it) {
        if (it->get() == &record) {
            std::unique_ptr<LdmRecord> out = std::move(*it);
            records.erase(it);
            return out;
        }
    }
    return nullptr;
}

// Resets the links without following them, so it works whatever state the tree is in. The records
// stay in the list.
void LdmDiskGroup::ClearTree() {
    for (auto& r : records) {
        r->parent = r->parent2 = r->firstChild = r->sibling = r->sibling2 = nullptr;
        r->childCount = 0;
    }
}

std::unordered_map<uint64_t, LdmRecord*> LdmDiskGroup::IdIndex() const {
    std::unordered_map<uint64_t, LdmRecord*> index;
    index.reserve(records.size());
    for (const auto& r : records)
        index.emplace(r->id, r.get());  // the first of a repeated id, as FindById finds it
    return index;
}

// Derives the tree from the ids stored in the records. A link whose target is absent or of the
// wrong type is left out, and the record stays in the list without that parent. With the list C,
// B, A, head insertion runs A, B, C and the children read C, B, A again.
void LdmDiskGroup::RebuildTree() {
    ClearTree();
    // One index of the ids rather than a search of the list per link: a full database holds
    // thousands of records.
    const std::unordered_map<uint64_t, LdmRecord*> index = IdIndex();
    const auto find = [&](uint64_t id) -> LdmRecord* {
        const auto found = index.find(id);
        return found != index.end() ? found->second : nullptr;
    };
    // Walked from the oldest record so that each child list keeps the list's order.
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        LdmRecord& r = **it;
        if (r.type == kLdmComponentRecord) {
            LdmRecord* volume = find(r.plex.parentId);
            if (volume != nullptr && volume->type == kLdmVolumeRecord)
                AddChild(*volume, r);
        } else if (r.type == kLdmPartitionRecord) {
            LdmRecord* plex = find(r.subdisk.parentId);
            if (plex != nullptr && plex->type == kLdmComponentRecord)
                AddChild(*plex, r);
            // Independent of the plex link: a subdisk whose plex is not found still appears under
            // its disk.
            LdmRecord* disk = find(r.subdisk.diskId);
            if (disk != nullptr && disk->type == kLdmDiskRecord)
                AddChild(*disk, r);
        }
    }
}

LdmRecord* LdmDiskGroup::FindById(uint64_t id) const {
    for (const auto& r : records) {
        if (r->id == id)
            return r.get();
    }
    return nullptr;
}

LdmRecord* LdmDiskGroup::FindByName(const std::string& recordName) const {
    for (const auto& r : records) {
        if (r->name == recordName)
            return r.get();
    }
    return nullptr;
}

LdmRecord* LdmDiskGroup::FindVolumeByNumber(uint32_t number) const {
    for (const auto& r : records) {
        if (IsVolume(*r) && r->volume.volumeNumber == number)
            return r.get();
    }
    return nullptr;
}

LdmRecord* LdmDiskGroup::FindDiskRecordByGuid(const std::string& guidText) const {
    for (const auto& r : records) {
        if (r->type == kLdmDiskRecord && r->disk.guidText == guidText)
            return r.get();
    }
    return nullptr;
}

LdmRecord* LdmDiskGroup::FindVolumeByGuid(const Common::Guid& guid) const {
    for (const auto& r : records) {
        if (IsVolume(*r) && VolumeGuid(*r) == guid)
            return r.get();
    }
    return nullptr;
}

LdmRecord* LdmDiskGroup::FindVolumeByHandle(uint64_t handle) const {
    for (const auto& r : records) {
        if (IsVolume(*r) && r->handle == handle)
            return r.get();
    }
    return nullptr;
}

// Finds the member disk that a disk record describes by comparing GUID texts. Records of another
// version than 3 give null, as does a disk that is not a member.
LdmDisk* LdmDiskGroup::DiskOfRecord(const LdmRecord& diskRecord) const {
    if (diskRecord.type != kLdmDiskRecord || diskRecord.version != 3)
        return nullptr;
    for (LdmDisk* disk : members) {
        if (disk->diskGuid == diskRecord.disk.guidText)
            return disk;
    }
    return nullptr;
}

uint64_t LdmDiskGroup::LargestObjectId() const {
    uint64_t largest = 0;
    for (const auto& r : records)
        largest = std::max(largest, r->id);
    return largest;
}

// The commit id lies in a different field for each record type; a type without a case does not
// count. An empty list gives 0.
uint64_t LdmDiskGroup::LargestCommitId() const {
    uint64_t largest = 0;
    for (const auto& r : records) {
        switch (r->type) {
            case kLdmVolumeRecord:
                largest = std::max(largest, r->volume.commitId);
                break;
            case kLdmComponentRecord:
                largest = std::max(largest, r->plex.commitId);
                break;
            case kLdmPartitionRecord:
                largest = std::max(largest, r->subdisk.logCommitId);
                break;
            case kLdmDiskRecord:
                largest = std::max(largest, r->disk.commitId);
                break;
            case kLdmDiskGroupRecord:
                largest = std::max(largest, r->group.commitId);
                break;
            default:
                break;
        }
    }
    return largest;
}

// Starts at 5 and reuses gaps: with volumes 5 and 7 present the result is 6.
uint32_t LdmDiskGroup::FirstFreeVolumeNumber() const {
    for (uint32_t number = 5;; ++number) {
        if (FindVolumeByNumber(number) == nullptr)
            return number;
    }
}

// Returns a snapshot of the child list, so a caller may relink records while it goes through the
// result. The last element is the child added first.
std::vector<LdmRecord*> LdmDiskGroup::Children(const LdmRecord& parent) {
    std::vector<LdmRecord*> children;
    const bool second = parent.type == kLdmDiskRecord;
    for (LdmRecord* c = parent.firstChild; c != nullptr; c = second ? c->sibling2 : c->sibling)
        children.push_back(c);
    return children;
}

uint32_t LdmDiskGroup::VolumeColumns(const LdmRecord& volume) const {
    const std::vector<LdmRecord*> plexes = Children(volume);
    // The first plex is the one added first: the last of the head-inserted list.
    return plexes.empty() ? 1 : PlexColumns(*plexes.back());
}

// Columns count from 0, so the highest one plus 1 is the number: columns 0, 1 and 2 give 3. A plex
// without subdisks gives 1.
uint32_t LdmDiskGroup::PlexColumns(const LdmRecord& plex) {
    uint32_t largest = 0;
    for (const LdmRecord* s : Children(plex))
        largest = std::max(largest, s->subdisk.column);
    return largest + 1;
}

// The furthest end of a subdisk, not the sum of the sizes: subdisks of 1024 at offsets 0 and 1024
// give 2048, while two columns that both start at 0 give 1024.
uint64_t LdmDiskGroup::PlexLength(const LdmRecord& plex) {
    uint64_t length = 0;
    for (const LdmRecord* s : Children(plex))
        length = std::max(length, s->subdisk.volumeOffset + s->subdisk.size);
    return length;
}

// The subdisk with the highest volume offset, within one column if one is given. On equal offsets
// the one met first in the child list wins.
LdmRecord* LdmDiskGroup::LastSubdisk(const LdmRecord& plex, std::optional<uint32_t> column) {
    LdmRecord* last = nullptr;
    for (LdmRecord* s : Children(plex)) {
        if (column && s->subdisk.column != *column)
            continue;
        if (last == nullptr || s->subdisk.volumeOffset > last->subdisk.volumeOffset)
            last = s;
    }
    return last;
}

LdmRecord* LdmDiskGroup::SubdiskAt(const LdmRecord& plex, uint64_t offset,
                                   std::optional<uint32_t> column) {
    for (LdmRecord* s : Children(plex)) {
        if (column && s->subdisk.column != *column)
            continue;
        // The range is half-open: offset 1024 with size 1024 covers 1024 to 2047. The first test
        // keeps the subtraction from wrapping below zero, and subtracting avoids a sum that could
        // overflow.
        if (s->subdisk.volumeOffset <= offset && offset - s->subdisk.volumeOffset < s->subdisk.size)
            return s;
    }
    return nullptr;
}

// Returns 0 when no subdisk lies in the column, so callers must treat 0 as no disk.
uint64_t LdmDiskGroup::ColumnDiskId(const LdmRecord& plex, uint32_t column) {
    for (const LdmRecord* s : Children(plex)) {
        if (s->subdisk.column == column)
            return s->subdisk.diskId;
    }
    return 0;
}

std::optional<uint32_t> LdmDiskGroup::ColumnOfDisk(const LdmRecord& plex, uint64_t diskRecordId) {
    for (const LdmRecord* s : Children(plex)) {
        if (s->subdisk.diskId == diskRecordId)
            return s->subdisk.column;
    }
    return std::nullopt;
}

// A volume is answered through its plexes, one level of recursion down; for a plex, having a
// column on the disk is the same as having a subdisk there.
bool LdmDiskGroup::HasSubdiskOnDisk(const LdmRecord& volumeOrPlex, uint64_t diskRecordId) {
    if (volumeOrPlex.type == kLdmVolumeRecord) {
        for (const LdmRecord* p : Children(volumeOrPlex)) {
            if (HasSubdiskOnDisk(*p, diskRecordId))
                return true;
        }
        return false;
    }
    return ColumnOfDisk(volumeOrPlex, diskRecordId).has_value();
}

LdmRecord* LdmDiskGroup::PlexByNumber(const LdmRecord& volume, uint32_t number) {
    for (LdmRecord* p : Children(volume)) {
        if (p->PlexNumber() == number)
            return p;
    }
    return nullptr;
}

// If several plexes touch the disk, the one nearest the head of the child list answers.
std::optional<uint32_t> LdmDiskGroup::PlexNumberOnDisk(const LdmRecord& volume,
                                                       uint64_t diskRecordId) {
    for (const LdmRecord* p : Children(volume)) {
        if (HasSubdiskOnDisk(*p, diskRecordId))
            return p->PlexNumber();
    }
    return std::nullopt;
}

uint64_t LdmDiskGroup::StripeSize(const LdmRecord& volume) {
    const std::vector<LdmRecord*> plexes = Children(volume);
    // Like VolumeColumns, reads the plex added first, which is the last in the list.
    return plexes.empty() ? 0 : plexes.back()->plex.stripeSize;
}

Common::Guid LdmDiskGroup::VolumeGuid(const LdmRecord& volume) {
    // Through the text form, as the GUID's other users read it.
    Common::Guid guid{};
    // The text is made from the record's 16 bytes, so it always parses
    (void)Common::guid_from_string(Ldm::LdmGuidText(volume.volume.guid.data()).c_str(), guid);
    return guid;
}

// A parse result of 0 means failure and gives an all-zero GUID. A fresh value is returned so that
// nothing a failed parse wrote can get out.
Common::Guid LdmDiskGroup::GroupGuid() const {
    Common::Guid guid{};
    if (Common::guid_from_string(groupGuid.c_str(), guid) == 0)
        return Common::Guid{};
    return guid;
}

// A null hint is stored as one space, which keeps it apart from an empty one. Longer hints are cut
// to 254 bytes.
void LdmDiskGroup::SetDriveHint(LdmRecord& volume, const char* hint) {
    if (hint == nullptr) {
        volume.volume.driveHint = " ";
        return;
    }
    volume.volume.driveHint = std::string(hint).substr(0, 254);
}

// Counts up from 1 until no record of whatever type has the name, so gaps are filled: with Volume1
// and Volume3 present the result is Volume2. The format must take the base text first and the
// number second.
std::string LdmDiskGroup::FreeName(const std::string& base, const char* format) const {
    for (uint32_t number = 1;; ++number) {
        char text[64];
        std::snprintf(text, sizeof text, format, base.c_str(), number);
        if (FindByName(text) == nullptr)
            return text;
    }
}

std::string LdmDiskGroup::NameVolume(LdmVolType layout) const {
    switch (layout) {
        case LdmVolType::kSimpleRestricted:
        case LdmVolType::kSimple:
        case LdmVolType::kSpanned:
        case LdmVolType::kMirrored:
            return FreeName("Volume", "%s%d");
        case LdmVolType::kStriped:
        case LdmVolType::kRaid01:
            return FreeName("Stripe", "%s%d");
        case LdmVolType::kRaid5:
        case LdmVolType::kStripeSetWithParity:
            return FreeName("Raid", "%s%d");
        default:
            return "";
    }
}

// The number has at least two digits: the first plex name tried for Volume1 is Volume1-01.
std::string LdmDiskGroup::NamePlex(const LdmRecord& volume) const {
    return FreeName(volume.name, "%s-%02d");
}

std::string LdmDiskGroup::NameSubdisk(const LdmRecord& diskRecord) const {
    return FreeName(diskRecord.name, "%s-%02d");
}

std::string LdmDiskGroup::NameDiskRecord() const {
    return FreeName("Disk", "%s%d");
}

// Advances in steps of two and returns the new value: a counter at 10 gives 12. NextObjectId
// differs, as it returns the current value and then advances by one.
uint64_t LdmDiskGroup::NextTransactionId() {
    transactionCounter += 2;
    return transactionCounter;
}

uint64_t LdmDiskGroup::NextObjectId() {
    return nextObjectId++;
}

void LdmDiskGroup::AddMember(LdmDisk& disk) {
    members.push_front(&disk);
    disk.group = this;
}

// Picks the first dynamic member other than the current primary. Leaving the current one out is
// what lets RemoveMember call this while the departing disk is still a member.
Error LdmDiskGroup::ChooseNewPrimary() {
    for (LdmDisk* disk : members) {
        if (disk != primary && disk->type == kLdmDiskDynamic) {
            primary = disk;
            return Error();
        }
    }
    primary = nullptr;
    return Error(kGroupTag + 1, Ldm::Codes::kNoPrimary);
}

// The successor is chosen before the disk leaves the list. Afterwards the disk is reset to a basic
// one without a group or object id.
void LdmDiskGroup::RemoveMember(LdmDisk& disk) {
    if (primary == &disk)
        // No other member can take over: the next line leaves the group without a primary
        (void)ChooseNewPrimary();
    if (primary == &disk)
        primary = nullptr;
    members.remove(&disk);
    disk.group = nullptr;
    disk.objectId = 0;
    disk.type = kLdmDiskBasic;
}

void LdmDiskGroup::ClearMarks() {
    for (auto& r : records)
        r->deletion = false;
}

// Marks the volume with its plexes and their subdisks. With save set, undo and undoOriginals_ grow
// in step, so the same position in both names a copy and the record it was made from.
void LdmDiskGroup::MarkVolume(LdmRecord& volume, bool save) {
    std::vector<LdmRecord*> marked = {&volume};
    for (LdmRecord* plex : Children(volume)) {
        marked.push_back(plex);
        for (LdmRecord* subdisk : Children(*plex))
            marked.push_back(subdisk);
    }
    for (LdmRecord* r : marked) {
        if (save) {
            // Copied before the mark is set, so the copy holds the record's state from before the
            // operation.
            undo.push_back(std::make_unique<LdmRecord>(*r));
            undoOriginals_.push_back(r);
        }
        r->deletion = true;
    }
}

// Opens an undo: old marks and copies go, the order of the ids is noted and the given volume is
// saved and marked. Without a volume only additions can be undone, as no copies are kept. A
// changed record outside that volume is not restored.
void LdmDiskGroup::BeginUndo(LdmRecord* volume) {
    ClearMarks();
    undo.clear();
    undoOpen_ = true;
    undoOrder_.clear();
    undoOriginals_.clear();
    for (const auto& r : records)
        undoOrder_.push_back(r->id);
    if (volume != nullptr)
        MarkVolume(*volume, true);
}

void LdmDiskGroup::CommitUndo() {
    ClearMarks();
    undo.clear();
    undoOrder_.clear();
    undoOriginals_.clear();
    undoOpen_ = false;
}

void LdmDiskGroup::Rollback() {
    // Records are about to be freed and overwritten, so no link may remain.
    ClearTree();
    // A saved record that is still in the list takes its saved fields back in place, so that
    // whoever holds it (a volume handle, the caller of the operation) still holds the record.
    std::set<LdmRecord*> live;
    for (const auto& r : records)
        live.insert(r.get());
    auto original = undoOriginals_.begin();
    for (auto it = undo.begin(); it != undo.end() && original != undoOriginals_.end(); ++original) {
        // The address is looked up in live before it is followed, because an operation may have
        // taken the record out of the list and freed it.
        if (live.count(*original) != 0 && (*original)->deletion) {
            **original = **it;
            (*original)->deletion = false;
            it = undo.erase(it);
        } else {
            ++it;
        }
    }
    undoOriginals_.clear();
    // The restored records are unmarked by now, so what still carries a mark was added during the
    // undo or is otherwise meant to go.
    records.remove_if([](const std::unique_ptr<LdmRecord>& r) { return r->deletion; });
    // Copies left here belong to originals that are no longer in the list, so the copies
    // themselves become the records.
    while (!undo.empty()) {
        std::unique_ptr<LdmRecord> saved = std::move(undo.front());
        undo.pop_front();
        saved->deletion = false;
        records.push_front(std::move(saved));
    }
    std::map<uint64_t, size_t> place;
    for (size_t i = 0; i < undoOrder_.size(); ++i)
        place.emplace(undoOrder_[i], i);
    // Ids noted by BeginUndo rank from 1 in their old order and unknown ids rank 0, ahead of them.
    // With 7, 5, 3 noted, record 5 gets rank 2.
    const auto rank = [&](const std::unique_ptr<LdmRecord>& r) {
        const auto it = place.find(r->id);
        return it == place.end() ? size_t{0} : it->second + 1;
    };
    records.sort([&](const auto& a, const auto& b) { return rank(a) < rank(b); });
    undoOrder_.clear();
    // Must follow the sort, since the order of the children comes from the list; it also replaces
    // the links that came back with the copies.
    RebuildTree();
    RecomputeFreeSpaces();
    undoOpen_ = false;
}

// Marks the volume's records for DeleteMarked without saving them, and drops copies saved earlier.
void LdmDiskGroup::MarkVolumeForReplacement(LdmRecord& volume) {
    undo.clear();
    undoOriginals_.clear();
    MarkVolume(volume, false);
}

// Frees whatever is marked, which includes records added under an undo that is still open. Free
// spaces are not updated here; RecomputeFreeSpaces is a separate step.
void LdmDiskGroup::DeleteMarked() {
    ClearTree();
    records.remove_if([](const std::unique_ptr<LdmRecord>& r) { return r->deletion; });
    RebuildTree();
}

void LdmDiskGroup::RecomputeFreeSpaces() {
    for (LdmDisk* disk : members) {
        if (disk->type == kLdmDiskDynamic || disk->type == kLdmDiskStalled)
            disk->GetLdmFreeSpaces();
    }
}

}  // namespace Fdisk
