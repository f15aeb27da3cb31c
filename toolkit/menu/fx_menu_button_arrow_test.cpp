// The menu button's arrows, every side, plain and posted, enabled and disabled, painted on the
// memory framebuffer and compared with the picture ImageMagick draws point by point from the rows
// the polygon fill gives for the arrow's three corners: each row runs from the left edge to the
// right edge, the edge on row y0 + k lying at x0 + ceil(k * dx / dy), the rightmost column and
// the bottom row left out. The whole button is compared, so the background's colour (the hilite
// colour when posted), the arrow's colour and its position count as much as its shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/context/testing/magick.h"
#include "graphics/cursor/gr_cursor.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/layout/fx_menu_button.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::AppOnScreen;

using Corner = gr_testing::FillCorner;
using gr_testing::FilledPoints;

TEST(FXMenuButtonArrow, EverySidePlainAndPostedEnabledAndDisabled) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    struct Side {
        const char* name;
        uint32_t option;
        // The corners for the arrow placed at (ix, iy).
        std::vector<Corner> (*corners)(int64_t ix, int64_t iy);
    };
    const Side sides[] = {
        {"down", PULLDOWN_DOWN,
         [](int64_t ix, int64_t iy) {
             return std::vector<Corner>{{ix + 1, iy}, {ix + 5, iy + 5}, {ix + 10, iy}};
         }},
        {"up", PULLDOWN_UP,
         [](int64_t ix, int64_t iy) {
             return std::vector<Corner>{{ix + 5, iy - 1}, {ix, iy + 5}, {ix + 11, iy + 5}};
         }},
        {"left", PULLDOWN_LEFT,
         [](int64_t ix, int64_t iy) {
             return std::vector<Corner>{{ix + 5, iy}, {ix + 5, iy + 10}, {ix, iy + 5}};
         }},
        {"right", PULLDOWN_RIGHT,
         [](int64_t ix, int64_t iy) {
             return std::vector<Corner>{{ix, iy}, {ix, iy + 10}, {ix + 5, iy + 5}};
         }},
    };
    // A frameless button of 24 x 22 at (10, 10), no text: the arrow alone, centred between the
    // paddings (left 3, right 1, top 2, bottom 4; odd spare space on every side, so the halving
    // rounds), one pixel right and down when posted.
    constexpr int kX = 10;
    constexpr int kY = 10;
    constexpr int kW = 24;
    constexpr int kH = 22;
    AppOnScreen screen(ToolkitTesting::SmallScreen(32));
    GrSetCursor(nullptr);
    TestSupport::Sandbox files;
    for (const Side& side : sides) {
        for (const bool posted : {false, true}) {
            for (const bool enabled : {true, false}) {
                SCOPED_TRACE(std::string(side.name) + (posted ? " posted" : " plain") +
                             (enabled ? " enabled" : " disabled"));
                // A fresh holder each time, stacked over the earlier ones.
                auto* holder = screen.Child(kX, kY, kW, kH);
                auto* button = new FXMenuButton(holder, u"", nullptr, nullptr, side.option, 0, 0, 0,
                                                0, 3, 1, 2, 4);
                button->create();
                button->position(0, 0, kW, kH);
                if (!enabled) {
                    button->disable();
                }
                button->setPosted(posted);
                screen.Settle();
                ASSERT_TRUE(screen.display.framebuffer.WritePng(files.File("screen.png")));

                const bool across = side.option == PULLDOWN_LEFT || side.option == PULLDOWN_RIGHT;
                const int aw = across ? 5 : 11;
                const int ah = across ? 11 : 5;
                int64_t ix = 3 + (kW - 3 - 1 - aw) / 2;
                int64_t iy = 2 + (kH - 2 - 4 - ah) / 2;
                if (posted) {
                    ++ix;
                    ++iy;
                }
                const FXColor back =
                    enabled && posted ? button->getHiliteColor() : button->getBackColor();
                const FXColor ink = enabled ? button->getTextColor() : button->getShadowColor();
                ASSERT_NE(back, ink);
                gr_testing::Convert("-size " + std::to_string(kW) + "x" + std::to_string(kH) +
                                    " xc:'" + gr_testing::MagickColor(back) +
                                    "' +antialias -fill '" + gr_testing::MagickColor(ink) +
                                    "' -draw '" + FilledPoints(side.corners(ix, iy)) + "' " +
                                    files.File("expected.png"));
                gr_testing::Convert("'" + files.File("screen.png") + "' -crop " +
                                    std::to_string(kW) + "x" + std::to_string(kH) + "+" +
                                    std::to_string(kX) + "+" + std::to_string(kY) +
                                    " +repage -alpha off " + files.File("shown.png"));
                EXPECT_EQ(gr_testing::DifferentPixels(files.File("shown.png"),
                                                      files.File("expected.png")),
                          0);
                delete button;
            }
        }
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
