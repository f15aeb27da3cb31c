// A combo box in the plain look painted on the memory framebuffer at 16 and 32 bits, closed and
// with its drop-down open, against the pictures ImageMagick draws from the layout's numbers: the
// box's sunken frame, the field's inside, the button's raised (posted: sunken, hilite inside)
// frame with the arrow filled point by point by the polygon rule (one pixel right and down when
// posted), and the pane's line frame around the list's rows (the current row selected). Text
// rectangles are masked in both pictures; AE 0 for every other pixel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/context/testing/magick.h"
#include "graphics/cursor/gr_cursor.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/layout/fx_menu_button.h"
#include "toolkit/widgets/fx_combo_box.h"
#include "toolkit/widgets/fx_list.h"
#include "toolkit/widgets/fx_text_field.h"
#include "toolkit/window/fx_popup.h"
#include "toolkit/window/fx_shell.h"

namespace {
namespace CORVALEN_UNIT {

// The draw arguments filling a rectangle.
constexpr auto* Fill = &gr_testing::FilledRectangle;

// One-pixel bands at (x, y, w, h): sunken puts the shadow at the top and left and the hilite at
// the bottom and right, raised the other way round (the second pair drawn last).
std::string Bands(FXColor shadow, FXColor hilite, bool sunken, int x, int y, int w, int h) {
    if (sunken) {
        return Fill(shadow, x, y, w, 1) + Fill(shadow, x, y, 1, h) +
               Fill(hilite, x, y + h - 1, w, 1) + Fill(hilite, x + w - 1, y, 1, h);
    }
    return Fill(shadow, x, y + h - 1, w, 1) + Fill(shadow, x + w - 1, y, 1, h) +
           Fill(hilite, x, y, w, 1) + Fill(hilite, x, y, 1, h);
}

TEST(FXComboBoxPicture, ClosedAndOpenAgainstTheDrawnPicture) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    for (const uint32_t depth : {32u, 16u}) {
        SCOPED_TRACE(depth);
        ToolkitTesting::AppOnScreen screen(ToolkitTesting::SceneScreen(depth));
        // The plain look: the toolkit's own drawing instead of the skins.
        screen.app.core()->setThemeNumber(2);
        FXScreenMode mode;
        screen.app.core()->getScreenMode(mode);
        ASSERT_TRUE(screen.app.core()->setScreenMode(mode));
        GrSetCursor(nullptr);
        auto* shell = new FXShell(&screen.app, 0, 0, 0, 320, 200);
        auto* combo = new FXComboBox(shell, 10, 5, nullptr, 0, FRAME_SUNKEN);
        for (const char16_t* item : {u"red", u"green", u"blue"}) {
            combo->appendItem(FXString(item));
        }
        shell->create();
        shell->show();
        combo->position(20, 20, 150, 24);
        combo->setCurrentItem(1);
        TestSupport::Sandbox files;
        const std::string quantise = gr_testing::QuantiseToScreen(static_cast<int>(depth));
        for (const bool open : {false, true}) {
            SCOPED_TRACE(open);
            if (open) {
                combo->menuButton()->handle(nullptr, FXSEL(SEL_COMMAND, ID_POST), nullptr);
                ASSERT_TRUE(combo->isPaneShown());
            }
            screen.PaintAll();
            const std::string shot = files.File(std::string(open ? "open" : "closed") + ".png");
            ASSERT_TRUE(screen.display.framebuffer.WritePng(shot));

            FXTextField* field = combo->textField();
            FXMenuButton* button = combo->menuButton();
            FXFont* font = field->getFont();
            const int fh = font->getFontHeight();
            const int cx = combo->getX();
            const int cy = combo->getY();
            // The whole screen: the shell's back colour, the box and (open) the pane.
            std::string picture =
                " -size 320x200 xc:'" + gr_testing::MagickColor(shell->getBackColor()) + "'";
            picture += Fill(combo->getBackColor(), cx, cy, combo->getWidth(), combo->getHeight());
            picture += Bands(combo->getShadowColor(), combo->getHiliteColor(), true, cx, cy,
                             combo->getWidth(), combo->getHeight());
            std::string mask;
            // The field: frameless, its inside in the back colour, its text masked.
            const int fx = cx + field->getX();
            const int fy = cy + field->getY();
            picture += Fill(field->getBackColor(), fx, fy, field->getWidth(), field->getHeight());
            const int ty =
                fy + field->getPadTop() +
                (field->getHeight() - field->getPadTop() - field->getPadBottom() - fh) / 2;
            mask += Fill(0xFFFF00FF, fx + field->coordOf(0), ty,
                         field->coordOf(field->getText().length()) - field->coordOf(0), fh);
            // The button: raised with the back colour inside, or sunken with the hilite colour
            // when posted; the down arrow centred between the paddings.
            const int bx = cx + button->getX();
            const int by = cy + button->getY();
            const int bw = button->getWidth();
            const int bh = button->getHeight();
            EXPECT_EQ(button->isPosted(), open);
            picture += Fill(open ? button->getHiliteColor() : button->getBackColor(), bx + 1,
                            by + 1, bw - 2, bh - 2);
            picture +=
                Bands(button->getShadowColor(), button->getHiliteColor(), open, bx, by, bw, bh);
            const int b1 = button->getBorderWidth();
            int64_t ix = bx + b1 + button->getPadLeft() +
                         (bw - 2 * b1 - button->getPadLeft() - button->getPadRight() - 11) / 2;
            int64_t iy = by + b1 + button->getPadTop() +
                         (bh - 2 * b1 - button->getPadTop() - button->getPadBottom() - 5) / 2;
            if (open) {
                ++ix;
                ++iy;
            }
            picture += " +antialias -fill '" + gr_testing::MagickColor(button->getTextColor()) +
                       "' -draw '" +
                       gr_testing::FilledPoints({{ix + 1, iy}, {ix + 5, iy + 5}, {ix + 10, iy}}) +
                       "'";
            if (open) {
                // The pane's line frame, the list's rows inside it and its back colour below.
                FXPopup* pane = combo->dropDown();
                FXList* list = combo->listBox();
                const int px = pane->getX();
                const int py = pane->getY();
                picture +=
                    Fill(pane->getBorderColor(), px, py, pane->getWidth(), pane->getHeight());
                const int lx = px + list->getX();
                const int ly = py + list->getY();
                picture += Fill(list->getBackColor(), lx, ly, list->getWidth(), list->getHeight());
                const int lh = list->getListHeight();
                for (int i = 0; i < list->getNumItems(); ++i) {
                    if (list->isItemSelected(i)) {
                        picture +=
                            Fill(list->getSelBackColor(), lx, ly + i * lh, list->getWidth(), lh);
                    }
                    mask += Fill(0xFFFF00FF, lx + 3, ly + i * lh + (lh - fh) / 2,
                                 font->getTextWidth(list->getItemText(i)), fh);
                }
                EXPECT_TRUE(list->isItemSelected(1)) << "the field's text is the selected row";
                // The window layer's drop shadow, 5 pixels right of and below the pane: what lies
                // under it (the shell's back colour) darkened by alpha 40 with the integer rule,
                // 0 x a / 256 + pixel x (255 - a) / 256. At 16 bits the layer dithers it, so
                // there it is masked.
                const int pw = pane->getWidth();
                const int ph = pane->getHeight();
                FXColor shaded = 0xFF000000;
                for (const int shift : {0, 8, 16}) {
                    shaded |= ((shell->getBackColor() >> shift & 0xFF) * (255 - 40) / 256) << shift;
                }
                const FXColor strip = depth == 32 ? shaded : 0xFFFF00FF;
                (depth == 32 ? picture : mask) +=
                    Fill(strip, px + pw, py + 5, 5, ph) + Fill(strip, px + 5, py + ph, pw, 5);
                EXPECT_EQ(list->getCurrentItem(), 1);
            }
            const std::string expected = files.File("expected.png");
            gr_testing::Convert(picture + quantise + mask + " " + expected);
            const std::string shown = files.File("shown.png");
            gr_testing::Convert("'" + shot + "' -alpha off" + quantise + mask + " " + shown);
            EXPECT_EQ(gr_testing::DifferentPixels(shown, expected), 0);
        }
        delete shell;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
