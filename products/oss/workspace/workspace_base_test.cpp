#include "products/oss/workspace/workspace_base.h"

#include "products/oss/testing/fake_workspace.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
namespace CORVALEN_UNIT {

using oss_testing::computer_record;
using oss_testing::fake_computer;
using oss_testing::fake_partition;
using oss_testing::part_record;

const computer_record kComputer = {{
    {0x80, 0x11111111, {{63, 1000, 1, 'C', 'c'}, {2048, 4096, 2, 'D', 'E'}}},
    // A disk of more than 2 TiB: the second partition lies past sector 2^32, and the first
    // covers the sector with the same low 32 bits.
    {0x81, 0x22222222, {{2048, 2000000, 1, 'F', 0}, {(1ull << 32) + 4096, 10000, 5, 'G', 'g'}}},
    {0x82, 0x22222222, {}},
}};

TEST(WorkspaceBase, PartitionContainingUsesTheWholeSectorNumber) {
    fake_computer computer(kComputer);
    std::unique_ptr<oss::disk_info> disk = computer.disk_by_bios_number(0x81);
    ASSERT_NE(disk, nullptr);
    struct Case {
        uint64_t sector;
        int64_t start;  // -1 for none
    };
    for (const Case& c : std::vector<Case>{{(1ull << 32) + 4096, (1ll << 32) + 4096},
                                           {(1ull << 32) + 4096 + 9999, (1ll << 32) + 4096},
                                           {(1ull << 32) + 4096 + 10000, -1},
                                           {(1ull << 32) + 5000, (1ll << 32) + 4096},
                                           {5000, 2048},
                                           {2047, -1},
                                           {2048 + 2000000, -1}}) {
        std::unique_ptr<oss::partition_info> p = disk->partition_containing(c.sector);
        if (c.start < 0) {
            EXPECT_EQ(p, nullptr) << c.sector;
        } else {
            ASSERT_NE(p, nullptr) << c.sector;
            EXPECT_EQ(p->start(), static_cast<uint64_t>(c.start)) << c.sector;
        }
    }
}

TEST(WorkspaceBase, FindersWalkDisksAndPartitionsInOrder) {
    fake_computer computer(kComputer);
    auto byStart = computer.disk_by_bios_number(0x80)->partition_by_start(2048);
    ASSERT_NE(byStart, nullptr);
    EXPECT_EQ(byStart->number(0), 2u);
    EXPECT_EQ(computer.disk_by_bios_number(0x80)->partition_by_start(2049), nullptr);
    auto byNumber = computer.disk_by_bios_number(0x81)->partition_by_number(0, 5);
    ASSERT_NE(byNumber, nullptr);
    EXPECT_EQ(byNumber->start(), (1ull << 32) + 4096);
    EXPECT_EQ(computer.disk_by_bios_number(0x81)->partition_by_number(1, 5), nullptr);

    // Letters without regard to case; the held letter and a lettering's letter differ.
    auto e = computer.partition_by_letter('e');
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->start(), 2048u);
    auto g = computer.partition_by_scheme_letter('g', 1);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->number(0), 5u);
    EXPECT_EQ(computer.partition_by_scheme_letter('g', 0), nullptr);
    EXPECT_EQ(computer.partition_by_letter('D'), nullptr);

    // Two disks share a signature: the first in order answers; an unknown one gives null.
    auto shared = computer.disk_by_signature(0x22222222);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->bios_number(), 0x81u);
    EXPECT_EQ(computer.disk_by_signature(0x33333333), nullptr);
    EXPECT_EQ(computer.disk_by_bios_number(0x83), nullptr);
    // A disk without partitions finds nothing.
    EXPECT_EQ(computer.disk_by_bios_number(0x82)->partition_containing(0), nullptr);
}

TEST(WorkspaceBase, DataStartOfFatAndOtherFileSystems) {
    struct Case {
        part_record part;
        uint64_t dataStart;
    };
    const uint64_t s = 2048;
    for (const Case& c : std::vector<Case>{
             // FAT16: 1 reserved sector, 2 FATs of 200 sectors, 512 root entries (32 sectors).
             {{s, 100000, 1, 0, 0, oss::kFsFat16, 1, 2, 200, 512}, s + 1 + 400 + 32},
             {{s, 100000, 1, 0, 0, oss::kFsFat16, 1, 2, 200, 513}, s + 1 + 400 + 33},
             // FAT32 has no fixed root directory.
             {{s, 100000, 1, 0, 0, oss::kFsFat32, 32, 2, 1000, 512}, s + 32 + 2000},
             // NTFS and any other file system: the partition's start.
             {{s, 100000, 1, 0, 0, 7, 1, 2, 200, 512}, s},
             {{s, 100000, 1, 0, 0, 0, 0, 0, 0, 0}, s},
             // Values that would overflow 32 bits are added in 64.
             {{1ull << 40, 1, 1, 0, 0, oss::kFsFat32, 0xFFFF, 255, 0xFFFFFFFF, 0},
              (1ull << 40) + 0xFFFF + 255ull * 0xFFFFFFFFull}}) {
        fake_partition p(c.part);
        EXPECT_EQ(p.data_start(), c.dataStart) << c.part.fsType << " " << c.part.rootEntries;
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
