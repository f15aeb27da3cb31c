#include "file/run_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <random>
#include <vector>

namespace {
namespace CORVALEN_UNIT {

struct Slot {
    uint64_t value;
};

// The index and a std::map fed the same operations hold the same runs in the same order.
void ExpectSame(const RunIndex<Slot>& index, const std::map<uint64_t, uint64_t>& model) {
    ASSERT_EQ(index.size(), model.size());
    ASSERT_EQ(index.empty(), model.empty());
    auto it = index.begin();
    for (const auto& [key, value] : model) {
        ASSERT_NE(it, index.end());
        EXPECT_EQ(it->first, key);
        EXPECT_EQ(it->second.value, value);
        ++it;
    }
    EXPECT_EQ(it, index.end());
    // Walking back from the end meets the same runs in reverse.
    auto back = index.end();
    for (auto m = model.rbegin(); m != model.rend(); ++m) {
        --back;
        EXPECT_EQ(back->first, m->first);
    }
    EXPECT_EQ(back, index.begin());
}

// ... and answer every bound and lookup alike.
void ExpectBounds(const RunIndex<Slot>& index, const std::map<uint64_t, uint64_t>& model,
                  uint64_t key) {
    const auto lower = index.lower_bound(key);
    const auto modelLower = model.lower_bound(key);
    if (modelLower == model.end()) {
        EXPECT_EQ(lower, index.end()) << key;
    } else {
        ASSERT_NE(lower, index.end()) << key;
        EXPECT_EQ(lower->first, modelLower->first) << key;
    }
    const auto upper = index.upper_bound(key);
    const auto modelUpper = model.upper_bound(key);
    if (modelUpper == model.end()) {
        EXPECT_EQ(upper, index.end()) << key;
    } else {
        ASSERT_NE(upper, index.end()) << key;
        EXPECT_EQ(upper->first, modelUpper->first) << key;
    }
    const auto found = index.find(key);
    if (model.count(key) != 0) {
        ASSERT_NE(found, index.end()) << key;
        EXPECT_EQ(found->second.value, model.at(key));
    } else {
        EXPECT_EQ(found, index.end()) << key;
    }
}

TEST(RunIndexTest, EmptyIndexHasNoRuns) {
    RunIndex<Slot> index;
    EXPECT_TRUE(index.empty());
    EXPECT_EQ(index.begin(), index.end());
    EXPECT_EQ(index.lower_bound(0), index.end());
    EXPECT_EQ(index.upper_bound(UINT64_MAX), index.end());
    EXPECT_EQ(index.find(7), index.end());
}

// Ascending, descending and shuffled insertions fill and split chunks at their ends and in their
// middles; removals of every other run and then from the back empty and join them.
TEST(RunIndexTest, MatchesAnOrderedMapThroughInsertionsAndRemovals) {
    struct Case {
        const char* name;
        std::vector<uint64_t> keys;
        // Where the probed keys start: the keys lie in the 8100 above it.
        uint64_t base;
    };
    std::vector<uint64_t> ascending, descending, top;
    constexpr uint64_t kTopBase = UINT64_MAX - 8100;
    for (uint64_t k = 0; k < 1000; ++k) {
        ascending.push_back(k * 8);
        descending.push_back((1000 - k) * 8);
        // The largest keys there can be, up to the one below UINT64_MAX.
        top.push_back(UINT64_MAX - 1 - k * 8);
    }
    std::vector<uint64_t> shuffled = ascending;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937_64(5));
    const Case cases[] = {{"ascending", ascending, 0},
                          {"descending", descending, 0},
                          {"shuffled", shuffled, 0},
                          {"near the top", top, kTopBase}};
    // Each order once through a search for the place and once at the place a lookup found.
    for (const bool atPlace : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(atPlace ? "at the place found" : "searched");
            RunIndex<Slot> index;
            std::map<uint64_t, uint64_t> model;
            for (const uint64_t key : c.keys) {
                if (atPlace) {
                    index.insert(index.lower_bound(key), key, Slot{key + 1});
                } else {
                    index.insert(key, Slot{key + 1});
                }
                model[key] = key + 1;
            }
            ExpectSame(index, model);
            for (uint64_t key = 0; key < 8100; key += 3) {
                ExpectBounds(index, model, c.base + key);
            }
            ExpectBounds(index, model, UINT64_MAX);
            std::vector<uint64_t> order;
            for (const auto& [key, value] : model) {
                order.push_back(key);
            }
            for (size_t i = 0; i < order.size(); i += 2) {
                index.erase(index.find(order[i]));
                model.erase(order[i]);
            }
            ExpectSame(index, model);
            for (uint64_t key = 0; key < 8100; key += 5) {
                ExpectBounds(index, model, c.base + key);
            }
            ExpectBounds(index, model, UINT64_MAX);
            while (!model.empty()) {
                const uint64_t last = model.rbegin()->first;
                index.erase(std::prev(index.end()));
                model.erase(last);
            }
            ExpectSame(index, model);
        }
}

// The block cache's pattern: a bounded set of runs, each miss adding a run at some place and
// removing another.
TEST(RunIndexTest, MatchesAnOrderedMapUnderChurn) {
    RunIndex<Slot> index;
    std::map<uint64_t, uint64_t> model;
    std::mt19937_64 random(11);
    for (int step = 0; step < 60000; ++step) {
        const uint64_t key = random() % 5000;
        if (model.count(key) == 0 && (model.size() < 900 || random() % 2 == 0)) {
            // The cache inserts at the place its lookup found; other callers search.
            if (step % 2 == 0) {
                index.insert(index.lower_bound(key), key, Slot{static_cast<uint64_t>(step)});
            } else {
                index.insert(key, Slot{static_cast<uint64_t>(step)});
            }
            model[key] = static_cast<uint64_t>(step);
        } else if (!model.empty()) {
            auto victim = model.lower_bound(key);
            if (victim == model.end()) {
                victim = model.begin();
            }
            index.erase(index.find(victim->first));
            model.erase(victim);
        }
        if (step % 997 == 0) {
            ExpectSame(index, model);
            ExpectBounds(index, model, key);
        }
    }
    ExpectSame(index, model);
    for (uint64_t key = 0; key < 5001; ++key) {
        ExpectBounds(index, model, key);
    }
    index.clear();
    EXPECT_TRUE(index.empty());
    EXPECT_EQ(index.begin(), index.end());
}

TEST(RunIndexTest, SlotsCanBeChangedInPlace) {
    RunIndex<Slot> index;
    for (uint64_t key = 0; key < 200; ++key) {
        index.insert(key, Slot{0});
    }
    for (auto it = index.begin(); it != index.end(); ++it) {
        it->second.value = it->first * 2;
    }
    for (const auto& [key, slot] : index) {
        EXPECT_EQ(slot.value, key * 2);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
