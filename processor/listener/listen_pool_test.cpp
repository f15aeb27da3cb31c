#include "processor/listener/listen_pool.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace Processor {
namespace {
namespace CORVALEN_UNIT {

struct Call {
    explicit Call(ListenPool* pool, int depth = 0) : pool(pool), depth(depth) {}
    ListenPool* pool;
    pthread_t thread{};
    int depth;
    pthread_t innerThread{};
    std::vector<pthread_t> trail;  // the thread of every level, outermost first
};

int32_t WhereAmI(void* argument) {
    static_cast<Call*>(argument)->thread = pthread_self();
    return 7;
}

int32_t Nested(void* argument);

// Runs in the thread waiting in Execute: the next level's call.
int32_t NestInCaller(void* argument) {
    auto* call = static_cast<Call*>(argument);
    Call inner(call->pool, call->depth - 1);
    call->depth == 1 ? (void)call->pool->Execute(&WhereAmI, &inner)
                     : (void)call->pool->Execute(&Nested, &inner);
    call->innerThread = inner.thread;
    call->trail = inner.trail;
    return 0;
}

// Runs in the pooled listener; asks the waiting thread (through the pool's queue) to make a
// nested call, which needs a listener of its own.
int32_t Nested(void* argument) {
    auto* call = static_cast<Call*>(argument);
    call->thread = pthread_self();
    // The waiting thread runs posted items while this call lasts, so the nested call is made
    // there; this item waits until it has finished.
    std::atomic<bool> finished{false};
    struct Posted {
        Call* call;
        std::atomic<bool>* finished;
    } posted{call, &finished};
    EXPECT_TRUE(call->pool->Post(
        [](void* p) -> int32_t {
            auto* item = static_cast<Posted*>(p);
            NestInCaller(item->call);
            item->finished->store(true);
            return 0;
        },
        &posted));
    while (!finished.load()) {
        std::this_thread::yield();
    }
    call->trail.insert(call->trail.begin(), call->thread);
    return 0;
}

TEST(ListenPoolTest, SequentialCallsReuseTheParkedListener) {
    ListenPool pool(1);
    Call first(&pool);
    Call second(&pool);
    EXPECT_EQ(pool.Execute(&WhereAmI, &first), 7);
    EXPECT_EQ(pool.IdleCount(), 1u);
    EXPECT_EQ(pool.Execute(&WhereAmI, &second), 7);
    EXPECT_TRUE(pthread_equal(first.thread, second.thread));
    EXPECT_FALSE(pthread_equal(first.thread, pthread_self()));
    EXPECT_EQ(pool.IdleCount(), 1u);
    EXPECT_EQ(pool.BusyCount(), 0u);
}

TEST(ListenPoolTest, NestedCallTakesASecondListenerAndTheOuterOneIsRetired) {
    ListenPool pool(1);
    Call outer(&pool, 1);
    EXPECT_EQ(pool.Execute(&Nested, &outer), 0);
    EXPECT_FALSE(pthread_equal(outer.thread, outer.innerThread));
    // The inner call parked its listener; the outer one found the idle list full.
    EXPECT_EQ(pool.IdleCount(), 1u);
    Call next(&pool);
    (void)pool.Execute(&WhereAmI, &next);
    EXPECT_TRUE(pthread_equal(next.thread, outer.innerThread));
}

TEST(ListenPoolTest, DeeplyNestedCallsComplete) {
    ListenPool pool(2);
    for (int round = 0; round < 20; ++round) {
        Call outer(&pool, 4);
        EXPECT_EQ(pool.Execute(&Nested, &outer), 0);
        EXPECT_EQ(outer.trail.size(), 4u);
        for (size_t i = 0; i + 1 < outer.trail.size(); ++i) {
            EXPECT_FALSE(pthread_equal(outer.trail[i], outer.trail[i + 1]));
        }
        EXPECT_EQ(pool.BusyCount(), 0u);
        EXPECT_LE(pool.IdleCount(), 2u);
    }
}

struct PostBack {
    ListenPool* pool;
    pthread_t ranIn{};
    std::atomic<bool> ran{false};
};

int32_t PostToPool(void* argument) {
    auto* call = static_cast<PostBack*>(argument);
    EXPECT_TRUE(call->pool->Post(
        [](void* p) -> int32_t {
            auto* back = static_cast<PostBack*>(p);
            back->ranIn = pthread_self();
            back->ran = true;
            return 0;
        },
        call));
    // Waits for the caller's thread to run it: the worker calls into the waiting thread.
    while (!call->ran.load()) {
        std::this_thread::yield();
    }
    return 3;
}

TEST(ListenPoolTest, ItemPostedToThePoolRunsInTheWaitingThread) {
    ListenPool pool(1);
    PostBack call{&pool};
    EXPECT_EQ(pool.Execute(&PostToPool, &call), 3);
    EXPECT_TRUE(call.ran.load());
    EXPECT_TRUE(pthread_equal(call.ranIn, pthread_self()));
}

int32_t Throw(void*) {
    throw Common::Error(0x55AA55AA55AA55AAull, 0x99);
}

int32_t ThrowOther(void*) {
    throw std::logic_error("other");
}

TEST(ListenPoolTest, ErrorsReachTheCallerAndTheListenerStaysUsable) {
    ListenPool pool(1);
    try {
        (void)pool.Execute(&Throw, nullptr);
        FAIL() << "no error thrown";
    } catch (const Common::Error& error) {
        EXPECT_EQ(error.GetCode(), 0x99u);
    }
    EXPECT_THROW((void)pool.Execute(&ThrowOther, nullptr), std::logic_error);
    EXPECT_EQ(pool.IdleCount(), 1u);
    Call call(&pool);
    EXPECT_EQ(pool.Execute(&WhereAmI, &call), 7);
}

struct Blocked {
    std::atomic<bool> started{false};
    Common::Event release{false};
};

int32_t WaitForRelease(void* argument) {
    auto* blocked = static_cast<Blocked*>(argument);
    blocked->started = true;
    blocked->release.Wait();
    return 1;
}

TEST(ListenPoolTest, PoolClosedWhileACallerWaitsEndsTheCallWithCode117) {
    ListenPool pool(1);
    Blocked blocked;
    // The item cannot end before the pool is closed, so the caller is still waiting then.
    std::thread closer([&] {
        while (!blocked.started.load()) {
            std::this_thread::yield();
        }
        pool.Close();
        blocked.release.Set();
    });
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The second attempt finds the pool closed already and runs nothing.
        try {
            (void)pool.Execute(&WaitForRelease, &blocked);
            FAIL() << "no error thrown";
        } catch (const Error& error) {
            EXPECT_EQ(error.GetCode(), 117u);
            EXPECT_EQ(error.GetTag(), kListenPoolClosedTag);
        }
    }
    closer.join();
    EXPECT_EQ(pool.BusyCount(), 0u);
}

TEST(ListenPoolTest, AnswersItsInterfaces) {
    auto pool = MakeObject<ListenPool>(0);
    EXPECT_TRUE(pool->QueryInterface(InterfaceIds::kListenPool));
    EXPECT_TRUE(pool->QueryInterface(InterfaceIds::kListener));
    EXPECT_TRUE(pool->QueryInterface(InterfaceIds::kSerializer));
}

TEST(ListenPoolTest, PoolWithoutIdleListenersJoinsEachOne) {
    ListenPool pool(0);
    for (int i = 0; i < 5; ++i) {
        Call call(&pool);
        EXPECT_EQ(pool.Execute(&WhereAmI, &call), 7);
        EXPECT_EQ(pool.IdleCount(), 0u);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Processor
