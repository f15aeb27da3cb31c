// GrRegion: the rectangle forms of union, subtraction and intersection run on several threads at
// once, each thread on regions of its own (the ThreadSanitizer build reports any state the
// threads share).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "graphics/region/gr_region.h"
#include "graphics/region/testing/region_checks.h"

namespace {
namespace CORVALEN_UNIT {

// A ring cut by one rectangle, grown by another and clipped by a third, all shifted by the
// thread's number so that every thread builds a region of its own shape.
void Combine(GrRegion& region, int32_t k) {
    region.setRect(GrRect{k, k, 200 + k, 150 + k});
    region.subtract(GrRect{40 + k, 30, 120 + k, 90});
    region.unite(GrRect{60, 50 + k, 260, 70 + k});
    region.subtract(GrRect{0, 100 + k, 30 + k, 120});
    region.intersect(GrRect{5, 5 + k, 240 - k, 140});
}

TEST(GrRegionThreads, RectangleFormsOnSeveralThreadsAtOnce) {
    constexpr int kThreads = 6;
    constexpr int kRounds = 3000;
    std::vector<std::string> expected;
    for (int32_t k = 0; k < kThreads; ++k) {
        GrRegion region;
        Combine(region, k);
        expected.push_back(gr_testing::Describe(region));
    }
    std::atomic<int> ready{0};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int32_t k = 0; k < kThreads; ++k) {
        threads.emplace_back([&, k] {
            ++ready;
            while (ready.load() < kThreads) {
            }
            GrRegion region;
            for (int i = 0; i < kRounds; ++i) {
                Combine(region, k);
                if (region.bandCount() == 0 || gr_testing::Describe(region) != expected[k]) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0) << "rounds that built another region than the one thread alone did";
}

}  // namespace CORVALEN_UNIT
}  // namespace
