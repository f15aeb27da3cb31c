/*
 * Creates, deletes and changes partitions and clears disks while the disks concerned are locked.
 * The classes in the Operation namespace work entirely in their constructors: they read ids, lock,
 * run the driver work under Guarded and unlock, so a finished object means success and a failure
 * is thrown. Those in Operations split the job: the constructor locks, Execute does the work and
 * the destructor unlocks. Both groups reach computers, portions and volumes through id lookups and
 * share one volume factory. Location visitors find out which disks a portion touches.
 */
#include "fdisk/ver2/operation.h"

#include <exception>

#include "fdisk/ver2/computer.h"
#include "fdisk/ver2/disk_locker.h"
#include "fdisk/ver2/driver_factory.h"
#include "fdisk/ver2/file_system.h"
#include "fdisk/ver2/keys.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/lookups.h"
#include "fdisk/ver2/ps_manager.h"
#include "fdisk/ver2/volume.h"
#include "platform/hook_slot.h"

namespace Fdisk::Operation {

namespace {

// The tag tells raise sites apart where the code alone cannot: kNoPortion is raised with
// kTagChangeFree and also with kTagNoRawPortion.
constexpr uint64_t kTagNoRawPortion = 0x0E6B2F9D47C80001ull;
constexpr uint64_t kTagNoDrivers = 0x0E6B2F9D47C80002ull;
constexpr uint64_t kTagChangeFree = 0x0E6B2F9D47C80003ull;
constexpr uint64_t kTagNoDisk = 0x0E6B2F9D47C80004ull;
constexpr uint64_t kTagNoFileSystem = 0x0E6B2F9D47C80006ull;

// Only the "portion" variable of change, which the dynamic-disk driver reads.
const NamedVars::Key<unsigned long> kPortionVar("portion");

// The slot is a function-local static, so it is built on first use, even if a static initialiser
// elsewhere registers a factory early.
Platform::HookSlot<VolumeFactory>& TheVolumeFactory() {
    static Platform::HookSlot<VolumeFactory> factory;
    return factory;
}

struct Ids {
    uint32_t stageId;
    uint32_t computerId;
};

// Both ids are required. The constructors call this first, so a missing id raises before anything
// is locked.
Ids ReadIds(const Params& params) {
    return {static_cast<uint32_t>(params.GetRequired(Keys::StageID)),
            static_cast<uint32_t>(params.GetRequired(Keys::ComputerID))};
}

// The portion under a volume: its plain "PortionID" variable.
uint32_t PortionOf(const Volume& volume) {
    return static_cast<uint32_t>(volume.GetVars().Get(Keys::PortionID));
}

// Runs work with the locker's disks locked. When the work raises, the disks are unlocked first:
// a failed unlock is raised with the work's failure as its cause, otherwise the work's failure
// passes as it was raised.
template <typename Work>
void Guarded(Utility::DiskLocker& locker, Work work) {
    // On success the disks stay locked: the caller goes on to UnlockOrRaise, whose failure then
    // has no earlier failure to carry.
    try {
        work();
    } catch (const Common::Error& failure) {
        try {
            locker.Unlock();
        } catch (const Common::Error& unlockError) {
            // A copy is needed to attach the cause, because the caught error is const.
            Error raised(unlockError);
            raised.SetCause(failure);
            throw raised;
        }
        // A bare throw passes on the original exception object with its real type; throwing
        // failure by name would copy only its Common::Error part.
        throw;
    } catch (...) {
        try {
            locker.Unlock();
        } catch (...) {
            // The work's own failure says more.
        }
        throw;
    }
}

// Unlocks after success: a failed unlock is raised.
void UnlockOrRaise(std::unique_ptr<Utility::DiskLocker>& locker) {
    // Ownership moves out first, so even when Unlock raises, the caller's pointer is null and the
    // locker is destroyed on the way out.
    std::unique_ptr<Utility::DiskLocker> held = std::move(locker);
    if (held)
        held->Unlock();
}

// Meant for destructors, which are noexcept by default: an Error leaving one would end the
// program. The reset at the end makes a second call do nothing.
void UnlockQuietly(std::unique_ptr<Utility::DiskLocker>& locker) {
    if (!locker)
        return;
    try {
        locker->Unlock();
    } catch (const Common::Error&) {
        // The operation is over; its own outcome has been reported.
    }
    locker.reset();
}

// Makes the volume of a new portion, adds it to the computer and formats its file system;
// returns the volume's id, 0 without a volume factory or a volume.
uint32_t MakeVolume(const Ids& ids, const Params& params, uint32_t portionId) {
    const VolumeFactory factory = TheVolumeFactory().Get();
    if (!factory)
        return 0;
    // The factory gets a copy that names the new portion. The caller's parameters, which Format
    // receives below, keep the PortionID they came with.
    Params withPortion = params;
    (void)withPortion.Set(Keys::PortionID, static_cast<unsigned long>(portionId));
    std::unique_ptr<Volume> volume = factory(withPortion);
    if (!volume)
        return 0;
    Computer& computer = GetComputer(ids.stageId, ids.computerId);
    const uint32_t volumeId = computer.AddVolume(std::move(volume));
    // The volume was moved into the computer, so it has to be fetched again by its id. A failure
    // from here on leaves the portion and the added volume in place; nothing here takes them back.
    FileSystem* fileSystem = GetVolume(ids.stageId, ids.computerId, volumeId).GetFileSystem();
    if (fileSystem == nullptr)
        throw Error(kTagNoFileSystem, Codes::kNotImplemented, "the new volume has no file system");
    const Error formatted = fileSystem->Format(params);
    if (formatted)
        throw formatted;
    return volumeId;
}

// Looks the portion up afresh by id, so that callers need not hold a portion reference across a
// driver's change.
void Invalidate(const Ids& ids, uint32_t portionId) {
    Computer& computer = GetComputer(ids.stageId, ids.computerId);
    InvalidateDiskVisitor invalidate(computer.GetDisks());
    GetPortion(ids.stageId, ids.computerId, portionId).GetLocation().Accept(invalidate);
}

}  // namespace

void SetVolumeFactory(VolumeFactory factory) {
    (void)TheVolumeFactory().Set(std::move(factory));
}

VolumeFactory GetVolumeFactory() {
    return TheVolumeFactory().Get();
}

// --- create -------------------------------------------------------------------------------------

Create::Create(const Params& params) {
    const Ids ids = ReadIds(params);
    stageId_ = ids.stageId;
    computerId_ = ids.computerId;
    const auto freeId = static_cast<uint32_t>(params.GetRequired(Keys::PortionID));
    PSManager& manager = GetComputer(stageId_, computerId_).GetManager();
    // The new partition lies on the disks of its free space: the locker of the free space
    // unlocks them whatever the portion is called afterwards.
    auto locker = std::make_unique<Utility::DiskLocker>(stageId_, computerId_, freeId);
    locker->Lock();
    lockedPortionId_ = freeId;
    Guarded(*locker, [&] {
        const CreateResult created = manager.CreatePortion(params);
        // Guarded reacts to exceptions only, so an error that comes back as a value must be thrown
        // to get the disks unlocked.
        if (created.error)
            throw created.error;
        portionId_ = created.portionId;
        lockedPortionId_ = portionId_;
        volumeId_ = MakeVolume(ids, params, portionId_);
    });
    UnlockOrRaise(locker);
}

Create::~Create() {
    UnlockQuietly(locker_);
}

// --- delete -------------------------------------------------------------------------------------

Delete::Delete(const Params& params) : params_(params) {
    const Ids ids = ReadIds(params_);
    const auto volumeId = static_cast<uint32_t>(params_.GetRequired(Keys::VolumeID));
    // The caller names a volume but the manager deletes by portion, so the portion's id is read
    // from the volume while that still exists. The lookup after it raises for an unknown portion
    // before any lock is taken.
    const uint32_t portionId = PortionOf(GetVolume(ids.stageId, ids.computerId, volumeId));
    (void)GetPortion(ids.stageId, ids.computerId, portionId);
    auto locker = std::make_unique<Utility::DiskLocker>(ids.stageId, ids.computerId, portionId);
    locker->Lock();
    // The deletion runs here, so that its failure reaches the caller; the volume leaves the
    // computer's list only once its partition is gone.
    Guarded(*locker, [&] {
        (void)params_.Set(Keys::PortionID, static_cast<unsigned long>(portionId));
        const Error deleted =
            GetComputer(ids.stageId, ids.computerId).GetManager().DeletePortion(params_);
        if (deleted)
            throw deleted;
        GetComputer(ids.stageId, ids.computerId).RemoveVolume(volumeId);
    });
    UnlockOrRaise(locker);
}

Delete::~Delete() {
    UnlockQuietly(locker_);
}

// --- change -------------------------------------------------------------------------------------

Change::Change(const Params& params) {
    const Ids ids = ReadIds(params);
    stageId_ = ids.stageId;
    computerId_ = ids.computerId;
    const auto volumeId = static_cast<uint32_t>(params.GetRequired(Keys::VolumeID));
    PSManager& manager = GetComputer(stageId_, computerId_).GetManager();
    portionId_ = PortionOf(GetVolume(stageId_, computerId_, volumeId));
    // Checked before locking, so a volume in free space is refused without touching a disk.
    if (GetPortion(stageId_, computerId_, portionId_).IsEmpty())
        throw Error(kTagChangeFree, Codes::kNoPortion, "the volume lies in free space");
    auto locker = std::make_unique<Utility::DiskLocker>(stageId_, computerId_, portionId_);
    locker->Lock();
    Guarded(*locker, [&] {
        // The ids go into a copy; the caller's parameters stay as they were.
        Params change = params;
        (void)change.Set(Keys::PortionID, static_cast<unsigned long>(portionId_));
        (void)change.Set(kPortionVar, static_cast<unsigned long>(portionId_));
        const Error changed = manager.ChangePortion(change);
        if (changed)
            throw changed;
        // Runs after the change, so it follows the portion's location as it now stands, and inside
        // Guarded, so a failed invalidation still unlocks the disks.
        Invalidate(ids, portionId_);
    });
    UnlockOrRaise(locker);
}

Change::~Change() {
    UnlockQuietly(locker_);
}

// --- clear disk ---------------------------------------------------------------------------------

ClearDisk::ClearDisk(const Params& params) {
    // Works in phases: collect, for each driver, its portions on the disk; lock; remove in the
    // drivers' memory; commit; refresh. Everything that can be refused up front, such as a missing
    // driver or raw portion, is checked before the lock.
    const Ids ids = ReadIds(params);
    const auto diskId = static_cast<uint32_t>(params.GetRequired(Keys::DiskID));
    Computer& computer = GetComputer(ids.stageId, ids.computerId);
    PSManager& manager = computer.GetManager();
    const std::vector<uint32_t>& driverIds = manager.GetOrder();
    if (driverIds.empty())
        throw Error(kTagNoDrivers, Codes::kNoDriver);
    const std::map<uint32_t, PortionMap>& layers = manager.GetLayers();
    PSDriverFactory& factory = computer.GetFactory();

    // Pairs in the manager's driver order, which removal and commit both follow. The driver
    // pointers are borrowed from the factory.
    std::vector<std::pair<PSDriver*, PortionMap>> removals;
    std::vector<uint32_t> culled;
    for (const uint32_t driverId : driverIds) {
        const auto layer = layers.find(driverId);
        // A driver without a layer is left out altogether, while one whose layer has nothing on
        // this disk is still listed, with an empty map.
        if (layer == layers.end())
            continue;
        LayerByDiskCuller culler;
        PortionMap onDisk;
        // One matching disk is enough. When disk 1 is cleared, portion 3 on disks 1 and 2 is taken
        // whole, while portion 5 on disk 2 alone is not. As portion 3 is also in the lock list,
        // disk 2 gets locked too.
        for (const uint32_t id : culler.Cull(layer->second, diskId)) {
            onDisk.emplace(id, layer->second.at(id));
            culled.push_back(id);
        }
        removals.emplace_back(&factory.GetDriver(driverId), std::move(onDisk));
    }
    PortionMap& rawLayer = manager.GetRawLayer();
    RawPortionSearcher searcher;
    const auto [found, rawId] = searcher.Search(rawLayer, diskId);
    if (!found || rawLayer.count(rawId) == 0)
        throw Error(kTagNoRawPortion, Codes::kNoPortion);
    // The disk itself is locked even when no layer lies on it.
    culled.push_back(rawId);

    auto locker = std::make_unique<Utility::DiskLocker>(ids.stageId, ids.computerId, culled);
    locker->Lock();
    Params removeVars;
    (void)removeVars.Set(Keys::RealOperation, true);
    (void)removeVars.Set(Keys::RemoveCleanup, true);
    // Every driver is asked; the first failure is reported, a failed removal before a failed
    // write or rebuild of the layers. A scheme without removal has nothing to take off the disk.
    // The removals change the drivers' memory only: once every one of them succeeded, each
    // driver writes them (a scheme that writes nothing answers "not implemented"). After a
    // failed removal nothing is written, so that the disk stays as it was; removals that other
    // drivers made in memory would go to the disk with their next commit, so then the disks are
    // read again instead of the layers being rebuilt from the drivers.
    Guarded(*locker, [&] {
        Error firstFailure;
        bool removedSome = false;
        for (auto& [driver, portions] : removals) {
            const Error removed = driver->Remove(factory, rawLayer, portions, removeVars);
            // An answer of "not implemented" counts neither as a removal nor as a failure. The
            // loop does not stop at a failure, so the later drivers are still asked.
            if (removed.IsEmpty())
                removedSome = true;
            else if (removed.GetCode() != Codes::kNotImplemented && firstFailure.IsEmpty())
                firstFailure = removed;
        }
        // If one driver removed its portions and the next failed, both parts hold and the refresh
        // is full; if no driver succeeded, it stays partial. The value is fixed before the
        // commits, so a failed commit does not change it.
        const bool readAgain = firstFailure && removedSome;
        if (firstFailure.IsEmpty()) {
            for (auto& [driver, portions] : removals) {
                Error written;
                // Commit can return an error or raise one. Both end up in written, so the
                // remaining drivers still get their turn.
                try {
                    written = driver->Commit();
                } catch (const Error& raised) {
                    written = raised;
                }
                if (written && written.GetCode() != Codes::kNotImplemented &&
                    firstFailure.IsEmpty())
                    firstFailure = written;
            }
        }
        try {
            // Runs after a failure as well. Its own error is reported only when nothing failed
            // earlier.
            manager.Refresh(readAgain ? PSManager::kRefreshFull : PSManager::kRefreshPartial);
        } catch (const Error& refreshError) {
            if (firstFailure.IsEmpty())
                firstFailure = refreshError;
        }
        if (firstFailure)
            throw firstFailure;
    });
    UnlockOrRaise(locker);
}

ClearDisk::~ClearDisk() {
    UnlockQuietly(locker_);
}

// --- visitors -----------------------------------------------------------------------------------

void InvalidateDiskVisitor::Invalidate(uint32_t diskId) {
    // An id that is not in the map and one that maps to null are both refused. The first failure
    // ends the whole visit, so any extents still to come are not invalidated.
    const auto it = disks_.find(diskId);
    if (it == disks_.end() || it->second == nullptr)
        throw Error(kTagNoDisk, Codes::kNoDisk);
    const Error invalidated = it->second->Invalidate();
    if (invalidated)
        throw invalidated;
}

void InvalidateDiskVisitor::Visit(MbrLocation& location) {
    Invalidate(location.GetDiskId());
}
void InvalidateDiskVisitor::Visit(GptLocation& location) {
    Invalidate(location.GetDiskId());
}
void InvalidateDiskVisitor::Visit(LdmLocation& location) {
    // Works per extent, not per disk: extents on disks 1, 2 and 1 make three calls, two of them
    // for disk 1.
    for (const auto& [index, extent] : location.GetExtents())
        Invalidate(extent.GetDiskId());
}
void InvalidateDiskVisitor::Visit(SFLocation& location) {
    Invalidate(location.GetDiskId());
}
void InvalidateDiskVisitor::Visit(RawLocation& location) {
    Invalidate(location.GetDiskId());
}
void InvalidateDiskVisitor::Visit(ApplePTLocation& location) {
    Invalidate(location.GetDiskId());
}
void InvalidateDiskVisitor::Visit(MDLocation&) {}

// Visit overloads return nothing, so question and answer travel through members: diskId_ holds the
// disk sought and found_ the result for the current portion. Ids come out in the map's order, each
// at most once.
std::vector<uint32_t> LayerByDiskCuller::Cull(const PortionMap& portions, uint32_t diskId) {
    result_.clear();
    diskId_ = diskId;
    for (const auto& [id, portion] : portions) {
        // Without this reset, one match would pull in every portion after it.
        found_ = false;
        portion.GetLocation().Accept(*this);
        if (found_)
            result_.push_back(id);
    }
    // Returned as a copy, so the caller's list survives the next Cull, which clears result_.
    return result_;
}

void LayerByDiskCuller::Visit(MbrLocation& location) {
    Match(location.GetDiskId());
}
void LayerByDiskCuller::Visit(GptLocation& location) {
    Match(location.GetDiskId());
}
void LayerByDiskCuller::Visit(LdmLocation& location) {
    for (const auto& [index, extent] : location.GetExtents()) {
        // The first hit settles the portion: with extents on disks 4, 7 and 9 and disk 7 sought,
        // the third is not looked at.
        Match(extent.GetDiskId());
        if (found_)
            return;
    }
}
void LayerByDiskCuller::Visit(SFLocation& location) {
    Match(location.GetDiskId());
}
void LayerByDiskCuller::Visit(RawLocation& location) {
    Match(location.GetDiskId());
}
void LayerByDiskCuller::Visit(ApplePTLocation& location) {
    Match(location.GetDiskId());
}
void LayerByDiskCuller::Visit(MDLocation& location) {
    // An array lies on all its member disks, so a match with any of them selects it.
    for (const auto& member : location.GetMembers()) {
        Match(member.diskId);
        if (found_)
            return;
    }
}
// Leaves found_ false, so a portion with such a location is not selected for any disk.
void LayerByDiskCuller::Visit(MDLiveLocation&) {}
void LayerByDiskCuller::Visit(UnsupportedLocation& location) {
    for (const auto& record : location.GetRecords()) {
        Match(record.diskId);
        if (found_)
            return;
    }
}

// Gives the first match in map order. Test the flag before using the id, because the 0 returned
// with false names no portion.
std::pair<bool, uint32_t> RawPortionSearcher::Search(const PortionMap& portions, uint32_t diskId) {
    found_ = false;
    diskId_ = diskId;
    for (const auto& [id, portion] : portions) {
        portion.GetLocation().Accept(*this);
        if (found_)
            return {true, id};
    }
    return {false, 0};
}

// Only ever sets found_. One reset at the start of Search is enough, since Search returns at the
// first hit.
void RawPortionSearcher::Visit(RawLocation& location) {
    if (location.GetDiskId() == diskId_)
        found_ = true;
}

}  // namespace Fdisk::Operation

namespace Fdisk::Operations {

namespace {

constexpr uint64_t kTagTwoPhaseNotRun = 0x0E6B2F9D47C80007ull;
constexpr uint64_t kTagTwoPhaseFree = 0x0E6B2F9D47C80008ull;

using Fdisk::Operation::GetVolumeFactory;

// Raises when the variable is missing, and narrows the stored unsigned long to the 32 bits of the
// model's ids.
uint32_t Id(const Params& params, const NamedVars::Key<unsigned long>& key) {
    return static_cast<uint32_t>(params.GetRequired(key));
}

// Hands the locker out only once it is locked. If Lock raises, the calling constructor fails too,
// so its destructor does not run and the unique_ptr here frees the locker.
std::unique_ptr<Utility::DiskLocker> LockedPortion(const Params& params) {
    auto locker = std::make_unique<Utility::DiskLocker>(
        Id(params, Keys::StageID), Id(params, Keys::ComputerID), Id(params, Keys::PortionID));
    locker->Lock();
    return locker;
}

using Fdisk::Operation::UnlockQuietly;

}  // namespace

Operation::~Operation() = default;

Create::Create(const Params& params) : params_(params) {
    // The disks stay locked from here until the destructor, whether Execute succeeds, fails or is
    // not called.
    locker_ = LockedPortion(params_);
}

Create::~Create() {
    UnlockQuietly(locker_);
}

Error Create::Execute() {
    try {
        const uint32_t stageId = Id(params_, Keys::StageID);
        const uint32_t computerId = Id(params_, Keys::ComputerID);
        Computer& computer = GetComputer(stageId, computerId);
        const CreateResult created = computer.GetManager().CreatePortion(params_);
        if (created.error)
            return created.error;
        // From the next line on PortionID names the new portion instead of the free space, and the
        // factory and Format see that value. A second Execute would therefore start from the new
        // portion.
        portionId_ = created.portionId;
        (void)params_.Set(Keys::PortionID, static_cast<unsigned long>(portionId_));
        // The const reference keeps the returned factory alive for the whole if. A missing
        // factory, volume or file system is no error here: the portion alone counts as success.
        if (const auto& factory = GetVolumeFactory()) {
            if (std::unique_ptr<Volume> volume = factory(params_)) {
                const uint32_t volumeId = computer.AddVolume(std::move(volume));
                FileSystem* fileSystem = GetVolume(stageId, computerId, volumeId).GetFileSystem();
                if (fileSystem != nullptr) {
                    const Error formatted = fileSystem->Format(params_);
                    // Returning here leaves executed_ false, so GetPortionId raises even though
                    // the portion was created.
                    if (formatted)
                        return formatted;
                }
            }
        }
        executed_ = true;
        return Error();
    } catch (const Fdisk::Error& error) {
        // Turns errors raised by lookups or the factory into the return value; exceptions of other
        // types pass through.
        return error;
    }
}

uint32_t Create::GetPortionId() const {
    if (!executed_)
        throw Error(kTagTwoPhaseNotRun, Codes::kNoVolume);
    return portionId_;
}

Delete::Delete(const Params& params) : params_(params) {
    (void)GetPortion(Id(params_, Keys::StageID), Id(params_, Keys::ComputerID),
                     Id(params_, Keys::PortionID));
    // Reached only when the lookup above found the portion, so an unknown id fails without
    // locking.
    locker_ = LockedPortion(params_);
}

Delete::~Delete() {
    UnlockQuietly(locker_);
}

// Deletes by the portion id given and leaves the computer's volume list alone. The manager's
// failure is returned, but a failed lookup is raised, since nothing is caught here.
Error Delete::Execute() {
    return GetComputer(Id(params_, Keys::StageID), Id(params_, Keys::ComputerID))
        .GetManager()
        .DeletePortion(params_);
}

Change::Change(const Params& params) : params_(params) {
    // Free space is refused before the lock is taken.
    if (GetPortion(Id(params_, Keys::StageID), Id(params_, Keys::ComputerID),
                   Id(params_, Keys::PortionID))
            .IsEmpty())
        throw Error(kTagTwoPhaseFree, Codes::kNoPortion);
    locker_ = LockedPortion(params_);
}

Change::~Change() {
    UnlockQuietly(locker_);
}

Error Change::Execute() {
    const uint32_t stageId = Id(params_, Keys::StageID);
    const uint32_t computerId = Id(params_, Keys::ComputerID);
    Computer& computer = GetComputer(stageId, computerId);
    const Error changed = computer.GetManager().ChangePortion(params_);
    if (changed)
        return changed;
    // Invalidation comes only after a successful change. The visitor has no return value, so its
    // failure leaves Execute as an exception, unlike the manager's error above.
    InvalidateDiskVisitor invalidate(computer.GetDisks());
    GetPortion(stageId, computerId, Id(params_, Keys::PortionID)).GetLocation().Accept(invalidate);
    return Error();
}

}  // namespace Fdisk::Operations
