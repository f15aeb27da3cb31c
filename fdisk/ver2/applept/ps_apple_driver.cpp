/*
 * Keeps the Apple partition maps of the disks in memory and presents their entries as portions.
 * ProcessDisks loads a table for a raw disk that has a map, Deploy creates one, and Remove puts an
 * eraser in its place. An edit changes the table first; Rebuild then makes portions_ anew from the
 * tables, using startIndex_ (disk, then first block, to portion id) so that a partition keeps its
 * id. Commit has the tables write themselves. The tables work through devices that belong to
 * portions kept in headLayer_ and deployed_, so those portions must outlive them.
 */
#include "fdisk/ver2/applept/ps_apple_driver.h"

#include <limits>
#include <optional>
#include <string>

#include "fdisk/ver2/applept/driver_keys.h"
#include "fdisk/ver2/driver_visitor.h"
#include "fdisk/ver2/keys.h"
#include "fdisk/ver2/location_visitor.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/profile.h"
#include "fdisk/ver2/raw_location_visitor.h"

namespace Fdisk {

namespace {

// A tag tells apart errors that share a code: a failed delete and a failed change both carry
// kNoEntry, but each has its own tag.
constexpr uint64_t kTagCreateNoTable = 0x6170706C44000001ull;
constexpr uint64_t kTagDeleteNoPortion = 0x6170706C44000002ull;
constexpr uint64_t kTagChangeNoPortion = 0x6170706C44000003ull;
constexpr uint64_t kTagAttributesTooLarge = 0x6170706C44000005ull;
constexpr uint64_t kTagDeployNoDevice = 0x6170706C44000006ull;

constexpr const char* kSource = "fdisk/ver2/applept/ps_apple_driver";

// Reads an Apple location's first block, length and disk id (all zero until visited).
class ApplePTLocationVisitor : public LocationVisitor {
public:
    using LocationVisitor::Visit;
    void Visit(ApplePTLocation& location) override {
        // Zero is a possible value for a disk id, so callers must ask IsFound before they use the
        // numbers. For a location of another kind this overload does not run and found_ stays
        // false.
        found_ = true;
        first_ = location.GetStart();
        length_ = location.GetSize();
        diskId_ = location.GetDiskId();
    }
    bool IsFound() const { return found_; }
    uint64_t GetFirst() const { return first_; }
    uint64_t GetLength() const { return length_; }
    uint32_t GetDiskId() const { return diskId_; }

private:
    bool found_ = false;
    uint64_t first_ = 0;
    uint64_t length_ = 0;
    uint32_t diskId_ = 0;
};

// Gives an Apple location a new first block and length; its view moves with it.
class ChangeLocationVisitor : public LocationVisitor {
public:
    ChangeLocationVisitor(uint64_t first, uint64_t length) : first_(first), length_(length) {}
    using LocationVisitor::Visit;
    void Visit(ApplePTLocation& location) override {
        location.SetStart(first_);
        location.SetSize(length_);
    }

private:
    uint64_t first_;
    uint64_t length_;
};

// Gives an Apple location a new type name.
class ChangeTypeVisitor : public LocationVisitor {
public:
    explicit ChangeTypeVisitor(const ApplePT::ApplePartitionType& type) : type_(type) {}
    using LocationVisitor::Visit;
    void Visit(ApplePTLocation& location) override { location.SetTypeName(type_); }

private:
    ApplePT::ApplePartitionType type_;
};

// Gives the disk of a raw location, and nullopt for a location of another kind. Comparing the
// result with a disk id is therefore false for such a portion, even when that id is 0.
std::optional<uint32_t> RawDiskOf(const PSPortion& portion) {
    GetRawLocationVisitor raw;
    portion.GetLocation().Accept(raw);
    if (raw.IsFound())
        return raw.GetDiskId();
    return std::nullopt;
}

// A map whose block 0 is there but whose block size, entries, count or extents are not sound.
bool IsDamagedMap(const Error& error) {
    // kNoBlock0 is left out because it means that the disk has no Apple map at all, which is no
    // damage.
    switch (error.GetCode()) {
        case ApplePT::Codes::kMapFull:
        case ApplePT::Codes::kBadBlockSize:
        case ApplePT::Codes::kNoEntrySignature:
        case ApplePT::Codes::kOverlap:
            return true;
        default:
            return false;
    }
}

uint32_t StatusOf(unsigned long value) {
    // Checked before the cast, which would drop the high bits: 0x100000000 would become status 0.
    // Where unsigned long has 32 bits the test cannot be true.
    if (value > std::numeric_limits<uint32_t>::max())
        throw ApplePT::Error(kTagAttributesTooLarge, ApplePT::Codes::kTooLarge,
                             "\"Attributes\" does not fit the map's 32-bit status field");
    return static_cast<uint32_t>(value);
}

}  // namespace

// What FindTarget found for a request. portion and table refer into portions_ and tables_, so they
// end when the element is erased or replaced, and Rebuild replaces the portions. first and length
// are copies and keep the values from before an edit.
struct PSAppleDriver::Target {
    PSPortion& portion;
    ApplePT::ApplePartitionsBase& table;
    uint32_t diskId;
    uint64_t first;
    uint64_t length;
};

// Keeps a copy of the portion under its id, together with the numbers 0 to entryCount - 1: a count
// of 3 gives 0, 1, 2. Adding the same id again replaces both the copy and the list.
PSPortion& PSAppleDriver::AppleStoreLocation::Add(const PSPortion& whole, uint64_t entryCount) {
    PSPortion& kept = portions_.insert_or_assign(whole.GetId(), whole).first->second;
    std::vector<uint64_t>& sectors = context_[whole.GetId()];
    sectors.clear();
    for (uint64_t i = 0; i < entryCount; ++i)
        sectors.push_back(i);
    return kept;
}

PSAppleDriver::PSAppleDriver() : stored_(std::make_unique<AppleStoreLocation>()) {}

PSAppleDriver::~PSAppleDriver() {
    Reset();
}

void PSAppleDriver::Accept(PSDriverVisitor& visitor) {
    visitor.Visit(*this);
}

void PSAppleDriver::Reset() {
    // The maps work over the views of the kept portions: they go first.
    tables_.clear();
    portions_.clear();
    startIndex_.clear();
    deployed_.clear();
    stored_ = std::make_unique<AppleStoreLocation>();
    ClearDiskErrors();
}

Error PSAppleDriver::ProcessDisks(const PortionMap&, const PortionMap& headLayer) {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "ProcessDisks");
    // Must come before headLayer_ is assigned: the old tables still work over the views of the old
    // layer's portions.
    Reset();
    headLayer_ = headLayer;
    for (const auto& [id, portion] : headLayer_) {
        const std::optional<uint32_t> diskId = RawDiskOf(portion);
        // A portion that is not a raw disk, or whose disk already has a table, is passed on
        // unchanged.
        if (!diskId || tables_.count(*diskId) != 0) {
            portions_.emplace(id, portion);
            continue;
        }
        // The map reads through the view of the kept layer's portion, which lives as long as
        // the map.
        auto table = std::make_unique<ApplePT::ApplePartitionsSafe>(portion.GetDisk());
        Error loaded;
        try {
            loaded = table->Load();
        } catch (const Common::Error& error) {
            loaded = error;  // a device that throws instead of answering
        }
        if (loaded) {
            // Not an Apple disk. A map that is there but damaged is named, so that nothing
            // writes over it on the strength of a layer that does not show it.
            if (IsDamagedMap(loaded))
                SetDiskError(*diskId, loaded);
            portions_.emplace(id, portion);
            continue;
        }
        (void)stored_->Add(portion, table->GetEntryCount());
        tables_.emplace(*diskId, std::move(table));
    }
    return Rebuild();
}

// Builds the new portions and the new index aside and swaps them in at the end, because the old
// ones are needed to look up which ids to keep. It reads the tables as they are, so an edit must
// have reached its table, and startIndex_ where a partition moved, before this runs.
Error PSAppleDriver::Rebuild() {
    PortionMap fresh;
    std::map<uint32_t, std::map<uint64_t, uint32_t>> index;
    for (const auto& [diskId, table] : tables_) {
        // For a disk without an index yet this adds an empty one, so none of its entries finds an
        // old portion.
        const std::map<uint64_t, uint32_t>& old = startIndex_[diskId];
        for (const ApplePT::MapEntry& entry : table->GetLayout()) {
            const uint64_t first = entry.GetFirst();
            const bool empty = ApplePT::IsFree(entry);
            const auto known = old.find(first);
            const auto reused =
                known != old.end() ? portions_.find(known->second) : portions_.end();
            // Only a used partition that was also used before keeps its portion and id. Free space
            // gets a new portion at every rebuild, and a partition made where free space began
            // does not take over the id of that free space.
            if (!empty && reused != portions_.end() && !reused->second.IsEmpty()) {
                fresh.emplace(reused->first, reused->second);
                index[diskId][first] = reused->first;
                continue;
            }
            PSPortion portion(
                GetId(),
                std::make_unique<ApplePTLocation>(diskId, first, entry.GetLength(), entry.GetType(),
                                                  &table->GetDevice()),
                empty, kViewFull);
            const uint32_t id = portion.GetId();
            fresh.emplace(id, std::move(portion));
            index[diskId][first] = id;
        }
    }
    // Portions of other drivers are carried over. An Apple portion that no entry claimed above is
    // dropped here, which is how the portions of a removed or replaced map go away.
    for (const auto& [id, portion] : portions_) {
        if (portion.GetDriverId() != GetId())
            fresh.emplace(id, portion);
    }
    portions_.swap(fresh);
    // The index now covers the disks in tables_ and no others.
    startIndex_.swap(index);
    return Error();
}

Error PSAppleDriver::Deploy(PSDriverFactory&, const PortionMap&, const PortionMap& portions,
                            const NamedVars::VarContainer&) {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "Deploy");
    for (const auto& [id, portion] : portions) {
        const std::optional<uint32_t> diskId = RawDiskOf(portion);
        if (!diskId)
            return Error(kTagDeployNoDevice, Codes::kNoDisk);
        // The table works over the view of this kept copy, not over the caller's portion, so the
        // device stays with the driver after the call.
        PSPortion& kept = deployed_.insert_or_assign(id, portion).first->second;
        auto table = std::make_unique<ApplePT::ApplePartitionsSafe>(kept.GetDisk());
        const Error created = table->Create();
        if (created)
            return created;
        tables_[*diskId] = std::move(table);
        // Without this an entry of the new map that starts at the same block as an old one would
        // be given the old partition's portion, with its old type and length.
        startIndex_.erase(*diskId);
        // The disk shows only its new map.
        std::erase_if(portions_,
                      [&](const auto& item) { return RawDiskOf(item.second) == diskId; });
    }
    (void)Rebuild();
    return Error();
}

Error PSAppleDriver::Remove(PSDriverFactory&, const PortionMap&, const PortionMap& portions,
                            const NamedVars::VarContainer&) {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "Remove");
    for (const auto& [id, portion] : portions) {
        // Either the whole disk or one of its Apple portions may be named; both lead to the
        // removal of the entire map. A portion of neither kind is passed over.
        std::optional<uint32_t> diskId = RawDiskOf(portion);
        if (!diskId) {
            ApplePTLocationVisitor apple;
            portion.GetLocation().Accept(apple);
            if (apple.IsFound())
                diskId = apple.GetDiskId();
        }
        if (diskId)
            RemoveMap(*diskId);
    }
    return Rebuild();
}

Error PSAppleDriver::Remove(PSDriverFactory&, const DiskMap& disks, const PortionMap&,
                            const NamedVars::VarContainer&) {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "Remove");
    for (const auto& [diskId, disk] : disks)
        RemoveMap(diskId);
    return Rebuild();
}

// Puts a remover in the place of the disk's table and shows the whole disk again instead of its
// partitions. Callers run Rebuild afterwards. A disk without a table, or one whose table is
// already a remover, is left as it is, so naming several portions of one disk does the work once.
void PSAppleDriver::RemoveMap(uint32_t diskId) {
    const auto table = tables_.find(diskId);
    if (table == tables_.end() ||
        dynamic_cast<const ApplePT::ApplePartitionsRemover*>(table->second.get()) != nullptr)
        return;
    // The device is fetched from the old table before the assignment destroys that table. The
    // remover goes on with the same device.
    table->second = std::make_unique<ApplePT::ApplePartitionsRemover>(table->second->GetDevice());
    startIndex_.erase(diskId);
    std::erase_if(portions_, [&](const auto& item) {
        // Portions of other drivers stay, whichever disk they lie on.
        if (item.second.GetDriverId() != GetId())
            return false;
        ApplePTLocationVisitor apple;
        item.second.GetLocation().Accept(apple);
        return apple.IsFound() && apple.GetDiskId() == diskId;
    });
    // The whole disk the map lay on, as the layer below gave it or as Deploy kept it.
    for (const PortionMap* whole : {&headLayer_, &deployed_}) {
        for (const auto& [id, portion] : *whole) {
            // The first match ends the search, so a portion of headLayer_ is taken before one that
            // Deploy kept.
            if (RawDiskOf(portion) == diskId) {
                portions_.emplace(id, portion);
                return;
            }
        }
    }
}

// Resolves "PortionID" to the portion, its table and its present extent, or throws kNoEntry with
// the caller's tag. The callers turn the throw into a returned error.
PSAppleDriver::Target PSAppleDriver::FindTarget(const NamedVars::VarContainer& vars, uint64_t tag) {
    const unsigned long id = vars.GetRequired(Keys::PortionID);
    // The range test guards the cast: 4294967297 would otherwise become id 1 and hit another
    // portion.
    const auto it = id <= std::numeric_limits<uint32_t>::max()
                        ? portions_.find(static_cast<uint32_t>(id))
                        : portions_.end();
    ApplePTLocationVisitor where;
    // portions_ also holds portions of other drivers. For those the visitor is not sent, and the
    // request ends in kNoEntry below.
    if (it != portions_.end() && it->second.GetDriverId() == GetId())
        it->second.GetLocation().Accept(where);
    const auto table = where.IsFound() ? tables_.find(where.GetDiskId()) : tables_.end();
    if (table == tables_.end())
        throw ApplePT::Error(tag, ApplePT::Codes::kNoEntry);
    return {it->second, *table->second, where.GetDiskId(), where.GetFirst(), where.GetLength()};
}

CreateResult PSAppleDriver::CreatePortion(const NamedVars::VarContainer& vars) {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "CreatePortion");
    try {
        const ApplePT::ApplePartitionType type = vars.GetRequired(ApplePT::Keys::PartitionType);
        const uint64_t size = vars.GetRequired(ApplePT::Keys::Size);
        const uint64_t start = vars.GetRequired(ApplePT::Keys::Start);
        const std::string name = vars.GetRequired(ApplePT::Keys::FriendlyName);
        const uint32_t status = StatusOf(vars.GetRequired(ApplePT::Keys::Attributes));
        const unsigned long diskId = vars.GetRequired(Keys::DiskID);
        const auto table = diskId <= std::numeric_limits<uint32_t>::max()
                               ? tables_.find(static_cast<uint32_t>(diskId))
                               : tables_.end();
        if (table == tables_.end())
            throw ApplePT::Error(kTagCreateNoTable, ApplePT::Codes::kNoDiskTable);
        // The map may refuse the entry by throwing. Nothing else has been touched by then, so
        // portions_ and startIndex_ still agree with the table.
        table->second->AddEntry(ApplePT::MakeEntry(start, size, status, type, name));
        PSPortion portion(GetId(),
                          std::make_unique<ApplePTLocation>(table->first, start, size, type,
                                                            &table->second->GetDevice()),
                          false, kViewFull);
        const uint32_t portionId = portion.GetId();
        portions_.emplace(portionId, std::move(portion));
        // Rebuild finds the new portion through this record and keeps it. Without it Rebuild would
        // make another portion for the entry, and the id returned below would name nothing.
        startIndex_[table->first][start] = portionId;
        (void)Rebuild();
        return {Error(), portionId};
    } catch (const Fdisk::Error& error) {
        // A failed creation gives id 0 beside the error.
        return {error, 0};
    }
}

Error PSAppleDriver::DeletePortion(const NamedVars::VarContainer& vars) {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "DeletePortion");
    try {
        const Target target = FindTarget(vars, kTagDeleteNoPortion);
        target.table.DeleteEntry(target.first);
        // The table has already let the entry go, so the records follow; Rebuild then shows the
        // free space. target.portion is gone after the erase on the next line.
        startIndex_[target.diskId].erase(target.first);
        portions_.erase(target.portion.GetId());
        return Rebuild();
    } catch (const Fdisk::Error& error) {
        return error;
    }
}

Error PSAppleDriver::ChangePortion(const NamedVars::VarContainer& vars) {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "ChangePortion");
    try {
        const Target target = FindTarget(vars, kTagChangeNoPortion);
        // A value the request leaves out keeps its present setting, so a request without "Start"
        // and "Size" moves nothing.
        const uint64_t start = vars.GetDefault(ApplePT::Keys::Start, target.first);
        const uint64_t size = vars.GetDefault(ApplePT::Keys::Size, target.length);
        // Every step works on a copy, which takes the map's place only when all succeeded.
        std::unique_ptr<ApplePT::ApplePartitionsBase> edited = target.table.Clone();
        // A change of the size alone also counts as a move.
        const bool moved = start != target.first || size != target.length;
        if (moved)
            edited->Move(target.first, start, size);
        std::optional<ApplePT::ApplePartitionType> type;
        if (vars.Has(ApplePT::Keys::PartitionType)) {
            type = vars.Get(ApplePT::Keys::PartitionType);
            // The entry is found by its first block, and the move has already happened. With a
            // partition moved from 2048 to 4096, this step and the ones below must ask for 4096.
            edited->SetType(start, *type);
        }
        if (vars.Has(ApplePT::Keys::Attributes))
            edited->SetStatus(start, StatusOf(vars.Get(ApplePT::Keys::Attributes)));
        if (vars.Has(ApplePT::Keys::NumberInOrder))
            edited->SetNumber(start, vars.Get(ApplePT::Keys::NumberInOrder));
        if (vars.Has(ApplePT::Keys::FriendlyName))
            edited->SetName(start, vars.Get(ApplePT::Keys::FriendlyName));
        // The old map is destroyed here, so target.table must not be used from this line on. An
        // error thrown by a step above leaves before this, with the driver's map and portions
        // unchanged.
        tables_.at(target.diskId) = std::move(edited);
        if (moved) {
            ChangeLocationVisitor change(start, size);
            target.portion.GetLocation().Accept(change);
            // The old key goes first and the new one is set after it. When only the size changed,
            // both are the same block, and the reverse order would delete the record just made, so
            // that the partition would lose its id.
            startIndex_[target.diskId].erase(target.first);
            startIndex_[target.diskId][start] = target.portion.GetId();
        }
        if (type) {
            ChangeTypeVisitor retype(*type);
            // Rebuild reuses the portion as it stands and does not read the type from the map
            // again, so the new type has to be set on its location too.
            target.portion.GetLocation().Accept(retype);
        }
        return Rebuild();
    } catch (const Fdisk::Error& error) {
        return error;
    }
}

Error PSAppleDriver::Commit() {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "Commit");
    for (const auto& [diskId, table] : tables_)
        table->Write();
    // An erased map is gone from its disk. Its device is the view of a kept whole-disk portion,
    // which stays with the driver.
    std::erase_if(tables_, [](const auto& item) {
        // Removers are dropped only after the writing loop, since one dropped earlier would never
        // do its erasing. Other tables stay and can be edited further.
        return dynamic_cast<const ApplePT::ApplePartitionsRemover*>(item.second.get()) != nullptr;
    });
    return Error();
}

// One changed table is enough for true; with no tables the answer is false.
bool PSAppleDriver::IsModified() const {
    for (const auto& [diskId, table] : tables_) {
        if (table->IsModified())
            return true;
    }
    return false;
}

}  // namespace Fdisk
