// Fitting the detail columns: the worked numbers, the hidden and zero-stretch cases, and random
// columns and viewports against the rules (no column more than doubles while growing or goes
// below its content width while shrinking, and the widths fill the window when a stretchable
// column can take the rest).
#include "widgetlib/iconlist/fxq_column_fit.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

namespace {
namespace CORVALEN_UNIT {

FXQFitColumn Stretch(int32_t width, int32_t content = 0) {
    FXQFitColumn c;
    c.width = width;
    c.contentWidth = content;
    c.stretch = true;
    return c;
}

FXQFitColumn Fixed(int32_t width) {
    FXQFitColumn c;
    c.width = width;
    return c;
}

FXQFitColumn Hidden(int32_t width) {
    FXQFitColumn c = Stretch(width, 10);
    c.hidden = true;
    return c;
}

int32_t Sum(const std::vector<int32_t>& widths) {
    return std::accumulate(widths.begin(), widths.end(), 0);
}

TEST(FXQColumnFit, WorkedNumbers) {
    struct Case {
        const char* name;
        std::vector<FXQFitColumn> columns;
        int32_t avail;
        int32_t lastFit;
        std::vector<int32_t> shared;
        std::vector<int32_t> widths;
    };
    const std::vector<Case> cases = {
        // 30 to spare in proportion 2:1.
        {"grow by 30", {Stretch(100), Stretch(50)}, 180, 0, {120, 60}, {120, 60}},
        // The first doubles and stops; the second doubles too; the window's remainder then goes
        // to the last stretchable column (250), so that the columns fill the width.
        {"grow by 300", {Stretch(100), Stretch(50)}, 450, 0, {200, 100}, {200, 250}},
        {"fixed columns keep their width",
         {Fixed(40), Stretch(100), Fixed(60)},
         250,
         0,
         {40, 150, 60},
         {40, 150, 60}},
        // 60 too many: 2:1 again.
        {"shrink by 60", {Stretch(100, 10), Stretch(50, 10)}, 90, 0, {60, 30}, {60, 30}},
        // The second may not go below 45: it keeps 45 and the first gives the rest.
        {"shrink stops at the content width",
         {Stretch(100, 10), Stretch(50, 45)},
         120,
         0,
         {75, 45},
         {75, 45}},
        {"unchanged viewport: only the remainder",
         {Stretch(100), Stretch(50)},
         200,
         200,
         {100, 50},
         {100, 100}},
        {"nothing to stretch", {Fixed(100), Fixed(50)}, 400, 0, {100, 50}, {100, 50}},
        // A hidden stretchable column counts 0 and takes no part: the visible one takes all.
        {"hidden columns take no part in growing",
         {Stretch(100), Hidden(300)},
         150,
         0,
         {150, 0},
         {150, 0}},
        {"hidden columns take no part in shrinking",
         {Stretch(100, 10), Hidden(300)},
         80,
         0,
         {80, 0},
         {80, 0}},
        // Every stretchable column is left alone at its content width: the pass without stretch
        // stops instead of dividing by 0.
        {"no stretch left",
         {Stretch(20, 20), Stretch(20, 20), Fixed(100)},
         50,
         0,
         {20, 20, 100},
         {20, 20, 100}},
        {"zero-width stretchable columns", {Stretch(0), Stretch(0)}, 100, 0, {0, 0}, {0, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FXQFitResult r = FXQFitColumnWidths(c.columns, c.avail, c.lastFit, c.avail);
        EXPECT_EQ(r.shared, c.shared);
        EXPECT_EQ(r.widths, c.widths);
    }
}

TEST(FXQColumnFit, RandomColumnsKeepTheRules) {
    std::mt19937 random(102);
    for (int round = 0; round < 4000; ++round) {
        std::vector<FXQFitColumn> columns;
        const int n = 1 + static_cast<int>(random() % 6);
        for (int i = 0; i < n; ++i) {
            FXQFitColumn c;
            c.width = static_cast<int32_t>(random() % 300);
            c.contentWidth = static_cast<int32_t>(random() % 120) - 1;
            c.stretch = random() % 3 != 0;
            c.hidden = random() % 7 == 0;
            columns.push_back(c);
        }
        const auto avail = static_cast<int32_t>(random() % 1500);
        const FXQFitResult r = FXQFitColumnWidths(columns, avail, 0, avail);
        ASSERT_EQ(r.shared.size(), columns.size());
        int32_t sum = 0;
        for (const FXQFitColumn& c : columns) {
            sum += c.hidden ? 0 : c.width;
        }
        bool canTakeRest = false;
        for (size_t i = 0; i < columns.size(); ++i) {
            const FXQFitColumn& c = columns[i];
            SCOPED_TRACE(round);
            if (c.hidden) {
                EXPECT_EQ(r.widths[i], 0);
                continue;
            }
            if (!c.stretch) {
                EXPECT_EQ(r.widths[i], c.width);
                continue;
            }
            if (sum < avail) {
                EXPECT_LE(r.shared[i], 2 * c.width);
                EXPECT_GE(r.shared[i], c.width);
            } else if (sum > avail && r.shared[i] < c.width) {
                // A column that gave width still has its content width.
                EXPECT_GE(r.shared[i], std::max(c.contentWidth, 0));
            }
            const int32_t rest = avail - Sum(r.shared);
            if (r.shared[i] + rest >= 1 && r.shared[i] + rest >= std::max(c.contentWidth, 0)) {
                canTakeRest = true;
            }
        }
        if (canTakeRest) {
            EXPECT_EQ(Sum(r.widths), avail) << "round " << round;
        }
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
