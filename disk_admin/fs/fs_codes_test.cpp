// The file-system code helpers: the codes of partition types (none while the codes are off), the
// creation types, label and serial sizes, and the first data sector of a FAT volume.
#include "disk_admin/fs/fs_codes.h"

#include <gtest/gtest.h>

#include "fdisk/ver2/partition_parameters.h"

namespace {
namespace CORVALEN_UNIT {

// Switches the codes on for a scope and off again at its end, also when a test returns early, so
// the global switch does not leak into other tests.
struct CodesOn {
    CodesOn() { set_da_fs_codes_enabled(true); }
    ~CodesOn() { set_da_fs_codes_enabled(false); }
};

TEST(FsCodes, CodesOfPartitionTypes) {
    // 0x1006 shows that the value is not cut to its low byte: 0x06 alone would give 9.
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0x01, 9},  {0x04, 9},  {0x06, 9}, {0x0E, 9}, {0x12, 9}, {0x07, 7}, {0x0B, 10},  {0x0C, 10},
        {0xBC, 10}, {0x82, 11}, {0x83, 5}, {0x05, 0}, {0x0F, 0}, {0xEE, 0}, {0x1006, 0},
    };
    // This loop must come before the guard is created, as it checks the same types with the switch
    // still off.
    for (const auto& [type, code] : cases)
        EXPECT_EQ(da_fs_from_partition_type(type), 0u) << type;  // codes off
    const CodesOn on;
    for (const auto& [type, code] : cases)
        EXPECT_EQ(da_fs_from_partition_type(type), code) << type;
    // Extended types suit code 0. Code 12 is past the last one and matches nothing, not even 0x83.
    EXPECT_TRUE(da_fs_matches_partition_type(0, 0x0F));
    EXPECT_TRUE(da_fs_matches_partition_type(3, 0x83));
    EXPECT_TRUE(da_fs_matches_partition_type(8, 0x07));
    EXPECT_TRUE(da_fs_matches_partition_type(10, 0x0C));
    EXPECT_FALSE(da_fs_matches_partition_type(9, 0x0C));
    EXPECT_FALSE(da_fs_matches_partition_type(12, 0x83));
}

TEST(FsCodes, CreationTypesAndSizes) {
    struct Case {
        uint32_t code;
        bool lba;
        uint64_t sectors;
        bool fat12;
        uint32_t type;
    };
    // The first row sets both flags to show that lba takes priority. 65535 and 65536 sit on either
    // side of the change from 0x04 to 0x06, and code 12 is the first one out of range.
    const Case cases[] = {
        {9, true, 100, true, 0x0E},     {9, false, 100, true, 0x01}, {9, false, 65535, false, 0x04},
        {9, false, 65536, false, 0x06}, {10, true, 0, false, 0x0C},  {10, false, 0, false, 0x0B},
        {0, false, 0, false, 0xBB},     {5, false, 0, false, 0x83},  {7, false, 0, false, 0x07},
        {11, false, 0, false, 0x82},    {12, false, 0, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(da_fs_partition_type(c.code, c.lba, c.sectors, c.fat12), c.type) << c.code;
    EXPECT_EQ(da_fs_label_size(6), 12u);
    EXPECT_EQ(da_fs_label_size(7), 64u);
    EXPECT_EQ(da_fs_serial_size(7), 8u);
    EXPECT_EQ(da_fs_serial_size(10), 4u);
    EXPECT_EQ(da_fs_serial_size(4), 16u);
    // Swap is a valid code without a serial, while 40 gives 0 because it is out of range.
    EXPECT_EQ(da_fs_serial_size(11), 0u);
    EXPECT_EQ(da_fs_serial_size(40), 0u);
    EXPECT_FALSE(da_fs_has_label(8));
    EXPECT_TRUE(da_fs_has_label(10));
    EXPECT_TRUE(da_is_ext_fs(4));
    EXPECT_FALSE(da_is_linux_fs(7));
}

TEST(FsCodes, FatFirstDataSector) {
    PartitionParameters params;
    params.ReservedSectors = 1;
    params.FATCount = 2;
    params.FATSize = 245;
    params.RootSize = 32;
    params.fsType = 9;
    // 1 reserved sector, two FATs of 245 and a root area of 32 add up to 523. Without the root
    // area the sum is 491.
    EXPECT_EQ(da_fat_first_data_sector(params), 523u);
    // FAT32 keeps its root in the data area.
    params.fsType = 10;
    EXPECT_EQ(da_fat_first_data_sector(params), 491u);
}

}  // namespace CORVALEN_UNIT
}  // namespace
