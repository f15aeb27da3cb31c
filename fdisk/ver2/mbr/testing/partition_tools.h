// Test support: what sfdisk and partx say about an image or a loop device, the oracles of the MBR
// tests, and the same view of our own layout.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "fdisk/ver2/mbr/entry.h"

namespace Fdisk::Mbr::Testing {

// A data partition (extended partitions are left out): first sector, sectors, type byte.
struct Partition {
    uint64_t start = 0;
    uint64_t size = 0;
    uint32_t type = 0;
    bool operator==(const Partition&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Partition& p);

// Writes the table of an sfdisk script ("label: dos" and its lines) onto the device.
void Label(const std::string& device, const std::string& script);
// The data partitions of `sfdisk --json`, in its order.
std::vector<Partition> SfdiskPartitions(const std::string& device);
// The data partitions of `partx --show`, in its order.
std::vector<Partition> PartxPartitions(const std::string& device);
// The report of `sfdisk -V`; `sfdisk -V` exits 0 either way, the report tells.
std::string SfdiskVerify(const std::string& device);
bool SfdiskFindsNoProblem(const std::string& device);

// The data partitions of a layout with their type bytes as they stand on the disk.
std::vector<Partition> DataPartitions(const std::vector<Entry>& layout);

}  // namespace Fdisk::Mbr::Testing
