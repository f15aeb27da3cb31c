// A menu bar is a tool bar: the docking commands reach the tool bar's handlers through the
// inherited map and change its side the same way.
#include <gtest/gtest.h>

#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/menu/fx_menubar.h"
#include "toolkit/window/fx_shell.h"

namespace {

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
    delete site;
}

}  // namespace
