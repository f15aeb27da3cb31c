// Test support: the Linux MD arrays that tests/fixtures/md-*/make-fixtures.sh built in the Linux
// guest. layout.txt says where md put each member's data; every array holds the test pattern of
// tests/fixtures/md-arrays/pattern.py for its tag.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Fdisk::DM {
class DeviceMapperIO;
}

namespace Fdisk::DM::Testing {

struct MdMember {
    std::string image;    // the image's file name, without ".gz"
    uint32_t slot = 0;    // the member's place in the array
    uint64_t offset = 0;  // first data sector on the member
    uint64_t sectors = 0;
};

struct MdArray {
    std::string level;  // "linear", "raid0", "raid1", "raid4", "raid5"
    uint64_t sectors = 0;
    uint32_t chunk = 0;  // sectors
    uint32_t tag = 0;
    uint32_t mdLayout = 0;          // md's own layout number, where the fixture records one
    std::vector<MdMember> members;  // by slot
};

// tests/fixtures/NAME of the source tree.
std::string MdFixtureDir(const std::string& name);
// The arrays of a fixture directory's layout.txt by name.
std::map<std::string, MdArray> LoadMdLayout(const std::string& dir);
// Sectors first to first + count - 1 of the pattern for tag.
std::vector<uint8_t> MdPattern(uint32_t tag, uint64_t first, uint64_t count);
// Reads sectors sectors of an array through volume in requests of varying sizes and expects the
// pattern for tag; name tells the array in a failure.
void ExpectMdPattern(DeviceMapperIO& volume, uint64_t sectors, uint32_t tag,
                     const std::string& name);
// Unpacks a gzip file; a failure fails the test.
void Gunzip(const std::string& from, const std::string& to);
// The first bytes of a gzip file.
std::vector<uint8_t> GunzipHead(const std::string& from, size_t bytes);

}  // namespace Fdisk::DM::Testing
