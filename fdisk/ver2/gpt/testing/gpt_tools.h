// Test support: what sgdisk and partx say about the GPT of an image or a loop device, and the
// same view of our own table, to compare them.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "fdisk/ver2/gpt/gpt_format.h"

namespace Fdisk::Gpt::Testing {

// One partition: sectors, both GUIDs in text form, the name (UTF-8) and the attribute bits.
struct Partition {
    uint64_t first = 0;
    uint64_t last = 0;
    std::string type;
    std::string unique;
    std::string name;
    uint64_t attributes = 0;
    bool operator==(const Partition&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Partition& p);

// Runs a command through the shell and returns its output (stdout and stderr); a failing
// command fails the test.
std::string Run(const std::string& command);
// The partitions that `sgdisk -i N` reports for every partition `sgdisk -p` lists, in disk order.
std::vector<Partition> SgdiskPartitions(const std::string& device);
// The report of `sgdisk -v`, and whether it found no problem.
std::string SgdiskVerify(const std::string& device);
bool SgdiskFindsNoProblem(const std::string& device);
// First and last usable sector as `sgdisk -p` reports them.
std::pair<uint64_t, uint64_t> SgdiskUsableRange(const std::string& device);
// The partitions of `partx --show` as (first, sectors, unique GUID) in sectors of the given
// size (partx counts 512-byte sectors), in disk order.
struct Extent {
    uint64_t first = 0;
    uint64_t count = 0;
    std::string unique;
    bool operator==(const Extent&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Extent& e);
std::vector<Extent> PartxExtents(const std::string& device, uint32_t sectorSize = 512);

// The partitions of the protective MBR, as `sfdisk --label-nested dos --json` reports them:
// first sector, sectors and type byte.
std::vector<std::array<uint64_t, 3>> ProtectivePartitions(const std::string& device);

// Our entries (free records left out) in the same terms.
std::vector<Partition> PartitionsOf(const std::vector<GptEntry>& layout);
std::vector<Extent> ExtentsOf(const std::vector<Partition>& partitions);

}  // namespace Fdisk::Gpt::Testing
