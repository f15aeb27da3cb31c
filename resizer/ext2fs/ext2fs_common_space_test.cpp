// The common block space of a relocation beyond 2^32: a destination placed after a large
// source's blocks has positions above 32 bits, and membership, rank and select there must not
// wrap onto low positions.
#include <gtest/gtest.h>

#include <cstdint>

#include "resizer/ext2fs/ext2fs_relocation.h"

namespace resizer {
namespace {
namespace CORVALEN_UNIT {

constexpr uint64_t k4G = uint64_t{1} << 32;

TEST(Ext2CommonSpaceTest, SetsAboveFourGigapositionsAnswerRankAndSelect) {
    const uint64_t begin = k4G + 100;
    const uint64_t end = begin + 1000;
    CommonSet set;
    set.Build(begin, end, [&](uint64_t x) { return (x - begin) % 3 == 0; });
    EXPECT_EQ(set.Size(), 334u);
    EXPECT_TRUE(set.Test(begin));
    EXPECT_TRUE(set.Test(begin + 999));
    EXPECT_FALSE(set.Test(begin + 1));
    // The low positions the high ones would wrap onto are not members.
    EXPECT_FALSE(set.Test(100));
    EXPECT_FALSE(set.Test(end + 2));
    EXPECT_EQ(set.Rank(begin), 0u);
    EXPECT_EQ(set.Rank(101), 0u);
    EXPECT_EQ(set.Rank(begin + 300), 100u);
    EXPECT_EQ(set.Rank(end + 5000), 334u);
    EXPECT_EQ(set.Select(0), begin);
    EXPECT_EQ(set.Select(200), begin + 600);
    EXPECT_EQ(set.Select(334), kNoPosition);
}

TEST(Ext2CommonSpaceTest, MapTestNarrowsAPositionOnlyInsideTheMap) {
    Bitmap map;
    map.Resize(20);
    map.Set(15, true);
    const uint64_t offset = k4G - 10;
    EXPECT_TRUE(TestAt(map, offset, k4G + 5));
    EXPECT_FALSE(TestAt(map, offset, k4G + 4));
    // Below the offset, and past the map by a multiple of 2^32.
    EXPECT_FALSE(TestAt(map, offset, 15));
    EXPECT_FALSE(TestAt(map, offset, offset + k4G + 15));
    EXPECT_FALSE(TestAt(map, 0, k4G + 15));
    EXPECT_TRUE(TestAt(map, 0, 15));
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace resizer
