/*
 * Checks who is granted the lock by having the test thread and helper threads hold it against each
 * other. A Contender requests the lock on its own thread, and the test then asks whether the
 * request was granted or is still queued, relying on the lock's Waiters count rather than on fixed
 * sleeps to know that it has arrived. The last test instead runs many threads at once and looks
 * for overlaps.
 */
#include "common/rwlock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "common/testing/waiters.h"

namespace {
namespace CORVALEN_UNIT {

using Common::Testing::Eventually;
using std::chrono::milliseconds;

// Another thread asking for the lock; it keeps its hold until Finish.
class Contender {
public:
    // The thread looks at finish_ only once it has the lock, so Finish and the destructor hang on
    // a request that is never granted. A test must release the blocking holds first.
    Contender(Common::ReadWriteLock& lock, bool exclusive)
        : lock_(lock), thread_([this, exclusive] {
              exclusive ? lock_.LockExclusive() : lock_.LockShared();
              granted_ = true;
              while (!finish_) {
                  std::this_thread::sleep_for(milliseconds(1));
              }
              lock_.Unlock();
          }) {}
    ~Contender() { Finish(); }
    // Whether the request was granted, waiting for it to be.
    bool Granted() const {
        return Eventually([&] { return granted_.load(); });
    }
    // Whether the request is still held back once the lock counts `queued` requests waiting
    // (this one among them) or has granted this one.
    bool Blocked(int queued = 1) const {
        // A woken writer drops out of the count for a moment before it queues again, so this waits
        // for the count instead of reading it once.
        EXPECT_TRUE(Eventually([&] { return granted_ || lock_.Waiters() >= queued; }));
        return !granted_;
    }
    void Finish() {
        finish_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }

private:
    Common::ReadWriteLock& lock_;
    std::atomic<bool> granted_{false};
    std::atomic<bool> finish_{false};
    // Must stay the last member: members are initialised in declaration order, and the thread uses
    // lock_, granted_ and finish_ as soon as it starts.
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
        EXPECT_TRUE(writer.Blocked());
        lock.Unlock();
        EXPECT_TRUE(writer.Blocked());
        lock.Unlock();
        EXPECT_TRUE(writer.Granted());
    }
    // Granted only if the three unlocks and the first writer's release left no record behind.
    Contender writer(lock, true);
    EXPECT_TRUE(writer.Granted());
}

TEST(ReadWriteLockTest, SharedInsideExclusiveCountsAsAnotherLevel) {
    Common::ReadWriteLock lock;
    lock.LockExclusive();
    lock.LockShared();
    lock.LockExclusive();
    Contender reader(lock, false);
    // The exclusive count goes from 3 to 2 to 1 here, so the reader is still shut out.
    lock.Unlock();
    lock.Unlock();
    EXPECT_TRUE(reader.Blocked());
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
    EXPECT_TRUE(writer.Blocked());
    first.Finish();
    // Finish has joined, so the first reader's release is done: the writer it woke finds the
    // second reader's record and queues again.
    EXPECT_TRUE(writer.Blocked());
    second.Finish();
    EXPECT_TRUE(writer.Granted());
}

TEST(ReadWriteLockTest, ReaderArrivingDuringAWriteIsAdmittedByTheLastUnlock) {
    Common::ReadWriteLock lock;
    lock.LockExclusive();
    lock.LockExclusive();
    Contender first(lock, false);
    Contender second(lock, false);
    EXPECT_TRUE(first.Blocked(2));
    lock.Unlock();
    // The count went from 2 to 1, which makes Unlock return early without admitting anyone.
    EXPECT_TRUE(second.Blocked(2));
    lock.Unlock();
    EXPECT_TRUE(first.Granted());
    EXPECT_TRUE(second.Granted());
    // Readers are admitted while a writer waits.
    Contender writer(lock, true);
    EXPECT_TRUE(writer.Blocked());
    Contender third(lock, false);
    EXPECT_TRUE(third.Granted());
    first.Finish();
    second.Finish();
    EXPECT_TRUE(writer.Blocked());
    third.Finish();
    EXPECT_TRUE(writer.Granted());
}

TEST(ReadWriteLockTest, LoneReaderUpgradesAndKeepsItsSharedHold) {
    Common::ReadWriteLock lock;
    lock.LockShared();
    lock.LockExclusive();
    {
        Contender reader(lock, false);
        EXPECT_TRUE(reader.Blocked());
        lock.Unlock();  // back to the shared hold
        EXPECT_TRUE(reader.Granted());
    }
    // The reader's hold ended with the block above, so only this thread's remaining shared hold
    // keeps the writer out.
    Contender writer(lock, true);
    EXPECT_TRUE(writer.Blocked());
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
    // The upgrade queues as a writer (again, after the unlock woke it) and is not granted.
    EXPECT_TRUE(Eventually([&] { return upgraded || lock.Waiters() >= 1; }));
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
    // A plain long that only the lock protects: overlapping writers could lose increments, and the
    // final total would fall short.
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
                    // A writer queued between the two requests does not block the second one,
                    // because shared requests are granted as long as the lock is held shared.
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
    // For each t every fourth i matches, so each thread writes 2000 / 4 = 500 times, 4000 in all.
    EXPECT_EQ(shared, 8 * 500);
}

}  // namespace CORVALEN_UNIT
}  // namespace
