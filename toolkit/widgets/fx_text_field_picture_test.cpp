// Text fields painted on the memory framebuffer at 16 and 32 bits against the pictures
// ImageMagick draws from the fields' numbers: the frame (the theme's outline for a sunken field,
// the toolkit's own bands for a raised one), the inside in the back colour, the selection's fill
// over the inner height, the cursor's three lines, and a field scrolled to the end of a long text
// (the text reaching the right edge of the inside). The text rectangles are masked in both
// pictures; the text lies inside them (probes), the selected part in the selection text colour.
#include <gtest/gtest.h>

#include <string>

#include "graphics/context/testing/magick.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/widgets/fx_text_field.h"
#include "toolkit/window/fx_shell.h"
#include "toolkit/window/testing/shell_scene.h"

namespace {
namespace CORVALEN_UNIT {

// The draw arguments filling a rectangle.
constexpr auto* Fill = &gr_testing::FilledRectangle;

// A w x h field's one-pixel outline in the given colour, then the inside in the back colour.
std::string OutlinedInside(const FXTextField* f, FXColor outline, int w, int h) {
    std::string draws = " -size " + std::to_string(w) + "x" + std::to_string(h) + " xc:black";
    draws += Fill(outline, 0, 0, w, h) + Fill(f->getBackColor(), 1, 1, w - 2, h - 2);
    return draws;
}

// A w x h field's raised one-pixel frame (shadow at the bottom and right, then hilite at the
// top and left), then the inside in the back colour.
std::string RaisedInside(const FXTextField* f, int w, int h) {
    std::string draws = " -size " + std::to_string(w) + "x" + std::to_string(h) + " xc:black";
    draws += Fill(f->getShadowColor(), 0, h - 1, w, 1) + Fill(f->getShadowColor(), w - 1, 0, 1, h);
    draws += Fill(f->getHiliteColor(), 0, 0, w, 1) + Fill(f->getHiliteColor(), 0, 0, 1, h);
    draws += Fill(f->getBackColor(), 1, 1, w - 2, h - 2);
    return draws;
}

// The text line's rectangle from index a to b, cut to the inside.
std::string TextMask(FXTextField* f, int32_t a, int32_t b) {
    const int32_t b1 = f->getBorderWidth();
    const int32_t fh = f->getFont()->getFontHeight();
    const int32_t ih = f->getHeight() - f->getPadTop() - f->getPadBottom() - 2 * b1;
    const int32_t y = b1 + f->getPadTop() + (ih - fh) / 2;
    const int32_t x0 = std::max(f->coordOf(a), b1);
    const int32_t x1 = std::min(f->coordOf(b), f->getWidth() - b1);
    return Fill(0xFFFF00FF, x0, y, x1 - x0, fh);
}

TEST(FXTextFieldPicture, FrameTextSelectionCursorAndScrolledField) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    for (const uint32_t depth : {32u, 16u}) {
        SCOPED_TRACE(depth);
        ToolkitTesting::ShellScene scene(depth);
        ToolkitTesting::AppOnScreen& screen = scene.screen;
        FXShell* shell = scene.shell;
        auto* edited = new FXTextField(shell, 12, nullptr, 0, FRAME_SUNKEN);
        auto* scrolled = new FXTextField(shell, 6, nullptr, 0, FRAME_RAISED);
        shell->create();
        shell->show();
        edited->position(10, 10, 160, 30);
        scrolled->position(10, 60, 90, 26);
        edited->setText(FXString(u"Hello world"));
        scrolled->setText(FXString(u"a text much longer than its field"));
        scrolled->setCursorPos(scrolled->getText().length());
        scrolled->makePositionVisible(scrolled->getText().length());
        screen.app.core()->setFocusWindow(shell);
        shell->handle(shell, FXSEL(SEL_FOCUS_IN, 0), nullptr);
        edited->setFocus();
        edited->setSelection(6, 5);  // "world", the cursor after it
        screen.PaintAll();
        ASSERT_NE(edited->flags() & 0x4000, 0u) << "the cursor is drawn";
        ASSERT_TRUE(edited->isPosSelected(6));
        ASSERT_LT(scrolled->getShift(), 0) << "scrolled to the end";
        shell->update();
        screen.Settle();
        TestSupport::Sandbox files;
        ASSERT_TRUE(screen.display.framebuffer.WritePng(files.File("screen.png")));
        const std::string quantise = gr_testing::QuantiseToScreen(static_cast<int>(depth));
        const auto compareAt = [&](FXTextField* f, const std::string& drawn,
                                   const std::string& mask, const std::string& name) {
            const std::string size =
                std::to_string(f->getWidth()) + "x" + std::to_string(f->getHeight());
            gr_testing::Convert(drawn + quantise + mask + " " + files.File(name + "-expected.png"));
            gr_testing::Convert("'" + files.File("screen.png") + "' -crop " + size + "+" +
                                std::to_string(f->getX()) + "+" + std::to_string(f->getY()) +
                                " +repage -alpha off" + quantise + mask + " " +
                                files.File(name + "-shown.png"));
            EXPECT_EQ(gr_testing::DifferentPixels(files.File(name + "-shown.png"),
                                                  files.File(name + "-expected.png")),
                      0)
                << name;
        };

        // The edited field: selection fill over the inner height, the cursor after "world".
        {
            FXTextField* f = edited;
            const int32_t w = f->getWidth();
            const int32_t h = f->getHeight();
            const int32_t top = 1 + f->getPadTop();
            const int32_t bottom = h - 1 - f->getPadBottom() - 1;
            const int32_t sx = f->coordOf(6);
            const int32_t ex = f->coordOf(11);
            // The theme outlines a sunken field in its own colour.
            std::string drawn = OutlinedInside(f, 0xFFB99D7F, w, h);
            drawn += Fill(f->getSelBackColor(), sx, top, ex - sx, bottom - top + 1);
            drawn += Fill(f->getTextColor(), ex - 1, top, 1, bottom - top + 1);
            drawn += Fill(f->getTextColor(), ex - 3, top, 5, 1);
            drawn += Fill(f->getTextColor(), ex - 3, bottom, 5, 1);
            compareAt(f, drawn, TextMask(f, 0, 11), "edited");
        }
        // The scrolled field: no space right of the text's end, which meets the inside's edge.
        {
            FXTextField* f = scrolled;
            const int32_t n = f->getText().length();
            EXPECT_EQ(f->coordOf(n), f->getWidth() - 1 - f->getPadRight());
            compareAt(f, RaisedInside(f, f->getWidth(), f->getHeight()), TextMask(f, 0, n),
                      "scrolled");
        }

        // The text lies inside the masks: the plain part in the text colour, the selected part
        // in the selection text colour.
        const auto count = [&](FXTextField* f, int32_t a, int32_t b, FXColor colour) {
            const int32_t fh = f->getFont()->getFontHeight();
            const int32_t ih = f->getHeight() - f->getPadTop() - f->getPadBottom() - 2;
            const int32_t y = f->getY() + 1 + f->getPadTop() + (ih - fh) / 2;
            const int32_t x0 = f->getX() + std::max(f->coordOf(a), 1);
            const int32_t x1 = f->getX() + std::min(f->coordOf(b), f->getWidth() - 1);
            // The histogram's line of the colour: "   count: (r,g,b) #RRGGBB ...".
            const std::string histogram = TestSupport::ShellChecked(
                "convert '" + files.File("screen.png") + "' -crop " + std::to_string(x1 - x0 - 1) +
                "x" + std::to_string(fh) + "+" + std::to_string(x0) + "+" + std::to_string(y) +
                " +repage -alpha off -format %c histogram:info:");
            const size_t at = histogram.find(gr_testing::MagickColor(colour));
            if (at == std::string::npos) {
                return 0.0;
            }
            const size_t start =
                histogram.rfind('\n', at) == std::string::npos ? 0 : histogram.rfind('\n', at) + 1;
            return std::stod(histogram.substr(start, histogram.find(':', start) - start));
        };
        if (depth == 32) {
            EXPECT_GT(count(edited, 0, 5, edited->getTextColor()), 5.0) << "Hello";
            EXPECT_GT(count(edited, 6, 11, edited->getSelTextColor()), 5.0) << "world";
            EXPECT_EQ(count(edited, 6, 11, edited->getTextColor()), 0.0) << "world not plain";
            EXPECT_GT(count(scrolled, 0, scrolled->getText().length(), scrolled->getTextColor()),
                      5.0);
        }
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
