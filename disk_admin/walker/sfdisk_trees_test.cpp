// Layouts that sfdisk writes, read by the partition walker into holder trees: every data
// partition with its number, first sector, size, type and active flag as `sfdisk --json` and
// `partx --show` report it, on images and on a loop device with 4096-byte sectors.
#include "disk_admin/walker/partition_walker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "disk_admin/holder/partition_entry.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/holder/tree_iteration.h"
#include "disk_admin/testing/image_disk.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/testing/test_computer.h"
#include "disk_admin/walker/refresh_holders.h"
#include "fdisk/ver2/testing/loop_device.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using DaTesting::ImageDisk;
using DaTesting::OracleEntry;
using DaTesting::Run;
using DaTesting::TestComputer;

struct LayoutCase {
    std::string name;
    std::string script;  // the lines after "label: dos", with \n escapes
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

// The layouts of testing/guest/layouts.txt, which the guest's kernel read once.
std::vector<LayoutCase> Layouts() {
    std::istringstream lines(TestSupport::ReadFile(DA_GUEST_DIR "/layouts.txt"));
    std::vector<LayoutCase> layouts;
    for (std::string line; std::getline(lines, line);) {
        const size_t bar = line.find('|');
        if (line.empty() || line[0] == '#' || bar == std::string::npos)
            continue;
        layouts.push_back({line.substr(0, bar), line.substr(bar + 1)});
    }
    return layouts;
}

const std::vector<LayoutCase> kLayouts = Layouts();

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

// The partitions (number, start, size) as the guest's kernel listed them, extended partitions
// (2 sectors) left out.
TEST_P(SfdiskTrees, PartitionsEqualTheKernelsView) {
    CORVALEN_REQUIRE_TOOL("sfdisk");
    std::istringstream lines(TestSupport::ReadFile(DA_GUEST_DIR "/kernel_partitions.txt"));
    std::vector<OracleEntry> kernel;
    std::string name;
    OracleEntry e;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        if (line[0] != '#' && fields >> name >> e.number >> e.start >> e.size &&
            name == GetParam().name && !(e.number <= 4 && e.size == 2))
            kernel.push_back(e);
    }
    ASSERT_FALSE(kernel.empty()) << "run testing/guest/kernel_partitions.sh";
    TestSupport::Sandbox box;
    const std::string image = box.MakeImage("disk.img", kImageBytes);
    DaTesting::SfdiskLabel(image, GetParam().script);
    TestComputer computer;
    std::vector<OracleEntry> tree = ReadTree(computer, ImageDisk::OpenHost(image).release());
    for (OracleEntry& t : tree)
        t.type = 0, t.active = false;
    EXPECT_EQ(tree, kernel);
}

INSTANTIATE_TEST_SUITE_P(Layouts, SfdiskTrees, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return info.param.name; });

// Hidden types without a boot-entry record show their real type with hide code 1; the visible
// ones keep code 0.
TEST(SfdiskTrees, HiddenTypesShowTheirRealType) {
    CORVALEN_REQUIRE_TOOL("sfdisk");
    TestSupport::Sandbox box;
    const std::string image = box.MakeImage("disk.img", kImageBytes);
    const auto hidden = std::find_if(kLayouts.begin(), kLayouts.end(),
                                     [](const LayoutCase& c) { return c.name == "HiddenTypes"; });
    ASSERT_NE(hidden, kLayouts.end());
    DaTesting::SfdiskLabel(image, hidden->script);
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

}  // namespace CORVALEN_UNIT
}  // namespace
