// The layer's type classes (where they differ from the disk model's) and its names of the types.
#include <gtest/gtest.h>

#include <cstring>

#include "disk_admin/types/partition_types.h"
#include "fdisk/ver2/mbr_type_classes.h"
#include "fdisk/ver2/mbr_type_names.h"

namespace {
namespace CORVALEN_UNIT {

TEST(PartitionTypes, ClassesWhereTheLayerDiffers) {
    struct Case {
        uint32_t type;
        bool extended;
        bool dynamicOrGpt;
        bool schemeMarker;
    };
    // 0x105 has the low byte of an extended type but must fall in no class, so a test that cut the
    // type to eight bits would fail on this row. 0x44, 0x54 and 0x55 mark a foreign scheme without
    // being protective entries, which keeps the last two columns apart.
    const Case cases[] = {
        {0x05, true, false, false},   {0x0F, true, false, false}, {0x85, false, false, false},
        {0x42, false, true, true},    {0xEE, false, true, true},  {0x44, false, false, true},
        {0x54, false, false, true},   {0x55, false, false, true}, {0x83, false, false, false},
        {0x105, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_extended_type(c.type), c.extended) << std::hex << c.type;
        EXPECT_EQ(is_dynamic_or_gpt_type(c.type), c.dynamicOrGpt) << std::hex << c.type;
        EXPECT_EQ(is_scheme_marker_type(c.type), c.schemeMarker) << std::hex << c.type;
    }
    // The model counts 0x85 as a container; the layer reads it as a partition of its own.
    EXPECT_TRUE(Fdisk::Mbr::IsExtendedType(0x85));
}

TEST(PartitionTypes, FileSystemClasses) {
    // Going through all 256 byte values catches a type wrongly let into a class as well as one
    // left out. 0x0E is the value that separates the two FAT16 tests: it is FAT16 and LBA, but not
    // CHS.
    for (uint32_t type = 0; type < 0x100; ++type) {
        const bool fat16 = type == 0x01 || type == 0x04 || type == 0x06 || type == 0x0E;
        const bool fat32 = type == 0x0B || type == 0x0C;
        EXPECT_EQ(is_fat16_type(type), fat16) << type;
        EXPECT_EQ(is_fat16_chs_type(type), fat16 && type != 0x0E) << type;
        EXPECT_EQ(is_fat32_type(type), fat32) << type;
        EXPECT_EQ(is_fat_type(type), fat16 || fat32) << type;
        EXPECT_EQ(is_fat_or_ntfs_type(type), fat16 || fat32 || type == 0x07) << type;
        EXPECT_EQ(is_lba_type(type), type == 0x0C || type == 0x0E || type == 0x0F) << type;
    }
    EXPECT_TRUE(same_fs_family(0x83, 0x83));
    EXPECT_TRUE(same_fs_family(0x06, 0x0E));
    EXPECT_TRUE(same_fs_family(0x0B, 0x0C));
    // Both are FAT types, yet of different families; being FAT is not enough.
    EXPECT_FALSE(same_fs_family(0x06, 0x0B));
    // Outside FAT only equal types match, so 0x07 and 0x17 stay apart.
    EXPECT_FALSE(same_fs_family(0x07, 0x17));
}

TEST(PartitionTypes, Names) {
    // A byte value can lack a name, so callers have to expect null even below 0x100.
    EXPECT_EQ(partition_type_name(0x15), nullptr);
    EXPECT_STREQ(partition_type_name(0xFF), "Xenix BBT");
    EXPECT_STREQ(partition_type_name(0x00), "Unused");
    EXPECT_STREQ(partition_type_name(0x04), "FAT16 (<32M)");
    EXPECT_STREQ(partition_type_name(0x85), "Linux extended");
    EXPECT_STREQ(partition_type_name(0xBB), "Quelmar hidden");
    EXPECT_STREQ(partition_type_name(0xFE), "SpeedStor (>1024), LanStep, PS/2 IML");
    // Cut to a byte this would be 0x00 and come back as "Unused"; null shows that the whole number
    // is looked up.
    EXPECT_EQ(partition_type_name(0x100), nullptr);
    // Every listed type has a name, and exactly those.
    size_t named = 0;
    for (uint32_t type = 0; type < 0x100; ++type) {
        if (partition_type_name(type) != nullptr) {
            ++named;
            EXPECT_GT(std::strlen(partition_type_name(type)), 0U) << type;
        }
    }
    // The count is held against the model's constant, so a name gained or lost on one side alone
    // fails here.
    EXPECT_EQ(named, Fdisk::kMbrTypeNameCount);
}

}  // namespace CORVALEN_UNIT
}  // namespace
