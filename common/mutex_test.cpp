#include "common/mutex.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {
namespace CORVALEN_UNIT {

TEST(MutexTest, IsRecursiveForTheOwner) {
    Common::Mutex mutex;
    mutex.Lock();
    mutex.Lock();
    EXPECT_TRUE(mutex.TryLock());
    mutex.Unlock();
    mutex.Unlock();
    // Still held once: another thread cannot take it.
    bool otherGot = true;
    std::thread([&] {
        otherGot = mutex.TryLock();
        if (otherGot) {
            mutex.Unlock();
        }
    }).join();
    EXPECT_FALSE(otherGot);
    mutex.Unlock();
    std::thread([&] {
        otherGot = mutex.TryLock();
        if (otherGot) {
            mutex.Unlock();
        }
    }).join();
    EXPECT_TRUE(otherGot);
}

TEST(MutexTest, ScopeLockSerialisesCountersAndIgnoresNull) {
    Common::Mutex* mutex = mutex_create();
    ASSERT_NE(mutex, nullptr);
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                Common::MutexLock lock(mutex);
                Common::MutexLock again(mutex);
                ++counter;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(counter, 80000);
    { Common::MutexLock none(nullptr); }
    mutex_lock(mutex);
    mutex_lock(mutex);
    mutex_unlock(mutex);
    mutex_unlock(mutex);
    mutex_destroy(mutex);
}

}  // namespace CORVALEN_UNIT
}  // namespace
