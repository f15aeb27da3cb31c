#include "processor/thread/event.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "common/testing/waiters.h"
#include "processor/thread/semaphore.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

using Common::Testing::InterruptingSignal;
using Common::Testing::Waiters;

TEST(ProcessorEventTest, WaitZeroAndAutomaticReset) {
    std::unique_ptr<Processor::Event> event(Processor::Event::Create(false));
    auto start = Clock::now();
    EXPECT_FALSE(event->Wait(0));
    EXPECT_LT(Clock::now() - start, milliseconds(500));
    event->Set();
    event->Set();  // signalled already: no second signal
    EXPECT_TRUE(event->Wait(0));
    EXPECT_FALSE(event->Wait(0));
    event->Set();
    event->Reset();
    EXPECT_FALSE(event->Wait(0));

    start = Clock::now();
    EXPECT_FALSE(event->Wait(120));
    EXPECT_GE(Clock::now() - start, milliseconds(115));
}

TEST(ProcessorEventTest, SetReleasesOneOrAll) {
    std::unique_ptr<Processor::Event> automatic(Processor::Event::Create(false));
    {
        Waiters waiters(3, [&] { return automatic->Wait(-1); });
        automatic->Set();
        EXPECT_EQ(waiters.ReleasedAfterAWhile(), 1);
        automatic->Set();
        EXPECT_EQ(waiters.ReleasedAfterAWhile(), 2);
        automatic->Set();
        waiters.Join();
        EXPECT_EQ(waiters.Released(), 3);
    }
    std::unique_ptr<Processor::Event> manual(Processor::Event::Create(true));
    {
        Waiters waiters(3, [&] { return manual->Wait(5000); });
        manual->Set();
        waiters.Join();
        EXPECT_EQ(waiters.Released(), 3);
    }
    EXPECT_TRUE(manual->Wait(0));
    EXPECT_TRUE(manual->Wait(0));
}

TEST(ProcessorEventTest, PulseReleasesThePresentWaitersOnly) {
    for (bool manualReset : {false, true}) {
        std::unique_ptr<Processor::Event> event(Processor::Event::Create(manualReset));
        event->Pulse();  // nobody waits: nothing happens
        {
            Waiters waiters(3, [&] { return event->Wait(5000); });
            event->Pulse();
            waiters.Join();
            EXPECT_EQ(waiters.Released(), 3) << manualReset;
        }
        EXPECT_FALSE(event->Wait(0)) << manualReset;
        event->Set();
        event->Pulse();  // clears the signalled event
        EXPECT_FALSE(event->Wait(0)) << manualReset;
    }
}

TEST(ProcessorEventTest, SignalsDoNotEndAWait) {
    InterruptingSignal handler;
    for (long timeout : {-1L, 10000L}) {
        std::unique_ptr<Processor::Event> event(Processor::Event::Create(false));
        Waiters waiters(1, [&] { return event->Wait(timeout); });
        waiters.Interrupt(5);
        EXPECT_EQ(waiters.ReleasedAfterAWhile(), 0) << timeout;
        event->Set();
        waiters.Join();
        EXPECT_EQ(waiters.Released(), 1) << timeout;
    }
}

TEST(ProcessorSemaphoreTest, CountsAndTryWait) {
    std::unique_ptr<Processor::Semaphore> semaphore(Processor::Semaphore::Create(2));
    EXPECT_TRUE(semaphore->TryWait());
    semaphore->Wait();
    EXPECT_FALSE(semaphore->TryWait());
    semaphore->Post();
    EXPECT_TRUE(semaphore->TryWait());
    std::unique_ptr<Processor::Semaphore> negative(Processor::Semaphore::Create(-3));
    EXPECT_FALSE(negative->TryWait());
}

TEST(ProcessorSemaphoreTest, SignalsDoNotEndAWait) {
    InterruptingSignal handler;
    std::unique_ptr<Processor::Semaphore> semaphore(Processor::Semaphore::Create(0));
    Waiters waiters(1, [&] {
        semaphore->Wait();
        return true;
    });
    waiters.Interrupt(5);
    EXPECT_EQ(waiters.ReleasedAfterAWhile(), 0);
    semaphore->Post();
    waiters.Join();
    EXPECT_EQ(waiters.Released(), 1);
}

}  // namespace
