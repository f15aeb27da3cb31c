// Where the chunk index of a parity plex puts each chunk and each stripe's parity, for RAID 4 and
// the four RAID 5 layouts.
#include <gtest/gtest.h>

#include <string>

#include "fdisk/ver2/dm/chunk_index.h"

namespace Fdisk::DM {
namespace {
namespace CORVALEN_UNIT {

// The members of the first stripes as text, "D0 D1 P / D2 P D3 / ...", from the chunk index.
std::string Placement(ChunkIndex& index, LayoutType layout, uint32_t members, uint64_t stripes) {
    const uint32_t data = members - 1;
    std::vector<std::string> row(members);
    std::string text;
    for (uint64_t k = 0; k < stripes * data; ++k) {
        const ChunkResult at = index.Compute(layout, k, data, members);
        EXPECT_EQ(at.stripe, k / data);
        EXPECT_NE(at.dataIndex, at.parityIndex) << "chunk " << k;
        row[at.dataIndex] = "D" + std::to_string(k);
        row[at.parityIndex] = "P";
        if (k % data == data - 1) {
            for (uint32_t m = 0; m < members; ++m)
                text += (m == 0 ? (text.empty() ? "" : " / ") : " ") + row[m];
        }
    }
    return text;
}

TEST(ChunkIndex, ThreeMembersPlaceChunksAndParityByTheLayout) {
    ChunkIndex4 raid4;
    ChunkIndex5 raid5;
    struct Case {
        ChunkIndex* index;
        LayoutType layout;
        const char* placement;
    };
    const Case cases[] = {
        {&raid5, LayoutType::kLeftAsymmetric, "D0 D1 P / D2 P D3 / P D4 D5"},
        {&raid5, LayoutType::kLeftSymmetric, "D0 D1 P / D3 P D2 / P D4 D5"},
        {&raid5, LayoutType::kRightAsymmetric, "P D0 D1 / D2 P D3 / D4 D5 P"},
        {&raid5, LayoutType::kRightSymmetric, "P D0 D1 / D3 P D2 / D4 D5 P"},
        {&raid4, LayoutType::kLeftAsymmetric, "D0 D1 P / D2 D3 P / D4 D5 P"},
        {&raid4, LayoutType::kRightSymmetric, "D0 D1 P / D2 D3 P / D4 D5 P"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Placement(*c.index, c.layout, 3, 3), c.placement)
            << "layout " << static_cast<int>(c.layout);
    }
}

TEST(ChunkIndex, FiveMembersRotateParityOverEveryMember) {
    ChunkIndex5 raid5;
    EXPECT_EQ(Placement(raid5, LayoutType::kLeftSymmetric, 5, 5),
              "D0 D1 D2 D3 P / D5 D6 D7 P D4 / D10 D11 P D8 D9 / D15 P D12 D13 D14 / "
              "P D16 D17 D18 D19");
    EXPECT_EQ(Placement(raid5, LayoutType::kRightAsymmetric, 5, 3),
              "P D0 D1 D2 D3 / D4 P D5 D6 D7 / D8 D9 P D10 D11");
}

// Four members, 128-sector chunks, plex sector 1000: chunk 7 at offset 104, stripe 2.
TEST(ChunkIndex, FourMembersPlexSector1000) {
    ChunkIndex5 raid5;
    struct Case {
        LayoutType layout;
        uint32_t member;
        uint32_t parity;
    };
    const Case cases[] = {{LayoutType::kLeftAsymmetric, 2, 1},
                          {LayoutType::kLeftSymmetric, 3, 1},
                          {LayoutType::kRightAsymmetric, 1, 2},
                          {LayoutType::kRightSymmetric, 0, 2}};
    for (const Case& c : cases) {
        const ChunkResult at = raid5.Compute(c.layout, 1000 / 128, 3, 4);
        EXPECT_EQ(at.dataIndex, c.member) << static_cast<int>(c.layout);
        EXPECT_EQ(at.parityIndex, c.parity) << static_cast<int>(c.layout);
        EXPECT_EQ(at.stripe * 128 + 1000 % 128, 360u);
        // The index keeps its last result.
        EXPECT_EQ(raid5.dataIndex, c.member);
    }
}

TEST(ChunkIndex, OnlyRaid4PlacesParityForLayoutsAboveThree) {
    ChunkIndex4 raid4;
    ChunkIndex5 raid5;
    const auto unknown = static_cast<LayoutType>(4);
    EXPECT_TRUE(raid4.Defines(unknown));
    EXPECT_FALSE(raid5.Defines(unknown));
    EXPECT_TRUE(raid5.Defines(LayoutType::kRightSymmetric));
    // Chunk numbers far beyond 32 bits keep their stripe.
    const ChunkResult at = raid5.Compute(LayoutType::kLeftSymmetric, (1ull << 40) + 5, 3, 4);
    EXPECT_EQ(at.stripe, ((1ull << 40) + 5) / 3);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::DM
