/*
 * Drives counted and weak member references through plain counting, cycle collection and
 * concurrent use. The tests build graphs of items, drop their own references, then compare the ids
 * or the number of items reported to a DeathLog. Items freed by counting are expected in the log
 * at once, items in a cycle only after a pass. The last three tests run threads against each other
 * and look for references that lead to an object no longer alive. A test that leaves cycles behind
 * waits for them to go, since their items report to a log on its stack.
 */
#include "processor/gc/member_ref.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "processor/gc/collector.h"
#include "processor/gc/testing/gc_test_objects.h"

namespace Processor::GC::testing {
namespace {
namespace CORVALEN_UNIT {

using Ref = ObjectRef<Item>;

// The returned reference holds the item's only count, which the exact counts and immediate deaths
// expected below rely on.
Ref NewItem(DeathLog* log, int id) {
    return MakeObject<Item>(log, id);
}

TEST(MemberRefTest, PlainReleaseStillDestroysAtOnce) {
    // Declared before the references, so it is destroyed after them and can still take the ids of
    // items that die at the end of the test.
    DeathLog log;
    Ref holder = NewItem(&log, 1);
    // The member adds its own count before the temporary reference goes at the end of the
    // statement, so item 2 drops from 2 to 1 and lives on.
    holder->next = NewItem(&log, 2).Get();
    EXPECT_EQ(holder->next.Get()->Id(), 2);
    holder->next.Clear();
    EXPECT_EQ(log.Ids(), std::vector<int>{2});  // on the releasing thread, no pass needed
    holder = nullptr;
    EXPECT_EQ(log.Ids(), (std::vector<int>{2, 1}));
}

TEST(MemberRefTest, MemberCountsItsObject) {
    DeathLog log;
    Ref a = NewItem(&log, 1);
    Ref b = NewItem(&log, 2);
    a->next = b.Get();
    EXPECT_EQ(b->GetCount(), 2);
    a->next = a.Get();  // retarget: b loses the count, a gains one
    EXPECT_EQ(b->GetCount(), 1);
    EXPECT_EQ(a->GetCount(), 2);
    // Without this, a would keep itself alive through its own member after the test's reference
    // went, and only a pass could free it.
    a->next.Clear();
    EXPECT_EQ(a->GetCount(), 1);
    EXPECT_TRUE(log.Ids().empty());
}

TEST(MemberRefTest, PairCycleIsFreedVictimReachedByNewerLink) {
    DeathLog log;
    {
        // Once this scope ends, each item has count 1, held by the other's member, so counting
        // alone frees neither. The order of the two assignments matters, as it decides which item
        // dies first.
        Ref a = NewItem(&log, 1);
        Ref b = NewItem(&log, 2);
        a->next = b.Get();  // older link
        b->next = a.Get();  // newer link: a is the victim
    }
    ASSERT_TRUE(CollectUntil([&] { return log.Size() == 2; }));
    // b released a; a's destruction then released b.
    EXPECT_EQ(log.Ids(), (std::vector<int>{1, 2}));
}

struct GraphCase {
    const char* name;
    int items;
    std::vector<std::pair<int, int>> edges;  // from, to
    std::vector<int> roots;                  // kept from outside while collecting
    size_t freedWithRoots;
};

// An item survives when a root reaches it. In "ring with a root", item 3 has count 2, from item 2
// and from the root; less the one edge that leaves 1, so it is live and keeps 4, 0, 1 and 2.
// Without the root each count is 1 less 1, and the whole ring goes.
TEST(MemberRefTest, OnlyGroupsReferencedFromInsideAreFreed) {
    const GraphCase cases[] = {
        {"self cycle", 1, {{0, 0}}, {}, 1},
        {"ring of five", 5, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}}, {}, 5},
        {"ring with a root", 5, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}}, {3}, 0},
        {"two rings joined", 4, {{0, 1}, {1, 0}, {2, 3}, {3, 2}, {1, 2}}, {}, 4},
        {"rooted ring keeps the ring it points to",
         4,
         {{0, 1}, {1, 0}, {2, 3}, {3, 2}, {1, 2}},
         {0},
         0},
        {"ring below a rooted ring goes once unreferenced",
         4,
         {{0, 1}, {1, 0}, {2, 3}, {3, 2}},
         {0},
         2},
        {"cycle with a tail of leaves", 4, {{0, 1}, {1, 0}, {1, 2}, {2, 3}}, {}, 4},
        {"root outside holds the cycle", 3, {{0, 1}, {1, 2}, {2, 1}}, {0}, 0},
        {"chain without cycle", 3, {{0, 1}, {1, 2}}, {}, 3},
    };
    for (const GraphCase& c : cases) {
        SCOPED_TRACE(c.name);
        DeathLog log;
        std::vector<Ref> items;
        for (int i = 0; i < c.items; ++i) {
            items.push_back(NewItem(&log, i));
        }
        for (auto [from, to] : c.edges) {
            // The first edge of an item goes into next and the second into second, so a case may
            // give an item at most two outgoing edges; a third would overwrite the second. In "two
            // rings joined", item 1 refers to 0 through next and to 2 through second.
            Item* source = items[from].Get();
            (source->next ? source->second : source->next) = items[to].Get();
        }
        std::vector<Ref> roots;
        for (int r : c.roots) {
            roots.push_back(items[r]);
        }
        // From here only the edges and the chosen roots hold counts. The chain without a cycle is
        // freed right here, with no pass.
        items.clear();
        // Where nothing may be freed, the condition stays false, so the collector gets its full
        // number of tries to go wrong. The result is ignored because the exact count is checked
        // below, after one more pass.
        CollectUntil([&] { return log.Size() >= c.freedWithRoots && log.Size() > 0; }, 6);
        GC::WaitForPass();
        EXPECT_EQ(log.Size(), c.freedWithRoots);
        for (const Ref& root : roots) {
            EXPECT_TRUE(root->IsAlive());
            // A kept cycle keeps its references.
            if (root->next) {
                EXPECT_TRUE(root->next.Get()->IsAlive());
            }
        }
        roots.clear();
        EXPECT_TRUE(CollectUntil([&] { return log.Size() == size_t(c.items); }));
    }
}

TEST(MemberRefTest, CycleHeldByLiveHolderIsKeptUntilHolderGoes) {
    DeathLog log;
    Ref holder = NewItem(&log, 0);
    {
        Ref a = NewItem(&log, 1);
        Ref b = NewItem(&log, 2);
        a->next = b.Get();
        b->next = a.Get();
        // After the scope, a has count 2, from b and from holder. Both are edges of the graph, so
        // a alone looks unreferenced; it stays because holder is referenced from the test and
        // reaches it.
        holder->next = a.Get();
    }
    GC::WaitForPass();
    GC::WaitForPass();
    EXPECT_EQ(log.Size(), 0u);
    EXPECT_EQ(holder->next.Get()->next.Get()->Id(), 2);
    // Counting destroys holder at once and takes a from 2 to 1, which leaves a and b as a cycle
    // for the collector.
    holder = nullptr;
    EXPECT_EQ(log.Ids(), std::vector<int>{0});
    EXPECT_TRUE(CollectUntil([&] { return log.Size() == 3; }));
}

TEST(MemberRefTest, WeakReferenceReadsNullOnceItsObjectWent) {
    DeathLog log;
    Ref target = NewItem(&log, 1);
    Ref holder = NewItem(&log, 2);
    holder->weak = target.Get();
    EXPECT_EQ(target->GetCount(), 1);  // weak references hold no count
    {
        // The read is a counted reference, so it must end with this scope; otherwise the release
        // of target below would not be the last one.
        Ref read = holder->weak.Get();
        ASSERT_TRUE(read);
        EXPECT_EQ(read->Id(), 1);
    }
    target = nullptr;
    EXPECT_EQ(log.Ids(), std::vector<int>{1});
    EXPECT_FALSE(holder->weak.Get());  // dying: no reference is handed out any more
    // Get refuses a dying object immediately, but the stored pointer, which Peek shows, is cleared
    // later by the collector, hence the wait.
    EXPECT_TRUE(CollectUntil([&] { return holder->weak.Peek() == nullptr; }));
    EXPECT_FALSE(holder->weak);

    // A weak reference that never had an object reads null.
    WeakMemberRef<Item> outside(nullptr);
    EXPECT_FALSE(outside.Get());
}

TEST(MemberRefTest, DetachingAnObjectClearsTheWeakReferencesToIt) {
    DeathLog log;
    Ref target = NewItem(&log, 1);
    Ref holder = NewItem(&log, 2);
    holder->weak = target.Get();
    // Here the weak reference is cleared during the call, while target still has its count, so the
    // next check needs no pass.
    GC::DetachObject(target->GetNode());
    EXPECT_FALSE(holder->weak);
    EXPECT_FALSE(holder->weak.Get());
    // The object itself lives on and can be referenced weakly again.
    holder->weak = target.Get();
    EXPECT_EQ(holder->weak.Get().Get(), target.Get());
    EXPECT_TRUE(log.Ids().empty());
}

TEST(MemberRefTest, WeakReferenceInsideACycleDoesNotKeepIt) {
    DeathLog log;
    {
        Ref a = NewItem(&log, 1);
        Ref b = NewItem(&log, 2);
        a->next = b.Get();
        b->next = a.Get();
        // The weak references add no count: each item still has count 1, from the other's next,
        // and the cycle is garbage after the scope.
        a->weak = b.Get();
        b->weak = a.Get();
    }
    EXPECT_TRUE(CollectUntil([&] { return log.Size() == 2; }));
}

TEST(MemberRefTest, ReferenceHeldOutsideAnyObject) {
    DeathLog log;
    MemberRef<Item> outside(nullptr, NewItem(&log, 1).Get());
    EXPECT_EQ(outside.Get()->GetCount(), 2);  // the one read plus the member's
    outside.Assign(nullptr);
    EXPECT_EQ(log.Ids(), std::vector<int>{1});
}

TEST(MemberRefTest, LeakSanitizerFindsNothingAfterCyclesWereCollected) {
    DeathLog log;
    constexpr int kRings = 50;
    // Every ring is garbage of its own as soon as its vector goes. Item i refers strongly to the
    // following item and weakly to the preceding one: for i = 2 these are items 0 and 1.
    for (int r = 0; r < kRings; ++r) {
        std::vector<Ref> ring;
        for (int i = 0; i < 3; ++i) {
            ring.push_back(NewItem(&log, r * 3 + i));
        }
        for (int i = 0; i < 3; ++i) {
            ring[i]->next = ring[(i + 1) % 3].Get();
            ring[i]->weak = ring[(i + 2) % 3].Get();
        }
    }
    ASSERT_TRUE(CollectUntil([&] { return log.Size() == kRings * 3; }, 200));
    // Memory of destroyed objects is freed by the next processing of records.
    GC::WaitForPass();
    GC::WaitForPass();
#if defined(__SANITIZE_ADDRESS__)
    // This check reports leaks through its return value and lets the process go on, so a leak
    // shows up as an ordinary test failure.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

TEST(MemberRefTest, ReaderNeverUsesAnObjectThatAnotherThreadReleased) {
    DeathLog log;
    Ref holder = NewItem(nullptr, 0);
    holder->next = NewItem(nullptr, 1).Get();
    Ref weakTarget = NewItem(nullptr, 2);
    holder->weak = weakTarget.Get();
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread writer([&] {
        for (int i = 0; i < 1000; ++i) {
            holder->next = NewItem(nullptr, i).Get();  // releases the previous one at once
            Ref fresh = NewItem(nullptr, i);
            holder->weak = fresh.Get();
            // fresh goes here while readers may be reading it through the weak reference
        }
        stop = true;
    });
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&] {
            // A null weak read is normal, because the writer's fresh item may be gone already. A
            // reference that was obtained holds a count, so its object must stay alive for as long
            // as the reader keeps it.
            while (!stop.load()) {
                if (Ref r = holder->next.Get(); r && !r->IsAlive()) {
                    ++bad;
                }
                if (Ref w = holder->weak.Get(); w && !w->IsAlive()) {
                    ++bad;
                }
            }
        });
    }
    writer.join();
    for (auto& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(bad, 0);
}

TEST(MemberRefTest, ThreadsRetargetAndReleaseWhilePassesRun) {
    DeathLog log;
    constexpr int kThreads = 4;
    constexpr int kRounds = 300;
    std::atomic<int> made{0};
    std::atomic<bool> stop{false};
    std::thread passes([&] {
        while (!stop.load()) {
            GC::WaitForPass();
        }
    });
    // A shared pool of items that every thread links into cycles and retargets.
    std::vector<Ref> shared;
    // The vector is filled before the threads start and left unchanged until they are joined, so
    // they may index it without a lock; just the members of its items change meanwhile.
    for (int i = 0; i < 8; ++i) {
        shared.push_back(NewItem(&log, -1));
        ++made;
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The loop variable t is captured by value because it changes while the thread runs. Each
        // thread's seed differs but is fixed, so its choices repeat between runs although the
        // interleaving does not.
        threads.emplace_back([&, t] {
            unsigned seed = 12345u + t;
            auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
            for (int i = 0; i < kRounds; ++i) {
                Ref a = NewItem(&log, t);
                Ref b = NewItem(&log, t);
                made += 2;
                // Each of the 1200 pairs is a cycle, so counting alone never frees it. The raw
                // pointer s stays valid because shared keeps its reference until the threads have
                // ended.
                a->next = b.Get();
                b->next = a.Get();
                Item* s = shared[next() % shared.size()].Get();
                b->second = s;
                s->second = a.Get();  // retargets a shared item into this cycle
                shared[next() % shared.size()]->weak = b.Get();
                if (Ref read = s->second.Get(); read && !read->IsAlive()) {
                    ADD_FAILURE();
                }
                s->next = shared[next() % shared.size()].Get();
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // This cuts the edges out of the shared items, leaving the pairs held just by themselves. A
    // shared item may still outlive the vector until the last b that refers to it dies.
    for (Ref& item : shared) {
        item->next.Clear();
        item->second.Clear();
    }
    shared.clear();
    // In all 8 + 4 * 300 * 2 = 2408 items must die. A fatal assertion would return here with
    // passes still joinable, and destroying such a thread ends the process.
    EXPECT_TRUE(CollectUntil([&] { return log.Size() == size_t(made.load()); }, 400));
    stop = true;
    passes.join();
}

// Everything a thread can still reach from its own roots stays alive while passes run and other
// threads reshape their graphs.
TEST(MemberRefTest, WhatRootsReachSurvivesConcurrentPasses) {
    DeathLog log;
    constexpr int kThreads = 3;
    constexpr int kRounds = 2000;
    std::atomic<int> made{0};
    std::atomic<int> dead{0};
    std::atomic<bool> stop{false};
    std::thread passes([&] {
        while (!stop.load()) {
            GC::WaitForPass();
        }
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            unsigned seed = 777u + t;
            auto random = [&seed](unsigned n) {
                return (seed = seed * 1664525u + 1013904223u) % n;
            };
            // Each thread owns its roots and reaches no other thread's items, so the collector is
            // the only other party working on its graph.
            std::vector<Ref> roots;
            for (int i = 0; i < 6; ++i) {
                roots.push_back(NewItem(&log, t));
                ++made;
            }
            for (int i = 0; i < kRounds; ++i) {
                Ref fresh = NewItem(&log, t);
                ++made;
                // Raw pointers are enough here: the roots hold both items, and the one case that
                // replaces a root no longer uses a or b.
                Item* a = roots[random(roots.size())].Get();
                Item* b = roots[random(roots.size())].Get();
                // The cases splice fresh between a and b, tie it to a in a two-item cycle, hang it
                // below b with a reference to itself, or make it a root. When a and b are the same
                // item, the first case also closes a cycle.
                switch (random(4)) {
                    case 0:
                        a->next = fresh.Get();
                        fresh->next = b;
                        break;
                    case 1:
                        fresh->second = a;
                        a->second = fresh.Get();
                        break;
                    case 2:
                        a->next = b;
                        b->second = fresh.Get();
                        fresh->next = fresh.Get();
                        break;
                    default:
                        roots[random(roots.size())] = fresh;  // the old root may become garbage
                        break;
                }
                // Walk what the roots reach.
                for (const Ref& root : roots) {
                    Ref at = root;
                    // The graph has cycles, so the walk is cut off after eight steps. Even steps
                    // prefer second and odd steps take next, while at and second hold counts on
                    // the items being examined.
                    for (int depth = 0; depth < 8 && at; ++depth) {
                        if (!at->IsAlive()) {
                            ++dead;
                        }
                        Ref second = at->second.Get();
                        if (second && !second->IsAlive()) {
                            ++dead;
                        }
                        at = (depth % 2 == 0 && second) ? second : at->next.Get();
                    }
                }
            }
            for (Ref& root : roots) {
                root->next.Clear();
                root->second.Clear();
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // The workers are joined, so the tally is final. The wait that follows expects 3 * (6 + 2000)
    // = 6018 deaths.
    EXPECT_EQ(dead.load(), 0);
    EXPECT_TRUE(CollectUntil([&] { return log.Size() == size_t(made.load()); }, 400));
    stop = true;
    passes.join();
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Processor::GC::testing
