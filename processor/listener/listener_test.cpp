#include "processor/listener/listener.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "common/testing/deadline.h"
#include "processor/thread/thread.h"

namespace Processor {
namespace {
namespace CORVALEN_UNIT {

constexpr uint64_t kItemTag = 0x1234567890ABCDEFull;

// A listener with its worker thread, joined at the end of the test.
struct Running {
    Running() : listener(MakeObject<Listener>()), thread(Thread::Create(false)) {
        EXPECT_TRUE(thread->Start(&Listener::WorkerLoop, listener.Get()));
    }
    ~Running() {
        listener->Close();
        thread.reset();
    }
    ObjectRef<Listener> listener;
    std::unique_ptr<Thread> thread;
};

struct Log {
    std::mutex mutex;
    std::vector<int> order;
    std::vector<pthread_t> threads;
    std::atomic<int> running{0};
    std::atomic<int> overlaps{0};
};

struct Item {
    Log* log;
    int number;
};

int32_t Record(void* argument) {
    auto* item = static_cast<Item*>(argument);
    if (item->log->running.fetch_add(1) != 0) {
        ++item->log->overlaps;
    }
    {
        std::lock_guard<std::mutex> lock(item->log->mutex);
        item->log->order.push_back(item->number);
        item->log->threads.push_back(pthread_self());
    }
    item->log->running.fetch_sub(1);
    return item->number * 10;
}

int32_t ThrowError(void*) {
    throw Common::Error(kItemTag, 0x77);
}

int32_t ThrowOther(void*) {
    throw std::runtime_error("not an error record");
}

int32_t WaitForEvent(void* argument) {
    static_cast<Common::Event*>(argument)->Wait();
    return 0;
}

TEST(ListenerTest, PostedItemsRunInOrderOneAtATimeInTheWorker) {
    Running running;
    Log log;
    std::vector<Item> items;
    for (int i = 0; i < 200; ++i) {
        items.push_back({&log, i});
    }
    for (Item& item : items) {
        ASSERT_TRUE(running.listener->Post(&Record, &item));
    }
    Item last{&log, 200};
    EXPECT_EQ(running.listener->Execute(&Record, &last), 2000);
    ASSERT_EQ(log.order.size(), 201u);
    for (int i = 0; i <= 200; ++i) {
        EXPECT_EQ(log.order[i], i);
        EXPECT_TRUE(pthread_equal(log.threads[i], running.thread->GetHandle()));
    }
    EXPECT_EQ(log.overlaps.load(), 0);
}

TEST(ListenerTest, ClosingRunsWhatWasQueuedAndRefusesMore) {
    Running running;
    Common::Event release(false);
    Log log;
    Item items[3] = {{&log, 1}, {&log, 2}, {&log, 3}};
    ASSERT_TRUE(running.listener->Post(&WaitForEvent, &release));
    for (Item& item : items) {
        ASSERT_TRUE(running.listener->Post(&Record, &item));
    }
    running.listener->Close();
    Item fourth{&log, 4};
    EXPECT_FALSE(running.listener->Post(&Record, &fourth));
    release.Set();
    running.thread.reset();  // joins: the loop has drained the queue and ended
    EXPECT_EQ(log.order, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(running.listener->IsRunning());
}

TEST(ListenerTest, ErrorOfAnExecutedItemReachesTheCallerAndTheWorkerGoesOn) {
    Running running;
    try {
        (void)running.listener->Execute(&ThrowError, nullptr);
        FAIL() << "no error thrown";
    } catch (const Common::Error& error) {
        EXPECT_EQ(error.GetCode(), 0x77u);
        EXPECT_EQ(error.GetTag(), kItemTag);
    }
    EXPECT_THROW((void)running.listener->Execute(&ThrowOther, nullptr), std::runtime_error);
    // A posted item that throws does not end the worker either.
    ASSERT_TRUE(running.listener->Post(&ThrowError, nullptr));
    Log log;
    Item item{&log, 5};
    EXPECT_EQ(running.listener->Execute(&Record, &item), 50);
}

void ExpectClosedError(Listener& listener) {
    Log log;
    Item item{&log, 1};
    try {
        (void)listener.Execute(&Record, &item);
        FAIL() << "no error thrown";
    } catch (const Error& error) {
        EXPECT_EQ(error.GetCode(), kSerializerClosedCode);
        EXPECT_EQ(error.GetTag(), kListenerClosedTag);
    }
    EXPECT_TRUE(log.order.empty());
}

int32_t CancelOwnThread(void* argument) {
    // A cancellation asked for from inside an item; the worker's next wait is a cancellation
    // point.
    static_cast<Thread*>(argument)->Terminate(false);
    return 1;
}

TEST(ListenerTest, WorkerRefusesCancellation) {
    // A worker that gave in would never run the second item: its caller would wait for ever.
    EXPECT_TRUE(Common::Testing::FinishesInTime([] {
        Running running;
        EXPECT_EQ(running.listener->Execute(&CancelOwnThread, running.thread.get()), 1);
        Log log;
        Item item{&log, 3};
        EXPECT_EQ(running.listener->Execute(&Record, &item), 30);
        EXPECT_TRUE(running.listener->IsRunning());
    }));
}

TEST(ListenerTest, ExecuteOnAClosedListenerFailsInsteadOfWaitingForEver) {
    Running running;
    running.listener->Close();
    ExpectClosedError(*running.listener);
    running.thread.reset();  // the worker has ended
    ExpectClosedError(*running.listener);

    auto unstarted = MakeObject<Listener>();
    unstarted->Close();
    ExpectClosedError(*unstarted);
}

TEST(ListenerTest, CallQueuedBeforeTheCloseRunsWhenTheWorkerStartsLater) {
    auto listener = MakeObject<Listener>();
    std::atomic<bool> ran{false};
    std::thread caller([&] {
        try {
            (void)listener->Execute(&ThrowError, nullptr);
        } catch (const Common::Error& error) {
            ran = error.GetCode() == 0x77;
        }
    });
    while (listener->QueueLength() == 0) {
        std::this_thread::yield();
    }
    listener->Close();
    std::unique_ptr<Thread> thread(Thread::Create(false));
    ASSERT_TRUE(thread->Start(&Listener::WorkerLoop, listener.Get()));
    caller.join();
    thread.reset();
    EXPECT_TRUE(ran.load());
}

int32_t Count(void* argument) {
    return static_cast<std::atomic<int32_t>*>(argument)->fetch_add(1) + 1;
}

TEST(ListenerTest, ManyCallersShareOneWorkerAndReuseTheirBlocks) {
    Running running;
    std::atomic<int32_t> counter{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                (void)running.listener->Execute(&Count, &counter);
                ASSERT_TRUE(running.listener->Post(&Count, &counter));
            }
        });
    }
    for (std::thread& caller : callers) {
        caller.join();
    }
    EXPECT_GE(counter.load(), 8000);
    auto* recycle = Singleton<Listener::ExecuteRecycle, false>::Peek();
    ASSERT_NE(recycle, nullptr);
    // Blocks come back to the free list: never more of them than calls could be in flight.
    EXPECT_LE(recycle->FreeCount(), 4u * 2 + 8);
}

TEST(ListenerTest, TheSharedRecycleGoesWithItsLastUser) {
    {
        auto first = MakeObject<Listener>();
        auto* recycle = Singleton<Listener::ExecuteRecycle, false>::Peek();
        ASSERT_NE(recycle, nullptr);
        auto second = MakeObject<Listener>();
        using Shared = Singleton<Listener::ExecuteRecycle, false>;
        EXPECT_EQ(Shared::Peek(), recycle);
    }
    using Shared = Singleton<Listener::ExecuteRecycle, false>;
    EXPECT_EQ(Shared::Peek(), nullptr);
}

TEST(ListenerTest, AnswersItsInterfaces) {
    auto listener = MakeObject<Listener>();
    EXPECT_EQ(listener->QueryInterface(InterfaceIds::kListener).Get(),
              static_cast<void*>(listener.Get()));
    EXPECT_TRUE(listener->QueryInterface(InterfaceIds::kSerializer));
    EXPECT_FALSE(listener->QueryInterface(InterfaceIds::kListenPool));
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Processor
