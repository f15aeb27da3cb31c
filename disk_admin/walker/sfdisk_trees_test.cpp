// Layouts that sfdisk writes, read by the partition walker into holder trees: every data
// partition with its number, first sector, size, type and active flag as `sfdisk --json` and
// `partx --show` report it, on images and on a loop device with 4096-byte sectors.
#include "disk_admin/walker/partition_walker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "disk_admin/holder/partition_entry.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/testing/image_disk.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/testing/test_computer.h"
#include "disk_admin/walker/refresh_holders.h"
#include "disk_admin/walker/tree_iteration.h"
#include "fdisk/ver2/testing/loop_device.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"

namespace {

using DaTesting::ImageDisk;
using DaTesting::OracleEntry;
using DaTesting::Run;
using DaTesting::TestComputer;

struct LayoutCase {
    const char* name;
    const char* script;  // the lines after "label: dos"
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

const LayoutCase kLayouts[] = {
    {"FourPrimaries",
     "start=2048, size=8192, type=7\nstart=10240, size=8192, type=b, bootable\n"
     "start=18432, size=8192, type=c\nstart=26624, type=83\n"},
    {"ChsExtendedOneLogical",
     "start=2048, size=8192, type=83\nstart=10240, type=5\nstart=12288, size=8192, type=7\n"},
    {"ChsExtendedSixLogicals",
     "start=2048, size=4096, type=6, bootable\nstart=8192, size=90112, type=5\n"
     "start=10240, size=4096, type=83\nstart=16384, size=4096, type=7\n"
     "start=22528, size=4096, type=b\nstart=28672, size=4096, type=c\n"
     "start=34816, size=4096, type=e\nstart=40960, size=4096, type=6\n"},
    {"LbaExtendedThreeLogicals",
     "start=2048, size=4096, type=c\nstart=8192, type=f\nstart=10240, size=4096, type=83\n"
     "start=16384, size=4096, type=b\nstart=22528, size=4096, type=82\n"},
    {"HiddenTypes",
     "start=2048, size=4096, type=1b\nstart=6144, size=4096, type=17, bootable\n"
     "start=10240, type=f\nstart=12288, size=4096, type=16\nstart=18432, size=4096, type=1c\n"},
};

constexpr uint64_t kImageBytes = 64ull << 20;

// Reads the disk into its tree (and numbers its partitions) through a refresh of its computer.
std::vector<OracleEntry> ReadTree(TestComputer& computer, ImageDisk* disk) {
    computer.append_disk(disk);
    EXPECT_TRUE(refresh_holders(&computer, 0, nullptr).IsEmpty());
    return DaTesting::TreeEntries(*disk);
}

class SfdiskTrees : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(SfdiskTrees, PartitionsEqualSfdiskAndPartx) {
    CORVALEN_REQUIRE_TOOL("sfdisk");
    CORVALEN_REQUIRE_TOOL("partx");
    TestSupport::Sandbox box;
    const std::string image = box.MakeImage("disk.img", kImageBytes);
    DaTesting::SfdiskLabel(image, GetParam().script);
    const std::vector<OracleEntry> expected = DaTesting::SfdiskEntries(image);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(DaTesting::PartxEntries(image), expected);

    TestComputer computer;
    EXPECT_EQ(ReadTree(computer, ImageDisk::OpenHost(image).release()), expected);
    // Nothing in a sound layout is damaged, and reading wrote nothing.
    auto* disk = static_cast<ImageDisk*>(computer.first_disk());
    for_each_tree_holder(disk->current_root(), [](holder& h) {
        EXPECT_EQ(h.flags() & ~holder::kMatched, 0u) << h.start();
    });
    EXPECT_FALSE(disk->sector0_written());
}

INSTANTIATE_TEST_SUITE_P(Layouts, SfdiskTrees, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// Hidden types without a boot-entry record show their real type with hide code 1; the visible
// ones keep code 0.
TEST(SfdiskTrees, HiddenTypesShowTheirRealType) {
    CORVALEN_REQUIRE_TOOL("sfdisk");
    TestSupport::Sandbox box;
    const std::string image = box.MakeImage("disk.img", kImageBytes);
    DaTesting::SfdiskLabel(image, kLayouts[4].script);
    TestComputer computer;
    auto* disk = ImageDisk::OpenHost(image).release();
    (void)ReadTree(computer, disk);
    std::vector<std::pair<uint32_t, uint32_t>> seen;  // (type, hide code) in walk order
    for_each_tree_holder(disk->current_root(), [&](holder& h) {
        if (!h.is_table())
            seen.emplace_back(h.type(), h.hide_code());
    });
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {0x0B, 1}, {0x07, 1}, {0x06, 1}, {0x0C, 1}};
    EXPECT_EQ(seen, expected);
}

// On a loop device with 4096-byte sectors the tables are the first 512 bytes of their sectors
// and every number counts 4096-byte sectors.
TEST(SfdiskTrees, LoopDeviceWithLargeSectors) {
    CORVALEN_REQUIRE_TOOL("sfdisk");
    CORVALEN_REQUIRE_TOOL("partx");
    CORVALEN_REQUIRE_TOOL("losetup");
    TestSupport::Sandbox box;
    const std::string image = box.MakeImage("loop.img", kImageBytes);
    const Fdisk::Testing::LoopDevice loop(image);
    CORVALEN_REQUIRE_LOOP(loop);
    DaTesting::SfdiskLabel(loop.Name(),
          "start=256, size=2048, type=7, bootable\nstart=2560, type=5\n"
          "start=2816, size=1024, type=83\nstart=4096, size=1024, type=c\n"
          "start=5376, size=1024, type=17\n");
    const std::vector<OracleEntry> expected = DaTesting::SfdiskEntries(loop.Name());
    ASSERT_EQ(expected.size(), 4u);
    EXPECT_EQ(DaTesting::PartxEntries(loop.Name(), 4096), expected);

    TestComputer computer;
    auto* disk = ImageDisk::OpenHost(loop.Name()).release();
    ASSERT_NE(disk, nullptr);
    ASSERT_EQ(disk->GetSectorSize(), 4096u);
    EXPECT_EQ(ReadTree(computer, disk), expected);
}

}  // namespace
