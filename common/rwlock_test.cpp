#include "common/rwlock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using std::chrono::milliseconds;

// Another thread asking for the lock; it keeps its hold until Finish.
class Contender {
public:
    Contender(Common::ReadWriteLock& lock, bool exclusive)
        : thread_([this, &lock, exclusive] {
              exclusive ? lock.LockExclusive() : lock.LockShared();
              granted_ = true;
              while (!finish_) {
                  std::this_thread::sleep_for(milliseconds(1));
              }
              lock.Unlock();
          }) {}
    ~Contender() { Finish(); }
    // Whether the request was granted, after giving it time to be.
    bool Granted() const {
        for (int i = 0; i < 50 && !granted_; ++i) {
            std::this_thread::sleep_for(milliseconds(4));
        }
        return granted_;
    }
    void Finish() {
        finish_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }

private:
    std::atomic<bool> granted_{false};
    std::atomic<bool> finish_{false};
    std::thread thread_;
};

TEST(ReadWriteLockTest, SharedTwiceAndExclusiveOnTopNeedThreeUnlocks) {
    Common::ReadWriteLock lock;
    lock.LockShared();
    lock.LockShared();
    lock.LockExclusive();  // the only holder: granted at once
    lock.Unlock();
    {
        Contender writer(lock, true);
        EXPECT_FALSE(writer.Granted());
        lock.Unlock();
        EXPECT_FALSE(writer.Granted());
        lock.Unlock();
        EXPECT_TRUE(writer.Granted());
    }
    Contender writer(lock, true);
    EXPECT_TRUE(writer.Granted());
}

TEST(ReadWriteLockTest, SharedInsideExclusiveCountsAsAnotherLevel) {
    Common::ReadWriteLock lock;
    lock.LockExclusive();
    lock.LockShared();
    lock.LockExclusive();
    Contender reader(lock, false);
    lock.Unlock();
    lock.Unlock();
    EXPECT_FALSE(reader.Granted());
    lock.Unlock();
    EXPECT_TRUE(reader.Granted());
}

TEST(ReadWriteLockTest, WriterWaitsForTheLastReader) {
    Common::ReadWriteLock lock;
    Contender first(lock, false);
    Contender second(lock, false);
    ASSERT_TRUE(first.Granted());
    ASSERT_TRUE(second.Granted());
    Contender writer(lock, true);
    EXPECT_FALSE(writer.Granted());
    first.Finish();
    EXPECT_FALSE(writer.Granted());
    second.Finish();
    EXPECT_TRUE(writer.Granted());
}

TEST(ReadWriteLockTest, ReaderArrivingDuringAWriteIsAdmittedByTheLastUnlock) {
    Common::ReadWriteLock lock;
    lock.LockExclusive();
    lock.LockExclusive();
    Contender first(lock, false);
    Contender second(lock, false);
    EXPECT_FALSE(first.Granted());
    lock.Unlock();
    EXPECT_FALSE(second.Granted());
    lock.Unlock();
    EXPECT_TRUE(first.Granted());
    EXPECT_TRUE(second.Granted());
    // Readers are admitted while a writer waits.
    Contender writer(lock, true);
    EXPECT_FALSE(writer.Granted());
    Contender third(lock, false);
    EXPECT_TRUE(third.Granted());
    first.Finish();
    second.Finish();
    EXPECT_FALSE(writer.Granted());
    third.Finish();
    EXPECT_TRUE(writer.Granted());
}

TEST(ReadWriteLockTest, LoneReaderUpgradesAndKeepsItsSharedHold) {
    Common::ReadWriteLock lock;
    lock.LockShared();
    lock.LockExclusive();
    {
        Contender reader(lock, false);
        EXPECT_FALSE(reader.Granted());
        lock.Unlock();  // back to the shared hold
        EXPECT_TRUE(reader.Granted());
    }
    Contender writer(lock, true);
    EXPECT_FALSE(writer.Granted());
    lock.Unlock();
    EXPECT_TRUE(writer.Granted());
}

TEST(ReadWriteLockTest, UpgradeWaitsForTheOtherReaders) {
    Common::ReadWriteLock lock;
    Contender other(lock, false);
    ASSERT_TRUE(other.Granted());
    lock.LockShared();
    std::atomic<bool> upgraded{false};
    std::thread self([&] {
        // Same pattern on a thread of its own: shared, then exclusive on top.
        lock.LockShared();
        lock.LockExclusive();
        upgraded = true;
        lock.Unlock();
        lock.Unlock();
    });
    lock.Unlock();
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_FALSE(upgraded.load());
    other.Finish();
    self.join();
    EXPECT_TRUE(upgraded.load());
}

TEST(ReadWriteLockTest, WritersExcludeEveryoneUnderLoad) {
    Common::ReadWriteLock lock;
    std::atomic<int> readers{0};
    std::atomic<int> writers{0};
    std::atomic<int> violations{0};
    long shared = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                if ((i + t) % 4 == 0) {
                    Common::ExclusiveLock hold(lock);
                    Common::SharedLock inner(lock);  // recursive inside the write
                    if (++writers != 1 || readers != 0) {
                        ++violations;
                    }
                    ++shared;
                    --writers;
                } else {
                    Common::SharedLock hold(lock);
                    Common::SharedLock again(lock);
                    ++readers;
                    if (writers != 0) {
                        ++violations;
                    }
                    long seen = shared;
                    (void)seen;
                    --readers;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(violations.load(), 0);
    EXPECT_EQ(shared, 8 * 500);
}

}  // namespace
