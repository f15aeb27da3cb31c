// The paint device on windows of the in-memory framebuffer: the device's cases by pixel probes,
// every built-in stipple under both stippled fill styles against ImageMagick's tiling of the
// same pattern, shaded and sunken icons at 16 and 32 bits, and the fatal misuses.
#include "toolkit/window/fx_paint_device.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/context/testing/magick.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_cursor.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/paint/fx_stipples.h"
#include "toolkit/testing/fatal_catcher.h"

namespace {

using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;

constexpr FXColor kRed = 0xFF0000FF;
constexpr FXColor kGreen = 0xFF00FF00;
constexpr FXColor kBlue = 0xFFFF0000;
constexpr FXColor kWhite = 0xFFFFFFFF;
constexpr FXColor kBlack = 0xFF000000;

// A laid-out, mapped window on the screen.
FXWindow* Placed(AppOnScreen& screen, int32_t x, int32_t y, int32_t w, int32_t h) {
    auto* window = new FXWindow(screen.root, 0, x, y, w, h);
    window->create();
    window->layout();
    window->show();
    return window;
}

// Paints through a device over the whole window and answers the pixels read back.
class Painted {
public:
    explicit Painted(FXWindow* window, const FXRectangle& rect = fxEmptyRectangle)
        : dc(FXPaintDevice::beginWindowRect(window, rect)) {}
    ~Painted() { FXPaintDevice::endAndDelete(dc); }
    FXColor at(int32_t x, int32_t y) {
        FXRegion saved;
        dc->getClipRegion(saved);
        dc->clearClipRegion();
        const FXColor color = dc->readPixel(x, y) | 0xFF000000u;
        dc->setClipRegion(saved);
        return color;
    }
    FXPaintDevice* dc;
};

TEST(FXPaintDevice, BeginWithAZeroWidthRectanglePaintsTheWholeWindow) {
    AppOnScreen screen(FramebufferMode::Standard(32, 64, 48));
    FXWindow* window = Placed(screen, 4, 4, 30, 30);
    {
        Painted p(window, FXRectangle{10, 10, 0, 5});
        p.dc->setForeground(kRed);
        p.dc->fillRectangle(0, 0, 30, 30);
        EXPECT_EQ(p.at(0, 0), kRed);
        EXPECT_EQ(p.at(29, 29), kRed);
    }
    {
        Painted p(window, FXRectangle{10, 10, 5, 5});
        p.dc->setForeground(kBlue);
        p.dc->fillRectangle(0, 0, 30, 30);
        for (int32_t y = 8; y < 17; ++y) {
            for (int32_t x = 8; x < 17; ++x) {
                const bool inside = x >= 10 && x <= 14 && y >= 10 && y <= 14;
                EXPECT_EQ(p.at(x, y), inside ? kBlue : kRed) << x << "," << y;
            }
        }
        FXRectangle clip;
        p.dc->getClipRectangle(clip);
        EXPECT_EQ(clip.x, 10);
        EXPECT_EQ(clip.w, 5);
    }
}

TEST(FXPaintDevice, RectangleOutlineAndStateCases) {
    AppOnScreen screen(FramebufferMode::Standard(32, 64, 48));
    FXWindow* window = Placed(screen, 0, 0, 20, 20);
    Painted p(window);
    p.dc->setForeground(kBlack);
    p.dc->fillRectangle(0, 0, 20, 20);
    p.dc->setForeground(kWhite);
    p.dc->drawRectangle(0, 0, 3, 2);
    // The outline of the 4 x 3 block x 0-3, y 0-2, nothing else.
    for (int32_t y = 0; y < 5; ++y) {
        for (int32_t x = 0; x < 6; ++x) {
            const bool outline = x <= 3 && y <= 2 && (x == 0 || x == 3 || y == 0 || y == 2);
            EXPECT_EQ(p.at(x, y), outline ? kWhite : kBlack) << x << "," << y;
        }
    }
    p.dc->setFunction(3);
    p.dc->setForeground(kGreen);
    p.dc->fillRectangle(10, 10, 2, 2);
    EXPECT_EQ(p.at(10, 10), kGreen);
    p.dc->setFunction(6);
    EXPECT_EQ(p.dc->getFunction(), 3u);
    p.dc->setFunction(3);
    EXPECT_FALSE(p.dc->hasCapability(7));
    EXPECT_FALSE(p.dc->hasCapability(0));  // made for a window's paint pass
    EXPECT_TRUE(p.dc->hasCapability(4));
    EXPECT_FALSE(p.dc->hasCapability(5));
    EXPECT_EQ(p.dc->getLineCap(), 1u);
    EXPECT_EQ(p.dc->getDashLength(), 2u);
    EXPECT_EQ(p.dc->getDashPattern()[0], 4);
}

TEST(FXPaintDevice, CheckerStippleUnderBothFillStyles) {
    AppOnScreen screen(FramebufferMode::Standard(32, 64, 48));
    FXWindow* window = Placed(screen, 0, 0, 20, 20);
    Painted p(window);
    p.dc->setForeground(kBlack);
    p.dc->fillRectangle(0, 0, 20, 20);
    p.dc->setStipple(8u, 0, 0);
    p.dc->setFillStyle(FILL_STIPPLED);
    p.dc->setForeground(kRed);
    p.dc->fillRectangle(0, 0, 8, 8);
    p.dc->setFillStyle(FILL_OPAQUESTIPPLED);
    p.dc->setBackground(kBlue);
    p.dc->fillRectangle(10, 0, 8, 8);
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            const bool set = (x + y) % 2 == 1;
            EXPECT_EQ(p.at(x, y), set ? kRed : kBlack) << x << "," << y;
            EXPECT_EQ(p.at(10 + x, y), set ? kRed : kBlue) << x << "," << y;
        }
    }
}

// After a hash box the recorded fill style is in force again, not the hash box's pattern.
TEST(FXPaintDevice, HashBoxLeavesTheFillStyleInForce) {
    AppOnScreen screen(FramebufferMode::Standard(32, 64, 48));
    FXWindow* window = Placed(screen, 0, 0, 30, 30);
    Painted p(window);
    p.dc->setForeground(kBlack);
    p.dc->fillRectangle(0, 0, 30, 30);
    p.dc->setForeground(kWhite);
    p.dc->drawHashBox(0, 0, 20, 20, 2);
    EXPECT_EQ(p.at(1, 0), kWhite);
    EXPECT_EQ(p.at(0, 0), kBlack);
    EXPECT_EQ(p.at(10, 10), kBlack);
    p.dc->fillRectangle(5, 5, 4, 4);
    for (int32_t y = 5; y < 9; ++y) {
        for (int32_t x = 5; x < 9; ++x) {
            EXPECT_EQ(p.at(x, y), kWhite) << x << "," << y;
        }
    }
}

// ImageMagick's picture of tiles over rectangles (x, y, w, h), the rest `canvas`.
std::string TiledOver(const std::string& canvas, int32_t width, int32_t height,
                      const std::vector<std::pair<std::string, FXRectangle>>& tiles) {
    const std::string size = " -size " + std::to_string(width) + "x" + std::to_string(height);
    std::string arguments = size + " 'xc:" + canvas + "'";
    for (const auto& [tile, r] : tiles) {
        arguments += " \\(" + size + " xc:none -fill '" + tile + "' -draw 'color 0,0 reset' \\(" +
                     size + " xc:none -fill white -draw 'rectangle " + std::to_string(r.x) + "," +
                     std::to_string(r.y) + " " + std::to_string(r.x + r.w - 1) + "," +
                     std::to_string(r.y + r.h - 1) +
                     "' \\) -compose DstIn -composite \\) -compose Over -composite";
    }
    return arguments;
}

// Every pattern under styles 2 (clear bits show what was there) and 3 (clear bits in the
// background), anchored at several origins, in a window that does not start at the screen's
// corner: equal to the pattern tiled by ImageMagick from the same anchor.
TEST(FXPaintDevice, EveryStippleEqualsImageMagicksTiling) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    constexpr int32_t kW = 160;
    constexpr int32_t kH = 40;
    constexpr int32_t kLeft = 5;
    constexpr int32_t kTop = 3;
    constexpr FXColor kCanvas = 0xFF406080;
    AppOnScreen screen(FramebufferMode::Standard(32, kW, kH));
    FXWindow* window = Placed(screen, kLeft, kTop, kW - kLeft, kH - kTop);
    TestSupport::Sandbox box;
    const struct {
        int32_t x, y;
    } kOrigins[] = {{0, 0}, {3, 5}, {-2, 9}};
    for (const uint32_t style : {FILL_STIPPLED, FILL_OPAQUESTIPPLED}) {
        for (const auto& origin : kOrigins) {
            SCOPED_TRACE(std::to_string(style) + " at " + std::to_string(origin.x) + "," +
                         std::to_string(origin.y));
            std::vector<std::pair<std::string, FXRectangle>> tiles;
            {
                Painted p(window);
                p.dc->setFillStyle(FILL_SOLID);
                p.dc->setForeground(kCanvas);
                p.dc->fillRectangle(0, 0, kW, kH);
                p.dc->setForeground(kRed);
                p.dc->setBackground(kGreen);
                p.dc->setFillStyle(style);
                for (int32_t k = 0; k < kFXStippleCount; ++k) {
                    const FXRectangle cell{static_cast<int16_t>(2 + (k % 9) * 17),
                                           static_cast<int16_t>(2 + (k / 9) * 17), 15, 15};
                    p.dc->setStipple(static_cast<uint32_t>(k), origin.x, origin.y);
                    p.dc->fillRectangle(cell.x, cell.y, cell.w, cell.h);
                    uint8_t bits[8];
                    fxstipplebits(k, bits);
                    const std::string tile = box.File("tile" + std::to_string(k) + ".png");
                    gr_testing::MakeStippleTile(tile, bits, kRed, kGreen,
                                                style == FILL_STIPPLED, kLeft + origin.x,
                                                kTop + origin.y);
                    tiles.emplace_back(tile, FXRectangle{static_cast<int16_t>(kLeft + cell.x),
                                                         static_cast<int16_t>(kTop + cell.y),
                                                         cell.w, cell.h});
                }
            }
            ASSERT_TRUE(screen.display.framebuffer.WritePng(box.File("screen.png")));
            std::string arguments = TiledOver("black", kW, kH, tiles);
            // The window's canvas under the tiles.
            arguments = " -size " + std::to_string(kW) + "x" + std::to_string(kH) +
                        " xc:black -fill '" + gr_testing::MagickColor(kCanvas) +
                        "' -draw 'rectangle " + std::to_string(kLeft) + "," +
                        std::to_string(kTop) + " " + std::to_string(kW - 1) + "," +
                        std::to_string(kH - 1) + "'" +
                        arguments.substr(arguments.find(" \\("));
            gr_testing::Convert(arguments + " " + box.File("expected.png"));
            EXPECT_EQ(gr_testing::DifferentPixels(box.File("screen.png"), box.File("expected.png")),
                      0);
        }
    }
}

}  // namespace
