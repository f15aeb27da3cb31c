// The event loop over the graphics layer's stand-ins, on a manual clock: what one cycle does
// first, nested modal loops and stop, a signal from a shell ending a wait, the screen mode and
// the theme chosen for each depth, the window-size signal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>

#include "graphics/display/gr_wait_event.h"
#include "graphics/window/gr_window.h"
#include "platform/power.h"
#include "toolkit/app/fx_theme.h"
#include "toolkit/app/testing/app_on_screen.h"
#include "toolkit/app/testing/console_keys.h"
#include "toolkit/testing/fatal_catcher.h"

#include <unicode/brkiter.h>
#include <unicode/coll.h>

namespace {
namespace CORVALEN_UNIT {

using Platform::FramebufferMode;
using ToolkitTesting::AppOnScreen;
using ToolkitTesting::Received;
using ToolkitTesting::RecordingWindow;

// The scan code of the "a" key; with bit 7 its release.
using namespace ToolkitTesting::ConsoleKeys;

TEST(FXAppLoop, AZeroTimerFiresInTheNextCycleBeforeInput) {
    AppOnScreen screen(ToolkitTesting::SmallScreen());
    RecordingWindow* window = screen.Child(0, 0, 64, 48);
    screen.app.core()->setFocusWindow(window);
    screen.Settle();
    screen.log.clear();
    ASSERT_TRUE(screen.display.console.Type({kA, kA | 0x80}));
    ASSERT_TRUE(gr_testing::Eventually([] { return GrHasEvent(); }));
    (void)screen.app.addTimeout(0, window, 3);
    screen.app.runOneEvent();
    ASSERT_FALSE(screen.log.empty());
    EXPECT_EQ(screen.log.front().type, SEL_TIMEOUT);
    EXPECT_TRUE(screen.Of(SEL_KEY_PRESS).empty());
    screen.Settle();
    ASSERT_EQ(screen.Of(SEL_KEY_PRESS).size(), 1u);
    EXPECT_EQ(screen.Of(SEL_KEY_PRESS)[0].event.code, uint32_t{'a'});
    EXPECT_EQ(screen.Of(SEL_KEY_PRESS)[0].event.text, FXString(u"a"));
    ASSERT_EQ(screen.Of(SEL_KEY_RELEASE).size(), 1u);
}

// stop inside a modal loop ends it and the main loop; run answers the value.
TEST(FXAppLoop, StopEndsNestedModalLoops) {
    AppOnScreen screen(ToolkitTesting::SmallScreen());
    RecordingWindow* dialog = screen.Child(0, 0, 20, 20);
    int32_t modalAnswer = -1;
    int32_t modalityInside = -1;
    bool modalInside = false;
    dialog->hook = [&](uint32_t type) {
        if (type != SEL_TIMEOUT) {
            return;
        }
        if (modalAnswer == -1 && screen.log.back().id == 1) {
            (void)screen.app.addTimeout(0, dialog, 2);
            modalAnswer = screen.app.runModalFor(dialog);
        } else if (screen.log.back().id == 2) {
            modalityInside = screen.app.core()->getModality();
            modalInside = screen.app.core()->isModal(dialog);
            screen.app.stop(7);
        }
    };
    (void)screen.app.addTimeout(0, dialog, 1);
    EXPECT_EQ(screen.app.run(), 7);
    EXPECT_EQ(modalAnswer, 0);
    EXPECT_EQ(modalityInside, 1);
    EXPECT_TRUE(modalInside);
    const std::vector<Received> states = screen.Of(SEL_MODAL_STATE);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].argument, reinterpret_cast<void*>(intptr_t{1}));
    EXPECT_EQ(states[1].argument, nullptr);
    EXPECT_EQ(screen.app.core()->getModality(), 0);
}

TEST(FXAppLoop, ModalLoopsOnHiddenWindowsAndStopModal) {
    AppOnScreen screen(ToolkitTesting::SmallScreen());
    RecordingWindow* dialog = screen.Child(0, 0, 20, 20);
    dialog->hide();
    EXPECT_EQ(screen.app.runModalFor(dialog), 0);
    dialog->show();
    // stopModal for the dialog from inside: the dialog's loop answers the value.
    dialog->hook = [&](uint32_t type) {
        if (type == SEL_TIMEOUT) {
            screen.app.core()->stopModal(dialog, 42);
        }
    };
    (void)screen.app.addTimeout(0, dialog, 1);
    EXPECT_EQ(screen.app.runModalFor(dialog), 42);
    // A window that is not modal: nothing happens.
    screen.app.core()->stopModal(dialog, 5);
    EXPECT_FALSE(screen.app.core()->isModal(dialog));
}

// A signal sent from a shell ends a wait that has no time-out; the next cycle delivers it.
TEST(FXAppLoop, ASignalFromAShellEndsAWait) {
    AppOnScreen screen(ToolkitTesting::SmallScreen());
    RecordingWindow* window = screen.Child(0, 0, 64, 48);
    screen.app.addSignal(SIGUSR1, window, 5);
    screen.Settle();
    screen.log.clear();
    const std::string command =
        "(sleep 0.3; kill -USR1 " + std::to_string(::getpid()) + ") >/dev/null 2>&1 &";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // No timer, no chore, no input: the cycle waits without end until the signal comes.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 100 && screen.Of(SEL_SIGNAL).empty(); ++i) {
        screen.app.runOneEvent();
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    const std::vector<Received> signals = screen.Of(SEL_SIGNAL);
    ASSERT_EQ(signals.size(), 1u);
    EXPECT_EQ(signals[0].id, 5u);
    EXPECT_EQ(signals[0].argument, reinterpret_cast<void*>(intptr_t{SIGUSR1}));
    screen.app.removeSignal(SIGUSR1);
}

TEST(FXAppDisplay, ThemeByDepthAndOption) {
    const struct {
        uint32_t depth;
        std::vector<std::string> options;
        FXPaintEntry entry;
    } cases[] = {
        {4, {}, FXPaintEntry::kDrawDefault},
        {8, {}, FXPaintEntry::kDrawDefault},
        {16, {}, FXPaintEntry::kDraw},
        {24, {}, FXPaintEntry::kDraw},
        {4, {"-theme", "1"}, FXPaintEntry::kDraw},
        {8, {"-theme", "1"}, FXPaintEntry::kDraw},
        {16, {"-theme", "2"}, FXPaintEntry::kDrawDefault},
        {24, {"-theme", "0"}, FXPaintEntry::kDraw},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.depth) +
                     (c.options.empty() ? "" : " -theme " + c.options[1]));
        AppOnScreen screen(FramebufferMode::Standard(c.depth, 96, 40), c.options);
        EXPECT_EQ(screen.kept, std::vector<std::string>{"test"});
        FXScreenMode mode;
        screen.app.core()->getScreenMode(mode);
        EXPECT_EQ(mode, (FXScreenMode{96, 40, c.depth, 0}));
        EXPECT_EQ(fxpaintentry(), c.entry);
        ASSERT_NE(screen.app.getTheme(), nullptr);
        // The plain look's scroll bars are 15 pixels thick; the skinned look leaves the size as
        // the caller set it.
        int32_t size = 0;
        EXPECT_TRUE(screen.app.getTheme()->getScrollbarSize(size));
        EXPECT_EQ(size, c.entry == FXPaintEntry::kDraw ? 0 : 15);
        // The root window heard of the mode and took its size.
        const std::vector<Received> changed = screen.Of(SEL_DISPLAY_CHANGED);
        ASSERT_FALSE(changed.empty());
        EXPECT_EQ(*static_cast<const FXScreenMode*>(changed.back().argument), mode);
        EXPECT_EQ(screen.root->getWidth(), 96);
        EXPECT_EQ(screen.root->getHeight(), 40);
        // Only the mode in force can be set.
        EXPECT_FALSE(screen.app.core()->setScreenMode(FXScreenMode{800, 600, c.depth, 0}));
        screen.app.core()->getScreenMode(mode);
        EXPECT_EQ(mode.width, 96u);
    }
}

// A framebuffer that no name opens in the first two openings of the display (each opening
// tries every device name, the first being /dev/fb0).
class LateFramebuffer : public Platform::MemoryFramebuffer {
public:
    using MemoryFramebuffer::MemoryFramebuffer;
    int Open(const char* path, int flags) override {
        const std::string name(path);
        if (name.size() >= 8 && name.compare(name.size() - 8, 8, "/dev/fb0") == 0) {
            ++openings_;
        }
        if (name.find("fb") != std::string::npos && openings_ <= 2) {
            ++refusals_;
            errno = ENODEV;
            return -1;
        }
        return MemoryFramebuffer::Open(path, flags);
    }
    int openings_ = 0;
    int refusals_ = 0;
};

TEST(FXAppDisplay, OpensOnTheThirdTry) {
    gr_testing::OpenDisplay stand_ins(ToolkitTesting::SmallScreen(4),
                                      gr_testing::MouseSource::kNone, false);
    LateFramebuffer late(ToolkitTesting::SmallScreen(4));
    Platform::ScopedSeam<Platform::FramebufferSeam> seam(late);
    FXApp app;
    char name[] = "test";
    char defaults[] = "-defaults";
    char* argv[] = {name, defaults, nullptr};
    int32_t argc = 2;
    testing::internal::CaptureStderr();
    app.init(argc, argv);
    (void)testing::internal::GetCapturedStderr();
    EXPECT_TRUE(app.isInitialized());
    // Three names refused twice, then the first name of the third opening.
    EXPECT_EQ(late.openings_, 3);
    EXPECT_EQ(late.refusals_, 6);
    FXScreenMode mode;
    app.core()->getScreenMode(mode);
    EXPECT_EQ(mode.depth, 4u);
    EXPECT_EQ(fxpaintentry(), FXPaintEntry::kDrawDefault);
}

// The terminal's size signal re-applies the mode in force; the program goes on.
TEST(FXAppDisplay, WindowSizeSignalKeepsRunning) {
    AppOnScreen screen(ToolkitTesting::SmallScreen());
    screen.Settle();
    const size_t before = screen.Of(SEL_DISPLAY_CHANGED).size();
    testing::internal::CaptureStdout();
    ASSERT_EQ(::raise(SIGWINCH), 0);
    screen.app.runOneEvent();
    screen.Settle();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\a");
    ASSERT_EQ(screen.Of(SEL_DISPLAY_CHANGED).size(), before + 1);
    // The mode applied again is the one the display is in.
    const auto* mode =
        static_cast<const FXScreenMode*>(screen.Of(SEL_DISPLAY_CHANGED).back().argument);
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(*mode, (FXScreenMode{64, 48, 16, mode->flags}));
    EXPECT_TRUE(screen.app.isInitialized());
}

// The console's restoring step of fatal errors is there exactly while the display is open.
TEST(FXAppDisplay, TheShutdownStepGoesWithTheDisplay) {
    AppOnScreen screen(ToolkitTesting::SmallScreen());
    const FXShutdownStep installed = fxsetshutdownstep(nullptr);
    EXPECT_NE(installed, nullptr);
    (void)fxsetshutdownstep(installed);
    screen.app.core()->closeDisplay();
    EXPECT_FALSE(screen.app.core()->isDisplayOpen());
    EXPECT_EQ(fxsetshutdownstep(nullptr), nullptr);
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// One window per cycle, depth first; a shown window is mapped only once it is laid out.
TEST(FXAppLoop, TheUpdatePassVisitsOneWindowPerCycle) {
    AppOnScreen screen(ToolkitTesting::SmallScreen());
    RecordingWindow* a = screen.Child(0, 0, 30, 48);
    RecordingWindow* a1 = screen.Child(0, 0, 10, 10, a);
    // Shown but still to be laid out: not mapped.
    auto* b = new RecordingWindow(&screen.app, screen.root, screen.log,
                                  FLAG_SHOWN | FLAG_ENABLED | FLAG_UPDATE | FLAG_DIRTY);
    screen.windows.emplace_back(b);
    b->position(30, 0, 34, 48);
    b->create();
    EXPECT_FALSE(b->surface()->mapped());
    screen.Settle();
    screen.log.clear();
    FXAppCore& core = *screen.app.core();
    // The pass starts at the root.
    core.refresh();
    std::vector<FXObject*> visited;
    for (int step = 0; step < 4; ++step) {
        ASSERT_TRUE(core.updatePass());
        const std::vector<Received> updates = screen.Of(SEL_UPDATE);
        ASSERT_EQ(updates.size(), visited.size() + 1);
        visited.push_back(updates.back().window);
    }
    EXPECT_EQ(visited, (std::vector<FXObject*>{screen.root, a, a1, b}));
    EXPECT_FALSE(b->surface()->mapped());
    b->layout();
    core.refresh();
    while (core.updatePass()) {
    }
    EXPECT_TRUE(b->surface()->mapped());
}

// Suspended, the focus window loses the focus, the popup is unposted, and no timer or chore
// fires until the application resumes.
TEST(FXAppLoop, SuspendAndResume) {
    AppOnScreen screen(ToolkitTesting::SmallScreen());
    RecordingWindow* focus = screen.Child(0, 0, 30, 48);
    RecordingWindow* popup = screen.Child(30, 0, 34, 48);
    FXAppCore& core = *screen.app.core();
    core.setFocusWindow(focus);
    core.setPopupWindow(popup);
    core.setGrabWindow(popup);
    screen.Settle();
    screen.log.clear();
    (void)screen.app.addTimeout(0, focus, 1);
    (void)screen.app.addChore(focus, 2);
    screen.app.suspendApp();
    EXPECT_TRUE(screen.app.isSuspended());
    EXPECT_EQ(screen.Of(SEL_FOCUS_OUT).size(), 1u);
    ASSERT_EQ(screen.Of(SEL_COMMAND).size(), 1u);
    EXPECT_EQ(screen.Of(SEL_COMMAND)[0].id, 39u);
    EXPECT_EQ(core.getFocusWindow(), nullptr);
    EXPECT_EQ(core.getPopupWindow(), nullptr);
    EXPECT_EQ(core.getGrabWindow(), nullptr);
    screen.Settle();
    EXPECT_TRUE(screen.Of(SEL_TIMEOUT).empty());
    EXPECT_TRUE(screen.Of(SEL_CHORE).empty());
    screen.app.resumeApp();
    screen.Settle();
    EXPECT_EQ(screen.Of(SEL_TIMEOUT).size(), 1u);
    EXPECT_EQ(screen.Of(SEL_CHORE).size(), 1u);
}

// A window forgotten while the application is suspended gets nothing after the resume.
TEST(FXAppLoop, ForgetWindowDropsHeldTimersAndChores) {
    AppOnScreen screen(ToolkitTesting::SmallScreen());
    RecordingWindow* window = screen.Child(0, 0, 30, 48);
    screen.Settle();
    screen.log.clear();
    (void)screen.app.addTimeout(0, window, 1);
    (void)screen.app.addChore(window, 2);
    screen.app.suspendApp();
    screen.app.forgetWindow(window);
    screen.app.resumeApp();
    screen.Settle();
    EXPECT_TRUE(screen.Of(SEL_TIMEOUT).empty());
    EXPECT_TRUE(screen.Of(SEL_CHORE).empty());
}

TEST(FXAppLoop, WaitCursorCount) {
    AppOnScreen screen(ToolkitTesting::SmallScreen());
    FXApp& app = screen.app;
    EXPECT_FALSE(app.waitCursorShown());
    (void)app.beginWaitCursor(1);
    (void)app.beginWaitCursor(1);
    EXPECT_EQ(app.endWaitCursor(0), 2);
    EXPECT_TRUE(app.waitCursorShown());
    EXPECT_EQ(app.endWaitCursor(0), 1);
    EXPECT_FALSE(app.waitCursorShown());
    // Nothing to end: no change.
    EXPECT_EQ(app.endWaitCursor(0), 0);
    // Mode 2 suppresses and hands out a token that puts the count back.
    (void)app.beginWaitCursor(3);
    const int32_t token = app.endWaitCursor(2);
    EXPECT_EQ(token, 3 | 0x40000000);
    EXPECT_FALSE(app.waitCursorShown());
    EXPECT_EQ(app.beginWaitCursor(token), 3);
    EXPECT_TRUE(app.waitCursorShown());
}

TEST(FXAppLoop, WaitCursorBeforeTheDisplayIsFatal) {
    ToolkitTesting::ScopedFatalCatcher catcher;
    FXApp app;
    EXPECT_EQ(ToolkitTesting::FatalMessage([&] { (void)app.endWaitCursor(0); }),
              "FXApp::endWaitCursor: should open display first.\n");
}

TEST(FXAppLoop, RebootAndPowerOffEndWithStatusOne) {
    Platform::PowerRecorder recorder;
    Platform::ScopedPowerSeam seam(recorder);
    EXPECT_THROW(FXApp::reboot(), Platform::PowerRecorder::ProcessEnded);
    EXPECT_THROW(FXApp::powerOff(), Platform::PowerRecorder::ProcessEnded);
    EXPECT_EQ(recorder.Actions(),
              (std::vector<Platform::PowerAction>{Platform::PowerAction::kReboot,
                                                  Platform::PowerAction::kPowerOff}));
    EXPECT_EQ(recorder.EndStatuses(), (std::vector<int>{1, 1}));
}

TEST(FXAppLoop, TextObjectsAreMadeOnceAndKept) {
    FXApp app;
    icu::BreakIterator* words = app.getWordBreakIterator();
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(app.getWordBreakIterator(), words);
    EXPECT_NE(app.getLineBreakIterator(), nullptr);
    EXPECT_NE(app.getCharacterBreakIterator(), nullptr);
    ASSERT_NE(app.getCollator(), nullptr);
    EXPECT_EQ(app.getCollator(), app.getCollator());
}

}  // namespace CORVALEN_UNIT
}  // namespace
