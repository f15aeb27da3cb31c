// The layer's disks are the older disks of the disk model: listed in "OldDiskList" as they are,
// each becomes a model disk under its serial id that reads and writes through the layer's IoOp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disk_admin/testing/image_disk.h"
#include "fdisk/ver2/named_vars.h"
#include "fdisk/ver2/old_fdisk/old_disk.h"
#include "fdisk/ver2/old_fdisk/old_keys.h"
#include "tests/support/sandbox.h"

namespace {
namespace CORVALEN_UNIT {

TEST(OldDiskList, TheModelTakesTheLayersDisks) {
    TestSupport::Sandbox box;
    TestSupport::ScopedRoot root(box.path());
    box.WriteFile("a.img", std::string(64 * 512, 'a'));
    box.WriteFile("b.img", std::string(4 * 4096, 'b'));
    auto a = DaTesting::ImageDisk::Open("/a.img");
    auto b = DaTesting::ImageDisk::Open("/b.img", 4096);
    ASSERT_TRUE(a && b);

    Fdisk::NamedVars::VarContainer vars;
    ASSERT_TRUE(vars.Set(Fdisk::Keys::OldDiskList, {a.get(), b.get()}).IsEmpty());
    const std::vector<Fdisk::Old::OlderDisk*> list = vars.Get(Fdisk::Keys::OldDiskList);
    ASSERT_EQ(list.size(), 2u);
    Fdisk::Old::Disk first(list[0]);
    Fdisk::Old::Disk second(list[1]);
    EXPECT_EQ(first.GetId(), a->serial_id());
    EXPECT_EQ(second.GetId(), b->serial_id());
    EXPECT_EQ(second.GetSimpleDisk()->GetSectorSize(), 4096u);
    EXPECT_EQ(second.GetSimpleDisk()->GetLastSector(), 3u);

    std::string sectors(2 * 512, '\0');
    ASSERT_TRUE(
        first.GetSimpleDisk()->IoOp(Fdisk::SimpleDisk::kRead, 5, sectors.data(), 2).IsEmpty());
    EXPECT_EQ(sectors, std::string(2 * 512, 'a'));
    EXPECT_EQ(a->sectors_read(), 2u);
}

}  // namespace CORVALEN_UNIT
}  // namespace
