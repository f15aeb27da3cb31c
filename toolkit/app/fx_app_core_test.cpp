// The core's queues on a manual clock (no test sleeps): timer order and passes, spent handles,
// chores, suspension, forgetting a target, and signals marked pending by their handler.
#include "toolkit/app/fx_app_core.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/manual_clock.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/testing/fatal_catcher.h"
#include "toolkit/testing/stream_bytes.h"

namespace {
namespace CORVALEN_UNIT {

using Received = std::vector<std::pair<uint32_t, uint32_t>>;  // selector type, id

// Records every message it gets; answers `answer`. A hook may run inside the handler.
class Recorder : public FXObject {
public:
    int32_t onDefault(FXObject* sender, FXSelector selector, void* argument) override {
        EXPECT_EQ(sender, app);
        got.emplace_back(FXSELTYPE(selector), FXSELID(selector));
        arguments.push_back(argument);
        if (hook) {
            hook();
        }
        return answer;
    }
    FXApp* app = nullptr;
    Received got;
    std::vector<void*> arguments;
    std::function<void()> hook;
    int32_t answer = 0;
};

class FXAppCoreTest : public ::testing::Test {
protected:
    FXAppCoreTest() {
        target.app = &app;
        other.app = &app;
    }
    Platform::ScopedManualClock clock{10000};
    FXApp app;
    FXAppCore& core = *app.core();
    Recorder target;
    Recorder other;
};

TEST_F(FXAppCoreTest, TimersFireByDueTimeNewestFirstAmongEqual) {
    (void)app.addTimeout(50, &target, 1);
    (void)app.addTimeout(20, &target, 2);
    (void)app.addTimeout(20, &target, 3);
    (void)app.addTimeout(0, &target, 4);
    uint64_t left = 0;
    ASSERT_TRUE(core.timeToNextTimer(left));
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(app.handleTimeouts(), 0);
    EXPECT_EQ(target.got, (Received{{SEL_TIMEOUT, 4}}));
    clock.Advance(19);
    (void)app.handleTimeouts();
    ASSERT_TRUE(core.timeToNextTimer(left));
    EXPECT_EQ(left, 1u);
    clock.Advance(31);
    (void)app.handleTimeouts();
    EXPECT_EQ(target.got,
              (Received{{SEL_TIMEOUT, 4}, {SEL_TIMEOUT, 3}, {SEL_TIMEOUT, 2}, {SEL_TIMEOUT, 1}}));
    EXPECT_FALSE(core.timeToNextTimer(left));
    // Nothing answered non-zero: no update pass was asked for beyond the first one.
    core.clearRefresh();
    target.answer = 1;
    (void)app.addTimeout(0, &target, 5);
    (void)app.handleTimeouts();
    EXPECT_TRUE(core.refreshRequested());
}

TEST_F(FXAppCoreTest, ATimerAddedByAHandlerWaitsForTheNextPass) {
    int added = 0;
    target.hook = [&] {
        if (added++ < 3) {
            (void)app.addTimeout(0, &target, 7);
        }
    };
    (void)app.addTimeout(0, &target, 7);
    (void)app.handleTimeouts();
    EXPECT_EQ(target.got.size(), 1u);
    (void)app.handleTimeouts();
    EXPECT_EQ(target.got.size(), 2u);
}

// A handle kept after its timer fired names a record that now serves another timer: removing
// it warns and leaves that timer queued.
TEST_F(FXAppCoreTest, SpentHandlesOnlyWarn) {
    const FXTimer spent = app.addTimeout(0, &target, 1);
    (void)app.handleTimeouts();
    const FXTimer reused = app.addTimeout(10, &other, 2);
    ASSERT_EQ(reused.record, spent.record);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(app.removeTimeout(spent));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              " FXAppCore::removeTimeout timer not found!\r\n");
    clock.Advance(10);
    (void)app.handleTimeouts();
    EXPECT_EQ(other.got, (Received{{SEL_TIMEOUT, 2}}));

    const FXChore chore = app.addChore(&target, 3);
    EXPECT_FALSE(app.removeChore(chore));
    const FXChore again = app.addChore(&other, 4);
    ASSERT_EQ(again.record, chore.record);
    ::testing::internal::CaptureStderr();
    (void)app.removeChore(chore);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              " FXAppCore::removeChore chore not found!\r\n");
    EXPECT_EQ(app.handleChore(), 0);
    EXPECT_EQ(other.got.back(), std::make_pair(uint32_t{SEL_CHORE}, 4u));
    // A null handle is nothing to remove and no warning.
    ::testing::internal::CaptureStderr();
    (void)app.removeTimeout(FXTimer{});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(FXAppCoreTest, ChoresRunOnePerCallFirstInFirstOut) {
    target.hook = [&] {
        if (target.got.size() == 1) {
            (void)app.addChore(&target, 9);
        }
    };
    (void)app.addChore(&target, 1);
    (void)app.addChore(&target, 2);
    EXPECT_EQ(app.handleChore(), 1);
    EXPECT_EQ(app.handleChore(), 1);
    EXPECT_EQ(app.handleChore(), 0);
    EXPECT_EQ(target.got, (Received{{SEL_CHORE, 1}, {SEL_CHORE, 2}, {SEL_CHORE, 9}}));
    EXPECT_EQ(app.handleChore(), 0);
}

TEST_F(FXAppCoreTest, SuspendedQueuesWaitAndComeBackBehindTheNewOnes) {
    (void)app.addTimeout(0, &target, 1);
    (void)app.addChore(&target, 2);
    app.suspendApp();
    EXPECT_TRUE(app.isSuspended());
    (void)app.handleTimeouts();
    EXPECT_EQ(app.handleChore(), 0);
    EXPECT_TRUE(target.got.empty());
    (void)app.addTimeout(5, &other, 3);
    (void)app.addChore(&other, 4);
    clock.Advance(5);
    core.clearRefresh();
    app.resumeApp();
    EXPECT_FALSE(app.isSuspended());
    EXPECT_TRUE(core.refreshRequested());
    (void)app.handleTimeouts();
    EXPECT_EQ(other.got, (Received{{SEL_TIMEOUT, 3}}));
    EXPECT_EQ(target.got, (Received{{SEL_TIMEOUT, 1}}));
    EXPECT_EQ(app.handleChore(), 1);
    EXPECT_EQ(other.got.back(), std::make_pair(uint32_t{SEL_CHORE}, 4u));
}

// Forgetting a target drops its timers and chores (the first ones too, and those held while
// suspended) and keeps the rest in order.
TEST_F(FXAppCoreTest, ForgettingATargetDropsItsTimersAndChores) {
    (void)app.addTimeout(1, &target, 1);
    (void)app.addTimeout(2, &other, 2);
    (void)app.addTimeout(3, &target, 3);
    (void)app.addChore(&target, 4);
    (void)app.addChore(&other, 5);
    app.suspendApp();
    core.forgetTarget(&target);
    (void)app.addTimeout(4, &target, 6);
    core.forgetTarget(&target);
    app.resumeApp();
    clock.Advance(10);
    (void)app.handleTimeouts();
    while (app.handleChore() != 0) {
    }
    EXPECT_TRUE(target.got.empty());
    EXPECT_EQ(other.got, (Received{{SEL_TIMEOUT, 2}, {SEL_CHORE, 5}}));
}

// The handler only marks the signal; the cycle's handleSignals delivers it, immediate or not.
TEST_F(FXAppCoreTest, SignalsArePendingUntilTheCycleDeliversThem) {
    app.addSignal(SIGUSR1, &target, 11, false, 0);
    app.addSignal(SIGUSR2, &other, 12, true, 0);
    EXPECT_EQ(app.handleSignals(), 0);
    ASSERT_EQ(::raise(SIGUSR2), 0);
    ASSERT_EQ(::raise(SIGUSR1), 0);
    EXPECT_TRUE(target.got.empty());
    EXPECT_TRUE(other.got.empty());
    EXPECT_TRUE(core.signalsPending());
    // SIGUSR1 (10) comes first; nobody answers non-zero, so the scan goes on to SIGUSR2 (12).
    EXPECT_EQ(app.handleSignals(), 0);
    EXPECT_EQ(target.got, (Received{{SEL_SIGNAL, 11}}));
    EXPECT_EQ(target.arguments.back(), reinterpret_cast<void*>(intptr_t{SIGUSR1}));
    EXPECT_EQ(other.got, (Received{{SEL_SIGNAL, 12}}));
    EXPECT_FALSE(core.signalsPending());
    // A handler answering non-zero ends the scan.
    target.answer = 1;
    ASSERT_EQ(::raise(SIGUSR1), 0);
    ASSERT_EQ(::raise(SIGUSR2), 0);
    EXPECT_EQ(app.handleSignals(), 1);
    EXPECT_EQ(other.got.size(), 1u);
    EXPECT_EQ(app.handleSignals(), 0);
    EXPECT_EQ(other.got.size(), 2u);
    app.removeSignal(SIGUSR1);
    app.removeSignal(SIGUSR2);
    app.removeSignal(SIGUSR2);  // not installed: left alone
}

TEST_F(FXAppCoreTest, SignalNumbersOutsideZeroTo63AreFatal) {
    ToolkitTesting::ScopedFatalCatcher catcher;
    for (const int32_t sig : {-1, 64, -2147483647 - 1}) {
        EXPECT_EQ(ToolkitTesting::FatalMessage([&] { app.addSignal(sig, &target, 1); }),
                  "FXApp::addSignal: bad signal number\n")
            << sig;
        EXPECT_EQ(ToolkitTesting::FatalMessage([&] { app.removeSignal(sig); }),
                  "FXApp::removeSignal: bad signal number\n")
            << sig;
    }
}

TEST_F(FXAppCoreTest, ASecondApplicationIsFatal) {
    ToolkitTesting::ScopedFatalCatcher catcher;
    EXPECT_EQ(ToolkitTesting::FatalMessage([] { FXApp second; }),
              "Warning: Trying to construct multiple application objects.\n");
    EXPECT_EQ(FXAppCore::instance(), &core);
}

// A stream naming the application class while one lives fails instead of making a second one.
TEST_F(FXAppCoreTest, AStreamCannotMakeASecondApplication) {
    ToolkitTesting::LoadStream load(ToolkitTesting::ClassHeader("FXApp"));
    FXObject* object = nullptr;
    load->loadObject(object);
    EXPECT_EQ(load->status(), FXStreamAlloc);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(FXAppCore::instance(), &core);
}

}  // namespace CORVALEN_UNIT
}  // namespace
