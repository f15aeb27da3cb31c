// Drawings whose pixels another painter agrees on, checked against ImageMagick in every surface
// and colour model: filled rectangles, region fills, horizontal and vertical lines (one-pixel
// rectangles to ImageMagick) and 8 x 8 stipples, opaque and transparent, at several phases (a
// tiled fill laid from the picture's origin). ImageMagick draws with antialiasing off in the
// colours the model shows; the context's PNG dump must differ from its picture in no pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "graphics/context/testing/instances.h"
#include "graphics/context/testing/magick.h"
#include "graphics/context/testing/png_dump.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using gr_testing::MagickColor;

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;

// Colours of the scenes, opaque so that the premultiplied model keeps them.
constexpr uint32_t kRed = 0xFF2020E0;
constexpr uint32_t kGreen = 0xFF30C040;
constexpr uint32_t kBlue = 0xFFE08010;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kGrey = 0xFF808080;

const uint8_t kChecker[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
const uint8_t kSlash[8] = {0x01, 0x03, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xC1};

std::string RectangleDraw(GrRect r) {
    return " -draw 'rectangle " + std::to_string(r.x1) + "," + std::to_string(r.y1) + " " +
           std::to_string(r.x2 - 1) + "," + std::to_string(r.y2 - 1) + "'";
}

// ImageMagick's rectangle: both corners inside.
std::string Rectangle(uint32_t fill, GrRect r) {
    return " -fill '" + MagickColor(fill) + "'" + RectangleDraw(r);
}

// The rectangles filled with a tile laid from the picture's (0, 0) on: the whole picture tiled
// (a "color reset" with the tile as fill pattern), cut to the rectangles (DstIn with a mask of
// them) and laid over the picture, so that the tile's transparent pixels show what is below.
std::string Tiled(const std::string& tile, const std::vector<GrRect>& rects) {
    const std::string size = " -size " + std::to_string(kWidth) + "x" + std::to_string(kHeight);
    std::string mask = " \\(" + size + " xc:none -fill white";
    for (const GrRect& r : rects) {
        mask += RectangleDraw(r);
    }
    mask += " \\)";
    return " \\(" + size + " xc:none -fill '" + tile + "' -draw 'color 0,0 reset'" + mask +
           " -compose DstIn -composite \\) -compose Over -composite";
}

template <class T>
class GrDrawGoldenTest : public ::testing::Test {
protected:
    using Context = typename T::Context;

    // Draws the scene into a fresh image and compares its dump with ImageMagick's picture of
    // `magick` (drawing operations after the canvas, with `tile` files made by `tiles`).
    void Check(const char* name, const std::function<void(Context&)>& draw,
               const std::function<std::string(const std::string&)>& magick) {
        auto image = T::MakeImage(kWidth, kHeight);
        Context context(image->image());
        draw(context);
        EXPECT_TRUE(image->guardsIntact());
        const std::string ours = box_.File(std::string(name) + "-ours.png");
        const std::string theirs = box_.File(std::string(name) + "-magick.png");
        gr_testing::WritePng<Context>(image->image(), ours);
        const std::string canvas = MagickColor(typename T::Colors().colorOf(0));
        gr_testing::Convert("-size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                            " 'xc:" + canvas + "' +antialias" + magick(box_.path()) +
                            " 'PNG24:" + theirs + "'");
        EXPECT_EQ(gr_testing::DifferentPixels(ours, theirs), 0) << name << ": " << ours;
    }

    // The colour the model shows for a colour value.
    static uint32_t Shown(uint32_t color) { return T::Shown(color); }

    TestSupport::Sandbox box_;
};
TYPED_TEST_SUITE(GrDrawGoldenTest, gr_testing::AllInstances, gr_testing::InstanceNames);

TYPED_TEST(GrDrawGoldenTest, Rectangles) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    using S = TestFixture;
    struct Fill {
        uint32_t color;
        GrRect rect;
    };
    // Overlapping, partly outside the image, one pixel, and empty or inverted ones.
    const std::vector<Fill> fills = {{kRed, {2, 3, 30, 20}},     {kGreen, {20, 10, 70, 30}},
                                     {kBlue, {-10, 25, 12, 60}}, {kWhite, {40, 40, 41, 41}},
                                     {kGrey, {50, 5, 50, 40}},   {kGrey, {60, 30, 55, 20}},
                                     {kWhite, {63, 0, 64, 48}}};
    this->Check(
        "rectangles",
        [&](typename S::Context& c) {
            for (const Fill& f : fills) {
                c.setForeground(f.color);
                c.fillRegion(GrRegion(f.rect));
            }
        },
        [&](const std::string&) {
            std::string ops;
            for (const Fill& f : fills) {
                if (!f.rect.isEmpty()) {
                    const GrRect r{std::max(f.rect.x1, 0), std::max(f.rect.y1, 0),
                                   std::min(f.rect.x2, kWidth), std::min(f.rect.y2, kHeight)};
                    ops += Rectangle(S::Shown(f.color), r);
                }
            }
            return ops;
        });
}

// A region with a hole and a gap, filled through an origin and inside a clip.
TYPED_TEST(GrDrawGoldenTest, RegionFill) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    using S = TestFixture;
    this->Check(
        "region",
        [&](typename S::Context& c) {
            GrRegion region(GrRect{0, 0, 30, 20});
            region.unite(GrRect{20, 15, 50, 40});
            region.unite(GrRect{0, 30, 10, 44});
            region.subtract(GrRect{5, 5, 15, 12});
            c.setOrigin(4, 2);
            c.setClipRegion(GrRegion(GrRect{-4, -2, 50, 36}));  // surface (0, 0) .. (54, 38)
            c.setForeground(kGreen);
            c.fillRegion(region);
        },
        [&](const std::string&) {
            const uint32_t green = S::Shown(kGreen);
            const uint32_t canvas = typename TypeParam::Colors().colorOf(0);
            return Rectangle(green, {4, 2, 34, 22}) + Rectangle(green, {24, 17, 54, 38}) +
                   Rectangle(green, {4, 32, 14, 38}) + Rectangle(canvas, {9, 7, 19, 14});
        });
}

TYPED_TEST(GrDrawGoldenTest, HorizontalAndVerticalLines) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    using S = TestFixture;
    struct Line {
        uint32_t color;
        int32_t x1, y1, x2, y2;
    };
    const std::vector<Line> lines = {{kRed, 3, 4, 40, 4},       {kGreen, 40, 6, 3, 6},
                                     {kBlue, 10, 2, 10, 45},    {kWhite, 12, 45, 12, 2},
                                     {kGrey, -20, 47, 100, 47}, {kRed, 63, -5, 63, 50},
                                     {kGreen, 30, 30, 30, 30},  {kBlue, 20, -3, 20, -1}};
    this->Check(
        "lines",
        [&](typename S::Context& c) {
            for (const Line& l : lines) {
                c.setForeground(l.color);
                c.drawLine(l.x1, l.y1, l.x2, l.y2);
            }
        },
        [&](const std::string&) {
            std::string ops;
            for (const Line& l : lines) {
                const GrRect r{std::max(std::min(l.x1, l.x2), 0), std::max(std::min(l.y1, l.y2), 0),
                               std::min(std::max(l.x1, l.x2) + 1, kWidth),
                               std::min(std::max(l.y1, l.y2) + 1, kHeight)};
                if (!r.isEmpty()) {
                    ops += Rectangle(S::Shown(l.color), r);
                }
            }
            return ops;
        });
}

// Opaque stipples paint the background where a bit is clear; the pattern's bit (0, 0) lies on
// the phase point, also for phases left of and above the surface.
TYPED_TEST(GrDrawGoldenTest, OpaqueStipples) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    using S = TestFixture;
    this->Check(
        "opaque",
        [&](typename S::Context& c) {
            c.setForeground(kRed);
            c.setBackground(kWhite);
            c.setStipple(kSlash, 3, 2, false);
            c.fillRegion(GrRegion(GrRect{1, 1, 40, 30}));
            c.setForeground(kBlue);
            c.setBackground(kGreen);
            c.setStipple(kChecker, -5, -13, false);
            c.fillRegion(GrRegion(GrRect{20, 20, 64, 48}));
        },
        [&](const std::string& dir) {
            gr_testing::MakeStippleTile(dir + "/slash.png", kSlash, S::Shown(kRed),
                                        S::Shown(kWhite), false, 3, 2);
            gr_testing::MakeStippleTile(dir + "/checker.png", kChecker, S::Shown(kBlue),
                                        S::Shown(kGreen), false, -5, -13);
            return Tiled(dir + "/slash.png", {{1, 1, 40, 30}}) +
                   Tiled(dir + "/checker.png", {{20, 20, 64, 48}});
        });
}

// Transparent stipples leave the pixels under clear bits alone.
TYPED_TEST(GrDrawGoldenTest, TransparentStipples) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    using S = TestFixture;
    this->Check(
        "transparent",
        [&](typename S::Context& c) {
            c.setForeground(kGrey);
            c.fillRegion(GrRegion(GrRect{0, 0, 40, 48}));
            c.setForeground(kRed);
            c.setStipple(kSlash, -3, -11, true);
            GrRegion region(GrRect{5, 5, 60, 20});
            region.unite(GrRect{30, 20, 45, 45});
            c.fillRegion(region);
            c.setForeground(kWhite);
            c.setStipple(kChecker, 7, 1, true);
            c.drawLine(2, 40, 60, 40);
            c.drawLine(50, 2, 50, 46);
        },
        [&](const std::string& dir) {
            gr_testing::MakeStippleTile(dir + "/slash.png", kSlash, S::Shown(kRed), 0, true, -3,
                                        -11);
            gr_testing::MakeStippleTile(dir + "/checker.png", kChecker, S::Shown(kWhite), 0, true,
                                        7, 1);
            return Rectangle(S::Shown(kGrey), {0, 0, 40, 48}) +
                   Tiled(dir + "/slash.png", {{5, 5, 60, 20}, {30, 20, 45, 45}}) +
                   Tiled(dir + "/checker.png", {{2, 40, 61, 41}, {50, 2, 51, 47}});
        });
}

}  // namespace CORVALEN_UNIT
}  // namespace
