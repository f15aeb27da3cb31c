#include "common/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "common/event.h"
#include "common/semaphore.h"
#include "common/testing/failing_thread_creation.h"
#include "common/testing/waiters.h"

namespace {
namespace CORVALEN_UNIT {

using std::chrono::milliseconds;

struct RunRecord {
    std::atomic<int> runs{0};
    std::atomic<bool> signalsBlocked{false};
    Common::Semaphore done{0};
};

void CountRun(void* data) {
    auto* run = static_cast<RunRecord*>(data);
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    run->signalsBlocked = sigismember(&mask, SIGUSR1) == 1 && sigismember(&mask, SIGINT) == 1 &&
                          sigismember(&mask, SIGTERM) == 1;
    ++run->runs;
    run->done.Post();
}

TEST(CommonThreadTest, RunsTheRoutineWithSignalsBlocked) {
    RunRecord run;
    Common::Thread* thread = Common::Thread::Create(CountRun, &run);
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(Common::Thread::WaitFor(thread, 5000));
    EXPECT_FALSE(pthread_equal(Common::Thread::GetId(thread), Common::Thread::CurrentId()));
    Common::Thread::Join(thread);
    Common::Thread::Release(thread);
    EXPECT_EQ(run.runs.load(), 1);
    EXPECT_TRUE(run.signalsBlocked.load());
    // The creator's own mask is untouched.
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    EXPECT_EQ(sigismember(&mask, SIGUSR1), 0);
}

TEST(CommonThreadTest, ManyThreadsReleasedAtOnce) {
    // Static: released threads may still be inside Post when the test ends.
    static RunRecord run;
    const int before = run.runs.load();  // where an earlier run of the test left it
    constexpr int kThreads = 200;
    for (int i = 0; i < kThreads; ++i) {
        Common::Thread* thread = Common::Thread::Create(CountRun, &run);
        ASSERT_NE(thread, nullptr);
        Common::Thread::Release(thread);  // the thread keeps the record alive
    }
    for (int i = 0; i < kThreads; ++i) {
        ASSERT_TRUE(run.done.WaitTimeout(10000));
    }
    EXPECT_EQ(run.runs.load() - before, kThreads);
}

void Spin(void* data) {
    auto* stop = static_cast<std::atomic<bool>*>(data);
    while (!stop->load()) {
    }
}

TEST(CommonThreadTest, WaitForTimesOutAndTerminateEndsTheThread) {
    std::atomic<bool> stop{false};
    Common::Thread* thread = Common::Thread::Create(Spin, &stop);
    ASSERT_NE(thread, nullptr);
    EXPECT_FALSE(Common::Thread::WaitFor(thread, 50));
    Common::Thread::Terminate(thread);
    EXPECT_TRUE(Common::Thread::WaitFor(thread, 0));
    Common::Thread::Terminate(thread);  // finished: nothing more to do
    Common::Thread::Release(thread);
}

void EndItself(void* data) {
    auto* record = static_cast<std::atomic<Common::Thread*>*>(data);
    while (record->load() == nullptr) {
    }
    Common::Thread::Terminate(record->load());
    ADD_FAILURE() << "Terminate from the thread itself returned";
}

TEST(CommonThreadTest, TerminateFromTheThreadItself) {
    std::atomic<Common::Thread*> record{nullptr};
    Common::Thread* thread = Common::Thread::Create(EndItself, &record);
    ASSERT_NE(thread, nullptr);
    record = thread;
    EXPECT_TRUE(Common::Thread::WaitFor(thread, 5000));
    Common::Thread::Join(thread);
    Common::Thread::Release(thread);
}

TEST(CommonThreadTest, FailedCreationIsReported) {
    // A default stack far larger than the address space makes thread creation fail.
    Common::Testing::FailingThreadCreation failing;
    ASSERT_TRUE(failing.Active());
    RunRecord run;
    Common::Thread* thread = Common::Thread::Create(CountRun, &run);
    failing.Restore();
    EXPECT_EQ(thread, nullptr);
    if (thread != nullptr) {
        Common::Thread::Join(thread);
        Common::Thread::Release(thread);
    }
    EXPECT_EQ(run.runs.load(), 0);
}

TEST(CommonThreadTest, PriorityLevelsUnderTheDefaultPolicy) {
    // SCHED_OTHER has a single priority 0: every level reads back as 0.
    std::thread worker([] {
        int policy = 0;
        sched_param parameters{};
        pthread_getschedparam(pthread_self(), &policy, &parameters);
        if (policy != SCHED_OTHER) {
            return;
        }
        for (int level : {0, 1, 2, 7}) {
            Common::Thread::SetCurrentPriority(level);
            EXPECT_EQ(Common::Thread::GetCurrentPriority(), 0) << level;
        }
    });
    worker.join();
}

TEST(CommonThreadTest, PriorityLevelsUnderARealTimePolicy) {
    // The levels are set on a thread parked on a semaphore, which never runs above the lowest
    // real-time priority: it is parked whenever it holds a higher one and is put back to the
    // lowest before it goes on. A real-time thread running at a high priority would hold a
    // processor of a shared machine against everything else.
    Common::Semaphore release(0);
    std::thread parked([&] { release.Wait(); });
    const pthread_t id = parked.native_handle();
    const int minimum = sched_get_priority_min(SCHED_FIFO);
    const int maximum = sched_get_priority_max(SCHED_FIFO);
    sched_param lowest{};
    lowest.sched_priority = minimum;
    const bool realTime = pthread_setschedparam(id, SCHED_FIFO, &lowest) == 0;
    if (realTime && Common::Testing::Eventually([&] { return release.Waiters() == 1; })) {
        struct Case {
            int level;
            int priority;
            int readBack;
        };
        for (Case c : {Case{1, (minimum + maximum) / 2, 1}, Case{2, maximum, 2},
                       Case{9, maximum, 2}, Case{0, minimum, 0}}) {
            Common::Thread::SetPriority(id, c.level);
            int policy = 0;
            sched_param parameters{};
            EXPECT_EQ(pthread_getschedparam(id, &policy, &parameters), 0);
            EXPECT_EQ(policy, SCHED_FIFO) << c.level;
            EXPECT_EQ(parameters.sched_priority, c.priority) << c.level;
            EXPECT_EQ(Common::Thread::GetPriority(id), c.readBack) << c.level;
        }
    }
    // Back at the lowest priority (whatever failed above) before the thread is let go.
    if (realTime) {
        pthread_setschedparam(id, SCHED_FIFO, &lowest);
    }
    release.Post();
    parked.join();
    if (!realTime) {
        GTEST_SKIP() << "real-time scheduling not permitted here";
    }
}

TEST(CommonSemaphoreTest, SpinThenWaitTakesOneCountWhetherPostedEarlyOrLate) {
    Common::Semaphore semaphore(0);
    // A count already there is taken at once, and only one.
    semaphore.PostMany(2);
    semaphore.SpinThenWait();
    EXPECT_TRUE(semaphore.WaitTimeout(0));
    EXPECT_FALSE(semaphore.WaitTimeout(0));
    // A post that comes long after the polling ended still wakes the sleeper, which counts as
    // a waiter all along.
    std::atomic<bool> woken{false};
    std::thread waiter([&] {
        semaphore.SpinThenWait();
        woken = true;
    });
    EXPECT_TRUE(Common::Testing::Eventually([&] { return semaphore.Waiters() == 1; }));
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_FALSE(woken.load());
    EXPECT_EQ(semaphore.Waiters(), 1);
    semaphore.Post();
    waiter.join();
    EXPECT_TRUE(woken.load());
    EXPECT_EQ(semaphore.Waiters(), 0);
    EXPECT_FALSE(semaphore.WaitTimeout(0));
}

}  // namespace CORVALEN_UNIT
}  // namespace
