#include "fdisk/ver2/operation.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "fdisk/ver2/computer.h"
#include "fdisk/ver2/disk_locker.h"
#include "fdisk/ver2/driver_factory.h"
#include "fdisk/ver2/keys.h"
#include "fdisk/ver2/location_disks.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/lookups.h"
#include "fdisk/ver2/ps_manager.h"
#include "fdisk/ver2/raw_location_visitor.h"

namespace Fdisk::Operation {

namespace {

constexpr uint64_t kTagNoRawPortion = 0x0E6B2F9D47C80001ull;
constexpr uint64_t kTagNoDrivers = 0x0E6B2F9D47C80002ull;

struct Target {
    uint32_t stageId;
    uint32_t computerId;
};

Target ReadTarget(const Params& params) {
    return {static_cast<uint32_t>(params.GetRequired(Keys::StageID)),
            static_cast<uint32_t>(params.GetRequired(Keys::ComputerID))};
}

// Runs work with the locker's disks locked. The disks are unlocked whatever the work's outcome;
// a failed unlock is reported, with the work's own failure attached when there was one.
void WithDisksLocked(Utility::DiskLocker& locker, const std::function<Error()>& work) {
    locker.Lock();
    Error outcome;
    try {
        outcome = work();
    } catch (...) {
        try {
            locker.Unlock();
        } catch (const Error&) {
            // The work's own exception says more than the unlock's.
        }
        throw;
    }
    try {
        locker.Unlock();
    } catch (const Error& unlockError) {
        Error reported = unlockError;
        if (outcome)
            reported.SetCause(outcome);
        throw reported;
    }
    if (outcome)
        throw outcome;
}

// Locks the disks of the portion named by "PortionID" and runs the manager's step on it.
void OnPortion(const Params& params, const std::function<Error(PSManager&)>& step) {
    const Target target = ReadTarget(params);
    const auto portionId = static_cast<uint32_t>(params.GetRequired(Keys::PortionID));
    PSManager& manager = GetComputer(target.stageId, target.computerId).GetManager();
    Utility::DiskLocker locker(target.stageId, target.computerId, portionId);
    WithDisksLocked(locker, [&] { return step(manager); });
}

bool LiesOn(const PSPortion& portion, uint32_t diskId) {
    const std::vector<uint32_t> ids = LocationDiskIds(portion.GetLocation());
    return std::find(ids.begin(), ids.end(), diskId) != ids.end();
}

}  // namespace

Create::Create(const Params& params) {
    OnPortion(params, [&](PSManager& manager) {
        CreateResult created = manager.CreatePortion(params);
        portionId_ = created.portionId;
        return created.error;
    });
}

Delete::Delete(const Params& params) {
    OnPortion(params, [&](PSManager& manager) { return manager.DeletePortion(params); });
}

Change::Change(const Params& params) {
    OnPortion(params, [&](PSManager& manager) { return manager.ChangePortion(params); });
}

ClearDisk::ClearDisk(const Params& params) {
    const Target target = ReadTarget(params);
    const auto diskId = static_cast<uint32_t>(params.GetRequired(Keys::DiskID));
    Computer& computer = GetComputer(target.stageId, target.computerId);
    PSManager& manager = computer.GetManager();
    PSDriverFactory& factory = computer.GetFactory();

    if (manager.GetOrder().empty())
        throw Error(kTagNoDrivers, Codes::kNoDriver);

    // The disk's raw portion: the disk must be one the manager has read.
    PortionMap& rawLayer = manager.GetRawLayer();
    std::vector<uint32_t> lockedPortions;
    for (auto& [id, portion] : rawLayer) {
        GetRawLocationVisitor raw;
        portion.GetLocation().Accept(raw);
        if (raw.IsFound() && raw.GetDiskId() == diskId) {
            lockedPortions.push_back(id);
            break;
        }
    }
    if (lockedPortions.empty())
        throw Error(kTagNoRawPortion, Codes::kNoPortion);

    // Per driver in the manager's order, the portions of its layer that lie on the disk.
    std::vector<std::pair<PSDriver*, PortionMap>> removals;
    const auto& layers = manager.GetLayers();
    for (uint32_t driverId : manager.GetOrder()) {
        auto layer = layers.find(driverId);
        if (layer == layers.end())
            continue;
        PortionMap onDisk;
        for (const auto& [id, portion] : layer->second) {
            if (!LiesOn(portion, diskId))
                continue;
            onDisk.emplace(id, portion);
            lockedPortions.push_back(id);
        }
        removals.emplace_back(&factory.GetDriver(driverId), std::move(onDisk));
    }

    Params removeVars;
    (void)removeVars.Set(Keys::RealOperation, true);
    (void)removeVars.Set(Keys::RemoveCleanup, true);

    Utility::DiskLocker locker(target.stageId, target.computerId, lockedPortions);
    WithDisksLocked(locker, [&] {
        Error firstFailure;
        for (auto& [driver, portions] : removals) {
            const Error removed = driver->Remove(factory, rawLayer, portions, removeVars);
            // A scheme without removal has nothing to take off the disk.
            if (removed && removed.GetCode() != Codes::kNotImplemented && !firstFailure) {
                firstFailure = removed;
            }
        }
        // The first failure is reported: a failed removal before a failed rebuild of the layers.
        try {
            manager.Refresh(PSManager::kRefreshPartial);
        } catch (const Error&) {
            if (firstFailure.IsEmpty())
                throw;
        }
        return firstFailure;
    });
}

}  // namespace Fdisk::Operation
