// The skin painter's narrow cases, gradients against ImageMagick's gradient:, and tiling against
// ImageMagick's tile:, painted into images of the 32-bit screen format.
#include "toolkit/window/fx_skin_paint.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/window/fx_paint_device.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::AppOnScreen;

FXRectangle Rect(int x, int y, int w, int h) {
    return FXRectangle{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w),
                       static_cast<int16_t>(h)};
}

// A source whose every pixel has its own colour: red = 16 x, green = 16 y, blue 99.
FXColor SourcePixel(int x, int y) {
    return fxrgb(16 * x + 5, 16 * y + 7, 99);
}

std::unique_ptr<FXImage> Source(FXApp* app, int w, int h) {
    auto* bytes = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(w * h * 3)));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const FXColor c = SourcePixel(x, y);
            uint8_t* p = bytes + (y * w + x) * 3;
            p[0] = static_cast<uint8_t>(fxredval(c));
            p[1] = static_cast<uint8_t>(fxgreenval(c));
            p[2] = static_cast<uint8_t>(fxblueval(c));
        }
    }
    auto image = std::make_unique<FXImage>(app, bytes, IMAGE_OWNED | IMAGE_KEEP, w, h);
    image->create();
    return image;
}

// A canvas image of the screen's format painted through one device.
struct Canvas {
    Canvas(FXApp* app, int w, int h) : image(app, nullptr, 0, w, h) {
        image.create();
        dc = FXPaintDevice::beginDrawable(&image);
        dc->setForeground(0xFF000000);
        dc->fillRectangle(0, 0, w, h);
    }
    ~Canvas() { FXPaintDevice::endAndDelete(dc); }
    FXColor at(int x, int y) { return dc->readPixel(x, y) | 0xFF000000u; }

    FXImage image;
    FXPaintDevice* dc;
};

FXColor Mean(FXColor a, FXColor b) {
    return fxrgb((fxredval(a) + fxredval(b)) / 2, (fxgreenval(a) + fxgreenval(b)) / 2,
                 (fxblueval(a) + fxblueval(b)) / 2);
}

// A destination 3 wide keeps 1-pixel corners with one column of top and bottom edge between
// them; 2 wide, the corners meet and no top or bottom edge is drawn. The source is 6 x 6, the
// destination 8 high: corners 3 high, side edges over rows 3 and 4, centre one pixel wide.
TEST(SkinPainter, NarrowDestinations) {
    AppOnScreen screen(ToolkitTesting::SmallScreen(32));
    std::unique_ptr<FXImage> source = Source(&screen.app, 6, 6);
    for (const int w : {3, 2}) {
        SCOPED_TRACE(w);
        Canvas canvas(&screen.app, 8, 10);
        fxdrawSkinImage(canvas.dc, Rect(1, 1, w, 8), source.get(), Rect(0, 0, 6, 6), SKIN_ALL);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < w; ++x) {
                const bool left = x == 0;
                const bool right = x == w - 1;
                const int sx = left ? 0 : right ? 5 : -1;  // -1: the middle column
                FXColor want = 0;
                if (y < 3 || y >= 5) {
                    const int sy = y < 3 ? y : y - 5 + 3;  // bottom corners from source rows 3-5
                    want = sx >= 0 ? SourcePixel(sx, sy)
                                   : Mean(SourcePixel(1, sy), SourcePixel(2, sy));
                } else {
                    want =
                        sx >= 0 ? Mean(SourcePixel(sx, 3), SourcePixel(sx, 4)) : SourcePixel(1, 3);
                }
                EXPECT_EQ(canvas.at(1 + x, 1 + y), want) << x << "," << y;
            }
            EXPECT_EQ(canvas.at(1 + w, 1 + y), 0xFF000000u);  // nothing past the destination
        }
        EXPECT_EQ(canvas.dc->getForeground(), 0xFF000000u);  // the foreground is put back
    }
    // Flags 0, or a destination narrower than 2, draw nothing.
    Canvas canvas(&screen.app, 4, 4);
    fxdrawSkinImage(canvas.dc, Rect(0, 0, 4, 4), source.get(), Rect(0, 0, 6, 6), 0);
    fxdrawSkinImage(canvas.dc, Rect(0, 0, 1, 4), source.get(), Rect(0, 0, 6, 6), SKIN_ALL);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(canvas.at(x, y), 0xFF000000u);
        }
    }
}

std::string GrayGradient(int length, int from, int to) {
    char colours[64];
    std::snprintf(colours, sizeof colours, "gradient:'rgb(%d,%d,%d)-rgb(%d,%d,%d)'", from, from,
                  from, to, to, to);
    return TestSupport::ShellChecked("convert -size 1x" + std::to_string(length) + " " + colours +
                                     " -depth 8 gray:-");
}

// 255 bands over 1000 pixels and 10 over 10 (a narrow range, so that each band's step stays
// within the tolerance), left to right and top to bottom, within two levels of ImageMagick's
// gradient; white to black passes mid gray half way.
TEST(Gradient, WithinTwoLevelsOfImageMagick) {
    CORVALEN_REQUIRE_TOOL("convert");
    AppOnScreen screen(ToolkitTesting::SmallScreen(32));
    const struct {
        int length, from, to;
        int bands;
    } kCases[] = {{1000, 0, 255, 255}, {1000, 255, 0, 255}, {10, 0x40, 0x52, 10}};
    for (const auto& c : kCases) {
        for (const uint32_t flags : {0u, 1u}) {
            SCOPED_TRACE(std::to_string(c.length) + " flags " + std::to_string(flags));
            const std::string want = GrayGradient(c.length, c.from, c.to);
            ASSERT_EQ(want.size(), static_cast<size_t>(c.length));
            const bool down = flags == 1;
            Canvas canvas(&screen.app, down ? 2 : c.length, down ? c.length : 2);
            canvas.dc->setForeground(fxrgb(c.from, c.from, c.from));
            canvas.dc->setBackground(fxrgb(c.to, c.to, c.to));
            fxfillGradient(canvas.dc, Rect(0, 0, down ? 2 : c.length, down ? c.length : 2), flags);
            int worst = 0;
            for (int i = 0; i < c.length; ++i) {
                const FXColor got = down ? canvas.at(1, i) : canvas.at(i, 1);
                ASSERT_EQ(fxredval(got), fxblueval(got));
                worst = std::max(worst, std::abs(static_cast<int>(fxredval(got)) -
                                                 static_cast<uint8_t>(want[i])));
            }
            EXPECT_LE(worst, 2);
            if (c.from == 255) {
                const FXColor middle =
                    down ? canvas.at(0, c.length / 2) : canvas.at(c.length / 2, 0);
                EXPECT_NEAR(static_cast<int>(fxredval(middle)), 128, 1);
            }
        }
    }
    // Flags 3 draw nothing.
    Canvas canvas(&screen.app, 4, 4);
    canvas.dc->setForeground(0xFFFFFFFF);
    fxfillGradient(canvas.dc, Rect(0, 0, 4, 4), 3);
    EXPECT_EQ(canvas.at(2, 2), 0xFF000000u);
}

// Tiling a 3 x 2 source and a source one pixel wide (drawn as lines) equals ImageMagick's tile:.
TEST(Tiling, EqualsImageMagickTiles) {
    CORVALEN_REQUIRE_TOOL("convert");
    AppOnScreen screen(ToolkitTesting::SmallScreen(32));
    TestSupport::Sandbox box;
    const struct { int w, h; } kSources[] = {{3, 2}, {1, 4}, {1, 1}};
    for (const auto& s : kSources) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        std::unique_ptr<FXImage> source = Source(&screen.app, s.w, s.h);
        box.WriteFile("tile.rgb", std::string(reinterpret_cast<const char*>(source->getData()),
                                              static_cast<size_t>(s.w * s.h * 3)));
        const std::string want = TestSupport::ShellChecked(
            "convert -size " + std::to_string(s.w) + "x" + std::to_string(s.h) + " -depth 8 rgb:'" +
            box.File("tile.rgb") + "' '" + box.File("tile.png") + "' && convert -size 7x9 tile:'" +
            box.File("tile.png") + "' -depth 8 rgb:-");
        ASSERT_EQ(want.size(), 7u * 9 * 3);
        Canvas canvas(&screen.app, 9, 11);
        canvas.dc->setForeground(0xFF0000FF);
        fxtileImage(canvas.dc, Rect(1, 1, 7, 9), source.get(), Rect(0, 0, s.w, s.h));
        for (int y = 0; y < 9; ++y) {
            for (int x = 0; x < 7; ++x) {
                const auto* p = reinterpret_cast<const uint8_t*>(want.data()) + (y * 7 + x) * 3;
                EXPECT_EQ(canvas.at(1 + x, 1 + y), fxrgb(p[0], p[1], p[2])) << x << "," << y;
            }
        }
        EXPECT_EQ(canvas.at(8, 5), 0xFF000000u);
        EXPECT_EQ(canvas.dc->getForeground(), 0xFF0000FFu);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
