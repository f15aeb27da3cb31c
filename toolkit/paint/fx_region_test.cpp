// Region operators against brute-force pixel sets: random regions on a small grid, every
// operator and query compared pixel by pixel.
#include <gtest/gtest.h>

#include <bitset>
#include <random>

#include "toolkit/paint/fx_region.h"

namespace {
namespace CORVALEN_UNIT {

constexpr int kGrid = 24;
using Pixels = std::bitset<kGrid * kGrid>;

// The same pixels held twice, as a region and as one bit per grid cell at index y * kGrid + x;
// Apply keeps the two in step.
struct Pair {
    FXRegion region;
    Pixels pixels;
};

// Adds or removes one rectangle in both forms. It must lie inside the grid, since the bit index is
// not checked: x = 24 in row 0 would land on the first cell of row 1.
void Apply(Pair& p, int x, int y, int w, int h, bool add) {
    const FXRegion rect(x, y, w, h);
    if (add) {
        p.region += rect;
    } else {
        p.region -= rect;
    }
    for (int yy = y; yy < y + h; ++yy) {
        for (int xx = x; xx < x + w; ++xx) {
            p.pixels[yy * kGrid + xx] = add;
        }
    }
}

// Rectangles within the grid (the offset test moves by at most 3 and stays inside a wider one).
Pair RandomRegion(std::mt19937& random) {
    Pair p;
    // Starts run from 0 to 20, and the sizes are cut so that no far edge passes 21: with x = 20
    // the width is min(size, 1) = 1. When n is 0 the pair stays empty, which covers the empty
    // region too.
    std::uniform_int_distribution<int> coord(0, kGrid - 4);
    std::uniform_int_distribution<int> size(1, 8);
    const int n = std::uniform_int_distribution<int>(0, 6)(random);
    for (int i = 0; i < n; ++i) {
        const int x = coord(random);
        const int y = coord(random);
        const int w = std::min(size(random), kGrid - 3 - x);
        const int h = std::min(size(random), kGrid - 3 - y);
        // The first rectangle is added, since removing from an empty region does nothing; later
        // ones are removed about one time in three, which cuts notches and holes.
        Apply(p, x, y, w, h, i == 0 || random() % 3 != 0);
    }
    return p;
}

// Reads a region back one pixel at a time. The offset is added to each probe, so a region moved by
// (3, 2) and read with dx = 3 and dy = 2 gives the pixels it had before the move.
Pixels PixelsOf(const FXRegion& region, int dx = 0, int dy = 0) {
    Pixels out;
    for (int y = 0; y < kGrid; ++y) {
        for (int x = 0; x < kGrid; ++x) {
            out[y * kGrid + x] = region.contains(x + dx, y + dy);
        }
    }
    return out;
}

TEST(FXRegion, OperatorsAgreeWithPixelSets) {
    // The fixed seed repeats the same sequence on each run, so the round number printed on a
    // failure leads back to the same regions.
    std::mt19937 random(81);
    for (int round = 0; round < 300; ++round) {
        const Pair a = RandomRegion(random);
        const Pair b = RandomRegion(random);
        // Ends the test at once on a mismatch, because the operator checks below mean nothing if
        // the operand already differs from its pixels.
        ASSERT_EQ(PixelsOf(a.region), a.pixels);
        EXPECT_EQ(PixelsOf(a.region + b.region), a.pixels | b.pixels) << round;
        EXPECT_EQ(PixelsOf(a.region * b.region), a.pixels & b.pixels) << round;
        EXPECT_EQ(PixelsOf(a.region - b.region), a.pixels & ~b.pixels) << round;
        EXPECT_EQ(PixelsOf(a.region ^ b.region), a.pixels ^ b.pixels) << round;
        EXPECT_EQ(a.region.empty(), a.pixels.none());
        EXPECT_EQ(a.region == b.region, a.pixels == b.pixels);
        FXRegion moved(a.region);
        moved.offset(3, 2);
        EXPECT_EQ(PixelsOf(moved, 3, 2), a.pixels);

        // Bounds: the smallest rectangle around the pixels.
        FXRectangle box;
        a.region.bounds(box);
        // The start values are inverted so that the first set pixel replaces all four. Far edges
        // are one past the last pixel: a single pixel at (5, 7) gives 5, 7, 6, 8 and so a size of
        // 1 x 1.
        int x1 = kGrid, y1 = kGrid, x2 = 0, y2 = 0;
        for (int i = 0; i < kGrid * kGrid; ++i) {
            if (a.pixels[i]) {
                x1 = std::min(x1, i % kGrid);
                y1 = std::min(y1, i / kGrid);
                x2 = std::max(x2, i % kGrid + 1);
                y2 = std::max(y2, i / kGrid + 1);
            }
        }
        if (a.pixels.none()) {
            EXPECT_EQ(box.x | box.y | box.w | box.h, 0);
        } else {
            EXPECT_EQ(box.x, x1);
            EXPECT_EQ(box.y, y1);
            EXPECT_EQ(box.w, x2 - x1);
            EXPECT_EQ(box.h, y2 - y1);
        }

        // Rectangle containment: every pixel of it in the set.
        std::uniform_int_distribution<int> coord(0, kGrid - 6);
        // Starts up to 18 and sizes up to 5 keep far edges at 23 or less, so the pixel lookup
        // stays inside the grid.
        std::uniform_int_distribution<int> size(1, 5);
        for (int k = 0; k < 10; ++k) {
            const int x = coord(random), y = coord(random), w = size(random), h = size(random);
            bool all = true;
            for (int yy = y; yy < y + h; ++yy) {
                for (int xx = x; xx < x + w; ++xx) {
                    all = all && a.pixels[yy * kGrid + xx];
                }
            }
            EXPECT_EQ(a.region.contains(x, y, w, h), all) << round << " " << x << "," << y;
        }
    }
}

TEST(FXRegion, ARegionContainsItsOwnRectangleAndNoMore) {
    struct Case {
        int x, y, w, h;
        bool inside;
    };
    // Covers x from 4 to 13 and y from 5 to 10, so (13, 10) is the last pixel inside and (14, 10)
    // the first one past the right edge. The case of width 0 expects false although its position
    // is inside.
    const FXRegion region(FXRectangle{4, 5, 10, 6});
    const Case cases[] = {
        {4, 5, 10, 6, true},  {5, 6, 8, 4, true},   {4, 5, 11, 6, false},  {4, 5, 10, 7, false},
        {3, 5, 10, 6, false}, {13, 10, 1, 1, true}, {14, 10, 1, 1, false}, {4, 5, 0, 6, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(region.contains(c.x, c.y, c.w, c.h), c.inside)
            << c.x << "," << c.y << " " << c.w << "x" << c.h;
    }
    // An L shape holds each arm but not the box around them.
    const FXRegion ell = FXRegion(0, 0, 10, 2) + FXRegion(0, 0, 2, 10);
    EXPECT_TRUE(ell.contains(0, 0, 10, 2));
    EXPECT_TRUE(ell.contains(0, 0, 2, 10));
    EXPECT_FALSE(ell.contains(0, 0, 10, 10));
}

// The compound operators are given their own object, which they answer without calling the layer's
// two-region operations: union and intersection leave the region as it is, the other two empty it.
// The expression a ^ a works on a copy of a, so it takes the ordinary path instead.
TEST(FXRegion, SelfCombinations) {
    FXRegion a = FXRegion(1, 1, 5, 5) + FXRegion(8, 2, 3, 3);
    const FXRegion same = a;
    EXPECT_TRUE((a ^ a).empty());
    EXPECT_TRUE(FXRegion(2, 3, 4, 5) == FXRegion(2, 3, 4, 5));
    a += a;
    EXPECT_TRUE(a == same);
    a *= a;
    EXPECT_TRUE(a == same);
    a ^= a;
    EXPECT_TRUE(a.empty());
    FXRegion b = same;
    b -= b;
    EXPECT_TRUE(b.empty());
}

}  // namespace CORVALEN_UNIT
}  // namespace
