// Seeded random sequences of region operations, each step checked against pixman's regions on the
// same input: the same pixels, the same bounds and first point, and the band invariants.
#include <gtest/gtest.h>
#include <pixman.h>

#include <random>

#include "graphics/region/gr_region.h"
#include "graphics/region/testing/region_checks.h"

namespace {
namespace CORVALEN_UNIT {

using gr_testing::RegionInvariantsHold;
using gr_testing::SamePixels;

// A GrRegion and the pixman region that must cover the same pixels.
struct Pair {
    GrRegion ours;
    pixman_region32_t theirs;

    Pair() { pixman_region32_init(&theirs); }
    ~Pair() { pixman_region32_fini(&theirs); }
    // A member-wise copy would share pixman's allocated data, and both destructors would then
    // release it. Copies are made with pixman_region32_copy instead.
    Pair(const Pair&) = delete;
    Pair& operator=(const Pair&) = delete;
};

// The source of all random choices in a test run. One generator serves rectangles, regions and
// picks, so adding or reordering a draw changes everything that follows for that seed.
class Sequence {
public:
    explicit Sequence(unsigned seed, int range) : random_(seed), range_(range) {}

    GrRect rect() {
        // Starts below zero so that negative coordinates occur: a range of 64 gives -8 to 64, with
        // sizes from 0 to 32.
        std::uniform_int_distribution<int> coord(-range_ / 8, range_);
        std::uniform_int_distribution<int> size(0, range_ / 2);
        const int x = coord(random_);
        const int y = coord(random_);
        // Now and then an empty or inverted rectangle.
        if (pick(20) == 0) {
            // x2 is never greater than x, so the rectangle is empty even when both sizes come out
            // as 0.
            return GrRect{x, y, x - size(random_), y + size(random_)};
        }
        // The added 1 keeps width and height at least 1. Braced initialisers are evaluated left to
        // right, so the order of the two draws is fixed.
        return GrRect{x, y, x + 1 + size(random_), y + 1 + size(random_)};
    }

    // A region of one to five rectangles, in both forms.
    void region(Pair& out) {
        // Adds to what `out` already holds. Some or all of the rectangles may be empty, so the
        // result can be empty too.
        const int n = 1 + pick(5);
        for (int i = 0; i < n; ++i) {
            const GrRect r = rect();
            out.ours.unite(r);
            unite(&out.theirs, r);
        }
    }

    // The distribution includes both ends, hence n - 1; n must be at least 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    static void unite(pixman_region32_t* region, const GrRect& r) {
        // pixman takes width and height as unsigned, so an inverted rectangle would become a huge
        // one.
        if (!r.isEmpty()) {
            pixman_region32_union_rect(region, region, r.x1, r.y1, r.x2 - r.x1, r.y2 - r.y1);
        }
    }
    // Initialises `out` itself, so the caller passes an uninitialised region and must call
    // pixman_region32_fini on it afterwards.
    static void rectRegion(pixman_region32_t* out, const GrRect& r) {
        pixman_region32_init(out);
        unite(out, r);
    }

private:
    std::mt19937 random_;
    int range_;
};

::testing::AssertionResult Agrees(Pair& pair) {
    // The band rules are checked first, because bounds and firstPoint read their results from the
    // order of bands and spans.
    if (auto invariants = RegionInvariantsHold(pair.ours); !invariants) {
        return invariants;
    }
    if (auto pixels = SamePixels(pair.ours, &pair.theirs); !pixels) {
        return pixels;
    }
    const bool empty = !pixman_region32_not_empty(&pair.theirs);
    if (pair.ours.isEmpty() != empty) {
        return ::testing::AssertionFailure() << "isEmpty disagrees";
    }
    GrRect b;
    pair.ours.bounds(b);
    // Starts at -1 so that a firstPoint that writes nothing does not pass for the (0, 0) expected
    // of an empty region.
    int x = -1;
    int y = -1;
    pair.ours.firstPoint(x, y);
    if (empty) {
        if (b.x1 != 0 || b.y1 != 0 || b.x2 != 0 || b.y2 != 0 || x != 0 || y != 0) {
            return ::testing::AssertionFailure() << "an empty region has bounds or a first point";
        }
        return ::testing::AssertionSuccess();
    }
    const pixman_box32_t* e = pixman_region32_extents(&pair.theirs);
    if (b.x1 != e->x1 || b.y1 != e->y1 || b.x2 != e->x2 || b.y2 != e->y2) {
        return ::testing::AssertionFailure()
               << "bounds (" << b.x1 << "," << b.y1 << "," << b.x2 << "," << b.y2 << ") against ("
               << e->x1 << "," << e->y1 << "," << e->x2 << "," << e->y2 << ")";
    }
    int n = 0;
    // pixman sorts its boxes by y, then x, so the first one starts at the leftmost pixel of the
    // top row. The region is not empty here, so boxes[0] exists.
    const pixman_box32_t* boxes = pixman_region32_rectangles(&pair.theirs, &n);
    if (x != boxes[0].x1 || y != boxes[0].y1) {
        return ::testing::AssertionFailure() << "first point differs";
    }
    return ::testing::AssertionSuccess();
}

enum class Op { unite, subtract, intersect };

// Our side goes through the rectangle overloads, while pixman combines two regions. An empty
// rectangle becomes an empty pixman region, so intersecting empties both sides.
void Apply(Op op, Pair& target, const GrRect& r) {
    pixman_region32_t rect;
    Sequence::rectRegion(&rect, r);
    switch (op) {
        case Op::unite:
            target.ours.unite(r);
            pixman_region32_union(&target.theirs, &target.theirs, &rect);
            break;
        case Op::subtract:
            target.ours.subtract(r);
            pixman_region32_subtract(&target.theirs, &target.theirs, &rect);
            break;
        case Op::intersect:
            target.ours.intersect(r);
            pixman_region32_intersect(&target.theirs, &target.theirs, &rect);
            break;
    }
    pixman_region32_fini(&rect);
}

// `target` and `other` may be the same object; pixman allows its destination to be a source as
// well.
void Apply(Op op, Pair& target, Pair& other) {
    switch (op) {
        case Op::unite:
            target.ours.unite(other.ours);
            pixman_region32_union(&target.theirs, &target.theirs, &other.theirs);
            break;
        case Op::subtract:
            target.ours.subtract(other.ours);
            pixman_region32_subtract(&target.theirs, &target.theirs, &other.theirs);
            break;
        case Op::intersect:
            target.ours.intersect(other.ours);
            pixman_region32_intersect(&target.theirs, &target.theirs, &other.theirs);
            break;
    }
}

struct Mix {
    const char* name;
    int range;       // coordinates lie roughly in [-range / 8, range * 1.5]
    int weights[3];  // unite, subtract, intersect
};

class RegionAgainstPixman : public ::testing::TestWithParam<Mix> {};

TEST_P(RegionAgainstPixman, EveryStepCoversThePixelsPixmanCovers) {
    const Mix mix = GetParam();
    for (unsigned seed = 1; seed <= 150; ++seed) {
        Sequence seq(seed, mix.range);
        Pair pair;
        for (int step = 0; step < 60; ++step) {
            // The weights split the roll: {6, 3, 1} draws 0 to 9, where 0 to 5 unites, 6 to 8
            // subtracts and 9 intersects.
            const int roll = seq.pick(mix.weights[0] + mix.weights[1] + mix.weights[2]);
            const Op op = roll < mix.weights[0]                    ? Op::unite
                          : roll < mix.weights[0] + mix.weights[1] ? Op::subtract
                                                                   : Op::intersect;
            const int form = seq.pick(10);
            // Six steps in ten use a rectangle, three a region of several rectangles, and one the
            // region itself or its copy.
            if (form < 6) {
                Apply(op, pair, seq.rect());
            } else if (form < 9) {
                Pair other;
                seq.region(other);
                Apply(op, pair, other);
            } else {
                // The region with itself, or through a copy of itself.
                Pair copy;
                copy.ours = pair.ours;
                pixman_region32_copy(&copy.theirs, &pair.theirs);
                // Checked before use, so that a bad copy is not taken for a fault of the operation
                // that follows.
                ASSERT_TRUE(Agrees(copy)) << "copy, seed " << seed << " step " << step;
                // The copy has equal content at another address, so it goes through the merge
                // pass, while the region itself takes the early return for &other == this. Both
                // must give what pixman gives.
                if (seq.pick(2) == 0) {
                    Apply(op, pair, copy);
                } else {
                    Apply(op, pair, pair);
                }
            }
            // The region carries over from step to step, so checking each one stops at the first
            // operation that went wrong.
            ASSERT_TRUE(Agrees(pair)) << mix.name << ", seed " << seed << " step " << step;
        }
    }
}

// The small grid has coordinates from -1 to 8 and sizes of at most 5, so edges often coincide and
// bands often touch or fold.
INSTANTIATE_TEST_SUITE_P(Mixes, RegionAgainstPixman,
                         ::testing::Values(Mix{"mostly_unions", 64, {6, 3, 1}},
                                           Mix{"mostly_subtractions", 64, {3, 6, 1}},
                                           Mix{"intersections", 64, {4, 2, 3}},
                                           Mix{"small_grid", 8, {5, 4, 1}},
                                           Mix{"screen", 1024, {5, 4, 1}}),
                         [](const ::testing::TestParamInfo<Mix>& info) {
                             // The name becomes part of the test's name, where googletest accepts
                             // only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST(RegionAgainstPixman, ContainsAndOffsetAgreeOnRandomPoints) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        Sequence seq(seed, 48);
        Pair pair;
        for (int step = 0; step < 25; ++step) {
            // Two unions, then a subtraction, over and over, which leaves holes and gaps for the
            // point checks.
            Apply(step % 3 == 2 ? Op::subtract : Op::unite, pair, seq.rect());
        }
        const int dx = seq.pick(21) - 10;
        const int dy = seq.pick(21) - 10;
        pair.ours.offset(dx, dy);
        pixman_region32_translate(&pair.theirs, dx, dy);
        ASSERT_TRUE(Agrees(pair)) << "seed " << seed;
        // With range 48, rectangles lie between -6 and 48 + 1 + 24 = 73. Shifted by up to 10
        // either way, they stay within -16 to 83, so the scan covers the whole region and a margin
        // outside it.
        for (int y = -20; y < 90; ++y) {
            for (int x = -20; x < 90; ++x) {
                ASSERT_EQ(pair.ours.contains(x, y),
                          pixman_region32_contains_point(&pair.theirs, x, y, nullptr) != 0)
                    << "seed " << seed << " at " << x << "," << y;
            }
        }
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
