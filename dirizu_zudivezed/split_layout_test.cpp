// The arithmetic of the split and the free-space rule as tables of cases: the edges of the rule,
// the variant chosen for the data to move, the planned and final sizes, counts past 32 bits, and
// the blobs byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "dirizu_zudivezed/free_space.h"
#include "dirizu_zudivezed/split_layout.h"

namespace dirizu_zudivezed {
namespace {
namespace CORVALEN_UNIT {

constexpr uint64_t R = kFreeSpaceFloor;
constexpr uint64_t kMiB = 1 << 20;
// The shift needs a 64-bit operand, since 1 << 40 does not fit an int; the 1 << 20 above does.
constexpr uint64_t kTiB = uint64_t{1} << 40;
// The need for 100 MiB: 3 % of it plus one byte.
constexpr uint64_t kNeed100 = 3145729;

// One row of the rule: bytes to move, bytes free and the state expected for that pair.
struct FreeCase {
    uint64_t allocated;
    uint64_t free;
    int32_t state;
};

// The rows step down through the thresholds. Under the floor the state is 13; above it, what
// exceeds the floor is held against the need, giving 0 for the whole need, 10 from half of it, 11
// from a quarter and 12 below that. For 100 MiB the need of 3145729 halves to 1572864 and quarters
// to 786432 in integer division, and each edge is tried on both sides. The row with 200 TiB needs
// about 6 TiB, and 3 TiB less the floor falls just under half, hence 11.
TEST(FreeSpaceRule, EdgesGiveTheirStates) {
    const FreeCase cases[] = {
        {0, 0, 13},
        {0, R - 1, 13},
        {0, R + 1, 0},  // nothing to move still needs one byte
        {0, R, 10},     // half of one byte is nothing
        {100 * kMiB, R + kNeed100, 0},
        {100 * kMiB, R + kNeed100 - 1, 10},
        {100 * kMiB, R + kNeed100 / 2, 10},
        {100 * kMiB, R + kNeed100 / 2 - 1, 11},
        {100 * kMiB, R + kNeed100 / 4, 11},
        {100 * kMiB, R + kNeed100 / 4 - 1, 12},
        {100 * kMiB, R, 12},
        // Past 32 bits of bytes and of sectors: 3 % of 3 TiB is far below 2 TiB.
        {3 * kTiB, 2 * kTiB, 0},
        {200 * kTiB, 3 * kTiB, 11},
        {UINT64_MAX, UINT64_MAX, 0},
    };
    for (const FreeCase& c : cases) {
        EXPECT_EQ(free_space_state(c.allocated, c.free), c.state)
            << c.allocated << " into " << c.free;
    }
    EXPECT_EQ(free_space_need(100 * kMiB), kNeed100);
    // A need past 64 bits stays at the top: need + floor must not wrap to a small figure.
    EXPECT_EQ(free_space_need(UINT64_MAX, 100.0), UINT64_MAX);
    // At 100 percent the need sits at the top of 64 bits. One byte less is still over half of it,
    // so the answer is 10; a wrapped sum would have said 0.
    EXPECT_EQ(free_space_state(UINT64_MAX, UINT64_MAX - 1, 100.0), 10);
}

// Shared bytes are subtracted from the free ones before the floor is applied. R + 11 free less 10
// shared leaves R + 1, just enough for the one-byte need, while R + 10 leaves exactly R and gives
// 10. When more is shared than is free, as in the second line, the result must be 13 and not a
// wrapped difference.
TEST(FreeSpaceRule, TheSplitTakesSharedBytesOffFirst) {
    EXPECT_EQ(split_free_space_state(0, R + 1, R + 1), 13);
    EXPECT_EQ(split_free_space_state(0, R + 2, R + 1), 13);
    EXPECT_EQ(split_free_space_state(0, 10, R + 11), 0);
    EXPECT_EQ(split_free_space_state(0, 10, R + 10), 10);
    EXPECT_EQ(split_free_space_state(100 * kMiB, kMiB, R + kNeed100 + kMiB), 0);
    EXPECT_EQ(split_free_space_state(100 * kMiB, kMiB, R + kNeed100), 10);
}

TEST(SplitMeasure, CountsPast32BitsStayWhole) {
    // 8-sector clusters over 5 TiB of 512-byte sectors, one partition each side.
    const uint64_t clusters = 5 * kTiB / 4096;
    // The first partition has 1342177280 clusters, a quarter of them free, so 1006632960 x 8 =
    // 8053063680 sectors are used, nearly twice what 32 bits hold. The second uses 990 x 64 =
    // 63360 sectors and adds 640 free ones.
    const auto m = measure_split({8, clusters, clusters / 4}, {64, 1000, 10});
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->used_first, 8 * (clusters - clusters / 4));
    EXPECT_GT(m->used_first, uint64_t{UINT32_MAX});
    EXPECT_EQ(m->used_second, 64u * 990);
    EXPECT_EQ(m->free_both, 8 * (clusters / 4) + 640);
    // The layout blob cannot carry such a count: the split must refuse, not cut it.
    SplitMeasurements all{};
    // One oversized count in any slot is enough to refuse the whole blob, so the other two
    // measurements stay zero.
    all[1] = *m;
    EXPECT_FALSE(pack_split_layout(all).has_value());
}

// Covers both kinds of refusal: more free clusters than total, on either side, and arithmetic past
// 64 bits.
TEST(SplitMeasure, UnusableAnswersAreRefused) {
    EXPECT_FALSE(measure_split({8, 10, 11}, {8, 10, 0}).has_value());
    EXPECT_FALSE(measure_split({8, 10, 0}, {8, 10, 11}).has_value());
    EXPECT_FALSE(measure_split({UINT64_MAX, 10, 0}, {8, 10, 0}).has_value());
    // Each product fits by itself here, because a cluster is one sector; it is the sum of the two
    // free counts that overflows.
    EXPECT_FALSE(
        measure_split({1, UINT64_MAX, UINT64_MAX}, {1, UINT64_MAX, UINT64_MAX}).has_value());
    // A partition with no clusters at all is accepted and simply adds nothing: 10 free clusters of
    // 8 sectors make the 80.
    const auto empty = measure_split({8, 10, 10}, {8, 0, 0});
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(*empty, (SplitMeasurement{0, 0, 80}));
}

// A row gives the input of choose_split_variant and the outcome expected. The measurements stand
// in the order of the SplitVariant values, so the position of a row's entry decides which variant
// it describes.
struct VariantCase {
    const char* name;
    uint32_t sector_size;
    uint64_t allocated;
    uint64_t shared;
    SplitMeasurements measured;
    SplitVariant variant;
    int32_t state;
};

TEST(SplitVariantChoice, TheSmallestVariantWithRoomIsChosen) {
    // 10 MiB to move = 20480 sectors of 512 bytes; the floor is 47104 such sectors.
    const uint64_t f = 20480;
    // These are sectors, whereas R is the same floor in bytes; the in-place test adds sectors and
    // the other variants compare bytes.
    const uint64_t floor = 47104;
    const uint64_t bytes = 10 * kMiB;
    const uint64_t need = free_space_need(bytes);
    // Free sectors offering exactly need + floor bytes, and one sector less.
    const uint64_t room = (need + R + 511) / 512;
    // Each row makes the earlier variants fail so that the next one is reached. In the shared row,
    // 10 sectors are shared and the in-place need becomes f + 10 + floor, equal to what is free
    // and thus not enough; the whole region then has room + 20 and still passes once those 10 are
    // taken off. With 4096-byte sectors, 10 MiB are 2560 sectors and the floor 5888, plus the one
    // sector that the strict comparison asks for.
    const VariantCase cases[] = {
        {"in place, one sector above",
         512,
         bytes,
         0,
         {{{5000, 0, f + floor + 1}, {0, 0, 0}, {0, 0, 0}}},
         kSplitInPlace,
         0},
        {"in place needs more than the rule",
         512,
         bytes,
         0,
         {{{5000, 0, f + floor}, {5000, 0, room}, {0, 0, 0}}},
         kSplitToRegionEnd,
         0},
        {"shared bytes count in place",
         512,
         bytes,
         512 * 10,
         {{{5000, 0, f + floor + 10}, {5000, 0, 0}, {5000, 0, room + 20}}},
         kSplitWholeRegion,
         0},
        {"region end short",
         512,
         bytes,
         0,
         {{{5000, 0, 0}, {5000, 0, room - 1}, {5000, 0, room}}},
         kSplitWholeRegion,
         0},
        {"whole region half short",
         512,
         bytes,
         0,
         {{{5000, 0, 0}, {5000, 0, 0}, {5000, 0, room - 1}}},
         kSplitWholeRegion,
         10},
        {"whole region below floor",
         512,
         bytes,
         0,
         {{{5000, 0, 0}, {5000, 0, 0}, {5000, 0, floor - 1}}},
         kSplitWholeRegion,
         13},
        {"4096-byte sectors",
         4096,
         bytes,
         0,
         {{{5000, 0, 2560 + 5888 + 1}, {0, 0, 0}, {0, 0, 0}}},
         kSplitInPlace,
         0},
        {"10 TiB free past 32 bits",
         512,
         2 * kTiB,
         0,
         {{{5000, 0, 0}, {5000, 0, 10 * kTiB / 512}, {0, 0, 0}}},
         kSplitToRegionEnd,
         0},
    };
    for (const VariantCase& c : cases) {
        const auto choice = choose_split_variant(c.sector_size, c.allocated, c.shared, c.measured);
        ASSERT_TRUE(choice.has_value()) << c.name;
        EXPECT_EQ(choice->variant, c.variant) << c.name;
        EXPECT_EQ(choice->state, c.state) << c.name;
        EXPECT_EQ(choice->sectors_to_move, (c.allocated + c.sector_size - 1) / c.sector_size)
            << c.name;
    }
    // A sector size of 0 has to be refused before any division by it.
    EXPECT_FALSE(choose_split_variant(0, bytes, 0, {}).has_value());
}

// Checks the figures that plan_split later takes as expected use, with the rounding of moved and
// shared bytes done separately.
TEST(SplitVariantChoice, ExpectedUsedSectorsFollowTheMove) {
    SplitMeasurements m{};
    m[0] = {30000, 700, 100000};
    // 1000 bytes round up to 2 sectors; 513 shared bytes to 2 that stay on the first.
    const auto choice = choose_split_variant(512, 1000, 513, m);
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->sectors_to_move, 2u);
    EXPECT_EQ(choice->expected_used_first, 30000u - 2 + 2);
    EXPECT_EQ(choice->expected_used_second, 702u);
    // Counts that say more leaves than was used give an empty first, not a wrapped one.
    m[0].used_first = 1;
    // Five sectors leave a partition that reports only one in use, so 1 - 5 is held at 0.
    EXPECT_EQ(choose_split_variant(512, 512 * 5, 0, m)->expected_used_first, 0u);
}

// The comparison is strict: 47103 free sectors of 512 bytes are under the floor, while 47104 equal
// it exactly and let the check go on.
TEST(SplitVariantChoice, ARegionBelowTheFloorStopsTheCheck) {
    SplitMeasurements m{};
    m[2].free_both = R / 512 - 1;
    EXPECT_TRUE(split_region_below_floor(512, m));
    m[2].free_both = R / 512;
    EXPECT_FALSE(split_region_below_floor(512, m));
    EXPECT_TRUE(split_region_below_floor(4096, SplitMeasurements{}));
}

TEST(SplitSpans, EachVariantSharesItsSpan) {
    // The partition covers 2048 to 3048 inside a region from 1000 to 6000. To the region's end
    // that leaves 6000 - 2048 = 3952, and only the whole region moves the start back to 1000.
    const SplitPartition p{2048, 1000, 1000, 5000, 300};
    EXPECT_EQ(split_span(kSplitInPlace, p)->start, 2048u);
    EXPECT_EQ(split_span(kSplitInPlace, p)->span, 1000u);
    EXPECT_EQ(split_span(kSplitToRegionEnd, p)->start, 2048u);
    EXPECT_EQ(split_span(kSplitToRegionEnd, p)->span, 3952u);
    EXPECT_EQ(split_span(kSplitWholeRegion, p)->start, 1000u);
    EXPECT_EQ(split_span(kSplitWholeRegion, p)->span, 5000u);
    // A region that does not hold the partition is a layer answer no split can use.
    EXPECT_FALSE(split_span(kSplitInPlace, {2048, 1000, 2049, 5000, 300}).has_value());
    // The region ends at 3000, before the partition's end at 3048; the line above it has a region
    // that begins one sector too late.
    EXPECT_FALSE(split_span(kSplitWholeRegion, {2048, 1000, 1000, 2000, 300}).has_value());
}

TEST(SplitSizes, TheRunStartsNearTheMinimum) {
    EXPECT_EQ(split_run_first_size(10000, 1000), 1000u + 9000 / 8);
    // An excess of exactly 512 still returns the bare minimum. One sector more adds 513 / 8 = 64,
    // so the size jumps from 1000 to 1064.
    EXPECT_EQ(split_run_first_size(1512, 1000), 1000u);
    EXPECT_EQ(split_run_first_size(1513, 1000), 1000u + 513 / 8);
    EXPECT_EQ(split_run_first_size(500, 1000), 1000u);
    EXPECT_EQ(split_second_size(100, 40), 60u);
    // With nothing left over, or a first size past the span, the second gets the fixed 64 sectors.
    EXPECT_EQ(split_second_size(100, 100), 64u);
    EXPECT_EQ(split_second_size(100, 140), 64u);
}

// The last two fields are the expected results, and planned_span differs from span only where the
// data does not fit.
struct PlanCase {
    const char* name;
    uint64_t span, used_first, used_second, minimum;
    float ratio;
    uint32_t sector_size;
    uint64_t planned_span, first;
};

// The ratio applies only to what lies above both needs. In the first row that is 1000000 - 200000
// = 800000, and half of it added to 100000 gives 500000. In the 8 MB rows the minimum of 1000
// stands in for an empty second, so ratio 1 reaches 999000 before 16384 are taken off, or 2048
// with 4096-byte sectors. A first of exactly 16384 is left alone, because it would otherwise drop
// to 0.
TEST(SplitSizes, ThePlanDividesTheSpanByTheRatio) {
    // 8 MB is 16384 sectors of 512 bytes.
    const PlanCase cases[] = {
        {"half", 1000000, 100000, 100000, 1000, 0.5f, 512, 1000000, 500000},
        {"ratio 0 keeps the first's data", 1000000, 100000, 100000, 1000, 0.0f, 512, 1000000,
         100000},
        {"ratio 1 keeps the second's data", 1000000, 100000, 100000, 1000, 1.0f, 512, 1000000,
         900000},
        {"a second of 8 MB or less loses 8 MB", 1000000, 100000, 0, 1000, 1.0f, 512, 1000000,
         999000 - 16384},
        {"a second of exactly 8 MB loses it too", 1000000, 983616, 0, 0, 0.0f, 512, 1000000,
         983616 - 16384},
        {"a first of only 8 MB keeps it", 32768, 16384, 0, 0, 0.0f, 512, 32768, 16384},
        {"the minimum stands in for small data", 1000000, 0, 0, 2000, 0.0f, 512, 1000000, 2000},
        {"nothing at all gives half", 1000000, 0, 0, 0, 0.0f, 512, 1000000, 500000},
        {"the whole span gives half", 100, 100, 0, 0, 0.5f, 512, 100, 50},
        {"the span grows to the data", 100, 80, 80, 10, 0.5f, 512, 160, 80},
        {"a ratio above 1 counts as 1", 1000000, 100000, 100000, 1000, 3.0f, 512, 1000000, 900000},
        {"4096-byte sectors", 1000000, 100000, 0, 1000, 1.0f, 4096, 1000000, 999000 - 2048},
        {"past 32 bits", 10 * kTiB / 512, 0, 0, 1000, 0.5f, 512, 10 * kTiB / 512,
         1000 + (10 * kTiB / 512 - 2000) / 2},
    };
    for (const PlanCase& c : cases) {
        const SplitPlan plan =
            plan_split(c.span, c.used_first, c.used_second, c.minimum, c.ratio, c.sector_size);
        EXPECT_EQ(plan.span, c.planned_span) << c.name;
        EXPECT_EQ(plan.first_size, c.first) << c.name;
    }
}

// Above the minimums 1000 - 300 = 700 sectors are divided, so ratio 0.5 gives the first 100 + 350
// = 450. Spans of 300 and 250 leave nothing to divide and return the minimums unchanged.
TEST(SplitSizes, TheFinalShareFollowsTheRatio) {
    EXPECT_EQ(split_final_share(1000, 100, 200, 0.0f), (SplitShare{100, 900}));
    EXPECT_EQ(split_final_share(1000, 100, 200, 1.0f), (SplitShare{800, 200}));
    EXPECT_EQ(split_final_share(1000, 100, 200, 0.5f), (SplitShare{450, 550}));
    EXPECT_EQ(split_final_share(300, 100, 200, 0.5f), (SplitShare{100, 200}));
    EXPECT_EQ(split_final_share(250, 100, 200, 0.5f), (SplitShare{100, 200}));
    // A quarter is exact in binary floating point, so this size past 32 bits can be compared for
    // equality.
    const uint64_t big = 6 * kTiB / 512;
    EXPECT_EQ(split_final_share(big, 0, 0, 0.25f), (SplitShare{big / 4, big - big / 4}));
}

TEST(SplitBlobs, LayoutBlobBytes) {
    SplitMeasurements m{};
    m[0] = {1, 2, 3};
    m[1] = {4, 5, 6};
    // UINT32_MAX is the largest count the blob can carry; it fills bytes 36 to 39, just before the
    // closing 0.
    m[2] = {7, 8, UINT32_MAX};
    const auto blob = pack_split_layout(m);
    ASSERT_TRUE(blob.has_value());
    ASSERT_EQ(blob->size(), 41u);
    const std::vector<uint8_t> head{41, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
    EXPECT_TRUE(std::equal(head.begin(), head.end(), blob->begin()));
    EXPECT_EQ((*blob)[36], 0xFF);
    EXPECT_EQ((*blob)[39], 0xFF);
    EXPECT_EQ((*blob)[40], 0);
    EXPECT_EQ(unpack_split_layout(blob->data(), blob->size()), m);
    EXPECT_FALSE(unpack_split_layout(blob->data(), 40).has_value());
    EXPECT_FALSE(unpack_split_layout(nullptr, 41).has_value());
    std::vector<uint8_t> wrong = *blob;
    // The buffer still has the right size, so this refusal rests on the length word alone.
    wrong[0] = 40;
    EXPECT_FALSE(unpack_split_layout(wrong.data(), wrong.size()).has_value());
}

TEST(SplitBlobs, ParametersBlobBytes) {
    SplitParameters p;
    p.counts = {1, 2, 3, 4, 5};
    // Eight different bytes show the order in the blob: the lowest, 0x08, is expected at offset 24
    // and the highest, 0x01, at 31.
    p.expected_used_first = 0x0102030405060708;
    p.expected_used_second = 6;
    p.size_at_check = 7 * kTiB / 512;
    p.sectors_to_move = 8;
    p.variant = kSplitToRegionEnd;
    const std::vector<uint8_t> blob = pack_split_parameters(p);
    ASSERT_EQ(blob.size(), 58u);
    EXPECT_EQ(blob[0], 58);
    EXPECT_EQ(blob[4], 1);
    EXPECT_EQ(blob[20], 5);
    EXPECT_EQ(blob[24], 0x08);
    EXPECT_EQ(blob[31], 0x01);
    EXPECT_EQ(blob[32], 6);
    EXPECT_EQ(blob[48], 8);
    EXPECT_EQ(blob[56], 1);
    EXPECT_EQ(blob[57], 0);
    EXPECT_EQ(unpack_split_parameters(blob.data(), blob.size()), p);
    std::vector<uint8_t> bad = blob;
    // 3 is the first value past the last variant, and the byte at 56 is where the variant lies.
    bad[56] = 3;
    EXPECT_FALSE(unpack_split_parameters(bad.data(), bad.size()).has_value());
    EXPECT_FALSE(unpack_split_parameters(blob.data(), 57).has_value());
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace dirizu_zudivezed
