// The directory tree over the file browser of a sandbox folder made by the shell: hidden
// entries only with the show-hidden option and folders only without the all-items option
// (against find), watching that follows expansion (a file made by the shell shows up in an
// expanded folder; a collapsed folder is not watched; a node never watches twice), a burst of
// rebuild requests served by one deferred refresh, F5, and a double click on a link to a folder
// selecting the folder that readlink -f names.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "common/file/posix_dir.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "toolkit/app/fx_event.h"
#include "toolkit/core/fx_keys.h"
#include "toolkit/window/fx_shell.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/filebrowser/testing/file_tree.h"
#include "widgetlib/filedialog/fxq_dir_tree_list.h"
#include "widgetlib/treelist/testing/tree_pump.h"

namespace {
namespace CORVALEN_UNIT {

using FileBrowserTesting::Output;
using FileBrowserTesting::Quote;
using FileBrowserTesting::Utf8;
using Processor::ObjectRef;

constexpr uint32_t kSelectorOptions = QTREELIST_ALLITEMS | QTREELIST_FOLLOWFOLDER;

std::string PathOfNode(const FXTreeItem* node) {
    const auto* tree = dynamic_cast<const FXQTreeItem*>(node);
    const FXQFileBrowserItem* file =
        tree != nullptr ? fxqFileItem(tree->getBrowserItem()) : nullptr;
    return file != nullptr ? FileBrowserTesting::Trimmed(Utf8(file->getPath())) : std::string();
}

// The directory tree, counting the deferred refreshes it serves.
class CountingTree : public FXQDirTreeList {
    FXDECLARE(CountingTree)
public:
    CountingTree(FXComposite* parent, const ObjectRef<FXQFileBrowser>& browser, uint32_t options)
        : FXQDirTreeList(parent, browser, options, 0, 0, 300, 400) {}
    int32_t onChoreUpdate(FXObject* sender, FXSelector selector, void* argument) {
        ++refreshes;
        return FXQDirTreeList::onChoreUpdate(sender, selector, argument);
    }
    int refreshes = 0;

protected:
    CountingTree() = default;
};
const FXMapEntry CountingTreeMap[] = {
    FXMAPFUNC(SEL_CHORE, FXQDirTreeList::ID_CHORE_UPDATE, CountingTree::onChoreUpdate),
};
FXIMPLEMENT(CountingTree, FXQDirTreeList, CountingTreeMap, ARRAYNUMBER(CountingTreeMap))

struct DirTree {
    explicit DirTree(const std::string& layout, uint32_t options = kSelectorOptions) {
        top = box.File("top");
        TestSupport::ShellChecked("mkdir -p " + Quote(top) + " && cd " + Quote(top) + " && " +
                                  layout);
        top = Output("readlink -f " + Quote(top), true);
        directory = std::make_unique<posix_dir>(top);
        browser = FXQFileBrowser::create(directory.get(), &screen.app, nullptr, 0);
        browser->openDirectory(directory.get(), false);
        screen.Settle();
        shell = new FXShell(&screen.app, 0, 0, 0, 300, 400);
        list = new CountingTree(shell, browser, options);
        shell->create();
        shell->show();
        shell->position(0, 0, 300, 400);
        list->position(0, 0, 300, 400);
        manager = list->getTaskManager();
        list->clearPendingRefresh(0xFFFFFFFFu);
    }
    ~DirTree() {
        Pump();
        shell->destroy();
        delete shell;
        manager.Reset();
        browser.Reset();
        screen.Settle();
    }

    // Runs the GUI thread until the loader is idle and the idle chores are served.
    void Pump() {
        TreeListTesting::PumpTree(screen, manager.Get(), [&] {
            return list->refreshQueueSize() == 0 && list->pendingCount() == 0 &&
                   !list->updatePending();
        });
    }
    // Pumps until the condition holds (the watcher reports from its own thread).
    template <class Condition>
    bool PumpUntil(Condition condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!condition()) {
            Pump();
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Waits until the watcher has looked at the watched folder twice (the first look only
    // records its time), then makes the file and moves the folder's time on, so that the change
    // shows on file systems of coarse time stamps too.
    void MakeWatchedFile(const std::string& folder, const std::string& name) {
        for (size_t i = 0; i < browser->watchedCount(); ++i) {
            auto* watched = dynamic_cast<posix_dir*>(browser->watchedDirectory(i));
            if (watched != nullptr) {
                const uint64_t until = watched->watch_looks() + 2;
                while (watched->watch_looks() < until) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            }
        }
        TestSupport::ShellChecked("touch " + Quote(top + "/" + folder + "/" + name) +
                                  " && touch -d '+" + std::to_string(++bumps) + " seconds' " +
                                  Quote(top + "/" + folder));
    }
    void Open() {
        list->sendUpdate(FXQBrowser::REFRESH_ROOT);
        Pump();
    }
    void ExpandAll() {
        TreeListTesting::ExpandAll(list, [&] { Pump(); });
    }
    // Opens the tree, expands the folder and answers its child with the label.
    FXTreeItem* OpenedNode(const std::string& folder, const std::string& label) {
        Open();
        FXQDirTreeItem* node = Find(folder);
        if (node == nullptr) {
            return nullptr;
        }
        list->expandTree(node, true);
        Pump();
        return ChildNamed(node, label);
    }
    // The child of a node with the label.
    static FXTreeItem* ChildNamed(FXTreeItem* node, const std::string& label) {
        for (FXTreeItem* child = node->getFirst(); child != nullptr; child = child->getNext()) {
            if (Utf8(child->getText()) == label) {
                return child;
            }
        }
        return nullptr;
    }
    FXQDirTreeItem* Find(const std::string& relative) const {
        const std::string path = relative.empty() ? top : top + "/" + relative;
        for (FXTreeItem* item = list->getFirstItem(); item != nullptr; item = item->getBelow()) {
            if (PathOfNode(item) == path) {
                return dynamic_cast<FXQDirTreeItem*>(item);
            }
        }
        return nullptr;
    }
    // The nodes below the root, as paths relative to top.
    std::set<std::string> Shown() const {
        std::set<std::string> shown;
        for (FXTreeItem* item = list->getFirstItem(); item != nullptr; item = item->getBelow()) {
            const std::string path = PathOfNode(item);
            if (path.size() > top.size() + 1) {
                shown.insert(path.substr(top.size() + 1));
            }
        }
        return shown;
    }
    std::set<std::string> Find(const std::string& command, bool) const {
        std::set<std::string> lines;
        const std::string text = Output("cd " + Quote(top) + " && " + command);
        size_t start = 0;
        while (start < text.size()) {
            const size_t end = text.find('\n', start);
            std::string line = text.substr(start, end - start);
            if (line.rfind("./", 0) == 0) {
                line = line.substr(2);
            }
            if (!line.empty()) {
                lines.insert(line);
            }
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
        }
        return lines;
    }

    WidgetlibTesting::QuelmarOnScreen screen{Platform::FramebufferMode::Standard(16, 320, 480)};
    TestSupport::Sandbox box;
    std::string top;
    std::unique_ptr<posix_dir> directory;
    ObjectRef<FXQFileBrowser> browser;
    FXShell* shell = nullptr;
    CountingTree* list = nullptr;
    ObjectRef<FXQTreeList::_taskManager> manager;
    int bumps = 0;
};

constexpr const char* kLayout =
    "mkdir -p a/b .hidden/inner && touch f.txt .dot a/g a/.h a/b/deep .hidden/inner/x";

TEST(FXQDirTreeList, HiddenEntriesOnlyWithBit31AndFilesOnlyWithAllItems) {
    struct Case {
        uint32_t options;
        const char* find;
    } cases[] = {
        {kSelectorOptions, "find . -mindepth 1 -not -path '*/.*'"},
        {kSelectorOptions | DIRTREELIST_SHOW_HIDDEN, "find . -mindepth 1"},
        {QTREELIST_FOLLOWFOLDER, "find . -mindepth 1 -type d -not -path '*/.*'"},
        {QTREELIST_FOLLOWFOLDER | DIRTREELIST_SHOW_HIDDEN, "find . -mindepth 1 -type d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.find);
        DirTree t(kLayout, c.options);
        t.Open();
        t.ExpandAll();
        EXPECT_EQ(t.Shown(), t.Find(c.find, true));
    }
}

TEST(FXQDirTreeList, WatchingFollowsExpansionAndNeverTwice) {
    DirTree t("mkdir -p open/sub shut/sub && touch open/one shut/one");
    t.Open();
    FXQDirTreeItem* root = t.Find("");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->watching);
    FXQDirTreeItem* open = t.Find("open");
    FXQDirTreeItem* shut = t.Find("shut");
    ASSERT_NE(open, nullptr);
    ASSERT_NE(shut, nullptr);
    t.list->expandTree(open, true);
    t.Pump();
    ASSERT_TRUE(open->isExpanded());
    EXPECT_TRUE(open->watching);
    EXPECT_FALSE(shut->watching);
    EXPECT_EQ(t.browser->watchedCount(), 2u);

    // Expanded again (the handler runs once more): still one watch for the folder.
    (void)t.list->handle(t.list, FXSEL(SEL_EXPANDED, 0), open);
    EXPECT_EQ(t.browser->watchedCount(), 2u);

    t.MakeWatchedFile("shut", "late");
    t.MakeWatchedFile("open", "late");
    EXPECT_TRUE(t.PumpUntil([&] { return t.Find("open/late") != nullptr; }));
    EXPECT_EQ(t.Find("shut/late"), nullptr);
    // The collapsed folder is not watched: expanding it lists it afresh, that is all.
    EXPECT_FALSE(shut->watching);

    t.list->collapseTree(open, true);
    t.Pump();
    EXPECT_FALSE(open->watching);
    EXPECT_EQ(t.browser->watchedCount(), 1u);
}

TEST(FXQDirTreeList, ADeletedNodeStopsItsWatch) {
    DirTree t("mkdir -p gone/sub");
    t.Open();
    FXQDirTreeItem* gone = t.Find("gone");
    ASSERT_NE(gone, nullptr);
    t.list->expandTree(gone, true);
    t.Pump();
    ASSERT_TRUE(gone->watching);
    EXPECT_EQ(t.browser->watchedCount(), 2u);
    TestSupport::ShellChecked("rm -r " + Quote(t.top + "/gone"));
    EXPECT_TRUE(t.PumpUntil([&] { return t.Find("gone") == nullptr; }));
    EXPECT_EQ(t.browser->watchedCount(), 1u);
}

TEST(FXQDirTreeList, ABurstOfRebuildRequestsGivesOneDeferredRefresh) {
    DirTree t("mkdir a && touch b");
    t.Open();
    const int before = t.list->refreshes;
    ASSERT_FALSE(t.list->updatePending());
    for (int i = 0; i < 16; ++i) {
        t.list->sendUpdate(i % 2 == 0 ? FXQBrowser::REFRESH_ENABLED : FXQBrowser::REFRESH_ROOT);
    }
    EXPECT_TRUE(t.list->updatePending());
    EXPECT_TRUE(static_cast<FXApp&>(t.screen.app).waitCursorShown());
    t.Pump();
    EXPECT_EQ(t.list->refreshes - before, 1);
    EXPECT_FALSE(t.list->updatePending());
    EXPECT_FALSE(static_cast<FXApp&>(t.screen.app).waitCursorShown());
    EXPECT_EQ(t.Shown(), (std::set<std::string>{"a", "b"}));
    // The next request after the refresh is deferred again.
    t.list->sendUpdate(FXQBrowser::REFRESH_ENABLED);
    t.Pump();
    EXPECT_EQ(t.list->refreshes - before, 2);
}

TEST(FXQDirTreeList, F5RefreshesAnEnabledListOnly) {
    DirTree t("mkdir a");
    t.Open();
    FXEvent event{};
    event.type = SEL_KEY_PRESS;
    event.code = KEY_F5;
    t.list->clearPendingRefresh(0xFFFFFFFFu);
    const int opened = t.list->refreshes;
    t.list->disable();
    (void)t.list->handle(t.list, FXSEL(SEL_KEY_PRESS, 0), &event);
    EXPECT_EQ(t.list->getPendingRefresh(), 0u);
    (void)t.list->handle(t.list, FXSEL(SEL_UPDATE, 0), nullptr);
    t.Pump();
    EXPECT_EQ(t.list->refreshes, opened);
    t.list->enable();
    EXPECT_EQ(t.list->handle(t.list, FXSEL(SEL_KEY_PRESS, 0), &event), 1);
    EXPECT_EQ(t.list->getPendingRefresh(), 0xFFFFFFFFu);
    // The refresh runs at the next idle pass and lists the tree again.
    const int before = t.list->refreshes;
    TestSupport::ShellChecked("touch " + Quote(t.top + "/new"));
    // The window's update pass hands the collected bits over.
    (void)t.list->handle(t.list, FXSEL(SEL_UPDATE, 0), nullptr);
    t.Pump();
    EXPECT_EQ(t.list->refreshes - before, 1);
    EXPECT_TRUE(t.PumpUntil([&] { return t.Find("new") != nullptr; }));
}

constexpr const char* kLinkLayout = "mkdir -p real/inner other && touch real/inner/x && ln -s ";

TEST(FXQDirTreeList, DoubleClickOnALinkToAFolderSelectsItsTarget) {
    DirTree t(kLinkLayout + std::string("../real/inner other/lnk"));
    FXTreeItem* link = t.OpenedNode("other", "lnk");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(t.list->handle(t.list, FXSEL(SEL_DOUBLE_CLICKED, 0), link), 1);
    t.Pump();
    const std::string target = Output("readlink -f " + Quote(t.top + "/other/lnk"), true);
    const FXQFileBrowserItem* current = t.browser->getCurrentFileItem();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(FileBrowserTesting::Trimmed(Utf8(current->getPath())), target);
    // The tree follows: the target's node is the current one.
    ASSERT_NE(t.list->getCurrentItem(), nullptr);
    EXPECT_EQ(PathOfNode(t.list->getCurrentItem()), target);

    // The link pointed elsewhere: the next double click looks the target up afresh.
    TestSupport::ShellChecked("ln -sfn ../real " + Quote(t.top + "/other/lnk"));
    EXPECT_EQ(t.list->handle(t.list, FXSEL(SEL_DOUBLE_CLICKED, 0), link), 1);
    t.Pump();
    const std::string moved = Output("readlink -f " + Quote(t.top + "/other/lnk"), true);
    ASSERT_EQ(moved, t.top + "/real");
    current = t.browser->getCurrentFileItem();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(FileBrowserTesting::Trimmed(Utf8(current->getPath())), moved);
}

TEST(FXQDirTreeList, ExpandingALinkToAFolderOpensTheFolderInstead) {
    DirTree t(kLinkLayout + std::string("../real other/lnk"));
    FXTreeItem* link = t.OpenedNode("other", "lnk");
    ASSERT_NE(link, nullptr);
    EXPECT_FALSE(t.list->expandTree(link, true));
    t.Pump();
    EXPECT_FALSE(link->isExpanded());
    EXPECT_EQ(link->getFirst(), nullptr);
    const FXQFileBrowserItem* current = t.browser->getCurrentFileItem();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(FileBrowserTesting::Trimmed(Utf8(current->getPath())), t.top + "/real");
}

TEST(FXQDirTreeList, ATypedNewNameFollowsAFolderChange) {
    DirTree t("mkdir a b c && touch c/typed.txt");
    t.Open();
    FXQBrowserItem* typed =
        t.browser->selectFilePath(FileBrowserTesting::Wide(t.top + "/a/typed.txt"), false);
    ASSERT_NE(typed, nullptr);
    ASSERT_NE(t.browser->getCurrentFileItem(), nullptr);
    ASSERT_EQ(Utf8(t.browser->getCurrentFileItem()->getName()), "typed.txt");

    FXQDirTreeItem* b = t.Find("b");
    ASSERT_NE(b, nullptr);
    t.list->selectItem(b->getBrowserItem(), 0, 0);
    t.Pump();
    const FXQFileBrowserItem* current = t.browser->getCurrentFileItem();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(FileBrowserTesting::Trimmed(Utf8(current->getPath())), t.top + "/b/typed.txt");
    EXPECT_TRUE(t.browser->isNewItem(current));
    EXPECT_EQ(Output("ls -A " + Quote(t.top + "/b"), true), "");

    // Into a folder where the name is an existing file: the name goes along, the file stays.
    FXQDirTreeItem* c = t.Find("c");
    ASSERT_NE(c, nullptr);
    t.list->selectItem(c->getBrowserItem(), 0, 0);
    t.Pump();
    current = t.browser->getCurrentFileItem();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(FileBrowserTesting::Trimmed(Utf8(current->getPath())), t.top + "/c/typed.txt");
    EXPECT_EQ(Output("ls -A " + Quote(t.top + "/c"), true), "typed.txt");
}

}  // namespace CORVALEN_UNIT
}  // namespace
