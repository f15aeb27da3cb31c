#include "processor/thread/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "common/semaphore.h"
#include "common/testing/failing_thread_creation.h"
#include "common/testing/waiters.h"
#include "processor/thread/thread_unx.h"

namespace {
namespace CORVALEN_UNIT {

using std::chrono::milliseconds;

struct Shared {
    std::atomic<int> runs{0};
    std::atomic<bool> signalsBlocked{false};
    Common::Semaphore done{0};
};

void* Count(void* data) {
    auto* shared = static_cast<Shared*>(data);
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    shared->signalsBlocked = sigismember(&mask, SIGUSR2) == 1 && sigismember(&mask, SIGHUP) == 1;
    ++shared->runs;
    shared->done.Post();
    return data;
}

TEST(ProcessorThreadTest, StartRunsTheRoutineAndJoinWaits) {
    Shared shared;
    std::unique_ptr<Processor::Thread> thread(Processor::Thread::Create(false));
    EXPECT_EQ(thread->GetHandle(), pthread_t{0});
    ASSERT_TRUE(thread->Start(Count, &shared));
    EXPECT_NE(thread->GetHandle(), pthread_t{0});
    EXPECT_FALSE(thread->Start(Count, &shared));  // started once only
    thread->Join();
    EXPECT_EQ(shared.runs.load(), 1);
    EXPECT_TRUE(shared.signalsBlocked.load());
    thread->Join();  // joined already: nothing to wait for
}

TEST(ProcessorThreadTest, ManyThreadsAndTheirDestructorsJoin) {
    Shared shared;
    std::vector<std::unique_ptr<Processor::Thread>> threads;
    for (int i = 0; i < 64; ++i) {
        threads.emplace_back(Processor::Thread::Create(false));
        ASSERT_TRUE(threads.back()->Start(Count, &shared));
    }
    threads.clear();  // each destructor joins its thread
    EXPECT_EQ(shared.runs.load(), 64);
}

// A routine that holds its thread until the test lets it go; it records whether it was let go
// before its time limit, which is far beyond any wait of the test.
struct Held {
    Common::Semaphore release{0};
    std::atomic<bool> letGo{false};
    Shared shared;
};

void* WaitForRelease(void* data) {
    auto* held = static_cast<Held*>(data);
    held->letGo = held->release.WaitTimeout(2 * Common::Testing::kPatience.count());
    return Count(&held->shared);
}

TEST(ProcessorThreadTest, DetachedThreadHasNoHandleAndIsNotWaitedFor) {
    // Static: the detached thread may still be inside Post when the test ends. (Counted from
    // where an earlier run of the test left it.)
    static Held held;
    const int before = held.shared.runs.load();
    held.letGo = false;
    {
        std::unique_ptr<Processor::Thread> thread(Processor::Thread::Create(true));
        ASSERT_TRUE(thread->Start(WaitForRelease, &held));
        EXPECT_EQ(thread->GetHandle(), pthread_t{0});
        thread->SetPriority(1);  // nothing to change without a handle
    }
    // The thread object is gone while its thread still waits: deleting it did not wait for it.
    EXPECT_EQ(held.shared.runs.load(), before);
    held.release.Post();
    EXPECT_TRUE(held.shared.done.WaitTimeout(2 * Common::Testing::kPatience.count()));
    EXPECT_TRUE(held.letGo.load());
}

TEST(ProcessorThreadTest, FailedCreationIsReported) {
    Common::Testing::FailingThreadCreation failing;
    ASSERT_TRUE(failing.Active());
    Shared shared;
    std::unique_ptr<Processor::Thread> thread(Processor::Thread::Create(false));
    bool started = thread->Start(Count, &shared);
    failing.Restore();
    EXPECT_FALSE(started);
    EXPECT_EQ(thread->GetHandle(), pthread_t{0});
    EXPECT_EQ(shared.runs.load(), 0);
}

void* WaitForCancel(void* data) {
    auto* shared = static_cast<Shared*>(data);
    shared->done.Post();
    for (;;) {
        pause();  // a cancellation point
    }
    return nullptr;
}

TEST(ProcessorThreadTest, TerminateCancelsOrWaits) {
    Shared shared;
    std::unique_ptr<Processor::Thread> cancelled(Processor::Thread::Create(false));
    ASSERT_TRUE(cancelled->Start(WaitForCancel, &shared));
    ASSERT_TRUE(shared.done.WaitTimeout(5000));
    cancelled->Terminate(false);
    cancelled.reset();  // joins the cancelled thread

    // Terminate with wait joins a thread that is still in its routine, and does not cancel it:
    // the routine is let go only after Terminate began, and runs to its end.
    Held held;
    std::unique_ptr<Processor::Thread> waited(Processor::Thread::Create(false));
    ASSERT_TRUE(waited->Start(WaitForRelease, &held));
    ASSERT_TRUE(Common::Testing::Eventually([&] { return held.release.Waiters() == 1; }));
    std::atomic<bool> terminating{false};
    std::thread releaser([&] {
        while (!terminating) {
            std::this_thread::yield();
        }
        std::this_thread::sleep_for(milliseconds(20));
        held.release.Post();
    });
    terminating = true;
    waited->Terminate(true);
    releaser.join();
    EXPECT_EQ(held.shared.runs.load(), 1);
    EXPECT_TRUE(held.letGo.load());
    EXPECT_EQ(waited->GetHandle(), pthread_t{0});
}

class Worker {
public:
    virtual ~Worker() = default;
    virtual void Run(bool flag) {
        flag_ = flag ? 1 : 0;
        base_ = true;
        done_.Post();
    }
    void Plain(uint8_t argument) {
        argument_ = argument;
        done_.Post();
    }
    std::atomic<int> flag_{-1};
    std::atomic<int> argument_{-1};
    std::atomic<bool> base_{false};
    Common::Semaphore done_{0};
};

class DerivedWorker : public Worker {
public:
    void Run(bool flag) override {
        flag_ = flag ? 1 : 0;
        derived_ = true;
        done_.Post();
    }
    std::atomic<bool> derived_{false};
};

TEST(ProcessorThreadTest, StartMemberCallsThroughTheObject) {
    DerivedWorker worker;
    {
        std::unique_ptr<Processor::Thread> thread(Processor::Thread::Create(false));
        ASSERT_TRUE(Processor::Thread::StartMember(thread.get(), static_cast<Worker*>(&worker),
                                                   &Worker::Run));
    }
    EXPECT_TRUE(worker.derived_.load());
    EXPECT_FALSE(worker.base_.load());
    EXPECT_EQ(worker.flag_.load(), 0);
    {
        std::unique_ptr<Processor::Thread> thread(Processor::Thread::Create(false));
        ASSERT_TRUE(Processor::Thread::StartMember(thread.get(), &worker, &Worker::Plain));
    }
    EXPECT_EQ(worker.argument_.load(), 0);
}

TEST(ProcessorThreadTest, StartMemberWithNullObjectRaisesInTheCaller) {
    std::unique_ptr<Processor::Thread> thread(Processor::Thread::Create(false));
    Worker* none = nullptr;
    try {
        (void)Processor::Thread::StartMember(thread.get(), none, &Worker::Run);
        FAIL() << "no error raised";
    } catch (const Processor::Error& error) {
        EXPECT_EQ(error.GetCode(), 0x10001u);
        EXPECT_EQ(error.GetMessage(), u"Attempt to use null reference.");
    }
    EXPECT_EQ(thread->GetHandle(), pthread_t{0});
}

TEST(ProcessorThreadTest, FailedStartMemberFreesItsCall) {
    Common::Testing::FailingThreadCreation failing;
    ASSERT_TRUE(failing.Active());
    Worker worker;
    std::unique_ptr<Processor::Thread> thread(Processor::Thread::Create(false));
    bool started = Processor::Thread::StartMember(thread.get(), &worker, &Worker::Run);
    failing.Restore();
    EXPECT_FALSE(started);  // and the leak checker sees no lost call record
}

void* Park(void* data) {
    static_cast<Common::Semaphore*>(data)->Wait();
    return nullptr;
}

TEST(ProcessorThreadTest, PriorityLevels) {
    Common::Semaphore release(0);
    std::unique_ptr<Processor::Thread> thread(Processor::Thread::Create(false));
    ASSERT_TRUE(thread->Start(Park, &release));
    pthread_t handle = thread->GetHandle();
    int policy = 0;
    sched_param parameters{};
    // Under the default policy minimum and maximum are both 0.
    ASSERT_EQ(pthread_getschedparam(handle, &policy, &parameters), 0);
    if (policy == SCHED_OTHER) {
        thread->SetPriority(1);
        ASSERT_EQ(pthread_getschedparam(handle, &policy, &parameters), 0);
        EXPECT_EQ(parameters.sched_priority, 0);
    }
    // The thread is parked while it holds a higher real-time priority and is back at the lowest
    // before it goes on, so it never runs above the lowest.
    const bool parked = Common::Testing::Eventually([&] { return release.Waiters() == 1; });
    EXPECT_TRUE(parked);
    sched_param lowest{};
    lowest.sched_priority = sched_get_priority_min(SCHED_RR);
    if (parked && pthread_setschedparam(handle, SCHED_RR, &lowest) == 0) {
        int minimum = sched_get_priority_min(SCHED_RR);
        int maximum = sched_get_priority_max(SCHED_RR);
        for (auto [level, expected] : {std::pair{2, maximum}, std::pair{1, (minimum + maximum) / 2},
                                       std::pair{0, minimum}}) {
            thread->SetPriority(level);
            EXPECT_EQ(pthread_getschedparam(handle, &policy, &parameters), 0);
            EXPECT_EQ(policy, SCHED_RR);
            EXPECT_EQ(parameters.sched_priority, expected) << level;
        }
        pthread_setschedparam(handle, SCHED_RR, &lowest);  // whatever failed above
    }
    release.Post();
}

// Nice values are changed in a child process so that the test process keeps its own.
TEST(ProcessorThreadTest, ProcessPriorityLevelsOverNice) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int failures = 0;
        auto check = [&](bool ok) { failures += ok ? 0 : 1; };
        struct Case {
            int level;
            int nice;
            int readBack;
        };
        for (Case c : {Case{1, 15, 1}, Case{2, 7, 2}, Case{3, 0, 3}, Case{4, -10, 4},
                       Case{5, -15, 5}, Case{9, 0, 3}, Case{0, 0, 3}}) {
            if (!Processor::Thread::SetProcessPriority(c.level)) {
                check(c.nice < 0);  // only lowering nice may be refused
                continue;
            }
            check(getpriority(PRIO_PROCESS, 0) == c.nice);
            check(Processor::Thread::GetProcessPriority() == c.readBack);
        }
        struct Read {
            int nice;
            int level;
        };
        for (Read r :
             {Read{19, 1}, Read{12, 1}, Read{11, 2}, Read{4, 2}, Read{3, 3}, Read{-4, 3},
              Read{-5, 4}, Read{-12, 4}, Read{-11, 4}, Read{-13, 5}, Read{-19, 5}, Read{-20, 0}}) {
            if (setpriority(PRIO_PROCESS, 0, r.nice) != 0) {
                continue;  // not permitted here
            }
            check(Processor::Thread::GetProcessPriority() == r.level);
        }
        _exit(failures == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace CORVALEN_UNIT
}  // namespace
