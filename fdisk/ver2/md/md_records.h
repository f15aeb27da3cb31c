// The small records that travel between MD discovery and the superblock objects: a candidate
// member partition, the parameters of a new 0.90 record and the request that enters a member.
#pragma once

#include <array>
#include <cstdint>

namespace Fdisk {
class SimpleDisk;
}

namespace Fdisk::MD {

// One MBR partition of type 0xFD that may be an array member.
struct MDCandidate {
    uint32_t portionId = 0;
    uint32_t diskId = 0;         // the disk the partition lies on
    uint64_t first = 0;          // first sector of the partition on that disk
    uint64_t length = 0;         // sectors of the partition
    SimpleDisk* disk = nullptr;  // the partition's own view (not owned); superblock I/O goes here
};

// What Create writes into a new 0.90 record.
struct MDCreateParams {
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t level = 0;
    uint32_t disks = 0;  // number of disks
    uint32_t raidDisks = 0;
    std::array<uint32_t, 4> uuid{};
    uint32_t layout = 0;
    uint32_t chunk = 0;  // bytes
    uint32_t size = 0;   // KiB used on each member
};

// A new member: its partition, its disk number and its RAID slot.
struct MDDiskRequest {
    MDCandidate candidate;
    uint32_t number = 0;
    uint32_t slot = 0;
};

}  // namespace Fdisk::MD
