// The file-name field over temp folders on the manual clock: the 100 ms debounce and the
// 1000 ms fallback, completions against `find -maxdepth 1 -iname` sorted by `sort -f`, the
// limits (10 rows shown, none from 15 found, none for one exact match), history instead of
// nothing, a folder with its separator made current, the filter's default extension, OK right
// after typing, and the type filter's rows. Tasks run on real worker threads; the tests pump
// the loop until their results arrived.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/file/posix_dir.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "toolkit/layout/fx_packer.h"
#include "toolkit/widgets/fx_list.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/filebrowser/fxq_file_browser.h"
#include "widgetlib/filebrowser/testing/file_tree.h"
#include "widgetlib/filedialog/fxq_file_name_field.h"

namespace {
namespace CORVALEN_UNIT {

using FileBrowserTesting::Output;
using FileBrowserTesting::Quote;
using FileBrowserTesting::Utf8;
using FileBrowserTesting::Wide;

// Holds the lookups of worker threads while closed; the GUI thread always passes.
struct LookupGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;
    int waiting = 0;
    const std::thread::id gui = std::this_thread::get_id();

    void Pass() {
        if (std::this_thread::get_id() == gui) {
            return;
        }
        std::unique_lock<std::mutex> lock(mutex);
        ++waiting;
        changed.notify_all();
        changed.wait(lock, [this] { return !closed; });
        --waiting;
    }
    void Close() {
        const std::lock_guard<std::mutex> lock(mutex);
        closed = true;
    }
    void Open() {
        const std::lock_guard<std::mutex> lock(mutex);
        closed = false;
        changed.notify_all();
    }
    int Waiting() {
        const std::lock_guard<std::mutex> lock(mutex);
        return waiting;
    }
};

// A local folder whose lookups (a path, a name, a sub-folder) wait at the gate, whose every
// directory object (the copies the browser's items make included) is one of its kind, and
// whose special folder of the computer (138) is the given folder.
class HeldDir : public posix_dir {
public:
    HeldDir(LookupGate& gate, const std::string& path, std::string computer)
        : posix_dir(path), gate_(gate), computer_(std::move(computer)) {}

    posix_dir* open_dir(const char16_t* name) override {
        gate_.Pass();
        std::string full;
        return join(name, full) ? Same(full) : nullptr;
    }
    rio_dir* reopen() override { return Same(narrow_path()); }
    posix_dir* open_dir_at(i_dir::iterator* at) override {
        gate_.Pass();
        return Wrapped(posix_dir::open_dir_at(at));
    }
    posix_dir* open_dir_by_id(const file_identifier* id) override {
        gate_.Pass();
        return Wrapped(posix_dir::open_dir_by_id(id));
    }
    posix_dir* open_path_dir(const char16_t** path) override {
        gate_.Pass();
        return Wrapped(posix_dir::open_path_dir(path));
    }
    i_dir::iterator* find(const char16_t* name) override {
        gate_.Pass();
        return posix_dir::find(name);
    }
    posix_dir* open_special_dir(uint32_t kind) override {
        if (kind == FXQFileNameField::kComputerFolder && !computer_.empty()) {
            return new HeldDir(gate_, computer_, computer_);
        }
        return posix_dir::open_special_dir(kind);
    }

private:
    HeldDir* Same(const std::string& path) { return new HeldDir(gate_, path, computer_); }
    HeldDir* Wrapped(posix_dir* plain) {
        std::unique_ptr<posix_dir> owned(plain);
        return owned != nullptr ? Same(owned->narrow_path()) : nullptr;
    }

    LookupGate& gate_;
    std::string computer_;
};

struct Field : ::testing::Test {
    Field() {
        top = box.File("top");
        TestSupport::ShellChecked("mkdir -p " + Quote(top));
        shell = new FXHorizontalFrame(screen.Shell(), 0);
        shell->create();
        Build(std::make_unique<posix_dir>(top));
    }
    ~Field() override {
        gate.Open();
        delete field;  // may be null
        WaitForTasks();
    }
    // A browser over the root folder and a field on it, in place of the last ones.
    void Build(std::unique_ptr<posix_dir> root) {
        delete field;
        WaitForTasks();
        browser.Reset();
        directory = std::move(root);
        browser = FXQFileBrowser::create(directory.get(), &screen.app, nullptr, 0);
        browser->openDirectory(directory.get(), false);
        field = new FXQFileNameField(shell, browser.Get(), FXQFileNameField::FIELD_AUTO_RESTART);
        field->create();
        // A new window's first update pass carries every refresh bit, the synchronise bit
        // (0x800) among them, which would resolve typed text at once instead of after the
        // debounce: the tests start after it.
        field->clearPendingRefresh(0xFFFFFFFFu);
    }

    // Runs the loop until the condition holds; a guard of many seconds only keeps a broken
    // build from hanging.
    bool PumpUntil(const std::function<bool()>& condition) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > limit) {
                return false;
            }
            if (screen.app.peekEvent()) {
                screen.app.runOneEvent();
            } else {
                // A worker's locked call needs the GUI lock, which the loop gives up only
                // while it waits.
                // (The mutex is not fair: the pause lets a waiting worker take it.)
                screen.app.unlock(false);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                screen.app.lock();
            }
        }
        return true;
    }
    // The tasks have ended and the work they posted (the completions go through the idle
    // chores one entry at a time) is done.
    void WaitForTasks() {
        (void)PumpUntil([this] {
            return _taskManager::runningCount() == 0 && screen.app.postedChoreCount() == 0;
        });
        screen.Settle();
    }
    // Types the text as the text field reports it (data: not 0, not 1).
    void Type(const std::string& text) {
        field->setText(Wide(text));
        (void)field->handle(field, FXSEL(SEL_CHANGED, 0), reinterpret_cast<void*>(2));
    }
    // Lets the debounce timer run and waits for the lookup and the completions.
    void Resolve() {
        screen.clock.Advance(FXQFileNameField::kDebounceMilliseconds);
        screen.Settle();
        ASSERT_TRUE(PumpUntil([this] { return !field->isBusy(); }))
            << "debounce " << field->hasDebounceTimer() << " find " << field->findRunning()
            << " live " << _taskManager::liveCount();
        WaitForTasks();
    }
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (int32_t i = 0; i < field->getNumItems(); ++i) {
            rows.push_back(Utf8(field->getItemText(i)));
        }
        return rows;
    }
    std::string CurrentPath() {
        FXQBrowserItem* item = browser->getCurrentItem();
        return item != nullptr ? Utf8(item->getFullName()) : std::string();
    }
    // The oracle: the shown entries matching the prefix, folders with their separator, in
    // `sort -f` order.
    std::vector<std::string> Expected(const std::string& prefix) {
        const std::string listing =
            Output("cd " + Quote(top) + " && find . -mindepth 1 -maxdepth 1 -iname " +
                   Quote(prefix + "*") +
                   " \\( -type d -printf '%f/\\n' -o -printf '%f\\n' \\) | LC_ALL=C sort -f");
        std::vector<std::string> names;
        std::istringstream lines(listing);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty()) {
                names.push_back(line);
            }
        }
        return names;
    }

    LookupGate gate;
    WidgetlibTesting::QuelmarOnScreen screen{Platform::FramebufferMode::Standard(16, 640, 480)};
    TestSupport::Sandbox box;
    std::string top;
    std::unique_ptr<posix_dir> directory;
    Processor::ObjectRef<FXQFileBrowser> browser;
    FXHorizontalFrame* shell = nullptr;
    FXQFileNameField* field = nullptr;
};

TEST_F(Field, TypingWaitsForTheDebounce) {
    TestSupport::ShellChecked("cd " + Quote(top) + " && echo x > report.txt");
    Type("report.txt");
    EXPECT_TRUE(field->isBusy());
    EXPECT_TRUE(field->hasDebounceTimer());
    EXPECT_TRUE(field->hasLongTimer());
    screen.clock.Advance(FXQFileNameField::kDebounceMilliseconds - 1);
    screen.Settle();
    EXPECT_FALSE(field->findRunning());
    EXPECT_TRUE(field->hasDebounceTimer());
    // Typing again starts the wait anew.
    Type("report.txt");
    screen.clock.Advance(FXQFileNameField::kDebounceMilliseconds - 1);
    screen.Settle();
    EXPECT_FALSE(field->findRunning());
    Resolve();
    EXPECT_FALSE(field->isBusy());
    EXPECT_EQ(CurrentPath(), Output("readlink -f " + Quote(top + "/report.txt"), true));
}

// A lookup still held 1000 ms after the typing began: the whole text becomes a new name under
// the computer folder. The held lookup, once let go, still lands; a lookup that ended in time
// is left alone by the fallback.
TEST_F(Field, ALookupHeldTooLongFallsBackToTheComputerFolder) {
    const std::string computer = box.File("computer");
    TestSupport::ShellChecked("mkdir -p " + Quote(computer));
    Build(std::make_unique<HeldDir>(gate, top, computer));
    gate.Close();
    const std::string before = CurrentPath();
    Type("fresh.bin");
    screen.clock.Advance(FXQFileNameField::kDebounceMilliseconds);
    screen.Settle();
    ASSERT_TRUE(PumpUntil([this] { return gate.Waiting() > 0; })) << "the lookup never started";
    // The long wait counts from the typing.
    screen.clock.Advance(FXQFileNameField::kLongWaitMilliseconds -
                         FXQFileNameField::kDebounceMilliseconds - 1);
    screen.Settle();
    EXPECT_TRUE(field->isBusy());
    EXPECT_EQ(CurrentPath(), before);
    screen.clock.Advance(1);
    screen.Settle();
    EXPECT_FALSE(field->isBusy());
    EXPECT_FALSE(field->hasLongTimer());
    EXPECT_EQ(CurrentPath(), Output("readlink -f " + Quote(computer), true) + "/fresh.bin");
    EXPECT_EQ(Utf8(field->getText()), "fresh.bin");

    gate.Open();
    WaitForTasks();
    EXPECT_EQ(CurrentPath(), Output("readlink -f " + Quote(top), true) + "/fresh.bin");

    // In time: the fallback's timer finds nothing to do.
    Type("other.bin");
    Resolve();
    const std::string resolved = CurrentPath();
    EXPECT_EQ(resolved, Output("readlink -f " + Quote(top), true) + "/other.bin");
    screen.clock.Advance(FXQFileNameField::kLongWaitMilliseconds);
    screen.Settle();
    EXPECT_FALSE(field->hasLongTimer());
    EXPECT_EQ(CurrentPath(), resolved);
}

TEST_F(Field, CompletionsAreTheMatchingEntriesInCaseFreeOrder) {
    TestSupport::ShellChecked("cd " + Quote(top) +
                              " && mkdir Notes notebook && touch note.TXT NOTE2 nothing other"
                              " Nx");
    struct Case {
        std::string prefix;
    };
    for (const std::string prefix : {"no", "NOT", "note"}) {
        SCOPED_TRACE(prefix);
        Type(prefix);
        Resolve();
        const std::vector<std::string> expected = Expected(prefix);
        ASSERT_GT(expected.size(), 1u);
        EXPECT_EQ(Rows(), expected);
        EXPECT_EQ(field->getNumVisible(), std::min<int32_t>(expected.size(), 10));
        EXPECT_EQ(field->getListState(), 1u);
    }
}

TEST_F(Field, LimitsOfTheDropDown) {
    // 12 matches: all listed, 10 rows shown; 15 or more: none.
    TestSupport::ShellChecked("cd " + Quote(top) +
                              " && for i in $(seq 10 21); do touch a$i; done"
                              " && for i in $(seq 10 25); do touch b$i; done && touch only");
    Type("a");
    Resolve();
    EXPECT_EQ(Rows(), Expected("a"));
    EXPECT_EQ(Rows().size(), 12u);
    EXPECT_EQ(field->getNumVisible(), 10);

    Type("b");
    Resolve();
    EXPECT_EQ(Expected("b").size(), 16u);
    EXPECT_FALSE(field->isPaneShown());
    EXPECT_TRUE(Rows().empty() || Rows() != Expected("b"));

    // One entry equal to the typed text: no drop-down.
    Type("only");
    Resolve();
    EXPECT_NE(Rows(), std::vector<std::string>{"only"});
}

TEST_F(Field, NothingMatchingShowsTheHistory) {
    browser->addToHistory(Wide("/data/zeta.img"));
    browser->addToHistory(Wide("/data/zebra.img"));
    browser->addToHistory(Wide("/other/zeta.img"));
    Type("/data/ze");
    Resolve();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"/data/zebra.img", "/data/zeta.img"}));
}

TEST_F(Field, AFolderWithItsSeparatorBecomesCurrent) {
    TestSupport::ShellChecked("cd " + Quote(top) + " && mkdir -p sub/inner && touch sub/a sub/b");
    Type("sub/");
    Resolve();
    FXQBrowserItem* folder = browser->getCurrentFolder();
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(Utf8(folder->getFullName()),
              Output("readlink -f " + Quote(top + "/sub"), true) + "/");
    // Its content is offered.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"sub/a", "sub/b", "sub/inner/"}));
}

TEST_F(Field, TheFiltersDefaultExtensionIsAdded) {
    TestSupport::ShellChecked("cd " + Quote(top) + " && touch disk.img");
    ASSERT_TRUE(browser->setFilters(Wide("Images (*.img)\nAll (*)")));
    (void)browser->setCurrentFilter(0);
    ASSERT_EQ(browser->getCurrentFilterIndex(), 0);
    // An existing file found with the extension.
    Type("disk");
    Resolve();
    EXPECT_EQ(CurrentPath(), Output("readlink -f " + Quote(top + "/disk.img"), true));
    // A new name gets it as well.
    Type("fresh");
    Resolve();
    ASSERT_NE(browser->getCurrentItem(), nullptr);
    EXPECT_EQ(Utf8(browser->getCurrentItem()->getName()), "fresh.img");
    // A name with a dot keeps its own.
    Type("fresh.raw");
    Resolve();
    EXPECT_EQ(Utf8(browser->getCurrentItem()->getName()), "fresh.raw");
}

TEST_F(Field, OkRightAfterTypingResolvesFirst) {
    TestSupport::ShellChecked("cd " + Quote(top) + " && touch ready.bin");
    Type("ready.bin");
    ASSERT_TRUE(field->isBusy());
    field->sendUpdate(0x800);
    EXPECT_FALSE(field->isBusy());
    EXPECT_EQ(CurrentPath(), Output("readlink -f " + Quote(top + "/ready.bin"), true));
    EXPECT_TRUE(screen.dialogs.saw("text Processing, please wait..."));
}

TEST_F(Field, TheTypeFilterListsTheBrowsersFilters) {
    ASSERT_TRUE(browser->setFilters(Wide("Images (*.img)\nAll (*)")));
    ASSERT_TRUE(browser->setCurrentFilter(1));
    auto* filter = new FXQFileNameFilter(shell, browser.Get());
    filter->create();
    filter->sendUpdate(0x10);
    ASSERT_EQ(filter->getNumItems(), 2);
    EXPECT_EQ(Utf8(filter->getItemText(0)), "Images (*.img)");
    EXPECT_EQ(filter->getCurrentItem(), 1);
    EXPECT_EQ(filter->getNumVisible(), 2);
    filter->setCurrentItem(0);
    (void)filter->handle(filter, FXSEL(SEL_COMMAND, 0), nullptr);
    EXPECT_EQ(browser->getCurrentFilterIndex(), 0);
    filter->destroy();
    delete filter;
}

// Many lookups one after another, each cancelling the last: every manager goes and nothing
// arrives for a cancelled one (run under TSan as well).
TEST_F(Field, ManyFastTasksEndClean) {
    TestSupport::ShellChecked("cd " + Quote(top) + " && touch alpha beta gamma");
    for (int i = 0; i < 200; ++i) {
        Type(i % 2 == 0 ? "al" : "be");
        (void)field->handle(field, FXSEL(SEL_TIMEOUT, FXQFileNameField::ID_RESOLVE_AUTO), nullptr);
    }
    Resolve();
    EXPECT_EQ(Utf8(field->getText()), "be");
    // The lookup's result may start the completions: those end as well.
    EXPECT_TRUE(PumpUntil([] { return _taskManager::runningCount() == 0; }));
    // Only the field's two controls still hold a manager.
    EXPECT_LE(_taskManager::liveCount(), 2);
}

// The completion task copies the text and the folder under the GUI lock, which the GUI thread
// holds while it does not run its loop: the task is held there while the field goes. Once the
// loop runs, the task finds its field gone, posts nothing and frees its data (ASan checks).
TEST_F(Field, ClosingTheFieldWhileATaskIsHeldPostsNothing) {
    TestSupport::ShellChecked("cd " + Quote(top) + " && touch alpha albert");
    field->setText(Wide("al"));
    (void)field->handle(field, FXSEL(SEL_CHORE, FXQFileNameField::ID_START_AUTO), nullptr);
    ASSERT_TRUE(field->autoRunning());
    EXPECT_EQ(_taskManager::liveCount(), 1);
    delete field;
    field = nullptr;
    const size_t before = screen.app.postedChoreCount();
    WaitForTasks();
    EXPECT_EQ(_taskManager::liveCount(), 0);
    EXPECT_LE(screen.app.postedChoreCount(), before);
}

}  // namespace CORVALEN_UNIT
}  // namespace
