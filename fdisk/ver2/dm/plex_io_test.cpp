// Plex I/O of simple and striped plexes: which member sector each volume sector reaches, how a
// request is cut into member calls, and the plex status after failures.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "fdisk/ver2/dm/plextor.h"
#include "fdisk/ver2/dm/raid0_plex_io.h"
#include "fdisk/ver2/dm/testing/plex_builder.h"
#include "fdisk/ver2/testing/memory_disk.h"

namespace Fdisk::DM {
namespace {
namespace CORVALEN_UNIT {

using Fdisk::Testing::MemoryDisk;
using Testing::Pattern;
using Testing::PlexVars;

// Three members of 512 sectors each, one extent per member from sector 0.
class Striped : public ::testing::Test {
protected:
    void SetUp() override {
        disks = {{10, &members[0]}, {11, &members[1]}, {12, &members[2]}};
        plexId = Testing::AddPlex(plextor, PlexVars(PlexType::kStriped), &disks,
                                  {{0, 0, 512, 10}, {1, 0, 512, 11}, {2, 0, 512, 12}});
    }
    PlexIO& Io() { return Testing::IoOf(plextor, plexId); }

    MemoryDisk members[3] = {MemoryDisk(512), MemoryDisk(512), MemoryDisk(512)};
    DiskMap disks;
    Plextor plextor{NamedVars::VarContainer{}};
    uint32_t plexId = 0;
};

TEST_F(Striped, EachSectorReachesItsMemberAndRow) {
    struct Case {
        uint64_t sector;
        int member;
        uint64_t memberSector;
    };
    const Case cases[] = {{0, 0, 0},     {127, 0, 127}, {128, 1, 0},   {256, 2, 0},
                          {384, 0, 128}, {500, 0, 244}, {767, 2, 255}, {1535, 2, 511}};
    for (const Case c : cases) {
        auto data = Pattern(1, static_cast<uint32_t>(c.sector));
        ASSERT_FALSE(Io().Io(SimpleDisk::kWrite, c.sector, data.data(), 1));
        EXPECT_EQ(0, std::memcmp(members[c.member].Bytes().data() + c.memberSector * 512,
                                 data.data(), 512))
            << "sector " << c.sector;
    }
}

TEST_F(Striped, EachMemberGetsItsChunksAsOneRequest) {
    const auto data = Pattern(300, 9);
    ASSERT_FALSE(Io().Io(SimpleDisk::kWrite, 100, const_cast<uint8_t*>(data.data()), 300));
    // Member 0 holds sectors 100 to 127 and 384 to 399 of the volume, side by side at its
    // sectors 100 to 143: one request.
    struct Part {
        int member;
        uint64_t first;
        uint64_t count;
        uint64_t bufferSector;  // where in the request's buffer the part's data came from
    };
    const Part parts[] = {{0, 100, 28, 0}, {1, 0, 128, 28}, {2, 0, 128, 156}, {0, 128, 16, 284}};
    const MemoryDisk::Request expected[] = {
        {SimpleDisk::kWrite, 100, 44}, {SimpleDisk::kWrite, 0, 128}, {SimpleDisk::kWrite, 0, 128}};
    for (int m = 0; m < 3; ++m) {
        ASSERT_EQ(members[m].Requests().size(), 1u) << "member " << m;
        EXPECT_EQ(members[m].Requests()[0].first, expected[m].first) << "member " << m;
        EXPECT_EQ(members[m].Requests()[0].count, expected[m].count) << "member " << m;
    }
    for (const Part& part : parts) {
        EXPECT_EQ(0, std::memcmp(members[part.member].Bytes().data() + part.first * 512,
                                 data.data() + part.bufferSector * 512, part.count * 512));
    }
    std::vector<uint8_t> back(300 * 512);
    ASSERT_FALSE(Io().Io(SimpleDisk::kRead, 100, back.data(), 300));
    EXPECT_EQ(back, data);
    EXPECT_EQ(members[0].Requests().size(), 2u);
    // A request of no sectors makes no call.
    ASSERT_FALSE(Io().Io(SimpleDisk::kRead, 5, back.data(), 0));
    EXPECT_EQ(members[0].Requests().size(), 2u);
}

TEST_F(Striped, AFailingMemberFailsThePlexAfterTheMembersBeforeIt) {
    members[2].FailNext(SimpleDisk::kWrite, 0x99);
    const auto data = Pattern(300, 4);
    EXPECT_EQ(Io().Io(SimpleDisk::kWrite, 100, const_cast<uint8_t*>(data.data()), 300).GetCode(),
              Codes::kPlexFailed);
    EXPECT_EQ(Io().GetStatus(), PlexStatus::kFailed);
    EXPECT_EQ(0, std::memcmp(members[0].Bytes().data() + 100 * 512, data.data(), 28 * 512));
    EXPECT_EQ(0, std::memcmp(members[1].Bytes().data(), data.data() + 28 * 512, 128 * 512));
    EXPECT_EQ(members[2].Requests().size(), 1u);
    // A later request stops at the same member, after the members before it.
    const size_t asked = members[0].Requests().size();
    members[1].FailNext(SimpleDisk::kRead, 0x98);
    std::vector<uint8_t> back(300 * 512);
    EXPECT_EQ(Io().Io(SimpleDisk::kRead, 100, back.data(), 300).GetCode(), Codes::kPlexFailed);
    EXPECT_EQ(members[0].Requests().size(), asked + 1);
    EXPECT_EQ(members[2].Requests().size(), 1u);
}

// Requests of every shape over striped plexes of 1, 2, 3 and 5 members land where the striped
// layout of md RAID 0 (and of dynamic striped volumes) puts them: volume sector s in chunk
// k = s / C lies on member k mod N at sector (k / N) * C + s mod C. Each member the request
// reaches gets exactly one request, for its run of sectors, and the data read back whole.
TEST(StripedPlex, RequestsOfEveryShapeMatchTheLayout) {
    struct Case {
        uint32_t members;
        uint32_t chunk;
        uint64_t first;
        uint64_t count;
    };
    const Case cases[] = {
        {1, 16, 5, 100},   // one member: the request goes on whole
        {2, 16, 0, 16},    // one whole chunk
        {2, 16, 3, 10},    // inside one chunk
        {2, 16, 10, 12},   // across one boundary, mid-chunk at both ends
        {2, 16, 0, 160},   // five whole stripes
        {2, 16, 7, 151},   // several stripes, mid-chunk at both ends
        {3, 8, 5, 20},     // reaches every member once, the first again at a higher row
        {3, 8, 23, 1},     // the last sector of a stripe
        {3, 8, 8, 200},    // starts on member 1, many stripes
        {3, 8, 15, 161},   // starts at the end of a chunk
        {5, 8, 37, 3},     // odd member count, inside one chunk
        {5, 8, 33, 27},    // fewer chunks than members
        {5, 8, 1, 398},    // ten stripes less a sector at each end
        {5, 16, 70, 333},  // ends mid-chunk on a member other than the first
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.members) + " members, chunk " +
                                 std::to_string(c.chunk) + ", " + std::to_string(c.count) +
                                 " sectors from " + std::to_string(c.first);
        const uint64_t perMember = 256;
        std::vector<std::unique_ptr<MemoryDisk>> disks;
        DiskMap map;
        std::vector<Testing::ExtentSpec> extents;
        for (uint32_t m = 0; m < c.members; ++m) {
            disks.push_back(std::make_unique<MemoryDisk>(perMember + 4));
            map[m + 1] = disks.back().get();
            extents.push_back({m, 4, perMember, m + 1});  // the data begin at member sector 4
        }
        Plextor plextor{NamedVars::VarContainer{}};
        PlexIO& io = Testing::IoOf(
            plextor,
            Testing::AddPlex(plextor, PlexVars(PlexType::kStriped, c.chunk), &map, extents));
        const auto data = Pattern(c.count, static_cast<uint32_t>(c.first + c.members));
        ASSERT_FALSE(io.Io(SimpleDisk::kWrite, c.first, const_cast<uint8_t*>(data.data()), c.count))
            << name;
        // Where each sector belongs, and the run each member covers.
        std::map<uint32_t, std::pair<uint64_t, uint64_t>> runs;  // member: first, last
        for (uint64_t s = c.first; s < c.first + c.count; ++s) {
            const uint64_t k = s / c.chunk;
            const auto member = static_cast<uint32_t>(k % c.members);
            const uint64_t at = 4 + (k / c.members) * c.chunk + s % c.chunk;
            EXPECT_EQ(0, std::memcmp(disks[member]->Bytes().data() + at * 512,
                                     data.data() + (s - c.first) * 512, 512))
                << name << ": sector " << s;
            auto [it, added] = runs.try_emplace(member, at, at);
            if (!added) {
                EXPECT_EQ(it->second.second + 1, at) << name << ": member " << member;
                it->second.second = at;
            }
        }
        for (uint32_t m = 0; m < c.members; ++m) {
            const auto& requests = disks[m]->Requests();
            const auto run = runs.find(m);
            if (run == runs.end()) {
                EXPECT_TRUE(requests.empty()) << name << ": member " << m;
                continue;
            }
            ASSERT_EQ(requests.size(), 1u) << name << ": member " << m;
            EXPECT_EQ(requests[0].first, run->second.first) << name << ": member " << m;
            EXPECT_EQ(requests[0].count, run->second.second - run->second.first + 1)
                << name << ": member " << m;
        }
        std::vector<uint8_t> back(c.count * 512);
        ASSERT_FALSE(io.Io(SimpleDisk::kRead, c.first, back.data(), c.count)) << name;
        EXPECT_EQ(back, data) << name;
        for (uint32_t m = 0; m < c.members; ++m)
            EXPECT_EQ(disks[m]->Requests().size(), runs.count(m) * 2) << name << ": member " << m;
    }
}

// A member whose sub-disk spans two extents on two disks gets one request per extent its run
// touches; members with 4096-byte sectors take the whole sectors of a run in one request and
// the parts of one at its ends through the sub-disk's read-modify-write.
TEST(StripedPlex, RunsAreCutAtExtentEndsAndMemberSectors) {
    MemoryDisk a(64), b(64), c(64);
    DiskMap disks = {{1, &a}, {2, &b}, {3, &c}};
    Plextor plextor{NamedVars::VarContainer{}};
    // Member 0 on disk 1; member 1 is 24 sectors of disk 2 followed by disk 3.
    PlexIO& io =
        Testing::IoOf(plextor, Testing::AddPlex(plextor, PlexVars(PlexType::kStriped, 8), &disks,
                                                {{0, 0, 64, 1}, {1, 10, 24, 2}, {1, 0, 40, 3}}));
    const auto data = Pattern(60, 21);
    // Volume sectors 4 to 63: member 1 rows 0 to 3 (its sectors 0 to 31) cross the extent end.
    ASSERT_FALSE(io.Io(SimpleDisk::kWrite, 4, const_cast<uint8_t*>(data.data()), 60));
    ASSERT_EQ(a.Requests().size(), 1u);
    ASSERT_EQ(b.Requests().size(), 1u);
    ASSERT_EQ(c.Requests().size(), 1u);
    EXPECT_EQ(b.Requests()[0].first, 10u);
    EXPECT_EQ(b.Requests()[0].count, 24u);
    EXPECT_EQ(c.Requests()[0].first, 0u);
    EXPECT_EQ(c.Requests()[0].count, 8u);
    // Volume chunk 7 (sectors 56 to 63) is member 1's row 3: sectors 24 to 31, on disk 3.
    EXPECT_EQ(0, std::memcmp(c.Bytes().data(), data.data() + 52 * 512, 8 * 512));
    // Volume chunk 5 (sectors 40 to 47) is row 2: sectors 16 to 23, disk 2 sectors 26 to 33.
    EXPECT_EQ(0, std::memcmp(b.Bytes().data() + 26 * 512, data.data() + 36 * 512, 8 * 512));
    std::vector<uint8_t> back(60 * 512);
    ASSERT_FALSE(io.Io(SimpleDisk::kRead, 4, back.data(), 60));
    EXPECT_EQ(back, data);

    // Two members of 4096-byte sectors, 16-sector chunks (two member sectors).
    MemoryDisk big0(32, 4096), big1(32, 4096);
    DiskMap bigDisks = {{1, &big0}, {2, &big1}};
    Plextor bigPlextor{NamedVars::VarContainer{}};
    PlexIO& bigIo =
        Testing::IoOf(bigPlextor, Testing::AddPlex(bigPlextor, PlexVars(PlexType::kStriped, 16),
                                                   &bigDisks, {{0, 0, 32, 1}, {1, 0, 32, 2}}));
    const auto wide = Pattern(100, 5);
    ASSERT_FALSE(bigIo.Io(SimpleDisk::kWrite, 3, const_cast<uint8_t*>(wide.data()), 100));
    for (uint64_t s = 3; s < 103; ++s) {
        const uint64_t k = s / 16;
        MemoryDisk& member = k % 2 == 0 ? big0 : big1;
        const uint64_t at = (k / 2) * 16 + s % 16;
        EXPECT_EQ(0,
                  std::memcmp(member.Bytes().data() + at * 512, wide.data() + (s - 3) * 512, 512))
            << "sector " << s;
    }
    std::vector<uint8_t> wideBack(100 * 512);
    ASSERT_FALSE(bigIo.Io(SimpleDisk::kRead, 3, wideBack.data(), 100));
    EXPECT_EQ(wideBack, wide);
}

TEST(StripedPlex, PlexesThatCannotMapASectorRefuse) {
    MemoryDisk disk(64);
    DiskMap disks = {{1, &disk}};
    Plextor plextor{NamedVars::VarContainer{}};
    std::vector<uint8_t> buffer(512);
    // Members 0 and 2 but no 1: a chunk of member 1 has nowhere to go; the status stays.
    const uint32_t gap = Testing::AddPlex(plextor, PlexVars(PlexType::kStriped, 8), &disks,
                                          {{0, 0, 16, 1}, {2, 16, 16, 1}});
    PlexIO& io = Testing::IoOf(plextor, gap);
    EXPECT_FALSE(io.Io(SimpleDisk::kRead, 7, buffer.data(), 1));
    const size_t asked = disk.Requests().size();
    EXPECT_EQ(io.Io(SimpleDisk::kRead, 8, buffer.data(), 1).GetCode(), Codes::kPlexFailed);
    EXPECT_EQ(io.GetStatus(), PlexStatus::kHealthy);
    // No members at all, and chunks of no sectors.
    const uint32_t none = Testing::AddPlex(plextor, PlexVars(PlexType::kStriped), &disks, {});
    EXPECT_EQ(Testing::IoOf(plextor, none).Io(SimpleDisk::kRead, 0, buffer.data(), 1).GetCode(),
              Codes::kPlexFailed);
    auto zero = PlexVars(PlexType::kStriped);
    ASSERT_FALSE(zero.Set(Keys::ChunkSize, 0u));
    const uint32_t flat = Testing::AddPlex(plextor, zero, &disks, {{0, 0, 16, 1}});
    EXPECT_EQ(Testing::IoOf(plextor, flat).Io(SimpleDisk::kRead, 0, buffer.data(), 1).GetCode(),
              Codes::kPlexFailed);
    EXPECT_EQ(disk.Requests().size(), asked);
}

TEST(SimplePlex, RequestsGoToTheLowestSubDiskUnchanged) {
    MemoryDisk a(100);
    MemoryDisk b(100);
    DiskMap disks = {{1, &a}, {2, &b}};
    Plextor plextor{NamedVars::VarContainer{}};
    // Sub-disk 0 is missing: everything goes to sub-disk 1, a span of two extents.
    const uint32_t id = Testing::AddPlex(plextor, PlexVars(PlexType::kSimple), &disks,
                                         {{1, 50, 50, 1}, {1, 0, 30, 2}});
    PlexIO& io = Testing::IoOf(plextor, id);
    const auto data = Pattern(60, 3);
    ASSERT_FALSE(io.Io(SimpleDisk::kWrite, 20, const_cast<uint8_t*>(data.data()), 60));
    EXPECT_EQ(0, std::memcmp(a.Bytes().data() + 70 * 512, data.data(), 30 * 512));
    EXPECT_EQ(0, std::memcmp(b.Bytes().data(), data.data() + 30 * 512, 30 * 512));

    b.FailNext(SimpleDisk::kRead, 0x31);
    std::vector<uint8_t> back(60 * 512);
    EXPECT_EQ(io.Io(SimpleDisk::kRead, 20, back.data(), 60).GetCode(), Codes::kPlexFailed);
    EXPECT_EQ(io.GetStatus(), PlexStatus::kFailed);

    const uint32_t empty = Testing::AddPlex(plextor, PlexVars(PlexType::kSimple), &disks, {});
    EXPECT_EQ(Testing::IoOf(plextor, empty).Io(SimpleDisk::kRead, 0, back.data(), 1).GetCode(),
              Codes::kPlexFailed);
    EXPECT_EQ(Testing::IoOf(plextor, empty).GetStatus(), PlexStatus::kHealthy);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::DM
