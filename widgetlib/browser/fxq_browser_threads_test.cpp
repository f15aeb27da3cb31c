// A worker enumerates folders and reads the sets while the GUI thread selects, checks and
// refreshes: the sets' mutexes keep both sides consistent (run under ThreadSanitizer too).
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "processor/interface/ref_object.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/browser/fxq_browser.h"
#include "widgetlib/browser/testing/sandbox_browser.h"

namespace {
namespace CORVALEN_UNIT {

using Processor::MakeObject;
using WidgetlibTesting::CommandLines;
using WidgetlibTesting::ListChildren;
using WidgetlibTesting::QuelmarOnScreen;
using WidgetlibTesting::SandboxBrowser;
using WidgetlibTesting::SandboxItem;
using WidgetlibTesting::WalkPaths;

TEST(FXQBrowserThreads, AWorkerEnumeratesAndReadsWhileTheGuiThreadChanges) {
    QuelmarOnScreen screen;
    TestSupport::Sandbox box;
    const std::string top = box.File("t");
    TestSupport::ShellChecked("mkdir -p '" + top + "'/a/b '" + top + "'/c '" + top +
                              "'/empty && touch '" + top + "'/a/f1 '" + top + "'/a/b/f2 '" + top +
                              "'/c/f3 '" + top + "'/f4");
    auto browser = MakeObject<SandboxBrowser>(&screen.app, top);
    browser->setOptions(FXQBrowser::OPTION_SELECT | FXQBrowser::OPTION_HIERARCHICAL_CHECKS);
    screen.Settle();
    // The walk visits what lies below the root but not the root itself, hence -mindepth 1 here.
    // The second listing keeps the top folder, so the root is also selected, checked and queried.
    const std::multiset<std::string> expectedWalk = CommandLines("find '" + top + "' -mindepth 1");
    const std::multiset<std::string> found = CommandLines("find '" + top + "'");
    // Copied into a vector so that the steps can pick a node by index: with 9 nodes, step 10 uses
    // index 1.
    const std::vector<std::string> nodes(found.begin(), found.end());

    // The worker only counts problems in these atomics; the expectations are tested on the main
    // thread after the join.
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::atomic<int> wrongWalks{0};
    std::atomic<int> badStates{0};
    std::thread worker([&] {
        while (!stop.load()) {
            // The empty folder may be marked childless at any time; the others always list
            // what is there.
            const std::multiset<std::string> walked = WalkPaths(*browser, nullptr);
            wrongWalks += walked == expectedWalk ? 0 : 1;
            for (const std::string& node : nodes) {
                const SandboxItem item(node);
                const int32_t state = browser->getItemCheck(&item);
                // Check states run from 0 to 2, so anything outside that range counts as bad.
                badStates += state < 0 || state > 2 ? 1 : 0;
                (void)browser->isItemSelected(&item);
                (void)browser->hasChildren(&item);
            }
            FXQBrowser::ItemList copy;
            (void)browser->copySet(FXQBrowser::SET_SELECTED, copy);
            // The copied items belong to this thread, which has to delete them in every round.
            for (FXQBrowserItem* item : copy) {
                delete item;
            }
            ++rounds;
        }
    });
    // Runs at least 300 steps and then goes on until the worker has finished 20 rounds, so that a
    // slowly scheduled worker still overlaps with the changes.
    for (int step = 0; step < 300 || rounds.load() < 20; ++step) {
        const SandboxItem item(nodes[static_cast<size_t>(step) % nodes.size()]);
        (void)browser->selectItem(&item, 0, (step % 3 == 0) ? FXQBrowser::MODIFIER_CONTROL : 0,
                                  true);
        (void)browser->setItemCheck(&item, 0, true, 2);
        // The periods 3, 5 and 17 share no factor, so the actions meet in varying combinations:
        // control selection and compaction coincide every 51 steps, and the root refresh joins
        // them every 255.
        if (step % 17 == 0) {
            browser->compactChecks(true);
        }
        browser->scheduleUpdate(step % 5 == 0 ? FXQBrowser::REFRESH_ROOT
                                              : FXQBrowser::REFRESH_RESYNC);
        screen.Settle();
    }
    // Must be set before the join, because the worker leaves its loop only on this flag. It
    // finishes the round it is in, so the counters are final once join returns.
    stop = true;
    worker.join();
    EXPECT_GT(rounds.load(), 0);
    EXPECT_EQ(wrongWalks.load(), 0);
    EXPECT_EQ(badStates.load(), 0);
    // Afterwards the GUI thread still sees the whole tree.
    EXPECT_EQ(WalkPaths(*browser, nullptr), expectedWalk);
    // Lists one folder directly as well, which checks a single level apart from the recursive
    // walk.
    const SandboxItem a(top + "/a");
    EXPECT_EQ(ListChildren(*browser, &a),
              CommandLines("find '" + top + "/a' -mindepth 1 -maxdepth 1"));
}

}  // namespace CORVALEN_UNIT
}  // namespace
