// Waiting for events on the open display: the order of exposes, mouse and key events, the window
// and state of mouse events, the time-outs (none, zero, with milliseconds beyond a second) and the
// wake-ups posted from other threads, also ahead of the wait.
#include "graphics/display/gr_wait_event.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "graphics/display/gr_display.h"
#include "graphics/display/testing/open_display.h"
#include "graphics/event/gr_mouse.h"
#include "graphics/event/gr_wake_up.h"
#include "graphics/keyboard/gr_key_state.h"
#include "graphics/keyboard/gr_keyboard.h"
#include "graphics/window/gr_window.h"

namespace {
namespace CORVALEN_UNIT {

using Clock = std::chrono::steady_clock;
using gr_testing::Eventually;
using gr_testing::MouseSource;
using gr_testing::OpenDisplay;
using Platform::FramebufferMode;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The next event within a few seconds. An input wake-up posted while no one waited ends the next
// wait at once, without an event: such returns are passed over.
bool NextEvent(GrEvent& event) {
    const GrTimeout timeout{5, 0};
    for (int i = 0; i < 10; ++i) {
        if (GrWaitEvent(event, &timeout)) {
            return true;
        }
    }
    return false;
}

class GrWaitEventTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display_.opened);
        ASSERT_NE(GrProgramKeyboard(), nullptr);
        // The screen's first exposes, then the pointer's first position.
        GrEvent event;
        while (GrNextExpose(&event)) {
        }
        const GrTimeout now{0, 0};
        ASSERT_TRUE(GrWaitEvent(event, &now));
        ASSERT_EQ(event.type, kGrMotion);
    }

    OpenDisplay display_{FramebufferMode::Standard(16, 100, 80), MouseSource::kKernel};
};

TEST_F(GrWaitEventTest, ZeroTimeOutWithoutInputReturnsAtOnceHoldingTheLock) {
    std::atomic<bool> stop{false};
    std::atomic<bool> took{false};
    std::thread other([&] {
        while (!stop.load()) {
            if (GrGuiLock().try_lock()) {
                took = true;
                GrGuiLock().unlock();
            }
        }
    });
    const Clock::time_point start = Clock::now();
    GrEvent event;
    const GrTimeout now{0, 0};
    for (int i = 0; i < 200; ++i) {
        ASSERT_FALSE(GrWaitEvent(event, &now));
    }
    EXPECT_LT(Seconds(start), 1.0);
    stop = true;
    other.join();
    EXPECT_FALSE(took.load());
}

TEST_F(GrWaitEventTest, MillisecondsBeyondASecondCount) {
    GrEvent event;
    const GrTimeout timeout{0, 1050};
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(GrWaitEvent(event, &timeout));
    const double waited = Seconds(start);
    EXPECT_GE(waited, 1.05);
    EXPECT_LT(waited, 1.9);
}

TEST_F(GrWaitEventTest, WakeUpFromAnotherThreadEndsTheWait) {
    std::thread other([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        GrLock();
        GrUnlock(true);
    });
    GrEvent event;
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(GrWaitEvent(event));
    EXPECT_LT(Seconds(start), 5.0);
    other.join();
}

// A signal handler's wake-up ends a wait without time-out (the look-again wake-up of the console
// switch alone would let it go on waiting).
TEST_F(GrWaitEventTest, WakeUpFromASignalHandlerEndsTheWait) {
    struct sigaction action {};
    struct sigaction previous {};
    action.sa_handler = [](int) { GrPostWakeUpFromSignal(); };
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);
    const pthread_t waiter = ::pthread_self();
    std::thread other([waiter] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ::pthread_kill(waiter, SIGUSR1);
    });
    GrEvent event;
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(GrWaitEvent(event));
    EXPECT_LT(Seconds(start), 5.0);
    other.join();
    ::sigaction(SIGUSR1, &previous, nullptr);
}

TEST_F(GrWaitEventTest, WakeUpsPostedAheadEndTheNextWaitsAtOnce) {
    GrPostWakeUp();
    GrPostWakeUp();
    GrEvent event;
    const GrTimeout longWait{10, 0};
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(GrWaitEvent(event, &longWait));
    EXPECT_FALSE(GrWaitEvent(event, &longWait));
    EXPECT_LT(Seconds(start), 1.0);
    const GrTimeout shortWait{0, 60};
    const Clock::time_point third = Clock::now();
    EXPECT_FALSE(GrWaitEvent(event, &shortWait));
    EXPECT_GE(Seconds(third), 0.06);
}

TEST_F(GrWaitEventTest, InputEndsTheWaitWithItsEvent) {
    std::thread other([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ASSERT_TRUE(display_.mouse->SendPs2(Platform::kMouseRight, 0, 0));
    });
    GrEvent event;
    const GrTimeout timeout{5, 0};
    EXPECT_TRUE(GrWaitEvent(event, &timeout));
    EXPECT_EQ(event.type, kGrRightPress);
    other.join();
}

TEST_F(GrWaitEventTest, MouseEventsGoToTheWindowUnderThePointer) {
    GrWindow inner;
    GrCreateWindow(&inner, GrRootWindow(), 0, 0, 60, 80, nullptr);
    GrMapWindow(&inner);
    GrEvent expose;
    while (GrNextExpose(&expose)) {
    }
    display_.console.setLeds(kGrLedNumLock | kGrLedCapsLock);
    GrProgramKeyboard()->resync();
    ASSERT_TRUE(display_.mouse->SendPs2(Platform::kMouseLeft, 0, 0));
    GrEvent event;
    ASSERT_TRUE(NextEvent(event));
    EXPECT_EQ(event.type, kGrLeftPress);
    EXPECT_EQ(event.window, &inner);
    EXPECT_EQ(event.x, 50);
    EXPECT_EQ(event.y, 40);
    EXPECT_EQ(event.state, kGrStateNumLock | kGrStateCapsLock);
    // Where the tree finds no window, the root.
    ASSERT_TRUE(display_.mouse->SendPs2(0, 20, 0));
    ASSERT_TRUE(NextEvent(event));
    EXPECT_EQ(event.type, kGrMotion);
    EXPECT_EQ(event.x, 90);
    EXPECT_EQ(event.window, GrRootWindow());
    GrDestroyWindow(&inner);
}

// Exposes come before mouse events, mouse events before keys; a key code without a key symbol
// is used up without an event.
TEST_F(GrWaitEventTest, ExposesThenMouseThenKeys) {
    // Code 84 has no key, code 30 is "a".
    ASSERT_TRUE(display_.console.Type({84, 30}));
    GrInvalidateWindow(GrRootWindow(), true);
    ASSERT_TRUE(display_.mouse->SendPs2(0, 1, 0));
    ASSERT_TRUE(Eventually([] { return GrHasMouseEvent(); }));
    ASSERT_TRUE(Eventually([] { return GrProgramKeyboard()->hasInput(); }));
    // Both bytes reach the ring.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(GrHasEvent());

    GrEvent event;
    const GrTimeout now{0, 0};
    ASSERT_TRUE(GrWaitEvent(event, &now));
    EXPECT_EQ(event.type, kGrExpose);
    ASSERT_TRUE(GrWaitEvent(event, &now));
    EXPECT_EQ(event.type, kGrMotion);
    EXPECT_FALSE(GrWaitEvent(event, &now));  // the modifier's code, used up
    ASSERT_TRUE(GrWaitEvent(event, &now));
    EXPECT_EQ(event.type, kGrKeyPress);
    EXPECT_EQ(event.keysym, static_cast<uint32_t>('a'));
    EXPECT_FALSE(GrHasEvent());
}

}  // namespace CORVALEN_UNIT
}  // namespace
