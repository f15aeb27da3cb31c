// The GPT table against sgdisk and partx: tables that sgdisk made load as sgdisk reports them,
// tables we wrote pass `sgdisk -v` and read back in sgdisk and partx as we made them, copies
// damaged with dd are replaced by the other one, and the same on a device of 4096-byte sectors.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fdisk/ver2/gpt/gpt_partitions.h"
#include "fdisk/ver2/gpt/testing/gpt_tools.h"
#include "fdisk/ver2/scheme_constants.h"
#include "fdisk/ver2/testing/loop_device.h"
#include "fdisk/ver2/testing/open_image.h"
#include "fdisk/ver2/testing/oracle_tools.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace Fdisk::Gpt {
namespace {
namespace CORVALEN_UNIT {

using Testing::PartitionsOf;

// 64 MiB is 131072 sectors of 512 bytes or 16384 sectors of 4096 bytes, so the alternate header
// sits in sector 131071 or 16383.
constexpr uint64_t kImageBytes = 64ull << 20;

// Three partitions with names, types and attribute bits of several kinds.
constexpr const char* kSgdiskLayout =
    "-n 1:2048:+1M -t 1:ef00 -c 1:'EFI system' -A 1:set:0 "
    "-n 2:0:+8M -t 2:0700 -c 2:'Basic data partition' -A 2:set:63 -A 2:set:60 "
    "-n 3:0:+4M -t 3:8300 -c 3:'a name of thirty-six characters long'";

class SgdiskImages : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("sgdisk");
        CORVALEN_REQUIRE_TOOL("partx");
    }
    // The option -o clears the table first and the options after it then add partitions, so an
    // empty argument string leaves an empty GPT behind a protective MBR. The string goes to the
    // shell as it is, which is why names with spaces carry their own quotes.
    std::string MakeImage(const std::string& name, const std::string& sgdisk) {
        const std::string path = dir.MakeImage(name, kImageBytes);
        (void)Testing::Run("sgdisk -o " + sgdisk + " '" + path + "'");
        return path;
    }
    std::unique_ptr<ImageFileDisk> Open(const std::string& path) {
        Error error;
        std::unique_ptr<ImageFileDisk> disk = Fdisk::Testing::OpenImage(path, error);
        EXPECT_TRUE(error.IsEmpty());
        return disk;
    }
    // Our table on a device that sgdisk gave a protective MBR: three partitions, one of them
    // required, one renamed.
    void WriteOurs(SimpleDisk& device) {
        // The helper returns void because the ASSERT macros need that. It drops whatever entries
        // the device had, through Create.
        GptPartitions table(device, 1, 0xFFFFFFFF);
        ASSERT_TRUE(table.Create().IsEmpty());
        // One MiB in sectors: 2048 at 512 bytes, 256 at 4096. Everything below is a multiple of
        // it, so the layout has the same byte offsets on both devices.
        const uint64_t unit = (1u << 20) / device.GetSectorSize();
        // With 512-byte sectors the entries cover 4096-6143, 8192-24575 and 24576-32767: one gap
        // of a unit after the first, none between the last two.
        const uint64_t first = 2 * unit;
        const Common::Guid efi = table.CreateEntry(first, unit, kEfiSystemType, u"EFI system");
        const Common::Guid data =
            table.CreateEntry(first + 2 * unit, 8 * unit, kBasicDataType, u"Basic data partition");
        (void)table.CreateEntry(first + 10 * unit, 4 * unit, kLdmDataType, u"LDM data");
        // Entries are changed by the unique GUID that CreateEntry returned, not by position.
        table.SetEntryRequired(efi, true);
        table.SetEntryName(data, u"Data");
        table.Write();
        // Taken from our table and not from constants, because the unique GUIDs are known only
        // once the entries exist.
        expected = PartitionsOf(table.GetLayout());
        ASSERT_EQ(expected.size(), 3u);
    }

    TestSupport::Sandbox dir;
    std::vector<Testing::Partition> expected;
};

TEST_F(SgdiskImages, TablesMadeBySgdiskLoadAsSgdiskReportsThem) {
    const std::string path = MakeImage("sgdisk.img", kSgdiskLayout);
    auto disk = Open(path);
    GptPartitions table(*disk, 1, 0xFFFFFFFF);
    ASSERT_TRUE(table.Load().IsEmpty());
    const std::vector<Testing::Partition> ours = PartitionsOf(table.GetLayout());
    EXPECT_EQ(ours, Testing::SgdiskPartitions(path));
    ASSERT_EQ(ours.size(), 3u);
    // Bits 63 and 60 set by the layout string: 0x8000000000000000 + 0x1000000000000000.
    EXPECT_EQ(ours[1].attributes, 0x9000000000000000ull);
    EXPECT_EQ(std::make_pair(table.GetFirstUsable(), table.GetLastUsable()),
              Testing::SgdiskUsableRange(path));
}

TEST_F(SgdiskImages, OurTablesPassSgdiskAndReadBackInSgdiskAndPartx) {
    const std::string path = MakeImage("ours.img", "");
    auto disk = Open(path);
    WriteOurs(*disk);
    EXPECT_TRUE(Testing::SgdiskFindsNoProblem(path));
    EXPECT_EQ(Testing::SgdiskPartitions(path), expected);
    // Being required is attribute bit 0, hence the value 1 for the first entry.
    EXPECT_EQ(expected[0].attributes, 1u);
    EXPECT_EQ(expected[1].name, "Data");
    EXPECT_EQ(Testing::PartxExtents(path), Testing::ExtentsOf(expected));
}

TEST_F(SgdiskImages, ACopyDamagedWithDdIsReplacedByTheOtherAtTheNextWrite) {
    struct Case {
        const char* what;
        std::string dd;  // the damage, with IMG for the image
    };
    // 67108864 / 512 - 1 = 131071, the sector of the alternate header.
    const uint64_t last = kImageBytes / 512 - 1;
    // The second case writes 0xFF at byte 1124, which is 100 bytes into the first 128-byte entry
    // of the array at sector 2. That is name space past the end of "EFI system", so a zero byte
    // changes and the array no longer fits the checksum, while the header itself stays intact.
    const Case cases[] = {
        {"primary header zeroed", "dd if=/dev/zero of=IMG bs=512 seek=1 count=1 conv=notrunc"},
        {"primary array checksum broken",
         "printf '\\377' | dd of=IMG bs=1 seek=" + std::to_string(2 * 512 + 100) +
             " count=1 conv=notrunc"},
        {"alternate header zeroed",
         "dd if=/dev/zero of=IMG bs=512 seek=" + std::to_string(last) + " count=1 conv=notrunc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = MakeImage("damaged.img", kSgdiskLayout);
        // Read before the damage, so that it can serve as the reference for both the load and the
        // rewrite.
        const std::vector<Testing::Partition> before = Testing::SgdiskPartitions(path);
        std::string damage = c.dd;
        // Each command must contain IMG, since replace throws when find returns npos. Only the
        // first occurrence is replaced.
        damage.replace(damage.find("IMG"), 3, "'" + path + "'");
        (void)Testing::Run(damage + " status=none");
        auto disk = Open(path);
        GptPartitions table(*disk, 1, 0xFFFFFFFF);
        ASSERT_TRUE(table.Load().IsEmpty());
        EXPECT_EQ(PartitionsOf(table.GetLayout()), before);
        Common::Guid unique{};
        // The text form from sgdisk has to become a binary GUID again, as SetEntryName finds the
        // entry by it.
        ASSERT_EQ(Common::guid_from_string(before[2].unique.c_str(), unique), 1);
        table.SetEntryName(unique, u"renamed");
        table.Write();
        // sgdisk checks the headers and arrays of both copies, so a clean report means that the
        // damaged one was written anew.
        EXPECT_TRUE(Testing::SgdiskFindsNoProblem(path));
        // Apart from the new name nothing may differ, GUIDs and attributes included.
        std::vector<Testing::Partition> after = before;
        after[2].name = "renamed";
        EXPECT_EQ(Testing::SgdiskPartitions(path), after);
    }
}

TEST_F(SgdiskImages, OnADeviceOf4096ByteSectors) {
    CORVALEN_REQUIRE_TOOL("losetup");
    const std::string path = dir.MakeImage("big-sectors.img", kImageBytes);
    // sgdisk must work on the loop device here, because on a plain image file it would assume
    // 512-byte sectors.
    Fdisk::Testing::LoopDevice loop(path);
    CORVALEN_REQUIRE_LOOP(loop);
    (void)Testing::Run("sgdisk -o " + std::string(kSgdiskLayout) + " " + loop.Name());
    auto disk = Open(loop.Name());
    ASSERT_EQ(disk->GetSectorSize(), 4096u);
    const uint64_t last = disk->GetLastSector();
    {
        // The inner scope ends this table before WriteOurs builds another one on the same disk.
        GptPartitions table(*disk, 1, 0xFFFFFFFF);
        ASSERT_TRUE(table.Load().IsEmpty());
        EXPECT_EQ(PartitionsOf(table.GetLayout()), Testing::SgdiskPartitions(loop.Name()));
    }
    WriteOurs(*disk);
    EXPECT_TRUE(Testing::SgdiskFindsNoProblem(loop.Name()));
    // Sector 0 is the MBR, 1 the header, and the 128 entries of 128 bytes fill four sectors, 2 to
    // 5. The end mirrors this with four array sectors and a header, so for 64 MiB the range is 6
    // to 16378.
    EXPECT_EQ(Testing::SgdiskUsableRange(loop.Name()), std::make_pair(uint64_t{6}, last - 5));
    EXPECT_EQ(Testing::SgdiskPartitions(loop.Name()), expected);
    EXPECT_EQ(Testing::PartxExtents(loop.Name(), 4096), Testing::ExtentsOf(expected));
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::Gpt
