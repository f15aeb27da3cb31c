// Sorting against Python's stable sorted (both orders, many equal keys, several groups), the
// merge's soundness under comparisons that are no order at all, and the geometry of the view:
// makeVisible's scroll positions and neighbour's answers by their numbers on a grid.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/shell.h"
#include "tests/support/tools.h"
#include "widgetlib/browserview/testing/view_fixture.h"

namespace {
namespace CORVALEN_UNIT {

using ViewsTesting::IdOf;
using ViewsTesting::ScriptItem;
using ViewsTesting::ViewFixture;

// Ids in list order, so two calls around a sort show what moved.
std::vector<int> GroupIds(const FXQBrowserView& view, size_t group) {
    std::vector<int> ids;
    FXQBrowserViewGroup* g = view.groupAt(group);
    for (size_t i = 0; i < g->numChildren(); ++i) {
        ids.push_back(IdOf(g->itemAt(i)->getItem()));
    }
    return ids;
}

// Python's stable sorted of the ids by their keys, descending with reverse.
std::vector<int> PythonSorted(const std::vector<int>& ids, const std::vector<int>& keys,
                              bool reverse) {
    // With keys 2, 0, 2 and ids 5, 6, 7 the script holds k=[2,0,2,] and i=[5,6,7,]; Python accepts
    // the trailing commas. It prints 6 5 7 ascending and 5 7 6 with reverse.
    std::ostringstream script;
    script << "k=[";
    for (int k : keys)
        script << k << ",";
    script << "]; i=[";
    for (int id : ids)
        script << id << ",";
    // The lambda compares keys alone. Plain tuples would let the id decide between equal keys, and
    // stability would no longer be tested. Python keeps equal keys in their first order with
    // reverse=True too.
    script << "]; print(' '.join(str(b) for a, b in sorted(zip(k, i), key=lambda p: p[0], reverse="
           << (reverse ? "True" : "False") << ")))";
    std::string output;
    EXPECT_EQ(TestSupport::Shell("python3 -c \"" + script.str() + "\"", &output), 0);
    std::istringstream in(output);
    std::vector<int> sorted;
    // Extraction fails at the end of the output, which ends the loop; an empty group gives an
    // empty list.
    for (int id; in >> id;) {
        sorted.push_back(id);
    }
    return sorted;
}

TEST(FXQBrowserViewSort, BothOrdersEqualPythonsStableSortedInEveryGroup) {
    CORVALEN_REQUIRE_TOOL("python3");
    ViewFixture f;
    std::mt19937 random(205);
    const int folder = f.browser->add(0, true);
    std::map<int, int> keyOf;
    // 60 items fall into at most 3 * 6 = 18 pairs of group and key, so some group must hold equal
    // keys.
    for (int i = 0; i < 60; ++i) {
        const int key = static_cast<int>(random() % 6);
        keyOf[f.browser->add(folder, false, random() % 3, key)] = key;
    }
    f.Show(folder);
    ASSERT_EQ(f.view->numGroups(), 3u);
    for (const int order : {1, -1}) {
        SCOPED_TRACE(order);
        f.view->sendUpdate(0x11);  // back to the model's order
        // Taken before the sort, because stability is judged against the order the items had then.
        std::vector<std::vector<int>> before;
        for (size_t g = 0; g < f.view->numGroups(); ++g) {
            before.push_back(GroupIds(*f.view, g));
        }
        f.view->setSortColumn(0, order);
        f.view->sortItems();
        for (size_t g = 0; g < f.view->numGroups(); ++g) {
            std::vector<int> keys;
            for (const int id : before[g]) {
                keys.push_back(keyOf[id]);
            }
            EXPECT_EQ(GroupIds(*f.view, g), PythonSorted(before[g], keys, order == -1));
        }
    }
}

// Answers -1, 0 or 1. The generator lives on between calls, so the same pair may get a different
// answer the next time. The cast comes before the subtraction, which would wrap on an unsigned 0.
int32_t RandomAnswer(const ScriptItem*, const ScriptItem*) {
    static std::mt19937 random(7);
    return static_cast<int32_t>(random() % 3) - 1;
}

// Contradicts itself: a goes after b, and b after a.
int32_t AlwaysAfter(const ScriptItem*, const ScriptItem*) {
    return 1;
}

TEST(FXQBrowserViewSort, ComparisonsThatAreNoOrderStillLeaveEveryItemOnce) {
    for (auto* compare : {&RandomAnswer, &AlwaysAfter}) {
        for (const int order : {1, -1}) {
            ViewFixture f;
            f.view->byData = false;
            const int folder = f.browser->add(0, true);
            std::multiset<int> all;
            for (int i = 0; i < 37; ++i) {
                all.insert(f.browser->add(folder, false));
            }
            f.Show(folder);
            f.view->compare = compare;
            f.view->setSortColumn(0, order);
            f.view->sortItems();
            const std::vector<int> ids = GroupIds(*f.view, 0);
            // A multiset ignores order but notices an item lost or listed twice, which is what a
            // faulty merge would cause.
            EXPECT_EQ(std::multiset<int>(ids.begin(), ids.end()), all);
            if (compare == &AlwaysAfter && order == 1) {
                // Nothing ever goes before anything: the order stays.
                EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
            }
        }
    }
}

TEST(FXQBrowserViewGeometry, MakeVisibleScrollsByItsNumbers) {
    // A 100 x 100 view of 20 x 20 cells, five to a row: a group of 5 items (one row, y 0),
    // then a group of 35 (seven rows, y 20 to 160).
    ViewFixture f(0, 100, 100, 5, 20, 20);
    const int folder = f.browser->add(0, true);
    std::vector<int> ids;
    for (int i = 0; i < 40; ++i) {
        ids.push_back(f.browser->add(folder, false, i < 5 ? 1 : 2));
    }
    f.Show(folder);
    // Eight rows of 20 make 160; with a viewport of 100, positions run from 0 down to 100 - 160 =
    // -60.
    ASSERT_EQ(f.view->getContentHeight(), 160);
    // Looks the object up at each call; the index must belong to a listed item, since the iterator
    // is dereferenced unchecked.
    auto object = [&](int index) -> FXQTerminal* {
        return *f.view->findItem(f.Item(ids[index]).get());
    };
    struct Case {
        const char* name;
        int from;      // the content position before
        int index;     // an item, or -1 for the second group
        int expected;  // the content position after
    };
    // Item 39 is 34 places into the second group, so in its row 6, y 140 to 160: the bottom edge
    // needs 100 - 160 = -60. Item 30 is in row 5, y 120 to 140, which gives -40. The second group
    // is 140 high and cannot fit, so its top at y 20 gives -20 from either side.
    const Case cases[] = {
        {"visible already", 0, 12, 0},
        {"below: to the bottom edge", 0, 39, -60},
        {"above: to the top edge", -60, 0, 0},
        {"partly below", -20, 30, -40},
        {"taller than the viewport: its top at the top", 0, -1, -20},
        {"taller, from further down", -60, -1, -20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.view->setPosition(0, c.from);
        int32_t x = 0, y = 0;
        f.view->getPosition(x, y);
        // Makes sure the start position was taken as given, or the case would test another scroll.
        ASSERT_EQ(y, c.from);
        f.view->makeVisible(c.index < 0 ? static_cast<FXQTerminal*>(f.view->groupAt(1))
                                        : object(c.index));
        f.view->getPosition(x, y);
        EXPECT_EQ(y, c.expected);
        EXPECT_EQ(x, 0);
    }
}

TEST(FXQBrowserViewGeometry, NeighbourAnswersTheNearestItemInTheColumnOrRow) {
    ViewFixture f(0, 200, 200, 4, 20, 20);
    f.view->byData = false;
    const int folder = f.browser->add(0, true);
    EXPECT_TRUE(f.view->neighbour(DIRECTION_UP) == f.view->end());  // empty view
    std::vector<int> ids;
    for (int i = 0; i < 12; ++i) {
        ids.push_back(f.browser->add(folder, false));
    }
    f.Show(folder);
    // Showing a folder focuses its first item, so the focus has to be dropped to reach this case.
    f.view->focusItem(nullptr);
    EXPECT_TRUE(f.view->neighbour(DIRECTION_RIGHT) == f.view->begin());  // no focus
    // The grid: 0 1 2 3 / 4 5 6 7 / 8 9 10 11.
    struct Case {
        int focused, direction, expected;  // -1: end
    };
    // With four to a row, up is index - 4 and down is index + 4: 5 leads to 1 and 9. Nothing wraps
    // around: moving out of the grid answers end.
    const Case cases[] = {
        {5, DIRECTION_UP, 1},      {5, DIRECTION_DOWN, 9},   {5, DIRECTION_LEFT, 4},
        {5, DIRECTION_RIGHT, 6},   {0, DIRECTION_UP, -1},    {0, DIRECTION_LEFT, -1},
        {11, DIRECTION_RIGHT, -1}, {11, DIRECTION_DOWN, -1}, {11, DIRECTION_UP, 7},
        {8, DIRECTION_UP, 4},      {3, DIRECTION_DOWN, 7},   {9, DIRECTION_LEFT, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.focused) + " " + std::to_string(c.direction));
        f.view->focusItem(f.Item(ids[c.focused]).get());
        const auto found = f.view->neighbour(c.direction);
        // The end must be tested first, as it has no item to take an id from.
        const int index =
            found.atEnd()
                ? -1
                : static_cast<int>(std::find(ids.begin(), ids.end(), IdOf((*found)->getItem())) -
                                   ids.begin());
        EXPECT_EQ(index, c.expected);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
