// The paint pass on the in-memory framebuffer: windows painted through the paint entry when
// exposed, a composite's windowless children painted on its device in their places (an earlier
// child covering a later one), compared with ImageMagick's picture of the same rectangles.
#include <gtest/gtest.h>

#include <string>

#include "graphics/context/gr_screen_contexts.h"
#include "graphics/context/testing/magick.h"
#include "graphics/display/gr_display_state.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"
#include "toolkit/app/fx_resource_table.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/paint/fx_dc.h"
#include "toolkit/paint/fx_rectangle.h"
#include "toolkit/paint/fx_region.h"
#include "toolkit/window/fx_composite.h"
#include "toolkit/window/fx_paint_device.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::AppOnScreen;

constexpr FXColor kBlue = 0xFFC03010;
constexpr FXColor kRed = 0xFF2020C0;
constexpr FXColor kGreen = 0xFF20C020;
constexpr FXColor kGrey = 0xFF808080;

std::string Rect(FXColor colour, int x1, int y1, int x2, int y2) {
    return " -fill '" + gr_testing::MagickColor(colour) + "' -draw 'rectangle " +
           std::to_string(x1) + "," + std::to_string(y1) + " " + std::to_string(x2) + "," +
           std::to_string(y2) + "'";
}

void ExpectScreen(AppOnScreen& screen, const std::string& draws) {
    TestSupport::Sandbox box;
    ASSERT_TRUE(screen.display.framebuffer.WritePng(box.File("screen.png")));
    gr_testing::Convert("-size 64x48 xc:black" + draws + " " + box.File("expected.png"));
    EXPECT_EQ(gr_testing::DifferentPixels(box.File("screen.png"), box.File("expected.png")), 0);
}

// Fills what it is asked to paint with its colour, windowless or not, and counts its passes.
class Painted : public FXWindow {
public:
    Painted(FXWindow* parent, int32_t x, int32_t y, int32_t w, int32_t h, FXColor colour)
        : FXWindow(parent, 0, x, y, w, h), colour(colour) {}
    void drawDefault(FXDC* dc, const FXRectangle& r) override {
        ++draws;
        dc->setForeground(colour);
        dc->fillRectangle(r.x, r.y, r.w, r.h);
    }

    FXColor colour;
    int draws = 0;
};

// A 32-bit screen context that counts the images copied onto the screen.
class CountingScreen32 : public GrScreenContext32 {
public:
    using GrScreenContext32::GrScreenContext32;
    void drawImage(const GrRect& to, const GrImage& image, int32_t sourceX,
                   int32_t sourceY) override {
        ++copies;
        GrScreenContext32::drawImage(to, image, sourceX, sourceY);
    }
    static inline int copies = 0;
};

// While it lives, the window devices draw through counting screen contexts (32-bit modes).
class CountedCopies {
public:
    CountedCopies() : saved_(GrDisplay().screenFactory) {
        GrDisplay().screenFactory = &GrCreateScreenContext<CountingScreen32>;
        CountingScreen32::copies = 0;
    }
    ~CountedCopies() { GrDisplay().screenFactory = saved_; }
    CountedCopies(const CountedCopies&) = delete;
    CountedCopies& operator=(const CountedCopies&) = delete;
    int count() const { return CountingScreen32::copies; }

private:
    GrScreenContextCreator saved_;
};

void RunUpdatePass(FXApp& app) {
    app.core()->refresh();
    while (app.core()->updatePass()) {
    }
}

// A green window at (10, 5), 30 x 20, created, shown and painted by the loop.
Painted* GreenWindowOnScreen(AppOnScreen& screen) {
    auto* window = new Painted(screen.root, 10, 5, 30, 20, kGreen);
    window->create();
    window->show();
    RunUpdatePass(screen.app);
    screen.Settle();
    return window;
}

// Composite at (4, 4) 40 x 30 in blue; windowless children a (2, 2, 20, 15) in red and
// b (12, 8, 20, 15) in green overlapping a's corner, and a hidden grey one over everything;
// created, shown and laid out.
struct Siblings {
    FXComposite* box;
    Painted* a;
    Painted* b;
    Painted* hidden;
};

Siblings MakeSiblings(AppOnScreen& screen) {
    Siblings made;
    made.box = new FXComposite(screen.root, 0, 4, 4, 40, 30);
    made.box->setFlags(FLAG_WINDOWLESS_CHILDREN);
    made.box->setBackColor(kBlue);
    made.a = new Painted(made.box, 2, 2, 20, 15, kRed);
    made.b = new Painted(made.box, 12, 8, 20, 15, kGreen);
    made.hidden = new Painted(made.box, 0, 0, 40, 30, kGrey);
    made.box->create();
    for (FXWindow* w : {static_cast<FXWindow*>(made.box), static_cast<FXWindow*>(made.a),
                        static_cast<FXWindow*>(made.b)}) {
        w->show();
    }
    RunUpdatePass(screen.app);
    return made;
}

TEST(FXWindowPaint, OverlappingWindowlessSiblingsShowTheEarlierChild) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    AppOnScreen screen(ToolkitTesting::SmallScreen(32));
    auto [box, a, b, hidden] = MakeSiblings(screen);
    ASSERT_TRUE(a->isWindowless());
    ASSERT_FALSE(hidden->shown());
    ASSERT_NE(box->flags() & FLAG_HAS_WINDOWLESS, 0u);
    box->paintRegion(FXRectangle{0, 0, 40, 30});
    ExpectScreen(screen, Rect(kBlue, 4, 4, 43, 33) + Rect(kGreen, 16, 12, 35, 26) +
                             Rect(kRed, 6, 6, 25, 20));

    // Part of the composite only, on a device of the caller's: what lies outside stays.
    a->colour = kGrey;
    FXPaintDevice* dc = FXPaintDevice::beginWindow(box);
    box->paintRegion(FXRectangle{0, 0, 10, 30}, dc);
    FXPaintDevice::endAndDelete(dc);
    ExpectScreen(screen, Rect(kBlue, 4, 4, 43, 33) + Rect(kGreen, 16, 12, 35, 26) +
                             Rect(kRed, 6, 6, 25, 20) + Rect(kGrey, 6, 6, 13, 20));
}

// A window's damage is painted through the paint entry by the expose processing.
TEST(FXWindowPaint, DamageIsPaintedByTheLoop) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    AppOnScreen screen(ToolkitTesting::SmallScreen(32));
    Painted* window = GreenWindowOnScreen(screen);
    ExpectScreen(screen, Rect(kGreen, 10, 5, 39, 24));
    EXPECT_GE(window->draws, 1);
    // Part of it, a rectangle reaching out of the window: only the window's part is painted.
    window->colour = kRed;
    window->update(20, -5, 40, 10);
    screen.Settle();
    ExpectScreen(screen, Rect(kGreen, 10, 5, 39, 24) + Rect(kRed, 30, 5, 39, 9));
}

// repaintRect paints before it returns; scroll only marks, and only for a real move.
TEST(FXWindowPaint, RepaintIsImmediateScrollIsLater) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    AppOnScreen screen(ToolkitTesting::SmallScreen(32));
    Painted* window = GreenWindowOnScreen(screen);
    const int before = window->draws;
    window->colour = kRed;
    window->repaintRect(-4, 2, 10, 3);
    EXPECT_EQ(window->draws, before + 1);
    ExpectScreen(screen, Rect(kGreen, 10, 5, 39, 24) + Rect(kRed, 10, 7, 15, 9));

    window->colour = kBlue;
    window->scroll(0, 0, 30, 20, 0, 0);
    window->scroll(20, 10, 5, 5, 0, 3);
    EXPECT_EQ(window->draws, before + 1);
    screen.Settle();
    ExpectScreen(screen, Rect(kGreen, 10, 5, 39, 24) + Rect(kRed, 10, 7, 15, 9) +
                             Rect(kBlue, 30, 15, 34, 19));
}

// A paint scope draws on the whole drawable until it is left.
TEST(FXWindowPaint, APaintScopeCoversTheWholeDrawable) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    AppOnScreen screen(ToolkitTesting::SmallScreen(32));
    Painted* window = GreenWindowOnScreen(screen);
    {
        FXPaintScope scope(window);
        scope->setForeground(kRed);
        scope->fillRectangle(-5, -5, 100, 100);
        scope->setForeground(kBlue);
        scope->fillRectangle(3, 4, 5, 6);
    }
    ExpectScreen(screen, Rect(kRed, 10, 5, 39, 24) + Rect(kBlue, 13, 9, 17, 14));
}

// A buffered window draws into its back buffer only what is not valid yet and copies the rest:
// a second exposure draws nothing (the pixels still come, from the buffer); update makes the
// rectangle stale again; repaintRect and scroll do not; dropping the buffer redraws everything.
TEST(FXWindowPaint, ABufferedWindowDrawsOnceAndCopiesFromItsBuffer) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    AppOnScreen screen(ToolkitTesting::SmallScreen(32));
    auto* window = new Painted(screen.root, 10, 5, 30, 20, kGreen);
    window->setFlags(FLAG_BUFFERED);
    window->create();
    window->show();
    RunUpdatePass(screen.app);
    screen.Settle();
    const FXRectangle whole{0, 0, 30, 20};
    CountedCopies copies;
    window->paintRegion(whole);
    const int drawn = window->draws;
    ASSERT_GE(drawn, 1);
    window->colour = kRed;
    window->paintRegion(whole);
    // Two exposures of the whole window: each is one copy from the buffer.
    EXPECT_EQ(copies.count(), 2);
    window->paintRegion(FXRectangle{5, 5, 10, 10});
    EXPECT_EQ(copies.count(), 3);
    EXPECT_EQ(window->draws, drawn);
    window->repaintRect(0, 0, 30, 20);
    window->scroll(0, 0, 30, 20, 2, 0);
    screen.Settle();
    EXPECT_EQ(window->draws, drawn);
    ExpectScreen(screen, Rect(kGreen, 10, 5, 39, 24));

    window->update(0, 0, 10, 20);
    screen.Settle();
    EXPECT_EQ(window->draws, drawn + 1);
    ExpectScreen(screen, Rect(kGreen, 10, 5, 39, 24) + Rect(kRed, 10, 5, 19, 24));

    window->colour = kBlue;
    window->releaseBackBuffer();
    EXPECT_EQ(window->backBuffer(), nullptr);
    screen.Settle();
    EXPECT_EQ(window->draws, drawn + 2);
    ExpectScreen(screen, Rect(kBlue, 10, 5, 39, 24));
}

// A plain composite of windowless children exposed without a device: the composite and each
// child draw once, the picture reaches the screen in one copy, and it is whole.
TEST(FXWindowPaint, WindowlessChildrenAreComposedOffScreen) {
    CORVALEN_REQUIRE_TOOL("convert");
    CORVALEN_REQUIRE_TOOL("compare");
    AppOnScreen screen(ToolkitTesting::SmallScreen(32));
    auto [box, a, b, hidden] = MakeSiblings(screen);
    (void)hidden;
    screen.Settle();
    const int drawnA = a->draws;
    const int drawnB = b->draws;
    CountedCopies copies;
    box->paintRegion(FXRectangle{0, 0, 40, 30});
    // Composed in the temporary image, copied to the screen in one step.
    EXPECT_EQ(copies.count(), 1);
    EXPECT_EQ(a->draws, drawnA + 1);
    EXPECT_EQ(b->draws, drawnB + 1);
    EXPECT_EQ(box->backBuffer(), nullptr);
    ExpectScreen(screen, Rect(kBlue, 4, 4, 43, 33) + Rect(kGreen, 16, 12, 35, 26) +
                             Rect(kRed, 6, 6, 25, 20));
}

// Counts how often its surface's shape is asked for.
class Shaped : public FXWindow {
public:
    Shaped(FXWindow* parent, int32_t x) : FXWindow(parent, 0, x, 0, 10, 10) {}
    void getShapeRegion(FXRegion& region) override {
        ++shapes;
        FXWindow::getShapeRegion(region);
    }
    int shapes = 0;
};

// A theme change re-applies the shapes down the tree; every change and a display change
// recalculate the layout of every window.
TEST(FXWindowPaint, ResourceAndDisplayChangesReachTheWholeTree) {
    AppOnScreen screen(ToolkitTesting::SmallScreen(32));
    auto* parent = new Shaped(screen.root, 0);
    auto* child = new Shaped(parent, 2);
    parent->create();
    child->create();
    RunUpdatePass(screen.app);
    const auto layoutDone = [&] {
        for (FXWindow* w : {static_cast<FXWindow*>(parent), static_cast<FXWindow*>(child)}) {
            w->layout();
            w->clearFlags(FLAG_DIRTY);
        }
    };
    layoutDone();
    const int parentShapes = parent->shapes;
    const int childShapes = child->shapes;
    FXResourceChange colour;
    colour.kind = 1;
    FXResourceChange theme;
    theme.kind = 3;
    colour.next = &theme;
    // A buffered window drops its back buffer on the change.
    child->setFlags(FLAG_BUFFERED);
    child->paintRegion(FXRectangle{0, 0, 10, 10});
    ASSERT_NE(child->backBuffer(), nullptr);
    EXPECT_EQ(parent->handle(&screen.app, FXSEL(SEL_RESOURCES_CHANGED, 0), &colour), 1);
    EXPECT_EQ(child->backBuffer(), nullptr);
    EXPECT_EQ(parent->shapes, parentShapes + 1);
    EXPECT_EQ(child->shapes, childShapes + 1);
    EXPECT_NE(child->flags() & FLAG_DIRTY, 0u);
    layoutDone();
    colour.next = nullptr;
    EXPECT_EQ(parent->handle(&screen.app, FXSEL(SEL_RESOURCES_CHANGED, 0), &colour), 1);
    EXPECT_EQ(child->shapes, childShapes + 1);
    EXPECT_NE(child->flags() & FLAG_DIRTY, 0u);
    layoutDone();
    FXScreenMode mode;
    EXPECT_EQ(parent->handle(&screen.app, FXSEL(SEL_DISPLAY_CHANGED, 0), &mode), 1);
    EXPECT_NE(child->flags() & FLAG_DIRTY, 0u);
}

}  // namespace CORVALEN_UNIT
}  // namespace
