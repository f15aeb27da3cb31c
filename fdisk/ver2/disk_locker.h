// Fdisk::Utility::DiskLocker: before an operation writes to the disks it locks every disk the
// touched portions lie on, and unlocks them afterwards. Which disks those are depends on the kind
// of location: one disk for a table scheme's partition, the present members of an MD array, the
// whole disk group of a dynamic volume.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "fdisk/ver2/error.h"

namespace Fdisk::Utility {

class DiskLocker {
public:
    class Impl;

    // The portion of the manager's head layer (0x101B5E when it is not there).
    DiskLocker(uint32_t stageId, uint32_t computerId, uint32_t portionId);
    // Portions from any layer of the manager.
    DiskLocker(uint32_t stageId, uint32_t computerId, const std::vector<uint32_t>& portionIds);
    DiskLocker(const DiskLocker&) = delete;
    DiskLocker& operator=(const DiskLocker&) = delete;
    // Neither locks nor unlocks.
    virtual ~DiskLocker();

    // Locks every collected disk once, in the order met; disks the computer does not hold (or no
    // longer holds) are skipped. When a lock fails, the disks locked by this call are unlocked
    // again and the failure is thrown.
    void Lock();
    // Unlocks every collected disk, going on past failures; the first failure is thrown at the
    // end.
    void Unlock();

    // The collected disks, each once, in the order met.
    const std::vector<uint32_t>& GetDiskIds() const;

private:
    std::unique_ptr<Impl> impl_;
};

// Build a locker, lock or unlock, and return the outcome instead of throwing it.
[[nodiscard]] Error LockDisks(uint32_t stageId, uint32_t computerId, uint32_t portionId);
[[nodiscard]] Error LockDisks(uint32_t stageId, uint32_t computerId,
                              const std::vector<uint32_t>& portionIds);
[[nodiscard]] Error UnlockDisks(uint32_t stageId, uint32_t computerId, uint32_t portionId);
[[nodiscard]] Error UnlockDisks(uint32_t stageId, uint32_t computerId,
                                const std::vector<uint32_t>& portionIds);

}  // namespace Fdisk::Utility
