// The browser's tree over real directories: enumeration against ls -A, walkTree against find,
// the childless set, resynchronising after rm -r, mounted sub-browsers and finding items.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "processor/interface/ref_object.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/browser/fxq_browser.h"
#include "widgetlib/browser/testing/browser_log.h"
#include "widgetlib/browser/testing/sandbox_browser.h"

namespace {
namespace CORVALEN_UNIT {

using Paths = std::multiset<std::string>;
using Processor::MakeObject;
using Processor::ObjectRef;
using WidgetlibTesting::BrowserLog;
using WidgetlibTesting::CommandLines;
using WidgetlibTesting::ListChildren;
using WidgetlibTesting::PathOf;
using WidgetlibTesting::QuelmarOnScreen;
using WidgetlibTesting::SandboxBrowser;
using WidgetlibTesting::SandboxItem;
using WidgetlibTesting::WalkPaths;

std::string Quote(const std::string& path) {
    return "'" + path + "'";
}

// A tree of folders and files under dir, made by mkdir -p and touch: hidden names, spaces,
// an empty folder, a symbolic link to a folder (not followed, as find does not).
void MakeTree(const std::string& dir) {
    TestSupport::ShellChecked("cd " + Quote(dir) +
                              " && mkdir -p t/a/b/c 't/with space/x' t/.hidden t/empty t/d"
                              " && touch t/f1 t/.h1 t/a/f2 t/a/b/f3 t/a/b/c/f4"
                              " 't/with space/x/f 5' t/.hidden/f6 t/d/f7"
                              " && ln -s a t/link");
}

// The tree above in a sandbox, with a browser rooted at it whose root refresh has run.
struct TreeScene {
    TreeScene() {
        MakeTree(box.path());
        top = box.File("t");
        browser = MakeObject<SandboxBrowser>(&screen.app, top);
        screen.Settle();
    }
    QuelmarOnScreen screen;
    TestSupport::Sandbox box;
    std::string top;
    ObjectRef<SandboxBrowser> browser;
};

Paths Prefixed(const std::string& dir, const Paths& names) {
    Paths paths;
    for (const std::string& name : names) {
        paths.insert(dir + "/" + name);
    }
    return paths;
}

std::set<std::string> SetPaths(FXQBrowser& browser, int32_t index) {
    FXQBrowser::ItemList items;
    (void)browser.copySet(index, items);
    std::set<std::string> paths;
    for (FXQBrowserItem* item : items) {
        paths.insert(PathOf(item));
        delete item;
    }
    return paths;
}

TEST(FXQBrowserTree, EveryFolderListsWhatLsAShows) {
    TreeScene scene;
    QuelmarOnScreen& screen = scene.screen;
    const std::string& top = scene.top;
    ObjectRef<SandboxBrowser>& browser = scene.browser;
    for (const std::string& dir : CommandLines("find " + Quote(top) + " -type d")) {
        const SandboxItem folder(dir);
        EXPECT_EQ(ListChildren(*browser, &folder),
                  Prefixed(dir, CommandLines("ls -A " + Quote(dir))))
            << dir;
    }
    // A null parent means the root; a browser without a root lists nothing.
    EXPECT_EQ(ListChildren(*browser, nullptr), Prefixed(top, CommandLines("ls -A " + Quote(top))));
    auto rootless = MakeObject<SandboxBrowser>(&screen.app, "");
    EXPECT_EQ(rootless->createIterator(nullptr, 1), nullptr);
}

TEST(FXQBrowserTree, ARecursiveWalkVisitsWhatFindLists) {
    TreeScene scene;
    const std::string& top = scene.top;
    ObjectRef<SandboxBrowser>& browser = scene.browser;
    EXPECT_EQ(WalkPaths(*browser, nullptr), CommandLines("find " + Quote(top) + " -mindepth 1"));
    const SandboxItem a(top + "/a");
    EXPECT_EQ(WalkPaths(*browser, &a), CommandLines("find " + Quote(top + "/a") + " -mindepth 1"));
    // A visitor that answers false stops the walk at once, with false.
    int visits = 0;
    EXPECT_FALSE(browser->walkTree(
        [](void* context, FXQBrowserItem*) {
            ++*static_cast<int*>(context);
            return false;
        },
        &visits, nullptr, true));
    EXPECT_EQ(visits, 1);
    // Not recursive: the children only.
    Paths children;
    EXPECT_TRUE(browser->walkTree(
        [](void* context, FXQBrowserItem* child) {
            static_cast<Paths*>(context)->insert(PathOf(child));
            return true;
        },
        &children, nullptr, false));
    EXPECT_EQ(children, CommandLines("find " + Quote(top) + " -mindepth 1 -maxdepth 1"));
}

TEST(FXQBrowserTree, AnEmptyFolderIsChildlessUntilARootOrEnabledRefresh) {
    for (const uint32_t flags : {0x1U, 0x10U, 0x11U}) {
        QuelmarOnScreen screen;
        TestSupport::Sandbox box;
        MakeTree(box.path());
        const std::string top = box.File("t");
        auto browser = MakeObject<SandboxBrowser>(&screen.app, top);
        screen.Settle();  // the root's refresh
        const SandboxItem empty(top + "/empty");
        EXPECT_TRUE(browser->hasChildren(&empty));
        EXPECT_EQ(browser->createIterator(&empty, 1), nullptr);
        EXPECT_FALSE(browser->hasChildren(&empty));
        EXPECT_EQ(SetPaths(*browser, FXQBrowser::SET_CHILDLESS),
                  std::set<std::string>{empty.path()});
        // Known childless: not enumerated again, even when a file appears meanwhile.
        TestSupport::ShellChecked("touch " + Quote(empty.path() + "/new"));
        const int32_t before = browser->enumerations();
        EXPECT_EQ(browser->createIterator(&empty, 1), nullptr);
        EXPECT_EQ(browser->enumerations(), before);
        // Other refreshes keep the mark; a root or enabled-state refresh clears it.
        browser->scheduleUpdate(FXQBrowser::REFRESH_SETS | FXQBrowser::REFRESH_CHECKS);
        screen.Settle();
        EXPECT_FALSE(browser->hasChildren(&empty)) << flags;
        browser->scheduleUpdate(flags);
        screen.Settle();
        EXPECT_TRUE(browser->hasChildren(&empty)) << flags;
        EXPECT_EQ(ListChildren(*browser, &empty), Paths{empty.path() + "/new"});
    }
}

TEST(FXQBrowserTree, AResyncAfterRmDropsExactlyTheRemovedPathsFromEverySet) {
    TreeScene scene;
    QuelmarOnScreen& screen = scene.screen;
    const std::string& top = scene.top;
    ObjectRef<SandboxBrowser>& browser = scene.browser;
    std::vector<std::string> log;
    BrowserLog target("target", &log);
    target.strip = top;
    browser->setTarget(&target, BrowserLog::kTargetId);
    const std::vector<std::string> all = [&] {
        const Paths found = CommandLines("find " + Quote(top));
        return std::vector<std::string>(found.begin(), found.end());
    }();
    // Every set holds every node, except that the childless set holds what has no children
    // (files, links and the empty folder); the current item lies in the subtree that goes.
    const Paths leaves = CommandLines("find " + Quote(top) + " -empty -o ! -type d");
    for (const std::string& path : all) {
        const SandboxItem item(path);
        for (int32_t index = 0; index < FXQBrowser::SET_COUNT; ++index) {
            if (index != FXQBrowser::SET_CHILDLESS || leaves.count(path) != 0) {
                (void)browser->getSet(index).add(&item, false);
            }
        }
    }
    const SandboxItem current(top + "/a/b/f3");
    (void)browser->setCurrentItem(&current, false);
    TestSupport::ShellChecked("rm -r " + Quote(top + "/a"));
    const Paths left = CommandLines("find " + Quote(top));
    const std::set<std::string> kept(left.begin(), left.end());
    browser->scheduleUpdate(FXQBrowser::REFRESH_RESYNC);
    screen.Settle();
    std::set<std::string> keptLeaves;
    for (const std::string& path : kept) {
        if (leaves.count(path) != 0) {
            keptLeaves.insert(path);
        }
    }
    for (int32_t index = 0; index < FXQBrowser::SET_COUNT; ++index) {
        EXPECT_EQ(SetPaths(*browser, index), index == FXQBrowser::SET_CHILDLESS ? keptLeaves : kept)
            << "set " << index;
    }
    EXPECT_EQ(browser->getCurrentItem(), nullptr);
    // The target heard the current item go first, then each removal (set by set).
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "target CHANGED null");
    const size_t removed = all.size() - kept.size();
    const size_t removedLeaves = leaves.size() - keptLeaves.size();
    EXPECT_EQ(log.size(), 1 + removed * (FXQBrowser::SET_COUNT - 1) + removedLeaves);
    EXPECT_EQ(removed, 6U);
    // A current item that is still there stays.
    const SandboxItem stays(top + "/d/f7");
    (void)browser->setCurrentItem(&stays, false);
    browser->scheduleUpdate(FXQBrowser::REFRESH_RESYNC);
    screen.Settle();
    ASSERT_NE(browser->getCurrentItem(), nullptr);
    EXPECT_EQ(PathOf(browser->getCurrentItem()), stays.path());
}

// Mounts: a second sandbox browser grafted under a folder of the first.
struct MountCase {
    const char* name;
    uint32_t flags;
    bool emptySub;         // the sub-browser's root folder is empty
    const char* expected;  // what the mount folder lists after its own entries
};

TEST(FXQBrowserTree, AMountFolderListsItsEntriesThenTheSubBrowsersContribution) {
    const MountCase cases[] = {
        {"flags 0: the sub-root", 0, false, "root"},
        {"flags 1: its children", 1, false, "children"},
        {"flags 3: its children", 3, false, "children"},
        {"flags 0, empty: the sub-root", 0, true, "root"},
        {"flags 1, empty: nothing", 1, true, ""},
        {"flags 3, empty: its root", 3, true, "root"},
    };
    for (const MountCase& c : cases) {
        SCOPED_TRACE(c.name);
        QuelmarOnScreen screen;
        TestSupport::Sandbox box;
        TestSupport::ShellChecked("cd " + Quote(box.path()) +
                                  " && mkdir -p main/m/sub main/other second/s1 empty"
                                  " && touch main/m/own main/m/.dot second/s2 second/s1/s3");
        auto main = MakeObject<SandboxBrowser>(&screen.app, box.File("main"), "main:");
        const std::string subPath = box.File(c.emptySub ? "empty" : "second");
        auto second = MakeObject<SandboxBrowser>(&screen.app, subPath, "second:");
        const SandboxItem mountItem(box.File("main/m"));
        const SandboxItem subRoot(subPath);
        EXPECT_EQ(main->mount(&mountItem, &subRoot, second.Get(), c.flags), 1);
        Paths expected =
            Prefixed(mountItem.path(), CommandLines("ls -A " + Quote(mountItem.path())));
        if (std::string(c.expected) == "root") {
            expected.insert(subPath);
        } else if (std::string(c.expected) == "children") {
            for (const std::string& name : CommandLines("ls -A " + Quote(subPath))) {
                expected.insert(subPath + "/" + name);
            }
        }
        EXPECT_EQ(ListChildren(*main, &mountItem), expected);
        // Other folders have no contribution.
        const SandboxItem other(box.File("main/other"));
        EXPECT_EQ(main->createIterator(&other, 1), nullptr);
    }
}

TEST(FXQBrowserTree, TextsReachTheOwnerAndItsChangesReachThisBrowsersViews) {
    QuelmarOnScreen screen;
    TestSupport::Sandbox box;
    TestSupport::ShellChecked("cd " + Quote(box.path()) +
                              " && mkdir -p main/m second/s1 second/hollow && touch second/s2");
    auto main = MakeObject<SandboxBrowser>(&screen.app, box.File("main"), "main:");
    auto second = MakeObject<SandboxBrowser>(&screen.app, box.File("second"), "second:");
    const SandboxItem mountItem(box.File("main/m"));
    const SandboxItem subRoot(box.File("second"));
    const int32_t id = main->mount(&mountItem, &subRoot, second.Get(), 1);
    EXPECT_TRUE(second->hasView(main.Get()));
    // Items of the sub-browser's tree are answered by it, the others by this browser.
    const SandboxItem s2(box.File("second/s2"));
    ASSERT_NE(main->findOwner(&s2), nullptr);
    EXPECT_EQ(main->findOwner(&mountItem), nullptr);
    auto narrow = [](const FXString& text) {
        std::string out;
        text.unicodeString().toUTF8String(out);
        return out;
    };
    EXPECT_EQ(narrow(main->getItemTitle(&s2)), "second:s2");
    EXPECT_EQ(narrow(main->getItemHelp(&s2)), "second:help " + s2.path());
    EXPECT_EQ(narrow(main->getItemTip(&s2)), "second:help " + s2.path());
    EXPECT_EQ(narrow(main->getItemDescription(&s2)), "second:description " + s2.path());
    EXPECT_EQ(narrow(main->getItemTitle(&mountItem)), "main:m");
    // An item that came through the mount with its id is answered by the same owner.
    SandboxItem tagged(box.File("second/s1"));
    tagged.ownerId = id;
    EXPECT_EQ(narrow(main->getItemTitle(&tagged)), "second:s1");
    // An empty folder of the sub-browser is marked childless there, not here.
    const SandboxItem hollow(box.File("second/hollow"));
    EXPECT_EQ(main->createIterator(&hollow, 1), nullptr);
    EXPECT_TRUE(second->getSet(FXQBrowser::SET_CHILDLESS).contains(&hollow));
    EXPECT_TRUE(main->getSet(FXQBrowser::SET_CHILDLESS).isEmpty());
    EXPECT_FALSE(main->hasChildren(&hollow));
    // Finding: by name under a folder of the sub-browser (the answer carries the mount id),
    // by name under this browser's folder, and making a child item through the owner.
    std::unique_ptr<FXQBrowserItem> found(main->findItem(&subRoot, FXString(u"s2")));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(PathOf(found.get()), s2.path());
    EXPECT_EQ(found->ownerId, id);
    found.reset(main->findItem(&mountItem, FXString(u"s2")));
    EXPECT_EQ(found, nullptr);  // s2 is not under main/m
    found.reset(main->findItemAtPath(nullptr, FXString(u"m")));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(PathOf(found.get()), mountItem.path());
    found.reset(main->createChildItem(&subRoot, FXString(u"later"), false));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(PathOf(found.get()), box.File("second/later"));
    found.reset(main->createChildItem(&subRoot, FXString(u"later"), true));
    EXPECT_EQ(found, nullptr);

    // The sub-browser's changes reach this browser's views: a refresh as a merged refresh,
    // a deletion at once.
    std::vector<std::string> log;
    BrowserLog view("view", &log);
    view.strip = box.path();
    screen.Settle();  // the roots' refreshes
    view.watch(*main);
    second->scheduleUpdate(FXQBrowser::REFRESH_CHECKS);
    screen.Settle();
    EXPECT_EQ(log, (std::vector<std::string>{"view CHANGED 0x80"}));
    log.clear();
    delete second->removeItem(&s2, true);
    EXPECT_EQ(log.front(), "view DELETED /second/s2");
    // Destroying this browser unregisters it from the sub-browser.
    main.Reset();
    EXPECT_TRUE(second->getViews().empty());
}

TEST(FXQBrowserTree, LocateItemFindsTheFolderAnItemIsListedUnder) {
    TreeScene scene;
    const std::string& top = scene.top;
    ObjectRef<SandboxBrowser>& browser = scene.browser;
    struct Case {
        const char* item;
        const char* from;
        const char* located;
    } cases[] = {
        {"/a/b/c/f4", "", "/a/b/c"},
        {"/a/b/c/f4", "/a", "/a/b/c"},
        {"/f1", "", ""},
        {"/a/missing/x", "", "/a"},
    };
    for (const Case& c : cases) {
        const SandboxItem item(top + c.item);
        const SandboxItem from(top + c.from);
        std::unique_ptr<FXQBrowserItem> located(
            browser->locateItem(std::string(c.from).empty() ? nullptr : &from, &item));
        EXPECT_EQ(PathOf(located.get()), top + c.located) << c.item;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
