// drawArc and fillArc: the worked examples, the step-by-step walk as the reference for whole
// ellipses of every small size and for large ones seen through a small image, and the invariants
// of arcs and pie slices: symmetry, the fill inside the outline, one inversion per pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "graphics/context/testing/instances.h"
#include "graphics/context/testing/step_walks.h"

namespace {
namespace CORVALEN_UNIT {

using gr_testing::Instance32;
using gr_testing::Instance8;
using gr_testing::Painted;
using gr_testing::PixelSet;

constexpr int32_t kTurn = 23040;

struct Arc {
    int32_t x, y, width, height, start, extent;
};

enum class Kind { kOutline, kPie };

PixelSet Draw(Kind kind, const Arc& a, int32_t imageWidth = 64, int32_t imageHeight = 64,
              const GrRegion* clip = nullptr) {
    auto image = Instance8::MakeImage(imageWidth, imageHeight);
    Instance8::Context context(image->image());
    context.setForeground(0xFFFFFF);
    if (clip != nullptr) {
        context.setClipRegion(*clip);
    }
    if (kind == Kind::kOutline) {
        context.drawArc(a.x, a.y, a.width, a.height, a.start, a.extent);
    } else {
        context.fillArc(a.x, a.y, a.width, a.height, a.start, a.extent);
    }
    return Painted(*image);
}

PixelSet Inside(const std::vector<gr_testing::Pixel64>& points, int32_t width, int32_t height,
                const GrRegion* clip = nullptr) {
    PixelSet pixels;
    for (const auto& [x, y] : points) {
        if (x >= 0 && y >= 0 && x < width && y < height &&
            (clip == nullptr || clip->contains(static_cast<int32_t>(x), static_cast<int32_t>(y)))) {
            pixels.insert({static_cast<int32_t>(x), static_cast<int32_t>(y)});
        }
    }
    return pixels;
}

std::vector<gr_testing::Pixel64> FillPixels(const gr_testing::StepEllipse& walk) {
    std::vector<gr_testing::Pixel64> pixels;
    for (const auto& span : walk.fill) {
        for (int64_t x = span.left; x <= span.right; ++x) {
            pixels.push_back({x, span.row});
        }
    }
    return pixels;
}

// A box narrower or lower than one pixel stops the outline at once: only the middle row of the
// 1 x 11 or 2 x 11 box is drawn. fillArc's box is one pixel smaller on each side.
TEST(GrArc, ThinBoxesDrawOnlyTheirMiddleRow) {
    EXPECT_EQ(Draw(Kind::kOutline, {2, 3, 0, 10, 0, kTurn}), (PixelSet{{2, 8}}));
    EXPECT_EQ(Draw(Kind::kOutline, {2, 3, 1, 10, 0, kTurn}), (PixelSet{{2, 8}, {3, 8}}));
    EXPECT_EQ(Draw(Kind::kOutline, {2, 3, 10, 0, 0, kTurn}),  // 11 x 1: the sides walk in
              gr_testing::RectPixels({2, 3, 13, 4}));
    EXPECT_TRUE(Draw(Kind::kOutline, {2, 3, -1, 10, 0, kTurn}).empty());
    for (const Arc a : {Arc{2, 3, 1, 10, 0, kTurn}, Arc{2, 3, 10, 1, 0, kTurn},
                        Arc{2, 3, 0, 10, 0, kTurn}, Arc{2, 3, -5, -5, 0, kTurn}}) {
        EXPECT_TRUE(Draw(Kind::kPie, a).empty()) << a.width << "x" << a.height;
    }
}

// The 11 x 11 circle of width and height 10.
TEST(GrArc, CircleOfWidthTen) {
    const char* rows[] = {"...#####...", "..#.....#..", ".#.......#.", "#.........#",
                          "#.........#", "#.........#", "#.........#", "#.........#",
                          ".#.......#.", "..#.....#..", "...#####..."};
    PixelSet want;
    for (int32_t y = 0; y < 11; ++y) {
        for (int32_t x = 0; x < 11; ++x) {
            if (rows[y][x] == '#') {
                want.insert({x + 1, y + 1});
            }
        }
    }
    EXPECT_EQ(Draw(Kind::kOutline, {1, 1, 10, 10, 0, kTurn}), want);
}

// Every box up to 32 x 32 pixels, drawn inside a clip with a hole: the outline and the fill are
// the step-by-step walk's points and rows inside the clip.
TEST(GrArc, WholeEllipsesFollowTheStepWalk) {
    GrRegion clip(GrRect{0, 0, 40, 40});
    clip.subtract(GrRect{10, 12, 25, 18});
    int stopped = 0;
    for (int32_t w = 1; w <= 32; ++w) {
        for (int32_t h = 1; h <= 32; ++h) {
            const gr_testing::StepEllipse walk = gr_testing::WalkEllipse(3, 2, w, h);
            stopped += walk.fillStoppedAtTheMiddle ? 1 : 0;
            ASSERT_EQ(Draw(Kind::kOutline, {3, 2, w - 1, h - 1, 0, kTurn}, 40, 40, &clip),
                      Inside(walk.outline, 40, 40, &clip))
                << w << "x" << h;
            ASSERT_EQ(Draw(Kind::kPie, {2, 1, w + 1, h + 1, 0, kTurn}, 40, 40, &clip),
                      Inside(FillPixels(walk), 40, 40, &clip))
                << w << "x" << h;
        }
    }
    // Tall boxes of even width, where the sides meet before the top (2 x 8 and up, 4 x 32).
    EXPECT_GT(stopped, 0);
}

// A tall box of even width: the sides meet before the fill reaches the top. The fill stops moving
// them in (as written the step would go on for ever) and the upper rows keep the middle two
// columns.
TEST(GrArc, TallEvenWidthFillEnds) {
    const gr_testing::StepEllipse walk = gr_testing::WalkEllipse(0, 0, 2, 8);
    EXPECT_TRUE(walk.fillStoppedAtTheMiddle);
    EXPECT_EQ(Draw(Kind::kPie, {-1, -1, 3, 9, 0, kTurn}), gr_testing::RectPixels({0, 0, 2, 8}));
}

// Large ellipses through a 48 x 40 image, at the top, the left end and across the middle: the
// walk visits only the rows and columns in the image, and gives the step walk's pixels there.
TEST(GrArc, LargeEllipsesSeenThroughASmallImage) {
    const int64_t w = 60001;
    const int64_t h = 40000;
    const gr_testing::StepEllipse walk = gr_testing::WalkEllipse(0, 0, w, h);
    struct Window {
        const char* what;
        int64_t x, y;  // the image's place on the plane of the walk
    };
    for (const Window& window :
         {Window{"top", w / 2 - 24, 0}, Window{"left end", 0, h / 2 - 20},
          Window{"upper left", 2500, 7000}, Window{"bottom right", w - 48, h - 40}}) {
        std::vector<gr_testing::Pixel64> outline;
        for (const auto& [x, y] : walk.outline) {
            outline.push_back({x - window.x, y - window.y});
        }
        std::vector<gr_testing::Pixel64> fill;
        for (const auto& span : walk.fill) {
            if (span.row < window.y || span.row >= window.y + 40) {
                continue;
            }
            for (int64_t x = std::max(span.left, window.x);
                 x <= std::min(span.right, window.x + 47); ++x) {
                fill.push_back({x - window.x, span.row - window.y});
            }
        }
        const auto x = static_cast<int32_t>(-window.x);
        const auto y = static_cast<int32_t>(-window.y);
        EXPECT_EQ(Draw(Kind::kOutline,
                       {x, y, static_cast<int32_t>(w - 1), static_cast<int32_t>(h - 1), 0, kTurn},
                       48, 40),
                  Inside(outline, 48, 40))
            << window.what;
        EXPECT_EQ(
            Draw(Kind::kPie,
                 {x - 1, y - 1, static_cast<int32_t>(w + 1), static_cast<int32_t>(h + 1), 0, kTurn},
                 48, 40),
            Inside(fill, 48, 40))
            << window.what;
    }
}

// A circle of radius about 2^30 seen at its top: the terms need more than 64 bits, and the walk
// must not step through a billion rows to get there. Every point lies within a pixel of the true
// circle, and the flat top leaves no column empty.
TEST(GrArc, CircleOfTheWholePlane) {
    const int32_t size = 2147483646;  // W = H = 2^31 - 1
    const int32_t left = -(size / 2) + 24;
    const PixelSet points = Draw(Kind::kOutline, {left, 3, size, size, 0, kTurn}, 48, 40);
    ASSERT_FALSE(points.empty());
    const long double r = (static_cast<long double>(size)) / 2;
    const long double cx = left + r;
    const long double cy = 3 + r;
    std::vector<bool> column(48, false);
    for (const auto& [x, y] : points) {
        const long double d =
            std::hypot(static_cast<long double>(x) - cx, static_cast<long double>(y) - cy);
        EXPECT_LT(std::fabs(d - r), 1.5L) << x << "," << y;
        column[x] = true;
    }
    for (int32_t x = 0; x < 48; ++x) {
        EXPECT_TRUE(column[x]) << x;
    }
    const PixelSet filled = Draw(Kind::kPie, {left, 3, size, size, 0, kTurn}, 48, 40);
    for (int32_t x = 0; x < 48; ++x) {
        EXPECT_TRUE(filled.count({x, 39})) << x;
    }
}

PixelSet MirrorX(const PixelSet& pixels, int32_t axis2) {
    PixelSet out;
    for (const auto& [x, y] : pixels) {
        out.insert({axis2 - x, y});
    }
    return out;
}

PixelSet MirrorY(const PixelSet& pixels, int32_t axis2) {
    PixelSet out;
    for (const auto& [x, y] : pixels) {
        out.insert({x, axis2 - y});
    }
    return out;
}

// A whole ellipse is symmetric about both centre lines of its box, and extents of a full turn
// or more, either way, give the whole ellipse, which is the union of its four quarters.
TEST(GrArc, WholeEllipsesAreSymmetricAndAreTheirFourQuarters) {
    for (const auto& [w, h] : {std::pair{20, 20}, {21, 21}, {30, 13}, {13, 30}, {7, 50}, {2, 9}}) {
        for (const Kind kind : {Kind::kOutline, Kind::kPie}) {
            const PixelSet whole = Draw(kind, {2, 3, w, h, 0, kTurn});
            ASSERT_FALSE(whole.empty());
            EXPECT_EQ(MirrorX(whole, 2 + 2 + w), whole) << w << "x" << h;
            EXPECT_EQ(MirrorY(whole, 3 + 3 + h), whole) << w << "x" << h;
            for (const int32_t extent : {-kTurn, 30000, -2147483647 - 1, 2147483647}) {
                EXPECT_EQ(Draw(kind, {2, 3, w, h, 1234, extent}), whole) << extent;
            }
            if (kind == Kind::kOutline) {
                PixelSet quarters;
                for (int32_t q = 0; q < 4; ++q) {
                    const PixelSet part = Draw(kind, {2, 3, w, h, q * 5760, 5760});
                    quarters.insert(part.begin(), part.end());
                }
                EXPECT_EQ(quarters, whole) << w << "x" << h;
            }
        }
    }
}

const Arc kSlices[] = {
    {4, 4, 50, 50, 0, 5760},      // one whole quadrant
    {4, 4, 50, 50, 1000, 3000},   // start and end in one quadrant
    {4, 4, 51, 37, 1000, 8000},   // across a quadrant boundary
    {4, 4, 50, 50, 20000, 6000},  // past 23040
    {4, 4, 45, 55, 3000, -9000},  // a negative extent
    {4, 4, 50, 50, 5000, 20000},  // more than three quadrants
    {4, 4, 41, 41, 2880, 11520},  // half
    {4, 4, 50, 50, -7000, 4000},  // a negative start
    {4, 4, 50, 50, 640, 21760},   // all but a thin wedge
    {4, 4, 50, 50, 17280, 5760},  // the last quadrant exactly
};

// Every pixel of a pie slice lies within the outline of the same arguments' whole ellipse, on
// its row strictly between the outline's leftmost and rightmost points.
TEST(GrArc, FillLiesInsideTheOutline) {
    for (const Arc& a : kSlices) {
        const PixelSet outline = Draw(Kind::kOutline, {a.x, a.y, a.width, a.height, 0, kTurn});
        for (const auto& [x, y] : Draw(Kind::kPie, a)) {
            int32_t left = INT32_MAX;
            int32_t right = INT32_MIN;
            for (const auto& [ox, oy] : outline) {
                if (oy == y) {
                    left = std::min(left, ox);
                    right = std::max(right, ox);
                }
            }
            EXPECT_LT(left, x) << a.start << "+" << a.extent << " at " << x << "," << y;
            EXPECT_GT(right, x) << a.start << "+" << a.extent << " at " << x << "," << y;
        }
    }
}

// Under an inverting function every pixel of a slice (or arc) flips exactly once, the colours
// play no part, and drawing it again restores the surface.
TEST(GrArc, InvertFlipsEachPixelOnce) {
    std::mt19937 random(3);
    for (const Kind kind : {Kind::kPie, Kind::kOutline}) {
        for (const Arc& a : kSlices) {
            auto copy = Instance32::MakeImage(64, 64);
            Instance32::Context painter(copy->image());
            painter.setForeground(0xFFFFFF);
            auto image = Instance32::MakeImage(64, 64);
            for (int32_t y = 0; y < 64; ++y) {
                for (int32_t x = 0; x < 64; ++x) {
                    image->setValue(x, y, static_cast<uint32_t>(random()));
                }
            }
            const std::vector<uint8_t> before = image->pixels();
            Instance32::Context context(image->image());
            context.setFunction(7);
            context.setForeground(0);
            if (kind == Kind::kPie) {
                painter.fillArc(a.x, a.y, a.width, a.height, a.start, a.extent);
                context.fillArc(a.x, a.y, a.width, a.height, a.start, a.extent);
            } else {
                painter.drawArc(a.x, a.y, a.width, a.height, a.start, a.extent);
                context.drawArc(a.x, a.y, a.width, a.height, a.start, a.extent);
            }
            const PixelSet slice = Painted(*copy);
            ASSERT_FALSE(slice.empty());
            for (int32_t y = 0; y < 64; ++y) {
                for (int32_t x = 0; x < 64; ++x) {
                    const size_t at = (static_cast<size_t>(y) * 64 + x) * 4;
                    const uint32_t old = before[at] | before[at + 1] << 8 | before[at + 2] << 16 |
                                         static_cast<uint32_t>(before[at + 3]) << 24;
                    ASSERT_EQ(image->value(x, y), slice.count({x, y}) ? ~old : old)
                        << a.start << "+" << a.extent << " at " << x << "," << y;
                }
            }
            if (kind == Kind::kPie) {
                context.fillArc(a.x, a.y, a.width, a.height, a.start, a.extent);
            } else {
                context.drawArc(a.x, a.y, a.width, a.height, a.start, a.extent);
            }
            ASSERT_EQ(image->pixels(), before);
        }
    }
}

// A pie slice covers the angles of its range: seen from the box centre, with the ellipse scaled
// to a circle (the angles are those of its parametric form), every pixel of the slice lies within
// the range, and every pixel of the whole fill well inside the range belongs to the slice. The
// margin is a pixel and a half of the distance from the centre; pixels next to the centre are
// left out.
TEST(GrArc, SlicesCoverTheAnglesOfTheirRange) {
    constexpr long double kPi = 3.14159265358979323846L;
    for (const Arc& a : kSlices) {
        // fillArc's box.
        const long double w = a.width - 1;
        const long double h = a.height - 1;
        const long double cx = a.x + 1 + (w - 1) / 2;
        const long double cy = a.y + 1 + (h - 1) / 2;
        long double from = a.extent >= 0 ? a.start : a.start + a.extent;
        from = std::fmod(from, 23040.0L);
        if (from < 0) {
            from += 23040;
        }
        const long double length = std::fabs(static_cast<long double>(a.extent));
        // The pixel's angle from the start (0 .. 23040) and the margin at its distance; false
        // next to the centre.
        auto place = [&](int32_t x, int32_t y, long double& offset, long double& margin) {
            const long double dx = x - cx;
            const long double dy = cy - y;
            const long double distance = std::hypot(dx, dy);
            const long double t = std::atan2(dy / (h - 1), dx / (w - 1)) * 11520 / kPi;
            offset = std::fmod(t - from + 2 * 23040.0L, 23040.0L);
            margin = 1.5L / distance * 11520 / kPi;
            return distance >= 3;
        };
        const PixelSet slice = Draw(Kind::kPie, a);
        long double offset = 0;
        long double margin = 0;
        for (const auto& [x, y] : slice) {
            if (place(x, y, offset, margin)) {
                EXPECT_TRUE(offset <= length + margin || offset >= 23040 - margin)
                    << a.start << "+" << a.extent << " at " << x << "," << y;
            }
        }
        for (const auto& [x, y] : Draw(Kind::kPie, {a.x, a.y, a.width, a.height, 0, kTurn})) {
            if (place(x, y, offset, margin) && offset >= margin && offset <= length - margin) {
                EXPECT_TRUE(slice.count({x, y}))
                    << a.start << "+" << a.extent << " misses " << x << "," << y;
            }
        }
    }
}

// A quadrant's slice is the filled ellipse cut to the quadrant's rectangle (for an odd width the
// middle column belongs to both halves); its pie edge needs no triangle.
TEST(GrArc, QuadrantSliceIsTheFillCutToTheQuadrant) {
    const PixelSet whole = Draw(Kind::kPie, {4, 4, 40, 30, 0, kTurn});
    // fillArc's box: x 5 .. 43 (W 39), y 5 .. 33 (H 29).
    const GrRect quadrants[4] = {{5 + 19, 5, 44, 5 + 15},
                                 {5, 5, 5 + 20, 5 + 15},
                                 {5, 5 + 14, 5 + 20, 34},
                                 {5 + 19, 5 + 14, 44, 34}};
    for (int32_t q = 0; q < 4; ++q) {
        PixelSet want;
        const GrRegion quadrant(quadrants[q]);
        for (const auto& [x, y] : whole) {
            if (quadrant.contains(x, y)) {
                want.insert({x, y});
            }
        }
        EXPECT_EQ(Draw(Kind::kPie, {4, 4, 40, 30, q * 5760, 5760}), want) << q;
    }
}

// An extent of 0 inside a quadrant draws at most the start's boundary point, also as a pie slice
// (which has no area, so no pie edge); on a multiple of a quarter turn it draws nothing.
TEST(GrArc, ZeroExtents) {
    for (const int32_t start : {1000, 7000, 12345, 20000, -3000}) {
        // The boundary point of the outline's 41 x 31 box at (3, 4).
        const long double a = static_cast<long double>(start) * 3.14159265358979323846L / 11520;
        const int32_t px = 3 + static_cast<int32_t>((40 * (std::cos(a) + 1) + 1) / 2);
        const int32_t py = 4 + static_cast<int32_t>((30 * (1 - std::sin(a)) + 1) / 2);
        const PixelSet outline = Draw(Kind::kOutline, {3, 4, 40, 30, start, 0});
        EXPECT_LE(outline.size(), 1u) << start;
        for (const auto& p : outline) {
            EXPECT_EQ(p, (std::pair{px, py})) << start;
        }
        EXPECT_LE(Draw(Kind::kPie, {3, 4, 40, 30, start, 0}).size(), 1u) << start;
    }
    for (const int32_t start : {0, 5760, 11520, 17280, -5760, 23040}) {
        EXPECT_TRUE(Draw(Kind::kOutline, {3, 4, 40, 30, start, 0}).empty()) << start;
        EXPECT_TRUE(Draw(Kind::kPie, {3, 4, 40, 30, start, 0}).empty()) << start;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
