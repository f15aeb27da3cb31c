// A menu bar is a tool bar: the docking commands reach the tool bar's handlers through the
// inherited map and change its side the same way.
#include <gtest/gtest.h>

#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/layout/fx_packer.h"
#include "toolkit/menu/fx_menubar.h"
#include "toolkit/widgets/fx_toolbar.h"
#include "toolkit/widgets/testing/dock_site.h"
#include "toolkit/widgets/testing/sized_box.h"
#include "toolkit/window/fx_shell.h"

namespace {
namespace CORVALEN_UNIT {

using Box = ToolkitTesting::SizedBox;

using Site = ToolkitTesting::DockSite;

// This bar has a parent but no docks of its own. Docking left swaps the horizontal fill for a
// vertical one, docking at the top swaps it back, and undocking is answered with 1 although the
// bar stays docked.
TEST(FXMenubar, AnswersTheDockingCommands) {
    ToolkitTesting::AppOnScreen screen(Platform::FramebufferMode::Standard(16, 160, 120));
    auto* site = new FXShell(&screen.app, 0, 0, 0, 160, 120);
    auto* bar = new FXMenubar(site, LAYOUT_FILL_X);
    site->create();
    EXPECT_EQ(bar->handle(nullptr, FXSEL(SEL_COMMAND, ID_DOCK_LEFT), nullptr), 1);
    EXPECT_EQ(bar->getLayoutHints(), LAYOUT_SIDE_LEFT | LAYOUT_FILL_Y);
    EXPECT_TRUE(bar->isSideNotTop());
    EXPECT_EQ(bar->handle(nullptr, FXSEL(SEL_COMMAND, ID_DOCK_TOP), nullptr), 1);
    EXPECT_EQ(bar->getLayoutHints(), LAYOUT_SIDE_TOP | LAYOUT_FILL_X);
    EXPECT_EQ(bar->handle(nullptr, FXSEL(SEL_COMMAND, ID_UNDOCK), nullptr), 1);
    EXPECT_TRUE(bar->isDocked());
    // Deleting the shell deletes the bar as well, since a composite deletes its children.
    delete site;
}

// A menu bar and a plain tool bar get the same three boxes, so any difference in height or child
// position comes from the menu bar.
TEST(FXMenubar, LaysOutAndDocksAsAToolbar) {
    Site site;
    auto* menu = new FXMenubar(site.dock, site.wet, 0);
    auto* bar = new FXToolbar(site.dock, 0);
    for (FXToolbar* t : {static_cast<FXToolbar*>(menu), bar}) {
        new Box(t, 20, 10);
        new Box(t, 30, 16);
        new Box(t, 12, 12, LAYOUT_RIGHT);
    }
    site.Create();
    // The boxes are 20, 30 and 12 wide, 62 together: they fit side by side in 100 but not in 40 or
    // 30.
    for (int32_t w : {100, 40, 30}) {
        SCOPED_TRACE(w);
        EXPECT_EQ(menu->getDefaultHeight(w), bar->getDefaultHeight(w));
        menu->position(0, 0, w, menu->getDefaultHeight(w));
        bar->position(0, 0, w, bar->getDefaultHeight(w));
        menu->layout();
        bar->layout();
        for (FXWindow *a = menu->getFirst(), *b = bar->getFirst(); a != nullptr;
             a = a->getNext(), b = b->getNext()) {
            EXPECT_EQ(a->getX(), b->getX());
            EXPECT_EQ(a->getY(), b->getY());
        }
    }
    // This bar was given a wet dock, so undocking really moves it there, and docking left brings
    // it back to the dock site.
    menu->handle(nullptr, FXSEL(SEL_COMMAND, ID_UNDOCK), nullptr);
    EXPECT_EQ(menu->getParent(), site.wet);
    menu->handle(nullptr, FXSEL(SEL_COMMAND, ID_DOCK_LEFT), nullptr);
    EXPECT_EQ(menu->getParent(), site.dock);
    EXPECT_EQ(menu->getDockingSide(), LAYOUT_SIDE_LEFT);
}

}  // namespace CORVALEN_UNIT
}  // namespace
