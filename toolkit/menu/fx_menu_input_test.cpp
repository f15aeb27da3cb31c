// The menu bar driven through the real input path: key bytes typed on the recorded console and
// PS/2 packets from the scripted mouse, read and dispatched by the application's own loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "graphics/event/gr_mouse.h"
#include "toolkit/app/fx_accel_table.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/app/testing/console_keys.h"
#include "toolkit/layout/fx_menu_button.h"
#include "toolkit/menu/fx_menu_cascade.h"
#include "toolkit/menu/fx_menu_command.h"
#include "toolkit/menu/fx_menu_pane.h"
#include "toolkit/menu/fx_menubar.h"
#include "toolkit/window/fx_composite.h"
#include "toolkit/window/fx_shell.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::AppOnScreen;
using ToolkitTesting::Received;

// Medium-raw key codes of the console.
using namespace ToolkitTesting::ConsoleKeys;

// Moves the pointer until it is at (x, y), with the buttons held.
void PointerTo(AppOnScreen& screen, int32_t x, int32_t y, uint32_t buttons = 0) {
    screen.PointerTo(x, y, buttons);
}

// Alt, Return, the pointer onto the second title, Escape, Return again, down onto that menu's
// first entry and a click: the entry's command reaches its target once.
TEST(FXMenubarInput, ReturnOnTheHighlightedTitleThenAClickOnAnEntryFiresIt) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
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
    screen.Tap(kAltL);
    EXPECT_TRUE(titles[0]->isActive());
    screen.Tap(kReturn);
    ASSERT_TRUE(panes[0]->shown());
    // The bar lays its titles out at their own widths.
    PointerTo(screen, 40 + bar->getX() + titles[1]->getX() + titles[1]->getWidth() / 2,
              40 + bar->getY() + titles[1]->getY() + titles[1]->getHeight() / 2);
    ASSERT_TRUE(panes[1]->shown());
    EXPECT_FALSE(panes[0]->shown());
    screen.Tap(kEscape);
    EXPECT_FALSE(panes[1]->shown());
    EXPECT_TRUE(titles[1]->isActive());
    screen.Tap(kReturn);
    ASSERT_TRUE(panes[1]->shown());
    FXWindow* copy = panes[1]->getFirst();
    const int32_t cx = panes[1]->getX() + copy->getX() + copy->getWidth() / 2;
    const int32_t cy = panes[1]->getY() + copy->getY() + copy->getHeight() / 2;
    screen.log.clear();
    PointerTo(screen, cx, cy);
    EXPECT_TRUE(panes[1]->shown()) << "closed on the way down";
    EXPECT_TRUE(copy->isActive());
    screen.SendPacket(Platform::kMouseLeft);
    EXPECT_TRUE(panes[1]->shown()) << "closed by the press";
    screen.SendPacket(0);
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

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// One step of a menu button's script: a key typed on the console, or the pointer moved (with
// the left button held or not) onto a place, or the left button pressed or released; then what
// must hold.
struct ButtonStep {
    enum Kind { kKey, kHotKey, kMove, kDrag, kPress, kRelease } kind;
    enum Place { kNowhere, kButton, kEntry, kElsewhere } place;
    uint8_t key;
    bool posted;
    int grabbed;  // 1 or 0 when the mouse grab is checked, -1 otherwise
};

// Menu buttons through the real input path: console keys and PS/2 packets. The button "&Menu"
// (40 x 20 at 100, 60, the focus) posts a pane of one entry below it.
TEST(FXMenuButtonInput, PressDragKeysHotKeyAndTheGrabAsScripts) {
    using S = ButtonStep;
    const struct {
        const char* name;
        bool enabled;
        bool focused;  // a focused button takes every key itself: hot keys come unfocused
        std::vector<ButtonStep> steps;
        int entryCommands;
    } cases[] = {
        {"press posts, release keeps it, a second press unposts",
         true,
         true,
         {{S::kMove, S::kButton, 0, false, 0},
          {S::kPress, S::kNowhere, 0, true, -1},
          {S::kRelease, S::kNowhere, 0, true, -1},
          {S::kPress, S::kNowhere, 0, false, -1},
          {S::kRelease, S::kNowhere, 0, false, 0}},
         0},
        {"drag onto the entry and release there fires it and unposts",
         true,
         true,
         {{S::kMove, S::kButton, 0, false, -1},
          {S::kPress, S::kNowhere, 0, true, -1},
          {S::kDrag, S::kEntry, 0, true, -1},
          {S::kRelease, S::kNowhere, 0, false, 0}},
         1},
        {"a press outside button and pane unposts",
         true,
         true,
         {{S::kMove, S::kButton, 0, false, -1},
          {S::kPress, S::kNowhere, 0, true, -1},
          {S::kRelease, S::kNowhere, 0, true, -1},
          {S::kMove, S::kElsewhere, 0, true, 1},
          {S::kPress, S::kNowhere, 0, false, -1},
          {S::kRelease, S::kNowhere, 0, false, 0}},
         0},
        {"the grab follows the pointer: elsewhere held, over the pane let go",
         true,
         true,
         {{S::kKey, S::kNowhere, kReturn, true, -1},
          {S::kMove, S::kElsewhere, 0, true, 1},
          {S::kMove, S::kEntry, 0, true, 0},
          {S::kMove, S::kElsewhere, 0, true, 1},
          {S::kKey, S::kNowhere, kReturn, false, 0}},
         0},
        {"Return twice posts and unposts",
         true,
         true,
         {{S::kKey, S::kNowhere, kReturn, true, -1}, {S::kKey, S::kNowhere, kReturn, false, 0}},
         0},
        {"a Space release is taken and posts nothing",
         true,
         true,
         {{S::kKey, S::kNowhere, kSpace, false, 0}},
         0},
        {"the hot key Alt+M posts; posted, the keyboard grab keeps it from the table",
         true,
         false,
         {{S::kHotKey, S::kNowhere, kM, true, -1},
          {S::kHotKey, S::kNowhere, kM, true, -1},
          {S::kKey, S::kNowhere, kEscape, false, 0}},
         0},
        {"a disabled button ignores press and the hot key",
         false,
         false,
         {{S::kMove, S::kButton, 0, false, -1},
          {S::kPress, S::kNowhere, 0, false, 0},
          {S::kRelease, S::kNowhere, 0, false, 0},
          {S::kHotKey, S::kNowhere, kM, false, 0}},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppOnScreen screen(ToolkitTesting::SceneScreen());
        if (!screen.display.console.ready()) {
            GTEST_SKIP() << "no pseudo-terminal for the console";
        }
        auto* target = screen.Child(0, 180, 10, 10);
        target->answer = 0;
        auto* shell = new FXShell(&screen.app, 0, 0, 0, 320, 200);
        shell->setAccelTable(new FXAccelTable);
        auto* pane = new FXMenuPane(shell);
        new FXMenuCommand(pane, u"Entry", nullptr, target, 150);
        auto* button = new FXMenuButton(shell, u"&Menu", nullptr, pane, FRAME_RAISED);
        button->setTarget(target);
        shell->create();
        pane->create();
        shell->show();
        button->position(100, 60, 40, 20);
        pane->resize(100, 50);
        if (!c.enabled) {
            button->disable();
        }
        screen.app.core()->setFocusWindow(shell);
        if (c.focused) {
            button->setFocus();
        }
        screen.Settle();
        PointerTo(screen, 10, 10);
        screen.log.clear();
        uint32_t held = 0;
        int index = 0;
        for (const ButtonStep& step : c.steps) {
            SCOPED_TRACE(index++);
            switch (step.kind) {
                case S::kKey:
                    screen.Tap(step.key);
                    break;
                case S::kHotKey:
                    ASSERT_TRUE(screen.display.console.Type({kAltL}));
                    screen.RunQueued();
                    screen.Tap(step.key);
                    ASSERT_TRUE(screen.display.console.Type({kAltL | kRelease}));
                    screen.RunQueued();
                    screen.Settle();
                    break;
                case S::kMove:
                case S::kDrag: {
                    held = step.kind == S::kDrag ? Platform::kMouseLeft : 0;
                    // The pane pops below the button: (100, 80) and 100 x 50.
                    const int32_t x = step.place == S::kButton  ? 120
                                      : step.place == S::kEntry ? 120
                                                                : 260;
                    const int32_t y = step.place == S::kButton  ? 70
                                      : step.place == S::kEntry ? 90
                                                                : 160;
                    PointerTo(screen, x, y, held);
                    screen.Settle();
                    break;
                }
                case S::kPress:
                    held = Platform::kMouseLeft;
                    screen.SendPacket(held);
                    screen.Settle();
                    break;
                case S::kRelease:
                    held = 0;
                    screen.SendPacket(held);
                    screen.Settle();
                    break;
            }
            EXPECT_EQ(button->isPosted(), step.posted);
            EXPECT_EQ(pane->shown(), step.posted);
            if (step.grabbed >= 0) {
                EXPECT_EQ(button->grabbed(), step.grabbed == 1);
            }
        }
        int entryCommands = 0;
        for (const Received& r : screen.log) {
            if (r.window == target && r.type == SEL_COMMAND && r.id == 150) {
                ++entryCommands;
            }
        }
        EXPECT_EQ(entryCommands, c.entryCommands);
        if (!c.enabled) {
            // Presses that do nothing leave the update flag, so the target can enable it.
            EXPECT_NE(button->flags() & FLAG_UPDATE, 0u);
        }
        FXAccelTable* table = shell->getAccelTable();
        delete pane;
        delete shell;
        delete table;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
