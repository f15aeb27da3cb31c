// Plex I/O of simple and striped plexes: which member sector each volume sector reaches, how a
// request is cut into member calls, and the plex status after failures.
#include <gtest/gtest.h>

#include <cstring>

#include "fdisk/ver2/dm/plextor.h"
#include "fdisk/ver2/dm/raid0_plex_io.h"
#include "fdisk/ver2/dm/testing/plex_builder.h"
#include "fdisk/ver2/testing/memory_disk.h"

namespace Fdisk::DM {
namespace {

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

TEST_F(Striped, ARequestIsCutAtChunkBoundaries) {
    const auto data = Pattern(300, 9);
    ASSERT_FALSE(Io().Io(SimpleDisk::kWrite, 100, const_cast<uint8_t*>(data.data()), 300));
    struct Call {
        int member;
        uint64_t first;
        uint64_t count;
        uint64_t bufferSector;  // where in the request's buffer the call's data came from
    };
    const Call calls[] = {{0, 100, 28, 0}, {1, 0, 128, 28}, {2, 0, 128, 156}, {0, 128, 16, 284}};
    EXPECT_EQ(members[0].Requests().size(), 2u);
    EXPECT_EQ(members[1].Requests().size(), 1u);
    EXPECT_EQ(members[2].Requests().size(), 1u);
    int seen[3] = {0, 0, 0};
    for (const Call& call : calls) {
        const auto& request = members[call.member].Requests()[seen[call.member]++];
        EXPECT_EQ(request.first, call.first);
        EXPECT_EQ(request.count, call.count);
        EXPECT_EQ(0, std::memcmp(members[call.member].Bytes().data() + call.first * 512,
                                 data.data() + call.bufferSector * 512, call.count * 512));
    }
    std::vector<uint8_t> back(300 * 512);
    ASSERT_FALSE(Io().Io(SimpleDisk::kRead, 100, back.data(), 300));
    EXPECT_EQ(back, data);
    // A request of no sectors makes no call.
    ASSERT_FALSE(Io().Io(SimpleDisk::kRead, 5, back.data(), 0));
    EXPECT_EQ(members[0].Requests().size(), 4u);
}

TEST_F(Striped, AFailingMemberFailsThePlexAfterTheChunksBeforeIt) {
    members[2].FailNext(SimpleDisk::kWrite, 0x99);
    const auto data = Pattern(300, 4);
    EXPECT_EQ(Io().Io(SimpleDisk::kWrite, 100, const_cast<uint8_t*>(data.data()), 300).GetCode(),
              Codes::kPlexFailed);
    EXPECT_EQ(Io().GetStatus(), PlexStatus::kFailed);
    EXPECT_EQ(0, std::memcmp(members[1].Bytes().data(), data.data() + 28 * 512, 128 * 512));
    EXPECT_EQ(members[0].Requests().size(), 1u);  // the last chunk was not written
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

}  // namespace
}  // namespace Fdisk::DM
