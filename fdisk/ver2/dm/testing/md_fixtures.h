// Test support: the member images of the arrays that Linux md built in the guest
// (tests/fixtures/md-arrays and tests/fixtures/md-parity, each made by its make-fixtures.sh):
// their layout as md reported it in layout.txt, the pattern written over each array (that of
// tests/fixtures/md-arrays/pattern.py for the array's tag), and fresh copies of the compressed
// images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Fdisk {
class SimpleDisk;
}

namespace Fdisk::DM {
class DeviceMapperIO;
}

namespace Fdisk::DM::Testing {

struct MdMember {
    // The slot of a spare, which holds no place in the array ("none" in layout.txt).
    static constexpr uint32_t kSpare = 0xFFFFFFFF;

    std::string image;     // the image's file name, without ".gz"
    uint32_t slot = 0;     // the member's place in the array, or kSpare
    uint64_t offset = 0;   // where the array's data start on the member, in sectors
    uint64_t sectors = 0;  // the member's share of the data
};

struct MdArray {
    std::string level;  // "linear", "raid0", "raid1", "raid4" or "raid5"
    uint64_t sectors = 0;
    uint32_t chunk = 0;             // sectors; 0 without stripes
    uint32_t tag = 0;               // the seed of its pattern
    uint32_t mdLayout = 0;          // md's own layout number, where the fixture records one
    std::string metadata;           // the superblock version, where the fixture records one
    std::vector<MdMember> members;  // by slot, spares last
};

// tests/fixtures/NAME of the source tree ("md-arrays", "md-parity").
std::string MdFixtureDir(const std::string& name);
// The arrays of a fixture directory's layout.txt by name.
std::map<std::string, MdArray> LoadMdLayout(const std::string& dir);
// The pattern for tag: count sectors from first.
std::vector<uint8_t> MdPattern(uint32_t tag, uint64_t first, uint64_t count);
// Reads sectors sectors of an array through a volume or a disk in requests of varying sizes and
// expects the pattern for tag; name tells the array in a failure.
void ExpectMdPattern(DeviceMapperIO& volume, uint64_t sectors, uint32_t tag,
                     const std::string& name);
void ExpectMdPattern(SimpleDisk& disk, uint64_t sectors, uint32_t tag, const std::string& name);
// Unpacks a fixture image to a fresh file; fails the test when it cannot.
void Gunzip(const std::string& from, const std::string& to);
// The first bytes of a fixture image.
std::vector<uint8_t> GunzipHead(const std::string& from, size_t bytes);

}  // namespace Fdisk::DM::Testing
