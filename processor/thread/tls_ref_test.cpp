/*
 * Checks that a holder gives each thread its own instance, and that a raw slot's value shows up
 * neither in another slot nor in another thread. A live count kept by the test type's constructor
 * and destructor shows when instances are deleted.
 */
#include "processor/thread/tls_ref.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace Processor {
namespace {
namespace CORVALEN_UNIT {

std::atomic<int> g_live{0};

struct Counted {
    explicit Counted(int v) : value(v) { ++g_live; }
    ~Counted() { --g_live; }
    int value;
};

Counted* MakeCounted(int value) {
    return new Counted(value);
}

TEST(TlsRefTest, OneInstancePerThreadDeletedAtThreadEnd) {
    const int before = g_live;
    {
        TlsRef<Counted> holder(&MakeCounted, 7);
        Counted* mine = holder.Get();
        ASSERT_NE(mine, nullptr);
        EXPECT_EQ(mine->value, 7);
        EXPECT_EQ(holder.Get(), mine);
        std::vector<std::thread> threads;
        // Sized up front, so each thread writes only its own element and no lock is needed.
        std::vector<Counted*> seen(4, nullptr);
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                seen[t] = holder.Get();
                EXPECT_EQ(holder.Get(), seen[t]);
            });
        }
        for (auto& thread : threads) {
            thread.join();
        }
        // Only addresses are compared: these instances were deleted when their threads ended.
        for (Counted* other : seen) {
            EXPECT_NE(other, mine);
        }
        // The threads' instances went with their threads; this thread's stays.
        EXPECT_EQ(g_live, before + 1);
    }
    // Destroying the holder frees this thread's instance.
    EXPECT_EQ(g_live, before);
}

TEST(TlsRefTest, SlotsAreIndependent) {
    const uint32_t a = TlsSlots::Allocate();
    const uint32_t b = TlsSlots::Allocate();
    EXPECT_NE(a, b);
    EXPECT_EQ(TlsSlots::Get(a), nullptr);
    int x = 1;
    // With a null deleter, Free only forgets the pointer, as a stack variable needs.
    ASSERT_TRUE(TlsSlots::Set(a, &x, nullptr));
    EXPECT_EQ(TlsSlots::Get(a), &x);
    EXPECT_EQ(TlsSlots::Get(b), nullptr);
    std::thread([a] { EXPECT_EQ(TlsSlots::Get(a), nullptr); }).join();
    TlsSlots::Free(a);
    EXPECT_EQ(TlsSlots::Get(a), nullptr);
    TlsSlots::Free(b);  // nothing stored: no effect
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Processor
