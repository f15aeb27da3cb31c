// Composite windows: key routing (focused child, default window, keeps-Return, keypad Enter),
// focus walks over enabled and disabled children, the window under a point, shown state passed
// down, default sizes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/app/fx_event.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/app/testing/console_keys.h"
#include "toolkit/core/fx_keys.h"
#include "toolkit/window/fx_composite.h"
#include "toolkit/window/testing/key_log_child.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::AppOnScreen;

// A child that takes the focus when asked and logs the keys it gets; it handles them when told.
class Focusable : public ToolkitTesting::KeyLogChild {
    FXDECLARE(Focusable)
public:
    Focusable() = default;
    Focusable(FXWindow* parent, std::vector<std::string>* log, const char* name)
        : KeyLogChild(parent, log, name) {}
    bool canFocus() const override { return true; }
    int32_t onFocusSelf(FXObject*, FXSelector, void*) {
        setFocus();
        return 1;
    }
};

const FXMapEntry FocusableMap[] = {
    FXMAPFUNC(SEL_FOCUS_SELF, 0, Focusable::onFocusSelf),
};
FXIMPLEMENT(Focusable, ToolkitTesting::KeyLogChild, FocusableMap, ARRAYNUMBER(FocusableMap))

class CompositeTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (FXWindow* w : {static_cast<FXWindow*>(box), static_cast<FXWindow*>(a),
                            static_cast<FXWindow*>(b), static_cast<FXWindow*>(c)}) {
            w->show();
        }
    }
    int32_t Key(uint32_t type, uint32_t code, uint32_t state = 0) {
        FXEvent event;
        event.type = type;
        event.code = code;
        event.state = state;
        return box->handle(nullptr, FXSEL(type, 0), &event);
    }

    AppOnScreen screen{ToolkitTesting::SmallScreen(32)};
    std::vector<std::string> log;
    FXComposite* box = new FXComposite(screen.root, 0, 0, 0, 60, 40);
    Focusable* a = new Focusable(box, &log, "a");
    Focusable* b = new Focusable(box, &log, "b");
    Focusable* c = new Focusable(box, &log, "c");
};

TEST_F(CompositeTest, TabAndShiftTabWalkTheEnabledChildren) {
    EXPECT_EQ(Key(SEL_KEY_PRESS, KEY_Tab), 1);
    EXPECT_EQ(box->getFocusChild(), a);
    b->disable();
    EXPECT_EQ(Key(SEL_KEY_PRESS, KEY_Tab), 1);
    EXPECT_EQ(box->getFocusChild(), c);
    // At the end of the list a plain composite does not wrap.
    EXPECT_EQ(Key(SEL_KEY_PRESS, KEY_Tab), 0);
    EXPECT_EQ(box->getFocusChild(), c);
    EXPECT_EQ(Key(SEL_KEY_PRESS, KEY_Tab, 1), 1);
    EXPECT_EQ(box->getFocusChild(), a);
    b->enable();
    EXPECT_EQ(Key(SEL_KEY_PRESS, KEY_Tab), 1);
    EXPECT_EQ(box->getFocusChild(), b);
    // Home becomes a message the composite does not handle itself.
    EXPECT_EQ(Key(SEL_KEY_PRESS, KEY_Home), 0);
    // The focused child was offered every key first.
    EXPECT_EQ(log.size(), 5u);
}

TEST_F(CompositeTest, ReturnGoesToTheDefaultWindowUnlessTheFocusKeepsIt) {
    box->setFlags(FLAG_SHELL);
    c->setDefault(DEFAULT_ON);
    c->handles = true;
    a->handles = true;
    a->setFocus();
    EXPECT_EQ(Key(SEL_KEY_PRESS, KEY_Return), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"a press 65293", "c press 65293"}));
    log.clear();
    a->setFlags(FLAG_KEEPS_RETURN);
    EXPECT_EQ(Key(SEL_KEY_PRESS, KEY_Return), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"a press 65293"}));
    log.clear();
    // Without a focus child that takes it, the default window gets Return itself.
    a->clearFlags(FLAG_KEEPS_RETURN);
    a->handles = false;
    EXPECT_EQ(Key(SEL_KEY_PRESS, KEY_Return), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"a press 65293", "c press 65293"}));
}

TEST_F(CompositeTest, KeypadEnterReachesTheDefaultWindowOnlyOnRelease) {
    c->setDefault(DEFAULT_ON);
    c->handles = true;
    b->setFocus();
    EXPECT_EQ(Key(SEL_KEY_PRESS, KEY_KP_Enter), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"b press 32653"}));
    log.clear();
    EXPECT_EQ(Key(SEL_KEY_RELEASE, KEY_KP_Enter), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"b release 32653", "c release 32653"}));
}

TEST_F(CompositeTest, WindowUnderAPointIsTheFirstMatchingChild) {
    a->position(0, 0, 30, 30);
    b->position(20, 20, 30, 15);
    c->position(20, 20, 30, 15);
    EXPECT_EQ(box->findWindowAt(25, 25), a);
    EXPECT_EQ(box->findWindowAt(35, 25), b);
    EXPECT_EQ(box->findWindowAt(55, 5), box);
    b->hide();
    EXPECT_EQ(box->findWindowAt(35, 25), c);
}

TEST_F(CompositeTest, ShownStateGoesDownAndSizesComeUp) {
    auto* inner = new FXComposite(box, 0, 5, 6, 20, 10);
    inner->show();
    box->hide();
    // The inner composite hears its parent was hidden.
    EXPECT_FALSE(inner->isComposite());
    box->show();
    EXPECT_TRUE(inner->isComposite());
    inner->hide();
    EXPECT_EQ(inner->handle(box, FXSEL(SEL_COMMAND, ID_PARENT_SHOWN), nullptr), 0);

    a->position(2, 3, 10, 10);
    b->position(30, 1, 4, 12);
    c->position(0, 0, 50, 35);
    c->hide();
    EXPECT_EQ(box->getDefaultWidth(), 34);
    EXPECT_EQ(box->getDefaultHeight(), 13);
    // The widest counts hidden children; the tallest does not.
    c->setLayoutHints(LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT);
    EXPECT_EQ(box->maxChildWidth(), 50);
    EXPECT_EQ(box->maxChildHeight(60), 0);
}

// A 60 x 40 composite with the shell flag on the small screen at 32 bits and focusable
// children of the names, all shown and created; the last is the default window and takes its
// keys.
struct ConsoleShell {
    explicit ConsoleShell(std::initializer_list<const char*> names) {
        shell = new FXComposite(screen.root, 0, 0, 0, 60, 40);
        shell->setFlags(FLAG_SHELL);
        for (const char* name : names) {
            children.push_back(new Focusable(shell, &log, name));
        }
        shell->show();
        for (Focusable* child : children) {
            child->show();
        }
        shell->create();
        children.back()->setDefault(DEFAULT_ON);
        children.back()->handles = true;
    }

    AppOnScreen screen{ToolkitTesting::SmallScreen(32)};
    std::vector<std::string> log;
    FXComposite* shell = nullptr;
    std::vector<Focusable*> children;
};

// The same keys typed on the recorded console: Tab and Shift+Tab walk the focus, Return goes
// to the default window.
TEST(CompositeKeys, FromTheConsole) {
    using namespace ToolkitTesting::ConsoleKeys;
    ConsoleShell scene({"a", "b", "ok"});
    AppOnScreen& screen = scene.screen;
    std::vector<std::string>& log = scene.log;
    FXComposite* shell = scene.shell;
    Focusable* a = scene.children[0];
    Focusable* b = scene.children[1];
    screen.Settle();
    screen.app.core()->setFocusWindow(shell);
    screen.TypeAtOnce({kTab, kTab | 0x80});
    EXPECT_EQ(shell->getFocusChild(), a);
    screen.TypeAtOnce({kTab, kTab | 0x80});
    EXPECT_EQ(shell->getFocusChild(), b);
    screen.TypeAtOnce({kShiftL, kTab, kTab | 0x80, kShiftL | 0x80});
    EXPECT_EQ(shell->getFocusChild(), a);
    log.clear();
    screen.TypeAtOnce({kReturn, kReturn | 0x80});
    EXPECT_EQ(log, (std::vector<std::string>{"a press 65293", "ok press 65293", "a release 65293",
                                             "ok release 65293"}));
}

// The keypad Enter (medium-raw code 96) typed on the recorded console reaches the default
// window only when it is let go; Return stays with a focus child that keeps it.
TEST(CompositeKeys, KeypadEnterAndKeptReturnFromTheConsole) {
    using namespace ToolkitTesting::ConsoleKeys;
    ConsoleShell scene({"a", "ok"});
    AppOnScreen& screen = scene.screen;
    std::vector<std::string>& log = scene.log;
    Focusable* a = scene.children[0];
    a->setFocus();
    screen.Settle();
    screen.app.core()->setFocusWindow(scene.shell);
    screen.TypeAtOnce({kKeypadEnter});
    EXPECT_EQ(log, (std::vector<std::string>{"a press 32653"}));
    log.clear();
    screen.TypeAtOnce({kKeypadEnter | 0x80});
    EXPECT_EQ(log, (std::vector<std::string>{"a release 32653", "ok release 32653"}));
    log.clear();
    a->setFlags(FLAG_KEEPS_RETURN);
    a->handles = true;
    screen.TypeAtOnce({kReturn, kReturn | 0x80});
    EXPECT_EQ(log, (std::vector<std::string>{"a press 65293", "a release 65293"}));
}

}  // namespace CORVALEN_UNIT
}  // namespace
