#include "fdisk/ver2/dm/plex_building.h"

#include <gtest/gtest.h>
#include <sys/time.h>

#include <vector>

#include "fdisk/ver2/dm/clock.h"
#include "fdisk/ver2/dm/keys.h"
#include "fdisk/ver2/dm/testing/plex_builder.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "fdisk/ver2/testing/thrown_code.h"

namespace Fdisk::DM {
namespace {
namespace CORVALEN_UNIT {

using Fdisk::Testing::MemoryDisk;
using Fdisk::Testing::ThrownCode;

// A piece of a dynamic volume as the dynamic-disk database lists it.
struct VolumeExtent {
    uint32_t plexNumber;
    uint32_t column;
    uint64_t start;
    uint64_t length;
    uint32_t diskId;
    uint32_t plexFlag;
    uint32_t memberState;  // 3 while the member is there
};

// Builds a volume's mapper the way the dynamic-disk driver does: a new plex whenever the plex
// number changes, every extent a sub-disk of the current plex, usable unless its plex needs
// resynchronisation or its member is not there.
DeviceMapperPtr BuildVolume(const DiskMap& disks, const std::vector<VolumeExtent>& extents) {
    const NamedVars::VarContainer vars = Testing::PlexVars(PlexType::kSimple);
    DeviceMapperPtr mapper = CreateDeviceMapper(vars, disks);
    uint32_t plexNumber = 0;
    uint32_t plexId = 0;
    for (const VolumeExtent& e : extents) {
        if (e.plexNumber != plexNumber) {
            plexId = AddPlex(mapper, vars);
            plexNumber = e.plexNumber;
        }
        AddSubDisk(mapper, plexId,
                   {e.column, e.start, e.length, e.diskId, e.plexFlag != 1 && e.memberState == 3});
    }
    return TransferDeviceMapper(mapper);
}

const SimplePlex& PlexAt(const DeviceMapper& mapper, size_t index) {
    auto it = const_cast<DeviceMapper&>(mapper).GetPlextor().GetPlexes().begin();
    std::advance(it, index);
    return dynamic_cast<const SimplePlex&>(*it->second);
}

TEST(PlexBuilding, ExtentsBecomePlexesAndSubDisks) {
    MemoryDisk a(64), b(64);
    const DiskMap disks{{1, &a}, {2, &b}};
    // Two extents of plex 1, then plexes 2 and 3: three plexes, the first with two sub-disks.
    const DeviceMapperPtr mapper = BuildVolume(disks, {{1, 0, 0, 16, 1, 0, 3},
                                                       {1, 0, 0, 16, 2, 0, 3},
                                                       {2, 0, 16, 32, 1, 0, 3},
                                                       {3, 0, 16, 32, 2, 1, 3}});
    ASSERT_NE(mapper, nullptr);
    ASSERT_EQ(mapper->GetPlextor().GetPlexes().size(), 3u);
    const SimplePlex& first = PlexAt(*mapper, 0);
    ASSERT_EQ(first.GetExtents().size(), 2u);
    EXPECT_EQ(first.GetExtents()[0].diskId, 1u);
    EXPECT_EQ(first.GetExtents()[1].diskId, 2u);
    EXPECT_EQ(first.GetDisks(), &mapper->GetMemberDisks());
    EXPECT_FALSE(PlexAt(*mapper, 1).GetExtents()[0].IsFailed());
    EXPECT_TRUE(PlexAt(*mapper, 2).GetExtents()[0].IsFailed());  // needs resynchronisation

    // The volume reads through its first plex: 16 sectors of a, then 16 of b.
    a.Bytes()[15 * 512] = 0xA1;
    b.Bytes()[0] = 0xB1;
    std::vector<uint8_t> data(32 * 512);
    ASSERT_FALSE(mapper->GetPlextor().GetIO().Io(SimpleDisk::kRead, 0, data.data(), 32));
    EXPECT_EQ(data[15 * 512], 0xA1);
    EXPECT_EQ(data[16 * 512], 0xB1);
}

// An extent of a member that is not there becomes a sub-disk that is not usable: it is never
// read, and its plex fails what lies on it.
TEST(PlexBuilding, MissingMemberGivesAnUnusableSubDisk) {
    MemoryDisk a(64);
    const DeviceMapperPtr mapper =
        BuildVolume({{1, &a}}, {{1, 0, 0, 16, 1, 0, 3}, {1, 0, 0, 16, 7, 0, 5}});
    const SimplePlex& plex = PlexAt(*mapper, 0);
    EXPECT_FALSE(plex.GetExtents()[0].IsFailed());
    EXPECT_TRUE(plex.GetExtents()[1].IsFailed());
    std::vector<uint8_t> data(512);
    FastPlextorIO& io = mapper->GetPlextor().GetIO();
    EXPECT_FALSE(io.Io(SimpleDisk::kRead, 15, data.data(), 1));
    EXPECT_TRUE(io.Io(SimpleDisk::kRead, 16, data.data(), 1));
}

TEST(PlexBuilding, CompositeDescriptionMakesNoPlex) {
    DeviceMapperPtr mapper = CreateDeviceMapper({}, {});
    NamedVars::VarContainer composite = Testing::PlexVars(PlexType::kSimple);
    ASSERT_FALSE(composite.Set(Keys::Composite, true));
    EXPECT_EQ(AddPlex(mapper, composite), 0u);
    EXPECT_TRUE(mapper->GetPlextor().GetPlexes().empty());

    ASSERT_FALSE(composite.Set(Keys::Composite, false));
    EXPECT_NE(AddPlex(mapper, composite), 0u);
    EXPECT_EQ(mapper->GetPlextor().GetPlexes().size(), 1u);

    // "Composite" of another type is refused by the variable store.
    NamedVars::VarContainer wrong = Testing::PlexVars(PlexType::kSimple);
    ASSERT_FALSE(wrong.Set(NamedVars::Key<unsigned int>("Composite"), 1u));
    EXPECT_EQ(ThrownCode([&] { (void)AddPlex(mapper, wrong); }), Fdisk::Codes::kVarWrongType);
    // So is a plex without a type, and nothing is stored.
    EXPECT_EQ(ThrownCode([&] { (void)AddPlex(mapper, {}); }), Fdisk::Codes::kVarRequired);
    EXPECT_EQ(mapper->GetPlextor().GetPlexes().size(), 1u);
}

TEST(PlexBuilding, UnknownPlexAddsNothing) {
    MemoryDisk a(64);
    DeviceMapperPtr mapper = CreateDeviceMapper({}, {{1, &a}});
    const uint32_t plex = AddPlex(mapper, Testing::PlexVars(PlexType::kSimple));
    EXPECT_EQ(ThrownCode([&] {
                  AddSubDisk(mapper, plex + 1000, {0, 0, 8, 1, true});
              }),
              Codes::kNoPlex);
    EXPECT_TRUE(PlexAt(*mapper, 0).GetExtents().empty());
    // A member whose sectors cannot be counted in 512 bytes is refused by the plex.
    MemoryDisk odd(8, 520);
    DeviceMapperPtr other = CreateDeviceMapper({}, {{1, &odd}});
    const uint32_t oddPlex = AddPlex(other, Testing::PlexVars(PlexType::kSimple));
    EXPECT_EQ(ThrownCode([&] {
                  AddSubDisk(other, oddPlex, {0, 0, 8, 1, true});
              }),
              Codes::kBadMemberSectorSize);
}

// The mapper keeps its own copy of the member disks; its observer list starts empty.
TEST(PlexBuilding, NewMapper) {
    MemoryDisk a(64), b(64);
    DiskMap disks{{1, &a}};
    DeviceMapperPtr mapper = CreateDeviceMapper({}, disks);
    disks[2] = &b;
    EXPECT_EQ(mapper->GetMemberDisks(), (DiskMap{{1, &a}}));
    EXPECT_EQ(mapper->GetObservers().GetSize(), 0u);
    mapper->GetObservers().Register(nullptr);
    EXPECT_EQ(mapper->GetObservers().GetSize(), 0u);
    EXPECT_TRUE(mapper->GetPlextor().GetPlexes().empty());

    DeviceMapper* const held = mapper.get();
    DeviceMapperPtr moved = TransferDeviceMapper(mapper);
    EXPECT_EQ(mapper, nullptr);
    EXPECT_EQ(moved.get(), held);
}

// A failure while the mapper is built leaves no mapper and passes the error on.
TEST(PlexBuilding, FailedConstructionPassesTheErrorOn) {
    NamedVars::VarContainer vars;
    ASSERT_FALSE(vars.Set(NamedVars::Key<int>("VolumeStatus"), 1));  // of the wrong type
    DeviceMapperPtr mapper;
    EXPECT_EQ(ThrownCode([&] { mapper = CreateDeviceMapper(vars, {}); }),
              Fdisk::Codes::kVarWrongType);
    EXPECT_EQ(mapper, nullptr);
}

// The two clock readings agree with each other and with the system clock.
TEST(PlexBuilding, ClockReadings) {
    struct timeval before {};
    ::gettimeofday(&before, nullptr);
    const uint64_t micro = NowMicroseconds();
    const uint64_t milli = NowMilliseconds();
    struct timeval after {};
    ::gettimeofday(&after, nullptr);
    const uint64_t low = uint64_t(before.tv_sec) * 1000000 + uint64_t(before.tv_usec);
    const uint64_t high = uint64_t(after.tv_sec) * 1000000 + uint64_t(after.tv_usec);
    EXPECT_GE(micro, low);
    EXPECT_LE(micro, high);
    EXPECT_GE(milli, micro / 1000);
    EXPECT_LE(milli, high / 1000);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::DM
