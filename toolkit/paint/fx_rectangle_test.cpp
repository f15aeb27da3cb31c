/*
 * Exercises rectangle arithmetic and its stream form against worked values. The comparison and
 * print helpers at the top let the assertions compare whole rectangles and show them on failure.
 * The arithmetic cases reuse variables through successive in-place operations, so the order of the
 * assertions matters; the stream case saves one rectangle, then loads it back.
 */
#include "toolkit/paint/fx_rectangle.h"

#include <gtest/gtest.h>

#include <string>

#include "toolkit/stream/fx_memory_stream.h"
#include "toolkit/testing/stream_bytes.h"

// Found by argument-dependent lookup, so beside FXRectangle in the global namespace.
static bool operator==(const FXRectangle& a, const FXRectangle& b) {
    // Compares the exact fields, so two empty rectangles at different positions are unequal.
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

static void PrintTo(const FXRectangle& r, std::ostream* out) {
    *out << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}

namespace {
namespace CORVALEN_UNIT {

TEST(RectangleTest, GrowAndShrink) {
    FXRectangle r{10, 20, 30, 40};
    EXPECT_EQ(r.grow(2), (FXRectangle{8, 18, 34, 44}));
    // Undoes the step before, so the next grow starts again from 10, 20, 30, 40.
    EXPECT_EQ(r.shrink(2), (FXRectangle{10, 20, 30, 40}));
    EXPECT_EQ(r.grow(1, 3), (FXRectangle{9, 17, 32, 46}));
    EXPECT_EQ(r.shrink(1, 3), (FXRectangle{10, 20, 30, 40}));
    EXPECT_EQ(r.grow(1, 2, 3, 4), (FXRectangle{9, 17, 33, 47}));
    EXPECT_EQ(r.shrink(1, 2, 3, 4), (FXRectangle{10, 20, 30, 40}));
    // 16-bit fields wrap.
    FXRectangle edge{32767, 0, 0, 0};
    // x is 32767 + 1, which wraps to -32768; w is 0 - 1 - 1 = -2.
    EXPECT_EQ(edge.shrink(1), (FXRectangle{-32768, 1, -2, -2}));
}

TEST(RectangleTest, UnionAndIntersection) {
    const FXRectangle a{0, 0, 10, 10};
    const FXRectangle b{5, 5, 10, 10};
    const FXRectangle far{20, 20, 5, 5};
    const FXRectangle empty{100, 100, 0, 5};

    FXRectangle u = a;
    EXPECT_EQ(u += b, (FXRectangle{0, 0, 15, 15}));
    u = a;
    EXPECT_EQ(u += empty, a);
    u = empty;
    EXPECT_EQ(u += b, b);
    // The zero-width operand still stretches the box: right is max(10, 100 + 0) and bottom is
    // max(10, 100 + 5).
    EXPECT_EQ(a + empty, (FXRectangle{0, 0, 100, 105}));  // no emptiness rules

    FXRectangle i = a;
    EXPECT_EQ(i *= b, (FXRectangle{5, 5, 5, 5}));
    i = a;
    EXPECT_EQ(i.intersect(far), (FXRectangle{0, 0, 0, 0}));
    const FXRectangle apart = a * far;
    EXPECT_TRUE(apart.w <= 0 || apart.h <= 0);
    // x is max(0, 20) = 20 and right is min(10, 25) = 10, so w is -10.
    EXPECT_EQ(apart, (FXRectangle{20, 20, -10, -10}));

    EXPECT_TRUE(a.overlap(b));
    EXPECT_FALSE(a.overlap(far));
    EXPECT_FALSE(a.overlap(FXRectangle{10, 0, 5, 5}));  // touching edges
    EXPECT_TRUE(fxEmptyRectangle.empty());
}

TEST(RectangleTest, StreamFormIsFourSixteenBitValues) {
    FXMemoryStream store;
    ASSERT_TRUE(store.open(nullptr, FXStreamSave));
    store << FXRectangle{1, -2, 0x1234, -32768};
    const uint32_t written = store.position();
    std::string bytes = ToolkitTesting::Taken(store);
    bytes.resize(written);
    // Low byte first: -2 is fe ff. The explicit length 8 keeps the zero bytes from ending the
    // literal early.
    EXPECT_EQ(bytes, std::string("\x01\x00\xfe\xff\x34\x12\x00\x80", 8));

    ToolkitTesting::LoadStream load(bytes);
    FXRectangle r;
    *load >> r;
    EXPECT_EQ(r, (FXRectangle{1, -2, 0x1234, -32768}));
    // The eight bytes are used up by now, so the next load fails and must leave the sevens alone.
    FXRectangle untouched{7, 7, 7, 7};
    *load >> untouched;
    EXPECT_EQ(load->status(), FXStreamEnd);
    EXPECT_EQ(untouched, (FXRectangle{7, 7, 7, 7}));
}

}  // namespace CORVALEN_UNIT
}  // namespace
