// The tree list over a browser of real directories (listed through posix_dir on the list's
// worker, with listings a test can hold): expansion only after the chore with the busy mark and
// the background cursor meanwhile, the whole tree against find, a folder emptied by rm -r, a
// deep selection one round trip per level, merged requests, the key table, propagated checks,
// the context-menu chore, a task of an item that left the list, and the list destroyed while
// its worker lists a held folder.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "processor/interface/ref_object.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/menu/fx_menu_command.h"
#include "toolkit/menu/fx_menu_pane.h"
#include "toolkit/window/fx_shell.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/browser/testing/sandbox_browser.h"
#include "widgetlib/treelist/fxq_tree_list.h"
#include "widgetlib/treelist/testing/dir_browser.h"
#include "widgetlib/treelist/testing/tree_pump.h"

namespace {
namespace CORVALEN_UNIT {

using Processor::MakeObject;
using Processor::ObjectRef;
using TreeListTesting::DirBrowser;
using WidgetlibTesting::CommandLines;
using WidgetlibTesting::Narrow;
using WidgetlibTesting::PathOf;
using WidgetlibTesting::QuelmarOnScreen;
using WidgetlibTesting::SandboxItem;

FXQTreeItem* AsTree(FXTreeItem* item) {
    return static_cast<FXQTreeItem*>(item);
}

struct TreeFixture {
    explicit TreeFixture(const std::string& layout, uint32_t options = QTREELIST_ALLITEMS,
                         uint32_t browserOptions = FXQBrowser::OPTION_SELECT) {
        top = box.File("t");
        TestSupport::ShellChecked("mkdir -p '" + top + "' && cd '" + top + "' && " + layout);
        browser = MakeObject<DirBrowser>(&screen.app, top);
        browser->setOptions(browserOptions);
        // The browser's own first update goes out before the list is there.
        screen.Settle();
        shell = new FXShell(&screen.app, 0, 0, 0, 300, 400);
        list =
            new FXQTreeList(shell, ObjectRef<FXQBrowser>(browser.Get()), options, 0, 0, 300, 400);
        shell->create();
        shell->show();
        shell->position(0, 0, 300, 400);
        list->position(0, 0, 300, 400);
        manager = list->getTaskManager();
        // The tests drive the model's updates themselves.
        list->clearPendingRefresh(0xFFFFFFFFu);
    }
    ~TreeFixture() {
        Pump();
        browser->release();
        delete list;
        list = nullptr;
        manager.Reset();
        delete shell;
        screen.Settle();
    }

    // Runs the GUI thread until the worker has nothing left and every chore is served.
    void Pump() {
        if (!manager) {
            screen.Settle();
            return;
        }
        TreeListTesting::PumpTree(screen, manager.Get(),
                                  [&] { return list->refreshQueueSize() == 0; });
    }
    // Builds the root item and waits for its children.
    void Open() {
        list->sendUpdate(FXQBrowser::REFRESH_ROOT);
        Pump();
    }
    // Expands every item with the has-children mark until nothing changes.
    void ExpandAll() {
        TreeListTesting::ExpandAll(list, [&] { Pump(); });
    }
    std::string PathOfTree(const FXTreeItem* item) const {
        return PathOf(AsTree(const_cast<FXTreeItem*>(item))->getBrowserItem());
    }
    // The tree item of a path below top ("" for the root), or null.
    FXQTreeItem* Find(const std::string& relative) const {
        const std::string path = relative.empty() ? top : top + "/" + relative;
        for (FXTreeItem* item = list->getFirstItem(); item != nullptr; item = item->getBelow()) {
            if (PathOfTree(item) == path) {
                return AsTree(item);
            }
        }
        return nullptr;
    }
    FXCursor* Cursor(uint32_t index) { return screen.app.getDefaultCursor(index); }

    QuelmarOnScreen screen{Platform::FramebufferMode::Standard(16, 320, 480)};
    TestSupport::Sandbox box;
    std::string top;
    ObjectRef<DirBrowser> browser;
    FXShell* shell = nullptr;
    FXQTreeList* list = nullptr;
    ObjectRef<FXQTreeList::_taskManager> manager;
};

TEST(FXQTreeList, AnItemOpensOnlyAfterItsChoreWithTheBusyMarkAndCursorMeanwhile) {
    TreeFixture f("mkdir a b && touch f");
    f.browser->hold(f.top);
    f.list->sendUpdate(FXQBrowser::REFRESH_ROOT);
    f.browser->waitUntilHeld();
    FXQTreeItem* root = f.list->getRootItem();
    ASSERT_NE(root, nullptr);
    f.screen.Settle();
    EXPECT_TRUE(root->isLoading());  // the busy mark
    EXPECT_EQ(f.list->getDefaultCursor(), f.Cursor(FXQTreeList::CURSOR_BACKGROUND));
    EXPECT_FALSE(root->isExpanded());
    EXPECT_EQ(root->getFirst(), nullptr);
    f.browser->release();
    f.Pump();
    EXPECT_TRUE(root->isExpanded());
    EXPECT_FALSE(root->isLoading());
    EXPECT_EQ(f.list->getDefaultCursor(), f.Cursor(FXQTreeList::CURSOR_ARROW));
    std::vector<std::string> labels;
    for (FXTreeItem* child = root->getFirst(); child != nullptr; child = child->getNext()) {
        labels.push_back(Narrow(child->getText()));
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"a", "b", "f"}));
    EXPECT_EQ(f.browser->listings(f.top), 1);
}

TEST(FXQTreeList, FullyExpandedItsLabelsAndNestingEqualFind) {
    TreeFixture f(
        "mkdir -p a/b/c d/e 'sp ace/x' empty && touch a/f1 a/b/f2 a/b/c/f3 d/e/f4 'sp ace/x/y' "
        "top.txt");
    f.Open();
    f.ExpandAll();
    std::multiset<std::string> shown;
    for (FXTreeItem* item = f.list->getFirstItem()->getFirst(); item != nullptr;
         item = item->getBelow()) {
        std::string path = Narrow(item->getText());
        for (FXTreeItem* up = item->getParent(); up != f.list->getRootItem();
             up = up->getParent()) {
            path = Narrow(up->getText()) + "/" + path;
        }
        shown.insert(f.top + "/" + path);
        EXPECT_EQ(f.PathOfTree(item), f.top + "/" + path);  // nesting follows the model
    }
    EXPECT_EQ(shown, CommandLines("find '" + f.top + "' -mindepth 1 | sort"));
    EXPECT_FALSE(f.Find("empty")->hasItems());  // found empty: no expander box
}

TEST(FXQTreeList, AFolderEmptiedByRmLosesItsExpanderAfterCollapseAndExpand) {
    TreeFixture f("mkdir -p d/x d/y && touch d/z");
    f.Open();
    FXQTreeItem* d = f.Find("d");
    ASSERT_NE(d, nullptr);
    f.list->expandTree(d, true);
    f.Pump();
    ASSERT_TRUE(d->isExpanded());
    EXPECT_EQ(d->getNumChildren(), 3);
    f.list->collapseTree(d, true);
    EXPECT_EQ(d->getFirst(), nullptr);  // a collapsed item holds no children
    TestSupport::ShellChecked("rm -r '" + f.top + "'/d/*");
    f.list->expandTree(d, true);
    f.Pump();
    EXPECT_EQ(d->getFirst(), nullptr);
    EXPECT_FALSE(d->hasItems());
    EXPECT_FALSE(d->isExpanded());
    EXPECT_EQ(f.browser->listings(f.top + "/d"), 2);  // asked afresh
}

TEST(FXQTreeList, ADeepItemIsReachedOneRoundTripPerLevelAndEndsCurrentSelectedVisible) {
    TreeFixture f("mkdir -p a/b/c/d/e a/b2 a/b/c2 && touch a/b/c/d/file", 0);
    f.Open();
    const SandboxItem target(f.top + "/a/b/c/d/e");
    (void)f.browser->getSet(FXQBrowser::SET_SELECTED).add(&target, false);
    const int32_t before = f.manager->postedChores();
    f.list->selectBrowserItem(&target);
    f.Pump();
    for (const char* level : {"/a", "/a/b", "/a/b/c", "/a/b/c/d"}) {
        EXPECT_EQ(f.browser->listings(f.top + level), 1) << level;
        FXQTreeItem* item = f.Find(std::string(level).substr(1));
        ASSERT_NE(item, nullptr) << level;
        EXPECT_TRUE(item->isExpanded()) << level;
    }
    // Four levels, and the item's own look for children.
    EXPECT_EQ(f.manager->postedChores() - before, 5);
    FXQTreeItem* e = f.Find("a/b/c/d/e");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(f.list->getCurrentItem(), e);
    EXPECT_TRUE(e->isSelected());
    f.list->layout();
    EXPECT_TRUE(f.list->isItemVisible(e));
    EXPECT_EQ(f.Find("a/b/c/d/file"), nullptr);  // folders only without the all-items option
}

TEST(FXQTreeList, EqualRequestsMergeAndTargetlessOnesNever) {
    TreeFixture f("mkdir -p a/x b/y");
    f.Open();
    FXQTreeItem* a = f.Find("a");
    FXQTreeItem* b = f.Find("b");
    // The worker waits inside a's listing, so what follows stays queued.
    f.browser->hold(f.top + "/a");
    f.list->queueFill(a, nullptr, FXQTreeList::TASK_EXPAND, true);
    f.browser->waitUntilHeld();
    const SandboxItem y1(f.top + "/b/y");
    const SandboxItem y2(f.top + "/b/y");
    f.manager->queueTask(b, &y1, FXQTreeList::TASK_SYNCSTATE, true);
    f.manager->queueTask(b, &y2, FXQTreeList::TASK_SORT, true);
    f.manager->queueTask(b, nullptr, FXQTreeList::TASK_SORT, true);
    f.manager->queueTask(b, nullptr, FXQTreeList::TASK_SORT, true);
    auto merged = f.manager->findTask(b, &y1);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->operations, FXQTreeList::TASK_SYNCSTATE | FXQTreeList::TASK_SORT);
    EXPECT_FALSE(f.manager->findTask(b, nullptr));
    EXPECT_EQ(f.manager->queuedTasks(), 3u);
    f.browser->release();
}

FXEvent Key(uint32_t code) {
    FXEvent event;
    event.type = SEL_KEY_PRESS;
    event.code = code;
    return event;
}

TEST(FXQTreeList, TheKeyTable) {
    // t: a (a1, a2), b, c; a and t expanded.
    TreeFixture f("mkdir -p a/a1 a/a2 b c", 0);
    f.Open();
    f.list->expandTree(f.Find("a"), true);
    f.Pump();
    struct Case {
        const char* start;
        uint32_t code;
        const char* reached;  // the current item afterwards
        int32_t answer;
    };
    const Case cases[] = {
        {"a", 0xff54, "a/a1", 1},  // Down into the expanded item
        {"a/a1", 0x7f97, "a", 1},  // keypad Up without a previous sibling: the parent
        {"b", 0xff52, "a/a2", 1},  // Up: the previous sibling's last descendant
        {"a/a2", 0xff54, "b", 1},  // Down from a last child: the ancestor's next sibling
        {"b", 0xff50, "", 1},      // Home: the first item
        {"a", 0x7f9c, "c", 1},     // keypad End
        {"a/a1", 0xff51, "a", 1},  // Left: the parent
        {"a", 0xff53, "a/a1", 1},  // Right on an expanded item: its first child
        {"c", 0xff56, "c", 1},     // Page Down: no item change
        {"c", 0x41, "c", 0},       // an unknown key
    };
    for (const Case& c : cases) {
        FXQTreeItem* start = f.Find(c.start);
        ASSERT_NE(start, nullptr) << c.start;
        f.list->selectTreeItem(start, 0, 0);
        FXEvent event = Key(c.code);
        EXPECT_EQ(f.list->handle(f.list, FXSEL(SEL_KEY_PRESS, 0), &event), c.answer)
            << c.start << " " << std::hex << c.code;
        EXPECT_EQ(f.list->getCurrentItem(), f.Find(c.reached))
            << c.start << " " << std::hex << c.code;
    }
    // Left on an expanded item collapses it (its children go); Right on a collapsed item with
    // the has-children mark queues its expansion.
    FXQTreeItem* a = f.Find("a");
    f.list->selectTreeItem(a, 0, 0);
    FXEvent left = Key(0xff51);
    EXPECT_EQ(f.list->handle(f.list, FXSEL(SEL_KEY_PRESS, 0), &left), 1);
    EXPECT_FALSE(a->isExpanded());
    EXPECT_EQ(a->getFirst(), nullptr);
    FXEvent right = Key(0x7f98);
    EXPECT_EQ(f.list->handle(f.list, FXSEL(SEL_KEY_PRESS, 0), &right), 1);
    EXPECT_TRUE(a->isLoading());
    f.Pump();
    EXPECT_TRUE(a->isExpanded());
    // Keypad minus and plus collapse and expand through the double-click.
    FXEvent minus = Key(0x7fad);
    EXPECT_EQ(f.list->handle(f.list, FXSEL(SEL_KEY_PRESS, 0), &minus), 1);
    EXPECT_FALSE(a->isExpanded());
    FXEvent plus = Key(0x7fab);
    EXPECT_EQ(f.list->handle(f.list, FXSEL(SEL_KEY_PRESS, 0), &plus), 1);
    f.Pump();
    EXPECT_TRUE(a->isExpanded());
    // Releases: the navigation keys are handled, others not.
    FXEvent up = Key(0xff52);
    up.type = SEL_KEY_RELEASE;
    EXPECT_EQ(f.list->handle(f.list, FXSEL(SEL_KEY_RELEASE, 0), &up), 1);
    FXEvent letter = Key(0x41);
    letter.type = SEL_KEY_RELEASE;
    EXPECT_EQ(f.list->handle(f.list, FXSEL(SEL_KEY_RELEASE, 0), &letter), 0);
}

TEST(FXQTreeList, CheckingTheLastUncheckedChildChecksTheFolderWithTriStateChecks) {
    TreeFixture f("mkdir -p f/x f/y g", 0,
                  FXQBrowser::OPTION_SELECT | FXQBrowser::OPTION_HIERARCHICAL_CHECKS);
    f.Open();
    ASSERT_TRUE(f.list->hasCheckBoxes());
    f.list->expandTree(f.Find("f"), true);
    f.Pump();
    const SandboxItem fItem(f.top + "/f");
    const SandboxItem xItem(f.top + "/f/x");
    const SandboxItem yItem(f.top + "/f/y");
    f.list->setCheckPropagated(f.Find("f/x"), 0, 1);
    f.Pump();
    EXPECT_EQ(f.browser->getItemCheck(&xItem), 1);
    EXPECT_EQ(f.browser->getItemCheck(&fItem), 2);
    EXPECT_EQ(f.list->refreshQueueSize(), 0u);
    EXPECT_EQ(f.Find("f/x")->getCheck(), 1);
    EXPECT_EQ(f.Find("f")->getCheck(), 2);  // the refresh chores brought the state back
    // The last unchecked child: the check goes to the folder instead.
    f.list->setCheckPropagated(f.Find("f/y"), 0, 2);
    f.Pump();
    EXPECT_TRUE(f.browser->getSet(FXQBrowser::SET_CHECKED).contains(&fItem));
    EXPECT_FALSE(f.browser->getSet(FXQBrowser::SET_CHECKED).contains(&yItem));
    EXPECT_EQ(f.browser->getItemCheck(&fItem), 1);
    EXPECT_EQ(f.Find("f")->getCheck(), 1);
    EXPECT_EQ(f.Find("f/y")->getCheck(), 1);
    // Clearing one child of the checked folder leaves the folder partly checked.
    f.list->setCheckPropagated(f.Find("f/x"), 0, 2);
    f.Pump();
    EXPECT_EQ(f.browser->getItemCheck(&xItem), 0);
    EXPECT_EQ(f.browser->getItemCheck(&fItem), 2);
    EXPECT_EQ(f.Find("f/x")->getCheck(), 0);
}

TEST(FXQTreeList, ARightClickPostsTheContextMenuChore) {
    TreeFixture f("mkdir a b");
    f.Open();
    f.list->layout();
    FXQTreeItem* b = f.Find("b");
    ASSERT_NE(b, nullptr);
    FXEvent event;
    event.type = SEL_RIGHT_BUTTON_RELEASE;
    event.code = 3;
    event.win_x = static_cast<int16_t>(b->getX() + 20);
    event.win_y = static_cast<int16_t>(b->getY() + 2);
    ASSERT_EQ(f.list->getItemAt(event.win_x, event.win_y), b);
    EXPECT_EQ(f.list->handle(f.list, FXSEL(SEL_RIGHT_BUTTON_RELEASE, 0), &event), 0);
    EXPECT_EQ(f.list->getCurrentItem(), b);
    EXPECT_EQ(f.list->getContextMenu(), nullptr);  // the menu comes with the chore
    f.screen.Settle();
    FXMenuPane* menu = f.list->getContextMenu();
    ASSERT_NE(menu, nullptr);
    auto* command = dynamic_cast<FXMenuCommand*>(menu->getFirst());
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(Narrow(command->getText()), "open " + f.top + "/b");
    menu->popdown();
}

TEST(FXQTreeList, ATaskWhoseItemLeftTheListPostsNoChoreAndTheArrowComesBack) {
    TreeFixture f("mkdir -p a/x b/y");
    f.Open();
    FXQTreeItem* b = f.Find("b");
    ObjectRef<FXQTreeItem> keep(b);
    f.list->removeItem(b, false);
    EXPECT_FALSE(keep->isInList());
    const int32_t before = f.manager->postedChores();
    // The only task: the worker drops it, and nothing else would serve the cursor.
    f.list->queueFill(keep.Get(), nullptr, FXQTreeList::TASK_EXPAND, true);
    EXPECT_EQ(f.list->getDefaultCursor(), f.Cursor(FXQTreeList::CURSOR_BACKGROUND));
    f.Pump();
    EXPECT_EQ(f.manager->postedChores(), before);
    EXPECT_EQ(f.list->getDefaultCursor(), f.Cursor(FXQTreeList::CURSOR_ARROW));
    EXPECT_EQ(f.browser->listings(f.top + "/b"), 0);

    // Queued behind a held listing and removed meanwhile.
    FXQTreeItem* a = f.Find("a");
    f.browser->hold(f.top + "/a");
    f.list->queueFill(a, nullptr, FXQTreeList::TASK_EXPAND, true);
    f.browser->waitUntilHeld();
    const SandboxItem bItem(f.top + "/b");
    f.list->locateAndApply(nullptr, &bItem, FXQTreeList::TASK_INSERT, false);
    FXQTreeItem* b2 = f.Find("b");
    ASSERT_NE(b2, nullptr);
    f.list->queueFill(b2, nullptr, FXQTreeList::TASK_EXPAND, true);
    f.list->removeItem(b2, false);
    f.browser->release();
    f.Pump();
    EXPECT_EQ(f.manager->postedChores(), before + 1);  // a's only
    EXPECT_EQ(f.list->getDefaultCursor(), f.Cursor(FXQTreeList::CURSOR_ARROW));
    EXPECT_TRUE(a->isExpanded());
}

TEST(FXQTreeList, TasksDroppedByARebuildTakeTheirBusyMarksAlong) {
    TreeFixture f("mkdir -p a/x b/y c/z");
    f.Open();
    FXQTreeItem* a = f.Find("a");
    FXQTreeItem* b = f.Find("b");
    FXQTreeItem* c = f.Find("c");
    // The worker waits inside a's listing; b's and c's expansions wait in the queue.
    f.browser->hold(f.top + "/a");
    f.list->expandTree(a, true);
    f.browser->waitUntilHeld();
    f.list->expandTree(b, true);
    f.list->queueFill(c, nullptr, FXQTreeList::TASK_NOLIST | FXQTreeList::TASK_REFRESH, true);
    ASSERT_TRUE(b->isLoading());
    ASSERT_TRUE(c->isLoading());
    // The rebuild drops the queued tasks, which post no chore: their marks go at once, while
    // the folder being listed keeps its own until its chore.
    f.list->sendUpdate(FXQBrowser::REFRESH_ROOT);
    EXPECT_FALSE(b->isLoading());
    EXPECT_FALSE(c->isLoading());
    EXPECT_TRUE(a->isLoading());
    f.browser->release();
    f.Pump();
    for (FXTreeItem* item = f.list->getFirstItem(); item != nullptr; item = item->getBelow()) {
        EXPECT_FALSE(item->isLoading()) << f.PathOfTree(item);
    }
    EXPECT_EQ(f.list->getDefaultCursor(), f.Cursor(FXQTreeList::CURSOR_ARROW));
}

TEST(FXQTreeList, DestroyedWhileTheWorkerListsAHeldFolderItFinishesItsStepAndPostsNothing) {
    TreeFixture f("mkdir -p a/x a/y b");
    f.Open();
    FXQTreeItem* a = f.Find("a");
    f.browser->hold(f.top + "/a");
    f.list->expandTree(a, true);
    f.browser->waitUntilHeld();
    auto manager = f.list->getTaskManager();
    const int32_t posted = manager->postedChores();
    f.list->destroy();
    EXPECT_FALSE(f.list->getTaskManager());
    delete f.list;
    f.list = nullptr;
    f.manager.Reset();
    f.browser->release();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!manager->isFinished()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(manager->postedChores(), posted);
    EXPECT_EQ(f.browser->listings(f.top + "/a"), 1);  // the step was finished
    f.screen.Settle();
    manager.Reset();  // the last reference: joins the ended worker
}

TEST(FXQTreeList, ManyExpansionsCollapsesAndDeletionsStayConsistent) {
    TreeFixture f(
        "for i in 1 2 3 4 5 6; do for j in 1 2 3 4; do mkdir -p d$i/e$j/f1 d$i/e$j/f2; done; "
        "done");
    f.Open();
    std::mt19937 random(114);
    for (int round = 0; round < 60; ++round) {
        std::vector<FXQTreeItem*> items;
        for (FXTreeItem* item = f.list->getFirstItem(); item != nullptr; item = item->getBelow()) {
            items.push_back(AsTree(item));
        }
        FXQTreeItem* pick = items[random() % items.size()];
        switch (random() % 5) {
            case 0:
            case 1:
                f.list->expandTree(pick, true);
                break;
            case 2:
                f.list->collapseTree(pick, true);
                break;
            case 3:
                if (pick != f.list->getRootItem()) {
                    f.list->removeItem(pick, false);
                }
                break;
            default:
                f.list->sendUpdate(FXQBrowser::REFRESH_ROOT);
                break;
        }
        // Let some chores through while the worker is still busy.
        f.screen.Settle();
    }
    f.Pump();
    // Every shown child belongs to its parent in the model.
    for (FXTreeItem* item = f.list->getFirstItem(); item != nullptr; item = item->getBelow()) {
        EXPECT_FALSE(item->isLoading());
        if (item->getParent() != nullptr) {
            const std::string parent = f.PathOfTree(item->getParent());
            const std::string path = f.PathOfTree(item);
            EXPECT_EQ(path.substr(0, parent.size() + 1), parent + "/");
        }
    }
    EXPECT_EQ(f.list->getDefaultCursor(), f.Cursor(FXQTreeList::CURSOR_ARROW));
}

}  // namespace CORVALEN_UNIT
}  // namespace
