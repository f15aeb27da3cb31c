// Waiting for events on the open display: the order of exposes, mouse and key events, the window
// and state of mouse events, the time-outs (none, zero, with milliseconds beyond a second) and the
// wake-ups posted from other threads, also ahead of the wait.
#include "graphics/event/gr_wait_event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "graphics/display/gr_display.h"
#include "graphics/display/testing/open_display.h"
#include "graphics/event/gr_mouse.h"
#include "graphics/event/gr_wake_up.h"
#include "graphics/keyboard/testing/stand_in_keyboard.h"
#include "graphics/window/testing/stand_in_windows.h"

namespace {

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
        keyboard_ = gr_testing::TheStandInKeyboard();
        ASSERT_NE(keyboard_, nullptr);
        // The pointer's first position.
        GrEvent event;
        const GrTimeout now{0, 0};
        ASSERT_TRUE(GrWaitEvent(event, &now));
        ASSERT_EQ(event.type, kGrMotion);
    }

    OpenDisplay display_{FramebufferMode::Standard(16, 100, 80), MouseSource::kKernel};
    gr_testing::StandInKeyboard* keyboard_ = nullptr;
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
    static GrWindow inner{7};
    gr_testing::Windows().windowAt = [](int32_t x, int32_t y) -> GrWindow* {
        return x < 60 ? &inner : nullptr;
    };
    keyboard_->state = 0x21;
    ASSERT_TRUE(display_.mouse->SendPs2(Platform::kMouseLeft, 0, 0));
    GrEvent event;
    ASSERT_TRUE(NextEvent(event));
    EXPECT_EQ(event.type, kGrLeftPress);
    EXPECT_EQ(event.window, &inner);
    EXPECT_EQ(event.x, 50);
    EXPECT_EQ(event.y, 40);
    EXPECT_EQ(event.state, 0x21u);
    // Where the tree finds no window, the root.
    ASSERT_TRUE(display_.mouse->SendPs2(0, 20, 0));
    ASSERT_TRUE(NextEvent(event));
    EXPECT_EQ(event.type, kGrMotion);
    EXPECT_EQ(event.x, 90);
    EXPECT_EQ(event.window, GrRootWindow());
}

// Exposes come before mouse events, mouse events before keys; a key code without a key symbol
// is used up without an event.
TEST_F(GrWaitEventTest, ExposesThenMouseThenKeys) {
    GrEvent key;
    key.type = kGrKeyPress;
    key.keysym = 0;
    keyboard_->push(key);
    key.keysym = 'a';
    keyboard_->push(key);
    GrEvent expose;
    expose.type = kGrExpose;
    gr_testing::Windows().exposes.push_back(expose);
    ASSERT_TRUE(display_.mouse->SendPs2(0, 1, 0));
    ASSERT_TRUE(Eventually([] { return GrHasMouseEvent(); }));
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

}  // namespace
