// Hierarchical checks (option 0x100) over random small trees: after random check, uncheck,
// toggle and compactChecks steps the browser's answers equal a model of the rules computed
// from the marks alone, and the files under what the check iterator yields equal the files
// find lists under the checked items with each exclusion pruned.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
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
using WidgetlibTesting::PathOf;
using WidgetlibTesting::QuelmarOnScreen;
using WidgetlibTesting::SandboxBrowser;
using WidgetlibTesting::SandboxItem;
using Paths = std::set<std::string>;

std::string Quote(const std::string& path) {
    return "'" + path + "'";
}

bool Below(const std::string& node, const std::string& ancestor) {
    return node.size() > ancestor.size() && node.compare(0, ancestor.size(), ancestor) == 0 &&
           node[ancestor.size()] == '/';
}

// The marks and the rules, on paths.
struct Model {
    std::string root;
    Paths folders;
    Paths checked;   // set 1
    Paths excluded;  // set 2

    static const std::string* Nearest(const Paths& marks, const std::string& node) {
        const std::string* best = nullptr;
        for (const std::string& mark : marks) {
            if (Below(node, mark) && (best == nullptr || mark.size() > best->size())) {
                best = &mark;
            }
        }
        return best;
    }
    static bool AnyBelow(const Paths& marks, const std::string& node) {
        for (const std::string& mark : marks) {
            if (Below(mark, node)) {
                return true;
            }
        }
        return false;
    }
    // The nearest mark on the node or above it decides; a folder with marks of the other
    // kind below it is partly checked.
    int State(const std::string& node) const {
        bool on = false;
        if (checked.count(node) != 0) {
            on = true;
        } else if (excluded.count(node) == 0) {
            const std::string* c = Nearest(checked, node);
            const std::string* x = Nearest(excluded, node);
            on = c != nullptr && (x == nullptr || x->size() < c->size());
        }
        const bool folder = folders.count(node) != 0;
        if (on) {
            return folder && AnyBelow(excluded, node) ? 2 : 1;
        }
        return folder && AnyBelow(checked, node) ? 2 : 0;
    }
    void ClearBelow(const std::string& node) {
        for (Paths* marks : {&checked, &excluded}) {
            for (auto it = marks->begin(); it != marks->end();) {
                it = Below(*it, node) ? marks->erase(it) : std::next(it);
            }
        }
    }
    void Check(const std::string& node) {
        excluded.erase(node);
        const std::string* c = Nearest(checked, node);
        const std::string* x = Nearest(excluded, node);
        if (c == nullptr || (x != nullptr && Below(*x, *c))) {
            checked.insert(node);
        }
        if (folders.count(node) != 0) {
            ClearBelow(node);
        }
    }
    void Uncheck(const std::string& node) {
        if (node != root) {
            excluded.insert(node);
        }
        checked.erase(node);
        if (folders.count(node) != 0) {
            ClearBelow(node);
        }
    }
};

Paths SetPaths(FXQBrowser& browser, int32_t index) {
    FXQBrowser::ItemList items;
    (void)browser.copySet(index, items);
    Paths paths;
    for (FXQBrowserItem* item : items) {
        paths.insert(PathOf(item));
        delete item;
    }
    return paths;
}

Paths Files(const std::string& command) {
    const std::multiset<std::string> lines = CommandLines(command);
    return Paths(lines.begin(), lines.end());
}

// find over every checked item, pruning the exclusions below it.
Paths ExpectedFiles(const Model& model) {
    Paths files;
    for (const std::string& item : model.checked) {
        std::string prune;
        for (const std::string& exclusion : model.excluded) {
            if (Below(exclusion, item)) {
                prune += (prune.empty() ? "" : " -o") + std::string(" -path ") + Quote(exclusion);
            }
        }
        const std::string command =
            "find " + Quote(item) +
            (prune.empty() ? std::string() : " \\(" + prune + " \\) -prune -o") + " -type f -print";
        const Paths found = Files(command);
        files.insert(found.begin(), found.end());
    }
    return files;
}

// The files find lists under what the check iterator yields; every yielded item is shown,
// not excluded, yielded once, and no folder with an exclusion below it.
Paths IteratedFiles(FXQBrowser& browser, const Model& model) {
    std::unique_ptr<FXQBrowser::iterator> it(browser.createSetIterator(FXQBrowser::SET_CHECKED));
    std::multiset<std::string> yielded;
    for (; it && it->isValid(); it->next()) {
        const std::string path = PathOf(it->current());
        yielded.insert(path);
        EXPECT_EQ(model.excluded.count(path), 0U) << path;
        EXPECT_FALSE(model.folders.count(path) != 0 && Model::AnyBelow(model.excluded, path))
            << path;
    }
    std::string command = "find";
    for (const std::string& path : Paths(yielded.begin(), yielded.end())) {
        EXPECT_EQ(yielded.count(path), 1U) << path;
        command += " " + Quote(path);
    }
    if (yielded.empty()) {
        return {};
    }
    return Files(command + " -type f");
}

// A random tree: folders up to three levels deep with up to three folders and files each.
void MakeRandomTree(std::mt19937& random, const std::string& top) {
    std::string command = "mkdir -p " + Quote(top);
    std::vector<std::pair<std::string, int>> pending{{top, 0}};
    while (!pending.empty()) {
        const auto [dir, depth] = pending.back();
        pending.pop_back();
        const int subfolders = depth < 3 ? static_cast<int>(random() % 4) : 0;
        const int files = static_cast<int>(random() % 4);
        for (int i = 0; i < subfolders; ++i) {
            const std::string sub = dir + "/d" + std::to_string(i);
            command += " && mkdir " + Quote(sub);
            pending.emplace_back(sub, depth + 1);
        }
        for (int i = 0; i < files; ++i) {
            command += " && touch " + Quote(dir + "/f" + std::to_string(i));
        }
    }
    TestSupport::ShellChecked(command);
}

TEST(FXQBrowserChecks, RandomStepsMatchTheModelAndTheIteratorMatchesFindWithPrunes) {
    constexpr int kTrees = 12;
    constexpr int kSteps = 30;
    int compactions = 0;
    int changedByCompaction = 0;
    for (int seed = 1; seed <= kTrees; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(static_cast<uint32_t>(seed));
        QuelmarOnScreen screen;
        TestSupport::Sandbox box;
        const std::string top = box.File("t");
        MakeRandomTree(random, top);
        auto browser = MakeObject<SandboxBrowser>(&screen.app, top);
        browser->setOptions(FXQBrowser::OPTION_SELECT | FXQBrowser::OPTION_HIERARCHICAL_CHECKS);
        Model model;
        model.root = top;
        model.folders = Files("find " + Quote(top) + " -type d");
        const Paths all = Files("find " + Quote(top));
        const std::vector<std::string> nodes(all.begin(), all.end());
        auto verify = [&](const char* when) {
            for (const std::string& node : nodes) {
                const SandboxItem item(node);
                ASSERT_EQ(browser->getItemCheck(&item), model.State(node)) << when << " " << node;
            }
        };
        for (int step = 0; step < kSteps; ++step) {
            const std::string& node = nodes[random() % nodes.size()];
            const SandboxItem item(node);
            const uint32_t action = random() % 7;
            if (action == 6) {
                // Compacting keeps what is checked: every file's state and the files the
                // iterator reaches stay; the folders' answers follow the new marks.
                const Paths before = IteratedFiles(*browser, model);
                EXPECT_EQ(before, ExpectedFiles(model)) << "before compacting";
                std::map<std::string, int> states;
                for (const std::string& n : nodes) {
                    states[n] = model.State(n);
                }
                const Paths oldChecked = model.checked;
                const Paths oldExcluded = model.excluded;
                browser->compactChecks(step % 2 == 0);
                ++compactions;
                model.checked = SetPaths(*browser, FXQBrowser::SET_CHECKED);
                model.excluded = SetPaths(*browser, FXQBrowser::SET_EXCLUDED);
                changedByCompaction +=
                    model.checked != oldChecked || model.excluded != oldExcluded ? 1 : 0;
                for (const std::string& n : nodes) {
                    if (model.folders.count(n) == 0) {
                        EXPECT_EQ(model.State(n), states[n]) << "file " << n;
                    }
                }
                EXPECT_EQ(IteratedFiles(*browser, model), before) << "after compacting";
                verify("after compacting");
                continue;
            }
            const int state = action < 3 ? 1 : action < 5 ? 0 : 2;
            const int effective = state == 2 ? (model.State(node) != 1 ? 1 : 0) : state;
            EXPECT_TRUE(browser->setItemCheck(&item, 0, step % 3 == 0, state));
            if (effective == 1) {
                model.Check(node);
            } else {
                model.Uncheck(node);
            }
            EXPECT_EQ(SetPaths(*browser, FXQBrowser::SET_CHECKED), model.checked);
            EXPECT_EQ(SetPaths(*browser, FXQBrowser::SET_EXCLUDED), model.excluded);
            verify("after a step");
        }
        EXPECT_EQ(IteratedFiles(*browser, model), ExpectedFiles(model)) << "at the end";
        screen.Settle();
    }
    // The random walks did compact something.
    EXPECT_GT(compactions, 10);
    EXPECT_GT(changedByCompaction, 0);
}

// The documented case: folder F checked, its child C unchecked.
TEST(FXQBrowserChecks, AnExclusionBelowACheckedFolderMakesItPartlyChecked) {
    QuelmarOnScreen screen;
    TestSupport::Sandbox box;
    const std::string top = box.File("t");
    TestSupport::ShellChecked("mkdir -p " + Quote(top + "/F/C") + " " + Quote(top + "/F/E") +
                              " && touch " + Quote(top + "/F/D") + " " + Quote(top + "/F/C/x") +
                              " " + Quote(top + "/F/E/y"));
    auto browser = MakeObject<SandboxBrowser>(&screen.app, top);
    browser->setOptions(FXQBrowser::OPTION_SELECT | FXQBrowser::OPTION_HIERARCHICAL_CHECKS);
    const SandboxItem root(top);
    const SandboxItem f(top + "/F");
    const SandboxItem c(top + "/F/C");
    const SandboxItem d(top + "/F/D");
    EXPECT_TRUE(browser->setItemCheck(&f, 0, true, 1));
    EXPECT_TRUE(browser->setItemCheck(&c, 0, true, 0));
    struct Case {
        const FXQBrowserItem* item;
        int state;
    } cases[] = {{&root, 2}, {&f, 2}, {&c, 0}, {&d, 1}};
    for (const Case& k : cases) {
        EXPECT_EQ(browser->getItemCheck(k.item), k.state) << PathOf(k.item);
    }
    // The iterator yields F's shown children except C, not F.
    std::set<std::string> yielded;
    std::unique_ptr<FXQBrowser::iterator> it(browser->createSetIterator(FXQBrowser::SET_CHECKED));
    for (; it->isValid(); it->next()) {
        yielded.insert(PathOf(it->current()));
    }
    EXPECT_EQ(yielded, (std::set<std::string>{top + "/F/D", top + "/F/E"}));
    // Checking C again removes its exclusion and adds nothing to the checked set.
    EXPECT_TRUE(browser->setItemCheck(&c, 0, true, 1));
    EXPECT_EQ(SetPaths(*browser, FXQBrowser::SET_CHECKED), Paths{f.path()});
    EXPECT_TRUE(browser->getSet(FXQBrowser::SET_EXCLUDED).isEmpty());
    EXPECT_EQ(browser->getItemCheck(&f), 1);
    // Unchecking the root adds no exclusion and clears every mark below it.
    EXPECT_TRUE(browser->setItemCheck(&root, 0, true, 0));
    EXPECT_TRUE(browser->getSet(FXQBrowser::SET_EXCLUDED).isEmpty());
    EXPECT_TRUE(browser->getSet(FXQBrowser::SET_CHECKED).isEmpty());
    // Without the option checks are flat: a checked folder checks nothing below it.
    browser->setOptions(FXQBrowser::OPTION_SELECT);
    EXPECT_TRUE(browser->setItemCheck(&f, 0, true, 1));
    EXPECT_EQ(browser->getItemCheck(&f), 1);
    EXPECT_EQ(browser->getItemCheck(&d), 0);
    EXPECT_EQ(browser->isInSet(FXQBrowser::SET_CHECKED, &f), 1);
    // Option 0x1 keeps one check.
    browser->setOptions(FXQBrowser::OPTION_SINGLE);
    EXPECT_TRUE(browser->setItemCheck(&d, 0, true, 1));
    EXPECT_EQ(SetPaths(*browser, FXQBrowser::SET_CHECKED), Paths{d.path()});
    screen.Settle();
}

// Compacting lifts a mark to the parent only when that keeps what is checked: a child folder
// with an exclusion below it keeps the parent from taking the children's check.
TEST(FXQBrowserChecks, CompactingNeverClearsAnExclusionBelowAChild) {
    QuelmarOnScreen screen;
    TestSupport::Sandbox box;
    const std::string top = box.File("t");
    TestSupport::ShellChecked("mkdir -p " + Quote(top + "/P/A") + " && touch " +
                              Quote(top + "/P/A/x") + " " + Quote(top + "/P/A/y") + " " +
                              Quote(top + "/P/B"));
    auto browser = MakeObject<SandboxBrowser>(&screen.app, top);
    browser->setOptions(FXQBrowser::OPTION_SELECT | FXQBrowser::OPTION_HIERARCHICAL_CHECKS);
    const SandboxItem a(top + "/P/A");
    const SandboxItem b(top + "/P/B");
    const SandboxItem x(top + "/P/A/x");
    const SandboxItem y(top + "/P/A/y");
    ASSERT_TRUE(browser->setItemCheck(&a, 0, false, 1));
    ASSERT_TRUE(browser->setItemCheck(&b, 0, false, 1));
    ASSERT_TRUE(browser->setItemCheck(&x, 0, false, 0));
    browser->compactChecks(true);
    EXPECT_EQ(SetPaths(*browser, FXQBrowser::SET_CHECKED), (Paths{a.path(), b.path()}));
    EXPECT_EQ(browser->getItemCheck(&x), 0);
    // Without the exclusion the parent takes the mark, and then its own parent (the root).
    ASSERT_TRUE(browser->setItemCheck(&x, 0, false, 1));
    EXPECT_EQ(browser->getItemCheck(&y), 1);
    browser->compactChecks(true);
    EXPECT_EQ(SetPaths(*browser, FXQBrowser::SET_CHECKED), Paths{top});
    screen.Settle();
}

}  // namespace CORVALEN_UNIT
}  // namespace
