// The menu bar driven through the real input path: key bytes typed on the recorded console and
// PS/2 packets from the scripted mouse, read and dispatched by the application's own loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "graphics/event/gr_mouse.h"
#include "toolkit/app/fx_accel_table.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/menu/fx_menu_cascade.h"
#include "toolkit/menu/fx_menu_command.h"
#include "toolkit/menu/fx_menu_pane.h"
#include "toolkit/menu/fx_menubar.h"
#include "toolkit/window/fx_composite.h"
#include "toolkit/window/fx_shell.h"

namespace {

using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;
using ToolkitTesting::Received;

// Medium-raw key codes of the console.
constexpr uint8_t kEscape = 1;
constexpr uint8_t kReturn = 28;
constexpr uint8_t kAltL = 56;
constexpr uint8_t kRelease = 0x80;

void Send(AppOnScreen& screen, uint32_t buttons, int32_t dx = 0, int32_t dy = 0) {
    ASSERT_TRUE(screen.mouse().SendPs2(buttons, dx, dy));
    screen.RunQueued();
}

void Tap(AppOnScreen& screen, uint8_t key) {
    for (const uint8_t byte : {key, static_cast<uint8_t>(key | kRelease)}) {
        ASSERT_TRUE(screen.display.console.Type({byte}));
        screen.RunQueued();
        screen.Settle();
    }
}

// Moves the pointer in small steps (larger ones are accelerated) until it is at (x, y).
void PointerTo(AppOnScreen& screen, int32_t x, int32_t y) {
    for (int i = 0; i < 400; ++i) {
        int32_t px = 0;
        int32_t py = 0;
        GrMousePosition(px, py);
        if (px == x && py == y) {
            return;
        }
        Send(screen, 0, std::clamp(x - px, -3, 3), std::clamp(y - py, -3, 3));
    }
    FAIL() << "the pointer did not reach " << x << ", " << y;
}

// Alt, Return, the pointer onto the second title, Escape, Return again, down onto that menu's
// first entry and a click: the entry's command reaches its target once.
TEST(FXMenubarInput, ReturnOnTheHighlightedTitleThenAClickOnAnEntryFiresIt) {
    AppOnScreen screen(FramebufferMode::Standard(16, 320, 200));
    if (!screen.display.console.ready()) {
        GTEST_SKIP() << "no pseudo-terminal for the console";
    }
    auto* target = screen.Child(0, 180, 10, 10);
    // A shell of the whole screen holds the bar: its accelerator table takes the bar's keys.
    auto* shell = new FXShell(&screen.app, 0, 0, 0, 320, 200);
    shell->setAccelTable(new FXAccelTable);
    shell->create();
    shell->show();
    auto* box = new FXComposite(shell, 0, 40, 40, 140, 24);
    auto* bar = new FXMenubar(box);
    FXMenuPane* panes[2];
    FXMenuTitle* titles[2];
    const char16_t* names[2] = {u"&File", u"&Edit"};
    const char16_t* entries[2][2] = {{u"Open", u"Close"}, {u"Copy", u"Paste"}};
    for (int i = 0; i < 2; ++i) {
        panes[i] = new FXMenuPane(shell);
        for (int j = 0; j < 2; ++j) {
            new FXMenuCommand(panes[i], entries[i][j], nullptr, target, 100 + 2 * i + j);
        }
        titles[i] = new FXMenuTitle(bar, names[i], nullptr, panes[i], LAYOUT_SIDE_LEFT);
    }
    box->create();
    for (FXMenuPane* pane : panes) {
        pane->create();
    }
    box->show();
    bar->position(0, 0, 140, 24);
    titles[0]->position(0, 0, 70, 24);
    titles[1]->position(70, 0, 70, 24);
    bar->show();
    screen.app.core()->setFocusWindow(shell);
    screen.Settle();
    PointerTo(screen, 145, 120);
    // Whatever the steps below end in, the windows go before the screen's own.
    struct Cleanup {
        ~Cleanup() {
            for (FXMenuPane* pane : panes) {
                delete pane;
            }
            FXAccelTable* table = shell->getAccelTable();
            delete shell;
            delete table;
        }
        FXShell* shell;
        FXMenuPane* const (&panes)[2];
    } cleanup{shell, panes};

    screen.log.clear();
    Tap(screen, kAltL);
    EXPECT_TRUE(titles[0]->isActive());
    Tap(screen, kReturn);
    ASSERT_TRUE(panes[0]->shown());
    // The bar lays its titles out at their own widths.
    PointerTo(screen, 40 + bar->getX() + titles[1]->getX() + titles[1]->getWidth() / 2,
              40 + bar->getY() + titles[1]->getY() + titles[1]->getHeight() / 2);
    ASSERT_TRUE(panes[1]->shown());
    EXPECT_FALSE(panes[0]->shown());
    Tap(screen, kEscape);
    EXPECT_FALSE(panes[1]->shown());
    EXPECT_TRUE(titles[1]->isActive());
    Tap(screen, kReturn);
    ASSERT_TRUE(panes[1]->shown());
    FXWindow* copy = panes[1]->getFirst();
    const int32_t cx = panes[1]->getX() + copy->getX() + copy->getWidth() / 2;
    const int32_t cy = panes[1]->getY() + copy->getY() + copy->getHeight() / 2;
    screen.log.clear();
    PointerTo(screen, cx, cy);
    EXPECT_TRUE(panes[1]->shown()) << "closed on the way down";
    EXPECT_TRUE(copy->isActive());
    Send(screen, Platform::kMouseLeft);
    EXPECT_TRUE(panes[1]->shown()) << "closed by the press";
    Send(screen, 0);
    screen.Settle();
    int commands = 0;
    for (const Received& r : screen.log) {
        if (r.window == target && r.type == SEL_COMMAND) {
            EXPECT_EQ(r.id, 102u);
            ++commands;
        }
    }
    EXPECT_EQ(commands, 1);
    EXPECT_FALSE(panes[1]->shown());
}

}  // namespace
