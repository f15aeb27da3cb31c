// The window core: the tree and its links, sequence numbers, focus chains, default and initial
// windows, layout laziness, settings read back by Python's configparser, the stream form saved
// again byte for byte, the fatal misuses, and what detach and the destructor leave in the
// graphics layer; loaded trees whose links contradict each other fail and leave windows that
// can be deleted one by one.
#include "toolkit/app/fx_window.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/window/gr_window.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "toolkit/app/fx_accel_table.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_cursor.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/fx_window_core.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/settings/fx_registry.h"
#include "toolkit/stream/fx_memory_stream.h"
#include "toolkit/testing/fatal_catcher.h"
#include "toolkit/testing/stream_bytes.h"

namespace {
namespace CORVALEN_UNIT {

using ToolkitTesting::AppOnScreen;
using ToolkitTesting::Saved;

// Collects the types of the messages it is sent.
class TypeLog : public FXObject {
public:
    int32_t onDefault(FXObject*, FXSelector selector, void*) override {
        messages.push_back(FXSELTYPE(selector));
        return 1;
    }
    std::vector<uint32_t> messages;
};

// Logs focus messages (which the window passes to its target) and layouts; can take the focus
// when asked to.
class Probe : public FXWindow {
public:
    Probe(FXWindow* parent, bool focusable = false, int32_t w = 10, int32_t h = 10)
        : FXWindow(parent, 0, 0, 0, w, h), focusable(focusable) {
        setTarget(&log);
    }
    bool canFocus() const override { return focusable; }
    void layout() override {
        ++layouts;
        FXWindow::layout();
    }
    int32_t onDefault(FXObject* sender, FXSelector selector, void* argument) override {
        return log.onDefault(sender, selector, argument);
    }
    bool focusable;
    int layouts = 0;
    TypeLog log;
    std::vector<uint32_t>& messages = log.messages;
};

class Tree : public ::testing::Test {
protected:
    FXApp app;
    FXWindow* root = new FXWindow(&app, app.getDefaultVisual());
    ~Tree() override { delete root; }
};

TEST_F(Tree, ConstructionLinksAndSequenceNumbers) {
    EXPECT_EQ(root->flags(), 0x867u);
    EXPECT_EQ(root->getSequence(), 1);
    EXPECT_EQ(root->getOptions(), 0x33Cu);
    auto* a = new FXWindow(root, 0x1003, 1, 2, 3, 4);
    auto* b = new FXWindow(root, 0);
    auto* c = new FXWindow(root, 0);
    EXPECT_EQ(a->flags(), 0x66u);
    EXPECT_EQ(a->getOwner(), root);
    EXPECT_EQ(a->getVisual(), app.getDefaultVisual());
    EXPECT_EQ(a->getLayoutHints(), 0x003u);
    EXPECT_EQ(a->getBackColor(), app.getBaseColor());
    EXPECT_EQ(a->getPendingRefresh(), 0xFFFFFFFFu);
    EXPECT_EQ((std::vector<int32_t>{a->getSequence(), b->getSequence(), c->getSequence()}),
              (std::vector<int32_t>{1, 2, 3}));
    // Never renumbered: not when a child goes, not when one moves.
    delete b;
    auto* d = new FXWindow(root, 0);
    EXPECT_EQ(d->getSequence(), 4);
    c->linkAfter(nullptr);
    EXPECT_EQ(root->getFirst(), c);
    EXPECT_EQ(c->getSequence(), 3);
    // The shell form hangs under the application's root window.
    app.core()->setRootWindow(root);
    auto* shell = new FXWindow(&app, a, 0, 0, 0, 50, 40);
    EXPECT_EQ(shell->getParent(), root);
    EXPECT_EQ(shell->getOwner(), a);
    EXPECT_EQ(shell->flags(), 0x866u);
    EXPECT_EQ(shell->getSequence(), 5);
    EXPECT_EQ(a->getShell(), root);
    app.core()->setRootWindow(nullptr);
}

TEST_F(Tree, LinkBeforeAndAfter) {
    auto* a = new FXWindow(root, 0);
    auto* b = new FXWindow(root, 0);
    auto* c = new FXWindow(root, 0);
    const auto order = [&] {
        std::vector<FXWindow*> seen;
        for (FXWindow* w = root->getFirst(); w != nullptr; w = w->getNext()) {
            seen.push_back(w);
        }
        std::vector<FXWindow*> back;
        for (FXWindow* w = root->getLast(); w != nullptr; w = w->getPrev()) {
            back.insert(back.begin(), w);
        }
        EXPECT_EQ(seen, back);
        return seen;
    };
    const struct {
        FXWindow* window;
        bool before;
        FXWindow* sibling;
        std::vector<FXWindow*> order;
    } kCases[] = {
        {a, true, nullptr, {b, c, a}},   // before nothing: to the end
        {a, false, nullptr, {a, b, c}},  // after nothing: to the front
        {c, true, a, {c, a, b}},        {c, false, b, {a, b, c}},
        {b, false, c, {a, c, b}},       {b, true, b, {a, c, b}},  // itself: nothing
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(&k - kCases);
        root->clearFlags(FLAG_DIRTY);
        k.before ? k.window->linkBefore(k.sibling) : k.window->linkAfter(k.sibling);
        EXPECT_EQ(order(), k.order);
        EXPECT_EQ((root->flags() & FLAG_DIRTY) != 0, k.sibling != k.window);
    }
    EXPECT_EQ(root->indexOfChild(c), 1);
    EXPECT_EQ(root->indexOfChild(nullptr), -1);
    EXPECT_EQ(a->indexOfChild(b), -1);
    EXPECT_EQ(root->childAtIndex(2), b);
    EXPECT_EQ(root->childAtIndex(3), nullptr);
    EXPECT_EQ(root->childAtIndex(-1), nullptr);
    EXPECT_EQ(root->numChildren(), 3);
}

TEST_F(Tree, AncestorsAndChildAt) {
    auto* a = new FXWindow(root, 0, 0, 0, 20, 20);
    auto* a1 = new FXWindow(a, 0, 2, 2, 5, 5);
    auto* b = new FXWindow(root, 0, 10, 10, 20, 20);
    root->resize(40, 40);
    EXPECT_TRUE(a->isAncestorOf(a1));
    EXPECT_TRUE(a->isAncestorOf(a));
    EXPECT_TRUE(a1->isChildOf(root));
    EXPECT_FALSE(a->isChildOf(a));
    EXPECT_EQ(FXWindow::commonAncestor(a1, b), root);
    EXPECT_EQ(FXWindow::commonAncestor(a1, a), a);
    EXPECT_EQ(FXWindow::commonAncestor(nullptr, a1), root);
    EXPECT_EQ(a1->getRoot(), root);
    // Only shown children, the last one first.
    EXPECT_EQ(root->getChildAt(15, 15), nullptr);
    a->setFlags(FLAG_SHOWN);
    b->setFlags(FLAG_SHOWN);
    EXPECT_EQ(root->getChildAt(15, 15), b);
    EXPECT_EQ(root->getChildAt(5, 5), a);
    EXPECT_EQ(root->getChildAt(45, 5), nullptr);
    int16_t x = 1;
    int16_t y = 1;
    a1->mapToAncestor(x, y, root);
    EXPECT_EQ(x, 3);
    a1->mapFromAncestor(x, y, root);
    EXPECT_EQ(x, 1);
}

TEST_F(Tree, FocusChains) {
    auto* a = new Probe(root);
    auto* a1 = new Probe(a);
    auto* a2 = new Probe(a);
    auto* b = new Probe(root);
    root->setFlags(FLAG_FOCUSED);
    a1->setFocus();
    EXPECT_EQ(root->getFocusChild(), a);
    EXPECT_EQ(a->getFocusChild(), a1);
    // The focus-in goes to the window whose parent holds the focus flag: a first, whose
    // handler takes the flag, then a1 inside it.
    EXPECT_EQ(a->messages, std::vector<uint32_t>{SEL_FOCUS_IN});
    EXPECT_NE(a->flags() & FLAG_FOCUSED, 0u);
    EXPECT_EQ(a1->messages, std::vector<uint32_t>{SEL_FOCUS_IN});
    EXPECT_NE(a1->flags() & FLAG_HELP, 0u);
    a->setFlags(FLAG_FOCUSED);
    a2->setFocus();
    EXPECT_EQ(a->getFocusChild(), a2);
    EXPECT_EQ(a2->messages, std::vector<uint32_t>{SEL_FOCUS_IN});
    EXPECT_EQ(a1->messages, (std::vector<uint32_t>{SEL_FOCUS_IN, SEL_FOCUS_OUT}));
    EXPECT_EQ(a1->flags() & FLAG_FOCUSED, 0u);
    EXPECT_EQ(a1->flags() & FLAG_HELP, 0u);
    // Another branch: the whole old chain loses the focus, deepest first.
    a2->setFlags(FLAG_FOCUSED);
    b->setFocus();
    EXPECT_EQ(root->getFocusChild(), b);
    EXPECT_EQ(a->getFocusChild(), nullptr);
    EXPECT_EQ(a2->messages, (std::vector<uint32_t>{SEL_FOCUS_IN, SEL_FOCUS_OUT}));
    EXPECT_EQ(a->messages, (std::vector<uint32_t>{SEL_FOCUS_IN, SEL_FOCUS_OUT}));
    // A child that goes takes itself out of its parent's focus.
    delete b;
    EXPECT_EQ(root->getFocusChild(), nullptr);
}

TEST_F(Tree, FindInitialAndSetInitial) {
    auto* panel = new Probe(root);
    auto* first = new Probe(panel, true);
    auto* second = new Probe(panel, true);
    auto* other = new Probe(root);
    auto* deep = new Probe(other, true);
    // The first focusable window in child order, deepest first.
    EXPECT_EQ(root->findInitial(), first);
    EXPECT_EQ(other->findInitial(), deep);
    EXPECT_EQ((new Probe(root))->findInitial(), nullptr);
    // The initial window wins wherever it is; only one at a time in a shell.
    deep->setInitial(true);
    EXPECT_EQ(root->findInitial(), deep);
    second->setInitial(true);
    EXPECT_TRUE(second->isInitial());
    EXPECT_FALSE(deep->isInitial());
    EXPECT_EQ(root->findInitial(), second);
    second->setInitial(false);
    EXPECT_EQ(root->findInitial(), first);
}

TEST_F(Tree, SetDefaultModes) {
    auto* ok = new FXWindow(root, 0);
    auto* cancel = new FXWindow(root, 0);
    ok->setDefault(DEFAULT_ON);
    EXPECT_EQ(root->findDefault(), ok);
    cancel->setDefault(DEFAULT_ON);
    EXPECT_FALSE(ok->isDefault());
    EXPECT_TRUE(cancel->isDefault());
    // Repaint only: no flag changes.
    ok->setDefault(DEFAULT_REPAINT);
    EXPECT_FALSE(ok->isDefault());
    EXPECT_TRUE(cancel->isDefault());
    cancel->setDefault(DEFAULT_OFF);
    EXPECT_EQ(root->findDefault(), nullptr);
}

TEST_F(Tree, ResizeMoveAndPositionAreLazy) {
    auto* w = new Probe(root, false, 10, 10);
    const struct {
        const char* name;
        bool dirty;
        std::function<void()> call;
        int layouts;
    } kCases[] = {
        {"clean, same size", false, [&] { w->resize(10, 10); }, 0},
        {"dirty, same size", true, [&] { w->resize(10, 10); }, 1},
        {"clean, new size", false, [&] { w->resize(12, 10); }, 1},
        {"too small to lay out", true, [&] { w->resize(1, 10); }, 0},
        {"clean, same place", false, [&] { w->move(0, 0); }, 0},
        {"dirty, moved", true, [&] { w->move(3, 4); }, 0},  // no surface, nothing to lay out
        {"clean, same rectangle", false, [&] { w->position(3, 4, 1, 10); }, 0},
        {"windowless, new size", false,
         [&] {
             w->setFlags(FLAG_WINDOWLESS);
             w->position(3, 4, 8, 8);
         },
         1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        c.dirty ? w->setFlags(FLAG_DIRTY) : w->clearFlags(FLAG_DIRTY);
        w->layouts = 0;
        c.call();
        EXPECT_EQ(w->layouts, c.layouts);
    }
    w->resize(-4, -1);
    EXPECT_EQ(w->getWidth(), 0);
    EXPECT_EQ(w->getHeight(), 0);
    w->setLayoutHints(0xFFFFFFFF);
    EXPECT_EQ(w->getOptions(), 0xFBFu);
}

TEST_F(Tree, DrawableAndVisualEdgeCases) {
    FXImage image(&app, std::make_unique<GrImage>(4, 4, kGrImageAlpha), 0);
    image.resize(0, -5);
    EXPECT_EQ(image.getWidth(), 1);
    EXPECT_EQ(image.getHeight(), 1);
    FXVisual visual(&app, 0, 0);
    EXPECT_EQ(visual.getDepthHint(), 1u);
    EXPECT_EQ(visual.getMaxColors(), 1000000u);
    visual.setMaxColors(1);
    EXPECT_EQ(visual.getMaxColors(), 2u);
}

TEST_F(Tree, HotKeysGoToTheNearestTable) {
    FXAccelTable table;
    auto* panel = new FXWindow(root, 0);
    auto* button = new FXWindow(panel, 0);
    button->addHotKey(fxmakehotkey(KEY_ALT_MASK, 's'));  // no table anywhere: nothing
    EXPECT_FALSE(table.hasAccel(fxmakehotkey(KEY_ALT_MASK, 's')));
    root->setAccelTable(&table);
    button->addHotKey(fxmakehotkey(KEY_ALT_MASK, 's'));
    EXPECT_EQ(table.targetOfAccel(fxmakehotkey(KEY_ALT_MASK, 's')), button);
    button->removeHotKey(fxmakehotkey(KEY_ALT_MASK, 's'));
    EXPECT_FALSE(table.hasAccel(fxmakehotkey(KEY_ALT_MASK, 's')));
    root->setAccelTable(nullptr);
}

// Counts update messages; answers 1.
class Target : public FXObject {
public:
    int32_t onDefault(FXObject*, FXSelector selector, void* argument) override {
        selectors.push_back(selector);
        arguments.push_back(argument);
        return 1;
    }
    std::vector<FXSelector> selectors;
    std::vector<void*> arguments;
};

TEST_F(Tree, UpdateStep) {
    auto* w = new Probe(root, false, 10, 10);
    Target target;
    w->setTarget(&target);
    w->setSelector(0x10007);
    int data = 0;
    w->setUserData(&data);
    w->setFlags(FLAG_DIRTY);
    w->layouts = 0;
    EXPECT_EQ(w->onUpdate(nullptr, FXSEL(SEL_UPDATE, 0), nullptr), 1);
    EXPECT_EQ(w->layouts, 1);
    EXPECT_EQ(target.selectors, std::vector<FXSelector>{FXSEL(SEL_UPDATE, 7)});
    EXPECT_EQ(target.arguments, std::vector<void*>{&data});
    w->clearFlags(FLAG_UPDATE);
    EXPECT_EQ(w->onUpdate(nullptr, FXSEL(SEL_UPDATE, 0), nullptr), 1);
    EXPECT_EQ(target.selectors.size(), 1u);
    // Self-updating: the pending mask is handed to sendUpdate (with the flag off meanwhile, so
    // the plain window's sendUpdate asks nothing) and cleared; the target is not asked.
    w->setFlags(FLAG_UPDATE | FLAG_SHOWN);
    w->enableSelfUpdate();
    EXPECT_EQ(w->onUpdate(nullptr, FXSEL(SEL_UPDATE, 0), nullptr), 1);
    EXPECT_EQ(target.selectors.size(), 1u);
    EXPECT_EQ(w->getPendingRefresh(), 0u);
    EXPECT_NE(w->flags() & FLAG_SELF_UPDATE, 0u);
    w->sendUpdate(0x4);
    EXPECT_EQ(target.selectors.size(), 2u);
    w->setTarget(nullptr);
    w->clearFlags(FLAG_SELF_UPDATE);
    EXPECT_EQ(w->onUpdate(nullptr, FXSEL(SEL_UPDATE, 0), nullptr), 0);
}

TEST_F(Tree, ADeletedTargetIsFatal) {
    ToolkitTesting::ScopedFatalCatcher catcher;
    auto* w = new FXWindow(root, 0);
    auto* target = new Target;
    w->setTarget(target);
    delete target;
    char expected[160];
    std::snprintf(expected, sizeof expected,
                  "FXWindow::onUpdate: %p references a deleted target object at %p.\n",
                  static_cast<void*>(w), static_cast<void*>(target));
    EXPECT_EQ(
        ToolkitTesting::FatalMessage([&] { w->handle(nullptr, FXSEL(SEL_UPDATE, 0), nullptr); }),
        expected);
    w->setTarget(nullptr);
}

// A tree saved, loaded and saved again gives the same bytes; the loaded back colours are owned
// copies, readable after the originals are gone.
TEST_F(Tree, SaveLoadSaveGivesEqualBytes) {
    auto* panel = new FXWindow(root, 0x23, 4, 5, 60, 40);
    auto* left = new FXWindow(panel, 0x400, 1, 2, 3, 4);
    auto* right = new FXWindow(panel, 0, 7, 8, 9, 10);
    right->setBackColor(0xFF123456);
    right->setSelector(99);
    left->setFocus();
    const auto saved = [&](FXWindow* top) { return Saved(top, &app); };
    const std::string first = saved(panel);
    FXObject* loaded = ToolkitTesting::LoadedObject(first, &app);
    ASSERT_NE(loaded, nullptr);
    auto* copy = static_cast<FXWindow*>(loaded);
    EXPECT_EQ(saved(copy), first);
    delete panel;
    ASSERT_EQ(copy->numChildren(), 2);
    FXWindow* copied = copy->getLast();
    EXPECT_EQ(copied->getBackColor(), 0xFF123456u);
    EXPECT_TRUE(copied->backColorRef().owned());
    EXPECT_EQ(copied->getSelector(), 99u);
    EXPECT_EQ(copied->getX(), 7);
    EXPECT_EQ(copied->getSequence(), 2);
    EXPECT_EQ(copy->getFocusChild(), copy->getFirst());
    EXPECT_EQ(copy->getApp(), &app);
    // The links took the whole tree along: the copy hangs under a copy of the root.
    FXWindow* copiedRoot = copy->getParent();
    ASSERT_NE(copiedRoot, nullptr);
    EXPECT_NE(copiedRoot, root);
    EXPECT_EQ(copiedRoot->getParent(), nullptr);
    EXPECT_EQ(copiedRoot->getSequence(), 1);
    EXPECT_EQ(copiedRoot->getFirst(), copy);
    delete copiedRoot;
}

// The stream form of a window made by the default constructor's load: no application, a 1x1
// size, the seven links as whole references (null, a back reference or a nested record), no
// cursors, accelerator table or target, zero values and sequence 1.
struct Links {
    std::string parent = ToolkitTesting::Word(0);
    std::string owner = ToolkitTesting::Word(0);
    std::string first = ToolkitTesting::Word(0);
    std::string last = ToolkitTesting::Word(0);
    std::string next = ToolkitTesting::Word(0);
    std::string prev = ToolkitTesting::Word(0);
    std::string focus = ToolkitTesting::Word(0);
};

std::string Record(const Links& links) {
    using ToolkitTesting::Word;
    std::string bytes = ToolkitTesting::ClassHeader("FXWindow") + Word(0) + Word(1) + Word(1);
    bytes += links.parent + links.owner + links.first + links.last + links.next + links.prev +
             links.focus;
    for (int zero = 0; zero < 9; ++zero) {  // cursors, table, target, message, x, y, colour
        bytes += Word(0);
    }
    return bytes + Word(0) + Word(1);  // options, sequence
}

std::string Back(uint32_t tag) {
    return ToolkitTesting::Word(0x80000000u | tag);
}

// Loads references until the stream fails or ends; answers every object the load made.
std::vector<FXObject*> LoadEvery(const std::string& bytes, FXStreamStatus& status) {
    ToolkitTesting::LoadStream load(bytes);
    while (load->status() == FXStreamOK && load->position() < bytes.size()) {
        FXObject* object = nullptr;
        load->loadObject(object);
    }
    status = load->status();
    return FXStreamTestAccess::madeObjects(*load);
}

// Streams whose window links contradict each other (numbers are tags in load order): the load
// fails, every loaded window is left without links, and deleting each one is clean under ASan.
TEST(WindowLoad, ContradictoryLinksFailAndLeaveLoneWindows) {
    // A root 0 with the children 1 and 2: cut inside the links of 2, it leaves links unread.
    const std::string sound = Record(
        {.first = Record({.parent = Back(0), .next = Record({.parent = Back(0), .prev = Back(1)})}),
         .last = Back(2)});
    const struct {
        const char* what;
        std::string stream;
        FXStreamStatus status;
    } kCases[] = {
        {"its own parent", Record({.parent = Back(0), .first = Back(0), .last = Back(0)}),
         FXStreamFormat},
        {"parent cycle",
         Record({.parent = Record({.parent = Back(0), .first = Back(0), .last = Back(0)}),
                 .first = Back(1),
                 .last = Back(1)}),
         FXStreamFormat},
        {"next without the mirrored prev",
         Record({.first = Record({.parent = Back(0), .next = Record({.parent = Back(0)})}),
                 .last = Back(2)}),
         FXStreamFormat},
        {"child in two chains",
         Record(
             {.first = Record(
                  {.parent = Back(0),
                   .first = Record({.parent = Back(1)}),
                   .last = Back(2),
                   .next = Record(
                       {.parent = Back(0), .first = Back(2), .last = Back(2), .prev = Back(1)})}),
              .last = Back(3)}),
         FXStreamFormat},
        {"chain not ending at last", Record({.first = Record({.parent = Back(0)})}),
         FXStreamFormat},
        {"child missing from its parent's chain", Record({.owner = Record({.parent = Back(0)})}),
         FXStreamFormat},
        {"focus on no child", Record({.focus = Record({})}), FXStreamFormat},
        {"siblings without a parent", Record({.next = Record({.prev = Back(0)})}), FXStreamFormat},
        {"owner cycle", Record({.owner = Record({.owner = Back(0)})}), FXStreamFormat},
        {"parent in an earlier graph", Record({}) + Record({.parent = Back(0)}), FXStreamFormat},
        {"stream cut inside the tree", sound.substr(0, sound.size() - 100), FXStreamEnd},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.what);
        FXStreamStatus status = FXStreamOK;
        const std::vector<FXObject*> made = LoadEvery(k.stream, status);
        EXPECT_EQ(status, k.status);
        EXPECT_GE(made.size(), 1u);
        for (FXObject* object : made) {
            auto* window = dynamic_cast<FXWindow*>(object);
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(window->getParent(), nullptr);
            EXPECT_EQ(window->getOwner(), nullptr);
            EXPECT_EQ(window->getFirst(), nullptr);
            EXPECT_EQ(window->getLast(), nullptr);
            EXPECT_EQ(window->getNext(), nullptr);
            EXPECT_EQ(window->getPrev(), nullptr);
            EXPECT_EQ(window->getFocusChild(), nullptr);
        }
        for (FXObject* object : made) {
            delete object;
        }
    }
    // The sound tree, with owners and a focus: it loads, saves the same bytes, and goes with
    // its root.
    const std::string owned = Record(
        {.first = Record({.parent = Back(0),
                          .owner = Back(0),
                          .next = Record({.parent = Back(0), .owner = Back(1), .prev = Back(1)})}),
         .last = Back(2),
         .focus = Back(2)});
    FXStreamStatus status = FXStreamOK;
    const std::vector<FXObject*> made = LoadEvery(owned, status);
    ASSERT_EQ(status, FXStreamOK);
    ASSERT_EQ(made.size(), 3u);
    auto* loadedRoot = static_cast<FXWindow*>(made[0]);
    EXPECT_EQ(loadedRoot->numChildren(), 2);
    EXPECT_EQ(loadedRoot->getFocusChild(), made[2]);
    EXPECT_EQ(static_cast<FXWindow*>(made[2])->getOwner(), made[1]);
    EXPECT_EQ(Saved(loadedRoot, nullptr), owned);
    delete loadedRoot;
    // An owner in an earlier graph is no contradiction (a parent there is, above).
    const std::vector<FXObject*> pair = LoadEvery(Record({}) + Record({.owner = Back(0)}), status);
    ASSERT_EQ(status, FXStreamOK);
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_EQ(static_cast<FXWindow*>(pair[1])->getOwner(), pair[0]);
    delete pair[1];
    delete pair[0];
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// A window that can take the focus.
class Focusing : public FXWindow {
public:
    Focusing(FXWindow* parent) : FXWindow(parent, 0, 0, 0, 10, 10) {}
    bool canFocus() const override { return true; }
};

// The window's standard commands and focus request, with their answers.
TEST(FXWindowCommands, StandardCommandsAndTheirAnswers) {
    ToolkitTesting::AppOnScreen screen(ToolkitTesting::SmallScreen());
    auto* panel = new FXWindow(screen.root, 0, 0, 0, 40, 40);
    auto* w = new Focusing(panel);
    w->show();
    const auto command = [&](uint32_t id, void* argument = nullptr) {
        return w->handle(nullptr, FXSEL(SEL_COMMAND, id), argument);
    };
    EXPECT_EQ(command(ID_DISABLE), 1);
    EXPECT_EQ(command(ID_DISABLE), 0);
    // Disabled: a focus request is refused.
    EXPECT_EQ(w->handle(nullptr, FXSEL(SEL_FOCUS_SELF, 0), nullptr), 0);
    EXPECT_EQ(panel->getFocusChild(), nullptr);
    EXPECT_EQ(command(ID_ENABLE), 1);
    EXPECT_EQ(command(ID_ENABLE), 0);
    EXPECT_EQ(w->handle(nullptr, FXSEL(SEL_FOCUS_SELF, 0), nullptr), 1);
    EXPECT_EQ(panel->getFocusChild(), w);
    // A window that cannot take the focus refuses too.
    EXPECT_EQ(panel->handle(nullptr, FXSEL(SEL_FOCUS_SELF, 0), nullptr), 0);

    EXPECT_EQ(command(ID_HIDE), 1);
    EXPECT_FALSE(w->shown());
    EXPECT_EQ(command(ID_TOGGLESHOWN), 1);
    EXPECT_TRUE(w->shown());
    EXPECT_EQ(command(ID_SHOW), 1);
    EXPECT_TRUE(w->shown());
    EXPECT_EQ(command(ID_TOGGLESHOWN), 1);
    EXPECT_FALSE(w->shown());
    EXPECT_EQ(command(ID_SHOW), 1);
    // Parent shown and hidden: flag 28 follows while the window is shown.
    EXPECT_EQ(command(61, nullptr), 1);
    EXPECT_NE(w->flags() & FLAG_PARENT_HIDDEN, 0u);
    EXPECT_EQ(command(61, reinterpret_cast<void*>(1)), 1);
    EXPECT_EQ(w->flags() & FLAG_PARENT_HIDDEN, 0u);
    EXPECT_EQ(command(ID_DELETE), 1);
    EXPECT_EQ(panel->getFirst(), nullptr);
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// Counts what it is sent.
class CountingTarget : public FXObject {
public:
    int32_t onDefault(FXObject*, FXSelector selector, void*) override {
        types.push_back(FXSELTYPE(selector));
        ids.push_back(FXSELID(selector));
        return 1;
    }
    std::vector<uint32_t> types;
    std::vector<uint32_t> ids;
};

// A press asks for the focus, grabs and forwards; a disabled window takes the focus attempt
// only; a release lets the grab go; keys are forwarded only while enabled, map messages always.
TEST(FXWindowCommands, PressFocusesGrabsAndForwards) {
    ToolkitTesting::AppOnScreen screen(ToolkitTesting::SmallScreen());
    auto* panel = new FXWindow(screen.root, 0, 0, 0, 40, 40);
    panel->create();
    auto* w = new Focusing(panel);
    w->create();
    w->show();
    CountingTarget target;
    w->setTarget(&target);
    w->setSelector(0x10007);
    FXEvent event;
    w->disable();
    EXPECT_EQ(w->handle(nullptr, FXSEL(SEL_LEFT_BUTTON_PRESS, 0), &event), 0);
    EXPECT_FALSE(w->grabbed());
    EXPECT_EQ(panel->getFocusChild(), nullptr);
    EXPECT_TRUE(target.types.empty());
    EXPECT_EQ(w->handle(nullptr, FXSEL(SEL_KEY_PRESS, 0), &event), 0);
    EXPECT_EQ(w->handle(nullptr, FXSEL(SEL_MAP, 0), &event), 1);
    w->enable();
    EXPECT_EQ(w->handle(nullptr, FXSEL(SEL_RIGHT_BUTTON_PRESS, 0), &event), 1);
    EXPECT_TRUE(w->grabbed());
    EXPECT_EQ(panel->getFocusChild(), w);
    EXPECT_EQ(w->handle(nullptr, FXSEL(SEL_RIGHT_BUTTON_RELEASE, 0), &event), 1);
    EXPECT_FALSE(w->grabbed());
    EXPECT_EQ(w->handle(nullptr, FXSEL(SEL_KEY_RELEASE, 0), &event), 1);
    EXPECT_EQ(target.types, (std::vector<uint32_t>{SEL_MAP, SEL_RIGHT_BUTTON_PRESS,
                                                   SEL_RIGHT_BUTTON_RELEASE, SEL_KEY_RELEASE}));
    EXPECT_EQ(target.ids, (std::vector<uint32_t>{7, 7, 7, 7}));
    // Without a target nothing is handled.
    w->setTarget(nullptr);
    EXPECT_EQ(w->handle(nullptr, FXSEL(SEL_CONFIGURE, 0), &event), 0);
}

// The same through the scripted mouse and the dispatcher: the press focuses the window under
// the pointer and grabs, the release ungrabs.
TEST(FXWindowCommands, MousePressThroughTheDispatcher) {
    ToolkitTesting::AppOnScreen screen(ToolkitTesting::SmallScreen());
    auto* panel = new FXWindow(screen.root, 0, 0, 0, 64, 48);
    auto* w = new Focusing(panel);
    w->position(0, 0, 64, 48);
    for (FXWindow* each : {panel, static_cast<FXWindow*>(w)}) {
        each->create();
        each->layout();
        each->show();
    }
    screen.Settle();
    screen.SendPacket(Platform::kMouseLeft);
    EXPECT_EQ(panel->getFocusChild(), w);
    EXPECT_TRUE(w->grabbed());
    screen.SendPacket(0);
    EXPECT_FALSE(w->grabbed());
    // Disabled: the press leaves focus and grab alone.
    panel->setFocus();
    w->killFocus();
    w->disable();
    screen.SendPacket(Platform::kMouseLeft);
    EXPECT_FALSE(w->grabbed());
    EXPECT_NE(panel->getFocusChild(), w);
    screen.SendPacket(0);
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// Offers its text when asked for the selection or the clipboard, and logs what it owns.
class Exchanger : public FXWindow {
    FXDECLARE(Exchanger)
public:
    Exchanger() = default;
    Exchanger(FXWindow* parent, std::vector<std::string>* log, const char* name)
        : FXWindow(parent, 0, 0, 0, 10, 10), log(log), name(name) {}
    int32_t onRequest(FXObject*, FXSelector selector, void* argument) {
        const auto* event = static_cast<const FXEvent*>(argument);
        setDNDString(FXSELTYPE(selector) == SEL_SELECTION_REQUEST ? 0 : 1, event->target, text);
        return 1;
    }
    int32_t onOwnership(FXObject*, FXSelector selector, void*) {
        static const char* const kNames[] = {"selection lost", "selection gained"};
        const uint32_t type = FXSELTYPE(selector);
        log->push_back(
            name + " " +
            (type <= SEL_SELECTION_GAINED
                 ? kNames[type - SEL_SELECTION_LOST]
                 : (type == SEL_CLIPBOARD_LOST ? "clipboard lost" : "clipboard gained")));
        return 1;
    }

    std::vector<std::string>* log = nullptr;
    std::string name;
    FXString text;
};

const FXMapEntry ExchangerMap[] = {
    FXMAPFUNC(SEL_SELECTION_REQUEST, 0, Exchanger::onRequest),
    FXMAPFUNC(SEL_CLIPBOARD_REQUEST, 0, Exchanger::onRequest),
    FXMAPFUNC(SEL_SELECTION_LOST, 0, Exchanger::onOwnership),
    FXMAPFUNC(SEL_SELECTION_GAINED, 0, Exchanger::onOwnership),
    FXMAPFUNC(SEL_CLIPBOARD_LOST, 0, Exchanger::onOwnership),
    FXMAPFUNC(SEL_CLIPBOARD_GAINED, 0, Exchanger::onOwnership),
};
FXIMPLEMENT(Exchanger, FXWindow, ExchangerMap, ARRAYNUMBER(ExchangerMap))

// Strings go both ways through the selection and the clipboard and arrive unchanged (no
// terminator left at their end); ownership moves with lost before gained.
TEST(FXWindowExchange, StringsArriveUnchangedAndOwnershipMovesInOrder) {
    ToolkitTesting::AppOnScreen screen(ToolkitTesting::SmallScreen());
    std::vector<std::string> log;
    auto* a = new Exchanger(screen.root, &log, "a");
    auto* b = new Exchanger(screen.root, &log, "b");
    a->create();
    b->create();
    a->text = FXString(u"from a: \u00e9t\u00e9");
    b->text = FXString(u"");
    const uint32_t type = 7;
    ASSERT_EQ(a->acquireSelection(&type, 1), 1);
    EXPECT_TRUE(a->hasSelection());
    FXString got(u"old");
    ASSERT_TRUE(b->getDNDString(0, type, got));
    EXPECT_TRUE(got == a->text);
    EXPECT_EQ(got.length(), a->text.length());
    // The other way, an empty string included, through the clipboard.
    ASSERT_EQ(b->acquireClipboard(&type, 1), 1);
    ASSERT_TRUE(a->getDNDString(1, type, got));
    EXPECT_EQ(got.length(), 0);
    b->text = FXString(u"b's");
    ASSERT_TRUE(a->getDNDString(1, type, got));
    EXPECT_TRUE(got == FXString(u"b's"));
    // Taking the selection: the old owner loses it first; taking it again sends lost, gained.
    ASSERT_EQ(b->acquireSelection(&type, 1), 1);
    ASSERT_EQ(b->acquireSelection(&type, 1), 1);
    EXPECT_EQ(b->releaseSelection(), 1);
    EXPECT_EQ(b->releaseSelection(), 0);
    EXPECT_FALSE(a->getDNDString(0, type, got));
    EXPECT_EQ(
        log, (std::vector<std::string>{"a selection gained", "b clipboard gained",
                                       "a selection lost", "b selection gained", "b selection lost",
                                       "b selection gained", "b selection lost"}));
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// Logs the drag-and-drop messages it gets and accepts a drop when told.
class DropTarget : public FXWindow {
    FXDECLARE(DropTarget)
public:
    DropTarget() = default;
    DropTarget(FXWindow* parent, std::vector<std::string>* log)
        : FXWindow(parent, 0, 20, 10, 30, 20), log(log) {}
    int32_t onDND(FXObject*, FXSelector selector, void* argument) {
        static const char* const kNames[] = {"enter", "leave", "drop", "motion"};
        std::string entry = kNames[FXSELTYPE(selector) - SEL_DRAG_AND_DROP_ENTER];
        if (FXSELTYPE(selector) == SEL_DRAG_AND_DROP_MOTION) {
            const auto* event = static_cast<const FXEvent*>(argument);
            entry += " " + std::to_string(event->win_x) + "," + std::to_string(event->win_y);
            if (accept) {
                acceptDrop(1);
            }
            if (holdRectangle) {
                setDragRectangle(getX(), getY(), getWidth(), getHeight());
            }
        }
        log->push_back(entry);
        return 1;
    }

    std::vector<std::string>* log = nullptr;
    bool accept = false;
    bool holdRectangle = false;
};

const FXMapEntry DropTargetMap[] = {
    FXMAPFUNC(SEL_DRAG_AND_DROP_ENTER, 0, DropTarget::onDND),
    FXMAPFUNC(SEL_DRAG_AND_DROP_LEAVE, 0, DropTarget::onDND),
    FXMAPFUNC(SEL_DRAG_AND_DROP_DROP, 0, DropTarget::onDND),
    FXMAPFUNC(SEL_DRAG_AND_DROP_MOTION, 0, DropTarget::onDND),
};
FXIMPLEMENT(DropTarget, FXWindow, DropTargetMap, ARRAYNUMBER(DropTargetMap))

// A drag from one window over another: enter and motion, nothing while the pointer stays in
// the drag rectangle, leave when the drop is refused, drop when it was accepted.
TEST(FXWindowExchange, DragAndDropBetweenTwoWindows) {
    ToolkitTesting::AppOnScreen screen(ToolkitTesting::SmallScreen());
    std::vector<std::string> log;
    auto* source = new FXWindow(screen.root, 0, 0, 0, 10, 10);
    auto* target = new DropTarget(screen.root, &log);
    for (FXWindow* w : {source, static_cast<FXWindow*>(target)}) {
        w->create();
        w->layout();
        w->show();
    }
    screen.Settle();
    const uint32_t type = 3;
    EXPECT_FALSE(source->handleDrag(25, 15, 2));
    ASSERT_TRUE(source->beginDrag(&type, 1));
    EXPECT_FALSE(source->beginDrag(&type, 1));
    EXPECT_TRUE(source->isDragging());
    EXPECT_TRUE(source->handleDrag(25, 15, 2));
    EXPECT_TRUE(source->handleDrag(25, 15, 3));
    EXPECT_EQ(log, (std::vector<std::string>{"enter", "motion 5,5"}));
    EXPECT_TRUE(source->handleDrag(30, 18, 3));
    EXPECT_EQ(source->endDrag(true), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"enter", "motion 5,5", "motion 10,8", "leave"}));
    EXPECT_FALSE(source->isDragging());

    log.clear();
    target->accept = true;
    ASSERT_TRUE(source->beginDrag(&type, 1));
    EXPECT_TRUE(source->handleDrag(21, 11, 4));
    EXPECT_EQ(target->didAccept(), 4u);
    EXPECT_EQ(target->inquireDNDAction(), 4u);
    // Off the target onto the source itself: the target is left.
    EXPECT_TRUE(source->handleDrag(2, 2, 4));
    EXPECT_TRUE(source->handleDrag(22, 12, 4));
    EXPECT_EQ(source->endDrag(true), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"enter", "motion 1,1", "leave", "enter", "motion 2,2",
                                             "drop"}));
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// Records the help requests it is asked to show.
class HelpApp : public FXApp {
public:
    bool showHelp(FXHelpRequest* request) override {
        requests.push_back(*request);
        return true;
    }
    std::vector<FXHelpRequest> requests;
};

// A window with a help topic of its own for itself and the windows inside it.
class TopicWindow : public FXWindow {
public:
    TopicWindow(FXWindow* parent, uint32_t topic, int32_t x, int32_t y)
        : FXWindow(parent, 0, x, y, 50, 50), topic(topic) {}
    uint32_t getHelpTopic(FXWindow* window) override {
        return topic != 0 ? topic : FXWindow::getHelpTopic(window);
    }
    uint32_t topic;
};

// Logs what it is sent: type, id and the argument as a number.
class SelectorLog : public FXObject {
public:
    int32_t onDefault(FXObject* sender, FXSelector selector, void* argument) override {
        got.push_back({FXSELTYPE(selector), FXSELID(selector),
                       static_cast<uint32_t>(reinterpret_cast<uintptr_t>(argument))});
        senders.push_back(sender);
        return answer;
    }
    std::vector<std::vector<uint32_t>> got;
    std::vector<FXObject*> senders;
    int32_t answer = 1;
};

// Crossings: the window under the pointer, the tip flag only without buttons or the two
// modifiers held, the help flag; codes 1 (enter) and 2 (leave) change nothing but are still
// forwarded while the window is enabled; motion is neither handled nor forwarded.
TEST(FXWindowMessages, CrossingsMotionAndForwardedDrags) {
    AppOnScreen screen(ToolkitTesting::SmallScreen());
    FXAppCore* core = screen.app.core();
    auto* panel = new FXWindow(screen.root, 0, 0, 0, 40, 40);
    auto* w = new FXWindow(panel, 0, 0, 0, 10, 10);
    w->show();
    SelectorLog target;
    w->setTarget(&target);
    w->setSelector(9);
    FXEvent event;
    const struct {
        uint32_t type;
        uint32_t code;
        uint32_t state;
        FXWindow* under;
        uint32_t flags;  // tip and help after the message
    } kCases[] = {
        {SEL_ENTER, 0, 0, w, FLAG_TIP | FLAG_HELP},
        {SEL_LEAVE, 0, 0, panel, 0},
        {SEL_ENTER, 0, 0x100, w, FLAG_HELP},             // left button down: no tip
        {SEL_ENTER, 0, 0x004, w, FLAG_HELP},             // Control held
        {SEL_ENTER, 0, 0x001, w, FLAG_HELP},             // Shift held
        {SEL_ENTER, 0, 0x008, w, FLAG_TIP | FLAG_HELP},  // Alt does not count
        {SEL_LEAVE, 2, 0, w, FLAG_TIP | FLAG_HELP},      // leave code 2: flags kept
        {SEL_LEAVE, 0, 0, panel, 0},
        {SEL_ENTER, 1, 0, panel, 0},  // enter code 1: nothing taken
    };
    for (const auto& c : kCases) {
        event.code = c.code;
        event.state = c.state;
        EXPECT_EQ(w->handle(nullptr, FXSEL(c.type, 0), &event), 1);
        EXPECT_EQ(core->getCursorWindow(), c.under) << c.type << " " << c.state;
        EXPECT_EQ(w->flags() & (FLAG_TIP | FLAG_HELP), c.flags) << c.type << " " << c.state;
    }
    EXPECT_EQ(target.got.size(), std::size(kCases));
    // Disabled: handled, not forwarded.
    w->disable();
    event.code = 0;
    EXPECT_EQ(w->handle(nullptr, FXSEL(SEL_ENTER, 0), &event), 1);
    EXPECT_EQ(core->getCursorWindow(), w);
    EXPECT_EQ(target.got.size(), std::size(kCases));
    target.got.clear();
    EXPECT_EQ(w->handle(nullptr, FXSEL(SEL_MOTION, 0), &event), 0);
    // Drags are forwarded, disabled or not, with the target's answer; ungrabbed answers 1.
    target.answer = 0;
    for (uint32_t type : {SEL_BEGIN_DRAG, SEL_END_DRAG, SEL_DRAGGED}) {
        EXPECT_EQ(w->handle(nullptr, FXSEL(type, 0), &event), 0);
    }
    EXPECT_EQ(w->handle(nullptr, FXSEL(SEL_UNGRABBED, 0), &event), 1);
    target.answer = 1;
    EXPECT_EQ(w->handle(nullptr, FXSEL(SEL_DRAGGED, 0), &event), 1);
    const uint32_t arg = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&event));
    EXPECT_EQ(target.got, (std::vector<std::vector<uint32_t>>{{SEL_BEGIN_DRAG, 9, arg},
                                                              {SEL_END_DRAG, 9, arg},
                                                              {SEL_DRAGGED, 9, arg},
                                                              {SEL_UNGRABBED, 9, arg},
                                                              {SEL_DRAGGED, 9, arg}}));
}

// Focus in and out pass to the focus child; a window without one tells the shell's default
// window (when that is another window) that it lost the focus; the target hears of both.
TEST(FXWindowMessages, FocusPassesDownOrLeavesTheDefault) {
    FXApp app;
    auto* root = new FXWindow(&app, app.getDefaultVisual());
    auto* panel = new Probe(root);
    auto* child = new Probe(panel);
    auto* button = new Probe(root);
    button->setFlags(FLAG_DEFAULT);
    button->setFlags(FLAG_FOCUSED);
    panel->setFocus();
    EXPECT_EQ(panel->getFocusChild(), nullptr);
    child->setFocus();
    panel->log.messages.clear();
    // Down the chain to the child, which has no focus child: the default button is told it
    // lost the focus.
    EXPECT_EQ(panel->handle(nullptr, FXSEL(SEL_FOCUS_IN, 0), nullptr), 1);
    EXPECT_NE(panel->flags() & FLAG_FOCUSED, 0u);
    EXPECT_NE(child->flags() & FLAG_FOCUSED, 0u);
    EXPECT_EQ(panel->messages, std::vector<uint32_t>{SEL_FOCUS_IN});
    EXPECT_EQ(child->messages, std::vector<uint32_t>{SEL_FOCUS_IN});
    EXPECT_EQ(button->messages, std::vector<uint32_t>{SEL_FOCUS_OUT});
    EXPECT_EQ(button->flags() & FLAG_FOCUSED, 0u);
    EXPECT_EQ(panel->handle(nullptr, FXSEL(SEL_FOCUS_OUT, 0), nullptr), 1);
    EXPECT_EQ(panel->flags() & FLAG_FOCUSED, 0u);
    EXPECT_EQ(child->flags() & FLAG_FOCUSED, 0u);
    EXPECT_EQ(child->messages, (std::vector<uint32_t>{SEL_FOCUS_IN, SEL_FOCUS_OUT}));
    // The child alone, on focus in as on focus out.
    button->setFlags(FLAG_FOCUSED);
    button->log.messages.clear();
    EXPECT_EQ(child->handle(nullptr, FXSEL(SEL_FOCUS_IN, 0), nullptr), 1);
    EXPECT_EQ(button->messages, std::vector<uint32_t>{SEL_FOCUS_OUT});
    EXPECT_EQ(button->flags() & FLAG_FOCUSED, 0u);
    EXPECT_EQ(child->handle(nullptr, FXSEL(SEL_FOCUS_OUT, 0), nullptr), 1);
    EXPECT_EQ(button->messages, (std::vector<uint32_t>{SEL_FOCUS_OUT, SEL_FOCUS_OUT}));
    // The default window itself tells nobody.
    button->log.messages.clear();
    EXPECT_EQ(button->handle(nullptr, FXSEL(SEL_FOCUS_IN, 0), nullptr), 1);
    EXPECT_EQ(button->messages, std::vector<uint32_t>{SEL_FOCUS_IN});
    delete root;
}

// Context help asks the window's topic (through its parents); with one, the application is
// asked to show help of kind 3 at the window's corner; without any, the request goes up and
// ends unanswered at the top.
TEST(FXWindowMessages, ContextHelpAndTopics) {
    HelpApp app;
    auto* root = new FXWindow(&app, app.getDefaultVisual());
    auto* shell = new TopicWindow(root, 0, 0, 0);
    shell->setFlags(FLAG_SHELL);
    auto* topical = new TopicWindow(shell, 42, 5, 6);
    auto* inner = new FXWindow(topical, 0, 3, 4, 10, 10);
    auto* plain = new FXWindow(shell, 0, 7, 8, 10, 10);
    EXPECT_EQ(inner->handle(nullptr, FXSEL(SEL_COMMAND, 33), nullptr), 42);
    EXPECT_EQ(plain->handle(nullptr, FXSEL(SEL_COMMAND, 33), nullptr), 0);
    EXPECT_EQ(inner->handle(nullptr, FXSEL(SEL_COMMAND, 32), nullptr), 0);
    EXPECT_EQ(inner->handle(nullptr, FXSEL(SEL_COMMAND, 35), nullptr), 0);
    EXPECT_EQ(inner->handle(nullptr, FXSEL(SEL_COMMAND, 36), nullptr), 1);
    ASSERT_EQ(app.requests.size(), 1u);
    const FXHelpRequest& request = app.requests[0];
    EXPECT_EQ(request.kind, 3u);
    EXPECT_EQ(request.windowTopic, 42u);
    EXPECT_EQ(request.topic, 0u);
    EXPECT_EQ(request.shell, shell);
    EXPECT_EQ(request.x, 5 + 3);
    EXPECT_EQ(request.y, 6 + 4);
    EXPECT_TRUE(request.text.empty());
    EXPECT_EQ(plain->handle(nullptr, FXSEL(SEL_COMMAND, 36), nullptr), 0);
    EXPECT_EQ(app.requests.size(), 1u);
    delete root;
}

// The refresh mask collects what it is sent (answer 0); the update queries of the show
// commands tell the sender to enable itself and show the window's state.
TEST(FXWindowMessages, RefreshMaskAndShowUpdates) {
    FXApp app;
    auto* root = new FXWindow(&app, app.getDefaultVisual());
    auto* w = new FXWindow(root, 0, 0, 0, 10, 10);
    w->clearPendingRefresh(0xFFFFFFFFu);
    EXPECT_EQ(w->handle(nullptr, FXSEL(SEL_CHANGED, 60), reinterpret_cast<void*>(0x5)), 0);
    EXPECT_EQ(w->handle(nullptr, FXSEL(SEL_CHANGED, 60), reinterpret_cast<void*>(0x30)), 0);
    EXPECT_EQ(w->getPendingRefresh(), 0x35u);
    SelectorLog sender;
    EXPECT_EQ(w->handle(&sender, FXSEL(SEL_UPDATE, ID_TOGGLESHOWN), nullptr), 1);
    w->show();
    EXPECT_EQ(w->handle(&sender, FXSEL(SEL_UPDATE, ID_TOGGLESHOWN), nullptr), 1);
    EXPECT_EQ(w->handle(&sender, FXSEL(SEL_UPDATE, 6), nullptr), 1);
    EXPECT_EQ(sender.got, (std::vector<std::vector<uint32_t>>{{SEL_COMMAND, ID_ENABLE, 0},
                                                              {SEL_COMMAND, 19, 0},
                                                              {SEL_COMMAND, ID_ENABLE, 0},
                                                              {SEL_COMMAND, 19, 1},
                                                              {SEL_COMMAND, ID_ENABLE, 0},
                                                              {SEL_COMMAND, ID_SHOW, 0}}));
    EXPECT_EQ(sender.senders[0], w);
    delete root;
}

// The end of the surface takes the grab, the posted popup and the focused flag with it.
TEST(FXWindowMessages, DestroyForgetsTheSurface) {
    AppOnScreen screen(ToolkitTesting::SmallScreen());
    FXAppCore* core = screen.app.core();
    auto* w = new FXWindow(screen.root, 0, 0, 0, 10, 10);
    auto* other = new FXWindow(screen.root, 0, 0, 0, 10, 10);
    w->setFlags(FLAG_FOCUSED);
    core->setGrabWindow(w);
    core->setPopupWindow(w);
    EXPECT_EQ(other->handle(nullptr, FXSEL(SEL_DESTROY, 0), nullptr), 1);
    EXPECT_EQ(core->getGrabWindow(), w);
    EXPECT_EQ(w->handle(nullptr, FXSEL(SEL_DESTROY, 0), nullptr), 1);
    EXPECT_EQ(core->getGrabWindow(), nullptr);
    EXPECT_EQ(core->getPopupWindow(), nullptr);
    EXPECT_EQ(w->flags() & FLAG_FOCUSED, 0u);
}

// The offered types of the selection and the clipboard; other origins offer nothing; asking
// without a surface is fatal.
TEST(FXWindowMessages, OfferedTypes) {
    AppOnScreen screen(ToolkitTesting::SmallScreen());
    auto* owner = new FXWindow(screen.root, 0, 0, 0, 10, 10);
    auto* asker = new FXWindow(screen.root, 0, 0, 0, 10, 10);
    owner->create();
    asker->create();
    EXPECT_FALSE(asker->offeredDNDType(0, 3));
    const uint32_t offered[] = {3, 9};
    ASSERT_EQ(owner->acquireSelection(offered, 2), 1);
    uint32_t* types = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(asker->inquireDNDTypes(0, types, count));
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(types[1], 9u);
    delete[] types;
    EXPECT_TRUE(asker->offeredDNDType(0, 9));
    EXPECT_TRUE(asker->offeredDNDType(0, 3));
    EXPECT_FALSE(asker->offeredDNDType(0, 4));
    EXPECT_FALSE(asker->offeredDNDType(1, 9));
    EXPECT_FALSE(asker->offeredDNDType(5, 9));
    EXPECT_FALSE(asker->inquireDNDTypes(7, types, count));
    EXPECT_EQ(types, nullptr);
}

// The exchange's and the drag's misuses are fatal with the class and the operation named.
TEST(FXWindowMessages, ExchangeMisusesAreFatal) {
    AppOnScreen screen(ToolkitTesting::SmallScreen());
    auto* bare = new FXWindow(screen.root, 0, 0, 0, 10, 10);
    auto* made = new FXWindow(screen.root, 0, 0, 0, 10, 10);
    made->create();
    ToolkitTesting::ScopedFatalCatcher catcher;
    uint8_t* data = nullptr;
    uint32_t size = 0;
    const uint32_t type = 3;
    const struct {
        std::function<void()> call;
        const char* message;
    } kCases[] = {
        {[&] { (void)bare->offeredDNDType(0, 3); },
         "FXWindow::offeredDNDType: window has not yet been created.\n"},
        {[&] { (void)bare->getDNDData(0, 3, data, size); },
         "FXWindow::getDNDData: window has not yet been created.\n"},
        {[&] { (void)bare->setDNDData(0, 3, nullptr, 0); },
         "FXWindow::setDNDData: window has not yet been created.\n"},
        {[&] { (void)bare->beginDrag(&type, 1); },
         "FXWindow::beginDrag: window has not yet been created.\n"},
        {[&] { (void)bare->handleDrag(0, 0, 2); },
         "FXWindow::handleDrag: window has not yet been created.\n"},
        {[&] { (void)bare->endDrag(false); },
         "FXWindow::endDrag: window has not yet been created.\n"},
        {[&] { bare->setDragRectangle(0, 0, 1, 1); },
         "FXWindow::setDragRectangle: window has not yet been created.\n"},
        {[&] { bare->clearDragRectangle(); },
         "FXWindow::clearDragRectangle: window has not yet been created.\n"},
        {[&] { (void)made->acquireSelection(nullptr, 1); },
         "FXWindow::acquireSelection: should have at least one type to select.\n"},
        {[&] { (void)made->acquireClipboard(&type, 0); },
         "FXWindow::acquireClipboard: should have at least one type to select.\n"},
        {[&] { (void)made->beginDrag(&type, 0); },
         "FXWindow::beginDrag: should have at least one type to drag.\n"},
        {[&] { (void)made->handleDrag(0, 0, 6); }, "FXWindow::handleDrag: illegal drag action.\n"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(ToolkitTesting::FatalMessage(c.call), c.message);
    }
    // A window without a surface takes no selection, and gives none up.
    EXPECT_EQ(bare->acquireSelection(&type, 1), 0);
    EXPECT_EQ(bare->releaseClipboard(), 0);
}

}  // namespace CORVALEN_UNIT
}  // namespace
