// The local computer's list of older-layer disks ("OldDiskList"), which its refresh turns into
// the model's disks.
#pragma once

namespace Fdisk {
class Computer;
}  // namespace Fdisk

namespace Fdisk::Old {

class OlderDisk;

// Sets the list to an empty one.
void ClearOldDisks(Computer& computer);
// Appends the disk; without a list throws 0x101B61 naming "OldDiskList".
void AddOldDisk(Computer& computer, OlderDisk* disk);

}  // namespace Fdisk::Old
