// Tab books driven through the scripted mouse and the recorded console: a press on a tab, the
// arrows, Tab and Shift+Tab between the tabs and across into the pages and back, Space on a
// focused tab and a tab's hot key; with tabs on top and sideways on the left.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/app/fx_accel_table.h"
#include "toolkit/app/fx_app_core.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/app/testing/console_keys.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/widgets/fx_tab_book.h"
#include "toolkit/window/fx_shell.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::AppOnScreen;

// Medium-raw key codes of the console.
using namespace ToolkitTesting::ConsoleKeys;

// The indices a target was told by commands.
class Target : public FXObject {
public:
    int32_t onDefault(FXObject*, FXSelector selector, void* argument) override {
        if (FXSELTYPE(selector) == SEL_COMMAND && FXSELID(selector) == 12) {
            told.push_back(static_cast<int32_t>(reinterpret_cast<intptr_t>(argument)));
        }
        return 0;
    }
    std::vector<int32_t> told;
};

// A book of three tabs ("&One", "&Two", "T&hree") with a tab frame holding a button on each
// page, in a shell with an accelerator table over the whole screen.
struct BookScene {
    BookScene(AppOnScreen& screen, uint32_t style) : screen(screen) {
        shell = new FXShell(&screen.app, 0, 0, 0, 320, 200);
        shell->setAccelTable(new FXAccelTable);
        book = new FXTabBook(shell, &target, 12, style);
        const char16_t* names[3] = {u"&One", u"&Two", u"T&hree"};
        const char16_t* buttons[3] = {u"A", u"B", u"C"};
        for (int i = 0; i < 3; ++i) {
            tabs[i] = new FXTabItem(book, names[i], nullptr,
                                    (style & TABBOOK_SIDEWAYS) != 0 ? TAB_LEFT | ICON_BEFORE_TEXT
                                                                    : TAB_TOP | ICON_BEFORE_TEXT);
            auto* frame = new FXTabFrame(book);
            pages[i] = new FXButton(frame, buttons[i], nullptr, nullptr, 0, FRAME_RAISED);
        }
        shell->create();
        shell->show();
        book->show();
        book->position(10, 10, 300, 150);
        screen.app.core()->setFocusWindow(shell);
        screen.Settle();
    }
    ~BookScene() {
        FXAccelTable* table = shell->getAccelTable();
        delete shell;
        delete table;
    }
    void Click(int i) {
        FXTabItem* tab = tabs[i];
        screen.PointerTo(10 + tab->getX() + tab->getWidth() / 2,
                         10 + tab->getY() + tab->getHeight() / 2);
        screen.SendPacket(Platform::kMouseLeft);
        screen.SendPacket(0);
        screen.clock.Advance(1000);
        screen.Settle();
    }
    // Where the book's focus chain leads: "tab k", "page k" (the button on it) or "other".
    std::string Focused() const {
        const FXWindow* child = book->getFocusChild();
        for (int i = 0; i < 3; ++i) {
            if (child == tabs[i]) {
                return "tab " + std::to_string(i);
            }
            if (child == pages[i]->getParent() && child->getFocusChild() == pages[i]) {
                return "page " + std::to_string(i);
            }
        }
        return "other";
    }

    AppOnScreen& screen;
    Target target;
    FXShell* shell = nullptr;
    FXTabBook* book = nullptr;
    FXTabItem* tabs[3] = {};
    FXButton* pages[3] = {};
};

struct Step {
    const char* name;
    uint8_t key;  // 0: a click on tab `click`
    uint8_t modifier;
    int click;
    int32_t current;
    const char* focused;
};

void RunSteps(AppOnScreen& screen, BookScene& s, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const size_t before = s.target.told.size();
        if (step.key == 0) {
            s.Click(step.click);
        } else {
            screen.Tap(step.key, step.modifier);
        }
        EXPECT_EQ(s.book->getCurrent(), step.current);
        EXPECT_EQ(s.Focused(), step.focused);
        // A change of the current tab is told once, with its index.
        if (s.target.told.size() > before) {
            EXPECT_EQ(s.target.told.size(), before + 1);
            EXPECT_EQ(s.target.told.back(), step.current);
        }
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(s.pages[i]->getParent()->shown(), i == step.current) << "page " << i;
        }
    }
}

TEST(FXTabBookInput, TabsOnTop) {
    AppOnScreen screen(ToolkitTesting::SceneScreen(32));
    if (!screen.display.console.ready()) {
        GTEST_SKIP() << "no pseudo-terminal for the console";
    }
    BookScene s(screen, TABBOOK_TOPTABS);
    RunSteps(screen, s,
             {
                 {"a press on the third tab", 0, 0, 2, 2, "tab 2"},
                 {"Left: the previous tab", kLeft, 0, 0, 1, "tab 1"},
                 {"Shift+Tab: the previous tab", kTab, kShiftL, 0, 0, "tab 0"},
                 {"Tab: the next tab", kTab, 0, 0, 1, "tab 1"},
                 {"Right: the next tab", kRight, 0, 0, 2, "tab 2"},
                 {"Up from a tab on top: nothing", kUp, 0, 0, 2, "tab 2"},
                 {"Down: into the page", kDown, 0, 0, 2, "page 2"},
                 {"Up: back to its tab", kUp, 0, 0, 2, "tab 2"},
                 {"Down, then Shift+Tab from the page: the tab before", kDown, 0, 0, 2, "page 2"},
                 {"Shift+Tab", kTab, kShiftL, 0, 1, "tab 1"},
             });
    // Space on a focused tab that is not current opens it; the hot key opens and focuses.
    s.tabs[0]->setFocus();
    screen.Settle();
    EXPECT_EQ(s.book->getCurrent(), 1);
    RunSteps(screen, s,
             {
                 {"Space", kSpace, 0, 0, 0, "tab 0"},
                 {"Alt+H: the third tab's hot key", kH, kAltL, 0, 2, "tab 2"},
             });
    EXPECT_EQ(s.target.told, (std::vector<int32_t>{2, 1, 0, 1, 2, 1, 0, 2}));
}

TEST(FXTabBookInput, TabsOnTheLeft) {
    AppOnScreen screen(ToolkitTesting::SceneScreen(32));
    if (!screen.display.console.ready()) {
        GTEST_SKIP() << "no pseudo-terminal for the console";
    }
    BookScene s(screen, TABBOOK_LEFTTABS);
    RunSteps(screen, s,
             {
                 {"a press on the second tab", 0, 0, 1, 1, "tab 1"},
                 {"Down: the next tab", kDown, 0, 0, 2, "tab 2"},
                 {"Up: the previous tab", kUp, 0, 0, 1, "tab 1"},
                 {"Left from a tab on the left: nothing", kLeft, 0, 0, 1, "tab 1"},
                 {"Right: into the page", kRight, 0, 0, 1, "page 1"},
                 {"Left: back to its tab", kLeft, 0, 0, 1, "tab 1"},
                 {"Tab", kTab, 0, 0, 2, "tab 2"},
             });
}

// A disabled tab takes no press, no Space and no hot key.
TEST(FXTabBookInput, DisabledTabsStayClosed) {
    AppOnScreen screen(ToolkitTesting::SceneScreen(32));
    if (!screen.display.console.ready()) {
        GTEST_SKIP() << "no pseudo-terminal for the console";
    }
    BookScene s(screen, TABBOOK_TOPTABS);
    s.tabs[2]->disable();
    s.Click(2);
    EXPECT_EQ(s.book->getCurrent(), 0);
    screen.Tap(kH, kAltL);
    EXPECT_EQ(s.book->getCurrent(), 0);
    EXPECT_TRUE(s.target.told.empty());
}

}  // namespace CORVALEN_UNIT
}  // namespace
