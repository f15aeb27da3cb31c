// Test support: the member images of tests/fixtures/md-superblocks (made by its
// make-fixtures.sh in the Linux guest): each is an MBR disk with one partition of type 0xFD from
// sector 2048 to its end, over which mdadm made the array. Also what `mdadm --examine` says of a
// member, parsed into its "Key : Value" lines.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fdisk/ver2/testing/memory_disk.h"

namespace Fdisk::MD::Testing {

inline constexpr uint64_t kPartitionStart = 2048;

struct FixtureMember {
    std::string array;  // "v12-raid5-replaced"
    std::string name;   // "v12-raid5-replaced-0", the image is NAME.img.gz
};

std::string SuperblockFixtureDir();
// Every member of layout.txt, array by array, members in the order mdadm was given them.
std::vector<FixtureMember> FixtureMembers();
// The whole unpacked image of a member.
std::vector<uint8_t> MemberImage(const std::string& name);
// The member partition of an image in memory (sector 2048 to the end).
std::unique_ptr<Fdisk::Testing::MemoryDisk> MemberPartition(const std::string& name);

// "Key : Value" lines of mdadm --examine (keys without their padding), and the numbers of the
// "this" line of a 0.90 record under "this", and the rows of its descriptor table under "row N".
using Examine = std::map<std::string, std::string>;
Examine ParseExamine(const std::string& text);
// Runs mdadm --examine on a file or device; empty when mdadm fails.
std::string RunExamine(const std::string& path);
// Writes bytes to a file.
void WriteBytes(const std::string& path, const uint8_t* bytes, size_t count);

}  // namespace Fdisk::MD::Testing
