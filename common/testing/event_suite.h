// Typed test suites for the two families of events and semaphores: the lower layers' value types
// and the runtime's objects made by their factories. Each family's tests instantiate the suites
// with an adapter that gives its type these operations:
//
// events:     explicit Adapter(bool manualReset) (not signalled); Set(); Reset(); Wait();
//             bool WaitFor(long milliseconds); PulseAll() (releases every present waiter whatever
//             the reset mode); int Waiters() const.
// semaphores: explicit Adapter(int count); Post(); Wait(); bool TryWait(); int Waiters() const.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "common/testing/deadline.h"
#include "common/testing/waiters.h"

namespace Common::Testing {

// A timed wait that outlasts every wait for a state of the test, so that it ends only by a
// signal (or by a fault).
inline constexpr long kLongWaitMs = 2 * kPatience.count();

template <typename Adapter>
class EventSuite : public ::testing::Test {};
TYPED_TEST_SUITE_P(EventSuite);

template <typename Adapter>
auto WaitingOn(const Adapter& waitable) {
    return [&waitable] { return waitable.Waiters(); };
}

// A waiting call on an event, timed or not; true when the event released it.
template <typename Adapter>
auto WaitCall(Adapter& event, bool timed) {
    return [&event, timed] {
        if (timed) {
            return event.WaitFor(kLongWaitMs);
        }
        event.Wait();
        return true;
    };
}

TYPED_TEST_P(EventSuite, ZeroTimeoutReturnsAtOnceAndATimeoutWaitsItsTime) {
    using Clock = std::chrono::steady_clock;
    TypeParam event(false);
    auto start = Clock::now();
    EXPECT_FALSE(event.WaitFor(0));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
    start = Clock::now();
    EXPECT_FALSE(event.WaitFor(120));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(115));
    EXPECT_EQ(event.Waiters(), 0);  // a wait that timed out leaves nothing behind
}

TYPED_TEST_P(EventSuite, AutomaticEventIsClearedByTheWaitItReleases) {
    TypeParam event(false);
    event.Set();
    event.Set();  // signalled already: no second signal
    EXPECT_TRUE(event.WaitFor(0));
    EXPECT_FALSE(event.WaitFor(0));
    event.Set();
    event.Reset();
    EXPECT_FALSE(event.WaitFor(0));
}

TYPED_TEST_P(EventSuite, ManualEventStaysSignalledUntilReset) {
    TypeParam event(true);
    event.Set();
    EXPECT_TRUE(event.WaitFor(0));
    event.Wait();
    EXPECT_TRUE(event.WaitFor(0));
    event.Reset();
    EXPECT_FALSE(event.WaitFor(0));
}

TYPED_TEST_P(EventSuite, AutomaticSetReleasesOneWaiterPerSet) {
    for (bool timed : {false, true}) {
        TypeParam event(false);
        Waiters waiters(3, WaitCall(event, timed), WaitingOn(event));
        for (int set = 1; set <= 3; ++set) {
            event.Set();
            EXPECT_EQ(waiters.ReleasedWhenAtLeast(set), set) << timed;
            // The released waiter took the signal; the others wait on.
            EXPECT_TRUE(Eventually([&] { return event.Waiters() == 3 - set; })) << timed;
        }
        waiters.Join();
        EXPECT_EQ(waiters.Released(), 3) << timed;
        EXPECT_FALSE(event.WaitFor(0)) << timed;  // every signal was taken by a waiter
    }
}

TYPED_TEST_P(EventSuite, ManualSetReleasesEveryWaiterAndStaysSignalled) {
    TypeParam event(true);
    Waiters waiters(
        3,
        [&] {
            event.Wait();
            return true;
        },
        WaitingOn(event));
    event.Set();
    waiters.Join();
    EXPECT_EQ(waiters.Released(), 3);
    EXPECT_TRUE(event.WaitFor(0));
    EXPECT_TRUE(event.WaitFor(0));
}

TYPED_TEST_P(EventSuite, PulseAllReleasesThePresentWaitersAndLeavesTheEventClear) {
    for (bool manualReset : {false, true}) {
        TypeParam event(manualReset);
        event.PulseAll();  // nobody waits: nothing happens
        EXPECT_FALSE(event.WaitFor(0)) << manualReset;
        {
            Waiters waiters(
                3, [&] { return event.WaitFor(kLongWaitMs); }, WaitingOn(event));
            event.PulseAll();
            waiters.Join();
            EXPECT_EQ(waiters.Released(), 3) << manualReset;
        }
        EXPECT_FALSE(event.WaitFor(0)) << manualReset;
        event.Set();
        event.PulseAll();  // on a signalled event: clears it
        EXPECT_FALSE(event.WaitFor(0)) << manualReset;
    }
}

TYPED_TEST_P(EventSuite, SignalsDoNotEndAWait) {
    InterruptingSignal handler;
    for (bool timed : {false, true}) {
        TypeParam event(false);
        Waiters waiters(1, WaitCall(event, timed), WaitingOn(event));
        waiters.Interrupt(5);
        event.Set();
        waiters.Join();
        EXPECT_EQ(waiters.Released(), 1) << timed;
        // The waiter was still in its wait when the event was set: it took the signal.
        EXPECT_FALSE(event.WaitFor(0)) << timed;
    }
}

REGISTER_TYPED_TEST_SUITE_P(EventSuite, ZeroTimeoutReturnsAtOnceAndATimeoutWaitsItsTime,
                            AutomaticEventIsClearedByTheWaitItReleases,
                            ManualEventStaysSignalledUntilReset,
                            AutomaticSetReleasesOneWaiterPerSet,
                            ManualSetReleasesEveryWaiterAndStaysSignalled,
                            PulseAllReleasesThePresentWaitersAndLeavesTheEventClear,
                            SignalsDoNotEndAWait);

template <typename Adapter>
class SemaphoreSuite : public ::testing::Test {};
TYPED_TEST_SUITE_P(SemaphoreSuite);

TYPED_TEST_P(SemaphoreSuite, CountsPostsAndWaits) {
    TypeParam semaphore(2);
    EXPECT_TRUE(semaphore.TryWait());
    semaphore.Wait();
    EXPECT_FALSE(semaphore.TryWait());
    semaphore.Post();
    semaphore.Post();
    EXPECT_TRUE(semaphore.TryWait());
    EXPECT_TRUE(semaphore.TryWait());
    EXPECT_FALSE(semaphore.TryWait());
    EXPECT_EQ(semaphore.Waiters(), 0);
}

TYPED_TEST_P(SemaphoreSuite, SignalsDoNotEndAWait) {
    InterruptingSignal handler;
    TypeParam semaphore(0);
    Waiters waiters(
        1,
        [&] {
            semaphore.Wait();
            return true;
        },
        WaitingOn(semaphore));
    waiters.Interrupt(5);
    semaphore.Post();
    waiters.Join();
    EXPECT_EQ(waiters.Released(), 1);
    // The waiter was still in its wait when the post came: it took the count.
    EXPECT_FALSE(semaphore.TryWait());
}

TYPED_TEST_P(SemaphoreSuite, ManyThreadsTakeEveryPostOnce) {
    // A lost post shows as a hang.
    EXPECT_TRUE(FinishesInTime([] {
        constexpr int kThreads = 8;
        constexpr int kEach = 125;
        TypeParam semaphore(0);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < kEach; ++i) {
                    semaphore.Wait();
                }
            });
        }
        for (int i = 0; i < kThreads * kEach; ++i) {
            semaphore.Post();
        }
        for (auto& thread : threads) {
            thread.join();
        }
        EXPECT_FALSE(semaphore.TryWait());  // no post was taken twice or left over
    }));
}

REGISTER_TYPED_TEST_SUITE_P(SemaphoreSuite, CountsPostsAndWaits, SignalsDoNotEndAWait,
                            ManyThreadsTakeEveryPostOnce);

}  // namespace Common::Testing
