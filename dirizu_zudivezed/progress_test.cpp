// The weighted progress: scripted feeds of one or more segments against the values reported,
// random feeds that must never report a value below an earlier one, and the step progress of
// the disk administration routed into a segment.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "dirizu_zudivezed/progress.h"
#include "disk_admin/callbacks/da_callbacks.h"

namespace dirizu_zudivezed {
namespace {
namespace CORVALEN_UNIT {

std::vector<uint32_t>& Reports() {
    static std::vector<uint32_t> reports;
    return reports;
}

void Record(uint32_t value, uint32_t scale) {
    EXPECT_EQ(scale, kProgressScale);
    Reports().push_back(value);
}

constexpr uint32_t kHalf = 1073741823;  // trunc(0.5 x 0x7FFFFFFF)

uint32_t Of(double fraction) {
    return static_cast<uint32_t>(fraction * 2147483647.0);
}

// One step of a script: open a reporter of the weight, feed reporter n, or close reporter n.
struct Op {
    enum Kind { kOpen, kFeed, kClose } kind;
    int reporter = 0;
    uint32_t done = 0;
    uint32_t total = 0;
    double weight = 0.0;
};

Op Open(double weight) {
    return {Op::kOpen, 0, 0, 0, weight};
}
Op Feed(int reporter, uint32_t done, uint32_t total) {
    return {Op::kFeed, reporter, done, total, 0.0};
}
Op Close(int reporter) {
    return {Op::kClose, reporter, 0, 0, 0.0};
}

struct Script {
    const char* name;
    std::vector<Op> ops;
    std::vector<uint32_t> reports;
    double done;  // the aggregator's fraction at the end
};

TEST(WeightedProgress, ScriptedFeedsReportTheseValues) {
    const Script scripts[] = {
        {"half then whole",
         {Open(1.0), Feed(0, 0, 100), Feed(0, 50, 100), Feed(0, 100, 100), Close(0)},
         {0, kHalf, kProgressScale},
         1.0},
        // Completing a lone segment of weight 0.975 credits 0.975 of what was left; the next
        // segment of full weight brings the whole to 1. Each reporter makes its first report.
        {"0.975 then 1.0",
         {Open(0.975), Feed(0, 0, 10), Close(0), Open(1.0), Feed(1, 1, 4), Close(1)},
         {0, Of(0.975), Of(0.975), kProgressScale},
         1.0},
        {"done above total counts as total",
         {Open(1.0), Feed(0, 0, 100), Feed(0, 150, 100)},
         {0, kProgressScale},
         1.0},
        // Work credited stays; the rest is spread over the 150 units left of the new total.
        {"a new total re-scales the rest",
         {Open(1.0), Feed(0, 0, 100), Feed(0, 50, 100), Feed(0, 50, 200), Feed(0, 125, 200),
          Feed(0, 200, 200)},
         {0, kHalf, Of(0.75), kProgressScale},
         1.0},
        // A first feed of a new total credits nothing: the 40 units it names done are not
        // counted, and the 60 left make up the whole.
        {"first feed of a total", {Open(1.0), Feed(0, 40, 100), Feed(0, 70, 100)}, {0, kHalf}, 0.5},
        {"equal and smaller values are not reported again",
         {Open(1.0), Feed(0, 0, 100), Feed(0, 0, 100), Feed(0, 10, 100), Feed(0, 10, 100),
          Feed(0, 5, 100)},
         {0, Of(0.1)},
         0.1},
        // Two open segments share the remaining fraction by their units.
        {"two segments",
         {Open(1.0), Open(1.0), Feed(0, 0, 100), Feed(1, 0, 300), Feed(0, 100, 100), Close(0),
          Feed(1, 300, 300), Close(1)},
         {0, 0, Of(0.25), kProgressScale},
         1.0},
        // A segment fed nothing but (0, 0) has nothing to credit when it closes; the last stage
        // of full weight still completes the whole, as does one whose first report is complete.
        {"empty segment", {Open(0.5), Feed(0, 0, 0), Close(0)}, {0}, 0.0},
        {"last stage reported complete at once",
         {Open(0.5), Feed(0, 0, 10), Close(0), Open(1.0), Feed(1, 8, 8), Close(1)},
         {0, kHalf, kHalf, kProgressScale},
         1.0},
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.name);
        Reports().clear();
        ProgressAggregator aggregator;
        std::vector<std::unique_ptr<ProgressReporter>> reporters;
        for (const Op& op : script.ops) {
            switch (op.kind) {
                case Op::kOpen:
                    reporters.push_back(
                        std::make_unique<ProgressReporter>(&aggregator, &Record, op.weight));
                    break;
                case Op::kFeed:
                    reporters.at(op.reporter)->feed(op.done, op.total);
                    break;
                case Op::kClose:
                    reporters.at(op.reporter)->close();
                    break;
            }
        }
        ASSERT_EQ(Reports().size(), script.reports.size());
        for (size_t i = 0; i < Reports().size(); ++i) {
            // A rounding step either way of the exact value.
            EXPECT_NEAR(static_cast<double>(Reports()[i]), static_cast<double>(script.reports[i]),
                        2.0)
                << "report " << i;
        }
        EXPECT_NEAR(aggregator.done(), script.done, 1e-9);
    }
}

// Random stages one after another, each fed random (done, total) pairs with totals that change
// and done values that may pass the total; segments of random weight, a last one of full
// weight. The reported values never fall (each reporter's first report may repeat the last
// one), and the last is the whole.
TEST(WeightedProgress, RandomFeedsNeverGoBackAndEndWhole) {
    std::mt19937 random(20261228);
    for (int run = 0; run < 300; ++run) {
        SCOPED_TRACE(run);
        Reports().clear();
        ProgressAggregator aggregator;
        const int stages = 1 + static_cast<int>(random() % 5);
        for (int stage = 0; stage < stages; ++stage) {
            const bool last = stage == stages - 1;
            const double weight = last ? 1.0 : 0.05 + (random() % 96) / 100.0;
            ProgressReporter reporter(&aggregator, &Record, weight);
            // A second segment open beside the stage now and then, closed before the stage.
            std::unique_ptr<ProgressReporter> beside;
            if (!last && random() % 4 == 0) {
                beside = std::make_unique<ProgressReporter>(&aggregator, &Record, 0.5);
            }
            uint32_t total = 1 + random() % 5000;
            const int feeds = 1 + static_cast<int>(random() % 30);
            for (int f = 0; f < feeds; ++f) {
                if (random() % 6 == 0) {
                    total = 1 + random() % 5000;
                }
                const uint32_t done = random() % (total + total / 4 + 1);
                reporter.feed(done, total);
                if (beside != nullptr) {
                    beside->feed(random() % 100, 100);
                }
            }
            beside.reset();
            reporter.close();
        }
        ASSERT_FALSE(Reports().empty());
        for (size_t i = 1; i < Reports().size(); ++i) {
            ASSERT_GE(Reports()[i], Reports()[i - 1]) << "report " << i;
        }
        EXPECT_EQ(Reports().back(), kProgressScale);
        EXPECT_EQ(aggregator.open_segments(), 0u);
    }
}

// Sizes of a move past 2 TiB, in 512-byte units, do not fit 32 bits: both are shifted alike, so
// the value reported is the fraction done, not what the low 32 bits happen to hold.
TEST(WeightedProgress, SizesBeyondThirtyTwoBitsKeepTheirRatio) {
    struct Case {
        uint64_t done;
        uint64_t total;
        double fraction;
    } cases[] = {
        {0, 6ull << 31, 0.0},
        {3ull << 31, 6ull << 31, 0.5},
        {(6ull << 31) - 1, 6ull << 31, 1.0},
        {(1ull << 40) + 7, 1ull << 41, 0.5},
        {UINT32_MAX, UINT32_MAX, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.done);
        Reports().clear();
        ProgressAggregator aggregator;
        ProgressReporter reporter(&aggregator, &Record, 1.0);
        reporter.feed_sizes(0, c.total);
        reporter.feed_sizes(c.done, c.total);
        EXPECT_NEAR(aggregator.done(), c.fraction, 1e-6);
    }
}

std::vector<std::pair<uint32_t, uint32_t>>& Steps() {
    static std::vector<std::pair<uint32_t, uint32_t>> steps;
    return steps;
}

void RecordStep(uint32_t done, uint32_t total) {
    Steps().emplace_back(done, total);
}

// While a bridge is open, the layer's step progress of a commit feeds its segment and not the
// callback that was registered; closing puts that callback back.
TEST(WeightedProgress, TheLayersStepProgressFeedsTheBridge) {
    Platform::ScopedHook<da_step_progress_callback> before(da_step_progress_callback_slot(),
                                                           &RecordStep);
    Steps().clear();
    Reports().clear();
    ProgressAggregator aggregator;
    {
        DaStepProgressBridge bridge(&aggregator, &Record, 1.0);
        EXPECT_EQ(DaStepProgressBridge::active(), &bridge);
        da_notify_step_progress(0, 4);
        da_notify_step_progress(2, 4);
        bridge.close();
        EXPECT_EQ(DaStepProgressBridge::active(), nullptr);
        EXPECT_EQ(da_get_step_progress_callback(), &RecordStep);
        da_notify_step_progress(3, 4);
    }
    EXPECT_TRUE(Steps() == (std::vector<std::pair<uint32_t, uint32_t>>{{3, 4}}));
    ASSERT_EQ(Reports().size(), 3u);
    EXPECT_EQ(Reports()[0], 0u);
    EXPECT_EQ(Reports()[1], kHalf);
    EXPECT_EQ(Reports()[2], kProgressScale);
}

TEST(WeightedProgress, NestedBridgesHandTheStepProgressBack) {
    Platform::ScopedHook<da_step_progress_callback> before(da_step_progress_callback_slot(),
                                                           &RecordStep);
    ProgressAggregator aggregator;
    Reports().clear();
    DaStepProgressBridge outer(&aggregator, &Record, 1.0);
    {
        DaStepProgressBridge inner(&aggregator, nullptr, 1.0);
        EXPECT_EQ(DaStepProgressBridge::active(), &inner);
    }
    EXPECT_EQ(DaStepProgressBridge::active(), &outer);
    da_notify_step_progress(0, 2);
    EXPECT_EQ(outer.reporter().last_reported(), Reports().back());
    outer.close();
    EXPECT_EQ(da_get_step_progress_callback(), &RecordStep);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace dirizu_zudivezed
