// Locking a disk for exclusive use by a caller outside the layer.
#pragma once

#include <cstdint>

class stddisk;

// Flag of da_lock_disk: the disk's volumes are taken for exclusive use.
inline constexpr uint32_t kLockExclusive = 1;
// Flag of da_lock_disk: go on without the lock when the disk cannot be held (no question).
inline constexpr uint32_t kLockEvenIfBusy = 2;

// Holds the disk (da_hold_disk), asking the user through the disk-in-use callback while it is
// busy; false when the user gives up or for a null disk. A disk held already counts as locked,
// and da_unlock_disk then leaves that earlier hold in place.
[[nodiscard]] bool da_lock_disk(stddisk* disk, uint32_t flags);
// Releases the hold that da_lock_disk took (nothing for a disk it did not take).
void da_unlock_disk(stddisk* disk);
// Whether da_lock_disk holds the disk now.
[[nodiscard]] bool da_disk_locked(const stddisk* disk);
