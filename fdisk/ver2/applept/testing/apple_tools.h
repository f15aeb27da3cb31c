// Test support: what partx and parted say about the Apple partition map of an image or a loop
// device, and the same view of our own map, to compare them.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "fdisk/ver2/applept/apple_format.h"
#include "fdisk/ver2/applept/apple_partitions.h"

namespace Fdisk::ApplePT::Testing {

// One map entry in blocks: where it lies, its type and its name.
struct Entry {
    uint64_t first = 0;
    uint64_t count = 0;
    std::string type;
    std::string name;
    bool operator==(const Entry&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Entry& e);

// Runs a command through the shell and returns its output; a failing command fails the test.
std::string Run(const std::string& command);
// Every entry `partx --pairs` lists, in map order, in blocks of the given size (partx counts
// 512-byte sectors).
std::vector<Entry> PartxEntries(const std::string& device, uint32_t blockSize = 512);
// The lines of `parted -m -s DEVICE unit s print free`: the partitions with their number (their
// place in the map order plus one) and the free regions with number 0; type stays empty.
struct PartedLine {
    uint32_t number = 0;
    uint64_t first = 0;
    uint64_t count = 0;
    std::string name;
    bool operator==(const PartedLine&) const = default;
};
std::ostream& operator<<(std::ostream& out, const PartedLine& l);
std::vector<PartedLine> PartedLines(const std::string& device);

// Makes a new map on the editor's device with every kind of edit (adds, a delete, a move, a
// rename, a retype and a reorder; entries up to 40 MiB) and writes it.
void MakeEditedMap(ApplePartitionsSafe& map);

// Our entries in the same terms.
std::vector<Entry> EntriesOf(const std::vector<MapEntry>& layout);
// What parted shows of our entries: the partitions numbered by their place in the map order,
// then the free entries as regions, all sorted by first block.
std::vector<PartedLine> PartedLinesOf(const std::vector<MapEntry>& layout);

}  // namespace Fdisk::ApplePT::Testing
