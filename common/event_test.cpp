/*
 * Runs the shared typed suites against Common::Event and Common::Semaphore through two thin
 * adapters, then tests the two classes directly. The direct tests either poll with a zero timeout
 * to see the state, or park threads in a Waiters group, fire one operation and check how many were
 * let go. The suites are instantiated at the end, in their own namespace, after the adapters they
 * take as type arguments.
 */
#include "common/event.h"

#include <gtest/gtest.h>

#include <chrono>

#include "common/semaphore.h"
#include "common/testing/event_suite.h"
#include "common/testing/waiters.h"

namespace {

// The shared suites over the lower layers' value types. The adapters name the typed tests, so
// they stand outside the file's own namespace.
struct CommonEventAdapter {
    explicit CommonEventAdapter(bool manualReset) : event(manualReset, false) {}
    void Set() { event.Set(); }
    void Reset() { event.Reset(); }
    void Wait() { event.Wait(); }
    bool WaitFor(long milliseconds) { return event.WaitTimeout(milliseconds); }
    void PulseAll() { event.PulseAll(); }
    int Waiters() const { return event.Waiters(); }
    Common::Event event;
};

struct CommonSemaphoreAdapter {
    // The cast makes a huge count out of a negative one, so callers must pass zero or more.
    explicit CommonSemaphoreAdapter(int count) : semaphore(static_cast<unsigned>(count)) {}
    void Post() { semaphore.Post(); }
    void Wait() { semaphore.Wait(); }
    // A zero timeout turns the timed wait into a poll: it takes a count if there is one and
    // otherwise returns false.
    bool TryWait() { return semaphore.WaitTimeout(0); }
    int Waiters() const { return semaphore.Waiters(); }
    Common::Semaphore semaphore;
};

namespace CORVALEN_UNIT {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

using Common::Testing::Eventually;
using Common::Testing::kLongWaitMs;
using Common::Testing::Waiters;
using Common::Testing::WaitingOn;

TEST(CommonEventTest, StartsInTheStateGiven) {
    Common::Event signalledAutomatic(false, true);
    EXPECT_TRUE(signalledAutomatic.WaitTimeout(0));
    EXPECT_FALSE(signalledAutomatic.WaitTimeout(0));  // cleared by the first wait

    // A manual-reset event stays signalled after a successful wait, so the second poll succeeds
    // too.
    Common::Event signalledManual(true, true);
    EXPECT_TRUE(signalledManual.WaitTimeout(0));
    EXPECT_TRUE(signalledManual.WaitTimeout(0));
}

TEST(CommonEventTest, PulseOfAnAutomaticEventReleasesTheLongestWaiterOnly) {
    Common::Event event(false, false);
    Waiters waiters(
        3, [&] { return event.WaitTimeout(kLongWaitMs); }, WaitingOn(event));
    event.Pulse();
    EXPECT_EQ(waiters.ReleasedWhenAtLeast(1), 1);
    // One of three waiters has left, so two must remain before PulseAll runs; that call then
    // accounts for the other two releases.
    EXPECT_TRUE(Eventually([&] { return event.Waiters() == 2; }));
    event.PulseAll();
    waiters.Join();
    EXPECT_EQ(waiters.Released(), 3);
    EXPECT_FALSE(event.WaitTimeout(0));

    // Without waiters a pulse does nothing; on a signalled event it clears it.
    event.Pulse();
    EXPECT_FALSE(event.WaitTimeout(0));
    event.Set();
    event.Pulse();
    EXPECT_FALSE(event.WaitTimeout(0));
}

TEST(CommonEventTest, PulseOfAManualEventReleasesEveryPresentWaiter) {
    Common::Event event(true, false);
    {
        // The inner block ends the group's lifetime before the event is polled, while the event
        // outlives its waiters.
        Waiters waiters(
            3, [&] { return event.WaitTimeout(kLongWaitMs); }, WaitingOn(event));
        event.Pulse();
        waiters.Join();
        EXPECT_EQ(waiters.Released(), 3);
    }
    EXPECT_FALSE(event.WaitTimeout(0));  // a pulse leaves the event not signalled
}

TEST(CommonSemaphoreTest, PostManyAndTimedWaits) {
    Common::Semaphore semaphore(1);
    EXPECT_TRUE(semaphore.WaitTimeout(0));
    // The count is 0 here, and posting 0 or -2 must leave it there. PostMany(3) then feeds exactly
    // the three waits that follow, so the 100 ms wait finds nothing and times out.
    semaphore.PostMany(0);
    semaphore.PostMany(-2);
    EXPECT_FALSE(semaphore.WaitTimeout(0));
    semaphore.PostMany(3);
    semaphore.Wait();
    EXPECT_TRUE(semaphore.WaitTimeout(10));
    EXPECT_TRUE(semaphore.TimedWait(10));
    auto start = Clock::now();
    EXPECT_FALSE(semaphore.WaitTimeout(100));
    // The bound lies 5 ms under the timeout to tolerate small differences between timer and clock.
    EXPECT_GE(Clock::now() - start, milliseconds(95));
    EXPECT_EQ(semaphore.Waiters(), 0);
}

TEST(CommonSemaphoreTest, SignalsDoNotEndATimedWait) {
    // Declared first and so destroyed last: the handler outlasts the waiter thread that gets
    // interrupted.
    Common::Testing::InterruptingSignal handler;
    Common::Semaphore semaphore(0);
    Waiters waiters(
        1, [&] { return semaphore.WaitTimeout(kLongWaitMs); }, WaitingOn(semaphore));
    waiters.Interrupt(5);
    // The count was 0 until now, so a wait that succeeds must have taken this post.
    semaphore.Post();
    waiters.Join();
    EXPECT_EQ(waiters.Released(), 1);
    EXPECT_FALSE(semaphore.WaitTimeout(0));  // the waiter took the post
}

}  // namespace CORVALEN_UNIT
}  // namespace

// The suites live in the test-support namespace; they are instantiated there.
namespace Common::Testing {
INSTANTIATE_TYPED_TEST_SUITE_P(Common, EventSuite, CommonEventAdapter);
INSTANTIATE_TYPED_TEST_SUITE_P(Common, SemaphoreSuite, CommonSemaphoreAdapter);
}  // namespace Common::Testing
