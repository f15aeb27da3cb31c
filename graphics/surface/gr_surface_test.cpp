// The pixel surfaces: the painting rule for one pixel, and the fast span, run, invert and copy
// paths, which must give what the rule gives pixel by pixel and touch no byte outside their span.
#include "graphics/surface/gr_surface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {
namespace CORVALEN_UNIT {

// Runs each typed test once per surface, from one to four bytes a pixel. The first test checks
// putPixel against a table of expected values; the fill and vertical run tests then use putPixel
// as their reference. They run a fast path on one buffer and putPixel on a copy of it, and compare
// the whole buffers, so a byte written outside the span fails like a wrong pixel. The copy test
// and the last test compare with known bytes instead.
template <class S>
class GrSurfaceTest : public ::testing::Test {};

using Surfaces = ::testing::Types<GrSurface8, GrSurface16, GrSurface24, GrSurface32>;
TYPED_TEST_SUITE(GrSurfaceTest, Surfaces);

// Under this function the two colours play no part: a painted pixel becomes the complement of what
// it held.
constexpr uint32_t kInvert = 3;

// The same seed gives the same bytes, so a failure repeats. Random contents rather than zeros make
// a skipped pixel or a stray write show up in the comparison.
template <class S>
std::vector<uint8_t> RandomRow(int32_t pixels, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> row(static_cast<size_t>(pixels) * S::kBytesPerPixel);
    for (uint8_t& b : row) {
        b = static_cast<uint8_t>(random());
    }
    return row;
}

// One pixel: set bits paint the foreground or invert; clear bits the background or invert,
// unless the stipple is transparent.
TYPED_TEST(GrSurfaceTest, PutPixelFollowsThePatternBitTransparencyAndFunction) {
    using S = TypeParam;
    using P = typename S::Pixel;
    // The mask cuts the constants to the bits a pixel of this surface holds, so the values can be
    // compared directly with what load returns.
    const P fg = static_cast<P>(0x11223344u & S::kMask);
    const P bg = static_cast<P>(0x55667788u & S::kMask);
    const P old = static_cast<P>(0x0F1E2D3Cu & S::kMask);
    // For a pixel type narrower than int the complement is computed in int and has high bits set,
    // which the mask and the cast take off again.
    const P inverted = static_cast<P>(~old & S::kMask);
    struct Case {
        bool bitSet;
        bool transparent;
        uint32_t function;
        P expected;
    };
    // A clear bit with transparency keeps the old pixel under both functions; under invert, set
    // and opaque clear bits give the same result.
    const Case cases[] = {
        {true, false, kGrFunctionCopy, fg}, {false, false, kGrFunctionCopy, bg},
        {true, true, kGrFunctionCopy, fg},  {false, true, kGrFunctionCopy, old},
        {true, false, kInvert, inverted},   {false, false, kInvert, inverted},
        {true, true, kInvert, inverted},    {false, true, kInvert, old},
    };
    for (const Case& c : cases) {
        // Sixteen columns run through the pattern byte twice, so the wrap at x = 8 is covered.
        for (int32_t x = 0; x < 16; ++x) {
            std::vector<uint8_t> row(16 * S::kBytesPerPixel);
            S::store(row.data() + x * S::kBytesPerPixel, old);
            // Only the bit for this column has the tested value and the other seven have the
            // opposite one, so reading a wrong bit gives a wrong pixel. At x = 10 the bit is 10 &
            // 7 = 2: the set case passes 0x04 and the clear case 0xFB.
            const uint8_t pattern =
                static_cast<uint8_t>(c.bitSet ? 1u << (x & 7) : ~(1u << (x & 7)));
            S::putPixel(row.data(), x, pattern, c.transparent, c.function, fg, bg);
            EXPECT_EQ(S::load(row.data() + x * S::kBytesPerPixel), c.expected)
                << "x " << x << " set " << c.bitSet << " transparent " << c.transparent
                << " function " << c.function;
        }
    }
}

// Every fast path of fillSpan against the rule applied pixel by pixel, over spans short and long
// (the long ones go through the doubling copies), at every alignment.
TYPED_TEST(GrSurfaceTest, FillSpanEqualsThePixelRule) {
    using S = TypeParam;
    using P = typename S::Pixel;
    const P fg = static_cast<P>(0xA1B2C3D4u & S::kMask);
    const P bg = static_cast<P>(0x01020304u & S::kMask);
    const int32_t width = 300;
    uint32_t seed = 1;
    for (const uint8_t pattern : {uint8_t{0xFF}, uint8_t{0x00}, uint8_t{0x5A}, uint8_t{0x81}}) {
        for (const bool transparent : {false, true}) {
            for (const uint32_t function : {kGrFunctionCopy, kInvert}) {
                // The pairs are first pixel and count. (7, 9) takes the last bit of one pattern
                // repeat and then a whole one, (13, 287) and (299, 1) end exactly at the row's
                // end, and a count of 0 must change nothing.
                for (const auto& [x, count] : {std::pair{0, 1},
                                               {3, 5},
                                               {7, 9},
                                               {1, 64},
                                               {5, 140},
                                               {13, 287},
                                               {0, 300},
                                               {299, 1},
                                               {4, 0}}) {
                    std::vector<uint8_t> got = RandomRow<S>(width, seed++);
                    std::vector<uint8_t> want = got;
                    S::fillSpan(got.data(), x, count, pattern, transparent, function, fg, bg);
                    for (int32_t i = 0; i < count; ++i) {
                        // The reference passes the pixel's own column, x + i, so the pattern is
                        // anchored to the row and not to the start of the span.
                        S::putPixel(want.data(), x + i, pattern, transparent, function, fg, bg);
                    }
                    ASSERT_EQ(got, want)
                        << "pattern " << int{pattern} << " transparent " << transparent
                        << " function " << function << " x " << x << " count " << count;
                }
            }
        }
    }
}

// The stipple row follows the absolute y and not the position within the run: the first pixel
// here, at y = 3, takes stipple[3].
TYPED_TEST(GrSurfaceTest, VerticalRunsTakeEachRowsPatternByte) {
    using S = TypeParam;
    using P = typename S::Pixel;
    const P fg = static_cast<P>(0x10203040u & S::kMask);
    const P bg = static_cast<P>(0x50607080u & S::kMask);
    // Row r has only bit r set, so the pixel is foreground just where y and x agree modulo 8. For
    // x = 3 and the rows 3 to 15 that is at y = 3 and y = 11.
    const uint8_t stipple[8] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
    const int32_t width = 12;
    const int32_t rows = 20;
    const int64_t stride = int64_t{width} * S::kBytesPerPixel + 5;  // rows need not be packed
    for (const bool transparent : {false, true}) {
        for (const uint32_t function : {kGrFunctionCopy, kInvert}) {
            for (const int32_t x : {0, 3, 7, 11}) {
                // The two extra pixels per row leave room for the longer stride. With one-byte
                // pixels the last touched row, 15, ends at 15 * 17 + 12 = 267 of 280 bytes.
                std::vector<uint8_t> got = RandomRow<S>(rows * (width + 2), 7);
                std::vector<uint8_t> want = got;
                const int32_t y = 3;
                // More than eight rows, so the stipple index wraps from 7 to 0 within the run.
                const int32_t count = 13;
                uint8_t* first = got.data() + y * stride;
                if (function == kGrFunctionCopy) {
                    S::verticalRunCopy(first, stride, x, y, count, stipple, transparent, fg, bg);
                } else {
                    S::verticalRunInvert(first, stride, x, y, count, stipple, transparent);
                }
                for (int32_t k = 0; k < count; ++k) {
                    S::putPixel(want.data() + (y + k) * stride, x, stipple[(y + k) & 7],
                                transparent, function, fg, bg);
                }
                ASSERT_EQ(got, want)
                    << "x " << x << " transparent " << transparent << " function " << function;
            }
        }
    }
}

TYPED_TEST(GrSurfaceTest, CopySpansMoveBytesUnchanged) {
    using S = TypeParam;
    std::vector<uint8_t> row = RandomRow<S>(40, 3);
    const std::vector<uint8_t> source = RandomRow<S>(40, 4);
    const std::vector<uint8_t> before = row;
    S::copySpanIn(row.data(), 5, 30, source.data());
    for (size_t i = 0; i < row.size(); ++i) {
        const size_t first = 5 * S::kBytesPerPixel;
        const size_t end = 35 * S::kBytesPerPixel;
        // The source is read from its own start, whatever the column in the row. With three-byte
        // pixels the bytes 15 to 104 change, and byte 15 comes from source[0].
        EXPECT_EQ(row[i], i >= first && i < end ? source[i - first] : before[i]) << i;
    }
    std::vector<uint8_t> out(30 * S::kBytesPerPixel);
    S::copySpanOut(row.data(), 5, 30, out.data());
    EXPECT_EQ(out, std::vector<uint8_t>(source.begin(), source.begin() + out.size()));
}

// A 24-bit fill repeats the three bytes of the value; a 24-bit invert complements exactly the
// pixel's three bytes; a 32-bit invert complements all four.
TEST(GrSurface, PixelWidthsOfFillsAndInverts) {
    std::vector<uint8_t> row(3 * 6, 0xEE);
    // The value's top byte, 0xFF, has no place in a three-byte pixel and must not appear; the low
    // byte is stored first. Pixels 1 to 4 are bytes 3 to 14, with an untouched pixel on each side.
    GrSurface24::fillSolid(row.data(), 1, 4, 0xFF112233u);
    const std::vector<uint8_t> filled = {0xEE, 0xEE, 0xEE, 0x33, 0x22, 0x11, 0x33, 0x22, 0x11,
                                         0x33, 0x22, 0x11, 0x33, 0x22, 0x11, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(row, filled);
    GrSurface24::invertSpan(row.data(), 5, 1);
    EXPECT_EQ(row[15], 0x11);
    // An invert that reached back into pixel 4 would have turned this 0x11 into 0xEE.
    EXPECT_EQ(row[14], 0x11);  // the neighbour keeps its bytes
    std::vector<uint8_t> wide = {0x00, 0x00, 0x00, 0x00, 0x12, 0x34, 0x56, 0x78};
    GrSurface32::invertSpan(wide.data(), 1, 1);
    EXPECT_EQ(wide, (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x00, 0xED, 0xCB, 0xA9, 0x87}));
    GrSurface32::putPixel(wide.data(), 0, 0xFF, false, kInvert, 0, 0);
    EXPECT_EQ(GrSurface32::load(wide.data()), 0xFFFFFFFFu);
}

}  // namespace CORVALEN_UNIT
}  // namespace
