/*
 * Tests the program-wide metaclass list: entry on first use, a single instance under racing
 * threads, the recursive lock and the teardown. A first use happens once per type, so the tests
 * spend separate Fresh<N> types on it and count an id in the list to see how many metaclasses were
 * made. The teardown runs in a child process, which leaves the list of the other tests alone.
 */
#include "processor/interface/metaclass.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "processor/interface/interface.h"
#include "processor/interface/interface_browser.h"
#include "processor/interface/interface_text.h"

namespace Processor {
namespace {
namespace CORVALEN_UNIT {

// Interfaces of the tests only, each with an id of its own that no metaclass has yet.
template <int N>
class Fresh : public virtual Interface {
public:
    // Each N gives its own id, for example 0x7e570003 for Fresh<3>, so CountInList can tell the
    // types apart.
    static constexpr InterfaceId kInterfaceId = 0x7e570000u + N;
};

// Walks the list without the lock, so no other thread may be destroying metaclasses meanwhile.
int CountInList(InterfaceId id) {
    int found = 0;
    for (const MetaClass* m = MetaClass::GetHead(); m != nullptr; m = m->GetNext()) {
        if (m->GetInterfaceId() == id) {
            ++found;
        }
    }
    return found;
}

TEST(MetaClassTest, InstanceIsEnteredInTheListOnce) {
    using T = Fresh<1>;
    EXPECT_EQ(CountInList(T::kInterfaceId), 0);
    const MetaClass* first = InterfaceMetaClass<T>::Instance();
    // A new metaclass is pushed at the head, so the latest one made comes first.
    EXPECT_EQ(MetaClass::GetHead(), first);
    EXPECT_EQ(InterfaceMetaClass<T>::Instance(), first);
    EXPECT_EQ(CountInList(T::kInterfaceId), 1);
}

// T must have no metaclass yet, or the threads would just find the finished one.
template <class T>
void RaceForFirstInstance() {
    constexpr int kThreads = 8;
    std::atomic<int> ready{0};
    std::vector<const MetaClass*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread reports in and spins until all 8 have, so that the first calls overlap
            // instead of one thread finishing alone.
            ++ready;
            while (ready.load() < kThreads) {
            }
            // Each thread writes only its own element, and they are read after the joins, so no
            // lock is needed.
            seen[t] = InterfaceMetaClass<T>::Instance();
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (int t = 1; t < kThreads; ++t) {
        EXPECT_EQ(seen[t], seen[0]);
    }
    EXPECT_EQ(CountInList(T::kInterfaceId), 1);
}

TEST(MetaClassTest, ThreadsRacingForTheFirstInstanceGetOneMetaClass) {
    RaceForFirstInstance<Fresh<2>>();
    RaceForFirstInstance<Fresh<3>>();
    RaceForFirstInstance<Fresh<4>>();
}

TEST(MetaClassTest, LockIsRecursive) {
    MetaClass::Lock();
    MetaClass::Lock();
    // Creating a metaclass while holding the lock takes it once more.
    EXPECT_NE(InterfaceMetaClass<Fresh<5>>::Instance(), nullptr);
    // Each Lock needs its own Unlock; with one left over, TryLock on the other thread would fail.
    MetaClass::Unlock();
    MetaClass::Unlock();
    // The owner can always enter a recursive mutex again, so only another thread can tell whether
    // it is free.
    std::thread other([] {
        EXPECT_TRUE(MetaClass::GetLock().TryLock());
        MetaClass::Unlock();
    });
    other.join();
}

TEST(MetaClassTest, DestroyAllFreesHeapMetaClassesAndKeepsTheStaticOne) {
    const std::string savedStyle = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const MetaClass* root = InterfaceMetaClass<Interface>::Instance();
            (void)InterfaceMetaClass<TextInterface>::Instance();
            (void)InterfaceMetaClass<Browser>::Instance();
            (void)InterfaceMetaClass<Fresh<6>>::Instance();
            MetaClass::DestroyAll();
            int listed = 0;
            for (const MetaClass* m = MetaClass::GetHead(); m != nullptr; m = m->GetNext()) {
                ++listed;
            }
            if (listed != 1 || MetaClass::GetHead() != root) {
                // The exit code tells the failures apart: 2 for a wrong list after the teardown, 3
                // for a wrong metaclass made afterwards.
                std::exit(2);
            }
            // A metaclass asked for afterwards is made anew and works.
            const MetaClass* again = InterfaceMetaClass<Fresh<6>>::Instance();
            if (again->GetInterfaceId() != Fresh<6>::kInterfaceId ||
                CountInList(again->GetInterfaceId()) != 1) {
                std::exit(3);
            }
            MetaClass::DestroyAll();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // The flag is global, so later tests get the old style back.
    GTEST_FLAG_SET(death_test_style, savedStyle);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Processor
