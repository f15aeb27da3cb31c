// Tables written by sfdisk, and chains damaged with dd, against what sfdisk and partx make of
// them: the partitions a load finds, what a commit of the repairs leaves on the disk, and the
// same on a loop device with 4096-byte sectors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fdisk/ver2/mbr/disk_table.h"
#include "fdisk/ver2/mbr/testing/layout_checks.h"
#include "fdisk/ver2/mbr/testing/partition_tools.h"
#include "fdisk/ver2/testing/loop_device.h"
#include "fdisk/ver2/testing/model_fixture.h"
#include "fdisk/ver2/testing/open_image.h"
#include "fdisk/ver2/testing/oracle_tools.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace Fdisk::Mbr {
namespace {
namespace CORVALEN_UNIT {

using Testing::Partition;

constexpr uint64_t kImageBytes = 64 << 20;

std::unique_ptr<ImageFileDisk> Open(const std::string& path) {
    Error error;
    auto disk = Fdisk::Testing::OpenImage(path, error);
    EXPECT_NE(disk, nullptr) << path;
    return disk;
}

void RequireTools() {
    CORVALEN_REQUIRE_TOOL("sfdisk");
    CORVALEN_REQUIRE_TOOL("partx");
}

TEST(MbrImages, TablesWrittenBySfdiskLoad) {
    RequireTools();
    struct Case {
        const char* what;
        const char* script;
    };
    const Case cases[] = {
        {"four primaries",
         "start=2048, size=20480, type=7\\nstart=22528, size=20480, type=b\\n"
         "start=43008, size=20480, type=c\\nstart=63488, type=83\\n"},
        {"an extended partition with several logicals",
         "start=2048, size=8192, type=83\\nstart=10240, type=5\\n"
         "start=12288, size=8192, type=7\\nstart=22528, size=8192, type=b\\n"
         "start=32768, size=8192, type=c\\nstart=43008, size=8192, type=17\\n"
         "start=53248, type=83\\n"},
        {"an LBA extended partition between primaries",
         "start=2048, size=8192, type=c\\nstart=10240, size=40960, type=f\\n"
         "start=51200, type=17\\nstart=12288, size=4096, type=e\\nstart=18432, type=1c\\n"},
    };
    TestSupport::Sandbox dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string image = dir.MakeImage(std::string(c.what) + ".img", kImageBytes);
        Testing::Label(image, std::string("label: dos\\n") + c.script);
        auto disk = Open(image);
        ASSERT_NE(disk, nullptr);
        DiskTable table(*disk);
        ASSERT_TRUE(table.Load().IsEmpty());
        const std::vector<Entry> layout = table.GetLayout();
        EXPECT_EQ(Testing::CheckLayout(table, layout), "");
        const std::vector<Partition> ours = Testing::DataPartitions(layout);
        const std::vector<Partition> theirs = Testing::SfdiskPartitions(image);
        EXPECT_EQ(ours, theirs);
        // The holder, the partitions and one entry per table sector besides sector 0.
        EXPECT_EQ(table.GetEntries().size(), theirs.size() + Testing::SignedSectors(image).size());
        EXPECT_EQ(ours, Testing::PartxPartitions(image));
        // Hidden types read as the type they hide.
        for (const Entry& e : layout) {
            if (e.GetRaw().Type() == 0x17 || e.GetRaw().Type() == 0x1C) {
                EXPECT_EQ(e.GetHiddenMode(), HiddenMode::kByType);
                EXPECT_EQ(e.GetType(), e.GetRaw().Type() - 0x10u);
            }
        }
    }
}

// A table made for a blank disk writes nothing until a partition is put into it.
TEST(MbrImages, EmptyTableCommitsNothing) {
    RequireTools();
    TestSupport::Sandbox dir;
    const std::string image = dir.MakeImage("disk.img", kImageBytes);
    Testing::Label(image, "label: dos\\nstart=2048, type=83\\n");
    ASSERT_EQ(TestSupport::Shell("cp '" + image + "' '" + dir.File("before.img") + "'"), 0);
    auto disk = Open(image);
    ASSERT_NE(disk, nullptr);
    DiskTable table(*disk);
    table.InitEmpty();
    ASSERT_TRUE(table.Commit().IsEmpty());
    EXPECT_EQ(TestSupport::Shell("cmp '" + image + "' '" + dir.File("before.img") + "'"), 0);
}

// One 16-byte partition entry as dd writes it: type, start field and count (no CHS, status 0).
std::vector<uint8_t> EntryBytes(uint8_t type, uint32_t start, uint32_t count) {
    std::vector<uint8_t> bytes(16, 0);
    bytes[4] = type;
    for (int i = 0; i < 4; ++i) {
        bytes[8 + i] = static_cast<uint8_t>(start >> (8 * i));
        bytes[12 + i] = static_cast<uint8_t>(count >> (8 * i));
    }
    return bytes;
}

// Offsets of a table's slot in an image.
uint64_t SlotAt(uint64_t sector, int slot, uint32_t sectorSize = 512) {
    return sector * sectorSize + 0x1BE + 16 * slot;
}

// The chain that the damages start from: three logical partitions, each EBR close to its
// partition, so that nothing is to repair before the damage.
constexpr const char* kChain =
    "label: dos\\nstart=2048, size=16384, type=7\\nstart=20480, type=5\\n"
    "start=22528, size=4096, type=83\\nstart=45056, size=4096, type=b\\n"
    "start=55296, size=4096, type=c\\n";
constexpr uint64_t kEbr1 = 20480;
constexpr uint64_t kEbr2 = 43008;
constexpr uint64_t kEbr3 = 53248;

struct Damage {
    const char* what;
    // dd writes: byte offset and bytes.
    std::vector<std::pair<uint64_t, std::vector<uint8_t>>> writes;
    bool sfdiskComplainsBefore;
};

std::vector<Damage> Damages() {
    const std::vector<uint8_t> zeros(16, 0);
    std::vector<uint8_t> zeroSector(512, 0);
    return {
        {"a link back to an earlier EBR",
         {{SlotAt(kEbr3, 1), EntryBytes(0x05, kEbr2 - kEbr1, 2)}},
         true},
        {"an empty first EBR linking to a second", {{SlotAt(kEbr1, 0), zeros}}, false},
        {"an empty last EBR", {{SlotAt(kEbr3, 0), zeros}}, false},
        // The second EBR moved to 26624, a cylinder and more before its partition at 45056.
        {"a distant EBR",
         {{26624 * 512 + 0x1BE, EntryBytes(0x0B, 45056 - 26624, 4096)},
          {26624 * 512 + 0x1CE, EntryBytes(0x05, kEbr3 - kEbr1, 2048 + 4096)},
          {26624 * 512 + 510, {0x55, 0xAA}},
          {kEbr2 * 512, zeroSector},
          {SlotAt(kEbr1, 1), EntryBytes(0x05, 26624 - kEbr1, 45056 + 4096 - 26624)}},
         false},
    };
}

// Every table sector a commit wrote: the signature and a valid hidden-type block.
void ExpectWrittenTablesValid(const std::string& before, const std::string& after,
                              uint32_t sectorSize) {
    for (const uint64_t sector : Testing::DifferingSectors(before, after, sectorSize)) {
        SCOPED_TRACE("written sector " + std::to_string(sector));
        const std::vector<uint8_t> bytes =
            Fdisk::Testing::ReadFile(after, sector * sectorSize, kTableSectorSize);
        const TableSector table = TableSector::FromBytes(bytes.data());
        EXPECT_TRUE(table.table.HasSignature());
        EXPECT_TRUE(table.table.hidden.IsValid());
    }
}

TEST(MbrImages, DamagedChainsAreRepairedForEveryReader) {
    RequireTools();
    TestSupport::Sandbox dir;
    const std::string base = dir.MakeImage("base.img", kImageBytes);
    Testing::Label(base, kChain);
    ASSERT_EQ(Testing::SignedSectors(base), (std::vector<uint64_t>{0, kEbr1, kEbr2, kEbr3}));
    {
        auto disk = Open(base);
        ASSERT_NE(disk, nullptr);
        DiskTable table(*disk);
        ASSERT_TRUE(table.Load().IsEmpty());
        for (const Entry& e : table.GetEntries())
            ASSERT_FALSE(e.IsDirty()) << "the undamaged chain needs no repair";
    }
    for (const Damage& damage : Damages()) {
        SCOPED_TRACE(damage.what);
        const std::string image = dir.File("damaged.img");
        const std::string before = dir.File("before.img");
        ASSERT_EQ(TestSupport::Shell("cp --sparse=always '" + base + "' '" + image + "'"), 0);
        for (const auto& [offset, bytes] : damage.writes)
            Testing::Dd(image, offset, bytes);
        ASSERT_EQ(TestSupport::Shell("cp --sparse=always '" + image + "' '" + before + "'"), 0);
        EXPECT_EQ(Testing::SfdiskFindsNoProblem(image), !damage.sfdiskComplainsBefore);
        const std::vector<Partition> expected = Testing::PartxPartitions(image);
        {
            auto disk = Open(image);
            ASSERT_NE(disk, nullptr);
            DiskTable table(*disk);
            ASSERT_TRUE(table.Load().IsEmpty());
            EXPECT_EQ(Testing::DataPartitions(table.GetLayout()), expected);
            ASSERT_TRUE(table.Commit().IsEmpty());
        }
        EXPECT_TRUE(Testing::SfdiskFindsNoProblem(image)) << Testing::SfdiskVerify(image);
        EXPECT_EQ(Testing::SfdiskPartitions(image), expected);
        EXPECT_EQ(Testing::PartxPartitions(image), expected);
        // The boot code and the disk signature of sector 0 stay as they were.
        EXPECT_TRUE(Testing::SameBytes(image, before, 0, 0x1AA));
        EXPECT_TRUE(Testing::SameBytes(image, before, 0x1B8, 6));
        ExpectWrittenTablesValid(before, image, 512);
        EXPECT_FALSE(Testing::DifferingSectors(before, image).empty());
    }
}

// On a loop device with 4096-byte sectors: the partitions sfdisk wrote load, and a repair written
// through the device leaves a chain sfdisk accepts and the rest of sector 0 as it was.
TEST(MbrImages, LoopDeviceWithLargeSectors) {
    RequireTools();
    CORVALEN_REQUIRE_TOOL("losetup");
    TestSupport::Sandbox dir;
    const std::string image = dir.MakeImage("loop.img", kImageBytes);
    const Fdisk::Testing::LoopDevice loop(image);
    CORVALEN_REQUIRE_LOOP(loop);
    const std::string& device = loop.Name();
    Testing::Label(device,
                   "label: dos\\nstart=256, size=2048, type=7\\nstart=2560, type=5\\n"
                   "start=2816, size=1024, type=83\\nstart=4096, size=1024, type=c\\n"
                   "start=5376, size=1024, type=17\\n");
    // Something in sector 0 beyond its table, which no write of the table may touch.
    Testing::Dd(device, 512, std::vector<uint8_t>(3584, 0x5C));
    constexpr uint32_t kSize = 4096;
    const uint64_t firstEbr = 2560;
    {
        auto disk = Open(device);
        ASSERT_NE(disk, nullptr);
        ASSERT_EQ(disk->GetSectorSize(), kSize);
        DiskTable table(*disk);
        ASSERT_TRUE(table.Load().IsEmpty());
        const std::vector<Entry> layout = table.GetLayout();
        EXPECT_EQ(Testing::CheckLayout(table, layout), "");
        EXPECT_EQ(Testing::DataPartitions(layout), Testing::SfdiskPartitions(device));
        EXPECT_EQ(Testing::DataPartitions(layout), Testing::PartxPartitions(device, kSize));
    }
    // The first EBR emptied: the second becomes the extended partition, which changes the MBR.
    Testing::Dd(device, SlotAt(firstEbr, 0, kSize), std::vector<uint8_t>(16, 0));
    ASSERT_EQ(TestSupport::Shell("sync && cp --sparse=always '" + image + "' '" +
                                 dir.File("before.img") + "'"),
              0);
    const std::vector<Partition> expected = Testing::PartxPartitions(device, kSize);
    ASSERT_EQ(expected.size(), 3u);
    {
        auto disk = Open(device);
        ASSERT_NE(disk, nullptr);
        DiskTable table(*disk);
        ASSERT_TRUE(table.Load().IsEmpty());
        EXPECT_TRUE(table.Holder().IsDirty());
        ASSERT_TRUE(table.Commit().IsEmpty());
    }
    EXPECT_TRUE(Testing::SfdiskFindsNoProblem(device)) << Testing::SfdiskVerify(device);
    EXPECT_EQ(Testing::SfdiskPartitions(device), expected);
    EXPECT_EQ(Testing::PartxPartitions(device, kSize), expected);
    ASSERT_EQ(TestSupport::Shell("sync"), 0);
    const std::string before = dir.File("before.img");
    EXPECT_TRUE(Testing::SameBytes(image, before, 0, 0x1AA));
    EXPECT_TRUE(Testing::SameBytes(image, before, 0x1B8, 6));
    EXPECT_TRUE(Testing::SameBytes(image, before, 512, kSize - 512));
    ExpectWrittenTablesValid(before, image, kSize);
    EXPECT_EQ(Testing::DifferingSectors(before, image, kSize).front(), 0u);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::Mbr
