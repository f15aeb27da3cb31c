// The extent record of a simple plex (a run of sectors on one member disk, belonging to one
// sub-disk) and the maps a plex works with.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Fdisk {
class SimpleDisk;
}

namespace Fdisk::DM {

class DeviceMapperIO;

struct Extent {
    uint32_t subDisk = 0;  // index of the sub-disk the extent belongs to
    uint64_t start = 0;    // first sector on the member disk, in the member's own sectors
    uint64_t length = 0;   // number of the member's own sectors
    uint32_t diskId = 0;   // key of the member disk in the disk map
    uint32_t failed = 0;   // 1 when the disk is missing or an I/O on the extent has failed
    // 512-byte volume sectors per member sector (1 for 512-byte disks, 8 for 4096-byte ones),
    // fixed when the extent is added.
    uint32_t scale = 1;

    // The extent's length in volume sectors.
    uint64_t VolumeLength() const { return length * scale; }

    // The failed mark is read and set by requests on several threads.
    bool IsFailed() const {
        return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(failed))
                   .load(std::memory_order_acquire) != 0;
    }
    void SetFailed() { std::atomic_ref<uint32_t>(failed).store(1, std::memory_order_release); }
};

// Sorted by sub-disk; extents of one sub-disk keep the order in which they were added, and the
// sub-disk's sector space is their concatenation in that order.
using ExtentVector = std::vector<Extent>;
// Member disk id to the member's sector device; owned by the device-mapper object.
using DiskMap = std::map<uint32_t, SimpleDisk*>;
// Sub-disk index to the sub-disk's I/O object; owned by the plex.
using SubDiskMap = std::map<uint32_t, std::unique_ptr<DeviceMapperIO>>;

}  // namespace Fdisk::DM
