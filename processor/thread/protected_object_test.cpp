#include "processor/thread/protected_object.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "common/testing/deadline.h"

namespace {
namespace CORVALEN_UNIT {

class Counter : public Processor::ProtectedObject {
public:
    void Add() {
        Lock();
        AddOnce();  // re-enters the lock from the same thread
        Unlock();
    }
    void AddOnce() {
        Lock();
        ++value_;
        Unlock();
    }
    long value_ = 0;
};

using Common::Testing::FinishesInTime;

TEST(ProtectedObjectTest, LockIsRecursiveAndReleasedAfterAsManyUnlocks) {
    EXPECT_TRUE(FinishesInTime([] {
        Counter counter;
        counter.Lock();
        counter.Lock();
        counter.Unlock();
        counter.Unlock();
        std::thread([&] {
            counter.Lock();  // blocks for ever if the object is still locked
            counter.Unlock();
        }).join();
    }));
}

TEST(ProtectedObjectTest, SerialisesManyThreads) {
    Counter counter;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                counter.Add();
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(counter.value_, 40000);
}

TEST(ProtectedObjectTest, EachObjectHasItsOwnLock) {
    EXPECT_TRUE(FinishesInTime([] {
        Counter first;
        Counter second;
        first.Lock();
        std::thread([&] {
            second.Lock();  // blocks for ever if the first object's lock were shared
            second.Unlock();
        }).join();
        first.Unlock();
    }));
    // Destroying objects with free locks releases their mutexes (checked by the leak checker).
    for (int i = 0; i < 100; ++i) {
        auto* counter = new Counter();
        counter->Add();
        delete counter;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
