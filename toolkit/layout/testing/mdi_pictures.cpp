/*
 * Builds ImageMagick draw arguments as strings and compares a window's pixels on the screen with
 * the picture they draw. A fragment starts with a blank and sets its own fill colour, so fragments
 * can be joined in painting order and handed to DifferFromPicture.
 */
#include "toolkit/layout/testing/mdi_pictures.h"

#include <gtest/gtest.h>

#include "graphics/context/testing/magick.h"
#include "graphics/cursor/gr_cursor.h"
#include "tests/support/sandbox.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/fx_window.h"

namespace MdiTesting {

namespace {

std::string Colour(FXColor colour) {
    return " -fill '" + gr_testing::MagickColor(colour) + "'";
}

std::string Pair(int x, int y) {
    return std::to_string(x) + "," + std::to_string(y);
}

}  // namespace

std::string Fill(FXColor colour, int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) {
        return "";
    }
    // Both corners belong to the rectangle: x 10 and w 4 end at 13.
    return Colour(colour) + " -draw 'rectangle " + Pair(x, y) + " " + Pair(x + w - 1, y + h - 1) +
           "'";
}

std::string Line(FXColor colour, int x0, int y0, int x1, int y1) {
    return Colour(colour) + " -draw 'line " + Pair(x0, y0) + " " + Pair(x1, y1) + "'";
}

std::string Outline(FXColor colour, int x, int y, int w, int h) {
    return Line(colour, x, y, x + w, y) + Line(colour, x, y + h, x + w, y + h) +
           Line(colour, x, y, x, y + h) + Line(colour, x + w, y, x + w, y + h);
}

std::string Point(FXColor colour, int x, int y) {
    return Colour(colour) + " -draw 'point " + Pair(x, y) + "'";
}

int64_t DifferFromPicture(ToolkitTesting::AppOnScreen& screen, FXWindow* window,
                          const std::string& draws, const std::string& mask) {
    GrSetCursor(nullptr);
    screen.app.core()->refresh();
    // Repeats until updatePass answers false, so that the screenshot is not taken between two
    // passes.
    while (screen.app.core()->updatePass()) {
    }
    screen.Settle();
    TestSupport::Sandbox box;
    if (!screen.display.framebuffer.WritePng(box.File("screen.png"))) {
        return -1;
    }
    int16_t x = 0;
    int16_t y = 0;
    window->mapToRoot(x, y);
    const std::string size =
        std::to_string(window->getWidth()) + "x" + std::to_string(window->getHeight());
    // The mask comes after the draws and goes over both pictures, so the pixels it covers are
    // equal in both.
    const std::string masked = mask.empty() ? "" : " -fill magenta" + mask;
    // The crop cuts the window out at its root position, and +repage drops that offset so both
    // pictures start at 0,0.
    gr_testing::Convert("'" + box.File("screen.png") + "' -crop " + size + "+" + std::to_string(x) +
                        "+" + std::to_string(y) + " +repage +antialias" + masked + " " +
                        box.File("shown.png"));
    gr_testing::Convert("-size " + size + " xc:black +antialias" + draws + masked + " " +
                        box.File("expected.png"));
    return gr_testing::DifferentPixels(box.File("shown.png"), box.File("expected.png"));
}

bool UseTheme(ToolkitTesting::AppOnScreen& screen, FXTheme* (*make)(FXApp* app)) {
    const auto savedLook = fxappmakers().themedLook;
    fxappmakers().themedLook = make;
    FXScreenMode mode;
    screen.app.core()->getScreenMode(mode);
    // The mode set is the present one; the call is there for the look, and the maker has to stay
    // in place until it returns.
    const bool changed = screen.app.core()->setScreenMode(mode);
    fxappmakers().themedLook = savedLook;
    return changed;
}

std::vector<uint8_t> ScreenBytes(ToolkitTesting::AppOnScreen& screen) {
    GrSetCursor(nullptr);
    return screen.display.framebuffer.VisibleBytes();
}

}  // namespace MdiTesting
