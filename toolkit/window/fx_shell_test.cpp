// Shells: the default size taken at create, the first focus, the focus walk that wraps (and the
// composite's that does not), Return and keypad Enter to the default window, help topics,
// clamping to the root, the owned shells and the recalc that stops at the shell.
#include "toolkit/window/fx_shell.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/window/gr_window.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/core/fx_keys.h"
#include "toolkit/window/testing/key_log_child.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::AppOnScreen;

// A child that takes the focus, logs what it is sent and handles keys when told.
class Item : public ToolkitTesting::KeyLogChild {
    FXDECLARE(Item)
public:
    Item() = default;
    Item(FXWindow* parent, std::vector<std::string>* log, const char* name, int32_t x = 0,
         int32_t y = 0)
        : KeyLogChild(parent, log, name, x, y) {
        setFlags(FLAG_SHOWN);
    }
    bool canFocus() const override { return focusable; }
    int32_t onFocusSelf(FXObject*, FXSelector, void*) {
        log->push_back(name + " focus");
        setFocus();
        return 1;
    }
    int32_t onCommand(FXObject*, FXSelector selector, void*) {
        log->push_back(name + " command " + std::to_string(FXSELID(selector)));
        return 0;
    }

    bool focusable = true;
};

const FXMapEntry ItemMap[] = {
    FXMAPFUNC(SEL_FOCUS_SELF, 0, Item::onFocusSelf),
    FXMAPFUNC(SEL_COMMAND, 30, Item::onCommand),
};
FXIMPLEMENT(Item, ToolkitTesting::KeyLogChild, ItemMap, ARRAYNUMBER(ItemMap))

int32_t Key(FXWindow* window, uint32_t type, uint32_t code) {
    FXEvent event;
    event.type = type;
    event.code = code;
    return window->handle(nullptr, FXSEL(type, 0), &event);
}

// A size of 1 or less becomes the default one (the children's extent here); the other
// dimension is kept.
TEST(FXShell, CreatedAtOneByOneTakesItsDefaultSize) {
    const struct {
        int32_t w, h;
        int32_t wantW, wantH;
    } cases[] = {
        {1, 1, 45, 37}, {0, 1, 45, 37}, {1, 60, 45, 60}, {80, 0, 80, 37}, {80, 60, 80, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        AppOnScreen screen(ToolkitTesting::SceneScreen());
        std::vector<std::string> log;
        auto* shell = new FXShell(&screen.app, 0, 10, 10, c.w, c.h);
        new Item(shell, &log, "a", 35, 2);
        new Item(shell, &log, "b", 5, 27);
        shell->create();
        EXPECT_EQ(shell->getWidth(), c.wantW);
        EXPECT_EQ(shell->getHeight(), c.wantH);
        // The first child that can take the focus got it.
        EXPECT_EQ(log, std::vector<std::string>{"a focus"});
        delete shell;
    }
}

TEST(FXShell, FirstFocusGoesToTheInitialWindow) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    std::vector<std::string> log;
    auto* shell = new FXShell(&screen.app, 0, 0, 0, 100, 100);
    auto* a = new Item(shell, &log, "a");
    a->focusable = false;
    new Item(shell, &log, "b");
    auto* c = new Item(shell, &log, "c");
    c->setInitial(true);
    shell->create();
    EXPECT_EQ(log, std::vector<std::string>{"c focus"});
    EXPECT_EQ(shell->getFocusChild(), c);
    delete shell;
}

// Tab past the last child starts again at the first in a shell; a plain composite stops.
TEST(FXShell, FocusWalkWrapsInAShellNotInAComposite) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    const struct {
        const char* name;
        bool shell;
        uint32_t type;
        std::vector<int32_t> answers;
        std::vector<std::string> order;
    } cases[] = {
        {"shell forward", true, SEL_FOCUS_NEXT, {1, 1, 1, 1}, {"a", "c", "a", "c"}},
        {"shell backward", true, SEL_FOCUS_PREVIOUS, {1, 1, 1, 1}, {"c", "a", "c", "a"}},
        {"composite forward", false, SEL_FOCUS_NEXT, {1, 1, 0, 0}, {"a", "c", "c", "c"}},
        {"composite backward", false, SEL_FOCUS_PREVIOUS, {1, 1, 0, 0}, {"c", "a", "a", "a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        FXComposite* box = c.shell ? new FXShell(&screen.app, 0, 0, 0, 100, 100)
                                   : new FXComposite(screen.root, 0, 0, 0, 100, 100);
        box->setFlags(FLAG_SHOWN);
        Item* items[] = {new Item(box, &log, "a"), new Item(box, &log, "b"),
                         new Item(box, &log, "c")};
        items[1]->disable();
        for (size_t i = 0; i < c.answers.size(); ++i) {
            EXPECT_EQ(box->handle(nullptr, FXSEL(c.type, 0), nullptr), c.answers[i]);
            ASSERT_NE(box->getFocusChild(), nullptr);
            EXPECT_EQ(static_cast<Item*>(box->getFocusChild())->name, c.order[i]) << i;
        }
        delete box;
    }
}

TEST(FXShell, NoChildTakesTheFocus) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    std::vector<std::string> log;
    auto* shell = new FXShell(&screen.app, 0, 0, 0, 100, 100);
    shell->setFlags(FLAG_SHOWN);
    new Item(shell, &log, "a");
    shell->getFirst()->disable();
    EXPECT_EQ(shell->handle(nullptr, FXSEL(SEL_FOCUS_NEXT, 0), nullptr), 0);
    EXPECT_EQ(shell->handle(nullptr, FXSEL(SEL_FOCUS_PREVIOUS, 0), nullptr), 0);
    delete shell;
}

// Return and keypad Enter that nobody took reach the default window, on press and release.
TEST(FXShell, ReturnAndKeypadEnterReachTheDefaultWindow) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    const struct {
        uint32_t type;
        uint32_t code;
    } cases[] = {
        {SEL_KEY_PRESS, KEY_Return},
        {SEL_KEY_PRESS, KEY_KP_Enter},
        {SEL_KEY_RELEASE, KEY_Return},
        {SEL_KEY_RELEASE, KEY_KP_Enter},
    };
    std::vector<std::string> log;
    auto* shell = new FXShell(&screen.app, 0, 0, 0, 100, 100);
    shell->setFlags(FLAG_SHOWN);
    auto* d = new Item(shell, &log, "d");
    d->setDefault(DEFAULT_ON);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        log.clear();
        Key(shell, c.type, c.code);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), std::string("d ") +
                                  (c.type == SEL_KEY_PRESS ? "press " : "release ") +
                                  std::to_string(c.code));
    }
    // Another key the shell does not route is not the default window's.
    log.clear();
    EXPECT_EQ(Key(shell, SEL_KEY_PRESS, 'x'), 0);
    EXPECT_TRUE(log.empty());
    delete shell;
}

TEST(FXShell, HelpTopicsFromTheTable) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    std::vector<std::string> log;
    auto* shell = new FXShell(&screen.app, 0, 0, 0, 100, 100);
    auto* a = new Item(shell, &log, "a");
    auto* b = new Item(shell, &log, "b");
    shell->addHelpTopic(7, a, 700);
    shell->changeHelpTopic(7, 701);
    shell->changeHelpTopic(8, 800);  // no such key: nothing changes
    EXPECT_EQ(shell->getHelpTopic(a), 701u);
    // A window without a topic is asked its tip and has none.
    EXPECT_EQ(shell->getHelpTopic(b), 0u);
    EXPECT_EQ(log, std::vector<std::string>{"b command 30"});
    // A child asks up its parents.
    EXPECT_EQ(a->handle(nullptr, FXSEL(SEL_COMMAND, 33), nullptr), 701);
    shell->setHelpTopic(42);
    EXPECT_EQ(shell->handle(nullptr, FXSEL(SEL_COMMAND, ID_GET_SHELL_TOPIC), nullptr), 42);
    delete shell;
}

// The help texts live under the same keys as the topics: a text replaced by its key, a window
// without one answering empty, and a topic set under the key kept beside the text.
TEST(FXShell, HelpTextsByKey) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    std::vector<std::string> log;
    auto* shell = new FXShell(&screen.app, 0, 0, 0, 100, 100);
    auto* a = new Item(shell, &log, "a");
    auto* b = new Item(shell, &log, "b");
    shell->addHelpEntry(2, a, FXString(u"Goes on."));
    EXPECT_EQ(shell->getHelpText(a), FXString(u"Goes on."));
    shell->setHelpEntry(2, FXString(u"Finishes."));
    shell->setHelpEntry(3, FXString(u"Nobody."));  // no such key: nothing changes
    EXPECT_EQ(shell->getHelpText(a), FXString(u"Finishes."));
    EXPECT_TRUE(shell->getHelpText(b).empty());
    shell->changeHelpTopic(2, 200);
    EXPECT_EQ(shell->getHelpTopic(a), 200u);
    EXPECT_EQ(shell->getHelpText(a), FXString(u"Finishes."));
    delete shell;
}

TEST(FXShell, ClampToRoot) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());  // 320 x 200
    auto* shell = new FXShell(&screen.app, 0, 0, 0, 10, 10);
    const struct {
        int32_t x, y, w, h;
        int32_t wantX, wantY, wantW, wantH;
    } cases[] = {
        {10, 20, 100, 50, 10, 20, 100, 50},      // inside
        {-5, -7, 100, 50, 0, 0, 100, 50},        // off the top-left corner
        {250, 180, 100, 50, 220, 150, 100, 50},  // off the bottom-right corner
        {40, 30, 500, 300, 0, 0, 320, 200},      // larger than the screen
        {319, 199, 1, 1, 319, 199, 1, 1},        // the last pixel
    };
    for (const auto& c : cases) {
        int32_t x = c.x, y = c.y, w = c.w, h = c.h;
        shell->clampToRoot(x, y, w, h);
        EXPECT_EQ(x, c.wantX);
        EXPECT_EQ(y, c.wantY);
        EXPECT_EQ(w, c.wantW);
        EXPECT_EQ(h, c.wantH);
    }
    delete shell;
}

// Hidden with the owner, only those hidden so come back; shells of other owners are left alone.
TEST(FXShell, OwnedShellsHideAndShowWithTheirOwner) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    auto* owner = new FXShell(&screen.app, 0, 0, 0, 100, 100);
    auto* shown = new FXShell(owner, 0, 0, 0, 10, 10);
    auto* hidden = new FXShell(owner, 0, 0, 0, 10, 10);
    auto* stranger = new FXShell(&screen.app, 0, 0, 0, 10, 10);
    for (FXWindow* w : {static_cast<FXWindow*>(owner), static_cast<FXWindow*>(shown),
                        static_cast<FXWindow*>(hidden), static_cast<FXWindow*>(stranger)}) {
        w->create();
    }
    shown->show();
    stranger->show();
    owner->handle(owner, FXSEL(SEL_COMMAND, ID_OWNED_SHELLS), reinterpret_cast<void*>(OWNED_HIDE));
    EXPECT_FALSE(shown->shown());
    EXPECT_NE(shown->flags() & FLAG_OWNER_HIDDEN, 0u);
    EXPECT_EQ(hidden->flags() & FLAG_OWNER_HIDDEN, 0u);
    EXPECT_TRUE(stranger->shown());
    owner->handle(owner, FXSEL(SEL_COMMAND, ID_OWNED_SHELLS), reinterpret_cast<void*>(OWNED_SHOW));
    EXPECT_TRUE(shown->shown());
    EXPECT_EQ(shown->flags() & FLAG_OWNER_HIDDEN, 0u);
    EXPECT_FALSE(hidden->shown());
    // Raising them keeps the owner below its own shells.
    owner->handle(owner, FXSEL(SEL_COMMAND, ID_OWNED_SHELLS), reinterpret_cast<void*>(OWNED_RAISE));
    EXPECT_EQ(owner->surface()->parent->firstChild, hidden->surface());
    delete stranger;
    delete hidden;
    delete shown;
    delete owner;
}

// A shell's recalc starts the update pass at the shell and marks nothing above it.
TEST(FXShell, RecalcStopsAtTheShell) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    auto* shell = new FXShell(&screen.app, 0, 0, 0, 100, 100);
    auto* inner = new FXComposite(shell, 0, 0, 0, 10, 10);
    screen.root->layout();
    shell->layout();
    ASSERT_EQ(screen.root->flags() & FLAG_DIRTY, 0u);
    inner->recalc();
    EXPECT_NE(shell->flags() & FLAG_DIRTY, 0u);
    EXPECT_EQ(screen.root->flags() & FLAG_DIRTY, 0u);
    delete shell;
}

// The shell takes its position and size from what the graphics layer reports of its surface.
TEST(FXShell, ConfigureEventsMoveAndSizeTheShell) {
    AppOnScreen screen(ToolkitTesting::SceneScreen());
    std::vector<std::string> log;
    auto* shell = new FXShell(&screen.app, 0, 10, 10, 100, 60);
    shell->create();
    screen.Settle();
    GrMoveWindow(shell->surface(), 40, 30);
    screen.Settle();
    EXPECT_EQ(shell->getX(), 40);
    EXPECT_EQ(shell->getY(), 30);
    EXPECT_EQ(shell->getWidth(), 100);
    GrRegion shape;
    shape.setRect(GrRect{0, 0, 120, 70});
    GrSetWindowShape(shell->surface(), shape);
    screen.Settle();
    EXPECT_EQ(shell->getWidth(), 120);
    EXPECT_EQ(shell->getHeight(), 70);
    delete shell;
}

}  // namespace CORVALEN_UNIT
}  // namespace
