#include "fdisk/ver2/portion.h"

#include <gtest/gtest.h>

#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "fdisk/ver2/testing/model_fakes.h"

namespace Fdisk {
namespace {
namespace CORVALEN_UNIT {

using Testing::MemoryDisk;
using Testing::TestGptLocation;
using Testing::TestMbrLocation;
using Testing::TestRawLocation;

// Counts the kinds it is shown; overrides only the MBR visit.
class MbrOnly : public LocationVisitor {
public:
    void Visit(MbrLocation&) override { ++mbr; }
    int mbr = 0;
};

TEST(Portion, CopyKeepsIdentityAndHasItsOwnLocation) {
    MemoryDisk disk(100);
    PSPortion source(7, std::make_unique<TestMbrLocation>(1, &disk, 10, 20), false, kViewFull);
    PSPortion copy = source;
    EXPECT_EQ(copy.GetId(), source.GetId());
    EXPECT_EQ(copy.GetDriverId(), 7u);
    EXPECT_FALSE(copy.IsEmpty());
    EXPECT_EQ(copy.GetViewMode(), kViewFull);
    EXPECT_NE(&copy.GetLocation(), &source.GetLocation());
    EXPECT_NE(&copy.GetDisk(), &source.GetDisk());

    PSPortion other(9, std::make_unique<TestRawLocation>(2, &disk), true, kViewNoIo);
    other = source;
    EXPECT_EQ(other.GetId(), source.GetId());
    EXPECT_EQ(other.GetDriverId(), 7u);
    EXPECT_FALSE(other.IsEmpty());
    EXPECT_EQ(other.GetViewMode(), kViewFull);
    MbrOnly visitor;
    other.GetLocation().Accept(visitor);
    EXPECT_EQ(visitor.mbr, 1);
}

TEST(Portion, ViewReadsThePortionsSectors) {
    MemoryDisk disk(100);
    for (size_t i = 0; i < disk.Bytes().size(); ++i)
        disk.Bytes()[i] = static_cast<uint8_t>(i / 512);
    PSPortion portion(1, std::make_unique<TestMbrLocation>(1, &disk, 10, 20), false, kViewFull);
    EXPECT_EQ(portion.GetDisk().GetSectorSize(), 512u);
    EXPECT_EQ(portion.GetDisk().GetLastSector(), 19u);
    std::vector<uint8_t> sector(512);
    ASSERT_TRUE(portion.GetDisk().IoOp(SimpleDisk::kRead, 3, sector.data(), 1).IsEmpty());
    EXPECT_EQ(sector[0], 13);
    EXPECT_EQ(sector[511], 13);
}

TEST(Portion, NoIoPortionNeverReachesTheDisk) {
    MemoryDisk disk(100);
    PSPortion portion(1, std::make_unique<TestRawLocation>(1, &disk), false, kViewNoIo);
    const size_t made = disk.Requests().size();  // the raw location's look at sector 0
    std::vector<uint8_t> sector(512);
    for (int32_t op : {SimpleDisk::kRead, SimpleDisk::kWrite, SimpleDisk::kRereadPartitionTable}) {
        EXPECT_EQ(portion.GetDisk().IoOp(op, 0, sector.data(), 1).GetCode(), Codes::kIoRefused);
    }
    EXPECT_EQ(disk.Requests().size(), made);
}

TEST(Portion, DefaultPortionCannotBeBuilt) {
    PortionMap map;
    try {
        (void)map[42];
        FAIL() << "a default portion was inserted";
    } catch (const Error& error) {
        EXPECT_EQ(error.GetCode(), Codes::kNotImplemented);
    }
    EXPECT_TRUE(map.empty());
    DummyLocation dummy;
    MbrOnly visitor;
    EXPECT_THROW(dummy.Accept(visitor), Error);
    EXPECT_THROW((void)dummy.GetDisk(), Error);
    EXPECT_NE(dummy.Clone(), nullptr);
}

TEST(Portion, VisitorSeesOnlyItsKinds) {
    MemoryDisk disk(10);
    TestGptLocation gpt(1, &disk, 1, 2);
    TestMbrLocation mbr(1, &disk, 1, 2);
    MbrOnly visitor;
    gpt.Accept(visitor);
    EXPECT_EQ(visitor.mbr, 0);
    mbr.Accept(visitor);
    EXPECT_EQ(visitor.mbr, 1);
}

TEST(Portion, MatchTest) {
    MemoryDisk disk(10);
    auto make = [&](uint32_t id) {
        PSPortion p(1, std::make_unique<TestRawLocation>(1, &disk), false, kViewFull);
        p.SetId(id);
        return p;
    };
    auto map = [&](std::vector<std::pair<uint32_t, uint32_t>> entries) {
        PortionMap m;
        for (auto [key, id] : entries)
            m.emplace(key, make(id));
        return m;
    };
    struct Case {
        PortionMap a, b;
        bool matches;
    };
    const Case cases[] = {
        {map({}), map({}), true},
        {map({}), map({{1, 1}}), true},
        {map({{1, 1}, {2, 2}}), map({{1, 1}, {2, 2}}), true},
        {map({{1, 1}, {2, 2}}), map({{1, 1}, {2, 3}}), false},  // one portion id differs
        {map({{1, 1}, {2, 2}}), map({{1, 1}, {2, 2}, {3, 3}}), true},
        {map({{1, 1}, {2, 2}, {3, 3}}), map({{1, 1}, {2, 2}}), false},
        {map({{1, 1}, {3, 3}}), map({{1, 1}, {2, 2}, {3, 3}}), false},  // keys by position
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(Matches(cases[i].a, cases[i].b), cases[i].matches) << "case " << i;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk
