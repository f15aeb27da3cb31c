// The file previews: which preview the panel chooses for files, folders and links; what a plain
// file shows; the folder preview's volume figures against statfs (stat -f, df) on tmpfs and on a
// loop-mounted ext2 image; quick moves through folders; and a preview closed while its space
// query is still running.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/catalog/message_catalog.h"
#include "common/file/posix_dir.h"
#include "processor/nls/size_format.h"
#include "tests/support/loop_device.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "toolkit/layout/fx_label.h"
#include "toolkit/window/fx_shell.h"
#include "widgetlib/app/fxq_format_arg.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/filebrowser/fxq_file_browser.h"
#include "widgetlib/filebrowser/testing/file_tree.h"
#include "widgetlib/filepreview/fxq_file_preview.h"

namespace {
namespace CORVALEN_UNIT {

using FileBrowserTesting::ChildrenByName;
using FileBrowserTesting::Output;
using FileBrowserTesting::Quote;
using FileBrowserTesting::Utf8;
using FileBrowserTesting::Wide;

// ---- A directory stand-in for the space query ----

// A gate the query waits at until the test opens it.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int waiting = 0;
    void Open() {
        const std::lock_guard<std::mutex> guard(mutex);
        open = true;
        changed.notify_all();
    }
};

// What the stand-ins of one test share: figures to report instead of the volume's (none: the
// real ones), the gates per path, the figures each query found, and how many stand-ins live.
struct SpaceLog {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Gate>> gates;
    std::map<std::string, uint64_t> fakeTotal;  // path -> total (free = total / 2)
    std::map<std::string, bool> failing;
    struct Found {
        std::string path;
        uint64_t total;
        uint64_t free;
    };
    std::vector<Found> found;
    std::atomic<int> live{0};
    std::atomic<int> queries{0};
};
SpaceLog* g_log = nullptr;

class StandInDir : public posix_dir {
public:
    explicit StandInDir(const std::string& path) : posix_dir(path), path_(path) { ++g_log->live; }
    ~StandInDir() override { --g_log->live; }

    void space(uint64_t& total, uint64_t& free, uint64_t& available) override {
        std::shared_ptr<Gate> gate;
        {
            const std::lock_guard<std::mutex> guard(g_log->mutex);
            const auto found = g_log->gates.find(path_);
            if (found != g_log->gates.end()) {
                gate = found->second;
            }
        }
        if (gate) {
            std::unique_lock<std::mutex> lock(gate->mutex);
            ++gate->waiting;
            gate->changed.notify_all();
            gate->changed.wait(lock, [&] { return gate->open; });
        }
        posix_dir::space(total, free, available);
        const std::lock_guard<std::mutex> guard(g_log->mutex);
        if (const auto fake = g_log->fakeTotal.find(path_); fake != g_log->fakeTotal.end()) {
            total = fake->second;
            free = fake->second / 2;
        }
        if (g_log->failing[path_]) {
            set_error(0x5A17E0C0FFEE0002ull, 0x40011);
        }
        g_log->found.push_back({path_, total, free});
        ++g_log->queries;
    }

private:
    std::string path_;
};

rio_dir* MakeStandIn(rio_dir* folder) {
    const char16_t* path = folder->path();
    // Keyed by the path without its trailing separator, as the shell writes it.
    return path != nullptr ? new StandInDir(FileBrowserTesting::Trimmed(Utf8(FXString(path))))
                           : nullptr;
}

std::string Trim(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// statfs of the path as stat -f gives it: total and free bytes (fragment size times f_blocks
// and f_bfree).
struct Statfs {
    uint64_t total = 0;
    uint64_t free = 0;
    bool operator==(const Statfs&) const = default;
};
Statfs StatOf(const std::string& path) {
    std::istringstream in(Output("stat -f -c '%S %b %f' " + Quote(path)));
    uint64_t fragment = 0;
    uint64_t blocks = 0;
    uint64_t freeBlocks = 0;
    in >> fragment >> blocks >> freeBlocks;
    return {fragment * blocks, fragment * freeBlocks};
}
uint64_t DfSize(const std::string& path) {
    const std::string out = Output("df -B1 --output=size " + Quote(path) + " | tail -1");
    return std::strtoull(out.c_str(), nullptr, 10);
}

FXString SizeText(uint64_t bytes) {
    return fxqToFXString(Processor::FormatSize(static_cast<double>(bytes), 5, -1));
}
std::string Shown868(uint64_t free, uint64_t total) {
    FXString text;
    (void)formatMessage(text, FXString(catalog_message(868)), SizeText(free), SizeText(total));
    return Utf8(text);
}

struct Previews : ::testing::Test {
    Previews() {
        g_log = &log;
        saved = FXQFileDirPreview::directorySeam();
        FXQFileDirPreview::directorySeam() = &MakeStandIn;
        top = FileBrowserTesting::Trimmed(box.File("top"));
        TestSupport::ShellChecked("mkdir -p " + Quote(top) + "/docs " + Quote(top) + "/f1 " +
                                  Quote(top) + "/f2 " + Quote(top) + "/f3 && echo hello > " +
                                  Quote(top) + "/notes.txt && ln -s docs " + Quote(top) +
                                  "/to-docs");
        directory = std::make_unique<posix_dir>(top);
        browser = FXQFileBrowser::create(directory.get(), &screen.app, nullptr, 0);
        browser->openDirectory(directory.get(), false);
        root = std::make_unique<FXQFileBrowserItem>(directory.get());
        shell = screen.Shell();
    }
    ~Previews() override {
        FXQFileDirPreview::directorySeam() = saved;
        // Every task's directory is gone before the log is.
        WaitFor([&] { return log.live.load() == 0; });
        g_log = nullptr;
    }

    // Runs the loop until the condition holds (the worker threads post when they are done).
    bool WaitFor(const std::function<bool()>& condition) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            screen.Settle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        screen.Settle();
        return true;
    }
    std::unique_ptr<FXQFileBrowserItem> Item(const std::string& name) {
        auto children = ChildrenByName(*browser, root.get());
        auto found = children.find(name);
        return found != children.end() ? std::move(found->second) : nullptr;
    }
    std::unique_ptr<FXQFileBrowserItem> ItemAt(const std::string& path) {
        dirs.push_back(std::make_unique<posix_dir>(path));
        return std::make_unique<FXQFileBrowserItem>(dirs.back().get());
    }
    FXQFileDirPreview* MakeDirPreview() {
        auto* preview = new FXQFileDirPreview(shell, browser.Get());
        preview->create();
        return preview;
    }
    static std::string Info(FXQFileDefaultPreview* preview) {
        return Utf8(preview->getInfoLabel()->getText());
    }

    WidgetlibTesting::QuelmarOnScreen screen;
    SpaceLog log;
    FXQFileDirPreview::DirectorySeam saved = nullptr;
    TestSupport::Sandbox box;
    std::string top;
    std::unique_ptr<posix_dir> directory;
    std::vector<std::unique_ptr<posix_dir>> dirs;
    Processor::ObjectRef<FXQFileBrowser> browser;
    std::unique_ptr<FXQFileBrowserItem> root;
    FXWindow* shell = nullptr;
};

TEST_F(Previews, ThePanelChoosesByTheIconRulesOfTheLinkTarget) {
    auto* holder = new FXShell(&screen.app, 0, 0, 0, 240, 160);
    auto* panel = new FXQFilePreviewPanel(holder, browser.Get());
    EXPECT_EQ(panel->getDefaultWidth(), 270);
    EXPECT_EQ(panel->getDefaultHeight(), 400);
    const auto file = Item("notes.txt");
    const auto folder = Item("docs");
    const auto link = Item("to-docs");
    ASSERT_TRUE(file && folder && link);
    EXPECT_EQ(panel->getFactoryFor(file.get()), &fxqFileDefaultPreviewFactory);
    EXPECT_EQ(panel->getFactoryFor(folder.get()), &fxqFileDirPreviewFactory);
    EXPECT_EQ(panel->getFactoryFor(link.get()), &fxqFileDirPreviewFactory);
    // The factories make the previews (the makers are installed by linking them).
    std::unique_ptr<FXQPreview> made(fxqFileDirPreviewFactory(shell, browser.Get()));
    EXPECT_NE(dynamic_cast<FXQFileDirPreview*>(made.get()), nullptr);
    made.reset(fxqFileDefaultPreviewFactory(shell, browser.Get()));
    EXPECT_NE(dynamic_cast<FXQFileDefaultPreview*>(made.get()), nullptr);
    EXPECT_EQ(dynamic_cast<FXQFileDirPreview*>(made.get()), nullptr);
    made.reset();
    delete holder;
}

TEST_F(Previews, APlainFileShowsIconNameTypeAndNoProperties) {
    auto* preview = new FXQFileDefaultPreview(shell, browser.Get());
    preview->create();
    const auto file = Item("notes.txt");
    ASSERT_TRUE(file);
    preview->setItem(file.get());
    EXPECT_TRUE(preview->shown());
    EXPECT_EQ(Utf8(preview->getTitleLabel()->getText()), "notes.txt");
    EXPECT_EQ(preview->getTitleLabel()->getText(), browser->getDisplayName(file.get()));
    ASSERT_NE(preview->getTitleLabel()->getIcon(), nullptr);
    EXPECT_EQ(preview->getTitleLabel()->getIcon(), browser->getClosedIcon(file.get()));
    EXPECT_EQ(preview->getTypeLabel()->getText(), browser->getTypeName(file.get()));
    EXPECT_FALSE(preview->getTypeLabel()->getText().empty());
    EXPECT_EQ(Info(preview), "No document properties are available for this file.");
    EXPECT_EQ(log.queries.load(), 0);
    delete preview;
}

// The figures of a folder's volume against statfs, on tmpfs and on an ext2 image mounted
// through a loop device.
void ExpectFiguresOf(Previews& f, const std::string& folderPath) {
    SCOPED_TRACE(folderPath);
    FXQFileDirPreview* preview = f.MakeDirPreview();
    // Other users of a shared volume may change its free space between our query and the
    // oracle's: the query is repeated until both agree with a statfs taken before and after.
    bool agreed = false;
    for (int attempt = 0; attempt < 10 && !agreed; ++attempt) {
        const Statfs before = StatOf(folderPath);
        const auto item = f.ItemAt(folderPath);
        const int queries = f.log.queries.load();
        preview->setItem(item.get());
        ASSERT_TRUE(f.WaitFor(
            [&] { return f.log.queries.load() > queries && Previews::Info(preview) != " "; }));
        const Statfs after = StatOf(folderPath);
        const SpaceLog::Found found = f.log.found.back();
        EXPECT_EQ(found.path, folderPath);
        if (!(before == after) || found.total != before.total || found.free != before.free) {
            continue;
        }
        agreed = true;
        EXPECT_EQ(found.total, DfSize(folderPath));
        EXPECT_EQ(Previews::Info(preview), Shown868(found.free, found.total));
        EXPECT_GT(found.total, 0u);
    }
    EXPECT_TRUE(agreed);
    delete preview;
}

TEST_F(Previews, TmpfsFolderShowsStatfsFigures) {
    std::string base = "/dev/shm";
    if (Trim(Output("stat -f -c %T " + Quote(base) + " 2>/dev/null")) != "tmpfs") {
        GTEST_SKIP() << "no tmpfs at /dev/shm";
    }
    const std::string folder = Trim(Output("mktemp -d /dev/shm/preview-XXXXXX"));
    ASSERT_FALSE(folder.empty());
    struct Remove {
        std::string path;
        ~Remove() { (void)TestSupport::Shell("rm -rf " + Quote(path)); }
    } remove{folder};
    ExpectFiguresOf(*this, folder);
}

TEST_F(Previews, LoopMountedExt2FolderShowsStatfsFigures) {
    if (::geteuid() != 0 ||
        TestSupport::Shell("command -v mkfs.ext2 && command -v losetup >/dev/null") != 0) {
        GTEST_SKIP() << "needs root, mkfs.ext2 and losetup";
    }
    const std::string image = box.MakeImage("vol.img", 8 << 20);
    TestSupport::ShellChecked("mkfs.ext2 -q -F " + Quote(image));
    // Detached by its own name when the test ends (or its process dies).
    TestSupport::AttachedLoop loop(image);
    if (loop.device().empty()) {
        GTEST_SKIP() << "no loop device available: " << loop.error();
    }
    const std::string device = loop.device();
    const std::string mountPoint = box.File("mnt");
    box.MakeDir("mnt");
    struct Unmount {
        std::string mountPoint;
        ~Unmount() { (void)TestSupport::Shell("umount " + Quote(mountPoint) + " 2>/dev/null"); }
    } unmount{mountPoint};
    if (TestSupport::Shell("mount " + Quote(device) + " " + Quote(mountPoint)) != 0) {
        GTEST_SKIP() << "mounting is not permitted here";
    }
    TestSupport::ShellChecked("mkdir " + Quote(mountPoint + "/inner") +
                              " && head -c 300000 "
                              "/dev/urandom > " +
                              Quote(mountPoint + "/inner/data"));
    ExpectFiguresOf(*this, mountPoint + "/inner");
}

TEST_F(Previews, ALinkToAFolderPreviewsTheTarget) {
    FXQFileDirPreview* preview = MakeDirPreview();
    const auto link = Item("to-docs");
    ASSERT_TRUE(link);
    preview->setItem(link.get());
    ASSERT_TRUE(WaitFor([&] { return Info(preview) != " "; }));
    ASSERT_EQ(log.found.size(), 1u);
    EXPECT_EQ(log.found[0].path, Trim(Output("readlink -f " + Quote(top + "/to-docs"))));
    EXPECT_EQ(Utf8(preview->getTitleLabel()->getText()), "docs");
    EXPECT_EQ(Info(preview), Shown868(log.found[0].free, log.found[0].total));
    delete preview;
}

TEST_F(Previews, AVolumeErrorLeavesTheInfoLineBlank) {
    log.failing[top + "/docs"] = true;
    FXQFileDirPreview* preview = MakeDirPreview();
    const auto folder = Item("docs");
    preview->setItem(folder.get());
    ASSERT_TRUE(
        WaitFor([&] { return log.queries.load() == 1 && screen.app.postedChoreCount() == 0; }));
    EXPECT_EQ(Info(preview), " ");
    delete preview;
}

// Quick moves: the first folder's result is already queued when the preview moves on, the
// middle ones are still measuring and finish late, the last one is held until the others are
// done; no figures show until the last folder's, and those stay.
TEST_F(Previews, QuickMovesEndWithTheLastFoldersFigures) {
    const std::vector<std::string> names = {"f1", "f2", "docs", "f3"};
    for (size_t i = 0; i < names.size(); ++i) {
        log.fakeTotal[top + "/" + names[i]] = (i + 1) << 30;
    }
    for (const char* held : {"f2", "docs", "f3"}) {
        log.gates[top + "/" + std::string(held)] = std::make_shared<Gate>();
    }
    const auto waitingAt = [&](const std::string& name) {
        return WaitFor([&] {
            const std::shared_ptr<Gate>& gate = log.gates[top + "/" + name];
            const std::lock_guard<std::mutex> guard(gate->mutex);
            return gate->waiting == 1;
        });
    };
    FXQFileDirPreview* preview = MakeDirPreview();
    std::vector<std::unique_ptr<FXQFileBrowserItem>> items;
    for (const std::string& name : names) {
        items.push_back(Item(name));
        ASSERT_TRUE(items.back());
    }
    screen.Settle();
    const size_t queuedBefore = screen.app.postedChoreCount();
    preview->setItem(items[0].get());
    // Not dispatched: the chore waits in the queue.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (screen.app.postedChoreCount() == queuedBefore &&
           std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GT(screen.app.postedChoreCount(), queuedBefore);
    for (size_t i = 1; i < items.size(); ++i) {
        preview->setItem(items[i].get());
    }
    // The earlier folders end while the last one is still measuring: nothing shows.
    for (const char* name : {"f2", "docs"}) {
        ASSERT_TRUE(waitingAt(name));
        log.gates[top + "/" + std::string(name)]->Open();
    }
    ASSERT_TRUE(WaitFor([&] { return log.queries.load() == 3; }));
    ASSERT_TRUE(waitingAt("f3"));
    screen.Settle();
    EXPECT_EQ(Info(preview), " ");
    EXPECT_EQ(screen.app.postedChoreCount(), queuedBefore);
    log.gates[top + "/f3"]->Open();
    const std::string last = Shown868(2ull << 30, 4ull << 30);
    ASSERT_TRUE(WaitFor([&] { return Info(preview) != " "; }));
    EXPECT_EQ(Info(preview), last);
    ASSERT_TRUE(WaitFor([&] { return log.queries.load() == 4 && log.live.load() == 0; }));
    EXPECT_EQ(Info(preview), last);
    delete preview;
}

// Many tasks started and stopped in a row, with the loop running in between now and then: every
// task's data is freed, and the last folder's figures show (also a check for the thread
// sanitizer).
TEST_F(Previews, ManyQuickTasksEndCleanly) {
    const std::vector<std::string> names = {"f1", "f2", "docs", "f3"};
    for (size_t i = 0; i < names.size(); ++i) {
        log.fakeTotal[top + "/" + names[i]] = (i + 1) << 20;
    }
    std::vector<std::unique_ptr<FXQFileBrowserItem>> items;
    for (const std::string& name : names) {
        items.push_back(Item(name));
    }
    FXQFileDirPreview* preview = MakeDirPreview();
    constexpr int kMoves = 60;
    for (int i = 0; i < kMoves; ++i) {
        preview->setItem(items[i % items.size()].get());
        if (i % 7 == 0) {
            screen.Settle();
        }
    }
    const std::string last = Shown868(((kMoves - 1) % 4 + 1) << 19, ((kMoves - 1) % 4 + 1) << 20);
    ASSERT_TRUE(WaitFor([&] { return log.live.load() == 0 && Info(preview) != " "; }));
    EXPECT_EQ(Info(preview), last);
    delete preview;
}

// Closed while its query is held: nothing is posted, and the task's directory and data go with
// the thread (the leak checker sees the rest).
TEST_F(Previews, ClosingWhileTheQueryIsHeldPostsNothing) {
    const std::string path = top + "/docs";
    auto gate = std::make_shared<Gate>();
    log.gates[path] = gate;
    FXQFileDirPreview* preview = MakeDirPreview();
    const auto folder = Item("docs");
    preview->setItem(folder.get());
    ASSERT_TRUE(WaitFor([&] {
        const std::lock_guard<std::mutex> guard(gate->mutex);
        return gate->waiting == 1;
    }));
    screen.Settle();
    const size_t queued = screen.app.postedChoreCount();
    delete preview;
    gate->Open();
    ASSERT_TRUE(WaitFor([&] { return log.queries.load() == 1 && log.live.load() == 0; }));
    EXPECT_EQ(screen.app.postedChoreCount(), queued);
}

}  // namespace CORVALEN_UNIT
}  // namespace
