// The sector of a file offset on an ext2 volume made by mke2fs, by path through a subfolder,
// against the blocks debugfs maps.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "file/driver_hold.h"
#include "file/filesys/ext2/ext2_driver.h"
#include "file/filesys/ext2/testing/ext2_image.h"
#include "products/oss/helpers/file_sector.h"
#include "products/oss/testing/fake_partition.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

TEST(FileSectorOnExt2, SectorOfEachBlockAsDebugfsMapsIt) {
    CORVALEN_REQUIRE_TOOL("mke2fs");
    CORVALEN_REQUIRE_TOOL("debugfs");
    Ext2Testing::Ext2Image image;
    // 1 KiB blocks: 300 blocks reach past the direct ones, so the mapping crosses the indirect
    // block that sits between the file's data blocks.
    image.box().MakeDir("tree/boot");
    image.box().WriteFile("tree/boot/vmlinuz", std::string(300 * 1024 - 77, 'k'));
    image.box().WriteFile("tree/boot/small", std::string(700, 's'));
    image.Format("mkfs.ext2", "-b 1024 -q", 4 << 20, true);
    auto device = image.OpenDevice();
    ASSERT_NE(device, nullptr);
    FileSystemDriver* opened =
        roziri_ext2::ext2Driver::TryOpen(device.get(), 0, device->GetLastSector() + 1, nullptr);
    ASSERT_NE(opened, nullptr);
    DriverHold hold(*opened);
    std::unique_ptr<rio_dir> root(opened->OpenRoot());
    ASSERT_NE(root, nullptr);

    const uint64_t start = 2048;  // the partition's place on its disk
    oss_testing::fake_partition partition({start, 8192, 1, 0, 0, 5});
    for (uint64_t block : {0u, 1u, 11u, 12u, 13u, 200u, 267u, 268u, 299u}) {
        // debugfs prints its banner, then the block number on the last line.
        std::string out = image.Debugfs("bmap /boot/vmlinuz " + std::to_string(block));
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        const uint64_t mapped = std::stoull(out.substr(out.find_last_of('\n') + 1));
        ASSERT_NE(mapped, 0u) << block;
        for (uint64_t within : {0u, 512u, 1023u}) {
            const uint64_t offset = block * 1024 + within;
            Common::Error error;
            uint64_t sector = 0;
            oss::file_offset_sector_in(error, partition, root.get(), u"boot/vmlinuz", offset,
                                       sector);
            ASSERT_EQ(error.GetCode(), 0u) << offset;
            EXPECT_EQ(sector, start + mapped * 2 + within / 512) << "offset " << offset;
        }
    }
    // A missing file is an open error.
    Common::Error error;
    uint64_t sector = 0;
    oss::file_offset_sector_in(error, partition, root.get(), u"boot/none", 0, sector);
    EXPECT_NE(error.GetCode(), 0u);
}

}  // namespace CORVALEN_UNIT
}  // namespace
