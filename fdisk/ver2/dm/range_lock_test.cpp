// Range locks: overlapping ranges wait for each other, disjoint ones do not.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "fdisk/ver2/dm/range_lock.h"

namespace Fdisk::DM {
namespace {
namespace CORVALEN_UNIT {

// Locks the range on another thread; done tells when it got it.
class Locker {
public:
    Locker(RangeLockTable& table, uint64_t start, uint64_t count)
        : thread_([this, &table, start, count] {
              table.Lock(start, count);
              done_ = true;
              table.Unlock(start, count);
          }) {}
    ~Locker() { thread_.join(); }
    bool Done() const { return done_; }
    // Waits up to two seconds for the lock.
    bool WaitDone() const {
        for (int i = 0; i < 400 && !done_; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return done_;
    }

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

TEST(RangeLock, OverlappingRequestsWaitAndDisjointOnesDoNot) {
    RangeLockTable table;
    table.Lock(100, 100);  // sectors 100 to 199
    {
        const Locker before(table, 0, 100);
        const Locker after(table, 200, 10);
        EXPECT_TRUE(before.WaitDone());
        EXPECT_TRUE(after.WaitDone());
    }
    struct Case {
        uint64_t start;
        uint64_t count;
    };
    for (const Case c : {Case{150, 10}, Case{199, 1}, Case{0, 101}, Case{50, 500}}) {
        SCOPED_TRACE(c.start);
        const Locker inside(table, c.start, c.count);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(inside.Done());
        table.Unlock(100, 100);
        EXPECT_TRUE(inside.WaitDone());
        table.Lock(100, 100);
    }
    table.Unlock(100, 100);
    EXPECT_EQ(table.GetLockedCount(), 0u);
}

// Many threads on few overlapping ranges: every one gets its turn, and no two overlapping
// holders are ever inside at once.
TEST(RangeLock, EveryWaiterGetsItsTurn) {
    RangeLockTable table;
    std::atomic<int> holders[4] = {};
    std::atomic<bool> overlap{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                const int slot = (t + i) % 4;  // ranges [slot * 10, slot * 10 + 15)
                table.Lock(slot * 10, 15);
                if (holders[slot]++ != 0 || (slot < 3 && holders[slot + 1] != 0) ||
                    (slot > 0 && holders[slot - 1] != 0))
                    overlap = true;
                holders[slot]--;
                table.Unlock(slot * 10, 15);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_FALSE(overlap);
    EXPECT_EQ(table.GetLockedCount(), 0u);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::DM
