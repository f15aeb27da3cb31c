// drawLine: the pixels of the worked examples, inversion, lines against the step-by-step walk
// inside clips with holes, and lines whose ends lie billions of pixels apart.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "graphics/context/testing/instances.h"
#include "graphics/context/testing/step_walks.h"

namespace {
namespace CORVALEN_UNIT {

using gr_testing::Instance16;
using gr_testing::Instance8;
using gr_testing::Painted;
using gr_testing::PixelSet;

constexpr int32_t kMin = -2147483647 - 1;
constexpr int32_t kMax = 2147483647;

PixelSet Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    auto image = Instance8::MakeImage(12, 12);
    Instance8::Context context(image->image());
    context.setForeground(0xFFFFFF);
    context.drawLine(x1, y1, x2, y2);
    return Painted(*image);
}

TEST(GrLine, WorkedExamples) {
    struct Case {
        const char* what;
        int32_t x1, y1, x2, y2;
        PixelSet pixels;
    };
    const Case cases[] = {
        {"x-major, steps on whole pixel counts", 0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {"the same from the other end", 3, 1, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {"leftwards", 3, 0, 0, 1, {{3, 0}, {2, 0}, {1, 1}, {0, 1}}},
        {"y-major", 0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
        {"diagonal", 5, 5, 2, 8, {{5, 5}, {4, 6}, {3, 7}, {2, 8}}},
        {"level run with both ends", 6, 2, 2, 2, {{2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}}},
        {"vertical run", 1, 4, 1, 1, {{1, 1}, {1, 2}, {1, 3}, {1, 4}}},
        {"one point", 7, 7, 7, 7, {{7, 7}}},
        {"clipped at the image's edges", -2, 9, 1, 12, {{0, 11}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Line(c.x1, c.y1, c.x2, c.y2), c.pixels) << c.what;
    }
}

// Any function but copy inverts the covered pixels, colours playing no part; drawing twice
// restores the surface.
TEST(GrLine, InvertFunctionFlipsTheLineAndTwiceRestores) {
    auto image = Instance16::MakeImage(30, 20);
    std::mt19937 random(5);
    for (int32_t y = 0; y < 20; ++y) {
        for (int32_t x = 0; x < 30; ++x) {
            image->setValue(x, y, random() & 0xFFFF);
        }
    }
    const std::vector<uint8_t> before = image->pixels();
    Instance16::Context context(image->image());
    context.setFunction(3);
    context.setForeground(0x123456);
    struct Segment {
        int32_t x1, y1, x2, y2;
    };
    const Segment segments[] = {{1, 1, 25, 9}, {2, 18, 4, 0}, {0, 5, 29, 5}, {7, 0, 7, 19}};
    for (const Segment& s : segments) {
        context.drawLine(s.x1, s.y1, s.x2, s.y2);
        PixelSet line;
        for (const auto& [x, y] : gr_testing::StepLine(s.x1, s.y1, s.x2, s.y2)) {
            line.insert({static_cast<int32_t>(x), static_cast<int32_t>(y)});
        }
        for (int32_t y = 0; y < 20; ++y) {
            for (int32_t x = 0; x < 30; ++x) {
                const uint32_t old = before[(y * 30 + x) * 2] | before[(y * 30 + x) * 2 + 1] << 8;
                const uint32_t want = line.count({x, y}) ? ~old & 0xFFFF : old;
                ASSERT_EQ(image->value(x, y), want) << x << "," << y;
            }
        }
        context.drawLine(s.x1, s.y1, s.x2, s.y2);
        ASSERT_EQ(image->pixels(), before);
    }
}

// Random lines from far outside a 40 x 30 clip with a hole, through an origin: the pixels drawn
// are those of the step-by-step walk that lie in the clip.
TEST(GrLine, SkippingWalkGivesTheStepWalksPixelsInTheClip) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int32_t> coordinate(-3000, 3000);
    std::uniform_int_distribution<int32_t> near(-20, 60);
    GrRegion clip(GrRect{5, 3, 45, 33});
    clip.subtract(GrRect{15, 10, 30, 20});
    for (int i = 0; i < 400; ++i) {
        auto image = Instance8::MakeImage(50, 40);
        Instance8::Context context(image->image());
        context.setForeground(0xFFFFFF);
        context.setClipRegion(clip);
        context.setOrigin(2, -1);
        const bool far = i % 2 == 0;
        const int32_t x1 = far ? coordinate(random) : near(random);
        const int32_t y1 = far ? coordinate(random) : near(random);
        const int32_t x2 = near(random);
        const int32_t y2 = near(random);
        context.drawLine(x1, y1, x2, y2);
        PixelSet want;
        for (const auto& [x, y] : gr_testing::StepLine(x1 + 2, y1 - 1, x2 + 2, y2 - 1)) {
            if (x >= 0 && y >= 0 && x < 50 && y < 40 &&
                clip.contains(static_cast<int32_t>(x), static_cast<int32_t>(y))) {
                want.insert({static_cast<int32_t>(x), static_cast<int32_t>(y)});
            }
        }
        ASSERT_EQ(Painted(*image), want) << x1 << "," << y1 << " - " << x2 << "," << y2;
    }
}

// Ends 2^32 - 1 apart: the pixel counts do not fit 32 bits and the walk must not step through
// billions of pixels outside the image. The pixels come from the line's formula: pixel i of an
// x-major line lies on row start + floor(i * H / W).
TEST(GrLine, EndsBillionsOfPixelsApart) {
    struct Case {
        const char* what;
        int32_t x1, y1, x2, y2;
        PixelSet pixels;
    };
    auto row = [](int32_t y) {
        PixelSet pixels;
        for (int32_t x = 0; x < 12; ++x) {
            pixels.insert({x, y});
        }
        return pixels;
    };
    PixelSet column1;
    PixelSet diagonal;
    for (int32_t k = 0; k < 12; ++k) {
        column1.insert({1, k});
        diagonal.insert({k, k});
    }
    const Case cases[] = {
        {"x-major across the plane", kMin, 0, kMax, 1, row(1)},
        {"y-major across the plane", 0, kMin, 1, kMax, column1},
        {"diagonal across the plane", kMin, kMin, kMax, kMax, diagonal},
        {"level across the plane", kMax, 5, kMin, 5, row(5)},
        // W = 2^31 + 12, H = 2: floor(2i / W) is 1 from i = W / 2 on, left of the image.
        {"far start, near end", kMin, 3, 11, 4, row(4)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Line(c.x1, c.y1, c.x2, c.y2), c.pixels) << c.what;
    }
    // Through an origin at the far corner: the moved ends leave the 32-bit plane.
    auto image = Instance8::MakeImage(12, 12);
    Instance8::Context context(image->image());
    context.setForeground(0xFFFFFF);
    context.setOrigin(kMax, kMax);
    context.drawLine(kMin, kMin, kMax, kMax);  // (-1, -1) to (2^32 - 2, 2^32 - 2)
    PixelSet want;
    for (int32_t k = 0; k < 12; ++k) {
        want.insert({k, k});
    }
    EXPECT_EQ(Painted(*image), want);
}

}  // namespace CORVALEN_UNIT
}  // namespace
