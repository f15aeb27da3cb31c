// The text editor's pictures on the in-memory framebuffer: rows of tabs drawn as background with
// the selection's fill beyond the row's end, and the I-beam, against the rectangles and lines
// ImageMagick draws from the same geometry (AE 0); the blink flips the I-beam on the clock.
#include <gtest/gtest.h>

#include <string>

#include "graphics/context/testing/magick.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/widgets/fx_text.h"
#include "toolkit/window/fx_composite.h"
#include "toolkit/window/fx_paint_device.h"
#include "toolkit/window/testing/test_shell.h"

namespace {
namespace CORVALEN_UNIT {

using gr_testing::MagickColor;
using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;

constexpr FXColor kBack = 0xFF203040;
constexpr FXColor kSelBack = 0xFFC08020;
constexpr FXColor kCursor = 0xFF10E0F0;

class Pictures : public ::testing::Test {
protected:
    Pictures() { shell = ToolkitTesting::MakeTestShell(screen, 200, 120); }
    ~Pictures() override { delete shell; }
    void Map() {
        screen.app.core()->refresh();
        while (screen.app.core()->updatePass()) {
        }
    }

    AppOnScreen screen{FramebufferMode::Standard(32, 200, 120)};
    FXComposite* shell = nullptr;
    TestSupport::Sandbox box;
};

std::string Rect(int x0, int y0, int x1, int y1) {
    return " -draw 'rectangle " + std::to_string(x0) + "," + std::to_string(y0) + " " +
           std::to_string(x1) + "," + std::to_string(y1) + "'";
}

std::string Line(int x0, int y0, int x1, int y1) {
    return " -draw 'line " + std::to_string(x0) + "," + std::to_string(y0) + " " +
           std::to_string(x1) + "," + std::to_string(y1) + "'";
}

// Tabs take their stop's width in both modes and are drawn as background; the selection fills
// its tab and the rest of its row; the I-beam is two vertical and two short horizontal lines.
TEST_F(Pictures, TabsSelectionAndCursorAgainstImageMagick) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    for (const uint32_t options : {0u, TEXT_SHOWCONTROL}) {
        SCOPED_TRACE(options);
        constexpr int kW = 160;
        constexpr int kH = 80;
        auto* text = new FXText(shell, nullptr, 0, options);
        text->create();
        text->position(0, 0, kW, kH);
        text->show();
        text->layout();
        text->setBackColor(kBack);
        text->handle(text, FXSEL(SEL_COMMAND, 117), reinterpret_cast<void*>(uintptr_t{kSelBack}));
        text->handle(text, FXSEL(SEL_COMMAND, 118), reinterpret_cast<void*>(uintptr_t{kCursor}));
        text->setTabColumns(2);
        text->setText(FXString(u"\t\t\n\t"));
        text->setAnchorPos(1);
        text->extendSelection(3);
        text->setCursorPos(1);
        text->layout();
        Map();
        text->showCursor(0x4000);
        FXPaintDevice* dc = FXPaintDevice::beginWindow(text);
        text->drawDefault(dc, FXRectangle(0, 0, kW, kH));
        FXPaintDevice::endAndDelete(dc);
        const std::string shown = box.File("screen.png");
        ASSERT_TRUE(screen.display.framebuffer.WritePng(shown));

        const int fh = text->getFont()->getFontHeight();
        const int tw = text->getTabWidth();
        ASSERT_GT(tw, 0);
        const int ml = 3;
        const int mt = 2;
        const int right = kW - 3 - 1;
        std::string command = "-size " + std::to_string(kW) + "x" + std::to_string(kH) + " xc:'" +
                              MagickColor(kBack) + "' +antialias -strokewidth 1 -stroke none" +
                              " -fill '" + MagickColor(kSelBack) + "'" +
                              Rect(ml + tw, mt, right, mt + fh - 1);
        const int x = ml + tw;
        command += " -fill none -stroke '" + MagickColor(kCursor) + "'" +
                   Line(x - 1, mt, x - 1, mt + fh - 1) + Line(x, mt, x, mt + fh - 1) +
                   Line(x - 3, mt, x + 2, mt) + Line(x - 3, mt + fh - 1, x + 2, mt + fh - 1);
        const std::string expected = box.File("expected.png");
        gr_testing::Convert(command + " -type TrueColor '" + expected + "'");
        const std::string cropped = box.File("shown.png");
        gr_testing::Convert("'" + shown + "' -crop " + std::to_string(kW) + "x" +
                            std::to_string(kH) + "+0+0 +repage -alpha off -type TrueColor '" +
                            cropped + "'");
        EXPECT_EQ(gr_testing::DifferentPixels(cropped, expected), 0);
        delete text;
    }
}

// After scrolling, what the screen shows equals a full repaint at the new position.
TEST_F(Pictures, ScrolledScreenEqualsAFullRepaint) {
    CORVALEN_REQUIRE_TOOL("compare");
    auto* text = new FXText(shell, nullptr, 0, VSCROLLER_NEVER | HSCROLLER_NEVER);
    text->create();
    text->position(0, 0, 160, 80);
    text->show();
    text->layout();
    text->setBackColor(kBack);
    text->handle(text, FXSEL(SEL_COMMAND, 117), reinterpret_cast<void*>(uintptr_t{kSelBack}));
    text->setTabColumns(1);
    std::u16string s;
    for (int i = 0; i < 40; ++i) {
        s += std::u16string(static_cast<size_t>(i % 9), u'\t') + u"\n";
    }
    text->setText(FXString(s.data(), static_cast<int32_t>(s.size())));
    text->setAnchorPos(30);
    text->extendSelection(90);
    text->setCursorPos(15);  // the start of row 5: the I-beam reaches into the left margin
    text->handle(text, FXSEL(SEL_COMMAND, 118), reinterpret_cast<void*>(uintptr_t{kCursor}));
    text->layout();
    Map();
    text->showCursor(0x4000);
    const int fh = text->getFont()->getFontHeight();
    // The rows show: a plain background picture differs from the screen.
    const std::string plain = box.File("plain.png");
    gr_testing::Convert("-size 160x80 xc:'" + MagickColor(kBack) + "' -type TrueColor '" + plain +
                        "'");
    int step = 0;
    for (const int32_t y : {-3 * fh, -7 * fh - 3, -2 * fh, -20 * fh, -1, 0, -12 * fh}) {
        SCOPED_TRACE(y);
        text->setPosition(0, y);
        Map();
        screen.Settle();
        const std::string scrolled = box.File("scrolled" + std::to_string(step) + ".png");
        ASSERT_TRUE(screen.display.framebuffer.WritePng(scrolled));
        FXPaintDevice* dc = FXPaintDevice::beginWindow(text);
        text->drawDefault(dc, FXRectangle(0, 0, 160, 80));
        FXPaintDevice::endAndDelete(dc);
        const std::string repainted = box.File("repainted" + std::to_string(step) + ".png");
        ASSERT_TRUE(screen.display.framebuffer.WritePng(repainted));
        EXPECT_EQ(gr_testing::DifferentPixels(scrolled, repainted), 0);
        if (step == 0) {
            const std::string cropped = box.File("cropped.png");
            gr_testing::Convert("'" + scrolled +
                                "' -crop 160x80+0+0 +repage -alpha off -type TrueColor '" +
                                cropped + "'");
            EXPECT_GT(gr_testing::DifferentPixels(cropped, plain), 1000);
        }
        ++step;
    }
    delete text;
}

// Focus starts the blink: the I-beam shows, and each blink period flips it.
TEST_F(Pictures, CursorBlinksOnTheClock) {
    auto* text = new FXText(shell, nullptr, 0, 0);
    text->create();
    text->position(0, 0, 100, 60);
    text->show();
    text->layout();
    Map();
    text->handle(text, FXSEL(SEL_FOCUS_IN, 0), nullptr);
    EXPECT_TRUE(text->cursorShown());
    const uint32_t period = screen.app.getBlinkSpeed();
    EXPECT_EQ(period, 500u);
    screen.AdvanceClock(period - 1);
    EXPECT_TRUE(text->cursorShown());
    screen.AdvanceClock(1);
    EXPECT_FALSE(text->cursorShown());
    screen.AdvanceClock(period);
    EXPECT_TRUE(text->cursorShown());
    text->handle(text, FXSEL(SEL_FOCUS_OUT, 0), nullptr);
    EXPECT_FALSE(text->cursorShown());
    screen.AdvanceClock(period * 3);
    EXPECT_FALSE(text->cursorShown());
    delete text;
}

// A read-only text with the scroll-focus option and no scroll bar never takes the focus and
// never shows its cursor; a writable one drops the option.
TEST_F(Pictures, ScrollFocusOnlyWithAScrollBar) {
    auto* text = new FXText(shell, nullptr, 0, TEXT_READONLY | TEXT_SCROLLFOCUS);
    text->create();
    text->position(0, 0, 100, 60);
    text->show();
    text->layout();
    EXPECT_FALSE(text->canFocus());
    text->showCursor(0x4000);
    EXPECT_FALSE(text->cursorShown());
    auto* writable = new FXText(shell, nullptr, 0, TEXT_SCROLLFOCUS);
    EXPECT_EQ(writable->getOptions() & TEXT_SCROLLFOCUS, 0u);
    EXPECT_TRUE(writable->canFocus());
    delete writable;
    delete text;
}

}  // namespace CORVALEN_UNIT
}  // namespace
