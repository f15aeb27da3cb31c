// Test support: the member images of the arrays that Linux md built in the guest
// (tests/fixtures/md-arrays, made by make-fixtures.sh): their layout as md reported it, the
// pattern written over each array, and fresh copies of the compressed images.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Fdisk::DM::Testing {

struct MdMember {
    std::string image;
    uint32_t slot;
    uint64_t offset;   // where the array's data start on the member, in sectors
    uint64_t sectors;  // the member's share of the data
};

struct MdArray {
    std::string level;  // "linear", "raid0" or "raid1"
    uint64_t sectors = 0;
    uint32_t chunk = 0;             // sectors; 0 without stripes
    uint32_t tag = 0;               // the seed of its pattern
    std::vector<MdMember> members;  // by slot
};

std::string MdFixtureDir();
// The arrays by name, read from layout.txt.
std::map<std::string, MdArray> LoadMdLayout();
// The pattern of pattern.py: count sectors from first, for tag.
std::vector<uint8_t> ArrayPattern(uint32_t tag, uint64_t first, uint64_t count);
// Unpacks a fixture image to a fresh file; fails the test when it cannot.
void Gunzip(const std::string& from, const std::string& to);

}  // namespace Fdisk::DM::Testing
