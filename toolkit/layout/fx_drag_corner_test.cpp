// Drag corners: the plain look's grooves against ImageMagick's lines (AE 0); a drag with the
// scripted mouse shows the outline on the screen, and after the release the window has the new
// size and the screen equals a fresh repaint of it (no outline left); the minimum size holds; a
// press and release without motion keeps the size; a maximized top window, or a shell that is no
// top window, changes and draws nothing.
#include "toolkit/layout/fx_drag_corner.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "graphics/context/testing/magick.h"
#include "graphics/context/testing/png_read.h"
#include "graphics/cursor/gr_cursor.h"
#include "graphics/event/gr_mouse.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/layout/fx_mdi_client.h"
#include "toolkit/layout/fx_top_mdi_child.h"
#include "toolkit/layout/testing/root_mdi_client.h"
#include "toolkit/window/fx_shell.h"
#include "toolkit/window/fx_top_window.h"

namespace {
namespace CORVALEN_UNIT {

using Platform::kMouseLeft;
using ToolkitTesting::AppOnScreen;

// The screen at 32 bits in the plain look, no pointer drawn, and the left button pressed and let
// go through the scripted mouse.
struct PlainScreen {
    PlainScreen() : screen(ToolkitTesting::SceneScreen(32), {"-theme", "2"}) {
        GrSetCursor(nullptr);
    }
    void Press() { screen.SendPacket(kMouseLeft); }
    void Release() {
        screen.SendPacket(0);
        screen.Settle();
    }

    AppOnScreen screen;
};

// A shell at (x, y) of w x h on the plain screen with a drag corner, both shown.
struct CornerShell : PlainScreen {
    CornerShell(int32_t x, int32_t y, int32_t w, int32_t h) {
        shell = new FXShell(&screen.app, 0, x, y, w, h);
        corner = new FXDragCorner(shell);
        shell->create();
        shell->show();
    }
    ~CornerShell() { delete shell; }

    FXShell* shell = nullptr;
    FXDragCorner* corner = nullptr;
};

// The plain screen with an MDI client filling it, as the root window has.
struct Desktop : PlainScreen {
    Desktop() { client = root.emplace(screen.root, 320, 200).client(); }
    // The top window goes before the root client.
    ~Desktop() { delete window; }
    // A top window at (40, 50) of 120 x 80 with a corner at its bottom right.
    void Make() {
        window = new FXTopWindow(&screen.app, u"Top", nullptr, nullptr, DECOR_MASK, 40, 50, 120, 80,
                                 0, 0, 0, 0, 0, 0);
        corner = new FXDragCorner(window);
        window->create();
        window->showPlacement(PLACEMENT_DEFAULT);
        screen.Settle();
        corner->position(window->getWidth() - 17, window->getHeight() - 17, 17, 17);
        screen.Settle();
    }
    // A click inside the window first, so that its activation is not part of what a test sees.
    void Activate() {
        int16_t x = 20;
        int16_t y = 20;
        window->mapToRoot(x, y);
        screen.PointerTo(x, y);
        Press();
        Release();
    }
    // The pointer moved onto the corner's centre, (x, y) of the screen.
    void PointerOnCorner(int32_t& x, int32_t& y) {
        int16_t cx = 8;
        int16_t cy = 8;
        corner->mapToRoot(cx, cy);
        x = cx;
        y = cy;
        screen.PointerTo(x, y);
    }
    // After the activating click, the button pressed on the corner; answers the screen's picture
    // from before the press.
    std::string PressOnCorner(const TestSupport::Sandbox& files, int32_t& x, int32_t& y) {
        Activate();
        PointerOnCorner(x, y);
        std::string before = screen.FlatShot(files, "before");
        Press();
        return before;
    }
    // Marks every window for repaint and lets the repaints run.
    void RepaintAll() {
        ToolkitTesting::MarkForRepaint(screen.root);
        screen.Settle();
    }

    std::optional<MdiTesting::ScopedRootMdiClient> root;
    FXMDIClient* client = nullptr;
    FXTopWindow* window = nullptr;
    FXDragCorner* corner = nullptr;
};

TEST(FXDragCorner, GroovesEqualTheirLines) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    CornerShell scene(0, 0, 320, 200);
    AppOnScreen& screen = scene.screen;
    FXDragCorner* corner = scene.corner;
    TestSupport::Sandbox files;
    EXPECT_EQ(corner->getDefaultWidth(), 17);
    EXPECT_EQ(corner->getDefaultHeight(), 17);
    for (const auto& [w, h] : {std::pair{17, 17}, std::pair{30, 22}, std::pair{12, 9}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        corner->position(50, 40, w, h);
        corner->update();
        screen.Settle();
        ASSERT_TRUE(screen.display.framebuffer.WritePng(files.File("screen.png")));
        std::string draw = "-size " + std::to_string(w) + "x" + std::to_string(h) + " xc:'" +
                           gr_testing::MagickColor(corner->getBackColor()) +
                           "' +antialias -fill none";
        const auto line = [&](FXColor colour, int x1, int y1, int x2, int y2) {
            draw += " -stroke '" + gr_testing::MagickColor(colour) + "' -draw 'line " +
                    std::to_string(x1) + "," + std::to_string(y1) + " " + std::to_string(x2) + "," +
                    std::to_string(y2) + "'";
        };
        line(corner->getShadowColor(), w - 2, h - 1, w, h - 3);
        line(corner->getShadowColor(), w - 8, h - 1, w, h - 9);
        line(corner->getShadowColor(), w - 14, h - 1, w, h - 15);
        line(corner->getHiliteColor(), w - 5, h - 1, w, h - 6);
        line(corner->getHiliteColor(), w - 11, h - 1, w, h - 12);
        line(corner->getHiliteColor(), w - 17, h - 1, w, h - 18);
        gr_testing::Convert(draw + " " + files.File("expected.png"));
        gr_testing::Convert("'" + files.File("screen.png") + "' -alpha off -crop " +
                            std::to_string(w) + "x" + std::to_string(h) + "+50+40 +repage " +
                            files.File("shown.png"));
        EXPECT_EQ(gr_testing::DifferentPixels(files.File("shown.png"), files.File("expected.png")),
                  0);
    }
}

TEST(FXDragCorner, DragShowsTheOutlineAndTheReleaseResizes) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    Desktop desktop;
    desktop.Make();
    TestSupport::Sandbox files;
    int32_t px = 0;
    int32_t py = 0;
    const std::string before = desktop.PressOnCorner(files, px, py);
    ASSERT_TRUE(desktop.corner->dragging());
    EXPECT_EQ(desktop.corner->outlineWidth(), 120);
    EXPECT_EQ(desktop.corner->outlineHeight(), 80);
    // The outline at the press is the window's own rectangle; only its edge pixels change.
    const gr_testing::RgbaPicture a = gr_testing::ReadPng(before);
    const gr_testing::RgbaPicture b =
        gr_testing::ReadPng(desktop.screen.FlatShot(files, "pressed"));
    const auto changedOutside = [&](const gr_testing::RgbaPicture& p,
                                    const gr_testing::RgbaPicture& q, int32_t x0, int32_t y0,
                                    int32_t w, int32_t h, int32_t& onEdge) {
        int32_t outside = 0;
        onEdge = 0;
        for (int32_t y = 0; y < p.height; ++y) {
            for (int32_t x = 0; x < p.width; ++x) {
                const size_t i = (static_cast<size_t>(y) * p.width + x) * 4;
                if (p.rgba[i] == q.rgba[i] && p.rgba[i + 1] == q.rgba[i + 1] &&
                    p.rgba[i + 2] == q.rgba[i + 2]) {
                    continue;
                }
                const bool edge = (x == x0 || x == x0 + w - 1 || y == y0 || y == y0 + h - 1) &&
                                  x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
                (edge ? onEdge : outside) += 1;
            }
        }
        return outside;
    };
    int32_t onEdge = 0;
    EXPECT_EQ(changedOutside(a, b, 40, 50, 120, 80, onEdge), 0);
    EXPECT_GT(onEdge, 0);
    // Dragging 30 right and 20 down moves the outline; the window keeps its size meanwhile.
    desktop.screen.PointerTo(px + 30, py + 20, kMouseLeft);
    EXPECT_EQ(desktop.corner->outlineWidth(), 150);
    EXPECT_EQ(desktop.corner->outlineHeight(), 100);
    EXPECT_EQ(desktop.window->getWidth(), 120);
    const gr_testing::RgbaPicture c =
        gr_testing::ReadPng(desktop.screen.FlatShot(files, "dragged"));
    EXPECT_EQ(changedOutside(a, c, 40, 50, 150, 100, onEdge), 0);
    EXPECT_GT(onEdge, 0);
    desktop.Release();
    EXPECT_FALSE(desktop.corner->dragging());
    EXPECT_EQ(desktop.window->getWidth(), 150);
    EXPECT_EQ(desktop.window->getHeight(), 100);
    // What is on the screen is what a full repaint at the new size gives.
    const std::string released = desktop.screen.FlatShot(files, "released");
    desktop.RepaintAll();
    const std::string fresh = desktop.screen.FlatShot(files, "fresh");
    EXPECT_EQ(gr_testing::DifferentPixels(released, fresh), 0);
}

TEST(FXDragCorner, MinimumSizeAndAClickHold) {
    Desktop desktop;
    desktop.Make();
    int32_t px = 0;
    int32_t py = 0;
    desktop.PointerOnCorner(px, py);
    // A press and release without motion: the window's own size.
    desktop.Press();
    desktop.Release();
    EXPECT_EQ(desktop.window->getWidth(), 120);
    EXPECT_EQ(desktop.window->getHeight(), 80);
    // Far left and up: the outline and the size stop at the minimum.
    desktop.Press();
    desktop.screen.PointerTo(5, 5, kMouseLeft);
    const int32_t minw = desktop.window->getWidthForHeight(0);
    const int32_t minh = desktop.window->getMinimumHeight();
    EXPECT_EQ(desktop.corner->outlineWidth(), minw);
    EXPECT_EQ(desktop.corner->outlineHeight(), minh);
    desktop.Release();
    EXPECT_EQ(desktop.window->getWidth(), minw);
    EXPECT_EQ(desktop.window->getHeight(), minh);
}

TEST(FXDragCorner, MaximizedWindowChangesAndDrawsNothing) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    Desktop desktop;
    desktop.Make();
    desktop.window->maximize();
    desktop.screen.Settle();
    ASSERT_TRUE(desktop.window->isMaximized());
    const int32_t w = desktop.window->getWidth();
    const int32_t h = desktop.window->getHeight();
    desktop.corner->position(w - 17, h - 17, 17, 17);
    TestSupport::Sandbox files;
    int32_t px = 0;
    int32_t py = 0;
    const std::string before = desktop.PressOnCorner(files, px, py);
    EXPECT_FALSE(desktop.corner->dragging());
    EXPECT_EQ(gr_testing::DifferentPixels(before, desktop.screen.FlatShot(files, "pressed")), 0);
    desktop.screen.PointerTo(px - 30, py - 30, kMouseLeft);
    desktop.Release();
    EXPECT_EQ(desktop.window->getWidth(), w);
    EXPECT_EQ(desktop.window->getHeight(), h);
    EXPECT_EQ(gr_testing::DifferentPixels(before, desktop.screen.FlatShot(files, "after")), 0);
}

TEST(FXDragCorner, ShellThatIsNoTopWindowChangesAndDrawsNothing) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    CornerShell scene(20, 20, 100, 60);
    AppOnScreen& screen = scene.screen;
    FXDragCorner* corner = scene.corner;
    corner->position(83, 43, 17, 17);
    screen.Settle();
    TestSupport::Sandbox files;
    screen.PointerTo(20 + 90, 20 + 50);
    screen.Settle();
    GrSetCursor(nullptr);
    ASSERT_TRUE(screen.display.framebuffer.WritePng(files.File("before.png")));
    scene.Press();
    EXPECT_FALSE(corner->dragging());
    screen.PointerTo(20 + 120, 20 + 70, kMouseLeft);
    scene.Release();
    GrSetCursor(nullptr);
    EXPECT_EQ(scene.shell->getWidth(), 100);
    EXPECT_EQ(scene.shell->getHeight(), 60);
    ASSERT_TRUE(screen.display.framebuffer.WritePng(files.File("after.png")));
    gr_testing::Convert("'" + files.File("before.png") + "' -alpha off " + files.File("a.png"));
    gr_testing::Convert("'" + files.File("after.png") + "' -alpha off " + files.File("b.png"));
    EXPECT_EQ(gr_testing::DifferentPixels(files.File("a.png"), files.File("b.png")), 0);
}

}  // namespace CORVALEN_UNIT
}  // namespace
