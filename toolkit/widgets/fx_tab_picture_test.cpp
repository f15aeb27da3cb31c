// Tab items painted on the memory framebuffer. In the plain look each orientation's outline,
// enabled and disabled, against the picture ImageMagick draws from the outline's lines and
// rectangles in the hilite, shadow and border colours (the captions masked in both; AE 0), the
// slanted lines set point by point by the screen's line rule.
// In the skinned look an 18 x 18 tab against its skin frame cut with -crop and flattened on the
// back colour (within two levels: the painter blends twice), and stretched tabs and a tab frame by
// probes: the corner blocks kept, the edges the average of the two middle source pixels, the centre
// the middle one.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/context/testing/magick.h"
#include "graphics/context/testing/png_read.h"
#include "graphics/context/testing/step_walks.h"
#include "graphics/cursor/gr_cursor.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/widgets/fx_tab_book.h"
#include "toolkit/window/fx_shell.h"

namespace {
namespace CORVALEN_UNIT {

using gr_testing::MagickColor;
using ToolkitTesting::AppOnScreen;

constexpr auto* Fill = &gr_testing::FilledRectangle;

// A line in the colour: straight ones as ImageMagick draws them; slanted ones point by point
// by the screen's line rule (pixel j of a y-major line at x0 + floor(j * W / H), W and H the
// box's pixel counts), which rounds differently from ImageMagick's.
std::string Line(FXColor color, int x0, int y0, int x1, int y1, int ox, int oy) {
    const std::string fill = " -stroke none -fill '" + MagickColor(color) + "' -draw '";
    if (x0 == x1 || y0 == y1) {
        return fill + "line " + std::to_string(ox + x0) + "," + std::to_string(oy + y0) + " " +
               std::to_string(ox + x1) + "," + std::to_string(oy + y1) + "'";
    }
    std::string points;
    for (const auto& [x, y] : gr_testing::StepLine(ox + x0, oy + y0, ox + x1, oy + y1)) {
        points += "point " + std::to_string(x) + "," + std::to_string(y) + " ";
    }
    return fill + points + "'";
}

// The outline of a w x h tab item at (ox, oy), as the table gives it.
std::string Outline(uint32_t orientation, int w, int h, FXColor hi, FXColor sh, FXColor bo, int ox,
                    int oy) {
    const auto L = [&](FXColor c, int x0, int y0, int x1, int y1) {
        return Line(c, x0, y0, x1, y1, ox, oy);
    };
    const auto R = [&](FXColor c, int x, int y, int rw, int rh) {
        return Fill(c, ox + x, oy + y, rw, rh);
    };
    switch (orientation) {
        case TAB_LEFT:
            return L(hi, 2, 0, w - 1, 0) + L(hi, 0, 2, 1, 1) + L(hi, 0, h - 2, 0, 2) +
                   L(sh, 2, h - 2, w - 1, h - 2) + L(bo, 3, h - 1, w - 1, h - 1);
        case TAB_RIGHT:
            return L(hi, 0, 0, w - 3, 0) + L(hi, w - 3, 0, w - 1, 3) +
                   L(sh, w - 2, 2, w - 2, h - 2) + L(sh, 0, h - 2, w - 2, h - 2) +
                   L(bo, 0, h - 1, w - 3, h - 1) + L(bo, w - 1, 3, w - 1, h - 4) +
                   L(bo, w - 3, h - 1, w - 1, h - 4);
        case TAB_BOTTOM:
            return L(hi, 0, 0, 0, h - 4) + L(hi, 0, h - 4, 1, h - 2) + R(sh, 2, h - 2, w - 4, 1) +
                   L(sh, w - 2, 0, w - 2, h - 3) + R(sh, w - 2, 0, 2, 1) +
                   L(bo, 3, h - 1, w - 4, h - 1) + L(bo, w - 4, h - 1, w - 1, h - 4) +
                   R(bo, w - 1, 1, 1, h - 4);
        default:
            return R(hi, 0, 2, 1, h - 2) + L(hi, 0, 2, 2, 0) + R(hi, 2, 0, w - 4, 1) +
                   L(sh, w - 2, 1, w - 2, h - 1) + L(bo, w - 2, 1, w - 1, 2) +
                   L(bo, w - 1, 2, w - 1, h - 2) + R(hi, w - 1, h - 1, 1, 1);
    }
}

void Paint(AppOnScreen& screen) {
    screen.PaintAll();
}

// Eight bars, each holding one tab (so that it is current and nothing overlaps it): the four
// orientations, enabled and disabled.
TEST(FXTabItemPicture, OutlinesInThePlainLook) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    AppOnScreen screen(ToolkitTesting::SceneScreen(32), {"-theme", "2"});
    ASSERT_EQ(fxpaintentry(), FXPaintEntry::kDrawDefault);
    GrSetCursor(nullptr);
    auto* shell = new FXShell(&screen.app, 0, 0, 0, 320, 200);
    const uint32_t orientations[4] = {TAB_TOP, TAB_LEFT, TAB_RIGHT, TAB_BOTTOM};
    const char16_t* captions[4] = {u"Top", u"Left", u"Right", u"Low"};
    std::vector<FXTabBar*> bars;
    std::vector<FXTabItem*> items;
    for (int k = 0; k < 8; ++k) {
        auto* bar = new FXTabBar(shell, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        auto* item = new FXTabItem(bar, captions[k % 4], nullptr, orientations[k % 4]);
        if (k >= 4) {
            item->disable();
        }
        bars.push_back(bar);
        items.push_back(item);
    }
    shell->create();
    shell->show();
    for (int k = 0; k < 8; ++k) {
        bars[k]->show();
        bars[k]->position(10 + (k % 4) * 75, 20 + (k / 4) * 60, 72, 50);
    }
    Paint(screen);
    TestSupport::Sandbox files;
    const std::string shot = files.File("screen.png");
    ASSERT_TRUE(screen.display.framebuffer.WritePng(shot));

    std::string picture =
        " -size 320x200 xc:'" + MagickColor(shell->getBackColor()) + "' +antialias";
    std::string mask;
    for (int k = 0; k < 8; ++k) {
        FXTabBar* bar = bars[k];
        FXTabItem* item = items[k];
        picture +=
            Fill(bar->getBackColor(), bar->getX(), bar->getY(), bar->getWidth(), bar->getHeight());
        const int ox = bar->getX() + item->getX();
        const int oy = bar->getY() + item->getY();
        const int w = item->getWidth();
        const int h = item->getHeight();
        ASSERT_GT(w, 8);
        ASSERT_GT(h, 8);
        picture += Fill(item->getBackColor(), ox, oy, w, h);
        picture += Outline(item->getTabOrientation(), w, h, item->getHiliteColor(),
                           item->getShadowColor(), item->getBorderColor(), ox, oy);
        // The caption (etched one pixel further when disabled) is masked.
        mask += Fill(0xFFFF00FF, ox + item->textX(), oy + item->textY(), item->textWidth() + 1,
                     item->textHeight() + 1);
    }
    const std::string expected = files.File("expected.png");
    gr_testing::Convert(picture + mask + " " + expected);
    const std::string shown = files.File("shown.png");
    gr_testing::Convert("'" + shot + "' -alpha off" + mask + " " + shown);
    EXPECT_EQ(gr_testing::DifferentPixels(shown, expected), 0);
    delete shell;
}

// A pixel of an RGBA picture.
struct Pixel {
    int r, g, b;
};

Pixel At(const gr_testing::RgbaPicture& p, int x, int y) {
    const uint8_t* q = &p.rgba[(static_cast<size_t>(y) * p.width + x) * 4];
    return {q[0], q[1], q[2]};
}

// The skin painter lays a picture with alpha over the back colour by the device's integer rule
// (colour x a / 256 + back x (255 - a) / 256, alpha 0 keeping the back) and then copies that
// opaque picture by the same rule again, so an opaque pixel comes out x 255 / 256 twice: up to
// two levels below ImageMagick's flatten, which rounds.
bool Near(Pixel a, Pixel b) {
    return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
}

std::string Text(Pixel p) {
    return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b);
}

// The average of two source pixels as the skin painter takes it.
Pixel Average(Pixel a, Pixel b) {
    return {(a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2};
}

TEST(FXTabItemPicture, SkinnedTabsAndFrame) {
    CORVALEN_REQUIRE_TOOL("convert");
    const std::string art = CORVALEN_ART_DIR;
    AppOnScreen screen(ToolkitTesting::SceneScreen(32), {"-theme", "1"});
    ASSERT_EQ(fxpaintentry(), FXPaintEntry::kDraw);
    GrSetCursor(nullptr);
    auto* shell = new FXShell(&screen.app, 0, 0, 0, 320, 200);
    // Bar A: one tab of 15 x 16, current, so 18 x 18. Bar B: three tabs of 18 x 18: the current
    // one stretched to 21 x 20, a normal one and a disabled one at 18 x 18.
    auto* a = new FXTabBar(shell, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    auto* alone =
        new FXTabItem(a, u"", nullptr, LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, 15, 16);
    auto* b = new FXTabBar(shell, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    FXTabItem* row[3];
    for (auto& item : row) {
        item = new FXTabItem(b, u"", nullptr, LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, 18, 18);
    }
    row[2]->disable();
    auto* book = new FXTabBook(shell, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    new FXTabItem(book, u"", nullptr, LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, 15, 16);
    auto* frame = new FXTabFrame(book);
    shell->create();
    shell->show();
    a->show();
    a->position(10, 10, 40, 30);
    b->show();
    b->position(60, 10, 100, 30);
    book->show();
    book->position(10, 60, 120, 80);
    Paint(screen);
    TestSupport::Sandbox files;
    const std::string shot = files.File("screen.png");
    ASSERT_TRUE(screen.display.framebuffer.WritePng(shot));
    const gr_testing::RgbaPicture screenPixels = gr_testing::ReadPng(shot);
    ASSERT_EQ(screenPixels.width, 320);

    const auto flattened = [&](const std::string& file, int frameIndex, FXColor back, int size) {
        const std::string out = files.File("frame" + std::to_string(frameIndex) + ".png");
        gr_testing::Convert("'" + art + "/" + file + "' -crop " + std::to_string(size) + "x" +
                            std::to_string(size) + "+0+" + std::to_string(frameIndex * size) +
                            " +repage -background '" + MagickColor(back) + "' -flatten " + out);
        return gr_testing::ReadPng(out);
    };
    // A whole 18 x 18 tab against its frame.
    const struct {
        const char* name;
        FXTabBar* bar;
        FXTabItem* item;
        int frame;
        int fromX;  // the normal tab's first column lies under the raised current tab
    } whole[] = {
        {"current", a, alone, 2, 0}, {"normal", b, row[1], 0, 1}, {"disabled", b, row[2], 3, 0}};
    for (const auto& c : whole) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.item->getWidth(), 18);
        ASSERT_EQ(c.item->getHeight(), 18);
        EXPECT_EQ(c.item->skinFrame(), c.frame);
        const gr_testing::RgbaPicture source =
            flattened("tab_item.png", c.frame, c.item->getBackColor(), 18);
        ASSERT_EQ(source.width, 18);
        int wrong = 0;
        for (int y = 0; y < 18; ++y) {
            for (int x = c.fromX; x < 18; ++x) {
                const Pixel ours = At(screenPixels, c.bar->getX() + c.item->getX() + x,
                                      c.bar->getY() + c.item->getY() + y);
                const Pixel theirs = At(source, x, y);
                if (!Near(ours, theirs) && wrong++ < 5) {
                    ADD_FAILURE() << "(" << x << "," << y << ") " << Text(ours) << " against "
                                  << Text(theirs);
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    // The current tab of bar B stretched to 21 x 20: corner blocks of 9 kept, the top and
    // bottom rows between them the average of source columns 9 and 10, the left and right
    // columns between them the average of rows 9 and 10, the centre the middle pixel.
    {
        FXTabItem* wide = row[0];
        ASSERT_EQ(wide->getWidth(), 21);
        ASSERT_EQ(wide->getHeight(), 20);
        const gr_testing::RgbaPicture source =
            flattened("tab_item.png", 2, wide->getBackColor(), 18);
        const int ox = b->getX() + wide->getX();
        const int oy = b->getY() + wide->getY();
        const auto probe = [&](int x, int y, Pixel expected, const char* what) {
            const Pixel ours = At(screenPixels, ox + x, oy + y);
            EXPECT_TRUE(Near(ours, expected)) << what << " (" << x << "," << y << ") " << Text(ours)
                                              << " against " << Text(expected);
        };
        probe(0, 2, At(source, 0, 2), "top-left block");
        probe(8, 8, At(source, 8, 8), "top-left block");
        probe(20, 0, At(source, 17, 0), "top-right block");
        probe(12, 1, At(source, 9, 1), "top-right block");
        probe(0, 19, At(source, 0, 17), "bottom-left block");
        probe(20, 19, At(source, 17, 17), "bottom-right block");
        probe(9, 1, Average(At(source, 9, 1), At(source, 10, 1)), "top row");
        probe(11, 2, Average(At(source, 9, 2), At(source, 10, 2)), "top row");
        probe(0, 9, Average(At(source, 0, 9), At(source, 0, 10)), "left column");
        probe(20, 10, Average(At(source, 17, 9), At(source, 17, 10)), "right column");
        probe(10, 9, At(source, 9, 9), "centre");
    }
    // The tab frame over its page: 120 - 0 wide, 80 - 18 high; blocks of 24 kept.
    {
        const gr_testing::RgbaPicture source =
            flattened("tab_frame.png", 0, frame->getBackColor(), 48);
        ASSERT_EQ(source.width, 48);
        const int ox = book->getX() + frame->getX();
        const int oy = book->getY() + frame->getY();
        const int w = frame->getWidth();
        const int h = frame->getHeight();
        ASSERT_EQ(w, 120);
        ASSERT_EQ(h, 80 - 16);
        const auto probe = [&](int x, int y, Pixel expected, const char* what) {
            const Pixel ours = At(screenPixels, ox + x, oy + y);
            EXPECT_TRUE(Near(ours, expected)) << what << " (" << x << "," << y << ") " << Text(ours)
                                              << " against " << Text(expected);
        };
        probe(0, 0, At(source, 0, 0), "top-left corner");
        probe(23, 23, At(source, 23, 23), "top-left block");
        probe(w - 1, h - 1, At(source, 47, 47), "bottom-right corner");
        probe(w - 2, h - 2, At(source, 46, 46), "bottom-right inner line");
        probe(w - 24, 0, At(source, 24, 0), "top-right block");
        probe(60, 0, Average(At(source, 24, 0), At(source, 25, 0)), "top edge");
        probe(60, h - 2, Average(At(source, 24, 46), At(source, 25, 46)), "bottom inner line");
        probe(w - 2, 32, Average(At(source, 46, 24), At(source, 46, 25)), "right inner line");
        probe(60, 32, At(source, 24, 24), "centre");
    }
    delete shell;
}

}  // namespace CORVALEN_UNIT
}  // namespace
