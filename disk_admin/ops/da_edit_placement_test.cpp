/*
 * Runs da_place on small hand-made free areas with a stub planner, so the expected sectors can be
 * worked out by hand on one fixed geometry. Each table row supplies the areas, the request and the
 * planner's answers; the loop places the request and compares the error first, then start, size
 * and shift. The planner also records the ranges it was asked about, which lets the loop check
 * that the last planning saw the placement that is returned. A separate test covers a planner that
 * refuses every range.
 */
#include "disk_admin/ops/da_edit_placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "disk_admin/types/da_error_codes.h"

namespace {
namespace CORVALEN_UNIT {

// 63 sectors a track, 16 heads: a cylinder is 1008 sectors.
const Fdisk::Geometry kGeometry{63, 15, 999};
constexpr uint64_t kCylinder = 1008;
// As a largest size this sets no limit: the planner's min then returns the whole range it was
// asked about.
constexpr uint64_t kHuge = UINT64_MAX;

// Answers the smallest size from the table, the largest as the range cut to the table's.
class TablePlanner : public da_size_planner {
public:
    TablePlanner(uint64_t smallest, uint64_t largest, bool fails = false, uint32_t cluster = 0)
        : smallest_(smallest), largest_(largest), fails_(fails), cluster_(cluster) {}
    // The smallest answer ignores size, so it can exceed the range offered. The row with smallest
    // 20161 for a kept place of 20160 sectors needs this to reach the refusal.
    bool plan(uint64_t start, uint64_t size, bool smallest, uint64_t& fs_sectors) override {
        // Recorded before the failure check, so refused plannings are in the list too.
        calls.push_back({start, size});
        if (fails_)
            return false;
        fs_sectors = smallest ? smallest_ : std::min(size, largest_);
        return true;
    }
    // The same value after any planning. da_place reads it only for a FAT16 request that does not
    // grow.
    uint32_t cluster_sectors() const override { return cluster_; }
    std::vector<std::pair<uint64_t, uint64_t>> calls;

private:
    uint64_t smallest_;
    uint64_t largest_;
    bool fails_;
    uint32_t cluster_;
};

// With both kinds possible, a row built from this is never refused for asking for a primary or a
// logical partition.
da_free_area Both(uint64_t start, uint64_t size) {
    return {start, size, true, true};
}

// One row: the input, the planner's two limits and the expected outcome.
struct PlacementCase {
    std::string name;
    std::vector<da_free_area> areas;
    // Braced values follow the member order: start, size, primary, grow, fat16, keeps_place. An
    // empty one asks for a primary partition anywhere, as large as possible.
    da_placement_request request;
    uint64_t smallest;
    uint64_t largest;
    uint32_t error;
    // Start, size and shift are compared only when error is 0; the zeros in refused rows are
    // fillers. For a logical partition, start is the first sector after the shift.
    uint64_t start;
    uint64_t size;
    uint64_t shift;
    uint32_t cluster = 4;  // the cluster size the planner answers
};

TEST(EditPlacement, TableOfPlacementRules) {
    // The first sector number that a 32-bit field cannot hold.
    constexpr uint64_t k32 = uint64_t{1} << 32;
    // Sizes round to cylinder ends. In the row limited to 1500 from 1008, the last sector 2507
    // moves up to 3023, giving 2016 sectors; FAT16 with cluster 4 moves down to 2015, giving 1008,
    // because 2016 is at least 1504. A requested start of 2500 moves back to 2016; the 524 sectors
    // left behind it become 1008, since the smallest size of 100 rounds up to a full cylinder.
    const std::vector<PlacementCase> cases = {
        {"largest area", {Both(1008, 2016), Both(4032, 4032)}, {}, 100, kHuge, 0, 4032, 4032, 0},
        {"first of equal areas",
         {Both(1008, 2016), Both(4032, 2016)},
         {},
         100,
         kHuge,
         0,
         1008,
         2016,
         0},
        {"requested start inside the smaller area",
         {Both(1008, 2016), Both(4032, 4032)},
         {2016, 0, true},
         100,
         kHuge,
         0,
         2016,
         1008,
         0},
        {"requested start mid-cylinder goes to its cylinder start",
         {Both(1008, 2016), Both(4032, 4032)},
         {2500, 0, true},
         100,
         kHuge,
         0,
         2016,
         1008,
         0},
        {"requested start in no area",
         {Both(1008, 2016)},
         {6000, 0, true},
         100,
         kHuge,
         kDaNoFreeArea,
         0,
         0,
         0},
        {"size cut to the largest planned (to its cylinder end)",
         {Both(1008, 4032)},
         {0, 4032, true},
         100,
         1500,
         0,
         1008,
         2 * kCylinder,
         0},
        {"size raised to the smallest planned",
         {Both(1008, 4032)},
         {0, 1008, true},
         2500,
         kHuge,
         0,
         1008,
         3 * kCylinder,
         0},
        {"FAT16 without growing ends on the cylinder end below",
         {Both(1008, 4032)},
         {0, 0, true, false, true},
         100,
         1500,
         0,
         1008,
         kCylinder,
         0},
        {"FAT16 growing keeps the cylinder end above",
         {Both(1008, 4032)},
         {0, 0, true, true, true},
         100,
         1500,
         0,
         1008,
         2 * kCylinder,
         0},
        // 1500 + 600 passes the cylinder end above (2016): the cluster fills it.
        {"FAT16 whose cluster reaches the cylinder end above keeps it",
         {Both(1008, 4032)},
         {0, 0, true, false, true},
         100,
         1500,
         0,
         1008,
         2 * kCylinder,
         0,
         600},
        // A kept place (a target holder's range) is neither moved nor cut; a file system a
        // cylinder of 16065 sectors or more smaller than it is refused unless it grows.
        {"kept place 16064 beyond its file system",
         {Both(1000, 20160)},
         {1000, 20160, true, false, false, true},
         100,
         20160 - 16064,
         0,
         1000,
         20160,
         0},
        {"kept place 16065 beyond its file system",
         {Both(1000, 20160)},
         {1000, 20160, true, false, false, true},
         100,
         20160 - 16065,
         kDaSizeOutOfRange,
         0,
         0,
         0},
        {"kept place 16065 beyond a growing file system",
         {Both(1000, 20160)},
         {1000, 20160, true, true, false, true},
         100,
         20160 - 16065,
         0,
         1000,
         20160,
         0},
        {"kept place smaller than the smallest file system",
         {Both(1000, 20160)},
         {1000, 20160, true, false, false, true},
         20161,
         kHuge,
         kDaSizeOutOfRange,
         0,
         0,
         0},
        {"logical leaves a track for its boot record",
         {{1008, 4032, false, true}},
         {0, 0, false},
         100,
         kHuge,
         0,
         1071,
         4032 - 63,
         63},
        {"primary where only a logical fits",
         {{1008, 4032, false, true}},
         {0, 0, true},
         100,
         kHuge,
         kDaCannotPlace,
         0,
         0,
         0},
        {"logical where only a primary fits",
         {{1008, 4032, true, false}},
         {0, 0, false},
         100,
         kHuge,
         kDaCannotPlace,
         0,
         0,
         0},
        {"no free area", {}, {}, 100, kHuge, kDaNoFreeArea, 0, 0, 0},
        {"area beyond 32 bits is not offered",
         {Both(k32 + 1008, 4032)},
         {},
         100,
         kHuge,
         kDaNoFreeArea,
         0,
         0,
         0},
        // A disk larger than an MBR addresses: its free area is offered up to the first 2^32
        // sectors, as the MBR tools do; a place that ends past them lies in no offered area.
        {"area across the 32-bit end is cut at it",
         {Both(1008, 2016), Both(k32 - 20416, 80640)},
         {},
         100,
         kHuge,
         0,
         k32 - 20416,
         20416,
         0},
        {"area across the 32-bit end cut below a larger one",
         {Both(1008, 30240), Both(k32 - 20416, 80640)},
         {},
         100,
         kHuge,
         0,
         1008,
         30240,
         0},
        {"requested place across the 32-bit end",
         {Both(k32 - 20416, 80640)},
         {k32 - 10080, 20160, true},
         100,
         kHuge,
         kDaNoFreeArea,
         0,
         0,
         0},
        {"size beyond 32 bits",
         {Both(1008, 4032)},
         {0, k32, true},
         100,
         kHuge,
         kDaCannotPlace,
         0,
         0,
         0},
        {"area start moved to a track start shrinks it",
         {Both(1000, 2024)},
         {},
         100,
         kHuge,
         0,
         1008,
         2016,
         0},
    };
    for (const PlacementCase& c : cases) {
        // Names the row in each failure message, as all rows share one test.
        SCOPED_TRACE(c.name);
        // A new planner for each row, so calls holds only that row's plannings.
        TablePlanner planner(c.smallest, c.largest, false, c.cluster);
        const da_placement p = da_place(c.areas, c.request, kGeometry, planner);
        EXPECT_EQ(p.error, c.error);
        // A refused kept place may still carry its start and size, so these are not compared with
        // the row's zeros.
        if (c.error != 0)
            continue;
        EXPECT_EQ(p.start, c.start);
        EXPECT_EQ(p.size, c.size);
        EXPECT_EQ(p.shift, c.shift);
        // Whatever was chosen stays inside the area and within an entry's fields.
        EXPECT_GE(p.start - p.shift, p.area_start);
        EXPECT_LE(p.start + p.size, p.area_start + p.area_size);
        // The end is exclusive, so equality is allowed: the area cut at the limit ends exactly
        // there, and its last sector is still UINT32_MAX.
        EXPECT_LE(p.start + p.size, uint64_t{1} << 32);
        // The final planning ran on the final values.
        ASSERT_FALSE(planner.calls.empty());
        // The planned start already includes the shift: the logical row must end with 1071 and
        // 3969, not 1008 and 4032.
        EXPECT_EQ(planner.calls.back(), std::make_pair(p.start, p.size));
    }
}

TEST(EditPlacement, FailedPlanningIsSizeError) {
    TablePlanner planner(0, 0, true);
    // The first planning fails while the limits are worked out, which gives this error;
    // kDaPlanningFailed is kept for a failure of the final planning. The planner's zero sizes are
    // never read.
    EXPECT_EQ(da_place({Both(1008, 4032)}, {}, kGeometry, planner).error, kDaSizeOutOfRange);
}

}  // namespace CORVALEN_UNIT
}  // namespace
