// Tool bars: the default sizes and the wrapping rows and columns as tables, a child wider than the
// bar (it takes a row of its own), the menu bar laid out the same way, and the docking cases: dock
// and undock between the dock site and the wet dock window, the sibling before the child that
// fills both ways, the docks moved by setDryDock and setWetDock, and the update queries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/layout/fx_packer.h"
#include "toolkit/widgets/fx_toolbar.h"
#include "toolkit/widgets/fx_toolbar_grip.h"
#include "toolkit/widgets/testing/dock_site.h"
#include "toolkit/widgets/testing/sized_box.h"
#include "toolkit/window/fx_shell.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::AppOnScreen;

using Box = ToolkitTesting::SizedBox;

using Site = ToolkitTesting::DockSite;

struct SizeCase {
    const char* name;
    uint32_t options;
    int32_t pad;  // every padding
    int32_t hs;
    int32_t vs;
    int32_t askWidth;   // for getDefaultHeight
    int32_t askHeight;  // for getWidthForHeight
    int32_t width;
    int32_t height;
    int32_t widthForHeight;
};

TEST(FXToolbarSizes, DefaultSizesFollowTheRowsAndColumns) {
    // Children 20x10, 30x16, 10x12 and a grip (3 wide, 3 high).
    const SizeCase kCases[] = {
        // Horizontal: the sum of widths (63 + 2 spacings), rows at the width asked.
        {"one row", 0, 0, 0, 0, 100, 100, 63, 16, 30},
        {"spacing and padding", 0, 2, 1, 0, 200, 100, 63 + 3 + 4, 16 + 4, 30 + 4},
        {"two rows", 0, 0, 0, 0, 50, 100, 63, 32, 30},
        {"a row per child but the grip", 0, 0, 0, 0, 30, 100, 63, 48, 30},
        {"width below the paddings is one row", 0, 10, 0, 0, 15, 100, 83, 36, 50},
        // Columns: 10 + 16 + 12 + 3 fit in 41; in 30 they take two columns.
        {"two columns", 0, 0, 0, 0, 100, 30, 63, 16, 60},
        {"three columns", 0, 0, 0, 2, 100, 20, 63, 16, 90},
        // Vertical: the widest child, and the column of children's heights.
        {"vertical", LAYOUT_SIDE_LEFT, 0, 0, 1, 100, 100, 30, 41 + 3, 30},
        // Uniform width: every child as wide as the widest default (grips keep their own).
        {"uniform width", PACK_UNIFORM_WIDTH, 0, 0, 0, 0, 100, 93, 16, 30},
    };
    for (const SizeCase& c : kCases) {
        SCOPED_TRACE(c.name);
        Site site;
        auto* bar =
            new FXToolbar(site.dock, c.options, 0, 0, 0, 0, c.pad, c.pad, c.pad, c.pad, c.hs, c.vs);
        new Box(bar, 20, 10);
        new Box(bar, 30, 16);
        new Box(bar, 10, 12);
        new FXToolbarGrip(bar, bar, ID_TOOLBARGRIP);
        EXPECT_EQ(bar->getDefaultWidth(), c.width);
        EXPECT_EQ(bar->getDefaultHeight(c.askWidth), c.height);
        EXPECT_EQ(bar->getWidthForHeight(c.askHeight), c.widthForHeight);
    }
}

struct Place {
    int32_t x, y, w, h;
};

void ExpectPlaces(FXWindow* bar, const std::vector<Place>& places) {
    size_t i = 0;
    for (FXWindow* c = bar->getFirst(); c != nullptr; c = c->getNext(), ++i) {
        ASSERT_LT(i, places.size());
        SCOPED_TRACE(testing::Message() << "child " << i);
        EXPECT_EQ(c->getX(), places[i].x);
        EXPECT_EQ(c->getY(), places[i].y);
        EXPECT_EQ(c->getWidth(), places[i].w);
        EXPECT_EQ(c->getHeight(), places[i].h);
    }
    EXPECT_EQ(i, places.size());
}

TEST(FXToolbarLayout, RowsWrapAndRightChildrenFillTheBottomRow) {
    Site site;
    auto* bar = new FXToolbar(site.dock, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 0);
    new FXToolbarGrip(bar, bar, ID_TOOLBARGRIP);
    new Box(bar, 20, 10);
    new Box(bar, 30, 16);
    new Box(bar, 12, 12, LAYOUT_RIGHT);
    new Box(bar, 14, 8, LAYOUT_RIGHT);
    site.Create();
    struct Case {
        int32_t w, h;
        std::vector<Place> places;
    } kCases[] = {
        // All in one row: the grip as high as the row, each child centred in it.
        {100,
         18,
         {{1, 1, 3, 16}, {6, 4, 20, 10}, {28, 1, 30, 16}, {87, 3, 12, 12}, {71, 5, 14, 8}}},
        // The left children wrap into a second row; the right ones fill the bottom row.
        {40,
         34,
         {{1, 1, 3, 16}, {6, 4, 20, 10}, {1, 17, 30, 16}, {27, 19, 12, 12}, {11, 21, 14, 8}}},
        // The two flows are apart: the right children stay in the bottom row while they fit.
        {30,
         50,
         {{1, 1, 3, 16}, {6, 4, 20, 10}, {1, 17, 30, 16}, {17, 35, 12, 12}, {1, 37, 14, 8}}},
        // Narrower still: the right children wrap upwards, the wide one takes a row alone.
        {26,
         50,
         {{1, 1, 3, 16}, {1, 20, 20, 10}, {1, 33, 30, 16}, {13, 35, 12, 12}, {11, 21, 14, 8}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        bar->position(0, 0, c.w, c.h);
        bar->layout();
        ExpectPlaces(bar, c.places);
        EXPECT_EQ(bar->flags() & FLAG_DIRTY, 0u);
    }
}

TEST(FXToolbarLayout, ColumnsOnAVerticalSide) {
    Site site;
    auto* bar = new FXToolbar(site.dock, LAYOUT_SIDE_LEFT, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
    new FXToolbarGrip(bar, bar, ID_TOOLBARGRIP);
    new Box(bar, 20, 10);
    new Box(bar, 16, 30);
    new Box(bar, 12, 12, LAYOUT_BOTTOM);
    site.Create();
    bar->position(0, 0, 20, 60);
    bar->layout();
    // The grip spans the column; the bottom child sits at the foot of the rightmost column.
    ExpectPlaces(bar, {{0, 0, 20, 3}, {0, 4, 20, 10}, {2, 15, 16, 30}, {4, 48, 12, 12}});
    bar->position(0, 0, 40, 30);
    bar->layout();
    ExpectPlaces(bar, {{0, 0, 20, 3}, {0, 4, 20, 10}, {22, 0, 16, 30}, {24, 18, 12, 12}});
}

// A child wider than the whole bar gets a row of its own on both flows, and the layout ends.
TEST(FXToolbarLayout, ChildWiderThanTheBarTakesARowOfItsOwn) {
    Site site;
    auto* bar = new FXToolbar(site.dock, 0);
    new Box(bar, 10, 10);
    new Box(bar, 80, 10);
    new Box(bar, 90, 10, LAYOUT_RIGHT);
    new Box(bar, 10, 10, LAYOUT_RIGHT);
    site.Create();
    bar->position(0, 0, 50, 40);
    bar->layout();
    ExpectPlaces(bar, {{0, 0, 10, 10}, {0, 10, 80, 10}, {-40, 30, 90, 10}, {40, 20, 10, 10}});
    EXPECT_EQ(bar->getDefaultHeight(50), 40);
}

TEST(FXToolbarDocking, UndockAndDockMoveBetweenTheDocks) {
    Site site;
    auto* top = new FXToolbar(site.dock, site.wet, LAYOUT_CENTER_X);
    new Box(top, 20, 10);
    auto* body = new Box(site.dock, 10, 10, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    auto* other = new FXToolbar(site.dock, LAYOUT_SIDE_BOTTOM);
    site.Create();
    site.screen.Settle();
    ASSERT_TRUE(top->isDocked());
    // The wet dock comes up where the bar's point (8, 8) was on the screen.
    int16_t rx = 8;
    int16_t ry = 8;
    top->mapToRoot(rx, ry);
    ASSERT_GT(top->getX(), 0);
    top->handle(nullptr, FXSEL(SEL_COMMAND, ID_UNDOCK), nullptr);
    EXPECT_EQ(top->getParent(), site.wet);
    EXPECT_FALSE(top->isDocked());
    EXPECT_TRUE(site.wet->shown());
    EXPECT_EQ(site.wet->getX(), rx);
    EXPECT_EQ(site.wet->getY(), ry);
    // Undocking a floating bar again changes nothing.
    top->undock();
    EXPECT_EQ(top->getParent(), site.wet);
    // Docking left puts it back before the child that fills both ways, and hides the wet dock.
    top->handle(nullptr, FXSEL(SEL_COMMAND, ID_DOCK_LEFT), nullptr);
    EXPECT_EQ(top->getParent(), site.dock);
    EXPECT_FALSE(site.wet->shown());
    EXPECT_EQ(top->getNext(), body);
    EXPECT_EQ(top->getLayoutHints(), LAYOUT_SIDE_LEFT | LAYOUT_CENTER_Y);
    // An explicit sibling: after the bar behind the body.
    top->dock(LAYOUT_SIDE_BOTTOM, other);
    EXPECT_EQ(top->getPrev(), other);
    // The marker again: the body is first now that the bar moved, so after nothing.
    body->linkAfter(nullptr);
    top->dock(LAYOUT_SIDE_TOP, reinterpret_cast<FXWindow*>(-1));
    EXPECT_EQ(top->getPrev(), nullptr);
    EXPECT_EQ(top->getNext(), body);
}

TEST(FXToolbarDocking, WithoutDocksOnlyTheSideChanges) {
    Site site;
    auto* holder = new FXPacker(site.dock, 0);
    auto* bar = new FXToolbar(holder, LAYOUT_FILL_X);
    site.Create();
    bar->handle(nullptr, FXSEL(SEL_COMMAND, ID_DOCK_RIGHT), nullptr);
    EXPECT_EQ(bar->getParent(), holder);
    EXPECT_EQ(bar->getDockingSide(), LAYOUT_SIDE_RIGHT);
    EXPECT_EQ(bar->handle(nullptr, FXSEL(SEL_COMMAND, ID_UNDOCK), nullptr), 1);
    EXPECT_EQ(bar->getParent(), holder);
    EXPECT_TRUE(bar->isDocked());
}

TEST(FXToolbarDocking, NewDocksTakeTheBarOver) {
    Site site;
    auto* bar = new FXToolbar(site.dock, site.wet, 0);
    auto* second = new FXPacker(site.shell, 0);
    auto* fill = new Box(second, 10, 10, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    auto* wet2 = new FXShell(&site.screen.app, 0, 0, 0, 50, 20);
    site.Create();
    wet2->create();
    bar->setDryDock(second);
    EXPECT_EQ(bar->getParent(), second);
    EXPECT_EQ(bar->getNext(), fill);
    EXPECT_EQ(bar->getDryDock(), second);
    bar->undock();
    EXPECT_EQ(bar->getParent(), site.wet);
    bar->setWetDock(wet2);
    EXPECT_EQ(bar->getParent(), wet2);
    EXPECT_FALSE(bar->isDocked() && bar->getParent() == wet2);
    // A dock that is not created yet is only stored.
    auto* late = new FXPacker(site.shell, 0);
    bar->dock(LAYOUT_SIDE_TOP, reinterpret_cast<FXWindow*>(-1));
    EXPECT_EQ(bar->getParent(), second);
    bar->setDryDock(late);
    EXPECT_EQ(bar->getParent(), second);
    EXPECT_EQ(bar->getDryDock(), late);
    delete wet2;
}

}  // namespace CORVALEN_UNIT
}  // namespace
