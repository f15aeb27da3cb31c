// Lists painted on the memory framebuffer at 16 and 32 bits against the picture ImageMagick
// draws from the rows' numbers: each row's background (the selection colour for the selected
// one), the back colour below the last row. The label rectangles are masked in both pictures;
// the label lies inside each (probes), in the selection text colour on the selected row.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/context/testing/magick.h"
#include "graphics/cursor/gr_cursor.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/paint/fx_stipples.h"
#include "toolkit/testing/pure_colours.h"
#include "toolkit/widgets/fx_list.h"
#include "toolkit/window/fx_shell.h"
#include "toolkit/window/testing/shell_scene.h"

namespace {
namespace CORVALEN_UNIT {

using namespace ToolkitTesting::PureColours;

std::string Box(int x, int y, int w, int h) {
    return std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(x + w - 1) + "," +
           std::to_string(y + h - 1);
}

// The pixels in which the 200 x 120 list at (10, 10) of the screen shot differs from the drawn
// picture, both brought to the screen's depth (5-6-5 at 16 bits) and the text rectangles of
// `mask` painted magenta in both.
int64_t ListDiffers(TestSupport::Sandbox& files, uint32_t depth, const std::string& picture,
                    const std::string& mask) {
    const std::string quantise = gr_testing::QuantiseToScreen(static_cast<int>(depth));
    gr_testing::Convert(picture + quantise + " -fill magenta" + mask + " " +
                        files.File("expected.png"));
    gr_testing::Convert("'" + files.File("screen.png") +
                        "' -crop 200x120+10+10 +repage -alpha off" + quantise + " -fill magenta" +
                        mask + " " + files.File("shown.png"));
    return gr_testing::DifferentPixels(files.File("shown.png"), files.File("expected.png"));
}

TEST(FXListPicture, RowsAgainstTheDrawnPicture) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    for (const uint32_t depth : {32u, 16u}) {
        SCOPED_TRACE(depth);
        ToolkitTesting::ShellScene scene(depth);
        ToolkitTesting::AppOnScreen& screen = scene.screen;
        FXShell* shell = scene.shell;
        auto* list = new FXList(shell, 0, nullptr, 0,
                                LIST_EXTENDEDSELECT | VSCROLLER_NEVER | HSCROLLER_NEVER);
        const char16_t* labels[] = {u"alpha", u"Beta gamma", u"disabled", u"zulu"};
        for (const char16_t* label : labels) {
            list->appendItem(FXString(label));
        }
        list->selectItem(1);
        list->disableItem(2);
        shell->create();
        shell->show();
        list->position(10, 10, 200, 120);
        screen.PaintAll(list);
        TestSupport::Sandbox files;
        ASSERT_TRUE(screen.display.framebuffer.WritePng(files.File("screen.png")));

        FXFont* font = list->getFont();
        const int lh = list->getListHeight();
        ASSERT_EQ(lh, font->getFontHeight() + 4);
        std::string picture =
            " -size 200x120 xc:'" + gr_testing::MagickColor(list->getBackColor()) + "'";
        picture += " -fill '" + gr_testing::MagickColor(list->getSelBackColor()) +
                   "' -draw 'rectangle " + Box(0, lh, 200, lh) + "'";
        std::string mask;
        for (int i = 0; i < 4; ++i) {
            const int tw = font->getTextWidth(FXString(labels[i]));
            const int y = i * lh + (lh - font->getFontHeight()) / 2;
            mask += " -draw 'rectangle " + Box(3, y, tw, font->getFontHeight()) + "'";
        }
        EXPECT_EQ(ListDiffers(files, depth, picture, mask), 0);
        // The labels lie inside their rectangles; the selected one in the selection text colour.
        for (int i = 0; i < 4; ++i) {
            const int tw = font->getTextWidth(FXString(labels[i]));
            const int y = 10 + i * lh + (lh - font->getFontHeight()) / 2;
            const std::string crop =
                "convert '" + files.File("screen.png") + "' -crop " + std::to_string(tw) + "x" +
                std::to_string(font->getFontHeight()) + "+13+" + std::to_string(y) + " +repage";
            EXPECT_GE(std::stoi(TestSupport::ShellChecked(crop + " -format %k info:")), 2) << i;
            if (i == 1 && depth == 32) {
                const std::string count = TestSupport::ShellChecked(
                    crop + " -fill black +opaque '" +
                    gr_testing::MagickColor(list->getSelTextColor()) + "' -fill white -opaque '" +
                    gr_testing::MagickColor(list->getSelTextColor()) +
                    "' -format '%[fx:mean*w*h]' info:");
                EXPECT_GT(std::stod(count), 0.0)
                    << "the selected label in the selection text colour";
            }
        }
    }
}

// A row with an icon and the current row's focus rectangle: the icon's pixels at (3, centred),
// its label after it; the focus rectangle one pixel inside the current row, in the gray
// stipple opaquely (text colour on the set bits, back colour on the clear ones) with the
// stipple's origin at the row's corner. Against ImageMagick's picture, labels masked, AE 0.
TEST(FXListPicture, IconAndFocusRectangle) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    constexpr int kIconW = 16;
    constexpr int kIconH = 12;
    for (const uint32_t depth : {32u, 16u}) {
        SCOPED_TRACE(depth);
        ToolkitTesting::AppOnScreen screen(ToolkitTesting::SceneScreen(depth));
        GrSetCursor(nullptr);
        std::vector<uint32_t> pixels = HalvesIconPixels(kIconW, kIconH);
        FXIcon icon(&screen.app, reinterpret_cast<uint8_t*>(pixels.data()), 0, IMAGE_ALPHA, kIconW,
                    kIconH);
        auto* shell = new FXShell(&screen.app, 0, 0, 0, 320, 200);
        auto* list =
            new FXList(shell, 0, nullptr, 0, LIST_BROWSESELECT | VSCROLLER_NEVER | HSCROLLER_NEVER);
        list->appendItem(FXString(u"iconic"), &icon);
        list->appendItem(FXString(u"current"));
        list->appendItem(FXString(u"plain"));
        shell->create();
        icon.create();
        shell->show();
        list->position(10, 10, 200, 120);
        list->setCurrentItem(1);
        list->killSelection();
        // The focus rectangle is drawn while the list has the focus.
        screen.app.core()->setFocusWindow(shell);
        shell->handle(shell, FXSEL(SEL_FOCUS_IN, 0), nullptr);
        list->setFocus();
        screen.PaintAll(list);
        TestSupport::Sandbox files;
        ASSERT_TRUE(screen.display.framebuffer.WritePng(files.File("screen.png")));

        FXFont* font = list->getFont();
        const int fh = font->getFontHeight();
        const int lh = list->getListHeight();
        ASSERT_EQ(lh, std::max(fh, kIconH) + 4);
        const FXColor back = list->getBackColor();
        std::string picture = " -size 200x120 xc:'" + gr_testing::MagickColor(back) + "'";
        const int iy = (lh - kIconH) / 2;
        // The icon has an alpha channel (all 255): the device blends each pixel over the row
        // by its integer rule, colour x a / 256 + pixel x (255 - a) / 256, so 255 shows as 254.
        const auto blended = [](FXColor colour, FXColor under) {
            constexpr uint32_t a = 255;
            FXColor out = 0xFF000000;
            for (const int shift : {0, 8, 16}) {
                const uint32_t c = colour >> shift & 0xFF;
                const uint32_t b = under >> shift & 0xFF;
                out |= std::min<uint32_t>(c * a / 256 + b * (255 - a) / 256, 255) << shift;
            }
            return out;
        };
        for (int j = 0; j < kIconH; ++j) {
            picture += " -fill '" + gr_testing::MagickColor(blended(kRed, back)) +
                       "' -draw 'rectangle " + Box(3, iy + j, kIconW / 2, 1) + "'";
            picture +=
                " -fill '" + gr_testing::MagickColor(blended(j == 0 ? kGreen : kBlue, back)) +
                "' -draw 'rectangle " +
                Box(3 + (j == 0 ? 0 : kIconW / 2), iy + j, j == 0 ? kIconW : kIconW / 2, 1) + "'";
        }
        // The focus rectangle: the outline (1, lh + 1) .. (198, 2 lh - 2) through the tile.
        uint8_t bits[8];
        fxstipplebits(kFXStippleGray, bits);
        const std::string tile = files.File("gray.png");
        gr_testing::MakeStippleTile(tile, bits, list->getTextColor(), back, false, 0, lh);
        const int top = lh + 1;
        const int bottom = 2 * lh - 2;
        picture +=
            " \\( -size 200x120 tile:'" + tile + "' \\) \\( -size 200x120 xc:black -fill white" +
            std::string(" -draw 'rectangle ") + Box(1, top, 198, 1) + "'" + " -draw 'rectangle " +
            Box(1, bottom, 198, 1) + "'" + " -draw 'rectangle " + Box(1, top, 1, bottom - top + 1) +
            "'" + " -draw 'rectangle " + Box(198, top, 1, bottom - top + 1) + "'" +
            " \\) -alpha off -compose over -composite";
        std::string mask;
        const char16_t* labels[] = {u"iconic", u"current", u"plain"};
        for (int i = 0; i < 3; ++i) {
            const int tx = i == 0 ? kIconW + 7 : 3;
            const int tw = font->getTextWidth(FXString(labels[i]));
            mask += " -draw 'rectangle " + Box(tx, i * lh + (lh - fh) / 2, tw, fh) + "'";
        }
        EXPECT_EQ(ListDiffers(files, depth, picture, mask), 0);
        delete shell;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
