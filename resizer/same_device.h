// Whether two sector devices are one device: a disk seen through restricted views, or an image
// or block device opened twice, is one disk. A copy relies on it to choose the direction of an
// overlapping move and whether reads and writes may run on separate threads.
#pragma once

namespace Fdisk {
class SimpleDisk;
}

namespace resizer {

// The device beneath every restricted view.
[[nodiscard]] Fdisk::SimpleDisk* UnderlyingDevice(Fdisk::SimpleDisk* disk);
// False when either is null.
[[nodiscard]] bool SameDevice(Fdisk::SimpleDisk* a, Fdisk::SimpleDisk* b);

}  // namespace resizer
