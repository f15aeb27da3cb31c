// Bringing a computer up to date after changes: new disks are discovered, disks that went away
// lose their tables, disks with change records are re-read (keeping the ids of partitions that
// did not change), and holders and volumes are refreshed.
#pragma once

#include <cstdint>

class plain_computer;
class da_computer;

// Bits of update's answer.
inline constexpr uint32_t kUpdateDisksChanged = 1;
inline constexpr uint32_t kUpdateVolumesChanged = 2;
// The discovery flag that asks for the volume pseudo-disk.
inline constexpr uint32_t kDiscoverVolumeDisk = 0x10;

// Answers kUpdateDisksChanged when disks changed and kUpdateVolumesChanged when volumes did.
// Nothing changes while the computer's update is blocked.
[[nodiscard]] uint32_t update(da_computer* computer, uint32_t flags);

// The discovery step of the computers that create their disks by number: probes when not yet
// probed, lets gone disks forget their devices, creates the disks whose numbers are missing
// (appended, or in device order with da_computer_option::kDeviceOrderInsert) and keeps the volume
// pseudo-disk last. true when disks were added. make_volume_disk, when given, makes the pseudo-disk
// for the flag kDiscoverVolumeDisk.
using da_volume_disk_maker = class stddisk* (*)(da_computer& computer);
[[nodiscard]] bool add_new_disks(plain_computer* computer, uint32_t flags,
                                 da_volume_disk_maker make_volume_disk = nullptr);
