// Repairs of loose or damaged EBR chains on loading: empty EBRs unlinked, distant EBRs moved,
// loops cut. Each repaired table is committed and loaded again: it must load without repairs and
// keep every logical partition where it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fdisk/ver2/mbr/disk_table.h"
#include "fdisk/ver2/mbr/testing/layout_checks.h"
#include "fdisk/ver2/mbr/testing/partition_tools.h"
#include "fdisk/ver2/mbr/testing/table_builder.h"
#include "fdisk/ver2/testing/sparse_disk.h"

namespace Fdisk::Mbr {
namespace {
namespace CORVALEN_UNIT {

using Fdisk::Testing::SparseDisk;
using Testing::Partition;
using Testing::Slot;
using Testing::Table;

constexpr uint32_t kCyl = 255 * 63;
constexpr uint64_t kSectors = 400ull * kCyl;
// Relative fields behind their base are stored modulo 2^32, as the chain reads them.
constexpr uint32_t Behind(uint32_t distance) {
    return static_cast<uint32_t>(0x100000000ull - distance);
}

class MbrRepair : public ::testing::Test {
protected:
    // Loads the tables, checks the layout and returns the table's data partitions.
    void LoadFrom(const std::vector<Table>& tables) {
        disk = Testing::MakeDisk(kSectors, tables);
        table = std::make_unique<DiskTable>(*disk);
        const Error error = table->Load();
        ASSERT_TRUE(error.IsEmpty()) << std::hex << error.GetCode();
        layout = table->GetLayout();
        EXPECT_EQ(Testing::CheckLayout(*table, layout), "");
    }
    // Commits, then loads the disk again: nothing to repair, the same partitions.
    void CommitAndReload() {
        const Testing::Reloaded again = Testing::CommitAndLoadAgain(*table, *disk);
        written = again.written;
        EXPECT_EQ(Testing::DataPartitions(again.table.GetLayout()),
                  Testing::DataPartitions(layout));
        reloaded = again.table.GetEntries();
    }
    const Entry& At(uint64_t start) const {
        for (const Entry& e : table->GetEntries()) {
            if (e.GetStart() == start)
                return e;
        }
        ADD_FAILURE() << "no entry at " << start;
        return table->GetEntries().front();
    }
    uint32_t SlotStart(uint64_t tableSector, int slot) const {
        return Testing::ReadTable(*disk, tableSector).table.entries[slot].Start();
    }

    std::unique_ptr<SparseDisk> disk;
    std::unique_ptr<DiskTable> table;
    std::vector<Entry> layout;
    std::vector<uint64_t> written;
    std::vector<Entry> reloaded;
};

// A logical partition at cylinder c of an EBR chain: its EBR's slot 0.
Slot Logical(uint32_t length = kCyl - 63) {
    return Slot{0x83, 63, length};
}

TEST_F(MbrRepair, EmptyFirstEbrGivesWayToTheSecond) {
    LoadFrom({
        {0, {Slot{0x07, 63, kCyl - 63}, Slot{}, Slot{0x05, 2 * kCyl, 20 * kCyl}, Slot{}}},
        {2 * kCyl, {Slot{}, Slot{0x05, 3 * kCyl, 2 * kCyl}, Slot{}, Slot{}}},
        {5 * kCyl, {Logical(), Slot{0x05, 6 * kCyl, kCyl}, Slot{}, Slot{}}},
        {8 * kCyl, {Logical(), Slot{}, Slot{}, Slot{}}},
    });
    const Entry& extended = At(5 * kCyl);
    EXPECT_TRUE(extended.IsMbrLevel());
    EXPECT_EQ(extended.GetSlot(), 2);
    EXPECT_EQ(extended.GetTableSector(), 0u);
    EXPECT_EQ(extended.GetStartField(), 5 * kCyl);
    EXPECT_EQ(extended.GetCount(), 4u * kCyl);  // to the end of the last logical partition
    EXPECT_EQ(extended.GetBase(), 5u * kCyl);
    EXPECT_EQ(At(8 * kCyl).GetStartField(), 3 * kCyl);
    EXPECT_TRUE(table->Holder().IsDirty());
    EXPECT_TRUE(extended.IsDirty());
    EXPECT_EQ(Testing::DataPartitions(layout),
              (std::vector<Partition>{{63, kCyl - 63, 0x07},
                                      {5 * kCyl + 63, kCyl - 63, 0x83},
                                      {8 * kCyl + 63, kCyl - 63, 0x83}}));
    CommitAndReload();
    EXPECT_EQ(written, (std::vector<uint64_t>{0, 5 * kCyl, 8 * kCyl}));
    EXPECT_EQ(SlotStart(0, 2), 5 * kCyl);
    EXPECT_EQ(SlotStart(5 * kCyl, 1), 3 * kCyl);
}

TEST_F(MbrRepair, EmptyLastEbrIsUnlinkedAndTheExtendedPartitionShrinks) {
    LoadFrom({
        {0, {Slot{}, Slot{0x05, 2 * kCyl, 20 * kCyl}, Slot{}, Slot{}}},
        {2 * kCyl, {Logical(), Slot{0x05, 2 * kCyl, kCyl}, Slot{}, Slot{}}},
        {4 * kCyl, {Logical(), Slot{0x05, 4 * kCyl, kCyl}, Slot{}, Slot{}}},
        {6 * kCyl, {}},
    });
    EXPECT_EQ(At(2 * kCyl).GetCount(), 3u * kCyl);
    EXPECT_EQ(table->GetEntries().size(), 5u);
    CommitAndReload();
    EXPECT_EQ(written, (std::vector<uint64_t>{0, 4 * kCyl}));
    EXPECT_TRUE(Testing::ReadTable(*disk, 4 * kCyl).table.entries[1].IsFree());
    EXPECT_EQ(Testing::ReadTable(*disk, 0).table.entries[1].Count(), 3u * kCyl);
}

// An EBR at cylinder 100 whose partition begins in cylinder 300 moves to the start of cylinder
// 300, keeping the end of its region; the EBR before it links there.
TEST_F(MbrRepair, DistantEbrMovesToItsPartitionsCylinder) {
    const uint32_t partition = 300 * kCyl + 100;
    LoadFrom({
        {0, {Slot{}, Slot{0x05, 50 * kCyl, 260 * kCyl}, Slot{}, Slot{}}},
        {50 * kCyl, {Logical(), Slot{0x05, 50 * kCyl, partition + 5000 - 100 * kCyl}}},
        {100 * kCyl, {Slot{0x83, partition - 100 * kCyl, 5000}}},
    });
    const Entry& moved = At(300 * kCyl);
    EXPECT_EQ(moved.End(), uint64_t{partition} + 5000);
    EXPECT_EQ(moved.GetStartField(), 250 * kCyl);
    EXPECT_EQ(moved.GetTableState(), TableState::kNormal);
    EXPECT_EQ(At(partition).GetStartField(), 100u);
    EXPECT_EQ(At(partition).GetTableSector(), 300u * kCyl);
    CommitAndReload();
    EXPECT_EQ(written, (std::vector<uint64_t>{50 * kCyl, 300 * kCyl}));
    EXPECT_EQ(SlotStart(50 * kCyl, 1), 250 * kCyl);
    EXPECT_EQ(SlotStart(300 * kCyl, 0), 100u);
}

// The same for the first EBR: the extended partition itself moves, and the MBR names it there.
TEST_F(MbrRepair, DistantFirstEbrMovesTheExtendedPartition) {
    const uint32_t partition = 300 * kCyl + 100;
    LoadFrom({
        {0, {Slot{}, Slot{0x05, 100 * kCyl, 210 * kCyl}, Slot{}, Slot{}}},
        {100 * kCyl, {Slot{0x83, partition - 100 * kCyl, 5000}, Slot{0x05, 205 * kCyl, kCyl}}},
        {305 * kCyl, {Logical()}},
    });
    const Entry& extended = At(300 * kCyl);
    EXPECT_TRUE(extended.IsMbrLevel());
    EXPECT_EQ(extended.End(), 310u * kCyl);
    EXPECT_EQ(At(305 * kCyl).GetStartField(), 5 * kCyl);
    CommitAndReload();
    EXPECT_EQ(written, (std::vector<uint64_t>{0, 300 * kCyl, 305 * kCyl}));
    EXPECT_EQ(SlotStart(0, 1), 300 * kCyl);
    EXPECT_EQ(SlotStart(300 * kCyl, 1), 5 * kCyl);
}

// A distant EBR stays where it is when its new place is taken or off the disk, or when moving it
// would change what its table says.
TEST_F(MbrRepair, DistantEbrsThatStay) {
    const uint32_t far = 300 * kCyl + 100;
    struct Case {
        const char* what;
        std::vector<Table> tables;
    };
    const Slot mbr{0x05, 50 * kCyl, 260 * kCyl};
    const Slot link{0x05, 50 * kCyl, far + 5000 - 100 * kCyl};
    const Case cases[] = {
        {"its partition begins at the cylinder start itself",
         {{0, {Slot{}, mbr}},
          {50 * kCyl, {Logical(), link}},
          {100 * kCyl, {Slot{0x83, 200 * kCyl, 5000}}}}},
        {"a partition of no sectors begins at the cylinder start",
         {{0, {Slot{}, mbr}},
          {50 * kCyl, {Logical(), link}},
          {100 * kCyl, {Slot{0x83, 200 * kCyl, 0}}}}},
        {"its partition lies beyond the disk",
         {{0, {Slot{}, Slot{0x05, 50 * kCyl, 460 * kCyl}}},
          {50 * kCyl, {Logical(), Slot{0x05, 50 * kCyl, 405 * kCyl}}},
          {100 * kCyl, {Slot{0x83, 400 * kCyl + 100, 5000}}}}},
        {"its table names a partition before it (a start field that wrapped)",
         {{0, {Slot{}, mbr}},
          {50 * kCyl, {Logical(), link}},
          {100 * kCyl,
           {Slot{0x83, far - 100 * kCyl, 5000}, Slot{}, Slot{}, Slot{0x07, Behind(100), 0}}}}},
        {"its table names one partition twice, once dropped by the walk",
         {{0, {Slot{}, mbr}},
          {50 * kCyl, {Logical(), link}},
          {100 * kCyl,
           {Slot{0x83, far - 100 * kCyl, 5000}, Slot{}, Slot{0x07, far - 100 * kCyl, 9}, Slot{}}}}},
        // The dropped entry lies in another table: once the EBR has moved, nothing else begins
        // at its old sector, and the entry would come back as a partition of its own.
        {"a primary of the MBR begins at the EBR, dropped by the walk",
         {{0, {Slot{0x05, 100 * kCyl, 210 * kCyl}, Slot{0x1C, 100 * kCyl, 50}}},
          {100 * kCyl, {Slot{0x83, far - 100 * kCyl, 5000}}}}},
        {"a logical partition of the EBR before it begins there, dropped by the walk",
         {{0, {Slot{}, mbr}},
          {50 * kCyl, {Logical(), link, Slot{0x07, 50 * kCyl, 9}}},
          {100 * kCyl, {Slot{0x83, far - 100 * kCyl, 5000}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadFrom(c.tables);
        EXPECT_EQ(At(100 * kCyl).GetTableState(), TableState::kDistantEbr);
        CommitAndReload();
        EXPECT_TRUE(written.empty());
    }
}

TEST_F(MbrRepair, LinkBackIntoTheChainIsCut) {
    LoadFrom({
        {0, {Slot{}, Slot{0x05, 2 * kCyl, 20 * kCyl}, Slot{}, Slot{}}},
        {2 * kCyl, {Logical(), Slot{0x05, 2 * kCyl, kCyl}}},
        {4 * kCyl, {Logical(), Slot{0x05, 4 * kCyl, kCyl}}},
        {6 * kCyl, {Logical(), Slot{0x05, 2 * kCyl, kCyl}}},  // back to the second EBR
    });
    EXPECT_EQ(Testing::DataPartitions(layout).size(), 3u);
    CommitAndReload();
    EXPECT_EQ(written, std::vector<uint64_t>{6 * kCyl});
    EXPECT_TRUE(Testing::ReadTable(*disk, 6 * kCyl).table.entries[1].IsFree());
}

// A logical partition of a damaged chain that covers later EBRs never receives a table: the EBR
// that holds a link is the one at the link's table sector.
TEST_F(MbrRepair, PartitionOverAnEbrIsNeverTakenForItsHolder) {
    LoadFrom({
        {0, {Slot{}, Slot{0x05, 2 * kCyl, 20 * kCyl}, Slot{}, Slot{}}},
        {2 * kCyl, {Logical(10 * kCyl), Slot{0x05, 3 * kCyl, kCyl}}},
        {5 * kCyl, {Slot{0x83, 63, 100}, Slot{0x05, 6 * kCyl, kCyl}}},
        {8 * kCyl, {}},
    });
    CommitAndReload();
    EXPECT_EQ(written, (std::vector<uint64_t>{0, 5 * kCyl}));
    EXPECT_TRUE(Testing::ReadTable(*disk, 5 * kCyl).table.entries[1].IsFree());
}

// An empty first EBR whose link leads back to an EBR at a lower sector: that EBR becomes the
// extended partition and the chain stays whole.
TEST_F(MbrRepair, EmptyFirstEbrLinkingBackwards) {
    LoadFrom({
        {0, {Slot{}, Slot{0x05, 10 * kCyl, 10 * kCyl}, Slot{}, Slot{}}},
        {10 * kCyl, {Slot{}, Slot{0x05, Behind(6 * kCyl), kCyl}}},
        {4 * kCyl, {Logical(), Slot{0x05, 2 * kCyl, kCyl}}},
        {12 * kCyl, {Logical()}},
    });
    const Entry& extended = At(4 * kCyl);
    EXPECT_TRUE(extended.IsMbrLevel());
    EXPECT_EQ(extended.End(), 13u * kCyl);
    EXPECT_EQ(At(12 * kCyl).GetStartField(), 8 * kCyl);
    EXPECT_EQ(Testing::DataPartitions(layout).size(), 2u);
    CommitAndReload();
    EXPECT_EQ(SlotStart(0, 1), 4 * kCyl);
    EXPECT_EQ(SlotStart(4 * kCyl, 1), 8 * kCyl);
}

// A chain that could not be expressed once its empty first EBR were gone stays as it was read:
// the EBR after it lies behind the chain's new base.
TEST_F(MbrRepair, RepairThatCannotBeExpressedIsLeftUndone) {
    LoadFrom({
        {0, {Slot{}, Slot{0x05, 10 * kCyl, 10 * kCyl}, Slot{}, Slot{}}},
        {10 * kCyl, {Slot{}, Slot{0x05, 2 * kCyl, kCyl}}},
        {12 * kCyl, {Logical(), Slot{0x05, Behind(6 * kCyl), kCyl}}},
        {4 * kCyl, {Logical()}},
    });
    EXPECT_EQ(At(10 * kCyl).GetTableState(), TableState::kEmptyEbr);
    EXPECT_EQ(Testing::DataPartitions(layout).size(), 2u);
    CommitAndReload();
    EXPECT_TRUE(written.empty());
}

// Repairs that become possible only after another one are made by the same load: once the empty
// second EBR is gone, the distant first one moves towards the third.
TEST_F(MbrRepair, OneLoadMakesEveryRepair) {
    LoadFrom({
        {0, {Slot{}, Slot{0x05, 10 * kCyl, 100 * kCyl}, Slot{}, Slot{}}},
        {10 * kCyl, {Slot{0x83, 50 * kCyl, kCyl}, Slot{0x05, 2 * kCyl, 2 * kCyl}}},
        {12 * kCyl, {Slot{}, Slot{0x05, 20 * kCyl + 1000, kCyl}}},
        {30 * kCyl + 1000, {Logical()}},
    });
    EXPECT_TRUE(At(30 * kCyl).IsMbrLevel());
    CommitAndReload();
    EXPECT_EQ(written, (std::vector<uint64_t>{0, 30 * kCyl, 30 * kCyl + 1000}));
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::Mbr
