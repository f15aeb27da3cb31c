// Table edits on sfdisk-made images: each applied edit leaves a table that sfdisk verifies, with
// the layout meant as sfdisk and partx read it; an edit that is not applied writes nothing until
// a refresh in write mode; creations that would damage the layout are refused.
#include "disk_admin/edits/table_edits.h"

#include "disk_admin/edits/boot_entry_tracker.h"
#include "disk_admin/edits/removal_marks.h"
#include "disk_admin/edits/type_normalisation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "disk_admin/computer/da_computer.h"
#include "disk_admin/holder/free_space_checks.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/holder/partition_entry.h"
#include "disk_admin/holder/partition_holder.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/holder/tree_iteration.h"
#include "disk_admin/testing/image_disk.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/testing/sparse_plain_disk.h"
#include "disk_admin/testing/test_computer.h"
#include "disk_admin/volume/vol_handler.h"
#include "disk_admin/walker/partition_walker.h"
#include "disk_admin/walker/refresh_holders.h"
#include "fdisk/ver2/mbr/testing/table_builder.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using DaTesting::ImageDisk;
using DaTesting::OracleEntry;

constexpr uint64_t kImageBytes = 64ull << 20;  // 131072 sectors

// An active primary Linux partition, an NTFS one, and an extended partition with two logical drives
// (each behind its record 2048 sectors before it).
const char* const kLayout =
    "start=2048, size=8192, type=83, bootable\n"
    "start=10240, size=8192, type=7\n"
    "start=30720, size=61440, type=5\n"
    "start=32768, size=4096, type=83\n"
    "start=53248, size=4096, type=b\n";

// Fixture that gives a test its own sfdisk-labelled image, opened as the one disk of a test
// computer. The tree under disk and the bytes of the image are separate views of the table, so a
// test can change the tree and still check that the file has stayed as it was.
class TableEdits : public ::testing::Test {
protected:
    // The order matters: the label must be on the image before it is opened and the refresh builds
    // the tree from it. The snapshot comes last, so later comparisons start from the bytes as they
    // stand once the disk has been read.
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("sfdisk");
        CORVALEN_REQUIRE_TOOL("partx");
        image = box.MakeImage("disk.img", kImageBytes);
        DaTesting::SfdiskLabel(image, kLayout);
        disk = ImageDisk::OpenHost(image).release();
        ASSERT_NE(disk, nullptr);
        computer.append_disk(disk);
        ASSERT_TRUE(refresh_holders(&computer, 0, nullptr).IsEmpty());
        before = TestSupport::ReadFile(image);
    }

    // Finds a partition in the tree by its first sector. Tables are skipped, so the start of the
    // extended partition is not found this way. The result is null when nothing starts there, and
    // the tests dereference it directly, so a start passed in must exist at that moment.
    partition_holder* At(uint64_t start) {
        partition_holder* found = nullptr;
        for_each_tree_holder(disk->current_root(), [&](holder& h) {
            if (!h.is_table() && h.start() == start)
                found = static_cast<partition_holder*>(&h);
        });
        return found;
    }

    // The image passes sfdisk's check, and sfdisk, partx and the tree agree with what was meant.
    void ExpectLayout(const std::vector<OracleEntry>& meant) {
        // The vectors are compared in order, so the meant entries must stand in order of partition
        // number. These are EXPECT checks, so a mismatch in one reader does not hide what the
        // others saw.
        EXPECT_TRUE(DaTesting::SfdiskVerifies(image));
        EXPECT_EQ(DaTesting::SfdiskEntries(image), meant);
        EXPECT_EQ(DaTesting::PartxEntries(image), meant);
        EXPECT_EQ(DaTesting::TreeEntries(*disk), meant);
    }

    // Compares the whole file with the snapshot. A write that put back identical bytes would also
    // pass.
    bool Unchanged() { return TestSupport::ReadFile(image) == before; }

    TestSupport::Sandbox box;
    std::string image;
    DaTesting::TestComputer computer;
    ImageDisk* disk = nullptr;
    std::string before;
};

// The extended partition takes number 3 and is left out of these lists, which is why the numbers
// go from 2 to 5. Logical drives count from 5 whatever the number of primaries.
const std::vector<OracleEntry> kAsRead = {
    {1, 2048, 8192, 0x83, true},
    {2, 10240, 8192, 0x07, false},
    {5, 32768, 4096, 0x83, false},
    {6, 53248, 4096, 0x0B, false},
};

TEST_F(TableEdits, ReadAsSfdiskWrote) {
    ExpectLayout(kAsRead);
}

TEST_F(TableEdits, PrimaryIntoChosenSlot) {
    Fdisk::Error error;
    // Sectors 100000 to 108191 lie behind the extended partition, which ends before 30720 + 61440
    // = 92160. For a primary the lead equals the start. Slot 3 counts from zero, so sfdisk shows
    // the partition as number 4.
    partition_holder* p =
        create_partition(100000, 100000, 8192, true, disk, 0x0C, nullptr, true, 3, &error);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(error.IsEmpty());
    EXPECT_EQ(p->index(), 3U);
    EXPECT_EQ(p->id() % 2, 0U);
    std::vector<OracleEntry> meant = kAsRead;
    // Number 4 sorts before the logical drives, so the entry goes in at index 2 and not at the
    // end.
    meant.insert(meant.begin() + 2, {4, 100000, 8192, 0x0C, false});
    ExpectLayout(meant);
}

TEST_F(TableEdits, LogicalAfterTheLastAndBetweenTwo) {
    Fdisk::Error error;
    // For a logical drive the lead is the distance back to its record: 73728 - 2048 = 71680, which
    // is behind the last drive's end at 57344. The drive ends before 77824, still inside the
    // extended partition. The slot argument 4 lies past slots 0 to 3 and picks none.
    partition_holder* p =
        create_partition(73728, 2048, 4096, false, disk, 0x07, nullptr, true, 4, &error);
    EXPECT_TRUE(error.IsEmpty()) << std::hex << error.GetCode();
    ASSERT_NE(p, nullptr);
    std::vector<OracleEntry> meant = kAsRead;
    meant.push_back({7, 73728, 4096, 0x07, false});
    ExpectLayout(meant);

    // The gap between the two original drives runs from 36864 to the second record at 51200. The
    // new record at 40960 and the drive up to 47103 fit into it.
    ASSERT_NE(create_partition(43008, 2048, 4096, false, disk, 0x06, nullptr, true, 4, &error),
              nullptr);
    meant = kAsRead;
    // Logical numbers follow the position on the disk and not the order of creation. The new drive
    // becomes 6, and the drives at 53248 and 73728 move up to 7 and 8.
    meant.insert(meant.begin() + 3, {6, 43008, 4096, 0x06, false});
    meant[4].number = 7;
    meant.push_back({8, 73728, 4096, 0x07, false});
    ExpectLayout(meant);
}

TEST_F(TableEdits, RemoveActiveTypeHide) {
    // Removing the first logical drive renumbers the one behind it from 6 to 5, while its start
    // and size must stay the same.
    ASSERT_TRUE(remove_partition(At(32768), true, false, nullptr, false).IsEmpty());
    std::vector<OracleEntry> meant = {kAsRead[0], kAsRead[1], {5, 53248, 4096, 0x0B, false}};
    ExpectLayout(meant);

    // Making one primary active must take the flag from the other, so both entries change in the
    // expected list. The second call moves it back to show that this works in either direction.
    ASSERT_TRUE(set_partition_active(*At(10240), true).IsEmpty());
    meant[0].active = false;
    meant[1].active = true;
    ExpectLayout(meant);
    ASSERT_TRUE(set_partition_active(*At(2048), true).IsEmpty());
    meant[0].active = true;
    meant[1].active = false;
    ExpectLayout(meant);

    ASSERT_TRUE(set_partition_type(*At(53248), 0x0C, true).IsEmpty());
    meant[2].type = 0x0C;
    ExpectLayout(meant);

    // Hiding adds 0x10 to the type, so 0x07 stands as 0x17 on the disk. Showing the partition
    // again must bring back 0x07 exactly.
    ASSERT_TRUE(set_hide_code(*At(10240), partition_entry::kHiddenType, true).IsEmpty());
    meant[1].type = 0x17;
    ExpectLayout(meant);
    ASSERT_TRUE(set_hide_code(*At(10240), partition_entry::kShown, true).IsEmpty());
    meant[1].type = 0x07;
    ExpectLayout(meant);
}

TEST_F(TableEdits, RemovalRecordKeepsTheIdentity) {
    partition_holder* p = At(10240);
    // The id is copied before the removal, because p is not to be used once its partition is gone.
    const uint32_t id = p->id();
    removal_record record;
    ASSERT_TRUE(remove_partition(p, true, false, &record, false).IsEmpty());
    EXPECT_EQ(record.id, id);
    // No slot is asked for, yet the partition must return to the one that the removal freed: the
    // final check expects number 2 again. Handing over the record is what lets the new holder take
    // the old id.
    partition_holder* again =
        create_partition(10240, 10240, 8192, true, disk, 0x07, &record, true, 4, nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->id(), id);
    EXPECT_EQ(record.volume, nullptr);
    ExpectLayout(kAsRead);
}

TEST_F(TableEdits, UnappliedEditsWriteNothingUntilAWriteRefresh) {
    // The four edits pass false for apply and so change the tree alone. The later ones already see
    // the earlier ones: the move to slot 3 meets the partition just created there.
    ASSERT_NE(create_partition(100000, 100000, 8192, true, disk, 0x83, nullptr, false, 4, nullptr),
              nullptr);
    ASSERT_TRUE(set_partition_active(*At(10240), false).IsEmpty());
    ASSERT_TRUE(set_partition_type(*At(53248), 0x0C, false).IsEmpty());
    ASSERT_TRUE(move_to_slot(*At(10240), 3, false).IsEmpty());
    EXPECT_TRUE(Unchanged());
    // Marking the changed tables and refreshing in write mode writes them.
    disk->current_root()->set_modified(true);
    // The walk marks the tables it meets, so the records of the logical drives are written along
    // with the MBR.
    for_each_tree_holder(disk->current_root(), [](holder& h) {
        if (h.is_table())
            h.set_modified(true);
    });
    ASSERT_TRUE(
        refresh_holders(&computer, partition_walker::kWrite | partition_walker::kCompress, disk)
            .IsEmpty());
    // The move left slot 1 empty, so making room at slot 3 shifted the extended partition from
    // slot 2 to 1 and the new partition from 3 to 2. The result is number 3 for the new one and 4
    // for the moved one, with the extended partition at number 2.
    ExpectLayout({{1, 2048, 8192, 0x83, false},
                  {3, 100000, 8192, 0x83, false},
                  {4, 10240, 8192, 0x07, true},
                  {5, 32768, 4096, 0x83, false},
                  {6, 53248, 4096, 0x0C, false}});
}

TEST_F(TableEdits, RemovalErasesTheBootEntryWhenAppliedOrForced) {
    // Static storage lets the lambda below use the list without capturing it. The list then
    // outlives a run of the test, so it is cleared first.
    static std::vector<std::pair<uint64_t, bool>> erased;
    erased.clear();
    const boot_entry_tracker::eraser previous =
        boot_entry_tracker::install_erase_for_holder([](holder& h, bool force) -> Fdisk::Error {
            erased.emplace_back(h.start(), force);
            return {};
        });
    // Three ways to remove: neither applied nor forced, forced without applying, and applied
    // without force. The first must not reach the eraser at all, so two calls are expected, and
    // the flag passed on tells the forced one from the applied one.
    ASSERT_TRUE(remove_partition(At(53248), false, false, nullptr, false).IsEmpty());
    ASSERT_TRUE(remove_partition(At(32768), false, false, nullptr, true).IsEmpty());
    ASSERT_TRUE(remove_partition(At(10240), true, false, nullptr, false).IsEmpty());
    (void)boot_entry_tracker::install_erase_for_holder(previous);
    EXPECT_EQ(erased, (std::vector<std::pair<uint64_t, bool>>{{32768, true}, {10240, false}}));
}

TEST_F(TableEdits, DamagingCreationsAreRefused) {
    struct Case {
        const char* name;
        uint64_t start;
        uint64_t lead;
        uint64_t size;
        bool primary;
    };
    // The regions in numbers: 9000 to 13095 runs over both primaries; 20480 + 16384 = 36864 passes
    // the extended start at 30720; a record for 36864 would stand at 34816, inside the first
    // drive; the partition at 51200 would cover the second drive's record; 120000 + 20000 = 140000
    // exceeds 131072 sectors. A lead above the start would put the record below sector 0, and
    // 0x100000000 is the first size that no 32-bit field holds.
    const Case cases[] = {
        {"overlaps a primary partition", 9000, 9000, 4096, true},
        {"reaches into the extended partition", 20480, 20480, 16384, true},
        {"overlaps a logical drive", 34816, 2048, 4096, false},
        {"record on a logical drive", 36864, 2048, 4096, false},
        {"record on a table", 51200, 1, 1024, false},
        {"leaves the disk", 120000, 120000, 20000, true},
        {"lead above the start", 100000, 100001, 100, true},
        {"logical lead above the start", 100, 200, 100, false},
        {"size past 32 bits", 100000, 100000, 0x100000000ULL, true},
        {"empty", 100000, 100000, 0, true},
    };
    // The cases share one disk, so the tree is checked after each as well as the file: a refused
    // creation must leave no holder behind that could affect the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(create_partition(c.start, c.lead, c.size, c.primary, disk, 0x83, nullptr, true, 4,
                                   nullptr),
                  nullptr);
        EXPECT_TRUE(Unchanged());
        EXPECT_EQ(DaTesting::TreeEntries(*disk), kAsRead);
    }
}

TEST_F(TableEdits, FullTableRefusesAPrimary) {
    ASSERT_NE(create_partition(100000, 100000, 8192, true, disk, 0x83, nullptr, true, 4, nullptr),
              nullptr);
    // The first creation was applied and took the fourth slot, so the snapshot is taken anew. The
    // second request names free sectors behind 108191, which leaves the lack of a slot as the
    // reason for the refusal.
    before = TestSupport::ReadFile(image);
    EXPECT_EQ(create_partition(110000, 110000, 8192, true, disk, 0x83, nullptr, true, 4, nullptr),
              nullptr);
    EXPECT_TRUE(Unchanged());
}

TEST_F(TableEdits, RemovalMarksAndFreedLetters) {
    computer.set_option(da_computer_option::kFreeMarkedLetters, true);
    computer.set_free_letters_working(0);
    // The letter gives the marking something to free. Bit 0 of the mask stands for C, so E is bit
    // 2 and the mask becomes 4.
    At(32768)->set_assigned_letter('E');
    holder* first_record = At(32768)->parent();
    holder* second_record = At(53248)->parent();
    // A logical drive has a record of its own as parent, so the marks of the two records can be
    // told apart below.
    ASSERT_NE(first_record, second_record);

    ASSERT_TRUE(mark_for_removal(*At(32768), true).IsEmpty());
    EXPECT_EQ(At(32768)->removal_mark(), holder::kPartitionMarked);
    EXPECT_EQ(computer.free_letters_working(), 1u << ('E' - 'C'));
    // The record keeps only its link onwards: marked; the MBR never is.
    EXPECT_EQ(first_record->removal_mark(), holder::kTableMarked);
    EXPECT_EQ(disk->current_root()->removal_mark(), 0U);
    EXPECT_EQ(second_record->removal_mark(), 0U);
    ASSERT_TRUE(mark_for_removal(*At(53248), true).IsEmpty());
    EXPECT_EQ(second_record->removal_mark(), holder::kTableMarked);
    // Marking again changes no letter.
    ASSERT_TRUE(mark_for_removal(*At(32768), true).IsEmpty());
    EXPECT_EQ(computer.free_letters_working(), 1u << ('E' - 'C'));

    // Unmarking takes back the freed letter and the mark of this drive's record. The other record
    // stays marked, because its own drive still is.
    ASSERT_TRUE(mark_for_removal(*At(32768), false).IsEmpty());
    EXPECT_EQ(computer.free_letters_working(), 0U);
    EXPECT_EQ(first_record->removal_mark(), 0U);
    EXPECT_EQ(second_record->removal_mark(), holder::kTableMarked);

    // Clearing works over the whole computer. The marks live in memory, so the image has not
    // changed at the end.
    ASSERT_TRUE(clear_removal_marks(&computer).IsEmpty());
    EXPECT_EQ(At(53248)->removal_mark(), 0U);
    EXPECT_EQ(second_record->removal_mark(), 0U);
    EXPECT_TRUE(Unchanged());
}

TEST_F(TableEdits, HideCodesOfTheDisk) {
    ASSERT_TRUE(da_set_hide_codes(&computer, partition_entry::kHiddenType, disk, true).IsEmpty());
    std::vector<OracleEntry> meant = kAsRead;
    // The expected types come from the same mapping the oracles use, since not all types hide in
    // the same way.
    for (OracleEntry& e : meant)
        e.type = DaTesting::OnDiskType(e.type, partition_entry::kHiddenType);
    EXPECT_TRUE(DaTesting::SfdiskVerifies(image));
    EXPECT_EQ(DaTesting::TreeEntries(*disk), meant);
    // The types that hide by adding 0x10 stand so on the disk.
    const std::vector<OracleEntry> onDisk = DaTesting::SfdiskEntries(image);
    ASSERT_EQ(onDisk.size(), meant.size());
    // Entries 1 and 3 are the NTFS and FAT32 ones, which become 0x17 and 0x1B. The Linux entries
    // are checked through the tree alone.
    EXPECT_EQ(onDisk[1], meant[1]);
    EXPECT_EQ(onDisk[3], meant[3]);
    ASSERT_TRUE(da_set_hide_codes(&computer, partition_entry::kShown, disk, true).IsEmpty());
    ExpectLayout(kAsRead);
}

TEST_F(TableEdits, LettersAndFreeSpaceTests) {
    partition_holder* p = At(2048);
    // The letter calls are tried on a partition with a volume, so one is attached if the refresh
    // gave it none.
    if (p->volume() == nullptr)
        attach_volume_handler(*p, new vol_handler(0));
    ASSERT_TRUE(set_letter_and_apply(*p, 'F', true).IsEmpty());
    EXPECT_EQ(p->assigned_letter(), 'F');
    EXPECT_FALSE(computer.letters_changed());  // not mounted: the disk keeps it
    // The character '!' removes the letter: the assigned letter reads 0 afterwards.
    ASSERT_TRUE(set_letter_and_apply(*p, '!', false).IsEmpty());
    EXPECT_EQ(p->assigned_letter(), 0);

    const Fdisk::Geometry& g = disk->GetGeometry();
    // maxHead is the highest head number, hence the + 1. With 255 heads and 63 sectors a cylinder
    // has 16065 sectors; tiny then covers 16066 to 32128 and stops short of the next cylinder
    // start at 32130, while roomy spans two whole cylinders.
    const uint64_t cylinder = uint64_t(g.maxHead + 1) * g.sectorsPerTrack;
    disk->set_can_create(true);
    holder tiny(disk, cylinder + 1, cylinder - 2, 0, nullptr);
    holder roomy(disk, cylinder + 1, 3 * cylinder, 0, nullptr);
    // This start is the first that does not fit into 32 bits, so the region counts as too small
    // whatever its size. The next holder has no disk and so no geometry to measure by.
    holder far(disk, 0x100000000ULL, 100, 0, nullptr);
    holder nowhere(nullptr, 0, 100, 0, nullptr);
    holder empty(disk, 2 * cylinder, 0, 0, nullptr);  // at a cylinder start, but no sector
    EXPECT_TRUE(too_small_for_partition(tiny));
    EXPECT_TRUE(too_small_for_partition(empty));
    EXPECT_FALSE(can_create_here(empty));
    EXPECT_FALSE(too_small_for_partition(roomy));
    EXPECT_TRUE(too_small_for_partition(far));
    EXPECT_TRUE(too_small_for_partition(nowhere));
    // Room alone does not decide: the answer for a large enough region must follow the disk's own
    // state, for primaries the presence of a free slot.
    EXPECT_EQ(can_create_here(roomy), disk->can_create());
    EXPECT_FALSE(can_create_here(tiny));
    EXPECT_EQ(can_create_primary_here(roomy), disk->primary_slot_free());
    EXPECT_FALSE(can_create_primary_here(*At(2048)));
}

TEST_F(TableEdits, TypesNormalisedToTheirChsClasses) {
    // 0x0E at 2048 has 8192 sectors and falls to 0x04; 0x0C at 53248 falls to 0x0B, the type it
    // had at first. So the expected list differs from the original in one entry.
    ASSERT_TRUE(set_partition_type(*At(2048), 0x0E, true).IsEmpty());
    ASSERT_TRUE(set_partition_type(*At(53248), 0x0C, true).IsEmpty());
    ASSERT_TRUE(set_type_class(*At(32768), true, true).IsEmpty());  // Linux: no class
    ASSERT_TRUE(normalize_partition_types(&computer, false, disk, true).IsEmpty());
    std::vector<OracleEntry> meant = kAsRead;
    meant[0].type = 0x04;  // FAT16 below 65,536 sectors
    ExpectLayout(meant);
    ASSERT_TRUE(set_type_class(*At(2048), true, true).IsEmpty());
    meant[0].type = 0x0E;
    ExpectLayout(meant);
    // This change is not applied, so the tree alone is compared; the image still holds 0x0B.
    ASSERT_TRUE(set_type_class(*At(53248), true, false).IsEmpty());
    meant[3].type = 0x0C;
    EXPECT_EQ(DaTesting::TreeEntries(*disk), meant);
    // The size decides here and not the present type: this is the NTFS partition, with 8192
    // sectors.
    EXPECT_EQ(fat16_type_by_size(*At(10240)), 0x04U);
}

// A table write that fails makes the applied edit fail with the device's error; the edit stays
// in memory for a later write.
TEST(TableEditWrites, FailedWriteFailsTheEdit) {
    using Fdisk::Mbr::Testing::MakeDisk;
    DaTesting::TestComputer computer;
    auto* disk = new DaTesting::SparsePlainDisk(MakeDisk(1 << 16, {{0, {{{0x83, 2048, 4096}}}}}));
    computer.append_disk(disk);
    ASSERT_TRUE(refresh_holders(&computer, 0, nullptr).IsEmpty());
    // Sector 0 holds the MBR, so a write of the primary table fails from here on.
    disk->failingWrites = {0};
    Fdisk::Error error;
    // Null here does not mean that nothing happened. Unlike a refused creation, the new partition
    // stays in the tree, which therefore has two entries.
    EXPECT_EQ(create_partition(8192, 8192, 4096, true, disk, 0x07, nullptr, true, 4, &error),
              nullptr);
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_EQ(DaTesting::TreeEntries(*disk).size(), 2U);
    holder* first = nullptr;
    for_each_tree_holder(disk->current_root(), [&](holder& h) {
        if (!h.is_table() && h.start() == 2048)
            first = &h;
    });
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(set_partition_type(*first, 0x0C, true).IsEmpty());
    EXPECT_FALSE(set_partition_active(*first, true).IsEmpty());
    EXPECT_TRUE(set_partition_type(*first, 0x0B, false).IsEmpty());  // not applied: no write
    // Once the device takes writes again, a write refresh writes what is pending.
    disk->failingWrites.clear();
    EXPECT_TRUE(apply_table_change(&computer, true, disk, true).IsEmpty());
}

TEST(MakeRoom, Moves) {
    struct Case {
        const char* name;
        std::vector<uint8_t> types;  // slots 0 to 3
        uint32_t slot;
        std::vector<uint8_t> after;
    };
    // A zero type marks an empty slot. In "above", slot 3 is empty, so 0x0B moves to 3 and 0x07 to
    // 2, which frees slot 1. In "nearest below", slot 2 is the closest gap, so 0x83 moves down one
    // place and 0x0C stays. A full table is left as it is.
    const std::vector<Case> cases = {
        {"below", {0, 0, 0x83, 0x07}, 2, {0, 0x83, 0, 0x07}},
        {"above", {0x83, 0x07, 0x0B, 0}, 1, {0x83, 0, 0x07, 0x0B}},
        {"empty slot", {0x83, 0, 0x07, 0}, 1, {0x83, 0, 0x07, 0}},
        {"full", {1, 2, 3, 4}, 2, {1, 2, 3, 4}},
        {"nearest below", {0, 0x0C, 0, 0x83}, 3, {0, 0x0C, 0x83, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table has no disk or parent; the moves are checked on its entries in memory.
        table_holder table(nullptr, 0, 0, nullptr);
        for (uint32_t s = 0; s < 4; ++s)
            table.entry(s).raw.SetType(c.types[s]);
        make_room(table, c.slot);
        std::vector<uint8_t> after;
        for (uint32_t s = 0; s < 4; ++s)
            after.push_back(table.entry(s).type());
        EXPECT_EQ(after, c.after);
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
