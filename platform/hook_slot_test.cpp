#include "platform/hook_slot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace Platform {
namespace {
namespace CORVALEN_UNIT {

int One() {
    return 1;
}
int Two() {
    return 2;
}

using Entry = int (*)();

struct Table {
    std::function<int()> first;
    std::function<int()> second;
};

TEST(HookSlotTest, SetAnswersTheHookItReplacesAndScopesNest) {
    HookSlot<Entry> slot(&One);
    EXPECT_EQ(slot.Get(), &One);
    {
        ScopedHook<Entry> outer(slot, &Two);
        EXPECT_EQ(slot.Get(), &Two);
        {
            ScopedHook<Entry> inner(slot, nullptr);
            EXPECT_EQ(slot.Get(), nullptr);
        }
        EXPECT_EQ(slot.Get(), &Two);
    }
    EXPECT_EQ(slot.Get(), &One);
    EXPECT_EQ(slot.Set(&Two), &One);
    EXPECT_EQ(slot.Set(nullptr), &Two);
    EXPECT_EQ(HookSlot<Entry>().Get(), nullptr);
}

TEST(HookSlotTest, ATableComesBackWholeAfterItsScope) {
    HookSlot<Table> slot(Table{[] { return 1; }, [] { return 10; }});
    {
        ScopedHook<Table> scoped(slot, Table{[] { return 2; }, nullptr});
        EXPECT_EQ(slot.Get().first(), 2);
        EXPECT_FALSE(slot.Get().second);
    }
    const Table back = slot.Get();
    ASSERT_TRUE(back.first && back.second);
    EXPECT_EQ(back.first() + back.second(), 11);
}

// An owner that withdraws puts its predecessor back only while it is itself in force.
TEST(HookSlotTest, SetIfInstallsOnlyOverTheExpectedHook) {
    HookSlot<Entry> slot(&One);
    EXPECT_TRUE(slot.SetIf(&One, &Two));
    EXPECT_EQ(slot.Get(), &Two);
    EXPECT_FALSE(slot.SetIf(&One, nullptr));
    EXPECT_EQ(slot.Get(), &Two);
    EXPECT_TRUE(slot.SetIf(&Two, nullptr));
    EXPECT_EQ(slot.Get(), nullptr);
}

// A table entry that replaces its own table while it runs keeps running on the copy it was
// called through: the state it captured lives until it returns.
TEST(HookSlotTest, AnEntryMayReplaceItsOwnTable) {
    HookSlot<Table> slot;
    auto state = std::make_shared<std::vector<int>>(64, 7);
    slot.Set(Table{[&slot, state] {
                       slot.Set(Table{});
                       return (*state)[63];
                   },
                   nullptr});
    EXPECT_EQ(slot.Get().first(), 7);
    EXPECT_FALSE(slot.Get().first);
}

// Readers on other threads see a whole table, the old one or the new one, while it is replaced.
TEST(HookSlotTest, ReadersSeeWholeTablesWhileTheyAreReplaced) {
    HookSlot<Table> slot(Table{[] { return 1; }, [] { return 1; }});
    std::atomic<bool> stop{false};
    std::atomic<int> mixed{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                const Table table = slot.Get();
                if (table.first() != table.second())
                    mixed.fetch_add(1);
            }
        });
    }
    for (int round = 0; round < 2000; ++round) {
        const int value = round % 2 == 0 ? 2 : 1;
        slot.Set(Table{[value] { return value; }, [value] { return value; }});
    }
    stop.store(true);
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(mixed.load(), 0);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Platform
