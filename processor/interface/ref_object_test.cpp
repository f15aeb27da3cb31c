/*
 * Checks reference counting with a probe that tallies its final releases and destructions in
 * counters owned by the test, so they can still be read once the probe is gone. Raw calls and
 * owning handles move the count, first on one thread and then on several at once. The threaded
 * tests join their workers before reading the tallies.
 */
#include "processor/interface/ref_object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "processor/error/error.h"

namespace Processor {
namespace {
namespace CORVALEN_UNIT {

class Probe : public RefObjectPublic {
public:
    // A null finalReleases means that only destructions are tallied.
    explicit Probe(std::atomic<int>* destroyed, std::atomic<int>* finalReleases = nullptr)
        : destroyed_(destroyed), finalReleases_(finalReleases) {}
    ~Probe() override { ++*destroyed_; }

protected:
    void OnFinalRelease() override {
        if (finalReleases_ != nullptr) {
            ++*finalReleases_;
        }
        // The base call deletes the probe, which has no collector node here, so the members must
        // be used before it.
        RefObject::OnFinalRelease();
    }

private:
    std::atomic<int>* destroyed_;
    std::atomic<int>* finalReleases_;
};

TEST(RefObjectTest, NewObjectStartsAtZeroAndCountsUpAndDown) {
    std::atomic<int> destroyed{0};
    auto* probe = new Probe(&destroyed);
    EXPECT_EQ(probe->GetCount(), 0);
    EXPECT_EQ(probe->GetNode(), nullptr);
    EXPECT_EQ(probe->AddRef(), 1);
    EXPECT_EQ(probe->AddRef(), 2);
    EXPECT_EQ(probe->Release(), 1);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(probe->Release(), 0);
    EXPECT_EQ(destroyed, 1);
}

TEST(RefObjectTest, ObjectRefCountsCopiesMovesAndAdoption) {
    std::atomic<int> destroyed{0};
    {
        ObjectRef<Probe> a = MakeObject<Probe>(&destroyed);
        EXPECT_EQ(a->GetCount(), 1);
        ObjectRef<Probe> b = a;
        EXPECT_EQ(a->GetCount(), 2);
        // The converting move detaches b, so c takes over its reference without counting and the
        // count stays 2.
        ObjectRef<RefObject> c = std::move(b);
        EXPECT_FALSE(b);
        EXPECT_EQ(a->GetCount(), 2);
        c = nullptr;
        EXPECT_EQ(a->GetCount(), 1);
        Probe* raw = a.Detach();
        EXPECT_EQ(raw->GetCount(), 1);
        ObjectRef<Probe> d = ObjectRef<Probe>::Adopt(raw);
        EXPECT_EQ(d->GetCount(), 1);
        // The new reference is counted before the old one is dropped, so the count goes 1, 2, 1.
        // Releasing first would reach 0 and destroy the probe.
        d.Reset(d.Get());
        EXPECT_EQ(d->GetCount(), 1);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(RefObjectTest, NullObjectRefIsNeverCountedAndThrowsOnUse) {
    ObjectRef<Probe> null;
    ObjectRef<Probe> copy = null;
    copy = null;
    EXPECT_FALSE(copy);
    try {
        (void)null->GetCount();
        FAIL() << "no error raised";
    } catch (const Processor::Error& error) {
        EXPECT_EQ(error.GetCode(), 0x10001u);
        EXPECT_EQ(error.GetTag(), 0xA05C4C827FD2D8F3ull);
        EXPECT_EQ(error.GetMessage(), u"Attempt to use null reference.");
    }
}

TEST(RefObjectTest, FinalReleaseRunsOnceUnderManyThreads) {
    std::atomic<int> destroyed{0};
    std::atomic<int> finalReleases{0};
    ObjectRef<Probe> shared = MakeObject<Probe>(&destroyed, &finalReleases);
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            // Holds the threads back until all are created, so that their loops overlap.
            while (!go.load()) {
            }
            // Each round adds two references and drops both. With 8 threads the count stays
            // between 1, held by shared, and 1 + 8 * 2 = 17, so no round may trigger a final
            // release.
            for (int i = 0; i < kRounds; ++i) {
                ObjectRef<Probe> copy = shared;
                ObjectRef<Probe> second = copy;
            }
        });
    }
    go = true;
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(shared->GetCount(), 1);
    EXPECT_EQ(finalReleases, 0);
    EXPECT_EQ(destroyed, 0);
    shared = nullptr;
    EXPECT_EQ(finalReleases, 1);
    EXPECT_EQ(destroyed, 1);
}

TEST(RefObjectTest, LastReleaseOnAnyThreadDestroysExactlyOnce) {
    // Each thread drops its own reference at the same time; only the last one destroys.
    constexpr int kObjects = 200;
    constexpr int kThreads = 4;
    std::atomic<int> destroyed{0};
    std::atomic<int> finalReleases{0};
    for (int round = 0; round < kObjects; ++round) {
        auto* probe = new Probe(&destroyed, &finalReleases);
        // All 4 references are taken before a thread starts. Otherwise an early Release could
        // bring the count to 0 while other threads still use the probe.
        for (int t = 0; t < kThreads; ++t) {
            probe->AddRef();
        }
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([probe] { probe->Release(); });
        }
        for (auto& thread : threads) {
            thread.join();
        }
    }
    // One per object: a missed final release would give less than 200, a repeated one more.
    EXPECT_EQ(finalReleases, kObjects);
    EXPECT_EQ(destroyed, kObjects);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Processor
