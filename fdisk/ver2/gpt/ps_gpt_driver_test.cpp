// The GPT driver under the portion manager, over images that sgdisk, sfdisk and dd made: the
// protective partition replaced by the GPT's partitions and free spaces, edits through the
// manager checked with sgdisk and partx, Deploy and Remove with their protective MBRs, the moved
// location's view, the stored context, 4096-byte sectors and a disk beyond 2^32 sectors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/util/little_endian.h"
#include "fdisk/ver2/dm/testing/failing_disk.h"
#include "fdisk/ver2/gpt/driver_keys.h"
#include "fdisk/ver2/gpt/location_visitors.h"
#include "fdisk/ver2/gpt/log.h"
#include "fdisk/ver2/gpt/testing/gpt_model.h"
#include "fdisk/ver2/keys.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/mbr/driver_keys.h"
#include "fdisk/ver2/mbr/table_sector.h"
#include "fdisk/ver2/scheme_constants.h"
#include "fdisk/ver2/testing/loop_device.h"
#include "fdisk/ver2/testing/model_fixture.h"
#include "fdisk/ver2/testing/open_image.h"
#include "fdisk/ver2/testing/trace_log.h"
#include "tests/support/shell.h"

namespace Fdisk::Gpt {
namespace {
namespace CORVALEN_UNIT {

using Fdisk::Testing::ReadFile;
using Fdisk::Testing::WriteAt;

constexpr const char* kLayout =
    "-n 1:2048:+1M -t 1:ef00 -c 1:'EFI system' -A 1:set:0 "
    "-n 2:0:+8M -t 2:0700 -c 2:'Basic data partition' "
    "-n 3:0:+4M -t 3:8300 -c 3:root";

class GptDriverTest : public Testing::GptModelTest {
public:
    void SetUp() override {
        Testing::GptModelTest::SetUp();
        CORVALEN_REQUIRE_TOOL("sgdisk");
        CORVALEN_REQUIRE_TOOL("sfdisk");
        CORVALEN_REQUIRE_TOOL("partx");
    }
    // A disk over the image whose transfers the returned device can make fail; refreshed.
    uint32_t AddFailingDisk(const std::string& path, DM::Testing::FailingDisk*& failing) {
        Error error;
        keep.push_back(Fdisk::Testing::OpenImage(path, error));
        if (!error.IsEmpty())
            return 0;
        auto device = std::make_unique<DM::Testing::FailingDisk>(keep.back().get());
        failing = device.get();
        const uint32_t disk =
            TheComputer().AddDisk(std::make_unique<Fdisk::Testing::TestDisk>(std::move(device)));
        images[disk] = path;
        Refresh();
        return disk;
    }
    // sgdisk's partitions without the names and attributes our layers do not carry.
    static std::vector<Testing::Partition> Placed(std::vector<Testing::Partition> partitions) {
        for (Testing::Partition& p : partitions) {
            p.name.clear();
            p.attributes = 0;
        }
        return partitions;
    }
    // Sector 0 with a table of (first, count, type) entries and the signature.
    static std::vector<uint8_t> Mbr(const std::vector<std::array<uint64_t, 3>>& entries) {
        std::vector<uint8_t> sector(512, 0);
        for (size_t i = 0; i < entries.size(); ++i) {
            uint8_t* e = sector.data() + 0x1BE + 16 * i;
            e[4] = static_cast<uint8_t>(entries[i][2]);
            little_endian::PutLe32(e + 8, static_cast<uint32_t>(entries[i][0]));
            little_endian::PutLe32(e + 12, static_cast<uint32_t>(entries[i][1]));
        }
        sector[510] = 0x55;
        sector[511] = 0xAA;
        return sector;
    }
    // Checks that sfdisk sees one protective partition from sector 1 and that sector 0 holds it
    // alone; returns the count its entry records (sfdisk reports the protective partition as
    // reaching the disk's end whatever the entry says).
    uint64_t ProtectiveCount(uint32_t disk) {
        const auto protective = Testing::ProtectivePartitions(images.at(disk));
        EXPECT_EQ(protective.size(), 1u);
        if (protective.size() != 1)
            return 0;
        EXPECT_EQ(protective[0][0], 1u);
        EXPECT_EQ(protective[0][2], 0xEEu);
        const Mbr::TableSector sector0 =
            Mbr::TableSector::FromBytes(ReadFile(images.at(disk), 0, 512).data());
        EXPECT_EQ(sector0.table.entries[0].Type(), 0xEE);
        EXPECT_EQ(sector0.table.entries[0].Start(), 1u);
        for (uint32_t slot = 1; slot < Mbr::kSlotCount; ++slot)
            EXPECT_TRUE(sector0.table.entries[slot].IsFree());
        return sector0.table.entries[0].Count();
    }
    // Devices under the computer's disks; they outlive the computer, which goes in TearDown.
    std::vector<std::unique_ptr<ImageFileDisk>> keep;

    std::string SfdiskJson(uint32_t disk) {
        std::string out;
        (void)TestSupport::Shell("sfdisk --json '" + images.at(disk) + "' 2>&1", &out);
        return out;
    }
    bool IsZero(uint32_t disk, uint64_t sector, uint32_t sectorSize = 512) {
        const std::vector<uint8_t> bytes =
            ReadFile(images.at(disk), sector * sectorSize, sectorSize);
        return bytes.size() == sectorSize &&
               std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
    }
    // Every MBR portion of the head layer on a disk, as (first, type).
    std::vector<std::pair<uint64_t, uint32_t>> MbrPortions(const PortionMap& layer, uint32_t disk) {
        std::vector<std::pair<uint64_t, uint32_t>> found;
        for (const auto& [id, portion] : layer) {
            const auto* mbr = dynamic_cast<const MbrLocation*>(&portion.GetLocation());
            if (mbr != nullptr && mbr->GetDiskId() == disk)
                found.emplace_back(mbr->GetStart(), mbr->GetType());
        }
        return found;
    }
};

TEST_F(GptDriverTest, TheProtectivePartitionBecomesTheGptPartitionsAndFreeSpaces) {
    const uint32_t disk = AddSgdiskDisk("sgdisk.img", kLayout);
    // Two protective entries on one disk, and a protective entry without a GPT behind it.
    const uint32_t two = AddSgdiskDisk("two.img", kLayout);
    WriteAt(images.at(two), 0, Mbr({{1, 2047, 0xEE}, {2048, kSectors - 2048, 0xEE}}));
    const uint32_t bare = AddImageDisk("bare.img", kSectors);
    WriteAt(images.at(bare), 0, Mbr({{1, kSectors - 1, 0xEE}}));
    Fdisk::Testing::TraceLog log(kLogLevel);
    Refresh();

    const std::vector<Testing::Partition> sgdisk =
        Placed(Testing::SgdiskPartitions(images.at(disk)));
    EXPECT_EQ(HeadPartitions(disk), sgdisk);
    EXPECT_EQ(HeadPartitions(two), Placed(Testing::SgdiskPartitions(images.at(two))));
    EXPECT_TRUE(MbrPortions(Manager().GetHeadLayer(), disk).empty());
    EXPECT_TRUE(MbrPortions(Manager().GetHeadLayer(), two).empty());
    // Free spaces fill the usable range between the partitions.
    const auto [firstUsable, lastUsable] = Testing::SgdiskUsableRange(images.at(disk));
    const std::vector<std::pair<uint64_t, uint64_t>> free = {
        {firstUsable, 2048 - firstUsable}, {sgdisk[2].last + 1, lastUsable - sgdisk[2].last}};
    EXPECT_EQ(DriverFreeSpaces(disk), free);
    // No GPT: the protective partition stays, and the disk has no table.
    EXPECT_EQ(MbrPortions(Manager().GetHeadLayer(), bare),
              (std::vector<std::pair<uint64_t, uint32_t>>{{1, 0xEE}}));
    EXPECT_EQ(GptDriver().GetTables().count(bare), 0u);
    EXPECT_EQ(GptDriver().GetTables().count(two), 1u);
    const std::vector<std::u16string> lines = log.Texts(kLogCategory);
    const std::u16string id = [&] {
        const std::string text = std::to_string(GptDriver().GetId());
        return std::u16string(text.begin(), text.end());
    }();
    const auto enter = std::find(lines.begin(), lines.end(),
                                 u"Enter to process disks in Gpt Driver (id = " + id + u")");
    ASSERT_NE(enter, lines.end());
    EXPECT_NE(
        std::find(enter, lines.end(), u"Exit from process disks in Gpt Driver (id = " + id + u")"),
        lines.end());
}

// Hybrid MBRs as `sgdisk -h` makes them: beside the protective entry (first or last in the
// table) MBR entries mirror some GPT partitions, and the MBR's free space runs over the GPT
// partitions it does not mirror. The disk shows as its GPT alone, as sgdisk and partx read it,
// and the hybrid MBR stays on disk byte for byte through loads, commits and edits.
TEST_F(GptDriverTest, AHybridMbrShowsAsItsGptAloneAndStaysHybrid) {
    struct Case {
        const char* what;
        const char* hybrid;  // the partitions `sgdisk -h` mirrors
        uint32_t entries;    // the MBR entries it leaves, the protective one included
    };
    const Case cases[] = {
        {"two mirrored, protective entry first", "1:2", 3},
        {"two mirrored, protective entry last", "1:3:EE", 3},
        {"the last one mirrored, MBR free space over the first two", "3", 2},
    };
    std::vector<uint32_t> disks;
    std::vector<std::vector<uint8_t>> sector0;
    for (const Case& c : cases) {
        disks.push_back(AddSgdiskDisk("hybrid" + std::to_string(disks.size()) + ".img", kLayout));
        (void)Testing::Run(std::string("sgdisk -h ") + c.hybrid + " '" + images.at(disks.back()) +
                           "'");
        sector0.push_back(ReadFile(images.at(disks.back()), 0, 512));
        const Mbr::TableSector table = Mbr::TableSector::FromBytes(sector0.back().data());
        uint32_t used = 0;
        for (const auto& entry : table.table.entries)
            used += entry.IsFree() ? 0 : 1;
        ASSERT_EQ(used, c.entries) << c.what;
    }
    Refresh();
    // The hybrid entries are there for the MBR driver, and only for it.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto mbr = MbrPortions(Driver().GetPortions(), disks[i]);
        EXPECT_EQ(
            std::count_if(mbr.begin(), mbr.end(), [](const auto& p) { return p.second != 0; }),
            cases[i].entries)
            << cases[i].what;
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const std::string& path = images.at(disks[i]);
        const std::vector<Testing::Partition> sgdisk = Testing::SgdiskPartitions(path);
        ASSERT_EQ(sgdisk.size(), 3u);
        // partx reads the same disk as GPT only.
        EXPECT_EQ(Testing::PartxExtents(path), Testing::ExtentsOf(sgdisk));
        EXPECT_EQ(HeadPartitions(disks[i]), Placed(sgdisk));
        EXPECT_TRUE(MbrPortions(Manager().GetHeadLayer(), disks[i]).empty());
        // The free spaces are the gaps of the usable range between the GPT partitions.
        const auto [firstUsable, lastUsable] = Testing::SgdiskUsableRange(path);
        std::vector<std::pair<uint64_t, uint64_t>> gaps;
        uint64_t cursor = firstUsable;
        for (const Testing::Partition& p : sgdisk) {
            if (p.first > cursor)
                gaps.emplace_back(cursor, p.first - cursor);
            cursor = p.last + 1;
        }
        if (lastUsable > cursor)
            gaps.emplace_back(cursor, lastUsable - cursor + 1);
        EXPECT_EQ(DriverFreeSpaces(disks[i]), gaps);
        size_t headFree = 0;
        for (const auto& [id, portion] : Manager().GetHeadLayer()) {
            const auto* gpt = dynamic_cast<const GptLocation*>(&portion.GetLocation());
            if (portion.IsEmpty() && gpt != nullptr && gpt->GetDiskId() == disks[i])
                ++headFree;
        }
        EXPECT_EQ(headFree, gaps.size());
    }
    // A commit of what was loaded, by either driver, writes nothing.
    std::vector<std::vector<uint8_t>> loaded;
    for (const uint32_t disk : disks)
        loaded.push_back(ReadFile(images.at(disk)));
    ASSERT_TRUE(GptDriver().Commit().IsEmpty());
    ASSERT_TRUE(Driver().Commit().IsEmpty());
    for (size_t i = 0; i < disks.size(); ++i)
        EXPECT_EQ(ReadFile(images.at(disks[i])), loaded[i]) << cases[i].what;
    // Edits of the GPT, each on a fresh picture, leave the hybrid MBR as it was.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const std::string& path = images.at(disks[i]);
        const std::vector<Testing::Partition> before = Testing::SgdiskPartitions(path);
        NamedVars::VarContainer rename = On(GptPortionAt(disks[i], before[2].first));
        ASSERT_TRUE(rename.Set(Keys::FriendlyName, UString(u"renamed")).IsEmpty());
        ASSERT_TRUE(Manager().ChangePortion(rename).IsEmpty());
        Refresh();
        const CreateResult created = Manager().CreatePortion(
            NewGptPartition(disks[i], before[2].last + 1, 2048, kBasicDataType));
        ASSERT_TRUE(created.error.IsEmpty()) << std::hex << created.error.GetCode();
        EXPECT_EQ(ReadFile(path, 0, 512), sector0[i]);
        EXPECT_TRUE(Testing::SgdiskFindsNoProblem(path)) << Testing::SgdiskVerify(path);
        const std::vector<Testing::Partition> after = Testing::SgdiskPartitions(path);
        ASSERT_EQ(after.size(), 4u);
        EXPECT_EQ(after[2].name, "renamed");
        EXPECT_EQ(after[3].first, before[2].last + 1);
        EXPECT_EQ(Testing::PartxExtents(path), Testing::ExtentsOf(after));
        Refresh();
    }
    // Read again, each disk still shows its GPT alone.
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(HeadPartitions(disks[i]), Placed(Testing::SgdiskPartitions(images.at(disks[i]))))
            << cases[i].what;
        EXPECT_TRUE(MbrPortions(Manager().GetHeadLayer(), disks[i]).empty()) << cases[i].what;
    }
}

// A table read from its backup copy is sound, and the disk can be changed, but the user is told
// that the primary copy is damaged, as sgdisk warns; the next write mends it and the warning
// goes. A healthy disk, or one whose backup alone is damaged, carries no warning.
TEST_F(GptDriverTest, APrimaryCopyDamagedIsAWarningOnTheDisk) {
    struct Case {
        const char* what;
        std::string dd;  // the damage, with IMG for the image; empty for none
        bool warned;
        // The check the primary copy failed, as the warning's cause says it.
        const char* reason = "";
    };
    const Case cases[] = {
        {"healthy", "", false},
        {"primary header zeroed", "dd if=/dev/zero of=IMG bs=512 seek=1 count=1 conv=notrunc", true,
         "no GPT header signature"},
        {"primary header checksum broken",
         "printf '\\377' | dd of=IMG bs=1 seek=" + std::to_string(512 + 16) +
             " count=1 conv=notrunc",
         true, "GPT header checksum wrong"},
        {"primary array checksum broken",
         "printf '\\377' | dd of=IMG bs=1 seek=" + std::to_string(2 * 512 + 100) +
             " count=1 conv=notrunc",
         true, "GPT partition array checksum wrong"},
        {"backup header zeroed",
         "dd if=/dev/zero of=IMG bs=512 seek=" + std::to_string(kSectors - 1) +
             " count=1 conv=notrunc",
         false},
    };
    std::vector<uint32_t> disks;
    std::vector<std::vector<Testing::Partition>> expected;
    for (const Case& c : cases) {
        disks.push_back(AddSgdiskDisk("damaged" + std::to_string(disks.size()) + ".img", kLayout));
        expected.push_back(Placed(Testing::SgdiskPartitions(images.at(disks.back()))));
        if (c.dd.empty())
            continue;
        std::string damage = c.dd;
        damage.replace(damage.find("IMG"), 3, "'" + images.at(disks.back()) + "'");
        (void)Testing::Run(damage + " status=none");
    }
    // A hybrid MBR whose protective entry ends long before the backup header.
    disks.push_back(AddSgdiskDisk("hybrid.img", kLayout));
    (void)Testing::Run("sgdisk -h 1:2 '" + images.at(disks.back()) + "'");
    expected.push_back(Placed(Testing::SgdiskPartitions(images.at(disks.back()))));
    (void)Testing::Run("dd if=/dev/zero of='" + images.at(disks.back()) +
                       "' bs=512 seek=1 count=1 conv=notrunc status=none");
    const std::vector<uint8_t> hybridSector0 = ReadFile(images.at(disks.back()), 0, 512);
    Refresh();
    const std::map<uint32_t, Fdisk::Error>& warnings = Manager().GetDiskWarnings();
    EXPECT_TRUE(Manager().GetDiskErrors().empty());
    for (size_t i = 0; i <= std::size(cases); ++i) {
        const char* what = i < std::size(cases) ? cases[i].what : "hybrid, primary header zeroed";
        const bool warned = i < std::size(cases) ? cases[i].warned : true;
        SCOPED_TRACE(what);
        const uint32_t disk = disks[i];
        EXPECT_EQ(HeadPartitions(disk), expected[i]);
        ASSERT_EQ(warnings.count(disk), warned ? 1u : 0u);
        if (warned) {
            EXPECT_EQ(warnings.at(disk).GetCode(), Codes::kPrimaryDamaged);
            const std::string reason =
                i < std::size(cases) ? cases[i].reason : "no GPT header signature";
            const UString cause = warnings.at(disk).GetCause().GetMessage();
            EXPECT_EQ(cause, UString(reason.begin(), reason.end()));
            EXPECT_EQ(GptDriver().GetDiskWarnings().count(disk), 1u);
        }
    }
    // The warned disks take changes; the write puts a sound primary copy back.
    for (size_t i = 0; i < disks.size(); ++i) {
        const std::string& path = images.at(disks[i]);
        NamedVars::VarContainer rename = On(GptPortionAt(disks[i], expected[i][2].first));
        ASSERT_TRUE(rename.Set(Keys::FriendlyName, UString(u"mended")).IsEmpty());
        ASSERT_TRUE(Manager().ChangePortion(rename).IsEmpty());
        EXPECT_TRUE(Testing::SgdiskFindsNoProblem(path)) << Testing::SgdiskVerify(path);
        EXPECT_EQ(Testing::SgdiskPartitions(path)[2].name, "mended");
    }
    EXPECT_EQ(ReadFile(images.at(disks.back()), 0, 512), hybridSector0);
    Refresh();
    EXPECT_TRUE(Manager().GetDiskWarnings().empty());
}

TEST_F(GptDriverTest, EditsThroughTheManagerReadBackInSgdiskAndPartx) {
    const uint32_t disk = AddSgdiskDisk("edits.img", kLayout);
    Refresh();
    const std::vector<Testing::Partition> before = Testing::SgdiskPartitions(images.at(disk));
    const uint64_t end = before[2].last;

    // A new partition without a name is called "Basic data partition".
    const CreateResult created =
        Manager().CreatePortion(NewGptPartition(disk, end + 1, 2048, kLdmDataType));
    ASSERT_TRUE(created.error.IsEmpty()) << created.error.GetCode();
    // A rename only: the place stays.
    NamedVars::VarContainer rename = On(GptPortionAt(disk, before[1].first));
    ASSERT_TRUE(rename.Set(Keys::FriendlyName, UString(u"Data")).IsEmpty());
    ASSERT_TRUE(GptDriver().ChangePortion(rename).IsEmpty());
    // Moved, retyped and made required in one change.
    NamedVars::VarContainer change = On(GptPortionAt(disk, before[2].first));
    ASSERT_TRUE(change.Set(Mbr::Keys::Start, 40000ull).IsEmpty());
    ASSERT_TRUE(change.Set(Mbr::Keys::Size, 4096ull).IsEmpty());
    ASSERT_TRUE(change.Set(Keys::PartitionType, kBasicDataType).IsEmpty());
    ASSERT_TRUE(change.Set(Keys::FlagPartitionAsHardwarePart, true).IsEmpty());
    const Error changed = GptDriver().ChangePortion(change);
    ASSERT_TRUE(changed.IsEmpty()) << std::hex << changed.GetCode();
    // The required flag of the EFI partition cleared.
    NamedVars::VarContainer clear = On(GptPortionAt(disk, 2048));
    ASSERT_TRUE(clear.Set(Keys::FlagPartitionAsHardwarePart, false).IsEmpty());
    ASSERT_TRUE(GptDriver().ChangePortion(clear).IsEmpty());
    ASSERT_TRUE(GptDriver().Commit().IsEmpty());

    EXPECT_TRUE(Testing::SgdiskFindsNoProblem(images.at(disk)));
    const std::vector<Testing::Partition> after = Testing::SgdiskPartitions(images.at(disk));
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[0].attributes, 0u);
    EXPECT_EQ(after[1].name, "Data");
    EXPECT_EQ(after[1].first, before[1].first);
    EXPECT_EQ(after[1].last, before[1].last);
    EXPECT_EQ(after[2].name, "Basic data partition");
    EXPECT_EQ(after[2].type, "AF9B60A0-1431-4F62-BC68-3311714A69AD");
    EXPECT_EQ(after[2].first, end + 1);
    EXPECT_EQ(after[3].first, 40000u);
    EXPECT_EQ(after[3].last, 40000u + 4095);
    EXPECT_EQ(after[3].type, "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7");
    EXPECT_EQ(after[3].attributes, 1u);
    EXPECT_EQ(after[3].name, "root");
    EXPECT_EQ(Testing::PartxExtents(images.at(disk)), Testing::ExtentsOf(after));
    KeepForGuest(disk, "gpt1", "created, renamed, moved, retyped and flagged", after);
    // The driver's layer already shows what the disk holds.
    EXPECT_EQ(DriverPartitions(disk), Placed(after));

    // A deleted partition leaves one merged free space; the next refresh agrees.
    Refresh();
    ASSERT_TRUE(Manager().DeletePortion(On(GptPortionAt(disk, end + 1))).IsEmpty());
    const std::vector<std::pair<uint64_t, uint64_t>> merged = DriverFreeSpaces(disk);
    Refresh();
    EXPECT_EQ(DriverFreeSpaces(disk), merged);
    EXPECT_EQ(Testing::SgdiskPartitions(images.at(disk)).size(), 3u);
    EXPECT_TRUE(std::find(merged.begin(), merged.end(),
                          std::make_pair(before[1].last + 1, 40000 - before[1].last - 1)) !=
                merged.end());
}

TEST_F(GptDriverTest, RefusedRequestsLeaveTheDiskAsItWas) {
    const uint32_t disk = AddSgdiskDisk("refused.img", kLayout);
    const uint32_t dos = AddDosDisk("dos.img", "start=2048, size=4096, type=83\\n");
    Refresh();
    const std::vector<uint8_t> image = ReadFile(images.at(disk));
    struct Case {
        const char* what;
        NamedVars::VarContainer vars;
        bool create;
        uint32_t code;
    };
    NamedVars::VarContainer overlap = NewGptPartition(disk, 40, 3000, kBasicDataType);
    NamedVars::VarContainer header = NewGptPartition(disk, 40, 100, kBasicDataType);
    ASSERT_TRUE(header.Set(Mbr::Keys::Start, 10ull).IsEmpty());
    NamedVars::VarContainer noTable = NewGptPartition(disk, 40, 100, kBasicDataType);
    ASSERT_TRUE(noTable.Set(Fdisk::Keys::DiskID, static_cast<unsigned long>(dos)).IsEmpty());
    NamedVars::VarContainer noType = On(GptFreeSpaceAt(disk, 40));
    ASSERT_TRUE(noType.Set(Fdisk::Keys::DiskID, static_cast<unsigned long>(disk)).IsEmpty());
    ASSERT_TRUE(noType.Set(Mbr::Keys::Start, 40ull).IsEmpty());
    ASSERT_TRUE(noType.Set(Mbr::Keys::Size, 10ull).IsEmpty());
    NamedVars::VarContainer moveOver = On(GptPortionAt(disk, 4096));
    ASSERT_TRUE(moveOver.Set(Mbr::Keys::Start, 3000ull).IsEmpty());
    NamedVars::VarContainer moveOntoArray = On(GptPortionAt(disk, 4096));
    ASSERT_TRUE(moveOntoArray.Set(Mbr::Keys::Start, 20ull).IsEmpty());
    Case cases[] = {
        {"overlapping a partition", overlap, true, Codes::kBadPlace},
        {"over the primary array", header, true, Codes::kBadPlace},
        {"a disk without a GPT", noTable, true, Codes::kNoDiskTable},
        {"no type", noType, true, Fdisk::Codes::kVarRequired},
        {"moved over another partition", moveOver, false, Codes::kBadPlace},
        {"moved over the primary array", moveOntoArray, false, Codes::kBadPlace},
        {"deleting a required partition", On(GptPortionAt(disk, 2048)), false, Codes::kRequired},
        {"an MBR partition", On(PortionAt(dos, 2048)), false, Codes::kNoEntry},
        {"free space", On(GptFreeSpaceAt(disk, 40)), false, Codes::kNoEntry},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        Error error;
        if (c.create) {
            error = GptDriver().CreatePortion(c.vars).error;
        } else if (std::string(c.what).rfind("deleting", 0) == 0 ||
                   std::string(c.what) == "an MBR partition" ||
                   std::string(c.what) == "free space") {
            error = GptDriver().DeletePortion(c.vars);
        } else {
            error = GptDriver().ChangePortion(c.vars);
        }
        EXPECT_EQ(error.GetCode(), c.code);
        ASSERT_TRUE(GptDriver().Commit().IsEmpty());
        EXPECT_EQ(ReadFile(images.at(disk)), image);
    }
}

TEST_F(GptDriverTest, AMovedPortionReadsItsNewSectors) {
    const uint32_t disk = AddSgdiskDisk("move.img", kLayout);
    Refresh();
    std::vector<uint8_t> pattern(8 * 512);
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<uint8_t>(i * 13 + i / 512);
    WriteAt(images.at(disk), 100000ull * 512, pattern);
    const uint32_t id = GptPortionAt(disk, 4096);
    NamedVars::VarContainer move = On(id);
    ASSERT_TRUE(move.Set(Mbr::Keys::Start, 100000ull).IsEmpty());
    ASSERT_TRUE(move.Set(Mbr::Keys::Size, 8ull).IsEmpty());
    ASSERT_TRUE(GptDriver().ChangePortion(move).IsEmpty());
    const PSPortion& portion = GptDriver().GetPortions().at(id);
    GetGptIdVisitor where;
    portion.GetLocation().Accept(where);
    EXPECT_EQ(where.GetFirst(), 100000u);
    EXPECT_EQ(where.GetLength(), 8u);
    std::vector<uint8_t> read(pattern.size());
    ASSERT_TRUE(portion.GetDisk().IoOp(SimpleDisk::kRead, 0, read.data(), 8).IsEmpty());
    EXPECT_EQ(read, pattern);
    EXPECT_EQ(portion.GetDisk().GetLastSector(), 7u);
    // Its view ends where the partition ends.
    EXPECT_FALSE(portion.GetDisk().IoOp(SimpleDisk::kRead, 8, read.data(), 1).IsEmpty());
}

TEST_F(GptDriverTest, DeployOnABlankDiskAndCommit) {
    const uint32_t disk = AddImageDisk("blank.img", kSectors);
    Refresh();
    try {
        ASSERT_TRUE(Deploy({disk}).IsEmpty());
    } catch (const Common::Error& e) {
        FAIL() << std::hex << e.GetCode();
    }
    // Before Commit: one free space over the usable range, and nothing else of that disk.
    EXPECT_EQ(DriverFreeSpaces(disk),
              (std::vector<std::pair<uint64_t, uint64_t>>{{34, kSectors - 34 - 33}}));
    EXPECT_TRUE(MbrPortions(GptDriver().GetPortions(), disk).empty());
    for (const auto& [id, portion] : GptDriver().GetPortions())
        EXPECT_EQ(dynamic_cast<const RawLocation*>(&portion.GetLocation()), nullptr);
    EXPECT_TRUE(IsZero(disk, 0));
    ASSERT_TRUE(GptDriver().Commit().IsEmpty());

    // sgdisk finds no problem; sfdisk shows the protective partition from sector 1 to the last
    // cylinder end.
    EXPECT_TRUE(Testing::SgdiskFindsNoProblem(images.at(disk)));
    EXPECT_EQ(Testing::SgdiskUsableRange(images.at(disk)),
              std::make_pair(uint64_t{34}, kSectors - 34));
    // The entry itself ends on the last cylinder end.
    EXPECT_EQ(ProtectiveCount(disk), 16 * kCyl - 1);

    // The next refresh reads the new table.
    Refresh();
    EXPECT_EQ(GptDriver().GetTables().count(disk), 1u);
    const CreateResult created =
        Manager().CreatePortion(NewGptPartition(disk, 2048, 8192, kBasicDataType));
    ASSERT_TRUE(created.error.IsEmpty());
    EXPECT_TRUE(Testing::SgdiskFindsNoProblem(images.at(disk)));
    EXPECT_EQ(Testing::SgdiskPartitions(images.at(disk)).size(), 1u);
    KeepForGuest(disk, "gpt2", "deployed on a blank disk, one partition created",
                 Testing::SgdiskPartitions(images.at(disk)));
}

TEST_F(GptDriverTest, RemoveAndCommitLeaveNeitherHeaderNorProtectiveEntry) {
    const uint32_t disk = AddSgdiskDisk("remove.img", kLayout);
    const uint32_t other = AddSgdiskDisk("other.img", kLayout);
    // A disk without a GPT, given to Remove too, is left alone.
    const uint32_t dos = AddDosDisk("dos.img", "start=2048, size=4096, type=83\\n");
    Refresh();
    const std::vector<uint8_t> otherImage = ReadFile(images.at(other));
    const std::vector<uint8_t> dosImage = ReadFile(images.at(dos));
    ASSERT_TRUE(Remove({disk, dos}).IsEmpty());
    ASSERT_TRUE(GptDriver().Commit().IsEmpty());
    EXPECT_TRUE(IsZero(disk, 1));
    EXPECT_TRUE(IsZero(disk, kSectors - 1));
    EXPECT_TRUE(IsZero(disk, 0));
    const std::string json = SfdiskJson(disk);
    EXPECT_EQ(json.find("gpt"), std::string::npos) << json;
    EXPECT_EQ(json.find("\"type\": \"ee\""), std::string::npos) << json;
    EXPECT_EQ(ReadFile(images.at(other)), otherImage);
    EXPECT_EQ(ReadFile(images.at(dos)), dosImage);
    Refresh();
    EXPECT_EQ(GptDriver().GetTables().count(disk), 0u);
    EXPECT_TRUE(MbrPortions(Manager().GetHeadLayer(), disk).empty());
}

// The protective MBR is written first; when it cannot be, Commit says so and writes no GPT.
TEST_F(GptDriverTest, ACommitWhoseProtectiveMbrFailsWritesNoGpt) {
    const std::string path = dir.MakeImage("failing.img", kSectors * 512);
    DM::Testing::FailingDisk* device = nullptr;
    const uint32_t disk = AddFailingDisk(path, device);
    ASSERT_NE(device, nullptr);
    DM::Testing::FailingDisk& failing = *device;
    ASSERT_TRUE(Deploy({disk}).IsEmpty());
    failing.Fail(SimpleDisk::kWrite, 0, 1);
    // The MBR's table raises its write failure; a returned one would do as well.
    uint32_t code = 0;
    try {
        code = GptDriver().Commit().GetCode();
    } catch (const Common::Error& raised) {
        code = raised.GetCode();
    }
    EXPECT_NE(code, 0u);
    for (const uint64_t sector : {uint64_t{0}, uint64_t{1}, uint64_t{2}, kSectors - 1})
        EXPECT_TRUE(IsZero(disk, sector)) << sector;
    // Once the disk takes writes again, the next Commit writes both.
    failing.Heal();
    ASSERT_TRUE(GptDriver().Commit().IsEmpty());
    EXPECT_TRUE(Testing::SgdiskFindsNoProblem(path));
}

// A GPT whose sectors cannot be written: Commit returns the write error as it returns the
// MBR's, and a later Commit on a healed disk writes the table.
TEST_F(GptDriverTest, ACommitWhoseGptFailsReturnsTheWriteError) {
    const std::string path = dir.MakeImage("failing-gpt.img", kSectors * 512);
    DM::Testing::FailingDisk* device = nullptr;
    const uint32_t disk = AddFailingDisk(path, device);
    ASSERT_NE(device, nullptr);
    DM::Testing::FailingDisk& failing = *device;
    ASSERT_TRUE(Deploy({disk}).IsEmpty());
    failing.Fail(SimpleDisk::kWrite, 1, kSectors - 1);
    Error committed;
    ASSERT_NO_THROW(committed = GptDriver().Commit());
    EXPECT_FALSE(committed.IsEmpty());
    EXPECT_TRUE(IsZero(disk, 1));
    EXPECT_TRUE(IsZero(disk, kSectors - 1));
    failing.Heal();
    ASSERT_TRUE(GptDriver().Commit().IsEmpty());
    EXPECT_TRUE(Testing::SgdiskFindsNoProblem(path));
}

TEST_F(GptDriverTest, TheStoredContextNamesTheHeaderAndArraySectors) {
    const uint32_t disk = AddSgdiskDisk("context.img", kLayout);
    const uint32_t dos = AddDosDisk("dos.img", "start=2048, size=4096, type=83\\n");
    Refresh();
    const PSDriver::Location* stored = GptDriver().GetLocation();
    ASSERT_NE(stored, nullptr);
    const PortionMap portions = stored->GetPortions();
    ASSERT_EQ(portions.size(), 1u);
    const auto* raw = dynamic_cast<const RawLocation*>(&portions.begin()->second.GetLocation());
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->GetDiskId(), disk);
    (void)dos;
    const auto context = stored->GetContext();
    ASSERT_EQ(context.size(), 1u);
    const std::vector<uint64_t>& sectors = context.at(portions.begin()->first);
    ASSERT_EQ(sectors.size(), 64u);
    for (uint64_t i = 0; i < 32; ++i) {
        EXPECT_EQ(sectors[2 * i], 1 + i);
        EXPECT_EQ(sectors[2 * i + 1], kSectors - 1 - i);
    }
}

TEST_F(GptDriverTest, OnADeviceOf4096ByteSectors) {
    CORVALEN_REQUIRE_TOOL("losetup");
    const std::string labelled = dir.MakeImage("sgdisk4k.img", 64ull << 20);
    const std::string blank = dir.MakeImage("blank4k.img", 64ull << 20);
    Fdisk::Testing::LoopDevice loop(labelled);
    Fdisk::Testing::LoopDevice blankLoop(blank);
    CORVALEN_REQUIRE_LOOP(loop);
    CORVALEN_REQUIRE_LOOP(blankLoop);
    (void)Testing::Run("sgdisk -o -n 1:256:+1M -t 1:ef00 -n 2:0:+8M -t 2:0700 " + loop.Name());
    const uint32_t disk = AddDevice(loop.Name());
    const uint32_t fresh = AddDevice(blankLoop.Name());
    Refresh();
    EXPECT_EQ(HeadPartitions(disk), Placed(Testing::SgdiskPartitions(loop.Name())));
    ASSERT_TRUE(
        Manager().CreatePortion(NewGptPartition(disk, 4096, 1024, kBasicDataType)).error.IsEmpty());
    EXPECT_TRUE(Testing::SgdiskFindsNoProblem(loop.Name()));
    const std::vector<Testing::Partition> after = Testing::SgdiskPartitions(loop.Name());
    EXPECT_EQ(after.size(), 3u);
    EXPECT_EQ(Testing::PartxExtents(loop.Name(), 4096), Testing::ExtentsOf(after));

    ASSERT_TRUE(Deploy({fresh}).IsEmpty());
    ASSERT_TRUE(GptDriver().Commit().IsEmpty());
    const uint64_t last = (64ull << 20) / 4096 - 1;
    EXPECT_TRUE(Testing::SgdiskFindsNoProblem(blankLoop.Name()));
    EXPECT_EQ(Testing::SgdiskUsableRange(blankLoop.Name()), std::make_pair(uint64_t{6}, last - 5));
    Refresh();
    EXPECT_EQ(DriverFreeSpaces(fresh),
              (std::vector<std::pair<uint64_t, uint64_t>>{{6, last - 5 - 6 + 1}}));
}

// 3 TiB: more sectors than an MBR entry can count.
TEST_F(GptDriverTest, ADiskBeyond2To32Sectors) {
    constexpr uint64_t kHuge = (3ull << 40) / 512;
    const uint32_t disk = AddImageDisk("huge.img", kHuge);
    Refresh();
    ASSERT_TRUE(Deploy({disk}).IsEmpty());
    // A partition beyond what 32 bits reach.
    NamedVars::VarContainer far =
        NewGptPartition(disk, 0x100000000ull + 2048, 1 << 20, kBasicDataType);
    ASSERT_TRUE(GptDriver().CreatePortion(far).error.IsEmpty());
    ASSERT_TRUE(GptDriver().Commit().IsEmpty());
    EXPECT_TRUE(Testing::SgdiskFindsNoProblem(images.at(disk)));
    // The last cylinder end that a 32-bit count reaches.
    EXPECT_EQ(ProtectiveCount(disk), 0xFFFFFFFFull / kCyl * kCyl - 1);

    Refresh();
    const std::vector<Testing::Partition> loaded = HeadPartitions(disk);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].first, 0x100000000ull + 2048);
    EXPECT_EQ(DriverFreeSpaces(disk).back().first + DriverFreeSpaces(disk).back().second,
              kHuge - 33);
    // With the primary header gone, the alternate copy on the last sector still gives the table.
    WriteAt(images.at(disk), 512, std::vector<uint8_t>(512, 0));
    Refresh();
    EXPECT_EQ(HeadPartitions(disk), loaded);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::Gpt
