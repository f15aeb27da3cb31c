// Console switching on the open display: the signal handler only notes the request (it takes no
// lock, also when another thread holds them) and wakes the waiting GUI thread, which answers at
// its wait; while away nothing is drawn (not even by closing) and the cursor stays off; coming
// back acknowledges, re-reads the LEDs, repaints everything and shows the cursor again.
#include "graphics/display/gr_console_switch.h"

#include <gtest/gtest.h>
#include <linux/vt.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

#include "graphics/context/gr_context.h"
#include "graphics/cursor/gr_cursor.h"
#include "graphics/cursor/gr_cursor_state.h"
#include "graphics/display/gr_display.h"
#include "graphics/display/gr_wait_event.h"
#include "graphics/display/testing/open_display.h"
#include "graphics/display/testing/scene.h"
#include "graphics/event/gr_mouse.h"
#include "graphics/event/gr_wake_up.h"
#include "graphics/keyboard/gr_key_state.h"
#include "graphics/keyboard/gr_keyboard.h"
#include "graphics/screen/gr_display_facts.h"
#include "graphics/window/gr_window.h"

namespace {
namespace CORVALEN_UNIT {

using gr_testing::Eventually;
using gr_testing::MouseSource;
using gr_testing::OpenDisplay;
using Platform::FramebufferMode;

class GrConsoleSwitchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display_.opened);
        ASSERT_NE(GrProgramKeyboard(), nullptr);
        // Everything is painted.
        GrEvent expose;
        while (GrNextExpose(&expose)) {
        }
        GrContext& screen = *GrScreenContext();
        screen.setForeground(0x0000FF);
        screen.fillRegion(GrRegion(GrRect{0, 0, 80, 60}));
        paper_ = display_.framebuffer.Rgb();
        cursor_ = gr_testing::SceneCursor();
        GrSetCursor(cursor_.get());
        ASSERT_TRUE(GrCursors().drawn);
    }
    void TearDown() override { GrSetCursor(nullptr); }

    // Waits once, without waiting long, so that a noted request is answered; the exposes that
    // came.
    static int Answer() {
        GrEvent event;
        const GrTimeout soon{0, 10};
        int exposes = 0;
        while (GrWaitEvent(event, &soon)) {
            exposes += event.type == kGrExpose ? 1 : 0;
        }
        return exposes;
    }
    std::vector<int> answers() const { return display_.console.switchAnswers(); }

    OpenDisplay display_{FramebufferMode::Standard(16, 80, 60), MouseSource::kKernel};
    std::vector<uint8_t> paper_;
    std::unique_ptr<GrCursor> cursor_;
};

TEST_F(GrConsoleSwitchTest, HandlerOnlyNotesTheRequest) {
    // Another thread holds the screen lock and the GUI lock: a handler that took either would
    // never return.
    std::mutex gate;
    gate.lock();
    std::atomic<bool> holding{false};
    GrGuiLock().unlock();
    std::thread other([&] {
        const std::lock_guard<std::recursive_mutex> gui(GrGuiLock());
        const std::lock_guard<std::recursive_mutex> screen(GrScreenLock());
        holding = true;
        const std::lock_guard<std::mutex> wait(gate);
    });
    ASSERT_TRUE(Eventually([&] { return holding.load(); }));
    ASSERT_EQ(std::raise(SIGUSR2), 0);
    EXPECT_TRUE(GrConsoleSwitchRequested());
    EXPECT_TRUE(GrDisplayActive());
    EXPECT_TRUE(answers().empty());
    // Other signals are no business of the handler's.
    GrVtSignalHandler(SIGUSR1);
    gate.unlock();
    other.join();
    GrGuiLock().lock();
    Answer();
    EXPECT_FALSE(GrConsoleSwitchRequested());
    EXPECT_EQ(answers(), std::vector<int>{1});
    ASSERT_EQ(std::raise(SIGUSR2), 0);
    Answer();
}

TEST_F(GrConsoleSwitchTest, NothingIsDrawnWhileAwayAndEverythingIsRepaintedAfter) {
    ASSERT_EQ(std::raise(SIGUSR2), 0);
    Answer();
    EXPECT_EQ(answers(), std::vector<int>{1});
    EXPECT_FALSE(GrDisplayActive());
    // The cursor was taken off before the console went.
    EXPECT_FALSE(GrCursors().drawn);
    EXPECT_EQ(display_.framebuffer.Rgb(), paper_);

    GrContext& screen = *GrScreenContext();
    screen.setForeground(0x00FF00);
    screen.fillRegion(GrRegion(GrRect{0, 0, 80, 60}));
    screen.drawLine(0, 0, 79, 59);
    EXPECT_EQ(screen.readPixel(5, 5), 0u);
    ASSERT_TRUE(display_.mouse->SendPs2(0, -5, -5));
    ASSERT_TRUE(Eventually([] {
        int32_t x = 0;
        int32_t y = 0;
        GrMousePosition(x, y);
        return x == 35 && y == 25;
    }));
    EXPECT_EQ(display_.framebuffer.Rgb(), paper_);
    EXPECT_FALSE(GrCursors().drawn);
    // Expose events wait too.
    GrInvalidateWindow(GrRootWindow(), true);
    GrEvent event;
    const GrTimeout now{0, 0};
    while (GrWaitEvent(event, &now)) {
        EXPECT_NE(event.type, kGrExpose);
    }

    // The LEDs changed while away: the keyboard takes its locks from them again.
    display_.console.setLeds(kGrLedCapsLock);
    ASSERT_EQ(std::raise(SIGUSR2), 0);
    EXPECT_GT(Answer(), 0);
    EXPECT_EQ(answers(), (std::vector<int>{1, VT_ACKACQ}));
    EXPECT_TRUE(GrDisplayActive());
    EXPECT_EQ(GrProgramKeyboard()->getState(), kGrStateCapsLock);
    EXPECT_TRUE(GrCursors().drawn);
    EXPECT_EQ(cursor_->drawnRect().x1, 34);
    EXPECT_EQ(cursor_->drawnRect().y1, 24);
}

TEST_F(GrConsoleSwitchTest, SignalWakesTheWaitingThread) {
    const pthread_t gui = pthread_self();
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        pthread_kill(gui, SIGUSR2);
        EXPECT_TRUE(Eventually([&] { return answers().size() == 1; }));
        GrPostWakeUp();
    });
    const auto start = std::chrono::steady_clock::now();
    GrEvent event;
    const GrTimeout timeout{20, 0};
    while (GrWaitEvent(event, &timeout)) {
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    other.join();
    EXPECT_FALSE(GrDisplayActive());
    ASSERT_EQ(std::raise(SIGUSR2), 0);
    Answer();
    EXPECT_TRUE(GrDisplayActive());
}

TEST_F(GrConsoleSwitchTest, FailedAnswerSoundsTheBell) {
    display_.console.Refuse(VT_RELDISP, EIO);
    ASSERT_EQ(std::raise(SIGUSR2), 0);
    ::testing::internal::CaptureStdout();
    Answer();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\a");
    ASSERT_EQ(std::raise(SIGUSR2), 0);
    ::testing::internal::CaptureStdout();
    Answer();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\a");
    EXPECT_TRUE(GrDisplayActive());
}

TEST_F(GrConsoleSwitchTest, ClosingWhileAwayLeavesTheScreen) {
    ASSERT_EQ(std::raise(SIGUSR2), 0);
    Answer();
    ASSERT_FALSE(GrDisplayActive());
    GrSetCursor(nullptr);
    cursor_.reset();
    display_.Close();
    EXPECT_EQ(display_.framebuffer.VisibleBytes().size(), 80u * 60 * 2);
    ASSERT_TRUE(display_.Open());
    EXPECT_TRUE(GrDisplayActive());
}

}  // namespace CORVALEN_UNIT
}  // namespace
