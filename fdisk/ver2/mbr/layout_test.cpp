// The layout of partitions and free gaps: the gaps of sound tables, of damaged ones (which must
// never reach into a partition or past the disk) and of disks beyond 2^32 sectors.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "fdisk/ver2/mbr/disk_table.h"
#include "fdisk/ver2/mbr/testing/layout_checks.h"
#include "fdisk/ver2/mbr/testing/table_builder.h"
#include "fdisk/ver2/testing/sparse_disk.h"

namespace Fdisk::Mbr {
namespace {
namespace CORVALEN_UNIT {

using Testing::Slot;
using Testing::Table;

constexpr uint64_t kCylinder = 255 * 63;
constexpr uint64_t kSectors = 1 << 20;
// The end of the last whole cylinder of the test disk.
constexpr uint64_t kLimit = (kSectors / kCylinder) * kCylinder - 1;

using Gaps = std::vector<std::pair<uint64_t, uint64_t>>;  // first, last sector

Gaps FreeRecords(const std::vector<Entry>& layout) {
    Gaps gaps;
    for (const Entry& e : layout) {
        if (e.GetOwner() == nullptr)
            gaps.emplace_back(e.GetStart(), e.End() - 1);
    }
    return gaps;
}

Table Primaries(std::array<Slot, 4> slots) {
    return {0, slots};
}

struct Case {
    const char* what;
    std::vector<Table> tables;
    Gaps gaps;
};

// Loads each case onto a disk of that many sectors and checks the free records and the layout.
void ExpectGaps(uint64_t sectors, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto disk = Testing::MakeDisk(sectors, c.tables);
        DiskTable table(*disk);
        ASSERT_TRUE(table.Load().IsEmpty());
        const std::vector<Entry> layout = table.GetLayout();
        EXPECT_EQ(FreeRecords(layout), c.gaps);
        EXPECT_EQ(Testing::CheckLayout(table, layout), "");
        for (const Entry& e : layout) {
            if (e.GetOwner() == nullptr) {
                EXPECT_EQ(e.GetType(), 0u);
                EXPECT_EQ(e.GetStartField(), 0u);
            }
        }
    }
}

TEST(MbrLayout, GapsBetweenPartitions) {
    ExpectGaps(
        kSectors,
        {
            {"empty disk: the second track to the last whole cylinder",
             {Primaries({})},
             {{63, kLimit}}},
            {"a partition ending on a cylinder end: the gap begins on the next sector",
             {Primaries({Slot{0x83, 63, kCylinder - 63}})},
             {{kCylinder, kLimit}}},
            {"a partition inside the first cylinder: the gap before ends just before it",
             {Primaries({Slot{0x83, 2048, 16384}})},
             {{63, 2047}, {18459, kLimit}}},
            {"a partition whose last sector begins a cylinder: the gap begins a track later",
             {Primaries({Slot{0x83, 63, kCylinder - 62}})},
             {{kCylinder + 63, kLimit}}},
            {"a gap inside the extended partition",
             {Primaries({Slot{0x05, kCylinder, 10 * kCylinder}}),
              {kCylinder, {Slot{0x83, 63, kCylinder - 63}, Slot{0x05, 3 * kCylinder, kCylinder}}},
              {4 * kCylinder, {Slot{0x83, 63, kCylinder - 63}}}},
             {{63, kCylinder - 1}, {2 * kCylinder, 4 * kCylinder - 1}, {5 * kCylinder, kLimit}}},
            // Damaged tables: no gap may reach into a partition or past the disk.
            {"a partition nested in another",
             {Primaries({Slot{0x83, kCylinder, 10 * kCylinder}, Slot{0x07, 2 * kCylinder, 1000}})},
             {{63, kCylinder - 1}, {11 * kCylinder, kLimit}}},
            {"overlapping partitions",
             {Primaries({Slot{0x83, kCylinder, 2 * kCylinder}, Slot{0x07, 40000, 100000}})},
             {{63, kCylinder - 1}, {140049, kLimit}}},
            {"a partition past the disk's end",
             {Primaries({Slot{0x83, 500000, 2000000}, Slot{0x07, 3000000, 10}})},
             {{63, 31 * kCylinder - 1}}},
            {"a partition wholly beyond the disk",
             {Primaries({Slot{0x83, 2000000, 100}})},
             {{63, kLimit}}},
        });
}

// A blank disk's table lays out as the empty disk does.
TEST(MbrLayout, EmptyTableOfABlankDisk) {
    Fdisk::Testing::SparseDisk disk(kSectors, 512, Testing::TestGeometry(kSectors));
    DiskTable table(disk);
    table.InitEmpty();
    EXPECT_EQ(FreeRecords(table.GetLayout()), (Gaps{{63, kLimit}}));
}

// Beyond 2^32 sectors an entry's 32-bit fields no longer reach: no gap is offered there.
TEST(MbrLayout, NoGapBeyondThirtyTwoBits) {
    constexpr uint64_t kHuge = 1ull << 33;
    constexpr uint64_t kLastReachable = (0x100000000ull / kCylinder) * kCylinder - 1;
    ExpectGaps(kHuge,
               {
                   {"empty", {Primaries({})}, {{63, kLastReachable}}},
                   {"a partition across 2^32",
                    {Primaries({Slot{0x83, kLastReachable + 1 - 100 * kCylinder, 0xFFFFFFFFu}})},
                    {{63, kLastReachable - 100 * kCylinder}}},
               });
}

// Without one whole cylinder, or without a geometry, there is no room for a partition.
TEST(MbrLayout, NoGapWithoutAWholeCylinder) {
    for (const Geometry geometry : {Geometry{63, 254, 0}, Geometry{0, 0, 0}}) {
        Fdisk::Testing::SparseDisk disk(10000, 512, geometry);
        Testing::PutTable(disk, Primaries({Slot{0x83, 63, 100}}));
        DiskTable table(disk);
        ASSERT_TRUE(table.Load().IsEmpty());
        const std::vector<Entry> layout = table.GetLayout();
        EXPECT_TRUE(FreeRecords(layout).empty());
        EXPECT_EQ(layout.size(), 1u);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::Mbr
