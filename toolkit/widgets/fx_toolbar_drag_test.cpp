// Dragging tool bars by their grips: the snap to the free edges of the dock site as a table (the
// sides, a sibling that narrows the free area, the stop at the child that fills both ways, one dock
// or two); the outline's band XORed on the screen and taken away again; a grab lost in the middle
// of a drag; the grip's plain look against ImageMagick's rectangles (AE 0), and its look as the
// pointer comes and goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/context/testing/magick.h"
#include "graphics/cursor/gr_cursor.h"
#include "platform/testing/scripted_mouse.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/layout/fx_packer.h"
#include "toolkit/widgets/fx_toolbar.h"
#include "toolkit/widgets/fx_toolbar_grip.h"
#include "toolkit/widgets/testing/dock_site.h"
#include "toolkit/widgets/testing/sized_box.h"
#include "toolkit/window/fx_shell.h"

namespace {
namespace CORVALEN_UNIT {

using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;

using Box = ToolkitTesting::SizedBox;

// A dock site filling a 320 x 200 screen: the dragged bar (a grip and two 20 x 16 boxes) on top,
// optionally a 20-wide bar on the left, the body filling both ways, and a bar on the right after
// the body.
struct Scene : ToolkitTesting::DockSite {
    explicit Scene(bool wetDock, bool leftBar) : DockSite({"-theme", "2"}) {
        GrSetCursor(nullptr);
        bar = new FXToolbar(dock, wetDock ? wet : nullptr, 0);
        grip = new FXToolbarGrip(bar, bar, ID_TOOLBARGRIP);
        new Box(bar, 20, 16);
        new Box(bar, 20, 16);
        if (leftBar) {
            left = new FXToolbar(dock, LAYOUT_SIDE_LEFT | LAYOUT_FILL_Y);
            new Box(left, 20, 16);
        }
        body = new Box(dock, 10, 10, LAYOUT_FILL_X | LAYOUT_FILL_Y);
        right = new FXToolbar(dock, LAYOUT_SIDE_RIGHT | LAYOUT_FILL_Y);
        new Box(right, 20, 16);
        Create();
    }
    // The drag messages as the grip sends them, the pointer pressed at (1, 1) of the grip.
    FXEvent Event(int32_t x, int32_t y) {
        FXEvent e;
        e.root_x = static_cast<int16_t>(x);
        e.root_y = static_cast<int16_t>(y);
        e.click_x = 1;
        e.click_y = 1;
        return e;
    }
    void Begin() {
        FXEvent e = Event(0, 0);
        ASSERT_EQ(bar->handle(grip, FXSEL(SEL_BEGIN_DRAG, ID_TOOLBARGRIP), &e), 1);
    }
    // Drags the bar's top left corner to (x, y).
    void DragTo(int32_t x, int32_t y) {
        FXEvent e = Event(x + 1 + grip->getX(), y + 1 + grip->getY());
        (void)bar->handle(grip, FXSEL(SEL_DRAGGED, ID_TOOLBARGRIP), &e);
    }
    void End(int32_t x, int32_t y) {
        FXEvent e = Event(x + 1 + grip->getX(), y + 1 + grip->getY());
        (void)bar->handle(grip, FXSEL(SEL_END_DRAG, ID_TOOLBARGRIP), &e);
    }

    FXToolbar* bar;
    FXToolbarGrip* grip;
    FXToolbar* left = nullptr;
    FXWindow* body;
    FXToolbar* right;
};

struct SnapCase {
    const char* name;
    bool wetDock;
    bool leftBar;
    int32_t x, y;  // the bar's corner
    bool docks;
    uint32_t side;
    const char* after;  // "none", "left", "bar's own previous"
    int32_t ox, oy, ow, oh;
};

TEST(FXToolbarDrag, SnapsToTheFreeEdgesOfTheDockSite) {
    // The bar is 43 x 16 across; on a side its column is 20 wide and 3 + 16 + 16 high.
    const SnapCase kCases[] = {
        {"left edge", true, false, 10, 100, true, 2, "none", 0, 100, 20, 35},
        {"right edge", true, false, 295, 100, true, 3, "none", 300, 100, 20, 35},
        {"top edge", true, false, 100, 20, true, 0, "none", 100, 0, 43, 16},
        {"bottom edge", true, false, 100, 175, true, 1, "none", 100, 184, 43, 16},
        {"29 pixels snaps", true, false, 29, 100, true, 2, "none", 0, 100, 20, 35},
        {"30 pixels floats", true, false, 30, 100, false, 0, "none", 30, 100, 43, 16},
        {"top wins over left in a corner", true, false, 8, 8, true, 0, "none", 8, 0, 43, 16},
        {"middle floats with two docks", true, false, 100, 100, false, 0, "none", 100, 100, 43, 16},
        {"middle keeps the side with one dock", false, false, 100, 100, true, 0, "none", 100, 100,
         43, 16},
        // The left bar narrows the free area: the bar docks after it, against its right edge.
        {"after a sibling", true, true, 25, 100, true, 2, "left", 20, 100, 20, 35},
        // The right bar comes after the body: the walk stops there, so its edge does not count.
        {"the body stops the walk", true, false, 275, 100, false, 0, "none", 275, 100, 43, 16},
    };
    // Each case twice: with the grip's messages sent as they are, and with the scripted mouse
    // pressing the grip at (1, 1) and moving the pointer there through the event loop.
    for (const bool viaMouse : {false, true}) {
        for (const SnapCase& c : kCases) {
            SCOPED_TRACE(testing::Message() << c.name << (viaMouse ? " (mouse)" : ""));
            Scene scene(c.wetDock, c.leftBar);
            if (viaMouse) {
                int16_t gx = 1;
                int16_t gy = 1;
                scene.grip->mapToRoot(gx, gy);
                scene.screen.PointerTo(gx, gy);
                ASSERT_TRUE(scene.screen.mouse().SendPs2(Platform::kMouseLeft, 0, 0));
                scene.screen.RunQueued();
                // The first motion begins the drag, the later ones move the outline.
                scene.screen.PointerTo(gx + 12, gy + 12, Platform::kMouseLeft);
                scene.screen.PointerTo(c.x + gx, c.y + gy, Platform::kMouseLeft);
                EXPECT_TRUE(scene.grip->isDragging());
            } else {
                scene.Begin();
                scene.DragTo(c.x, c.y);
            }
            EXPECT_EQ(scene.bar->wouldDock(), c.docks);
            if (c.docks) {
                EXPECT_EQ(scene.bar->wouldDockSide(), c.side);
                FXWindow* after = std::string(c.after) == "left" ? scene.left : nullptr;
                EXPECT_EQ(scene.bar->wouldDockAfter(), after);
            }
            EXPECT_EQ(scene.bar->outlineX(), c.ox);
            EXPECT_EQ(scene.bar->outlineY(), c.oy);
            EXPECT_EQ(scene.bar->outlineWidth(), c.ow);
            EXPECT_EQ(scene.bar->outlineHeight(), c.oh);
            if (viaMouse) {
                ASSERT_TRUE(scene.screen.mouse().SendPs2(0, 0, 0));
                scene.screen.RunQueued();
                scene.screen.Settle();
                EXPECT_FALSE(scene.grip->isDragging());
            } else {
                scene.End(c.x, c.y);
            }
            EXPECT_FALSE(scene.bar->dragOutlineShown());
            if (c.docks) {
                EXPECT_EQ(scene.bar->getParent(), scene.dock);
                EXPECT_EQ(scene.bar->getDockingSide(), c.side);
            } else {
                EXPECT_EQ(scene.bar->getParent(), scene.wet);
                EXPECT_TRUE(scene.wet->shown());
            }
        }
    }
}

// Mid-drag the screen is the earlier one with the outline's band inverted; after the release
// nothing of it is left (the screen equals a fresh repaint).
TEST(FXToolbarDrag, OutlineIsAnInvertedBandAndGoesAway) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    Scene scene(true, false);
    TestSupport::Sandbox files;
    const std::string before = scene.screen.FlatShot(files, "before");
    scene.Begin();
    scene.DragTo(100, 100);
    const int32_t x = scene.bar->outlineX();
    const int32_t y = scene.bar->outlineY();
    const int32_t w = scene.bar->outlineWidth();
    const int32_t h = scene.bar->outlineHeight();
    ASSERT_GT(w, 6);
    ASSERT_GT(h, 6);
    const auto region = [](int32_t rx, int32_t ry, int32_t rw, int32_t rh) {
        return " -region " + std::to_string(rw) + "x" + std::to_string(rh) + "+" +
               std::to_string(rx) + "+" + std::to_string(ry) + " -negate +region";
    };
    const std::string expected = files.File("expected.png");
    gr_testing::Convert("'" + before + "'" + region(x, y, w, 3) + region(x, y + h - 3, w, 3) +
                        region(x, y + 3, 3, h - 6) + region(x + w - 3, y + 3, 3, h - 6) + " " +
                        expected);
    EXPECT_EQ(gr_testing::DifferentPixels(scene.screen.FlatShot(files, "mid"), expected), 0);
    scene.End(100, 100);
    const std::string after = scene.screen.FlatShot(files, "after");
    ToolkitTesting::MarkForRepaint(scene.screen.root);
    ToolkitTesting::MarkForRepaint(scene.shell);
    ToolkitTesting::MarkForRepaint(scene.wet);
    EXPECT_EQ(gr_testing::DifferentPixels(after, scene.screen.FlatShot(files, "repainted")), 0);
}

// Another window taking the mouse ends the drag: the outline goes and the bar stays where it was.
TEST(FXToolbarDrag, LostGrabErasesTheOutlineAndKeepsTheBar) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    Scene scene(true, false);
    TestSupport::Sandbox files;
    const std::string before = scene.screen.FlatShot(files, "before");
    scene.grip->grab();
    scene.grip->setFlags(FXToolbarGrip::kFlagDragging);
    scene.Begin();
    scene.DragTo(5, 100);
    ASSERT_TRUE(scene.bar->dragOutlineShown());
    scene.body->grab();
    EXPECT_FALSE(scene.bar->dragOutlineShown());
    EXPECT_FALSE(scene.grip->isDragging());
    EXPECT_EQ(scene.bar->getParent(), scene.dock);
    EXPECT_EQ(scene.bar->getDockingSide(), LAYOUT_SIDE_TOP);
    EXPECT_EQ(gr_testing::DifferentPixels(scene.screen.FlatShot(files, "after"), before), 0);
    // A late end of the drag changes nothing either.
    scene.End(5, 100);
    EXPECT_EQ(scene.bar->getDockingSide(), LAYOUT_SIDE_TOP);
    scene.body->ungrab();
}

// The grip's plain look: single and double bars, hot or not, across and along.
TEST(FXToolbarGrip, BarsEqualTheirRectangles) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    AppOnScreen screen(FramebufferMode::Standard(32, 160, 120), {"-theme", "2"});
    GrSetCursor(nullptr);
    auto* shell = new FXShell(&screen.app, 0, 0, 0, 160, 120);
    auto* grip = new FXToolbarGrip(shell, nullptr, 0);
    shell->create();
    shell->show();
    grip->setHiliteColor(0xFFFFFFFF);
    grip->setShadowColor(0xFF808080);
    grip->setActiveColor(0xFF0000FF);
    TestSupport::Sandbox files;
    for (const bool doubleBar : {false, true}) {
        for (const bool hot : {false, true}) {
            for (const bool across : {true, false}) {
                SCOPED_TRACE(testing::Message() << doubleBar << hot << across);
                grip->setDoubleBar(doubleBar);
                EXPECT_EQ(grip->getDefaultWidth(), doubleBar ? 7 : 3);
                const int32_t thick = grip->getDefaultHeight();
                const int32_t w = across ? 30 : thick;
                const int32_t h = across ? thick : 30;
                grip->position(20, 30, w, h);
                if (hot) {
                    grip->setFlags(FXToolbarGrip::kFlagHot);
                } else {
                    grip->clearFlags(FXToolbarGrip::kFlagHot);
                }
                grip->update();
                screen.Settle();
                ASSERT_TRUE(screen.display.framebuffer.WritePng(files.File("screen.png")));
                std::string draw = "-size " + std::to_string(w) + "x" + std::to_string(h) +
                                   " xc:'" + gr_testing::MagickColor(grip->getBackColor()) + "'";
                const auto rect = [&](FXColor colour, int32_t x, int32_t y, int32_t rw,
                                      int32_t rh) {
                    if (!across) {
                        std::swap(x, y);
                        std::swap(rw, rh);
                    }
                    draw += " " + gr_testing::FilledRectangle(colour, x, y, rw, rh);
                };
                const int32_t len = 30;
                for (int32_t bar = 0; bar < (doubleBar ? 2 : 1); ++bar) {
                    const int32_t y = bar * 4;
                    rect(0xFFFFFFFF, 0, y, 1, 2);
                    rect(0xFFFFFFFF, 0, y, len - 1, 1);
                    rect(0xFF808080, len - 1, y, 1, 3);
                    rect(0xFF808080, 0, y + 2, len - 1, 1);
                    if (hot) {
                        rect(0xFF0000FF, 1, y + 1, len - 2, 1);
                    }
                }
                gr_testing::Convert(draw + " " + files.File("expected.png"));
                gr_testing::Convert("'" + files.File("screen.png") + "' -alpha off -crop " +
                                    std::to_string(w) + "x" + std::to_string(h) +
                                    "+20+30 +repage " + files.File("shown.png"));
                EXPECT_EQ(gr_testing::DifferentPixels(files.File("shown.png"),
                                                      files.File("expected.png")),
                          0);
            }
        }
    }
    delete shell;
}

// The pointer over a grip lights its bars' middle rows in the active colour, and taking it away
// puts them out again, without a forced repaint. A grip that is held for a drag keeps its look
// as the pointer leaves and comes back; a separator grip (never enabled) never lights up.
TEST(FXToolbarGrip, PointerLightsAndDimsTheBars) {
    const struct {
        const char* name;
        uint32_t options;
        bool held;    // pressed for a drag before the pointer leaves
        bool lit[3];  // entered, left, entered again
    } cases[] = {
        {"single", 0, false, {true, false, true}},
        {"double", TOOLBARGRIP_DOUBLE, false, {true, false, true}},
        {"held", 0, true, {true, true, true}},
        {"separator", TOOLBARGRIP_SEPARATOR, false, {false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppOnScreen screen(FramebufferMode::Standard(32, 160, 120), {"-theme", "2"});
        GrSetCursor(nullptr);
        auto* shell = new FXShell(&screen.app, 0, 0, 0, 160, 120);
        auto* grip = new FXToolbarGrip(shell, nullptr, 0, c.options);
        shell->create();
        shell->show();
        grip->setActiveColor(0xFF0000FF);
        const int32_t thick = grip->getDefaultHeight();
        grip->position(20, 30, 40, thick);
        screen.PointerTo(40, 42);
        screen.PaintAll();
        // The middle row of each bar, as the screen shows it (0xBBGGRR).
        const auto middles = [&] {
            const std::vector<uint8_t> rgb = screen.display.framebuffer.Rgb();
            std::vector<uint32_t> out;
            for (int32_t y = 31; y < 30 + thick; y += 4) {
                for (int32_t x = 21; x < 59; ++x) {
                    const size_t at = 3 * static_cast<size_t>(y * 160 + x);
                    out.push_back(rgb[at] | rgb[at + 1] << 8 |
                                  static_cast<uint32_t>(rgb[at + 2]) << 16);
                }
            }
            return out;
        };
        const std::vector<uint32_t> dark = middles();
        const std::vector<uint32_t> lit(dark.size(), 0x0000FF);
        ASSERT_NE(dark, lit);
        const auto expect = [&](bool on, const char* when) {
            screen.Settle();
            EXPECT_EQ(middles(), on ? lit : dark) << when;
        };
        screen.PointerTo(40, 31);
        expect(c.lit[0], "entered");
        if (c.held) {
            grip->setFlags(FXToolbarGrip::kFlagTryDrag);
        }
        screen.PointerTo(40, 42);
        expect(c.lit[1], "left");
        screen.PointerTo(40, 31);
        expect(c.lit[2], "entered again");
        grip->clearFlags(FXToolbarGrip::kFlagTryDrag);
        delete shell;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
