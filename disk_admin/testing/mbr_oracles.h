// Test support: the partitions of an MBR disk as sfdisk and partx see them (the oracles), and as
// the layer's current tree holds them, in one form to compare: number (1 to 4 for primaries, 5 on
// for logical partitions), first sector, sectors, type byte as it stands on the disk, active.
// Extended partitions are left out; each list is ordered by number.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

class stddisk;

namespace DaTesting {

struct OracleEntry {
    uint32_t number = 0;
    uint64_t start = 0;
    uint64_t size = 0;
    uint32_t type = 0;
    bool active = false;
    bool operator==(const OracleEntry&) const = default;
};
std::ostream& operator<<(std::ostream& out, const OracleEntry& e);

// `sfdisk --json` of an image or device.
std::vector<OracleEntry> SfdiskEntries(const std::string& device);
// `partx --show`, in sectors of the given size (partx counts 512-byte sectors).
std::vector<OracleEntry> PartxEntries(const std::string& device, uint32_t sectorSize = 512);
// The data partitions of the disk's current tree.
std::vector<OracleEntry> TreeEntries(stddisk& disk);
// The type byte that stands on the disk for an entry's real type and hide code.
uint32_t OnDiskType(uint32_t type, uint32_t hideCode);

// Runs a command through the shell (with the system folders on PATH); fails the test when it
// exits non-zero. Answers its standard output.
std::string Run(const std::string& command);
// Writes a DOS label with sfdisk: the script's lines follow "label: dos".
void SfdiskLabel(const std::string& device, const std::string& script);
// `sfdisk -V` finds nothing to complain about.
bool SfdiskVerifies(const std::string& device);
// One cylinder in sectors as `sfdisk --show-geometry` reports it ("N cylinders, H heads, S
// sectors/track"): H times S.
uint64_t SfdiskCylinder(const std::string& device);

}  // namespace DaTesting
