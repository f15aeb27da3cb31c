// The file browser's history in the registry (read back by Python's configparser), the check
// of a file name before saving (read-only mount, missing privileges, overwrite question; no
// file left behind, no existing file changed) and the change notification of watched folders,
// also after the browser is gone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/catalog/message_catalog.h"
#include "platform/testing/hook_race.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"
#include "toolkit/settings/fx_registry.h"
#include "widgetlib/app/fxq_message_box.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"
#include "widgetlib/filebrowser/fxq_file_browser.h"
#include "widgetlib/filebrowser/fxq_file_preview_factory.h"
#include "widgetlib/filebrowser/testing/file_tree.h"

namespace {
namespace CORVALEN_UNIT {

using FileBrowserTesting::Utf8;
using FileBrowserTesting::Wide;

using FileBrowserTesting::Output;
using FileBrowserTesting::Quote;

// The texts of the message boxes shown so far.
std::vector<std::string> BoxTexts(WidgetlibTesting::QuelmarOnScreen& screen) {
    std::vector<std::string> out;
    // The requests pile up over a test, so a test that wants the boxes of one check clears the
    // list just before it.
    for (const FXQMessageBox::Request& request : screen.dialogs.requests) {
        out.push_back(Utf8(request.text));
    }
    return out;
}

// The message text of that number with its first {0} replaced by the fill; the 3 is the length of
// the placeholder. A text without {0} comes back unchanged, so a test can build its expected text
// the same way for any number.
std::string Filled(uint32_t number, const std::string& fill) {
    std::string text = Utf8(FXString(catalog_message(number)));
    const size_t at = text.find("{0}");
    if (at != std::string::npos) {
        text.replace(at, 3, fill);
    }
    return text;
}

// History.

TEST(FXQFileBrowserHistory, AtMostTwentyNewestFirstWithoutDuplicates) {
    TestSupport::Sandbox box;
    const std::string settings = box.File("settings");
    std::vector<std::string> added;
    {
        // The first application lives in an inner scope, so it is gone before a second one is made
        // on the same settings file further down. What the second one knows of the history can
        // then come from the file alone.
        WidgetlibTesting::QuelmarOnScreen screen(Platform::FramebufferMode::Standard(16, 64, 48),
                                                 settings);
        posix_dir start(box.path());
        auto browser = FXQFileBrowser::create(&start, &screen.app, nullptr, 0);
        browser->setHistoryKey(Wide("FileHistory"));
        // Thirty additions over 24 different paths: i = 24 to 29 add p0 to p5 a second time, and
        // those six must move to the front instead of showing up twice. The '=' inside the path
        // checks that a value may contain the character that separates key and value in the file.
        for (int i = 0; i < 30; ++i) {
            const std::string path =
                "/data/p" + std::to_string(i % 24) + "/file=" + std::to_string(i % 24);
            browser->addToHistory(Wide(path));
            added.push_back(path);
        }
        browser->saveHistory();
        ASSERT_TRUE(screen.app.reg()->write());
    }
    // The newest first, each once, twenty of them.
    std::vector<std::string> expected;
    // Walking back from the last addition gives p5 to p0 (i = 29 to 24) and then p23 to p10 (i =
    // 23 to 10), which makes 6 + 14 = 20 paths. The paths p6 to p9 are the ones that fall off the
    // end.
    for (auto path = added.rbegin(); path != added.rend() && expected.size() < 20; ++path) {
        if (std::find(expected.begin(), expected.end(), *path) == expected.end()) {
            expected.push_back(*path);
        }
    }
    // The raw parser does no interpolation and has '=' as its one delimiter. It splits a line at
    // the first one, so "file=5" at the end of a path survives. The entries are read by their
    // numbers from 0 up, so a missing number raises an error in the script instead of going
    // unnoticed.
    box.WriteFile("read.py",
                  "import configparser, sys\n"
                  "c = configparser.RawConfigParser(delimiters=('=',))\n"
                  "c.optionxform = str\n"
                  "c.read(sys.argv[1])\n"
                  "s = c['FileHistory']\n"
                  "print(len(s))\n"
                  "for i in range(len(s)):\n"
                  "    print(s[str(i)])\n");
    std::string expectedText = std::to_string(expected.size()) + "\n";
    for (const std::string& path : expected) {
        expectedText += path + "\n";
    }
    EXPECT_EQ(Output("python3 " + Quote(box.File("read.py")) + " " + Quote(settings)),
              expectedText);

    // Reading stops at the first missing number.
    box.WriteFile("gap.py",
                  "import configparser, sys\n"
                  "c = configparser.RawConfigParser(delimiters=('=',))\n"
                  "c.optionxform = str\n"
                  "c.read(sys.argv[1])\n"
                  "c.remove_option('FileHistory', '3')\n"
                  "c.set('FileHistory', '4', '/data/p0/file=0')\n"
                  "c.write(open(sys.argv[1], 'w'), space_around_delimiters=False)\n");
    // Number 3 is taken out while number 4 stays, with another path. A reader that skipped the gap
    // would pick up number 4 and the later ones; one that stops there ends with numbers 0 to 2.
    TestSupport::ShellChecked("python3 " + Quote(box.File("gap.py")) + " " + Quote(settings));
    WidgetlibTesting::QuelmarOnScreen screen(Platform::FramebufferMode::Standard(16, 64, 48),
                                             settings);
    posix_dir start(box.path());
    auto browser = FXQFileBrowser::create(&start, &screen.app, nullptr, 0);
    browser->setHistoryKey(Wide("FileHistory"));
    // The fixture's application starts with its defaults only; the file is read here.
    ASSERT_TRUE(screen.app.reg()->read());
    // This is p4, stored under number 1. It is put into the history before loading, so that
    // loading meets an entry it already has; the result must be p5, p4, p3 with p4 listed once and
    // in second place.
    browser->addToHistory(Wide(expected[1]));
    browser->loadHistory();
    std::vector<std::string> loaded;
    for (const FXString& path : browser->getHistory()) {
        loaded.push_back(Utf8(path));
    }
    // The entry already there moves to its place among the read ones.
    EXPECT_EQ(loaded, std::vector<std::string>(expected.begin(), expected.begin() + 3));
}

// The save check.

struct SaveCheck : ::testing::Test {
    // The folder holds one entry of each sort the check tells apart: a file with known content, a
    // link to it, a link to nothing, a folder and a link to that folder. The file's content is
    // compared again at the end of the name test.
    SaveCheck() {
        folder = box.File("place");
        TestSupport::ShellChecked(
            "mkdir -p " + Quote(folder) + "/sub && echo keep > " + Quote(folder + "/existing.txt") +
            " && ln -s existing.txt " + Quote(folder + "/link.txt") + " && ln -s nowhere " +
            Quote(folder + "/dangling.txt") + " && ln -s sub " + Quote(folder + "/link_dir"));
    }
    // The directory is held by the fixture, so it stays alive while the test uses the browser it
    // gets back. A second call replaces it, so a test should be finished with the first browser by
    // then.
    Processor::ObjectRef<FXQFileBrowser> BrowserAt(const std::string& path) {
        directory = std::make_unique<posix_dir>(path);
        auto browser = FXQFileBrowser::create(directory.get(), &screen.app, nullptr, 0);
        browser->openDirectory(directory.get(), false);
        return browser;
    }
    // The state of a folder as text: path, type and size of each entry, then the checksum of each
    // plain file. A file left behind, removed or changed makes two listings differ. Links are
    // listed as links and not followed, and both parts are sorted because find gives no fixed
    // order. Times and permissions are not part of it.
    std::string Listing(const std::string& path) {
        return Output("cd " + Quote(path) +
                      " && find . -printf '%p %y %s\\n' | sort && "
                      "find . -type f -exec sha256sum {} + | sort");
    }

    // Members are destroyed in reverse order: the directory goes before the sandbox that holds its
    // folder, and the screen with the application goes last.
    WidgetlibTesting::QuelmarOnScreen screen;
    TestSupport::Sandbox box;
    std::string folder;
    std::unique_ptr<posix_dir> directory;
};

TEST_F(SaveCheck, NamesAndModesAnswerAsTheyShould) {
    auto browser = BrowserAt(folder);
    const std::string before = Listing(folder);
    // The answer is what the message box returns if one is shown. It decides the result in the
    // SAVE_ASK_OVERWRITE rows: for existing.txt, BUTTON_YES gives true, while BUTTON_NO and the
    // other value 2 both give false. A folder, also behind a link, is refused without any box.
    const struct {
        const char* name;
        uint32_t mode;
        uint32_t answer;
        bool result;
        uint32_t message;  // 0: no box
    } kCases[] = {
        {"", 0, 1, false, 697},
        {"new.txt", 0, 1, true, 0},
        {"new.txt", FXQFileBrowser::SAVE_NO_CREATE, 1, true, 0},
        {"existing.txt", 0, 1, true, 0},
        {"existing.txt", FXQFileBrowser::SAVE_ASK_OVERWRITE, FXQMessageBox::BUTTON_YES, true, 850},
        {"existing.txt", FXQFileBrowser::SAVE_ASK_OVERWRITE, FXQMessageBox::BUTTON_NO, false, 850},
        {"existing.txt", FXQFileBrowser::SAVE_ASK_OVERWRITE, 2, false, 850},
        {"link.txt", FXQFileBrowser::SAVE_ASK_OVERWRITE, FXQMessageBox::BUTTON_YES, true, 850},
        {"sub", 0, 1, false, 0},
        {"link_dir", 0, 1, false, 0},
        // A dangling link is an entry that exists: it is not probed (nothing made through it).
        {"dangling.txt", 0, 1, true, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(c.mode));
        screen.dialogs.requests.clear();
        // The answer has to be in place before the check, since the box is answered while
        // checkSaveTarget is still running.
        screen.dialogs.boxAnswer = c.answer;
        (void)browser->selectFilePath(Wide(c.name), false);
        // Selecting a name without an entry, such as new.txt, must still leave a current item,
        // because the check takes its target from there.
        ASSERT_NE(browser->getCurrentFileItem(), nullptr);
        EXPECT_EQ(browser->checkSaveTarget(nullptr, c.mode), c.result);
        const std::vector<std::string> texts = BoxTexts(screen);
        if (c.message == 0) {
            EXPECT_TRUE(texts.empty());
        } else {
            ASSERT_EQ(texts.size(), 1u);
            // The path is asked of the item and not put together from the name: a link item
            // answers the path of its target, so for link.txt the box has to name existing.txt.
            const std::string path = Utf8(browser->getCurrentFileItem()->getPath());
            EXPECT_EQ(texts[0], Filled(c.message, path));
            EXPECT_EQ(
                screen.dialogs.requests[0].options & FXQMessageBox::KIND_MASK,
                c.message == 850 ? FXQMessageBox::KIND_CONFIRMATION : FXQMessageBox::KIND_ERROR);
        }
        // Compared after each row, also where the overwrite question was answered with yes: the
        // check gives permission and does not itself write, and a trial file for new.txt must be
        // gone again.
        EXPECT_EQ(Listing(folder), before);
    }
    EXPECT_EQ(Output("cat " + Quote(folder + "/existing.txt")), "keep\n");
}

TEST_F(SaveCheck, AReadOnlyMountSaysTheDriveIsReadOnly) {
    // Mounting needs root, and the two tools may not be installed; the test is then skipped and
    // does not fail.
    if (::geteuid() != 0 || TestSupport::Shell("command -v mkfs.ext2 && command -v losetup") != 0) {
        GTEST_SKIP() << "needs root, mkfs.ext2 and losetup";
    }
    const std::string image = box.MakeImage("ro.img", 4 << 20);
    // The file system is made in the image before it is mounted, as nothing can be written to it
    // through the read-only mount.
    TestSupport::ShellChecked("mkfs.ext2 -q -F " + Quote(image));
    std::string device;
    if (TestSupport::Shell("losetup --find --show " + Quote(image), &device) != 0 ||
        device.empty()) {
        GTEST_SKIP() << "no loop device available: " << device;
    }
    // The command's output ends in a newline. It has to go, because the device name is quoted into
    // later commands and the newline would count as part of the name.
    while (!device.empty() && device.back() == '\n') {
        device.pop_back();
    }
    const std::string mountPoint = box.File("mnt");
    box.MakeDir("mnt");
    // Undoes the set-up on any way out from here, be it a skip, a failed ASSERT or the normal end.
    // The order matters: a loop device is in use while it is mounted, so umount comes first. Its
    // error text is dropped, since the mount may never have succeeded. Being a local, it runs
    // before the fixture's sandbox with the image is destroyed.
    struct Detach {
        std::string device;
        std::string mountPoint;
        ~Detach() {
            (void)TestSupport::Shell("umount " + Quote(mountPoint) + " 2>/dev/null");
            (void)TestSupport::Shell("losetup -d " + Quote(device));
        }
    } detach{device, mountPoint};
    if (TestSupport::Shell("mount -o ro " + Quote(device) + " " + Quote(mountPoint)) != 0) {
        GTEST_SKIP() << "mounting is not permitted here";
    }
    auto browser = BrowserAt(mountPoint);
    const std::string before = Listing(mountPoint);
    (void)browser->selectFilePath(Wide("saved.txt"), false);
    screen.dialogs.requests.clear();
    // Mode 0 tries the place out. Even root cannot create a file on this mount, so the answer must
    // be the read-only text (667) and not the one for missing privileges (717) that the next test
    // expects.
    EXPECT_FALSE(browser->checkSaveTarget(nullptr, 0));
    const std::vector<std::string> texts = BoxTexts(screen);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], Filled(667, mountPoint + "/saved.txt"));
    EXPECT_EQ(Listing(mountPoint), before);
    // With the mode that does not try to create, the place is not probed.
    EXPECT_TRUE(browser->checkSaveTarget(nullptr, FXQFileBrowser::SAVE_NO_CREATE));
}

TEST_F(SaveCheck, AnUnprivilegedUserIsToldOfTheMissingPrivileges) {
    // The test runs in two processes. As root the value is empty: the parent prepares the folder
    // and starts this same test again as another user, with the folder's path as the value. The
    // child finds the value and goes on to the real check below.
    const std::string child = FileBrowserTesting::ChildValue();
    if (child.empty()) {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "needs root to drop to another user";
        }
        FileBrowserTesting::OpenForOthers(folder);
        const std::string before = Listing(folder);
        std::string output;
        // The name must match this test's suite and name exactly, as it selects what the child
        // runs. The child's output is shown if it fails.
        EXPECT_TRUE(FileBrowserTesting::RunUnprivileged(
            "SaveCheck.AnUnprivilegedUserIsToldOfTheMissingPrivileges", folder, &output))
            << output;
        // The parent compares its folder once more after the child has ended, so a file that the
        // child managed to leave there would show.
        EXPECT_EQ(Listing(folder), before);
        return;
    }
    // In the child: the parent's folder belongs to root and may not be written.
    auto browser = BrowserAt(child);
    (void)browser->selectFilePath(Wide("saved.txt"), false);
    screen.dialogs.requests.clear();
    // The child's fixture has made a folder of its own too, which this user may write; the check
    // is aimed at the parent's folder through the value instead.
    EXPECT_FALSE(browser->checkSaveTarget(nullptr, 0));
    const std::vector<std::string> texts = BoxTexts(screen);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], Filled(717, child + "/saved.txt"));
}

TEST_F(SaveCheck, RemovableKindsAreNotProbed) {
    // A folder whose directory says it is a removable drive: the check answers true at once.
    struct RemovableDir : posix_dir {
        using posix_dir::posix_dir;
        uint32_t dir_type() override { return 130; }
        posix_dir* open_dir(const char16_t* name) override {
            std::string full;
            // The joined path is written to full; when join answers false there is no directory to
            // open, and the caller gets null.
            return join(name, full) ? new RemovableDir(full) : nullptr;
        }
        rio_dir* reopen() override { return new RemovableDir(narrow_path()); }
        posix_dir* open_dir_at(i_dir::iterator* at) override {
            // The base class does the opening, and just the path of its result is used. The
            // unique_ptr frees that plain directory once the RemovableDir is made, and a failed
            // open is passed on as null.
            std::unique_ptr<posix_dir> plain(posix_dir::open_dir_at(at));
            return plain != nullptr ? new RemovableDir(plain->narrow_path()) : nullptr;
        }
        posix_dir* open_path_dir(const char16_t** path) override {
            std::unique_ptr<posix_dir> plain(posix_dir::open_path_dir(path));
            return plain != nullptr ? new RemovableDir(plain->narrow_path()) : nullptr;
        }
    };
    RemovableDir removable(folder);
    auto browser = FXQFileBrowser::create(&removable, &screen.app, nullptr, 0);
    browser->openDirectory(&removable, false);
    const std::string before = Listing(folder);
    (void)browser->selectFilePath(Wide("made.txt"), false);
    ASSERT_NE(browser->getCurrentFileItem(), nullptr);
    // Makes sure that the claim has reached the item's own parent directory. Without this, the
    // true answer below could simply come from the folder being writable.
    ASSERT_EQ(browser->getCurrentFileItem()->getParentDir()->dir_type(), 130u);
    EXPECT_TRUE(browser->checkSaveTarget(nullptr, 0));
    EXPECT_EQ(Listing(folder), before);
    EXPECT_TRUE(screen.dialogs.requests.empty());
}

// Change notification.

// A view that counts the folder-change notifications it is sent.
class ChangeView : public FXObject {
    FXDECLARE(ChangeView)
public:
    // Notes each change that names an item and ignores a message without data or item. The path is
    // copied out as text at once, so the test holds no pointer to the item after the call.
    int32_t onFolderChanged(FXObject* sender, FXSelector, void* data) {
        const auto* change = static_cast<const FXQFileBrowser::FolderChange*>(data);
        if (change != nullptr && change->item != nullptr) {
            paths.push_back(Utf8(change->item->getPath()));
            fromBrowser = sender;
            last = {change->first, change->second};
        }
        return 1;
    }
    std::vector<std::string> paths;
    FXObject* fromBrowser = nullptr;
    // The start value -1, -1 stands for "nothing received yet" and differs from the pair 0, 4 that
    // the test expects.
    std::pair<int32_t, int32_t> last{-1, -1};
};
// Just the refresh command is mapped to the handler, so other messages the browser sends to its
// views are not counted.
const FXMapEntry ChangeViewMap[] = {
    FXMAPFUNC(SEL_COMMAND, FXQDocument::ID_REFRESH, ChangeView::onFolderChanged)};
FXIMPLEMENT(ChangeView, FXObject, ChangeViewMap, ARRAYNUMBER(ChangeViewMap))

struct Watch : ::testing::Test {
    Watch() {
        folder = box.File("watched");
        box.MakeDir("watched");
        directory = std::make_unique<posix_dir>(folder);
        browser = FXQFileBrowser::create(directory.get(), &screen.app, nullptr, 0);
        (void)browser->handle(&view, FXSEL(SEL_CREATE, 0), nullptr);
    }
    ~Watch() override {
        // One test drops the browser itself after sending SEL_DESTROY; the reference is then null
        // and there is nothing left to sign off from.
        if (browser) {
            (void)browser->handle(&view, FXSEL(SEL_DESTROY, 0), nullptr);
        }
    }
    // Runs the loop until the view has seen a change or the watcher has looked often enough
    // (every look is counted once its report was delivered).
    void WaitForLooks(posix_dir* watched, uint64_t more) {
        // The count is read on entry, so "more" means looks from now on. The wait just sleeps:
        // calls posted to the application meanwhile stay queued until screen.Settle is called.
        const uint64_t until = watched->watch_looks() + more;
        while (watched->watch_looks() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // A new file by the shell, with the folder's time moved on so that the change shows on
    // file systems of coarse time stamps too.
    void MakeFile(const std::string& name) {
        // The counter grows with each call, so the folder's time is set to now + 1 second, then
        // now + 2, and so on. Two files made within the same second thus still give the folder two
        // different times.
        TestSupport::ShellChecked("touch " + Quote(folder + "/" + name) + " && touch -d '+" +
                                  std::to_string(++bumps) + " seconds' " + Quote(folder));
    }

    WidgetlibTesting::QuelmarOnScreen screen;
    TestSupport::Sandbox box;
    std::string folder;
    std::unique_ptr<posix_dir> directory;
    Processor::ObjectRef<FXQFileBrowser> browser;
    ChangeView view;
    int bumps = 0;
};

TEST_F(Watch, AFileMadeByTheShellReachesTheViews) {
    ASSERT_TRUE(browser->watchFolder(browser->getRoot()));
    ASSERT_EQ(browser->watchedCount(), 1u);
    // The look counter belongs to posix_dir, so it is asked of the very directory the browser
    // watches.
    auto* watched = dynamic_cast<posix_dir*>(browser->watchedDirectory(0));
    ASSERT_NE(watched, nullptr);
    WaitForLooks(watched, 2);  // the first look only records the time
    for (int round = 1; round <= 2; ++round) {
        MakeFile("new" + std::to_string(round));
        // Polled without a deadline of its own: the test's timeout ends a run that hangs.
        while (view.paths.size() < static_cast<size_t>(round)) {
            screen.Settle();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The notification names the watched folder and not the new file in it.
        EXPECT_EQ(FileBrowserTesting::Trimmed(view.paths.back()), folder);
        EXPECT_EQ(view.fromBrowser, browser.Get());
        EXPECT_EQ(view.last, std::make_pair(0, 4));
    }
    // Unwatched, a change reaches nobody.
    EXPECT_TRUE(browser->unwatchFolder(browser->getRoot()));
    EXPECT_EQ(browser->watchedCount(), 0u);
    MakeFile("after");
    screen.Settle();
    // The two changes from the loop are still the only ones: the file made after unwatching added
    // none.
    EXPECT_EQ(view.paths.size(), 2u);
}

TEST_F(Watch, NothingArrivesOnceTheBrowserIsGoneEvenWithACallQueued) {
    ASSERT_TRUE(browser->watchFolder(browser->getRoot()));
    auto* watched = dynamic_cast<posix_dir*>(browser->watchedDirectory(0));
    ASSERT_NE(watched, nullptr);
    WaitForLooks(watched, 2);
    // The change is reported and its call posted, but the loop has not run it yet.
    MakeFile("queued");
    // Waits for one further look without calling Settle, so whatever the watcher posts stays in
    // the queue.
    const uint64_t looks = watched->watch_looks();
    while (watched->watch_looks() == looks) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    (void)browser->handle(&view, FXSEL(SEL_DESTROY, 0), nullptr);
    browser = nullptr;  // the last reference: the browser is destroyed here
    // With the count at 0 it is certain that neither the watcher nor a queued call keeps the
    // browser alive.
    EXPECT_EQ(FXQFileBrowser::liveCount(), 0);
    // Now the queue is run with the browser already destroyed; a queued call must cope with that
    // and must not reach the view, which still exists.
    screen.Settle();
    EXPECT_TRUE(view.paths.empty());
    MakeFile("later");
    screen.Settle();
    EXPECT_TRUE(view.paths.empty());
}

// The file previews install their makers while a browser of another thread asks for previews.
TEST(FileBrowserPreviewMakers, AreReplacedWhileAnotherThreadMakesPreviews) {
    struct Case {
        Platform::HookSlot<FXQPreviewFactory>& slot;
        FXQPreview* (*factory)(FXWindow*, FXQBrowser*);
    } cases[] = {{fxqfiledefaultpreviewmaker(), &fxqFileDefaultPreviewFactory},
                 {fxqfiledirpreviewmaker(), &fxqFileDirPreviewFactory}};
    // A maker that answers null. It differs as a value from an empty slot but gives the caller the
    // same result.
    const FXQPreviewFactory none = [](FXWindow*, FXQBrowser*) -> FXQPreview* { return nullptr; };
    for (const Case& c : cases) {
        // Set returns the maker that was installed, which is put back at the end so that other
        // tests in this process find it unchanged.
        const FXQPreviewFactory before = c.slot.Set(none);
        Platform::Testing::RaceInstallsWithReads(
            [&](int round) { (void)c.slot.Set(round % 2 == 0 ? nullptr : none); },
            [&] { EXPECT_EQ(c.factory(nullptr, nullptr), nullptr); });
        // Putting the old maker back returns the one from the last round. Expecting none here
        // means that the last round was an odd one, as an even one leaves the slot empty.
        EXPECT_EQ(c.slot.Set(before), none);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
