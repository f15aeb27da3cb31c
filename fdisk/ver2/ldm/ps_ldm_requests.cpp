// The volume requests of the dynamic-disk driver: CreatePortion creates a volume or breaks a
// mirror, DeletePortion deletes a volume, ChangePortion reactivates a volume, removes or adds a
// mirror, replaces a RAID-5 column, sets the drive hint or shrinks or grows the volume. Each maps
// to one operation of the database, rebuilds the output layer and, where the request asks for it,
// writes the group's database at once.
#include <cstdint>
#include <limits>

#include "fdisk/ver2/keys.h"
#include "fdisk/ver2/ldm/driver_keys.h"
#include "fdisk/ver2/ldm/ldm_context.h"
#include "fdisk/ver2/ldm/ldm_layout.h"
#include "fdisk/ver2/ldm/ldm_log.h"
#include "fdisk/ver2/ldm/ldm_lower_layer_visitor.h"
#include "fdisk/ver2/ldm/ldm_operations.h"
#include "fdisk/ver2/ldm/ldm_store.h"
#include "fdisk/ver2/ldm/ps_ldm_driver.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/profile.h"

namespace Fdisk {

namespace {

// A tag names the failed condition rather than the throwing line: kTagNoPlex, kTagNoRequest,
// kTagUnknownDisk and kTagNotDynamic are each thrown from two methods.
constexpr uint64_t kTagNoId = 0x4C444D5271000001ull;
constexpr uint64_t kTagNoPortion = 0x4C444D5271000002ull;
constexpr uint64_t kTagFreeSpace = 0x4C444D5271000003ull;
constexpr uint64_t kTagNotLdm = 0x4C444D5271000004ull;
constexpr uint64_t kTagNoGroup = 0x4C444D5271000005ull;
constexpr uint64_t kTagNoVolume = 0x4C444D5271000006ull;
constexpr uint64_t kTagNoRequest = 0x4C444D5271000007ull;
constexpr uint64_t kTagUnknownDisk = 0x4C444D5271000008ull;
constexpr uint64_t kTagNotDynamic = 0x4C444D5271000009ull;
constexpr uint64_t kTagOtherGroup = 0x4C444D527100000Aull;
constexpr uint64_t kTagNoHintVolume = 0x4C444D527100000Bull;
constexpr uint64_t kTagNoPlex = 0x4C444D527100000Cull;
constexpr uint64_t kTagFlags = 0x4C444D527100000Dull;
constexpr uint64_t kTagNoSize = 0x4C444D527100000Eull;
constexpr uint64_t kTagTooLarge = 0x4C444D527100000Full;
constexpr uint64_t kTagFirstNoGroup = 0x4C444D5271000010ull;

constexpr const char* kSource = "fdisk/ver2/ldm/ps_ldm_requests";

// Codes of the requests.
constexpr uint32_t kNoPlex = 0x101B62;
constexpr uint32_t kNotDynamic = 0x100FA1;
constexpr uint32_t kBadRequest = 0x100FA4;
constexpr uint32_t kDisksOfOtherGroups = 0x100FAC;
// Answers a missing disk group as well as a missing volume record, so only the tag tells those
// cases apart.
constexpr uint32_t kNoSuchVolume = 0x100FAD;
constexpr uint32_t kWrongParameter = 0x100FA2;

// A request value that the database keeps in 32 bits; a larger one is refused, never cut.
uint32_t Narrow(unsigned long value, const char* what) {
    // Without this check an id of 0x100000007 would be cut to 7 and the request would act on
    // another portion. Where unsigned long has 32 bits the test is never true.
    if (value > std::numeric_limits<uint32_t>::max())
        throw Error(kTagTooLarge, kWrongParameter, what);
    return static_cast<uint32_t>(value);
}

// The early failures of BreakMirror are plain errors with a text of their own.
[[noreturn]] void ThrowPlain(uint64_t tag, uint32_t code, const char* text) {
    // The object thrown has the type Common::Error, built from the Fdisk error with its tag, code
    // and text; handlers are matched against that type.
    throw Common::Error(Error(tag, code, text));
}

}  // namespace

// What FindVolume resolved for one request. Both pointers are borrowed from the group's database,
// so the volume pointer must not be used once the volume is deleted. The portion id is the one the
// caller asked for, which may differ from the record's own when the volume was found by GUID.
struct PSLdmDriver::Target {
    LdmDiskGroup* group = nullptr;
    LdmRecord* volume = nullptr;
    uint32_t portionId = 0;
};

// Goes from the requested id to the output portion, from there to the LDM location below it, and
// by that location's GUIDs to the group and the volume record. Both pointers are set in a returned
// target; each miss on the way throws. The breakMirror flag changes only the logging and the kind
// of error thrown for the first two misses, not the search.
PSLdmDriver::Target PSLdmDriver::FindVolume(const NamedVars::VarContainer& vars,
                                            const NamedVars::Key<unsigned long>& key,
                                            bool breakMirror) {
    if (!vars.Has(key)) {
        if (breakMirror) {
            LdmLog("BREAK MIRROR: portion variable not present");
            ThrowPlain(kTagNoId, Codes::kVarRequired, "portion variable not present");
        }
        throw Error(kTagNoId, Codes::kVarRequired, key.GetName().c_str());
    }
    Target target;
    target.portionId = Narrow(vars.Get(key), "portion id");
    const auto found = portions_.find(target.portionId);
    if (found == portions_.end()) {
        if (breakMirror) {
            LdmLog("BREAK MIRROR: portion not found");
            ThrowPlain(kTagNoPortion, Codes::kNoVolume, "portion not found");
        }
        throw Error(kTagNoPortion, Codes::kNoVolume);
    }
    // An empty portion is free space with no volume behind it, so it is turned away before the
    // visitor looks for an LDM location.
    if (found->second.IsEmpty()) {
        if (breakMirror)
            LdmLog("BREAK MIRROR: portion is empty");
        throw Error(kTagFreeSpace, Codes::kNoPortion);
    }
    // The visitor's location may be read only after this test has shown that it is set; both GUID
    // lookups below depend on it.
    LdmLowerLayerVisitor visitor(found->second);
    if (!visitor.ldm) {
        if (breakMirror)
            LdmLog("BREAK MIRROR: portion is not LDM");
        throw Error(kTagNotLdm, Codes::kNoDriver);
    }
    target.group = context_->FindGroupByGuid(visitor.ldmLocation->GetDiskGroupGuid());
    if (target.group == nullptr) {
        if (breakMirror)
            LdmLog("BREAK MIRROR: Group not found by GUID");
        throw Error(kTagNoGroup, kNoSuchVolume);
    }
    // The portion id names the volume exactly; the GUID finds it when the id is not the
    // record's (volumes of the same GUID cannot be told apart by it).
    target.volume = target.group->FindVolumeByHandle(target.portionId);
    if (target.volume == nullptr)
        target.volume = target.group->FindVolumeByGuid(visitor.ldmLocation->GetVolumeGuid());
    if (target.volume == nullptr) {
        if (breakMirror)
            LdmLog("BREAK MIRROR: Volume not found by GUID");
        throw Error(kTagNoVolume, kNoSuchVolume);
    }
    return target;
}

// Turns the disk ids of a request into the object ids the database operations take, keeping the
// order and passing amount and plex on as they are. The first disk that is unknown or not dynamic
// ends the request, before any record has been changed. With sameGroup false the groups of the
// disks are not compared here.
std::vector<LdmAllocation> PSLdmDriver::Allocations(const std::vector<LdmOpRequest>& requests,
                                                    bool sameGroup) {
    if (requests.empty())
        throw Error(kTagNoRequest, kBadRequest, "no disk named");
    std::vector<LdmAllocation> list;
    const LdmDiskGroup* first = nullptr;
    for (const LdmOpRequest& request : requests) {
        const LdmDisk* disk = context_->FindDiskById(request.diskId);
        if (disk == nullptr)
            throw Error(kTagUnknownDisk, Codes::kNoDisk);
        if (disk->type != kLdmDiskDynamic)
            throw Error(kTagNotDynamic, kNotDynamic);
        if (sameGroup) {
            // The list is empty only on the first pass, since every completed pass adds an entry,
            // so the first disk sets the group for the rest. Disks without a group compare equal
            // as null, which is why CreatePortion tests the group again.
            if (list.empty())
                first = disk->group;
            else if (disk->group != first)
                throw Error(kTagOtherGroup, kDisksOfOtherGroups);
        }
        list.push_back({disk->objectId, request.amount, request.plex});
    }
    return list;
}

// The write rule: only a request that is a real operation outside Windows' own LDM writes the
// database at once; a Windows-side create that is not real leaves the clean flag alone. The
// store's failure is the request's.
Error PSLdmDriver::ApplyWriteRule(LdmDiskGroup& group, bool windowsLdm, bool realOperation,
                                  bool create) {
    // With windowsLdm set, realOperation unset and create set, the flag keeps its value; any other
    // combination clears it. A delete or change passes create as false and therefore always clears
    // it.
    if (!(windowsLdm && !realOperation && create))
        clean_ = false;
    // A default Error means success. Of the four combinations only windowsLdm false with
    // realOperation true gets past this line to the store.
    if (windowsLdm || !realOperation)
        return Error();
    return StoreGroup(group);
}

// The common end of a plain create and of a broken mirror. It throws instead of returning when the
// new record is not found; the caller's handler then returns that error together with the new
// portion id.
Error PSLdmDriver::FinishCreate(LdmDiskGroup& group, uint32_t portionId,
                                const NamedVars::VarContainer& vars, bool windowsLdm,
                                bool realOperation) {
    BuildPortions();
    // The default is one blank, not an empty string, so a create always sets a hint, whereas
    // ChangeSizeOrHint leaves the hint alone when none is given.
    const std::string hint = vars.GetDefault(Ldm::Keys::DriveHint, " ");
    LdmLog("SET DRIVE HINT");
    LdmRecord* volume = group.FindVolumeByHandle(portionId);
    if (volume == nullptr) {
        LdmLog("CreatePortion(): Failed to find volume record for set drive hint");
        throw Error(kTagNoHintVolume, kNoSuchVolume);
    }
    LdmDiskGroup::SetDriveHint(*volume, hint.c_str());
    // Comes after the hint is set, so that a store made here already includes it.
    return ApplyWriteRule(group, windowsLdm, realOperation, true);
}

// Splits one plex off a mirror into a volume of its own. The portion id starts as the mirror's and
// becomes the new volume's after the break, so the id returned with an error shows how far the
// request got.
CreateResult PSLdmDriver::BreakMirrorRequest(const NamedVars::VarContainer& vars, bool windowsLdm,
                                             bool realOperation) {
    uint32_t portionId = 0;
    LdmLog("BREAK MIRROR: start");
    // Stands outside the try block, so a failure here leaves this method; if CreatePortion's
    // handler catches it, the id returned is still 0.
    const Target target = FindVolume(vars, Ldm::Keys::Portion, true);
    portionId = target.portionId;
    try {
        const uint32_t index = Narrow(vars.GetRequired(Ldm::Keys::PlexIndex), "plex index");
        LdmRecord* plex = LdmDiskGroup::PlexByNumber(*target.volume, index);
        if (plex == nullptr) {
            LdmLog("BREAK MIRROR: Plex not found by Index");
            throw Error(kTagNoPlex, kNoPlex);
        }
        LdmVolume* created = nullptr;
        if (Error broken = BreakMirror(*target.group, *target.volume, *plex, &created, 0))
            throw broken;
        portionId = PortionIdOf(*target.group, *created->record);
        // The same condition ApplyWriteRule uses for a create, tested earlier so that the flag is
        // already cleared if FinishCreate throws before reaching that rule.
        if (!(windowsLdm && !realOperation))
            clean_ = false;
        return {FinishCreate(*target.group, portionId, vars, windowsLdm, realOperation), portionId};
    } catch (const Fdisk::Error& error) {
        return {error, portionId};
    }
}

// Without its two mode flags a request counts as neither Windows-side nor real: the volume is
// created and the clean flag cleared, but nothing is stored at once. Errors thrown as Fdisk::Error
// become part of the result, with id 0 until the volume exists.
CreateResult PSLdmDriver::CreatePortion(const NamedVars::VarContainer& vars) {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "CreatePortion");
    uint32_t portionId = 0;
    try {
        const bool breakMirror = vars.GetDefault(Ldm::Keys::BreakMirror, false);
        const bool windowsLdm = vars.GetDefault(Ldm::Keys::WindowsLdm, false);
        const bool realOperation = vars.GetDefault(Ldm::Keys::RealOperation, false);
        if (breakMirror)
            return BreakMirrorRequest(vars, windowsLdm, realOperation);
        LdmLog("CREATE VOLUME");
        const LdmVolType layout = vars.GetRequired(Ldm::Keys::VolumeType);
        const uint64_t size = vars.GetRequired(Ldm::Keys::VolumeSize);
        const uint32_t stripe = Narrow(vars.GetDefault(Ldm::Keys::StripeSize, 128), "stripe size");
        const uint32_t type = Narrow(vars.GetDefault(Ldm::Keys::Type, 7), "partition type");
        const std::vector<LdmOpRequest> requests = vars.GetRequired(Ldm::Keys::OpRequest);
        const std::vector<LdmAllocation> list = Allocations(requests, true);
        // Allocations has already refused an empty list and unknown disks, so front() is valid
        // here and the lookup finds a disk. As it also compared the groups, the first disk's group
        // stands for all of them.
        LdmDisk* firstDisk = context_->FindDiskById(requests.front().diskId);
        if (firstDisk->group == nullptr)
            throw Error(kTagFirstNoGroup, kNoSuchVolume);
        LdmDiskGroup& group = *firstDisk->group;
        LdmVolume* created = nullptr;
        if (Error made =
                Fdisk::CreateVolume(group, layout, size, 0, stripe, list, type, &created, 0))
            throw made;
        // Set before FinishCreate runs, so a failure from there still returns the id of the volume
        // just made.
        portionId = PortionIdOf(group, *created->record);
        if (!(windowsLdm && !realOperation))
            clean_ = false;
        return {FinishCreate(group, portionId, vars, windowsLdm, realOperation), portionId};
    } catch (const Fdisk::Error& error) {
        return {error, portionId};
    }
}

Error PSLdmDriver::DeletePortion(const NamedVars::VarContainer& vars) {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "DeletePortion");
    try {
        // Cleared before anything is looked up, so a delete that fails also leaves the flag false.
        clean_ = false;
        const bool windowsLdm = vars.GetDefault(Ldm::Keys::WindowsLdm, false);
        const bool realOperation = vars.GetDefault(Ldm::Keys::RealOperation, false);
        LdmLog("DELETE VOLUME");
        const Target target = FindVolume(vars, Keys::PortionID, false);
        DeleteVolume(*target.group, *target.volume, 0);
        BuildPortions();
        // Only the group is used from here on; the volume record was handed to DeleteVolume.
        return ApplyWriteRule(*target.group, windowsLdm, realOperation, false);
    } catch (const Fdisk::Error& error) {
        return error;
    }
}

// The branch of ChangePortion for requests that set none of its change flags. The size is the
// wanted total, not a difference: with a current size of 4096, a request for 2048 shrinks, 8192
// grows and 4096 changes no extent.
Error PSLdmDriver::ChangeSizeOrHint(const Target& target, const NamedVars::VarContainer& vars,
                                    bool windowsLdm, bool realOperation) {
    const std::string hint = vars.GetDefault(Ldm::Keys::DriveHint, "");
    if (!hint.empty()) {
        LdmLog("SET DRIVE HINT");
        LdmDiskGroup::SetDriveHint(*target.volume, hint.c_str());
    }
    const uint64_t size = vars.GetDefault(Ldm::Keys::VolumeSize, 0);
    // Zero stands for a missing size as well as an explicit zero, and both are refused.
    if (size == 0)
        throw Error(kTagNoSize, kBadRequest, "no volume size");
    const uint64_t current = GetVolumeSize(*target.volume);
    // With nothing to resize the request succeeds here, without a rebuild or the write rule. The
    // clean flag was already cleared by ChangePortion.
    if (size == current)
        return Error();
    if (size < current) {
        LdmLog("SHRINK VOLUME");
        if (Error shrunk = ShrinkVolume(*target.group, *target.volume, size, 0))
            throw Common::Error(shrunk);
    } else {
        LdmLog("VOLUME GROW");
        const std::vector<LdmOpRequest> requests = vars.GetRequired(Ldm::Keys::OpRequest);
        const bool modify = vars.GetRequired(Ldm::Keys::ModifyVolumeType);
        const std::vector<LdmAllocation> list = Allocations(requests, false);
        // The grow flag is passed only for a Windows-side request that is not real; every other
        // combination passes 0.
        if (Error grown = GrowVolume(*target.group, *target.volume, size, list, modify,
                                     windowsLdm && !realOperation ? kLdmGrowFlag : 0))
            throw Common::Error(grown);
    }
    BuildPortions();
    return ApplyWriteRule(*target.group, windowsLdm, realOperation, false);
}

// Carries out one change per request. Reactivation is taken first, then mirror removal, column
// replacement and mirror addition; with none of these flags set the request is about size or hint.
Error PSLdmDriver::ChangePortion(const NamedVars::VarContainer& vars) {
    const Profile::CheckPoint checkPoint(kSource, __LINE__, "ChangePortion");
    try {
        clean_ = false;
        const bool windowsLdm = vars.GetDefault(Ldm::Keys::WindowsLdm, false);
        const bool realOperation = vars.GetDefault(Ldm::Keys::RealOperation, false);
        const Target target = FindVolume(vars, Ldm::Keys::Portion, false);
        const bool removeMirror = vars.GetDefault(Ldm::Keys::RemoveMirror, false);
        const bool addMirror = vars.GetDefault(Ldm::Keys::AddMirror, false);
        const bool replaceColumn = vars.GetDefault(Ldm::Keys::ReplaceColumn, false);
        const bool reactivate = vars.GetDefault(Ldm::Keys::ReactivateVolume, false);
        // Tested before any branch, so a conflicting request fails even when reactivation is also
        // asked for. Removal and replacement together are not refused; the removal is then the one
        // carried out.
        if (addMirror && (removeMirror || replaceColumn))
            throw Error(kTagFlags, kBadRequest, "conflicting changes");
        LdmDiskGroup& group = *target.group;
        LdmRecord& volume = *target.volume;
        if (reactivate) {
            if (Error failed = ReactivateVolume(group, volume))
                return failed;
            BuildPortions();
            return ApplyWriteRule(group, windowsLdm, realOperation, false);
        }
        // Starts as success; the branches below store their operation's result here, so that one
        // check and one rebuild serve all three.
        Error failed;
        if (removeMirror) {
            LdmLog("REMOVE MIRROR");
            const uint32_t index = Narrow(vars.GetRequired(Ldm::Keys::PlexIndex), "plex index");
            LdmRecord* plex = LdmDiskGroup::PlexByNumber(volume, index);
            if (plex == nullptr)
                throw Error(kTagNoPlex, kNoPlex);
            failed = RemoveMirror(group, volume, *plex, 0);
        } else if (replaceColumn) {
            LdmLog("REPLACE RAID5 COLUMN");
            const uint32_t column =
                Narrow(vars.GetRequired(Ldm::Keys::StripeIndex), "stripe index");
            const std::vector<LdmOpRequest> requests = vars.GetRequired(Ldm::Keys::OpRequest);
            if (requests.empty())
                throw Error(kTagNoRequest, kBadRequest, "no disk named");
            // A replacement takes exactly one disk, so only the first request entry counts and its
            // amount and plex are not read. The disk checks are repeated here because Allocations
            // is not used.
            const LdmDisk* disk = context_->FindDiskById(requests.front().diskId);
            if (disk == nullptr)
                throw Error(kTagUnknownDisk, Codes::kNoDisk);
            if (disk->type != kLdmDiskDynamic)
                throw Error(kTagNotDynamic, kNotDynamic);
            failed = ReplaceRAID5Column(group, volume, column, disk->objectId, 0);
        } else if (addMirror) {
            LdmLog("ADD MIRROR");
            const std::vector<LdmAllocation> list =
                Allocations(vars.GetRequired(Ldm::Keys::OpRequest), false);
            failed = AddMirror(group, volume, list, 0);
        } else {
            // Returns directly, since that method does its own rebuild and applies the write rule
            // itself.
            return ChangeSizeOrHint(target, vars, windowsLdm, realOperation);
        }
        if (failed)
            throw Common::Error(failed);
        BuildPortions();
        return ApplyWriteRule(group, windowsLdm, realOperation, false);
    } catch (const Fdisk::Error& error) {
        return error;
    }
}

}  // namespace Fdisk
