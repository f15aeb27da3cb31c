// Locking a disk for exclusive use by a caller outside the layer, and giving a disk the identity
// of another one: the Windows disk signature in its sector 0 and the BIOS drive number. Boot
// repair gives a copy the identity of the disk it replaces.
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

struct da_disk_identity {
    uint32_t signature = 0;
    uint8_t bios_number = 0;
    uint8_t reserved[2] = {0, 0};
    stddisk* target = nullptr;
};

// Writes the signature to bytes 440-443 of the target's sector 0 (the rest of the sector as it
// was), makes the BIOS number the target's assigned one, and refreshes the target's computer so
// that the layer reads the disk again. False, with nothing changed, for a null target, a disk
// without an MBR, one that cannot be held or whose sector 0 cannot be read or written.
[[nodiscard]] bool da_assign_disk_identity(const da_disk_identity& identity);
