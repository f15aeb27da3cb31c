// The sector of a file offset on FAT volumes made by mkfs.fat and filled by mcopy, against the
// clusters mshowfat lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file/filesys/fat/testing/fat_volume.h"
#include "products/oss/helpers/file_sector.h"
#include "products/oss/testing/fake_partition.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using FatTesting::Sh;

// Reads a little-endian number of up to four bytes, highest byte first: 00 02 gives 0x0200, or
// 512. The cast keeps bytes above 0x7f from being sign-extended.
uint32_t le(const std::string& s, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(s[at + i]);
    return v;
}

// The clusters of a file in order, from mshowfat's runs "<2-5><9-20>".
std::vector<uint32_t> clusters_of(const std::string& image, const std::string& name) {
    std::vector<uint32_t> clusters;
    const std::string out = Sh("MTOOLS_SKIP_CHECK=1 mshowfat -i '" + image + "' '::" + name + "'");
    // Each pass handles one run: <2-5> adds 2, 3, 4 and 5, and a run without a dash adds its
    // single cluster.
    for (size_t at = out.find('<'); at != std::string::npos; at = out.find('<', at + 1)) {
        const std::string run = out.substr(at + 1, out.find('>', at) - at - 1);
        const size_t dash = run.find('-');
        const uint32_t first = static_cast<uint32_t>(std::stoul(run.substr(0, dash)));
        const uint32_t last = dash == std::string::npos
                                  ? first
                                  : static_cast<uint32_t>(std::stoul(run.substr(dash + 1)));
        for (uint32_t c = first; c <= last; ++c)
            clusters.push_back(c);
    }
    return clusters;
}

class FileSectorOnFat : public ::testing::TestWithParam<const char*> {};

TEST_P(FileSectorOnFat, SectorOfEachClusterAsMshowfatLists) {
    CORVALEN_REQUIRE_TOOL("mkfs.fat");
    CORVALEN_REQUIRE_TOOL("mcopy");
    CORVALEN_REQUIRE_TOOL("mshowfat");
    const std::string options = GetParam();
    TestSupport::Sandbox box;
    // FAT32 needs at least 65525 clusters. With one sector per cluster, 40 MiB has 81920 sectors,
    // which leaves enough after the tables.
    const uint64_t bytes = options.find("32") != std::string::npos   ? 40 << 20
                           : options.find("16") != std::string::npos ? 16 << 20
                                                                     : 8 << 20;
    const std::string image = FatTesting::MakeFatImage(box, "v.img", bytes, options);
    const std::string boot = FatTesting::ReadBytes(image, 0, 512);
    // The layout is read from the boot sector itself, so the expected sectors do not depend on the
    // driver under test.
    const uint32_t perCluster = static_cast<uint8_t>(boot[13]);
    const uint32_t reserved = le(boot, 14, 2);
    const uint32_t fats = static_cast<uint8_t>(boot[16]);
    const uint32_t rootEntries = le(boot, 17, 2);
    // FAT32 leaves the 16-bit table size at 14 + 8 = 22 zero and keeps a 32-bit one at 36.
    const uint32_t perFat = le(boot, 22, 2) != 0 ? le(boot, 22, 2) : le(boot, 36, 4);
    // A root entry takes 32 bytes, so 16 fit in a sector: 512 entries take 32 sectors, and the 0
    // entries of FAT32 take none.
    const uint64_t dataArea = reserved + uint64_t{fats} * perFat + (rootEntries + 15) / 16;

    // A file in the gap that deleting another left, and past it: fragmented.
    box.WriteFile("a.bin", std::string(3 * 512 * perCluster, 'a'));
    // This file leaves a gap of two clusters between a.bin and c.bin. The eight clusters of d.bin
    // cannot fit there, so when the gap is used the break falls between its second and third
    // cluster.
    box.WriteFile("b.bin", std::string(2 * 512 * perCluster, 'b'));
    box.WriteFile("c.bin", std::string(512 * perCluster, 'c'));
    // The 100 missing bytes leave the last cluster partly filled, yet it still counts as the
    // eighth.
    box.WriteFile("d.bin", std::string(8 * 512 * perCluster - 100, 'd'));
    Sh("cd '" + box.path() +
       "' && MTOOLS_SKIP_CHECK=1 mcopy -i v.img a.bin b.bin c.bin :: && "
       "MTOOLS_SKIP_CHECK=1 mdel -i v.img ::b.bin && MTOOLS_SKIP_CHECK=1 mcopy -i v.img d.bin ::");
    const std::vector<uint32_t> clusters = clusters_of(image, "d.bin");
    ASSERT_EQ(clusters.size(), 8u);
    // mcopy fills the gap on FAT12/16; on FAT32 it allocates from the free-cluster hint on.
    if (options.find("32") == std::string::npos) {
        ASSERT_NE(clusters[1] + 1, clusters[2]) << "d.bin is not fragmented";
    }

    FatTesting::FatMount mount(box, "v.img");
    ASSERT_TRUE(mount.mounted());
    std::unique_ptr<rio_dir> root = mount.Root();
    const uint64_t start = 63;  // the partition's place on its disk
    // The FAT12 volume is passed as kFsFat16 too, so it takes the same data area branch when the
    // driver sets the flag.
    oss_testing::fake_partition partition(
        {start, bytes / 512, 1, 0, 0,
         options.find("32") != std::string::npos ? oss::kFsFat32 : oss::kFsFat16, reserved, fats,
         perFat, rootEntries});
    for (size_t i = 0; i < clusters.size(); ++i) {
        // Checks the first byte of the first and of the last sector in each cluster; with one
        // sector per cluster the two are the same.
        for (uint64_t within : {uint64_t{0}, uint64_t{512} * (perCluster - 1)}) {
            const uint64_t offset = i * 512 * perCluster + within;
            Common::Error error;
            uint64_t sector = 0;
            oss::file_offset_sector_in(error, partition, root.get(), u"d.bin", offset, sector);
            ASSERT_EQ(error.GetCode(), 0u) << offset;
            // Data clusters are numbered from 2: with 4 sectors per cluster, cluster 5 begins (5 -
            // 2) * 4 = 12 sectors into the data area.
            EXPECT_EQ(sector,
                      start + dataArea + uint64_t{clusters[i] - 2} * perCluster + within / 512)
                << "offset " << offset;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Oracle, FileSectorOnFat,
                         ::testing::Values("-F 12", "-F 16", "-F 32 -s 1"));

}  // namespace CORVALEN_UNIT
}  // namespace
