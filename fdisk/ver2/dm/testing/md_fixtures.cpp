/*
 * Turns a fixture directory's layout.txt into array descriptions, unpacks the member images and
 * checks what a mapped array reads back. The expected bytes are computed from tag and sector
 * number alone, so any range can be checked without a stored copy of the array. Both
 * ExpectMdPattern overloads wrap their device's read call in a function and share one checking
 * loop. Failures are reported through gtest, so the helpers belong inside a running test.
 */
#include "fdisk/ver2/dm/testing/md_fixtures.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "fdisk/ver2/dm/device_mapper_io.h"
#include "fdisk/ver2/simple_disk.h"

namespace Fdisk::DM::Testing {

namespace {

// Reads count sectors from first into data.
using ReadSectors = std::function<Error(uint64_t first, uint8_t* data, uint64_t count)>;

void ExpectPatternRead(const ReadSectors& read, uint64_t sectors, uint32_t tag,
                       const std::string& name) {
    // The uneven sizes make requests start and end at changing places within chunks: the first
    // ones begin at sectors 0, 2048, 2125, 2126, 2426 and 2457. After six the cycle repeats from
    // sector 6553.
    const uint64_t sizes[] = {2048, 77, 1, 300, 31, 4096};
    uint64_t first = 0;
    for (size_t i = 0; first < sectors; ++i) {
        // The last request is cut to what remains, so nothing past the array's end is read.
        const uint64_t n = std::min(sizes[i % 6], sectors - first);
        std::vector<uint8_t> data(n * 512);
        ASSERT_FALSE(read(first, data.data(), n)) << name << " at sector " << first;
        ASSERT_EQ(data, MdPattern(tag, first, n)) << name << " at sector " << first;
        first += n;
    }
}

}  // namespace

std::string MdFixtureDir(const std::string& name) {
    const char* source = std::getenv("CORVALEN_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/tests/fixtures/" + name;
}

std::map<std::string, MdArray> LoadMdLayout(const std::string& dir) {
    std::map<std::string, MdArray> arrays;
    std::ifstream in(dir + "/layout.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind, name;
        fields >> kind >> name;
        // The first mention of a name creates its entry, so array and member lines may come in
        // either order.
        MdArray& array = arrays[name];
        if (kind == "array") {
            fields >> array.level >> array.sectors >> array.chunk >> array.tag;
            // A line that ends after the tag leaves mdLayout at 0; the stream has then failed, so
            // the metadata read below leaves that string empty.
            if (!(fields >> array.mdLayout))
                array.mdLayout = 0;
            fields >> array.metadata;
        } else if (kind == "member") {
            MdMember member;
            std::string slot;
            fields >> member.image >> slot >> member.offset >> member.sectors;
            member.slot =
                slot == "none" ? MdMember::kSpare : static_cast<uint32_t>(std::stoul(slot));
            array.members.push_back(member);
        }
    }
    for (auto& [name, array] : arrays) {
        // kSpare is the largest uint32_t, so ordering by slot puts spares last.
        std::sort(array.members.begin(), array.members.end(),
                  [](const MdMember& a, const MdMember& b) { return a.slot < b.slot; });
    }
    return arrays;
}

std::vector<uint8_t> MdPattern(uint32_t tag, uint64_t first, uint64_t count) {
    std::vector<uint8_t> bytes(count * 512);
    for (uint64_t s = first; s < first + count; ++s) {
        uint8_t* sector = bytes.data() + (s - first) * 512;
        for (int i = 0; i < 8; ++i) {
            sector[i] = static_cast<uint8_t>(s >> (8 * i));
            // The tag is widened first because shifting a 32-bit value by 32 or more is undefined;
            // bytes 12 to 15 come out as 0.
            sector[8 + i] = static_cast<uint8_t>(uint64_t{tag} >> (8 * i));
        }
        // The sum is kept modulo 256: for sector 2, tag 2 and i = 16 it is 112 + 262 + 2 = 376,
        // stored as 120.
        for (uint64_t i = 16; i < 512; ++i)
            sector[i] = static_cast<uint8_t>(i * 7 + s * 131 + tag);
    }
    return bytes;
}

void ExpectMdPattern(DeviceMapperIO& volume, uint64_t sectors, uint32_t tag,
                     const std::string& name) {
    ExpectPatternRead(
        [&](uint64_t first, uint8_t* data, uint64_t count) {
            return volume.Io(SimpleDisk::kRead, first, data, count);
        },
        sectors, tag, name);
}

void ExpectMdPattern(SimpleDisk& disk, uint64_t sectors, uint32_t tag, const std::string& name) {
    ExpectPatternRead(
        [&](uint64_t first, uint8_t* data, uint64_t count) {
            return disk.IoOp(SimpleDisk::kRead, first, data, count);
        },
        sectors, tag, name);
}

void Gunzip(const std::string& from, const std::string& to) {
    gzFile in = gzopen(from.c_str(), "rb");
    ASSERT_NE(in, nullptr) << from;
    std::ofstream out(to, std::ios::binary);
    char buffer[65536];
    int n = 0;
    while ((n = gzread(in, buffer, sizeof buffer)) > 0)
        out.write(buffer, n);
    // gzread returns 0 at the end of the data and -1 on an error, so this tells a complete
    // unpacking from a broken one.
    EXPECT_EQ(n, 0) << from;
    gzclose(in);
}

std::vector<uint8_t> GunzipHead(const std::string& from, size_t bytes) {
    std::vector<uint8_t> head(bytes);
    gzFile in = gzopen(from.c_str(), "rb");
    // ASSERT_NE would need a void function, so a failed open is recorded here and an empty vector
    // returned below.
    EXPECT_NE(in, nullptr) << from;
    if (in == nullptr)
        return {};
    EXPECT_EQ(gzread(in, head.data(), static_cast<unsigned>(bytes)), static_cast<int>(bytes));
    gzclose(in);
    return head;
}

}  // namespace Fdisk::DM::Testing
