// The arithmetic of the merge as tables: neighbours on either side, gaps and other disks, the
// capacity past 32 bits, the FAT16 limit at its edge, and the capacity after the merge with
// different cluster sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "dirizu_zudivezed/merge_layout.h"

namespace dirizu_zudivezed {
namespace {
namespace CORVALEN_UNIT {

struct MeasureCase {
    const char* name;
    MergeSide first;
    MergeSide second;
    bool adjacent;
    bool second_first;
    uint64_t capacity;
    uint64_t used;
};

TEST(MergeMeasure, NeighboursGiveTheReceivingSideTheirSectors) {
    // disk, start, proposed start, region start, region length, sectors per cluster, total, free
    const MeasureCase cases[] = {
        {"second before the first",
         {1, 12100, 0, 12048, 5000, 4, 1000, 600},
         {1, 2048, 2048, 2048, 10000, 8, 1000, 100},
         true,
         true,
         800 + 52 + 2400,
         7200},
        {"second after the first",
         {1, 2048, 0, 2048, 5000, 4, 1000, 600},
         {1, 7048, 7000, 6990, 4000, 8, 1000, 100},
         true,
         false,
         800 + 10 + 2400,
         7200},
        {"a gap between them",
         {1, 2048, 0, 2048, 5000, 4, 1000, 600},
         {1, 7100, 7100, 7049, 4000, 8, 1000, 100},
         false,
         false,
         800,
         7200},
        {"other disks",
         {1, 12100, 0, 12048, 5000, 4, 1000, 600},
         {2, 2048, 2048, 2048, 10000, 8, 1000, 100},
         false,
         false,
         800,
         7200},
        {"past 32 bits",
         {1, 2048, 0, 2048, 5000, 8, uint64_t{1} << 31, uint64_t{1} << 30},
         {1, 7048, 7048, 7048, 4000, 8, uint64_t{1} << 31, uint64_t{1} << 30},
         true,
         false,
         (uint64_t{1} << 34),
         uint64_t{1} << 33},
        {"the second's counts do not add up",
         {2, 0, 0, 0, 0, 1, 0, 0},
         {1, 0, 0, 0, 0, 8, 10, 11},
         false,
         false,
         0,
         80},
    };
    for (const MeasureCase& c : cases) {
        const MergeMeasure m = measure_merge_sides(c.first, c.second);
        EXPECT_EQ(m.adjacent, c.adjacent) << c.name;
        EXPECT_EQ(m.second_first, c.second_first) << c.name;
        EXPECT_EQ(m.capacity, c.capacity) << c.name;
        EXPECT_EQ(m.used_sectors, c.used) << c.name;
    }
}

TEST(MergeRoom, TheFat16LimitHoldsAtItsEdge) {
    const uint64_t limit = 0x7CF00000 / 512;
    MergeMeasure m;
    m.capacity = 200000;
    m.used_sectors = limit - 100;
    // Exactly at the limit the rule decides; one sector more leaves no room at all.
    const MergeRoom at = merge_room(512, m, 100 * 512, 0, 100 * 512, 9);
    EXPECT_EQ(at.used_sectors, limit);
    EXPECT_EQ(at.free_bytes, 200000u * 512);
    EXPECT_EQ(merge_free_space_state(100 * 512, 100 * 512, at.free_bytes), 0);
    const MergeRoom over = merge_room(512, m, 101 * 512, 0, 101 * 512, 9);
    EXPECT_EQ(over.free_bytes, 0u);
    EXPECT_EQ(merge_free_space_state(101 * 512, 101 * 512, over.free_bytes), 13);
    // FAT32 and 4096-byte sectors have their own rules.
    EXPECT_EQ(merge_room(512, m, 101 * 512, 0, 101 * 512, 10).free_bytes, 200000u * 512);
    m.used_sectors = 0x7CF00000 / 4096;
    EXPECT_EQ(merge_room(4096, m, 0, 0, 0, 9).free_bytes, 200000u * 4096);
    EXPECT_EQ(merge_room(4096, m, 4096, 0, 4096, 9).free_bytes, 0u);
}

TEST(MergeRoom, ANeighbourFreesWhatLeavesIt) {
    MergeMeasure m;
    m.capacity = 1000;
    m.adjacent = true;
    EXPECT_EQ(merge_room(512, m, 100000, 30000, 0, 7).free_bytes, 512000u + 70000);
    m.adjacent = false;
    EXPECT_EQ(merge_room(512, m, 100000, 30000, 0, 7).free_bytes, 512000u);
    EXPECT_EQ(merge_room(0, m, 100000, 30000, 0, 7).free_bytes, 0u);
}

TEST(MergeRoom, TheEstimateComesOffFirst) {
    const uint64_t r = kFreeSpaceFloor;
    EXPECT_EQ(merge_free_space_state(0, r + 1, r + 1), 13);
    EXPECT_EQ(merge_free_space_state(0, 10, r + 11), 0);
    EXPECT_EQ(merge_free_space_state(0, 10, r + 10), 10);
}

TEST(MergeCapacity, EachCountInItsOwnClusterSize) {
    EXPECT_EQ(merge_final_capacity(1000, 8, 50, 4), 8000u - 200);
    // More used than free: nothing left, never a wrapped figure.
    EXPECT_EQ(merge_final_capacity(100, 8, 50, 32), 0u);
    EXPECT_EQ(merge_final_capacity(10, 1, 50, 1), 0u);
    EXPECT_EQ(merge_final_capacity(uint64_t{1} << 31, 64, 1, 8), (uint64_t{1} << 37) - 8);
}

TEST(MergeBlobs, LayoutAndParametersBytes) {
    const auto layout = pack_merge_layout(0x01020304);
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(*layout, (std::vector<uint8_t>{9, 0, 0, 0, 4, 3, 2, 1, 0}));
    EXPECT_EQ(unpack_merge_layout(layout->data(), layout->size()), 0x01020304u);
    EXPECT_FALSE(unpack_merge_layout(layout->data(), 8).has_value());
    // A capacity past 32 bits cannot be carried: refused, never cut.
    EXPECT_FALSE(pack_merge_layout(uint64_t{1} << 32).has_value());
    EXPECT_TRUE(pack_merge_layout(UINT32_MAX).has_value());

    MergeParameters p;
    p.counts = {1, 2, 3, 4, 5};
    p.used_sectors = uint64_t{7} << 33;
    p.journal_value = 0x1122334455667788;
    const std::vector<uint8_t> blob = pack_merge_parameters(p);
    ASSERT_EQ(blob.size(), 41u);
    EXPECT_EQ(blob[0], 41);
    EXPECT_EQ(blob[4], 1);
    EXPECT_EQ(blob[20], 5);
    EXPECT_EQ(blob[28], 14);  // 7 << 33: byte 4 of the word holds 7 << 1
    EXPECT_EQ(blob[32], 0x88);
    EXPECT_EQ(blob[39], 0x11);
    EXPECT_EQ(blob[40], 0);
    EXPECT_EQ(unpack_merge_parameters(blob.data(), blob.size()), p);
    std::vector<uint8_t> wrong = blob;
    wrong[0] = 58;
    EXPECT_FALSE(unpack_merge_parameters(wrong.data(), wrong.size()).has_value());
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace dirizu_zudivezed
