// fillPolygon: the rows of worked shapes (right column and bottom row left out, edges stepped
// with their rounding up), flat edges anywhere in the point list, origin, clip and inversion.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/context/testing/instances.h"

namespace {
namespace CORVALEN_UNIT {

using gr_testing::Instance8;
using gr_testing::Painted;
using gr_testing::PixelSet;

PixelSet Polygon(const std::vector<GrPoint>& points, int32_t originX = 0, int32_t originY = 0,
                 const GrRegion* clip = nullptr) {
    auto image = Instance8::MakeImage(24, 24);
    Instance8::Context context(image->image());
    context.setForeground(0xFFFFFF);
    if (clip != nullptr) {
        context.setClipRegion(*clip);
    }
    context.setOrigin(originX, originY);
    context.fillPolygon(points.data(), static_cast<int32_t>(points.size()));
    return Painted(*image);
}

// Rows as text, one string per row from row 0: '#' painted.
PixelSet Rows(const std::vector<std::string>& rows) {
    PixelSet pixels;
    for (size_t y = 0; y < rows.size(); ++y) {
        for (size_t x = 0; x < rows[y].size(); ++x) {
            if (rows[y][x] == '#') {
                pixels.insert({static_cast<int32_t>(x), static_cast<int32_t>(y)});
            }
        }
    }
    return pixels;
}

TEST(GrPolygon, SquareLeavesOutItsRightColumnAndBottomRow) {
    EXPECT_EQ(Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}),
              gr_testing::RectPixels({0, 0, 10, 10}));
    // The same square from another first point and the other way round.
    EXPECT_EQ(Polygon({{10, 10}, {10, 0}, {0, 0}, {0, 10}}),
              gr_testing::RectPixels({0, 0, 10, 10}));
}

// Edges on row y0 + k lie at x0 + ceil(k * dx / dy), rising and falling.
TEST(GrPolygon, EdgesRoundUp) {
    EXPECT_EQ(Polygon({{0, 0}, {8, 4}, {0, 8}}),
              Rows({"", "##", "####", "######", "########", "######", "####", "##"}));
    // Falling to the left: ceil(-4/3) = -1, ceil(-8/3) = -2.
    EXPECT_EQ(Polygon({{4, 0}, {0, 3}, {4, 3}}), Rows({"", "...#", "..##"}));
    // Left edge: ceil(-k / 6) = 0 for k < 6; right edge 1 + ceil(5k / 3), then 6 - 2k'.
    EXPECT_EQ(Polygon({{1, 0}, {6, 3}, {0, 6}}),
              Rows({"", ".##", ".####", ".#####", ".###", ".#"}));
}

// Flat edges, wherever they fall in the point list, are passed over before their step would be
// computed: a flat edge never divides by zero.
TEST(GrPolygon, FlatEdgesArePassedOver) {
    struct Case {
        const char* what;
        std::vector<GrPoint> points;
        PixelSet pixels;
    };
    const Case cases[] = {
        {"flat top", {{0, 0}, {6, 0}, {3, 3}}, Rows({"######", ".####", "..##"})},
        {"flat bottom", {{3, 0}, {6, 3}, {0, 3}}, Rows({"", "..##", ".####"})},
        {"two flat edges in a row",
         {{0, 0}, {3, 0}, {6, 0}, {6, 2}, {0, 2}},
         gr_testing::RectPixels({0, 0, 6, 2})},
        {"flat edge at the end of the list",
         {{0, 2}, {0, 0}, {4, 0}, {4, 2}},
         gr_testing::RectPixels({0, 0, 4, 2})},
        {"top vertex in the middle",
         {{5, 4}, {0, 4}, {2, 0}, {3, 0}},
         Rows({"..#", "..##", ".###", ".####"})},
        {"all points on one row", {{0, 5}, {9, 5}, {4, 5}, {2, 5}}, {}},
        {"all points equal", {{3, 3}, {3, 3}, {3, 3}}, {}},
        {"a vertical segment", {{3, 0}, {3, 9}, {3, 4}}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Polygon(c.points), c.pixels) << c.what;
    }
}

TEST(GrPolygon, FewerThanThreePointsDrawNothing) {
    EXPECT_TRUE(Polygon({}).empty());
    EXPECT_TRUE(Polygon({{0, 0}}).empty());
    EXPECT_TRUE(Polygon({{0, 0}, {10, 10}}).empty());
}

TEST(GrPolygon, OriginAndClip) {
    EXPECT_EQ(Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 5, 3),
              gr_testing::RectPixels({5, 3, 15, 13}));
    GrRegion clip(GrRect{0, 0, 24, 24});
    clip.subtract(GrRect{2, 2, 4, 4});
    PixelSet want = gr_testing::RectPixels({0, 0, 10, 10});
    for (const auto& p : gr_testing::RectPixels({2, 2, 4, 4})) {
        want.erase(p);
    }
    EXPECT_EQ(Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0, 0, &clip), want);
    // Points far off the image, through an origin: only what lies in the image.
    EXPECT_EQ(Polygon({{-32768, -32768}, {32767, -32768}, {32767, 32767}, {-32768, 32767}}, 10, 0),
              gr_testing::RectPixels({0, 0, 24, 24}));
}

TEST(GrPolygon, InvertTwiceRestores) {
    auto image = Instance8::MakeImage(24, 24);
    for (int32_t y = 0; y < 24; ++y) {
        for (int32_t x = 0; x < 24; ++x) {
            image->setValue(x, y, static_cast<uint32_t>(x * 7 + y * 3));
        }
    }
    const std::vector<uint8_t> before = image->pixels();
    Instance8::Context context(image->image());
    context.setFunction(1);
    const std::vector<GrPoint> points = {{2, 1}, {20, 5}, {15, 22}, {1, 12}};
    context.fillPolygon(points.data(), 4);
    const PixelSet shape = Polygon(points);
    for (int32_t y = 0; y < 24; ++y) {
        for (int32_t x = 0; x < 24; ++x) {
            const uint32_t old = before[y * 24 + x];
            ASSERT_EQ(image->value(x, y), shape.count({x, y}) ? (~old & 0xFF) : old);
        }
    }
    context.fillPolygon(points.data(), 4);
    EXPECT_EQ(image->pixels(), before);
}

}  // namespace CORVALEN_UNIT
}  // namespace
