// Taking the volumes of holders for an operation: one partition's (holding its disk and the boot
// disk while the lock is taken), a disk's root volume, every volume of a disk with the volume
// progress, and the release of them all after a run; the open modes of a computer's volumes.
#pragma once

#include <cstdint>

class disk_owner;
class holder;
class stddisk;

// Refreshes the holder's user data, then takes its volume with the flags (vol_handler's take)
// while holding the disks when the flags ask for them. true without a volume.
[[nodiscard]] bool da_lock_partition_volume(holder& h, uint32_t flags, bool quiet);
// Releases the flags of the holder's volume and the disk's holds.
void unlock_partition_volume(holder& h, uint32_t flags);
[[nodiscard]] bool lock_root_volume(stddisk& disk, uint32_t flags);
void unlock_root_volume(stddisk& disk, uint32_t flags);

// Locks every holder of the disk's current tree in walk order except the one with except_id
// (0 for none). A failed lock ends the run with flag bit value 1 (the locks taken are released
// again and the answer is false); a stop word that becomes non-zero ends it too. Unless
// keep_counters, the volume progress counts the disk's free volumes and is reported complete.
[[nodiscard]] bool lock_disk_volumes(stddisk& disk, uint32_t flags, const uint32_t* stop,
                                     bool keep_counters, uint32_t except_id);
void unlock_disk_volumes(stddisk& disk, uint32_t flags, uint32_t except_id);
// Releases the flags on every holder of every disk's original tree; flag bit value 4 also
// clears each volume's held word.
void release_all_volumes(uint32_t flags);
// The holders of the disk's current tree whose volume is not taken (volume flags 0).
[[nodiscard]] uint32_t count_free_volumes(stddisk& disk);
// Open mode 0 to 2 onto every volume of the computer's current trees; a higher mode sets 1 on
// the volumes that leave the mode to themselves.
void set_volume_modes(disk_owner& computer, uint32_t mode);

// The first holder of the current trees of the computer's disks, in tree order, whose volume's
// handler class has bit value 2; null when there is none.
[[nodiscard]] holder* find_class2_volume_holder(const disk_owner& computer);
// Takes (or releases) the volume of the computer's first holder whose handler class has bit
// value 2; true when there is none.
[[nodiscard]] bool lock_class2_volume(disk_owner& computer, bool take, uint32_t flags);
