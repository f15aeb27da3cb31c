// The disk model shares objects between owners (a partition's window between a location and its
// clones, a volume's disk, observers held weakly) through std::shared_ptr and std::weak_ptr. These
// tests pin what the model relies on of their count block.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/testing/memory_disk.h"
#include "fdisk/ver2/testing/model_fakes.h"

namespace Fdisk {
namespace {
namespace CORVALEN_UNIT {

struct Counted {
    explicit Counted(int* destroyed) : destroyed_(destroyed) {}
    ~Counted() { ++*destroyed_; }
    int* destroyed_;
};

TEST(SharedRef, LastStrongReferenceDisposesWhileWeakOnesKeepTheBlock) {
    int destroyed = 0;
    auto strong = std::make_shared<Counted>(&destroyed);
    std::weak_ptr<Counted> weak = strong;
    auto second = strong;
    EXPECT_EQ(strong.use_count(), 2);
    strong.reset();
    EXPECT_EQ(destroyed, 0);
    EXPECT_FALSE(weak.expired());
    second.reset();
    EXPECT_EQ(destroyed, 1);  // disposed at once, although a weak reference remains
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(weak.use_count(), 0);
}

TEST(SharedRef, StrongReferenceFromAnExpiredWeakOneFails) {
    int destroyed = 0;
    std::weak_ptr<Counted> weak;
    {
        auto strong = std::make_shared<Counted>(&destroyed);
        weak = strong;
        EXPECT_NE(std::shared_ptr<Counted>(weak), nullptr);  // alive: the count rises
    }
    EXPECT_EQ(weak.lock(), nullptr);
    EXPECT_THROW(std::shared_ptr<Counted>{weak}, std::bad_weak_ptr);
    // A reference without a block counts as expired.
    const std::weak_ptr<Counted> none;
    EXPECT_TRUE(none.expired());
    EXPECT_EQ(none.use_count(), 0);
    EXPECT_THROW(std::shared_ptr<Counted>{none}, std::bad_weak_ptr);
    EXPECT_EQ(std::shared_ptr<Counted>().use_count(), 0);
}

// Counts change atomically: clones of one location made and dropped on several threads at once
// leave the shared window with its single owner, which then moves it in place instead of making
// itself a new one.
TEST(SharedRef, ClonesOnSeveralThreadsKeepTheCountsRight) {
    Testing::MemoryDisk disk(64);
    MbrLocation location(1, 0, 64, 64, 0, 0x83, &disk);
    SimpleDisk* const window = location.GetDisk();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&location] {
            for (int i = 0; i < 2000; ++i) {
                auto clone = location.Clone();
                (void)clone;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    location.SetStart(8);
    EXPECT_EQ(location.GetDisk(), window);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk
