// Every kind of edit through the portion manager, on tables sfdisk wrote, committed by the manager:
// afterwards sfdisk finds no problem, sfdisk and partx list the partitions the driver shows, and
// a new refresh reads them back. Hidden types are checked as the bytes on the disk.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fdisk/ver2/keys.h"
#include "fdisk/ver2/locations.h"
#include "fdisk/ver2/mbr/table_sector.h"
#include "fdisk/ver2/mbr/testing/mbr_model.h"
#include "fdisk/ver2/testing/oracle_tools.h"
#include "tests/support/shell.h"

namespace Fdisk::Mbr {
namespace {
namespace CORVALEN_UNIT {

using Testing::Partition;
using Testing::Ranges;

// A primary partition and an extended partition with two logical partitions; the EBRs are at
// 40000 and 57952.
constexpr const char* kChain =
    "start=2048, size=30000, type=83\\nstart=40000, size=100000, type=5\\n"
    "start=42048, size=10000, type=83\\nstart=60000, size=10000, type=7\\n";
// The first EBR at 88000, the second at 147952, room before the first and between them.
constexpr const char* kRoomyChain =
    "start=2048, size=10000, type=83\\nstart=88000, size=100000, type=5\\n"
    "start=90048, size=10000, type=83\\nstart=150000, size=10000, type=7\\n";
constexpr uint64_t kCyl = 255 * 63;
// Where a primary partition moved to sector 145000 begins: the next track start.
constexpr uint64_t kMovedTo = 9 * kCyl + 441;

// Eight sectors of bytes that differ from sector to sector.
std::vector<uint8_t> Pattern() {
    std::vector<uint8_t> bytes(8 * 512);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + i / 512);
    return bytes;
}

class MbrDriverEdits : public Testing::MbrModelTest {
public:
    void SetUp() override {
        Testing::MbrModelTest::SetUp();
        CORVALEN_REQUIRE_TOOL("sfdisk");
        CORVALEN_REQUIRE_TOOL("partx");
    }

    // The bytes of a table sector on the image.
    TableSector SectorOf(uint32_t disk, uint64_t sector) {
        const std::vector<uint8_t> bytes =
            Fdisk::Testing::ReadFile(images.at(disk), sector * 512, kTableSectorSize);
        return TableSector::FromBytes(bytes.data());
    }
    NamedVars::VarContainer Change(uint32_t disk, uint64_t start) {
        return On(PortionAt(disk, start));
    }
};

struct EditCase {
    const char* what;
    const char* script;
    // Runs the edit through the manager and returns its result.
    std::function<Error(MbrDriverEdits&, uint32_t disk)> edit;
    // The partitions the driver shows afterwards, with their logical types.
    std::vector<Partition> expected;
    // What sfdisk -V reports beside "No errors detected.", when it reports something: a
    // partition hidden by a zero type byte looks empty to it.
    const char* complaint = nullptr;
    // What else must hold of the disk afterwards.
    std::function<void(MbrDriverEdits&, uint32_t disk)> check = nullptr;
};

std::vector<EditCase> Cases() {
    using Fixture = MbrDriverEdits;
    const auto create = [](uint64_t start, uint64_t size, bool primary, unsigned long type) {
        return [=](Fixture& f, uint32_t disk) {
            return f.Manager()
                .CreatePortion(f.NewPartition(disk, start, size, primary, type))
                .error;
        };
    };
    const auto remove = [](uint64_t start) {
        return [=](Fixture& f, uint32_t disk) {
            return f.Manager().DeletePortion(f.Change(disk, start));
        };
    };
    // A change with the given variables.
    const auto change = [](uint64_t start, std::function<void(NamedVars::VarContainer&)> set) {
        return [=](Fixture& f, uint32_t disk) {
            NamedVars::VarContainer vars = f.Change(disk, start);
            set(vars);
            return f.Manager().ChangePortion(vars);
        };
    };
    const auto ebrSlots = [](uint64_t ebr, std::vector<std::pair<uint32_t, uint32_t>> links) {
        // The links (start field, count) an EBR holds in slots 1 to 3.
        return [=](Fixture& f, uint32_t disk) {
            const TableSector sector = f.SectorOf(disk, ebr);
            std::vector<std::pair<uint32_t, uint32_t>> found;
            for (uint32_t slot = 1; slot < kSlotCount; ++slot) {
                const RawEntry& raw = sector.table.entries[slot];
                if (!raw.IsFree())
                    found.emplace_back(raw.Start(), raw.Count());
            }
            EXPECT_EQ(found, links) << "links of the EBR at " << ebr;
        };
    };
    const Partition p1{2048, 30000, 0x83}, l5{42048, 10000, 0x83}, l6{60000, 10000, 0x07};
    const Partition q1{2048, 10000, 0x83}, m5{90048, 10000, 0x83}, m6{150000, 10000, 0x07};
    return {
        {"a primary partition on an empty table",
         "",
         create(5000, 40000, true, 0x0C),
         // The next track start; the end on the last cylinder end before 44999.
         {{5040, 2 * kCyl - 5040, 0x0B}}},
        {"a logical partition on a disk without extended partition",
         "start=2048, size=30000, type=83\\n",
         create(50000, 40000, false, 0x83),
         {p1, {4 * kCyl + 63, kCyl - 63, 0x83}},
         nullptr,
         [](Fixture& f, uint32_t disk) {
             const RawEntry extended = f.SectorOf(disk, 0).table.entries[1];
             EXPECT_EQ(extended.Type(), 0x05);
             EXPECT_EQ(extended.Start(), 4 * kCyl);
             EXPECT_EQ(extended.Count(), kCyl);
         }},
        {"a logical partition after the last EBR",
         kChain,
         create(145000, 40000, false, 0x83),
         {p1, l5, l6, {10 * kCyl + 63, kCyl - 63, 0x83}},
         nullptr,
         ebrSlots(57952, {{10 * kCyl - 40000, kCyl}})},
        {"a logical partition before the first EBR",
         kRoomyChain,
         create(kCyl, 2 * kCyl, false, 0x07),
         {q1, {kCyl + 63, 2 * kCyl - 63, 0x07}, m5, m6},
         nullptr,
         [](Fixture& f, uint32_t disk) {
             // The new EBR is the extended partition; the old first EBR its link, and the
             // link beyond re-expressed against the new one.
             const RawEntry extended = f.SectorOf(disk, 0).table.entries[1];
             EXPECT_EQ(extended.Start(), kCyl);
             EXPECT_EQ(extended.Count(), 160000 - kCyl);
             const TableSector first = f.SectorOf(disk, kCyl);
             EXPECT_EQ(first.table.entries[1].Start(), 88000 - kCyl);
             EXPECT_EQ(f.SectorOf(disk, 88000).table.entries[1].Start(), 147952 - kCyl);
         }},
        {"a logical partition between two EBRs",
         kRoomyChain,
         create(7 * kCyl, kCyl, false, 0x0B),
         {q1, m5, {7 * kCyl + 63, kCyl - 63, 0x0B}, m6},
         nullptr,
         [=](Fixture& f, uint32_t disk) {
             ebrSlots(88000, {{7 * kCyl - 88000, kCyl}})(f, disk);
             ebrSlots(7 * kCyl, {{147952 - 88000, 12048}})(f, disk);
         }},
        {"deleting the only logical partition of the first EBR",
         kChain,
         remove(42048),
         {p1, l6},
         nullptr,
         [](Fixture& f, uint32_t disk) {
             const RawEntry extended = f.SectorOf(disk, 0).table.entries[1];
             EXPECT_EQ(extended.Start(), 57952u);
             EXPECT_EQ(extended.Count(), 70000u - 57952);
         }},
        {"deleting the last logical partition of all",
         "start=2048, size=30000, type=83\\nstart=40000, size=100000, type=5\\n"
         "start=42048, size=10000, type=83\\n",
         remove(42048),
         {p1},
         nullptr,
         [](Fixture& f, uint32_t disk) {
             EXPECT_TRUE(f.SectorOf(disk, 0).table.entries[1].IsFree());
         }},
        {"deleting a primary partition", kChain, remove(2048), {l5, l6}},
        {"moving a primary partition",
         kChain,
         [](Fixture& f, uint32_t disk) {
             // Data at the new place, for the portion's view to read there.
             Testing::Dd(f.images.at(disk), kMovedTo * 512, Pattern());
             NamedVars::VarContainer vars = f.Change(disk, 2048);
             (void)vars.Set(Keys::Start, 145000ull);
             (void)vars.Set(Keys::Size, 30000ull);
             return f.Manager().ChangePortion(vars);
         },
         // The next track start after 145000; the end on the last cylinder end before 174999.
         {l5, l6, {kMovedTo, kCyl - 441, 0x83}},
         nullptr,
         [](Fixture& f, uint32_t disk) {
             // The manager reads the layers anew at its next refresh; the driver's portion (the
             // one the partition had) has moved with it.
             const PSPortion* moved = nullptr;
             for (const auto& [id, portion] : f.Driver().GetPortions()) {
                 const auto* at = dynamic_cast<const MbrLocation*>(&portion.GetLocation());
                 if (at != nullptr && at->GetDiskId() == disk && at->GetStart() == kMovedTo)
                     moved = &portion;
             }
             ASSERT_NE(moved, nullptr);
             SimpleDisk& view = moved->GetDisk();
             EXPECT_EQ(view.GetLastSector(), kCyl - 441 - 1);
             std::vector<uint8_t> read(Pattern().size());
             ASSERT_TRUE(view.IoOp(SimpleDisk::kRead, 0, read.data(), read.size() / 512).IsEmpty());
             EXPECT_EQ(read, Testing::DdRead(f.images.at(disk), kMovedTo, read.size() / 512));
             EXPECT_EQ(read, Pattern());
         }},
        {"resizing a logical partition: the start stays",
         kChain,
         change(60000, [](NamedVars::VarContainer& vars) { (void)vars.Set(Keys::Size, 30000ull); }),
         {p1, l5, {60000, 5 * kCyl - 60000, 0x07}},
         nullptr,
         ebrSlots(40000, {{57952 - 40000, 5 * kCyl - 57952}})},
        {"resizing a primary partition",
         kChain,
         change(2048, [](NamedVars::VarContainer& vars) { (void)vars.Set(Keys::Size, 40000ull); }),
         {{2048, 2 * kCyl - 2048, 0x83}, l5, l6}},
        {"retyping",
         kChain,
         change(60000, [](NamedVars::VarContainer& vars) { (void)vars.Set(Keys::Type, 0x0Bul); }),
         {p1, l5, {60000, 10000, 0x0B}}},
        {"hiding by type",
         kChain,
         change(42048,
                [](NamedVars::VarContainer& vars) {
                    (void)vars.Set(Keys::HiddenFlag, HiddenMode::kByType);
                }),
         {p1, l5, l6},
         nullptr,
         [](Fixture& f, uint32_t disk) {
             // 0x83 has no hidden variant: 0xBB, with the real type in the block.
             const TableSector ebr = f.SectorOf(disk, 40000);
             EXPECT_EQ(ebr.table.entries[0].Type(), 0xBB);
             EXPECT_TRUE(ebr.table.hidden.IsValid());
             EXPECT_EQ(ebr.table.hidden.RecordedType(0), 0x83);
             EXPECT_EQ(Testing::SfdiskPartitions(f.images.at(disk))[1].type, 0xBBu);
         }},
        {"hiding by a zero type byte",
         kChain,
         change(60000,
                [](NamedVars::VarContainer& vars) {
                    (void)vars.Set(Keys::HiddenFlag, HiddenMode::kByZeroType);
                }),
         {p1, l5, l6},
         "Partition 6: empty.\n1 error detected.",
         [](Fixture& f, uint32_t disk) {
             EXPECT_EQ(Testing::SfdiskPartitions(f.images.at(disk))[2].type, 0u);
             const TableSector ebr = f.SectorOf(disk, 57952);
             EXPECT_EQ(ebr.table.entries[0].Type(), 0x00);
             EXPECT_EQ(ebr.table.entries[0].Start(), 2048u);
             EXPECT_TRUE(ebr.table.hidden.IsValid());
             EXPECT_EQ(ebr.table.hidden.RecordedType(0), 0x07);
         }},
        {"a primary partition made logical",
         "start=2048, size=60000, type=83\\nstart=70000, size=60000, type=5\\n"
         "start=72048, size=10000, type=7\\n",
         change(2048,
                [](NamedVars::VarContainer& vars) { (void)vars.Set(Keys::PrimaryFlag, false); }),
         {{kCyl + 63, 2 * kCyl - 63, 0x83}, {72048, 10000, 0x07}},
         nullptr,
         [](Fixture& f, uint32_t disk) {
             const RawEntry extended = f.SectorOf(disk, 0).table.entries[1];
             EXPECT_EQ(extended.Start(), kCyl);
             EXPECT_TRUE(f.SectorOf(disk, 0).table.entries[0].IsFree());
         }},
        {"a logical partition made primary",
         kChain,
         change(60000,
                [](NamedVars::VarContainer& vars) { (void)vars.Set(Keys::PrimaryFlag, true); }),
         // It takes its EBR's place, moved on to the next track start.
         {p1, l5, {57960, 4 * kCyl - 57960, 0x07}},
         nullptr,
         [](Fixture& f, uint32_t disk) {
             const RawEntry primary = f.SectorOf(disk, 0).table.entries[2];
             EXPECT_EQ(primary.Start(), 57960u);
             EXPECT_EQ(f.SectorOf(disk, 0).table.entries[1].Count(), 12048u);
         }},
    };
}

TEST_F(MbrDriverEdits, EditsReachTheDiskAsSfdiskAndPartxReadIt) {
    int n = 0;
    for (const EditCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        // Each case on a disk of its own, beside the disks of the cases before it.
        const uint32_t disk = AddDosDisk("disk" + std::to_string(++n) + ".img", c.script);
        Refresh();
        // sfdisk's tables need no repair here: the edit is all a commit writes.
        EXPECT_EQ(Ranges(HeadPartitions(disk)), Ranges(Testing::SfdiskPartitions(images.at(disk))));
        const Error result = c.edit(*this, disk);
        ASSERT_TRUE(result.IsEmpty())
            << std::hex << result.GetCode() << " " << result.GetCause().GetCode();
        const std::string& image = images.at(disk);
        EXPECT_EQ(DriverPartitions(disk), c.expected);
        if (c.complaint == nullptr) {
            EXPECT_TRUE(Testing::SfdiskFindsNoProblem(image)) << Testing::SfdiskVerify(image);
        } else {
            EXPECT_NE(Testing::SfdiskVerify(image).find(c.complaint), std::string::npos)
                << Testing::SfdiskVerify(image);
        }
        EXPECT_EQ(Ranges(Testing::SfdiskPartitions(image)), Ranges(c.expected));
        EXPECT_EQ(Ranges(Testing::PartxPartitions(image)), Ranges(c.expected));
        if (c.check)
            c.check(*this, disk);
        // CORVALEN_MBR_WRITTEN_DIR names a directory for tests/fixtures/mbr-edits/check-written.sh:
        // the written image and the partitions (first sector, count) the kernel must find on it.
        if (const char* keep = std::getenv("CORVALEN_MBR_WRITTEN_DIR")) {
            const std::string name = std::string(keep) + "/edit" + std::to_string(n);
            ASSERT_EQ(TestSupport::Shell("cp --sparse=always '" + image + "' '" + name + ".img'"),
                      0);
            std::ofstream expected(name + ".txt");
            expected << "# " << c.what << "\n";
            for (const auto& [start, size] : Ranges(c.expected))
                expected << start << " " << size << "\n";
        }
        // Read anew, the disk shows what the driver showed.
        Refresh();
        EXPECT_EQ(HeadPartitions(disk), c.expected);
        EXPECT_TRUE(Manager().GetDiskErrors().empty());
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::Mbr
