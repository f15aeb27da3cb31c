#include "processor/gc/collector.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "common/semaphore.h"
#include "common/testing/deadline.h"
#include "common/testing/waiters.h"
#include "processor/gc/testing/gc_test_objects.h"
#include "processor/interface/interface.h"
#include "processor/interface/metaclass.h"

namespace Processor::GC::testing {
namespace {
namespace CORVALEN_UNIT {

using Clock = std::chrono::steady_clock;
using Common::Testing::Eventually;
using Common::Testing::FinishesInTime;

TEST(CollectorTest, RuntimeCollectorRunsFromStaticInitialisation) {
    CurrentCollector collector;
    ASSERT_TRUE(collector);
    EXPECT_TRUE(collector->IsThreadAlive());
    WaitForPass();  // the thread may only be starting up
    EXPECT_TRUE(collector->IsRunning());
    EXPECT_FALSE(collector->IsCollectorThread());
}

// Runs during static initialisation, after the runtime's collector was made (priority 101) but
// before the collector's own initialiser lets its thread start: an object released now must
// be freed on the releasing thread, leaving nothing for a thread that does not run yet.
struct EarlyRelease {
    EarlyRelease() {
        CurrentCollector collector;
        if (!collector) {
            return;
        }
        threadPending = !collector->IsThreadAlive();
        {
            ObjectRef<Item> item = MakeObject<Item>(nullptr, 1);
            item->weak = item.Get();  // the item takes part in the collector's graph
        }
        nothingLeft = !collector->GetHeap().HasWork();
    }
    bool threadPending = false;
    bool nothingLeft = false;
};
__attribute__((init_priority(150))) EarlyRelease earlyRelease;

TEST(CollectorTest, ObjectsReleasedBeforeTheThreadMayStartAreFreedAtOnce) {
    EXPECT_TRUE(earlyRelease.threadPending);
    EXPECT_TRUE(earlyRelease.nothingLeft);
}

TEST(CollectorTest, FurtherUsersShareTheOneCollector) {
    Collector* before = CurrentCollector().Get();
    const uint32_t first = Start();
    const uint32_t second = Start();
    EXPECT_GT(second, first);
    EXPECT_EQ(CurrentCollector().Get(), before);
    Stop(second);
    Stop(first);
    Stop(first);  // unknown ids are ignored
    EXPECT_EQ(CurrentCollector().Get(), before);
    CurrentCollector still;
    EXPECT_TRUE(still->IsThreadAlive());
    StartRuntime();  // already started: no effect
    EXPECT_EQ(CurrentCollector().Get(), before);
}

TEST(CollectorTest, WaitForPassReturnsAfterALoopOfTheThread) {
    CurrentCollector collector;
    const uint64_t before = collector->GetLoopCount();
    WaitForPass();
    EXPECT_GT(collector->GetLoopCount(), before);
    CollectAndWait();
    EXPECT_GT(collector->GetLoopCount(), before + 1);
}

TEST(CollectorTest, TicksWakeTheThreadBeforeItsSecond) {
    DeathLog log;
    ObjectRef<Item> a = MakeObject<Item>(&log, 1);
    ObjectRef<Item> b = MakeObject<Item>(&log, 2);
    CurrentCollector collector;
    WaitForPass();
    // The thread now sleeps for up to a second; a wake-up before that counts as woken.
    ASSERT_TRUE(Eventually([&] { return collector->IsSleeping(); }));
    const uint64_t woken = collector->GetWokenCount();
    const uint64_t loops = collector->GetLoopCount();
    for (int i = 0; i < 42; ++i) {
        a->next = (i % 2 == 0) ? b.Get() : a.Get();  // one tick per retarget
    }
    EXPECT_TRUE(Eventually([&] { return collector->GetLoopCount() > loops; }));
    EXPECT_GT(collector->GetWokenCount(), woken);
    a->next.Clear();
}

struct EventProbe {
    std::atomic<int> calls{0};
    std::atomic<int> onCollectorThread{0};
    std::atomic<int> collectedInside{0};
};

TEST(CollectorTest, PeriodicEventsRunOnTheThreadAndMayCollectThemselves) {
    EventProbe probe;
    DeathLog log;
    std::unique_ptr<Event> event = CreateEvent(
        7, nullptr,
        [](void* argument) {
            auto* probe = static_cast<EventProbe*>(argument);
            ++probe->calls;
            if (CurrentCollector()->IsCollectorThread()) {
                ++probe->onCollectorThread;
            }
            CollectAndWait();  // on the collector thread: runs passes itself
            ++probe->collectedInside;
        },
        &probe);
    ASSERT_NE(event, nullptr);
    {
        ObjectRef<Item> a = MakeObject<Item>(&log, 1);
        a->next = a.Get();
    }
    WaitForPass();
    WaitForPass();
    EXPECT_GE(probe.calls.load(), 1);
    EXPECT_EQ(probe.onCollectorThread.load(), probe.calls.load());
    EXPECT_EQ(probe.collectedInside.load(), probe.calls.load());
    EXPECT_TRUE(CollectUntil([&] { return log.Size() == 1; }));
    event.reset();
    const int calls = probe.calls.load();
    WaitForPass();
    WaitForPass();
    EXPECT_EQ(probe.calls.load(), calls);
}

TEST(CollectorTest, DeletingAnEventReleasesItsMemberReference) {
    DeathLog log;
    ObjectRef<Item> owner = MakeObject<Item>(&log, 1);
    owner->next = MakeObject<Item>(&log, 2).Get();
    std::unique_ptr<Event> event = CreateEvent(0, owner->next.GetLink(), nullptr, nullptr);
    ASSERT_NE(event, nullptr);
    event.reset();
    EXPECT_EQ(log.Ids(), std::vector<int>{2});
    EXPECT_FALSE(owner->next);
}

// A collector whose thread cannot be created never counts as running, so nothing waits for it.
TEST(CollectorTest, CollectorWithoutThreadNeverMakesAnyoneWait) {
    pthread_attr_t saved;
    ASSERT_EQ(pthread_getattr_default_np(&saved), 0);
    pthread_attr_t huge;
    pthread_attr_init(&huge);
    // Far more stack than the address space can give: thread creation fails.
    ASSERT_EQ(pthread_attr_setstacksize(&huge, size_t(1) << 46), 0);
    ASSERT_EQ(pthread_setattr_default_np(&huge), 0);
    auto* collector = new Collector;
    ObjectRef<Collector> ref(collector);
    collector->StartThread();
    ASSERT_EQ(pthread_setattr_default_np(&saved), 0);
    pthread_attr_destroy(&huge);
    pthread_attr_destroy(&saved);
    if (collector->IsThreadAlive()) {
        GTEST_SKIP() << "this system created a thread with a 64 TiB stack";
    }
    EXPECT_FALSE(collector->IsRunning());
    const auto start = Clock::now();
    collector->WaitForPass();
    collector->CollectAndWait();
    collector->StopThread();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
}

TEST(CollectorTest, SecondCollectorThreadStartsAndStops) {
    ObjectRef<Collector> collector = MakeObject<Collector>();
    collector->StartThread();
    ASSERT_TRUE(collector->IsThreadAlive());
    EXPECT_TRUE(Eventually([&] { return collector->IsRunning(); }));
    collector->WaitForPass();
    EXPECT_GE(collector->GetLoopCount(), 1u);
    collector->StopThread();
    EXPECT_FALSE(collector->IsRunning());
    EXPECT_FALSE(collector->IsThreadAlive());
    collector->WaitForPass();  // stopped: returns at once
}

TEST(CollectorTest, ThreadRefusesCancellation) {
    EXPECT_TRUE(FinishesInTime([] {
        ObjectRef<Collector> collector = MakeObject<Collector>();
        collector->StartThread();
        ASSERT_TRUE(collector->IsThreadAlive());
        // The thread asks for its own cancellation from a periodic event; its next wait is a
        // cancellation point.
        static std::atomic<int> asked{0};
        asked = 0;
        Collector::EventRecord* record = collector->AddEvent(
            0, nullptr,
            [](void*) {
                if (asked.fetch_add(1) == 0) {
                    pthread_cancel(pthread_self());
                }
            },
            nullptr);
        ASSERT_NE(record, nullptr);
        collector->WaitForPass();
        collector->WaitForPass();
        // A thread that gave in would never make the pass waited for here.
        collector->WaitForPass();
        EXPECT_GE(asked.load(), 2);
        EXPECT_TRUE(collector->IsRunning());
        collector->RemoveEvent(record);
        collector->StopThread();
        EXPECT_FALSE(collector->IsThreadAlive());
    }));
}

// A metaclass of the test that reports its destruction, to see where it comes in shutdown.
class ReportingMetaClass final : public MetaClass {
public:
    ReportingMetaClass() : MetaClass(&slot) {}
    ~ReportingMetaClass() override {
        std::fprintf(stderr, "%s\n",
                     CurrentCollector() ? "metaclasses destroyed while collector lives"
                                        : "collector gone, metaclasses destroyed");
    }
    InterfaceId GetInterfaceId() const noexcept override { return 0x7e57fffe; }
    Ref<> Cast(InterfaceId, void*) const override { return Ref<>(); }
    Ref<> QueryInterface(InterfaceId, void*) const override { return Ref<>(); }
    Interface* ToInterface(void*) const noexcept override { return nullptr; }
    RefObject* ToRefObject(void*) const noexcept override { return nullptr; }
    void AddRef(void*) const noexcept override {}
    void Release(void*) const noexcept override {}

    static inline std::atomic<MetaClass*> slot{nullptr};
};

class LoudItem : public RefObject {
public:
    LoudItem() : next(this) {}
    MemberRef<LoudItem> next;

protected:
    ~LoudItem() override { std::fprintf(stderr, "cycle freed\n"); }
};

// Sets the death-test style for one test and puts the previous one back.
class DeathTestStyle {
public:
    explicit DeathTestStyle(const char* style) : saved_(GTEST_FLAG_GET(death_test_style)) {
        GTEST_FLAG_SET(death_test_style, style);
    }
    ~DeathTestStyle() { GTEST_FLAG_SET(death_test_style, saved_); }

private:
    std::string saved_;
};

TEST(CollectorTest, ShutdownRunsALastPassThenStopsThenDestroysMetaClasses) {
    DeathTestStyle style("threadsafe");
    EXPECT_EXIT(
        {
            new ReportingMetaClass;
            {
                ObjectRef<LoudItem> a = MakeObject<LoudItem>();
                ObjectRef<LoudItem> b = MakeObject<LoudItem>();
                a->next = b.Get();
                b->next = a.Get();
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "cycle freed\ncycle freed\ncollector gone, metaclasses destroyed");
}

// The last reference to the current collector may go while a scope that found it is open; the
// scope keeps it usable, and it goes when the scope ends. Run in a child of its own, since it
// stops the runtime's collector; a destruction that waits for ever fails the child instead of
// hanging the test (the child ends at once then, so the body may use the child's locals).
TEST(CollectorTest, CollectorReleasedInsideAScopeGoesWhenTheScopeEnds) {
    DeathTestStyle style("threadsafe");
    EXPECT_EXIT(
        {
            bool usable = false;
            bool goneAfter = false;
            const bool finished = static_cast<bool>(FinishesInTime([&usable, &goneAfter] {
                {
                    CurrentCollector scope;
                    Collector* found = scope.Get();
                    StopRuntime();  // the runtime's only user goes: the collector is released
                    usable = found != nullptr && scope.Get() == found && !found->IsThreadAlive();
                }
                goneAfter = !CurrentCollector();
            }));
            std::_Exit(finished && usable && goneAfter ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(CollectorTest, StoppingDoesNotWaitForScopesOfOtherThreads) {
    DeathTestStyle style("threadsafe");
    EXPECT_EXIT(
        {
            bool goneAfter = false;
            const bool finished = static_cast<bool>(FinishesInTime([&goneAfter] {
                Common::Semaphore entered(0);
                Common::Semaphore leave(0);
                std::thread holder([&] {
                    CurrentCollector scope;
                    entered.Post();
                    leave.Wait();
                });
                entered.Wait();
                StopRuntime();  // returns while the other thread's scope holds the collector
                leave.Post();
                holder.join();
                goneAfter = !CurrentCollector();
            }));
            std::_Exit(finished && goneAfter ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Processor::GC::testing

namespace Processor::GC::testing {
namespace {
namespace CORVALEN_UNIT {

// Set in a child forked without exec. The sanitizer's allocator lock may have been held by
// another thread of the parent at the fork, so its leak check at the child's exit could wait for
// ever; the child turns that check off (this is about the sanitizer, not about the collector).
std::atomic<bool> forkedWithoutExec{false};

TEST(CollectorTest, ForkedChildExitsWithoutWaitingForTheCollector) {
    DeathTestStyle style("fast");  // fork without exec: the child has no collector thread
    EXPECT_EXIT(
        {
            forkedWithoutExec = true;
            DeathLog log;
            ObjectRef<Item> a = MakeObject<Item>(&log, 1);
            a->next = a.Get();
            a = nullptr;
            ObjectRef<Item> b = MakeObject<Item>(&log, 2);
            b = nullptr;
            std::exit(log.Size() == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Processor::GC::testing

// Consulted by LeakSanitizer before its check at exit.
extern "C" int __lsan_is_turned_off() {
    return Processor::GC::testing::CORVALEN_UNIT::forkedWithoutExec.load() ? 1 : 0;
}
