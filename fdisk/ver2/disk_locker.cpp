#include "fdisk/ver2/disk_locker.h"

#include "fdisk/ver2/computer.h"
#include "fdisk/ver2/driver_factory.h"
#include "fdisk/ver2/ldm_group_seeker.h"
#include "fdisk/ver2/location_disks.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/lookups.h"
#include "fdisk/ver2/ps_manager.h"

namespace Fdisk::Utility {

// The disks of a dynamic volume are those of its whole disk group; every other kind gives the
// disks its location names. A disk reached through several portions or records is listed once,
// so that it is locked and unlocked once.
class DiskLocker::Impl : public LocationDiskCollector {
public:
    Impl(uint32_t stage, uint32_t computer) : stageId(stage), computerId(computer) {}

    void Collect(PSPortion& visited, PSDriver& visitedDriver) {
        portion = &visited;
        driver = &visitedDriver;
        portion->GetLocation().Accept(*this);
    }

    using LocationDiskCollector::Visit;
    void Visit(LdmLocation&) override {
        LdmDiskGroupSeeker seeker(*driver, *portion);
        // Without a known group, at least the disks the volume itself lies on are claimed.
        const auto& found =
            seeker.GetGroupDisks().empty() ? seeker.GetVolumeDisks() : seeker.GetGroupDisks();
        for (uint32_t id : found)
            Add(id);
    }

    // Disks are looked up in the computer's current map each time: a refresh between locking
    // and unlocking may have deleted a disk some driver built, and such a disk must be skipped,
    // not touched.
    Disk* Find(uint32_t id) const {
        try {
            const DiskMap& disks = GetComputer(stageId, computerId).GetDisks();
            auto it = disks.find(id);
            return it == disks.end() ? nullptr : it->second;
        } catch (const Common::Error&) {
            return nullptr;  // the computer itself is gone
        }
    }

    uint32_t stageId;
    uint32_t computerId;
    PSPortion* portion = nullptr;
    PSDriver* driver = nullptr;
};

DiskLocker::DiskLocker(uint32_t stageId, uint32_t computerId, uint32_t portionId) {
    Computer& computer = GetComputer(stageId, computerId);
    PSPortion& portion = GetPortion(stageId, computerId, portionId);
    PSDriver& driver = computer.GetFactory().GetDriver(portion.GetDriverId());
    impl_ = std::make_unique<Impl>(stageId, computerId);
    impl_->Collect(portion, driver);
}

DiskLocker::DiskLocker(uint32_t stageId, uint32_t computerId,
                       const std::vector<uint32_t>& portionIds) {
    Computer& computer = GetComputer(stageId, computerId);
    impl_ = std::make_unique<Impl>(stageId, computerId);
    for (uint32_t portionId : portionIds) {
        PSPortion& portion = computer.GetManager().FindPortion(portionId);
        PSDriver& driver = computer.GetFactory().GetDriver(portion.GetDriverId());
        impl_->Collect(portion, driver);
    }
}

DiskLocker::~DiskLocker() = default;

const std::vector<uint32_t>& DiskLocker::GetDiskIds() const {
    return impl_->GetDiskIds();
}

void DiskLocker::Lock() {
    std::vector<Disk*> locked;
    for (uint32_t id : impl_->GetDiskIds()) {
        Disk* disk = impl_->Find(id);
        if (disk == nullptr)
            continue;
        const Error error = disk->Lock();
        if (error.IsEmpty()) {
            locked.push_back(disk);
            continue;
        }
        // Leave nothing of this call locked; a disk that refuses to unlock does not stop the
        // others from being released.
        for (auto it = locked.rbegin(); it != locked.rend(); ++it) {
            const Error ignored = (*it)->Unlock();
            (void)ignored;
        }
        throw error;
    }
}

void DiskLocker::Unlock() {
    Error first;
    for (uint32_t id : impl_->GetDiskIds()) {
        Disk* disk = impl_->Find(id);
        if (disk == nullptr)
            continue;
        const Error error = disk->Unlock();
        if (error && first.IsEmpty())
            first = error;
    }
    if (first)
        throw first;
}

namespace {

template <typename Portions>
Error Run(uint32_t stageId, uint32_t computerId, const Portions& portions, bool lock) {
    try {
        DiskLocker locker(stageId, computerId, portions);
        if (lock) {
            locker.Lock();
        } else {
            locker.Unlock();
        }
        return Error();
    } catch (const Error& error) {
        return error;
    }
}

}  // namespace

Error LockDisks(uint32_t stageId, uint32_t computerId, uint32_t portionId) {
    return Run(stageId, computerId, portionId, true);
}

Error LockDisks(uint32_t stageId, uint32_t computerId, const std::vector<uint32_t>& portionIds) {
    return Run(stageId, computerId, portionIds, true);
}

Error UnlockDisks(uint32_t stageId, uint32_t computerId, uint32_t portionId) {
    return Run(stageId, computerId, portionId, false);
}

Error UnlockDisks(uint32_t stageId, uint32_t computerId, const std::vector<uint32_t>& portionIds) {
    return Run(stageId, computerId, portionIds, false);
}

}  // namespace Fdisk::Utility
