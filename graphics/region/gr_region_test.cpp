// GrRegion: the worked cases, the band layout the operations leave, and the array reuse.
#include "graphics/region/gr_region.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/region/testing/region_checks.h"

namespace {
namespace CORVALEN_UNIT {

using gr_testing::Describe;
using gr_testing::RegionInvariantsHold;

// The -1 values make a bounds() call that writes nothing fail the comparison with 0, 0, 0, 0
// expected of an empty region.
GrRect Bounds(const GrRegion& r) {
    GrRect b{-1, -1, -1, -1};
    r.bounds(b);
    return b;
}

void ExpectRect(const GrRect& got, GrRect want) {
    EXPECT_EQ(got.x1, want.x1);
    EXPECT_EQ(got.y1, want.y1);
    EXPECT_EQ(got.x2, want.x2);
    EXPECT_EQ(got.y2, want.y2);
}

TEST(GrRegion, EmptyRectanglesGiveEmptyRegions) {
    // No width, no height, and x2 below x1 (5 against 1) must all count as empty.
    for (const GrRect r : {GrRect{0, 0, 0, 5}, GrRect{0, 0, 5, 0}, GrRect{5, 0, 1, 9}}) {
        GrRegion region(r);
        EXPECT_TRUE(region.isEmpty());
        ExpectRect(Bounds(region), GrRect{0, 0, 0, 0});
        int x = -1;
        int y = -1;
        region.firstPoint(x, y);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
    }
    GrRegion none;
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.bandCapacity(), 0);
    EXPECT_FALSE(none.contains(0, 0));
}

TEST(GrRegion, RectangleRegionGetsRoomForTenBandsAndSpans) {
    GrRegion region(GrRect{1, 2, 3, 4});
    ASSERT_EQ(region.bandCount(), 1);
    EXPECT_EQ(region.bandCapacity(), 10);
    EXPECT_EQ(region.bands()[0].list.capacity, 10);
    EXPECT_EQ(region.bands()[0].top, 2);
    EXPECT_EQ(region.bands()[0].bottom, 4);
    EXPECT_TRUE(region.contains(1, 2));
    EXPECT_TRUE(region.contains(2, 3));
    EXPECT_FALSE(region.contains(3, 3));  // right and bottom edges lie outside
    EXPECT_FALSE(region.contains(2, 4));
    // setRect reuses the arrays.
    const GrBand* before = region.bands();
    // One band with one span fits the ten slots already there, so the band array keeps its
    // address.
    region.setRect(GrRect{10, 10, 20, 20});
    EXPECT_EQ(region.bands(), before);
    EXPECT_TRUE(region.contains(15, 15));
    // An empty rectangle drops the bands but keeps the ten slots, whereas clear() brings the
    // capacity down to 0.
    region.setRect(GrRect{0, 0, 0, 0});
    EXPECT_TRUE(region.isEmpty());
    EXPECT_EQ(region.bandCapacity(), 10);
}

TEST(GrRegion, DisjointUnionKeepsTheGapOutside) {
    GrRegion region(GrRect{0, 0, 5, 10});
    region.unite(GrRect{0, 20, 5, 30});
    EXPECT_TRUE(RegionInvariantsHold(region));
    // Three bands: the two rectangles and the empty band between them.
    ASSERT_EQ(region.bandCount(), 3) << Describe(region);
    // The gap [10, 20) is stored as a band without spans, since each band must start where the one
    // before it ends.
    EXPECT_EQ(region.bands()[1].list.count, 0);
    EXPECT_FALSE(region.contains(2, 15));
    EXPECT_TRUE(region.contains(2, 5));
    EXPECT_TRUE(region.contains(2, 25));
    ExpectRect(Bounds(region), GrRect{0, 0, 5, 30});
    // This operand changes bands at y = 12 and y = 18, both inside the gap, and its spans lie left
    // and right of [0, 5). Subtracting it must leave the pixels alone, and the invariant check
    // fails if the gap ends up as several equal empty bands.
    GrRegion elsewhere(GrRect{100, 0, 110, 40});
    elsewhere.unite(GrRect{-50, 12, -40, 18});
    region.subtract(elsewhere);
    EXPECT_FALSE(region.contains(2, 15));
    EXPECT_TRUE(region.contains(2, 5));
    EXPECT_TRUE(region.contains(4, 29));
    EXPECT_TRUE(RegionInvariantsHold(region));
}

// Other's bands lie wholly above this region: each is copied in turn, and only below the last of
// them does an empty band fill the gap down to this region's top.
TEST(GrRegion, UnionWithSeveralBandsAboveTheRegion) {
    GrRegion region(GrRect{0, 10, 5, 20});
    GrRegion above(GrRect{0, 0, 5, 3});
    above.unite(GrRect{0, 3, 9, 6});
    ASSERT_EQ(above.bandCount(), 2);
    region.unite(above);
    EXPECT_TRUE(RegionInvariantsHold(region));
    // [0, 3) and [3, 6) come from above, then the gap [6, 10) and the region's own [10, 20).
    ASSERT_EQ(region.bandCount(), 4) << Describe(region);
    EXPECT_EQ(region.bands()[2].top, 6);
    EXPECT_EQ(region.bands()[2].bottom, 10);
    EXPECT_EQ(region.bands()[2].list.count, 0);
    EXPECT_TRUE(region.contains(7, 4));
    EXPECT_FALSE(region.contains(7, 1));
    EXPECT_FALSE(region.contains(2, 8));
    EXPECT_TRUE(region.contains(2, 12));
}

TEST(GrRegion, TouchingSpansCoverBothHalves) {
    GrRegion region(GrRect{0, 0, 5, 3});
    // InsertSpan joins spans only where they overlap. For [5, 10) against [0, 5), the last span
    // starting at or before 9 has index 0 and the first ending after 5 would have index 1, so the
    // new span goes in beside the old one. The invariants allow spans that touch.
    region.unite(GrRect{5, 0, 10, 3});
    EXPECT_TRUE(region.contains(4, 1));
    EXPECT_TRUE(region.contains(5, 1));
    EXPECT_FALSE(region.contains(10, 1));
    ExpectRect(Bounds(region), GrRect{0, 0, 10, 3});
    EXPECT_TRUE(RegionInvariantsHold(region));
}

TEST(GrRegion, OperationsWithItself) {
    GrRegion region(GrRect{0, 0, 10, 10});
    region.subtract(GrRect{3, 3, 6, 6});
    const std::string before = Describe(region);
    // Target and operand are one object here, so a rewrite in place could change spans it has yet
    // to read.
    region.unite(region);
    EXPECT_EQ(Describe(region), before);
    region.intersect(region);
    EXPECT_EQ(Describe(region), before);
    region.subtract(region);
    EXPECT_TRUE(region.isEmpty());
    EXPECT_EQ(region.bandCount(), 0);
}

TEST(GrRegion, EmptyOperands) {
    GrRegion region(GrRect{0, 0, 10, 10});
    region.intersect(GrRect{4, 4, 4, 8});
    EXPECT_TRUE(region.isEmpty());

    GrRegion empty;
    empty.unite(GrRect{2, 3, 7, 9});
    ASSERT_EQ(empty.bandCount(), 1);
    ExpectRect(Bounds(empty), GrRect{2, 3, 7, 9});
    // Empty rectangles change nothing in a union or subtraction, wherever they lie: {5, 5, 5, 5}
    // is inside the region and still cuts nothing.
    empty.unite(GrRect{0, 0, 0, 0});
    empty.subtract(GrRect{5, 5, 5, 5});
    ExpectRect(Bounds(empty), GrRect{2, 3, 7, 9});

    GrRegion nothing;
    empty.unite(nothing);
    empty.subtract(nothing);
    ExpectRect(Bounds(empty), GrRect{2, 3, 7, 9});
    empty.intersect(nothing);
    EXPECT_TRUE(empty.isEmpty());
}

TEST(GrRegion, OffsetMovesEveryBandAndSpan) {
    GrRegion region(GrRect{0, 0, 10, 10});
    region.subtract(GrRect{3, 3, 6, 6});
    const std::string before = Describe(region);
    region.offset(0, 0);
    EXPECT_EQ(Describe(region), before);
    region.offset(-5, 7);
    ExpectRect(Bounds(region), GrRect{-5, 7, 5, 17});
    // Before the move (-1, 11) was (4, 4), inside the hole, and (-5, 7) was the corner (0, 0).
    EXPECT_FALSE(region.contains(-1, 11));
    EXPECT_TRUE(region.contains(-5, 7));
    GrRegion empty;
    empty.offset(3, 3);
    EXPECT_TRUE(empty.isEmpty());
}

TEST(GrRegion, HoleInTheMiddleLeavesThreeBands) {
    GrRegion region(GrRect{0, 0, 10, 10});
    region.subtract(GrRect{3, 4, 6, 7});
    ASSERT_EQ(region.bandCount(), 3) << Describe(region);
    const GrBand* b = region.bands();
    EXPECT_EQ(b[0].top, 0);
    EXPECT_EQ(b[0].bottom, 4);
    EXPECT_EQ(b[0].list.count, 1);
    EXPECT_EQ(b[1].top, 4);
    EXPECT_EQ(b[1].bottom, 7);
    ASSERT_EQ(b[1].list.count, 2);
    EXPECT_EQ(b[1].list.spans[0].x2, 3);
    EXPECT_EQ(b[1].list.spans[1].x1, 6);
    EXPECT_EQ(b[2].top, 7);
    EXPECT_EQ(b[2].bottom, 10);
    for (int y = 4; y < 7; ++y) {
        for (int x = 3; x < 6; ++x) {
            EXPECT_FALSE(region.contains(x, y));
        }
    }
    // Filling the hole again covers every pixel; the touching spans may stay apart.
    region.unite(GrRect{3, 4, 6, 7});
    // The middle band may now hold [0, 3), [3, 6) and [6, 10). That list differs from the single
    // [0, 10) of its neighbours, so the band count is not checked here.
    EXPECT_TRUE(RegionInvariantsHold(region));
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            EXPECT_TRUE(region.contains(x, y));
        }
    }
    // Uniting a span that overlaps the pieces joins them into one again.
    region.unite(GrRect{2, 4, 7, 7});
    // [2, 7) overlaps all the pieces, which become [0, 10); the middle band then equals its
    // neighbours and the three have to merge.
    EXPECT_EQ(region.bandCount(), 1) << Describe(region);
}

TEST(GrRegion, FirstPointSkipsEmptyBands) {
    GrRegion region(GrRect{4, 0, 9, 3});
    region.unite(GrRect{1, 6, 2, 8});
    region.subtract(GrRect{0, 0, 20, 3});  // the top band becomes empty
    int x = -1;
    int y = -1;
    region.firstPoint(x, y);
    // Both the emptied top rows and the gap [3, 6) are passed over, so the answer is the corner of
    // the second rectangle.
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 6);
    ExpectRect(Bounds(region), GrRect{1, 6, 2, 8});
}

TEST(GrRegion, CopiesAreDeepAndGrowToTheSourceCapacity) {
    GrRegion source;
    for (int i = 0; i < 30; ++i) {
        // Rectangle i fills only row i, at [3i, 3i + 2), so no two bands are equal and the 30 of
        // them outgrow ten slots.
        source.unite(GrRect{i * 3, i, i * 3 + 2, i + 1});
    }
    ASSERT_GT(source.bandCapacity(), 10);
    GrRegion target(GrRect{0, 0, 1, 1});
    target = source;
    EXPECT_EQ(target.bandCapacity(), source.bandCapacity());
    EXPECT_EQ(Describe(target), Describe(source));
    EXPECT_NE(target.bands(), source.bands());
    // Emptying the source must not reach the target's spans: (6, 2) belongs to rectangle 2, which
    // is [6, 8) in row 2.
    source.subtract(GrRect{0, 0, 100, 100});
    EXPECT_TRUE(source.isEmpty());
    EXPECT_TRUE(target.contains(6, 2));
    GrRegion copy(target);
    EXPECT_EQ(Describe(copy), Describe(target));
    GrRegion& alias = target;
    // Assigning a region to itself must not free or clear the arrays it copies from.
    target = alias;
    EXPECT_TRUE(target.contains(6, 2));
    target.clear();
    EXPECT_EQ(target.bandCapacity(), 0);
    EXPECT_TRUE(target.isEmpty());
    target.unite(GrRect{0, 0, 2, 2});
    EXPECT_TRUE(target.contains(1, 1));
}

// Many small rectangles force the band and span arrays to grow while the operations rewrite them
// in place; every step still yields a valid band list.
TEST(GrRegion, GrowthInsideTheOperations) {
    GrRegion comb;
    for (int x = 0; x < 100; x += 4) {
        // The spans [0, 2), [4, 6) up to [96, 98) never touch, so the one band ends with 25 of
        // them, past two growths of 10.
        comb.unite(GrRect{x, 0, x + 2, 100});
        ASSERT_TRUE(RegionInvariantsHold(comb));
    }
    ASSERT_EQ(comb.bandCount(), 1);
    EXPECT_EQ(comb.bands()[0].list.count, 25);
    // Horizontal stripes cut through the comb split its one band into 50.
    GrRegion stripes;
    for (int y = 0; y < 100; y += 2) {
        stripes.unite(GrRect{-10, y, 200, y + 1});
    }
    GrRegion cut = comb;
    cut.subtract(stripes);
    ASSERT_TRUE(RegionInvariantsHold(cut));
    // Even rows lose all their spans and odd rows keep the comb, so 100 bands of one row
    // alternate; row 0 stays as an empty band at the top.
    EXPECT_EQ(cut.bandCount(), 100);
    EXPECT_FALSE(cut.contains(0, 0));
    EXPECT_TRUE(cut.contains(0, 1));
    comb.intersect(stripes);
    ASSERT_TRUE(RegionInvariantsHold(comb));
    // (1, 0) lies in a comb span and a stripe, (1, 1) misses the stripes, and (2, 0) misses the
    // comb.
    EXPECT_TRUE(comb.contains(1, 0));
    EXPECT_FALSE(comb.contains(1, 1));
    EXPECT_FALSE(comb.contains(2, 0));
    // Cutting holes into every span of one band writes two pieces for each.
    GrRegion row(GrRect{0, 0, 100, 1});
    for (int x = 1; x < 100; x += 3) {
        row.subtract(GrRect{x, 0, x + 1, 1});
    }
    ASSERT_TRUE(RegionInvariantsHold(row));
    // The 33 cuts at x = 1, 4 and so on to 97 leave 34 pieces: [0, 1), [2, 4), up to [98, 100).
    EXPECT_EQ(row.bands()[0].list.count, 34);
}

}  // namespace CORVALEN_UNIT
}  // namespace
