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
// The data partitions of `sfdisk --json`, by first sector.
std::vector<Partition> SfdiskPartitions(const std::string& device);
// The data partitions of `partx --show`, by first sector, in sectors of the given size (partx
// counts 512-byte sectors).
std::vector<Partition> PartxPartitions(const std::string& device, uint32_t sectorSize = 512);
// The report of `sfdisk -V`; `sfdisk -V` exits 0 either way, the report tells.
std::string SfdiskVerify(const std::string& device);
bool SfdiskFindsNoProblem(const std::string& device);

// The sectors of an image that end with the table signature 0x55 0xAA (found by grep), in order.
std::vector<uint64_t> SignedSectors(const std::string& image, uint32_t sectorSize = 512);
// Writes bytes at a byte offset of an image or device with dd.
void Dd(const std::string& device, uint64_t offset, const std::vector<uint8_t>& bytes);
// What dd reads from an image: count 512-byte sectors from first (dd skip=first).
std::vector<uint8_t> DdRead(const std::string& image, uint64_t first, uint64_t count);
// The numbers of the sectors in which two files differ (found by cmp).
std::vector<uint64_t> DifferingSectors(const std::string& a, const std::string& b,
                                       uint32_t sectorSize = 512);
// Whether byte ranges [offset, offset + length) of two files are equal (by cmp).
bool SameBytes(const std::string& a, const std::string& b, uint64_t offset, uint64_t length);

// The data partitions of a layout with their type bytes as they stand on the disk.
std::vector<Partition> DataPartitions(const std::vector<Entry>& layout);

}  // namespace Fdisk::Mbr::Testing
