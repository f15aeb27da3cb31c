// The dynamic-disk driver: reading the databases, the output layer, the stored location, Deploy,
// Remove and Clone. The volume requests are in ps_ldm_requests.cpp.
#include "fdisk/ver2/ldm/ps_ldm_driver.h"

#include <algorithm>
#include <cstring>

#include "fdisk/ver2/contiguous_disk.h"
#include "fdisk/ver2/disk_missing.h"
#include "fdisk/ver2/dm/ldm_simple_disk.h"
#include "fdisk/ver2/driver_visitor.h"
#include "fdisk/ver2/keys.h"
#include "fdisk/ver2/ldm/driver_keys.h"
#include "fdisk/ver2/ldm/error.h"
#include "fdisk/ver2/ldm/ldm_context.h"
#include "fdisk/ver2/ldm/ldm_create.h"
#include "fdisk/ver2/ldm/ldm_import.h"
#include "fdisk/ver2/ldm/ldm_init.h"
#include "fdisk/ver2/ldm/ldm_layout.h"
#include "fdisk/ver2/ldm/ldm_log.h"
#include "fdisk/ver2/ldm/ldm_lower_layer_visitor.h"
#include "fdisk/ver2/ldm/ldm_operations.h"
#include "fdisk/ver2/ldm/ldm_store.h"
#include "fdisk/ver2/ldm/ldm_volume_extents.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/lookups.h"
#include "fdisk/ver2/profile.h"
#include "fdisk/ver2/scheme_constants.h"

namespace Fdisk {

namespace {

// Each tag is raised at one place in this driver, so a tag in a report leads straight to the check
// that failed; a new error needs a value of its own.
constexpr uint64_t kTagUnreadable = 0x4C444D4472760001ull;
constexpr uint64_t kTagCorrupt = 0x4C444D4472760002ull;
constexpr uint64_t kTagDeployNoDisk = 0x4C444D4472760003ull;
constexpr uint64_t kTagImportNoGroup = 0x4C444D4472760004ull;
constexpr uint64_t kTagRemoveNoDisk = 0x4C444D4472760005ull;

constexpr const char* kSource = "fdisk/ver2/ldm/ps_ldm_driver";

// The name of the group Deploy makes when the context holds none.
constexpr const char* kNewGroupName = "Dg0";

// Decides in PassHeadLayer whether partitions of the layer below stay visible. Corrupted,
// unreadable and stalled disks answer false here, so their MBR partitions are not shown.
bool PassesThrough(uint32_t type) {
    // A disk without a database of its own: a basic disk, or one without any table.
    return type == kLdmDiskBasic || type == kLdmDiskUninitialized;
}

// Builds the lookup key for volumeIds_ from the group's guid, the volume's guid and the record id.
// It holds only values read from the record and its group, not addresses, so a volume read again
// gives the same key and gets its former portion id back.
std::string VolumeKey(const LdmDiskGroup& group, const LdmRecord& record) {
    std::string key = group.groupGuid;
    key.push_back('/');
    key.append(reinterpret_cast<const char*>(record.volume.guid.data()), record.volume.guid.size());
    key.append(std::to_string(record.id));
    return key;
}

// A partition of type 0x42: the disk claims to be dynamic. (A GPT disk with an LDM metadata
// partition that holds no database is a basic disk with partitions of the LDM types.)
bool HasLdmPartition(const PortionMap& layer, uint32_t diskId) {
    // Only the MBR type byte counts here. Process uses the answer to tell a plain basic disk from
    // one that claims to be dynamic although its database was not found.
    for (const auto& [id, portion] : layer) {
        if (portion.IsEmpty())
            continue;
        LdmLowerLayerVisitor visitor(portion);
        if (visitor.mbr && visitor.mbrLocation->GetDiskId() == diskId &&
            visitor.mbrLocation->GetType() == 0x42)
            return true;
    }
    return false;
}

// Collects the disks under every LDM location among the portions. Free space made by AddFreeSpaces
// is an LDM location too, so a disk counts even when only its free space is given. A volume that
// spans disks 1 and 2 yields both ids.
std::set<uint32_t> LdmExtentDisks(const PortionMap& portions) {
    std::set<uint32_t> ids;
    for (const auto& [id, portion] : portions) {
        LdmLowerLayerVisitor visitor(portion);
        if (!visitor.ldm)
            continue;
        for (const auto& [key, extent] : visitor.ldmLocation->GetExtents())
            ids.insert(extent.GetDiskId());
    }
    return ids;
}

}  // namespace

PSLdmDriver::PSLdmDriver() : context_(std::make_unique<LdmContext>()) {}

PSLdmDriver::~PSLdmDriver() {
    // The location goes first because it was built from storedPortions_ and storedSectors_, and
    // the context goes last because the portions were built from its groups and records.
    storedLocation_.reset();
    portions_.clear();
    storedPortions_.clear();
    context_.reset();
}

void PSLdmDriver::Accept(PSDriverVisitor& visitor) {
    visitor.Visit(*this);
}

// Copies the context and the maps, then moves the missing disks over to placeholders owned by the
// copy. pendingStores_ points at groups of this driver's context and does not go along, so Commit
// on the copy writes nothing until the copy has had a Remove of its own.
std::unique_ptr<PSDriver> PSLdmDriver::Clone() const {
    auto copy = std::make_unique<PSLdmDriver>();
    copy->context_ = context_->Clone();
    copy->portions_ = portions_;
    copy->headLayer_ = headLayer_;
    copy->rawLayer_ = rawLayer_;
    copy->storedPortions_ = storedPortions_;
    copy->storedSectors_ = storedSectors_;
    // Taking volumeIds_ and missingGuids_ along lets the copy give the same ids to the same
    // volumes and missing members when it reads the disks again.
    copy->volumeIds_ = volumeIds_;
    copy->missingGuids_ = missingGuids_;
    copy->clean_ = clean_;
    copy->computerId_ = computerId_;
    copy->stageId_ = stageId_;
    // The copy's missing members get placeholders of its own, so that it does not depend on
    // this driver living.
    for (const auto& [id, disk] : GetDisks()) {
        // The placeholder takes the same id as the original, since the lookup by id further down
        // and the copied extents both refer to missing disks by that id.
        auto placeholder = std::make_unique<DiskMissing>();
        placeholder->SetId(id);
        copy->GetOwnDisks()[id] = placeholder.get();
        copy->placeholders_[id] = std::move(placeholder);
    }
    for (const auto& disk : copy->context_->disks) {
        if (disk->type != kLdmDiskMissing || disk->disk == nullptr)
            continue;
        const auto found = copy->placeholders_.find(disk->disk->GetId());
        // A missing disk whose id has no placeholder in the copy gets a null pointer rather than
        // one into this driver.
        disk->disk = found != copy->placeholders_.end() ? found->second.get() : nullptr;
    }
    return copy;
}

// For callers that already hold the disk objects. Errors of the previous reading are dropped
// first, because Process only adds to them.
Error PSLdmDriver::ProcessDisks(const DiskMap& disks, const PortionMap& headLayer) {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "ProcessDisks");
    ClearDiskErrors();
    return Process(disks, headLayer);
}

// Shared by both ProcessDisks overloads: it throws away the old context, reads the databases again
// and rebuilds portions_. It leaves existing disk errors alone, because its caller may have
// recorded some just before. The answer is always an empty error; failures are found per disk.
Error PSLdmDriver::Process(const DiskMap& disks, const PortionMap& headLayer) {
    // This must come before the context is reset: the set holds raw pointers to groups of the
    // context, and a later Commit has to start from groups of the new reading. Removals that were
    // not committed are forgotten here.
    pendingStores_.clear();
    context_->Reset();
    context_->headLayer = headLayer;
    headLayer_ = headLayer;
    (void)LdmInit(disks, headLayer, context_.get());
    // A disk whose database could not be read is marked, so that nothing is written there on the
    // strength of a picture that lacks it; the other disks go on.
    for (const auto& disk : context_->disks) {
        // Missing members have no sectors that could fail to read, and an entry without a disk
        // object has nothing to attach an error to.
        if (disk->disk == nullptr || disk->type == kLdmDiskMissing)
            continue;
        if (disk->type == kLdmDiskUnknown)
            SetDiskError(disk->GetDiskId(), Error(kTagUnreadable, Ldm::Codes::kSectorIo,
                                                  "the disk's partition data cannot be read"));
        else if (disk->type == kLdmDiskCorrupted ||
                 (disk->type == kLdmDiskBasic && HasLdmPartition(headLayer, disk->GetDiskId())))
            SetDiskError(disk->GetDiskId(), Error(kTagCorrupt, Ldm::Codes::kDatabaseCorrupt,
                                                  "the disk's LDM database cannot be read"));
    }
    // Placeholders have to exist before the portions are built, because AddVolumePortion looks up
    // the disk of a missing extent by its id in GetDisks().
    AddMissingDisks();
    BuildPortions();
    return Error();
}

// Finds the disks from the raw portions, opens them through GetDisk and reads them. A disk that
// cannot be opened gets its own error and is left out of the map, while the others are still read.
Error PSLdmDriver::ProcessDisks(const PortionMap& rawLayer, const PortionMap& headLayer) {
    LdmLog("LDM: New ProcessDisks(rawLayer, headLayer)");
    // The ids are needed before the first GetDisk call below, and later calls such as
    // FindModelDisk reuse them.
    computerId_ = static_cast<uint32_t>(GetVars().Get(Keys::ComputerID));
    stageId_ = static_cast<uint32_t>(GetVars().Get(Keys::StageID));
    rawLayer_ = rawLayer;
    // The errors are cleared before the loop because the loop itself records some. That is also
    // why Process is called directly below: the other overload would clear them again.
    ClearDiskErrors();
    // Disks on which a volume of the layer below already lies were read by an earlier pass.
    const std::set<uint32_t> members = LdmExtentDisks(headLayer);
    DiskMap disks;
    for (const auto& [id, portion] : rawLayer) {
        LdmLowerLayerVisitor visitor(portion);
        if (!visitor.raw)
            continue;
        LdmLog("ProcessDisks: One more disk to check");
        const uint32_t diskId = visitor.rawLocation->GetDiskId();
        if (members.count(diskId) != 0)
            continue;
        try {
            disks[diskId] = &GetDisk(stageId_, computerId_, diskId);
        } catch (const Fdisk::Error& error) {
            SetDiskError(diskId, error);
        }
    }
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "ProcessDisks");
    // Process keeps each disk's failure with SetDiskError and answers no error of its own
    (void)Process(disks, headLayer);
    return Error();
}

// A refresh is a full new reading. Volumes and missing members keep their ids across it through
// volumeIds_ and missingGuids_.
Error PSLdmDriver::Refresh(const PortionMap& rawLayer, const PortionMap& headLayer) {
    return ProcessDisks(rawLayer, headLayer);
}

// Takes a new lower layer without reading the disks again: the databases in the context stay as
// they are and only portions_ is rebuilt over them.
Error PSLdmDriver::SetDisks(const PortionMap& headLayer) {
    context_->headLayer = headLayer;
    headLayer_ = headLayer;
    BuildPortions();
    return Error();
}

void PSLdmDriver::AddMissingDisks() {
    GetOwnDisks().clear();
    for (const auto& disk : context_->disks) {
        if (disk->type != kLdmDiskMissing)
            continue;
        // A member missing again keeps its placeholder (and so its id) from the last reading.
        DiskMissing* placeholder = nullptr;
        // Matching goes by disk guid, since the ownId of a fresh reading may differ from the one
        // the placeholder was first made with.
        for (const auto& [id, made] : placeholders_) {
            const auto guid = missingGuids_.find(id);
            if (guid != missingGuids_.end() && guid->second == disk->diskGuid)
                placeholder = made.get();
        }
        if (placeholder == nullptr) {
            auto made = std::make_unique<DiskMissing>();
            made->SetId(disk->ownId);
            placeholder = made.get();
            missingGuids_[disk->ownId] = disk->diskGuid;
            placeholders_[disk->ownId] = std::move(made);
        }
        // With a reused placeholder this replaces the new ownId by the old one. If the member was
        // first seen as 70 and is now read as 85, it goes back to 70, the id under which it is
        // entered in GetOwnDisks().
        disk->ownId = placeholder->GetId();
        disk->disk = placeholder;
        GetOwnDisks()[placeholder->GetId()] = placeholder;
    }
}

// Turns the exception of GetDisk into a null pointer, so that one disk that cannot be opened does
// not stop the building of the other portions.
Disk* PSLdmDriver::FindModelDisk(uint32_t diskId) {
    try {
        return &GetDisk(stageId_, computerId_, diskId);
    } catch (const Fdisk::Error&) {
        return nullptr;
    }
}

// Keeps a volume's portion id stable. A handle already set on the record wins; otherwise the id
// known under the volume's key is used, and only an unknown volume gets a new one. Zero means no
// id yet. After a new reading, a record with handle 0 whose key was stored with id 40 gets 40
// again.
uint32_t PSLdmDriver::PortionIdOf(const LdmDiskGroup& group, LdmRecord& record) {
    if (record.handle != 0)
        return static_cast<uint32_t>(record.handle);
    const std::string key = VolumeKey(group, record);
    const auto known = volumeIds_.find(key);
    const uint32_t id = known != volumeIds_.end() ? known->second : IdObject::NewId();
    volumeIds_[key] = id;
    record.handle = id;
    return id;
}

// Turns one volume into a portion: its extents, a device to read and write through, and a location
// that describes it. The handle's group and record must not be null, which BuildPortions checks
// beforehand.
void PSLdmDriver::AddVolumePortion(const LdmVolume& handle) {
    LdmDiskGroup& group = *handle.group;
    LdmRecord& record = *handle.record;
    LdmLocation::ExtentMap extents = VolumeExtents(group, record);
    const LdmVolType layout = handle.layout;
    const uint64_t stripeSize = LdmDiskGroup::StripeSize(record);
    std::shared_ptr<SimpleDisk> device;
    // A restricted simple volume is mapped as one contiguous run on one disk, so only its first
    // extent is used. Other layouts go through LdmSimpleDisk, which gets all extents with the
    // layout and stripe size.
    if (layout == LdmVolType::kSimpleRestricted) {
        if (!extents.empty()) {
            const LdmLocation::Extent& first = extents.begin()->second;
            Disk* disk = nullptr;
            // A missing member is known only by its placeholder, which is in GetDisks(); a present
            // one is opened through the model.
            if (first.GetMemberState() == LdmLocation::Extent::kMemberMissing) {
                const auto found = GetDisks().find(first.GetDiskId());
                if (found != GetDisks().end())
                    disk = found->second;
            } else {
                disk = FindModelDisk(first.GetDiskId());
            }
            // The volume is still listed without a device, so the user can see it; device stays
            // null in the location.
            if (disk == nullptr)
                LdmLog("Error create contiguous disk from missing disk");
            else
                device = std::make_shared<ContiguousDisk>(disk->GetSimpleDisk(), first.GetStart(),
                                                          first.GetLength());
        }
    } else {
        device = std::make_shared<DM::LdmSimpleDisk>(extents, layout, handle.size, stripeSize,
                                                     computerId_, stageId_, GetDisks());
    }
    auto location = std::make_unique<LdmLocation>(extents, device);
    location->SetVolumeGuid(LdmDiskGroup::VolumeGuid(record));
    location->SetDiskGroupGuid(group.GroupGuid());
    location->SetSize(handle.size);
    location->SetLayout(layout);
    const uint32_t state = handle.state;
    location->SetState(state);
    location->SetStripeSize(stripeSize);
    // A healthy volume gets the full view, one that has only lost its redundancy gets
    // pass-through, and every other state gets no I/O.
    const int32_t mode = state == kLdmVolumeHealthy            ? kViewFull
                         : state == kLdmVolumeFailedRedundancy ? kViewPassThrough
                                                               : kViewNoIo;
    PSPortion portion(GetId(), std::move(location), false, mode);
    const uint32_t id = PortionIdOf(group, record);
    // The id from PortionIdOf replaces the one the portion was constructed with, and it must be
    // the same as the map key, since portions are looked up by it.
    portion.SetId(id);
    portions_.insert_or_assign(id, portion);
}

// Makes one free-space portion for each dynamic disk, holding all its free regions as extents. A
// full disk still gets a portion, with no extents.
void PSLdmDriver::AddFreeSpaces() {
    // The key runs on across disks, so no two free extents share one: if the first disk has two
    // regions, they get 0 and 1, and the next disk starts at 2.
    uint32_t key = 0;
    for (const auto& disk : context_->disks) {
        if (disk->type != kLdmDiskDynamic)
            continue;
        LdmLocation::ExtentMap extents;
        for (const LdmRegion& region : disk->freeSpaces)
            extents.emplace(
                key++, LdmLocation::Extent(disk->GetDiskId(), region.start, region.length, 0, 0, 0,
                                           0, LdmLocation::Extent::kMemberDynamic));
        PSPortion portion(GetId(), std::make_unique<LdmLocation>(std::move(extents)), true,
                          kViewFull);
        portions_.emplace(portion.GetId(), portion);
    }
}

// Adds those portions of the lower layer that the volumes and free space do not replace. Portions
// of kinds not tested here pass unchanged.
void PSLdmDriver::PassHeadLayer() {
    // A disk that is not in the context never matches, so a partition on it is not passed on.
    const auto anyDisk = [&](uint32_t diskId, auto&& test) {
        return std::any_of(context_->disks.begin(), context_->disks.end(), [&](const auto& disk) {
            return disk->GetDiskId() == diskId && test(*disk);
        });
    };
    for (const auto& [id, portion] : headLayer_) {
        LdmLowerLayerVisitor visitor(portion);
        bool pass = true;
        if (visitor.mbr || visitor.sf || visitor.raw || visitor.applePT) {
            const uint32_t diskId = visitor.mbr   ? visitor.mbrLocation->GetDiskId()
                                    : visitor.sf  ? visitor.sfLocation->GetDiskId()
                                    : visitor.raw ? visitor.rawLocation->GetDiskId()
                                                  : visitor.applePTLocation->GetDiskId();
            // On a dynamic disk every MBR partition is held back, whatever its type, because the
            // volumes and free space stand for the whole disk.
            pass = anyDisk(diskId, [](const LdmDisk& d) { return PassesThrough(d.type); });
        } else if (visitor.gptFlag) {
            // The LDM partitions of a disk with a database give way to its volumes and free
            // space; on a disk without one they are partitions like the others.
            const Common::Guid& type = visitor.gptLocation->GetTypeGuid();
            const bool ldm = type == Gpt::kLdmMetadataType || type == Gpt::kLdmDataType;
            // A GPT partition of another type passes whatever state its disk is in, as long as the
            // disk is in the context. On a dynamic GPT disk an EFI system partition therefore
            // stays visible while the LDM data partition does not.
            pass = anyDisk(visitor.gptLocation->GetDiskId(),
                           [&](const LdmDisk& d) { return !ldm || PassesThrough(d.type); });
        }
        // emplace does not overwrite, so a volume already entered under the same id wins over the
        // lower portion.
        if (pass)
            portions_.emplace(id, portion);
    }
}

// Rebuilds portions_ entirely from the context and headLayer_, without reading a disk. Whatever
// changes the context has to call it afterwards, as Deploy and Remove do at their end. The volumes
// go in first, so that they take precedence in PassHeadLayer.
void PSLdmDriver::BuildPortions() {
    portions_.clear();
    for (const auto& handle : context_->volumes) {
        if (handle->group == nullptr || handle->record == nullptr)
            continue;
        // The members' states may have changed since the handle was made.
        handle->Refresh();
        AddVolumePortion(*handle);
    }
    AddFreeSpaces();
    PassHeadLayer();
}

// Describes where the databases themselves lie: the raw portions of dynamic and stalled disks with
// their metadata sectors. The driver owns the result, and each call replaces it, so a pointer from
// an earlier call must not be kept.
const PSDriver::Location* PSLdmDriver::GetLocation() const {
    storedPortions_.clear();
    storedSectors_.clear();
    for (const auto& [id, portion] : rawLayer_) {
        LdmLowerLayerVisitor visitor(portion);
        if (!visitor.raw)
            continue;
        for (const auto& disk : context_->disks) {
            if (disk->GetDiskId() != visitor.rawLocation->GetDiskId() ||
                (disk->type != kLdmDiskDynamic && disk->type != kLdmDiskStalled))
                continue;
            storedPortions_.insert_or_assign(id, portion);
            storedSectors_[id] = disk->MetadataSectors();
        }
    }
    storedLocation_ = std::make_unique<LdmDriverLocation>(storedPortions_, storedSectors_);
    return storedLocation_.get();
}

// The ids are new on every call and cannot be compared between calls. The returned reference is to
// a member that the next call refills.
const std::map<uint32_t, std::set<uint32_t>>& PSLdmDriver::GetDiskGroups() {
    diskGroups_.clear();
    for (std::set<uint32_t>& members : GetDiskGroupMembers())
        diskGroups_.emplace(IdObject::NewId(), std::move(members));
    return diskGroups_;
}

// There is one set per group, in the order of the context. Missing members are left out, so a
// group whose disks are all missing gives an empty set.
std::vector<std::set<uint32_t>> PSLdmDriver::GetDiskGroupMembers() const {
    std::vector<std::set<uint32_t>> groups;
    for (const auto& group : context_->groups) {
        std::set<uint32_t> members;
        for (const LdmDisk* disk : group->members) {
            if (disk->type != kLdmDiskMissing)
                members.insert(disk->GetDiskId());
        }
        groups.push_back(std::move(members));
    }
    return groups;
}

// Unlike ProcessDisks, this lets an exception from GetDisk through, so Deploy and Remove stop
// before they change anything if a disk cannot be opened.
DiskMap PSLdmDriver::DisksOfRawLayer(const PortionMap& rawLayer, bool log) {
    DiskMap disks;
    for (const auto& [id, portion] : rawLayer) {
        LdmLowerLayerVisitor visitor(portion);
        if (!visitor.raw)
            continue;
        if (log)
            LdmLog("ProcessDisks: One more disk to check");
        const uint32_t diskId = visitor.rawLocation->GetDiskId();
        disks[diskId] = &GetDisk(stageId_, computerId_, diskId);
    }
    return disks;
}

// Makes disks dynamic or, with ImportForeign, moves disks of another group into the chosen one.
// Failures are thrown rather than returned. Each disk is stored before the next is begun, so those
// handled before a failure are already written.
Error PSLdmDriver::Deploy(PSDriverFactory& factory, const DiskMap& disks,
                          const PortionMap& portions, const NamedVars::VarContainer& vars) {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "Deploy");
    clean_ = false;
    const bool import = vars.GetDefault(Ldm::Keys::ImportForeign, false);
    std::set<uint32_t> ids;
    if (import) {
        // An import is given the volumes of the foreign group, so the disks come from their
        // extents. A conversion is given ordinary partitions, so the disks come from their MBR or
        // GPT locations.
        ids = LdmExtentDisks(portions);
    } else {
        for (const auto& [id, portion] : portions) {
            LdmLowerLayerVisitor visitor(portion);
            if (visitor.mbr)
                ids.insert(visitor.mbrLocation->GetDiskId());
            else if (visitor.gptFlag)
                ids.insert(visitor.gptLocation->GetDiskId());
        }
    }
    const Common::Guid guid = vars.Get(Ldm::Keys::GroupGuid);
    // The group is chosen in three steps: the one with the requested guid, else the first in the
    // context, else a new one.
    LdmDiskGroup* group = context_->FindGroupByGuid(guid);
    if (group == nullptr) {
        LdmLog("Deploy:: Disk Group not found");
        if (!context_->groups.empty()) {
            LdmLog("Deploy:: Use Default Disk Group");
            group = context_->groups.front().get();
        } else {
            // The first dynamic disk of the computer: a group of its own.
            LdmLog("Deploy:: Create New Disk Group");
            group = &context_->AddGroup(std::make_unique<LdmDiskGroup>(*context_, kNewGroupName));
        }
    }
    for (uint32_t diskId : ids) {
        for (const auto& [key, disk] : disks) {
            if (disk == nullptr || disk->GetId() != diskId)
                continue;
            LdmDisk* ldm = context_->FindDiskById(diskId);
            if (ldm == nullptr)
                throw Error(kTagDeployNoDisk, Codes::kNoDisk, "the disk was not read");
            if (!import) {
                if (Error made = CreateDatabase(*group, *ldm, factory, true))
                    throw made;
                if (Error stored = StoreGroup(*group))
                    throw stored;
                continue;
            }
            // The former group has to be kept before the import, since afterwards the disk belongs
            // to the target group. Both groups have changed by then, so both are stored.
            LdmDiskGroup* former = ldm->group;
            if (former == nullptr)
                throw Error(kTagImportNoGroup, Codes::kNoDisk, "the disk is in no group");
            if (Error imported = ImportForeignDisks(*group, *former, {ldm}))
                throw imported;
            if (Error stored = StoreGroup(*former))
                throw stored;
            if (Error stored = StoreGroup(*group))
                throw stored;
        }
    }
    BuildPortions();
    return Error();
}

Error PSLdmDriver::Deploy(PSDriverFactory& factory, const PortionMap& rawLayer,
                          const PortionMap& portions, const NamedVars::VarContainer& vars) {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "Deploy");
    return Deploy(factory, DisksOfRawLayer(rawLayer, false), portions, vars);
}

// The disks of the given volumes whose every volume and free space of this driver is among them:
// a volume that also lies on another disk does not take that disk along.
std::set<uint32_t> PSLdmDriver::WholeDisks(const PortionMap& portions) const {
    std::set<uint32_t> whole;
    for (uint32_t diskId : LdmExtentDisks(portions)) {
        bool all = true;
        for (const auto& [id, portion] : portions_) {
            if (portions.count(id) != 0)
                continue;
            LdmLowerLayerVisitor visitor(portion);
            if (!visitor.ldm)
                continue;
            for (const auto& [key, extent] : visitor.ldmLocation->GetExtents())
                all = all && extent.GetDiskId() != diskId;
        }
        if (all)
            whole.insert(diskId);
    }
    return whole;
}

// Takes whole disks out of their groups, either by converting them to basic or, with
// RemoveCleanup, by deleting their records from the group. Failures are thrown. The set of disks
// is fixed before the loop, from portions_ as last built.
Error PSLdmDriver::Remove(PSDriverFactory& factory, const DiskMap& disks,
                          const PortionMap& portions, const NamedVars::VarContainer& vars) {
    clean_ = false;
    const bool real = vars.GetDefault(Ldm::Keys::RealOperation, false);
    const bool cleanup = vars.GetDefault(Ldm::Keys::RemoveCleanup, false);
    const std::set<uint32_t> ids = WholeDisks(portions);
    LdmLog(cleanup ? "REMOVE CLEANUP" : "CONVERT DYNAMIC DISK TO BASIC");
    for (uint32_t diskId : ids) {
        for (const auto& [key, disk] : disks) {
            if (disk == nullptr || disk->GetId() != diskId)
                continue;
            LdmDisk* ldm = context_->FindDiskById(diskId);
            if (ldm == nullptr || ldm->group == nullptr)
                throw Error(kTagRemoveNoDisk, Codes::kNoDisk, "the disk is in no group");
            LdmDiskGroup& group = *ldm->group;
            if (!cleanup) {
                if (Error converted = ConvertDiskToBasic(group, *ldm, factory))
                    throw converted;
                continue;
            }
            // The volumes are collected first and deleted in a second loop, because deleting them
            // changes the record list being walked here. A volume qualifies if any of its subdisks
            // is on this disk, even when others are elsewhere.
            std::vector<LdmRecord*> volumes;
            for (const auto& record : group.records) {
                if (record->type == kLdmVolumeRecord &&
                    LdmDiskGroup::HasSubdiskOnDisk(*record, ldm->objectId))
                    volumes.push_back(record.get());
            }
            for (LdmRecord* volume : volumes)
                DeleteVolume(group, *volume, 0);
            // The disk's own record goes only after the volumes that refer to it by objectId, and
            // the membership last.
            if (LdmRecord* record = group.FindById(ldm->objectId))
                (void)group.RemoveRecord(*record);
            group.RemoveMember(*ldm);
            // Written by Commit, once every driver's removal succeeded: a removal that fails
            // elsewhere leaves the disks as they were.
            if (real)
                pendingStores_.insert(&group);
        }
    }
    BuildPortions();
    return Error();
}

Error PSLdmDriver::Remove(PSDriverFactory& factory, const PortionMap& rawLayer,
                          const PortionMap& portions, const NamedVars::VarContainer& vars) {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "Remove");
    // GetLocation walks rawLayer_, so it has to match the layer this removal works on.
    rawLayer_ = rawLayer;
    return Remove(factory, DisksOfRawLayer(rawLayer, true), portions, vars);
}

// Writes the groups that Remove left pending. A failed group does not stop the others; the first
// error is the one returned.
Error PSLdmDriver::Commit() {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "Commit");
    std::set<LdmDiskGroup*> groups;
    // The swap empties the member before any writing, so a second Commit writes nothing, not even
    // a group that failed in the first.
    groups.swap(pendingStores_);
    Error first;
    // Walking the context's groups rather than the set gives a fixed order of writing and skips
    // any pointer that is no longer in the context, without following it.
    for (const auto& group : context_->groups) {
        if (groups.count(group.get()) == 0)
            continue;
        Error stored = StoreGroup(*group);
        if (stored && first.IsEmpty())
            first = stored;
    }
    return first;
}

}  // namespace Fdisk
