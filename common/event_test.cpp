#include "common/event.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "common/semaphore.h"
#include "common/testing/waiters.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

using Common::Testing::gInterrupts;
using Common::Testing::Interrupt;
using Common::Testing::InterruptingSignal;
using Common::Testing::Waiters;

TEST(CommonEventTest, ZeroTimeoutAndInitialState) {
    Common::Event automatic(false, false);
    auto start = Clock::now();
    EXPECT_FALSE(automatic.WaitTimeout(0));
    EXPECT_LT(Clock::now() - start, milliseconds(500));

    Common::Event signalledAutomatic(false, true);
    EXPECT_TRUE(signalledAutomatic.WaitTimeout(0));
    EXPECT_FALSE(signalledAutomatic.WaitTimeout(0));  // cleared by the first wait

    Common::Event manual(true, true);
    EXPECT_TRUE(manual.WaitTimeout(0));
    manual.Wait();
    EXPECT_TRUE(manual.WaitTimeout(0));
    manual.Reset();
    EXPECT_FALSE(manual.WaitTimeout(0));
}

TEST(CommonEventTest, TimeoutWaitsItsTime) {
    Common::Event event(true, false);
    auto start = Clock::now();
    EXPECT_FALSE(event.WaitTimeout(120));
    EXPECT_GE(Clock::now() - start, milliseconds(115));
}

TEST(CommonEventTest, AutomaticResetReleasesOneWaiterPerSet) {
    Common::Event event(false, false);
    Waiters waiters(3, [&] { return event.WaitTimeout(5000); });
    event.Set();
    EXPECT_EQ(waiters.ReleasedAfterAWhile(), 1);
    event.Set();
    EXPECT_EQ(waiters.ReleasedAfterAWhile(), 2);
    event.Set();
    waiters.Join();
    EXPECT_EQ(waiters.Released(), 3);
    EXPECT_FALSE(event.WaitTimeout(0));
}

TEST(CommonEventTest, SetOnASignalledEventCountsOnce) {
    Common::Event event(false, false);
    event.Set();
    event.Set();
    EXPECT_TRUE(event.WaitTimeout(0));
    EXPECT_FALSE(event.WaitTimeout(0));
}

TEST(CommonEventTest, ManualResetReleasesEveryWaiterAndStaysSignalled) {
    Common::Event event(true, false);
    Waiters waiters(3, [&] {
        event.Wait();
        return true;
    });
    event.Set();
    waiters.Join();
    EXPECT_EQ(waiters.Released(), 3);
    EXPECT_TRUE(event.WaitTimeout(0));
}

TEST(CommonEventTest, PulseReleasesOnlyThePresentWaiters) {
    Common::Event manual(true, false);
    {
        Waiters waiters(3, [&] { return manual.WaitTimeout(5000); });
        manual.Pulse();
        waiters.Join();
        EXPECT_EQ(waiters.Released(), 3);
    }
    EXPECT_FALSE(manual.WaitTimeout(0));  // a pulse leaves the event not signalled

    Common::Event automatic(false, false);
    {
        Waiters waiters(3, [&] { return automatic.WaitTimeout(700); });
        automatic.Pulse();
        EXPECT_EQ(waiters.ReleasedAfterAWhile(), 1);
        automatic.PulseAll();
        waiters.Join();
        EXPECT_EQ(waiters.Released(), 3);
    }

    // Without waiters a pulse does nothing; on a signalled event it clears it.
    automatic.Pulse();
    EXPECT_FALSE(automatic.WaitTimeout(0));
    automatic.Set();
    automatic.Pulse();
    EXPECT_FALSE(automatic.WaitTimeout(0));
}

TEST(CommonEventTest, SignalsDoNotEndAWait) {
    InterruptingSignal handler;
    for (bool timed : {false, true}) {
        Common::Event event(false, false);
        Waiters waiters(1, [&] {
            if (timed) {
                return event.WaitTimeout(10000);
            }
            event.Wait();
            return true;
        });
        for (int i = 0; i < 5; ++i) {
            Interrupt(waiters.Thread(0));
        }
        EXPECT_EQ(waiters.ReleasedAfterAWhile(), 0);
        EXPECT_EQ(waiters.Returned(), 0);
        event.Set();
        waiters.Join();
        EXPECT_EQ(waiters.Released(), 1);
    }
    EXPECT_GE(gInterrupts.load(), 10);
}

TEST(CommonSemaphoreTest, CountsPostsAndTimesOut) {
    Common::Semaphore semaphore(1);
    EXPECT_TRUE(semaphore.WaitTimeout(0));
    semaphore.PostMany(0);
    semaphore.PostMany(-2);
    EXPECT_FALSE(semaphore.WaitTimeout(0));
    semaphore.PostMany(3);
    semaphore.Wait();
    EXPECT_TRUE(semaphore.WaitTimeout(10));
    EXPECT_TRUE(semaphore.TimedWait(10));
    auto start = Clock::now();
    EXPECT_FALSE(semaphore.WaitTimeout(100));
    EXPECT_GE(Clock::now() - start, milliseconds(95));
}

TEST(CommonSemaphoreTest, SignalsDoNotEndAWait) {
    InterruptingSignal handler;
    for (bool timed : {false, true}) {
        Common::Semaphore semaphore(0);
        Waiters waiters(1, [&] {
            if (timed) {
                return semaphore.WaitTimeout(10000);
            }
            semaphore.Wait();
            return true;
        });
        for (int i = 0; i < 5; ++i) {
            Interrupt(waiters.Thread(0));
        }
        EXPECT_EQ(waiters.ReleasedAfterAWhile(), 0);
        semaphore.Post();
        waiters.Join();
        EXPECT_EQ(waiters.Released(), 1);
    }
}

TEST(CommonSemaphoreTest, ManyThreadsTakeEveryPostOnce) {
    Common::Semaphore semaphore(0);
    std::atomic<int> taken{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            while (semaphore.WaitTimeout(200)) {
                ++taken;
            }
        });
    }
    for (int i = 0; i < 1000; ++i) {
        semaphore.Post();
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(taken.load(), 1000);
}

}  // namespace
