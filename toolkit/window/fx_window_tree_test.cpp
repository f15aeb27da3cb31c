// A tree of windows on the in-memory framebuffer: created, shown and laid out by the update
// pass, drawn through the paint device, compared with ImageMagick's picture of the same
// rectangles; the graphics layer's windows follow show, hide, raise, lower and reparent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/context/testing/magick.h"
#include "graphics/window/gr_window.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/window/fx_paint_device.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::AppOnScreen;

void RunUpdatePass(FXApp& app) {
    app.core()->refresh();
    while (app.core()->updatePass()) {
    }
}

void PaintTree(FXWindow* window) {
    FXPaintDevice* dc = FXPaintDevice::beginWindow(window);
    window->drawDefault(dc, FXRectangle{0, 0, static_cast<int16_t>(window->getWidth()),
                                        static_cast<int16_t>(window->getHeight())});
    FXPaintDevice::endAndDelete(dc);
    for (FXWindow* child = window->getFirst(); child != nullptr; child = child->getNext()) {
        PaintTree(child);
    }
}

struct Placed {
    int parent;  // index in the table, -1 for the root
    int32_t x, y, w, h;
    FXColor color;
    // The part seen on the screen, in screen coordinates (x1, y1, x2, y2 inclusive).
    int32_t sx1, sy1, sx2, sy2;
};

// Later siblings lie above earlier ones; children are clipped by their parents.
const Placed kTree[] = {
    {-1, 2, 3, 40, 30, 0xFF3050D0, 2, 3, 41, 32},     {0, 5, 4, 20, 12, 0xFF20C040, 7, 7, 26, 18},
    {1, 12, 6, 15, 9, 0xFFC02020, 19, 13, 26, 18},    // sticks out of its parent
    {0, 10, 14, 25, 20, 0xFF808080, 12, 17, 36, 32},  // over window 1, cut by window 0
    {-1, 36, 20, 25, 25, 0xFF00E0E0, 36, 20, 60, 44},
};

std::vector<FXWindow*> BuildTree(AppOnScreen& screen) {
    std::vector<FXWindow*> made;
    for (const Placed& p : kTree) {
        FXWindow* parent = p.parent < 0 ? screen.root : made[p.parent];
        auto* window = new FXWindow(parent, 0, p.x, p.y, p.w, p.h);
        window->setBackColor(p.color);
        made.push_back(window);
    }
    return made;
}

TEST(FXWindowTree, DrawnTreeEqualsImageMagicksRectangles) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    AppOnScreen screen(ToolkitTesting::SmallScreen(32));
    const std::vector<FXWindow*> tree = BuildTree(screen);
    for (FXWindow* window : tree) {
        window->create();
        window->show();
    }
    for (FXWindow* window : tree) {
        // Shown before the first layout: not on the screen yet.
        EXPECT_FALSE(window->surface()->mapped());
    }
    RunUpdatePass(screen.app);
    for (FXWindow* window : tree) {
        EXPECT_TRUE(window->surface()->mapped());
        EXPECT_EQ(window->flags() & FLAG_DIRTY, 0u);
    }
    PaintTree(screen.root);

    TestSupport::Sandbox box;
    ASSERT_TRUE(screen.display.framebuffer.WritePng(box.File("screen.png")));
    std::string draw = "-size 64x48 xc:black";
    for (const Placed& p : kTree) {
        draw += " -fill '" + gr_testing::MagickColor(p.color) + "' -draw 'rectangle " +
                std::to_string(p.sx1) + "," + std::to_string(p.sy1) + " " + std::to_string(p.sx2) +
                "," + std::to_string(p.sy2) + "'";
    }
    gr_testing::Convert(draw + " " + box.File("expected.png"));
    EXPECT_EQ(gr_testing::DifferentPixels(box.File("screen.png"), box.File("expected.png")), 0);
}

// The surfaces' mapped flags and stacking order follow the window operations.
TEST(FXWindowTree, SurfacesFollowShowHideRaiseLowerReparent) {
    AppOnScreen screen(ToolkitTesting::SmallScreen());
    auto* shell = new FXWindow(screen.root, 0, 0, 0, 64, 48);
    shell->create();
    shell->layout();
    shell->show();
    auto* a = new FXWindow(shell, 0, 0, 0, 30, 30);
    auto* b = new FXWindow(shell, 0, 10, 10, 30, 30);
    auto* c = new FXWindow(shell, 0, 20, 20, 30, 30);
    for (FXWindow* window : {a, b, c}) {
        window->create();
        window->layout();
        // Laid out already: mapped at once.
        window->show();
        EXPECT_TRUE(window->surface()->mapped());
    }
    GrWindow* stack = shell->surface();
    EXPECT_EQ(stack->firstChild, c->surface());
    a->raise();
    EXPECT_EQ(stack->firstChild, a->surface());
    a->lower();
    EXPECT_EQ(stack->lastChild, a->surface());
    b->hide();
    EXPECT_FALSE(b->surface()->mapped());
    EXPECT_FALSE(b->shown());
    b->layout();
    b->show();
    EXPECT_TRUE(b->surface()->mapped());

    // Into another window: the surface goes under the new parent's, at its screen place.
    auto* d = new FXWindow(a, 0, 3, 4, 5, 5);
    d->create();
    c->reparent(b);
    EXPECT_EQ(c->getParent(), b);
    EXPECT_EQ(b->getLast(), c);
    EXPECT_EQ(c->getOwner(), b);
    EXPECT_EQ(c->surface()->parent, b->surface());
    EXPECT_EQ(b->surface()->firstChild, c->surface());
    EXPECT_EQ(c->surface()->rect.x1, 10 + 20);
    EXPECT_EQ(c->surface()->rect.y1, 10 + 20);
    EXPECT_EQ(shell->indexOfChild(c), -1);
    EXPECT_TRUE(b->isAncestorOf(c));
}

}  // namespace CORVALEN_UNIT
}  // namespace
