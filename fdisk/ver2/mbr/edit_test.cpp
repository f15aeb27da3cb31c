// Edits of a loaded disk table: where new primary and logical partitions go and how the chain is
// linked, deletions with their repairs, retyping, hiding, conversions, moves and resizes; that a
// failed edit leaves the table exactly as it was; that what a moved or converted partition must
// keep (status byte, hidden mode, slot) is kept. Every successful edit is committed and the disk
// loaded again: the same partitions, nothing left to repair, a sound layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "fdisk/ver2/mbr/disk_table.h"
#include "fdisk/ver2/mbr/testing/layout_checks.h"
#include "fdisk/ver2/mbr/testing/partition_tools.h"
#include "fdisk/ver2/mbr/testing/table_builder.h"
#include "fdisk/ver2/testing/sparse_disk.h"
#include "fdisk/ver2/testing/thrown_code.h"

namespace Fdisk::Mbr {
namespace {
namespace CORVALEN_UNIT {

using Fdisk::Testing::SparseDisk;
using Fdisk::Testing::ThrownCode;
using Testing::Partition;
using Testing::Slot;
using Testing::Table;

// Geometry 63 sectors per track, 255 heads.
constexpr uint32_t kTrack = 63;
constexpr uint32_t kCyl = 255 * kTrack;
constexpr uint64_t kSectors = 400ull * kCyl;
constexpr uint32_t kLogical = kCyl - kTrack;  // a logical partition of one cylinder's region

// A cylinder's first sector.
constexpr uint32_t Cyl(uint32_t c) {
    return c * kCyl;
}

// One primary partition (cylinder 0 after the first track) and an extended partition from
// cylinder 2 to the end of cylinder 4 with two EBRs, at cylinders 2 and 4, each with a logical
// partition one track after it. Cylinder 1 and cylinder 3 are free.
std::vector<Table> Chain() {
    return {
        {0, {Slot{0x07, kTrack, kCyl - kTrack}, Slot{0x05, Cyl(2), 3 * kCyl}, Slot{}, Slot{}}},
        {Cyl(2), {Slot{0x83, kTrack, kLogical}, Slot{0x05, Cyl(4) - Cyl(2), kCyl}, Slot{}, Slot{}}},
        {Cyl(4), {Slot{0x0B, kTrack, kLogical}, Slot{}, Slot{}, Slot{}}},
    };
}

// An MBR that holds nothing yet.
std::vector<Table> Blank() {
    return {{0, {Slot{}, Slot{}, Slot{}, Slot{}}}};
}

// The status byte of a slot of a table sector.
constexpr size_t StatusAt(int slot) {
    return 0x1BE + 16 * static_cast<size_t>(slot);
}

// What a table sector holds, slot by slot: type byte, start field, count.
struct Raw {
    uint32_t type, start, count;
    bool operator==(const Raw&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Raw& r) {
    return out << "{0x" << std::hex << r.type << std::dec << ", " << r.start << ", " << r.count
               << "}";
}

class MbrEdit : public ::testing::Test {
protected:
    // A byte written into a table sector before the disk is loaded (a status byte, say).
    struct Poke {
        uint64_t sector;
        size_t offset;
        uint8_t value;
    };
    void LoadFrom(const std::vector<Table>& tables, uint64_t sectors = kSectors,
                  const std::vector<Poke>& pokes = {}) {
        disk = Testing::MakeDisk(sectors, tables);
        for (const Poke& poke : pokes) {
            std::vector<uint8_t> bytes = disk->Get(poke.sector);
            bytes[poke.offset] = poke.value;
            disk->Put(poke.sector, bytes);
        }
        table = std::make_unique<DiskTable>(*disk);
        const Error error = table->Load();
        ASSERT_TRUE(error.IsEmpty()) << std::hex << error.GetCode();
        // A table read from these disks needs no repair: nothing is written but the edits.
        ASSERT_TRUE(table->Commit().IsEmpty());
        ASSERT_TRUE(Testing::WrittenSectors(*disk).empty());
    }
    std::vector<Partition> Partitions() const {
        return Testing::DataPartitions(table->GetLayout());
    }
    // Commits, then loads the disk again: nothing to repair, the same partitions, every table
    // written with a valid hidden-type block, a sound layout.
    void CommitAndReload() {
        const Testing::Reloaded again = Testing::CommitAndLoadAgain(*table, *disk);
        const std::vector<Entry> layout = again.table.GetLayout();
        EXPECT_EQ(Testing::CheckLayout(again.table, layout), "");
        EXPECT_EQ(Testing::DataPartitions(layout), Partitions());
    }
    std::vector<Raw> Slots(uint64_t sector) const {
        std::vector<Raw> slots;
        for (const RawEntry& raw : Testing::ReadTable(*disk, sector).table.entries)
            slots.push_back({raw.Type(), raw.Start(), raw.Count()});
        return slots;
    }
    // A slot and the hidden-type block of a table sector on the disk.
    RawEntry OnDisk(uint64_t sector, int slot) const {
        return Testing::ReadTable(*disk, sector).table.entries[slot];
    }
    HiddenTypeBlock BlockOnDisk(uint64_t sector) const {
        return Testing::ReadTable(*disk, sector).table.hidden;
    }
    // Everything of the table that a commit could write or an edit could change.
    std::string Snapshot() const {
        std::string s(reinterpret_cast<const char*>(&table->GetImage()), sizeof(TableSector));
        for (const Entry& e : table->GetEntries()) {
            s += std::string(reinterpret_cast<const char*>(&e.GetRaw()), sizeof(RawEntry));
            s += std::to_string(e.GetStart()) + "/" + std::to_string(e.GetTableSector()) + "/" +
                 std::to_string(e.GetBase()) + "/" + std::to_string(e.GetSlot()) + "/" +
                 std::to_string(e.IsDirty()) + "/" + std::to_string(e.GetType()) + ";";
            if (e.GetTable())
                s += std::string(reinterpret_cast<const char*>(&*e.GetTable()), sizeof(TableImage));
        }
        return s + std::to_string(table->IsImageDirty());
    }

    std::unique_ptr<SparseDisk> disk;
    std::unique_ptr<DiskTable> table;
};

TEST_F(MbrEdit, PrimaryPartitionsBeginOnTrackStartsAndEndOnCylinderEnds) {
    struct Case {
        const char* what;
        std::vector<Table> tables;
        uint64_t first, count;
        bool aligned;
        uint64_t start, end;  // expected, end inclusive
    };
    // A partition that begins on the first sector of cylinder 2.
    const std::vector<Table> next = {{0, {Slot{}, Slot{0x83, Cyl(2), kCyl}, Slot{}, Slot{}}}};
    const Case cases[] = {
        // Sector 100 lies in the second track: the next track start; the end goes down to the
        // last whole cylinder below sector 1 000 099.
        {"inside a track", Blank(), 100, 1000000, true, 126, 62ull * kCyl - 1},
        {"at the second track", Blank(), kTrack, 2 * kCyl, true, 2 * kTrack, 2ull * kCyl - 1},
        {"at a cylinder start", Blank(), Cyl(3), kCyl, true, Cyl(3), Cyl(4) - 1},
        {"without alignment", Blank(), 100, 3 * kCyl, false, 100, 3ull * kCyl - 1},
        {"ending on the sector before the next partition", next, Cyl(1), kCyl, true, Cyl(1),
         Cyl(2) - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadFrom(c.tables);
        std::vector<Partition> expected = Partitions();
        const Entry e = table->CreatePrimary(c.first, c.count, 0x83, c.aligned);
        EXPECT_EQ(e.GetStart(), c.start);
        EXPECT_EQ(e.End() - 1, c.end);
        EXPECT_EQ(e.GetSlot(), 0);
        expected.insert(expected.begin(), {c.start, c.end - c.start + 1, 0x83});
        EXPECT_EQ(Partitions(), expected);
        CommitAndReload();
        EXPECT_EQ(Slots(0)[0], (Raw{0x83, uint32_t(c.start), uint32_t(c.end - c.start + 1)}));
    }
}

TEST_F(MbrEdit, LogicalPartitionsAreLinkedWhereTheyLie) {
    struct Case {
        const char* what;
        std::vector<Table> tables;
        uint64_t first, count;
        uint32_t type;
        uint64_t ebr;  // where the new EBR is expected
        // The table sectors the edit touches, as expected afterwards.
        std::vector<std::pair<uint64_t, std::vector<Raw>>> sectors;
    };
    const Raw none{0, 0, 0};
    const Case cases[] = {
        {"on a disk without extended partition: the extended partition in slot 1",
         {{0, {Slot{0x07, kTrack, kCyl - kTrack}, Slot{}, Slot{}, Slot{}}}},
         20000,  // the region runs from the next cylinder start to the last cylinder end
         2 * kCyl,
         0x83,
         Cyl(2),
         {{0, {Raw{0x07, kTrack, kCyl - kTrack}, Raw{0x05, Cyl(2), kCyl}, none, none}},
          {Cyl(2), {Raw{0x83, kTrack, kLogical}, none, none, none}}}},
        {"after the last EBR: linked from its slot 1, the extended partition grows",
         Chain(),
         Cyl(5),
         kCyl,
         0x83,
         Cyl(5),
         {{0, {Raw{0x07, kTrack, kCyl - kTrack}, Raw{0x05, Cyl(2), 4 * kCyl}, none, none}},
          {Cyl(4), {Raw{0x0B, kTrack, kLogical}, Raw{0x05, Cyl(5) - Cyl(2), kCyl}, none, none}},
          {Cyl(5), {Raw{0x83, kTrack, kLogical}, none, none, none}}}},
        {"before the first EBR: the new EBR is the extended partition, the chain re-expressed",
         Chain(),
         Cyl(1),
         kCyl,
         0x0C,  // a logical partition takes the CHS variant
         Cyl(1),
         {{0, {Raw{0x07, kTrack, kCyl - kTrack}, Raw{0x05, Cyl(1), 4 * kCyl}, none, none}},
          {Cyl(1), {Raw{0x0B, kTrack, kLogical}, Raw{0x05, Cyl(1), kCyl}, none, none}},
          {Cyl(2), {Raw{0x83, kTrack, kLogical}, Raw{0x05, Cyl(3), kCyl}, none, none}},
          {Cyl(4), {Raw{0x0B, kTrack, kLogical}, none, none, none}}}},
        {"between two EBRs: in the slot that linked the later one, linking to it",
         Chain(),
         Cyl(3),
         kCyl,
         0x07,
         Cyl(3),
         {{0, {Raw{0x07, kTrack, kCyl - kTrack}, Raw{0x05, Cyl(2), 3 * kCyl}, none, none}},
          {Cyl(2), {Raw{0x83, kTrack, kLogical}, Raw{0x05, kCyl, kCyl}, none, none}},
          {Cyl(3), {Raw{0x07, kTrack, kLogical}, Raw{0x05, 2 * kCyl, kCyl}, none, none}},
          {Cyl(4), {Raw{0x0B, kTrack, kLogical}, none, none, none}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadFrom(c.tables);
        std::vector<Partition> expected = Partitions();
        const Entry e = table->CreateLogical(c.first, c.count, c.type, true);
        EXPECT_EQ(e.GetStart(), c.ebr + kTrack);
        EXPECT_EQ(e.GetCount(), kLogical);
        EXPECT_EQ(e.GetTableSector(), c.ebr);
        EXPECT_EQ(e.GetSlot(), 0);
        expected.push_back({c.ebr + kTrack, kLogical, c.type == 0x0C ? 0x0Bu : c.type});
        std::sort(expected.begin(), expected.end(),
                  [](const Partition& a, const Partition& b) { return a.start < b.start; });
        EXPECT_EQ(Partitions(), expected);
        CommitAndReload();
        for (const auto& [sector, slots] : c.sectors)
            EXPECT_EQ(Slots(sector), slots) << "table at " << sector;
    }
}

TEST_F(MbrEdit, DeletionsUnlinkEmptiedEbrs) {
    const Raw none{0, 0, 0};
    // The only logical partition of the first EBR: the second EBR becomes the extended
    // partition, in the same slot of the MBR.
    LoadFrom(Chain());
    EXPECT_TRUE(table->DeleteEntry(Cyl(2) + kTrack));
    EXPECT_EQ(Partitions(), (std::vector<Partition>{{kTrack, kCyl - kTrack, 0x07},
                                                    {Cyl(4) + kTrack, kLogical, 0x0B}}));
    CommitAndReload();
    EXPECT_EQ(Slots(0), (std::vector<Raw>{Raw{0x07, kTrack, kCyl - kTrack}, Raw{0x05, Cyl(4), kCyl},
                                          none, none}));

    // Then the last logical partition of all: the extended entry leaves the MBR.
    EXPECT_TRUE(table->DeleteEntry(Cyl(4) + kTrack));
    CommitAndReload();
    EXPECT_EQ(Slots(0), (std::vector<Raw>{Raw{0x07, kTrack, kCyl - kTrack}, none, none, none}));

    // A primary partition; the last logical partition of a longer chain shrinks the extended
    // partition.
    LoadFrom(Chain());
    EXPECT_FALSE(table->DeleteEntry(kTrack));
    EXPECT_TRUE(table->DeleteEntry(Cyl(4) + kTrack));
    CommitAndReload();
    EXPECT_EQ(Slots(0), (std::vector<Raw>{none, Raw{0x05, Cyl(2), kCyl}, none, none}));
    EXPECT_EQ(Slots(Cyl(2)), (std::vector<Raw>{Raw{0x83, kTrack, kLogical}, none, none, none}));
}

TEST_F(MbrEdit, RefusedEditsLeaveTheTableAsItWas) {
    struct Case {
        const char* what;
        std::vector<Table> tables;
        std::function<void(DiskTable&)> edit;
        uint32_t code;
    };
    // Four primary partitions, or three and the extended partition.
    const std::vector<Table> fullMbr = {
        {0,
         {Slot{0x07, kTrack, kCyl - kTrack}, Slot{0x05, Cyl(2), 3 * kCyl},
          Slot{0x83, Cyl(10), kCyl}, Slot{0x83, Cyl(12), kCyl}}},
        Chain()[1],
        Chain()[2],
    };
    const std::vector<Table> fourPrimaries = {
        {0,
         {Slot{0x07, kTrack, kCyl - kTrack}, Slot{0x83, Cyl(2), kCyl}, Slot{0x83, Cyl(4), kCyl},
          Slot{0x83, Cyl(6), kCyl}}},
    };
    const uint64_t beyond32 = 0x100000000ull;
    const Case cases[] = {
        {"a fifth primary partition", fourPrimaries,
         [](DiskTable& t) { (void)t.CreateEntry(Cyl(8), kCyl, true, 0x83, true); },
         Codes::kNoFreeSlot},
        {"a logical partition without a free slot for the extended one", fourPrimaries,
         [](DiskTable& t) { (void)t.CreateEntry(Cyl(8), kCyl, false, 0x83, true); },
         Codes::kNoFreeSlot},
        {"one sector into the next partition",
         {{0, {Slot{}, Slot{0x83, Cyl(2) - 1, kCyl}, Slot{}, Slot{}}}},
         [](DiskTable& t) { (void)t.CreatePrimary(Cyl(1), kCyl, 0x83, true); },
         Codes::kOverlap},
        {"a primary partition in the extended partition", Chain(),
         [](DiskTable& t) { (void)t.CreatePrimary(Cyl(3), kCyl, 0x83, true); }, Codes::kOverlap},
        {"sector 0", Blank(), [](DiskTable& t) { (void)t.CreatePrimary(0, kCyl, 0x83, false); },
         Codes::kOverlap},
        {"an end inside cylinder 0", Blank(),
         [](DiskTable& t) { (void)t.CreateEntry(kTrack, kCyl - 2 * kTrack, true, 0x83, true); },
         Codes::kEndNotAlignable},
        {"an end beyond the disk", Blank(),
         [](DiskTable& t) { (void)t.CreateEntry(Cyl(398), 10 * kCyl, true, 0x83, true); },
         Codes::kEndNotAlignable},
        {"nothing left after alignment", Blank(),
         [](DiskTable& t) { (void)t.CreatePrimary(Cyl(1) + 10, kCyl - 20, 0x83, true); },
         Codes::kEmptyAfterAlignment},
        {"a first sector beyond 32 bits", Blank(),
         [&](DiskTable& t) { (void)t.CreateEntry(beyond32, kCyl, true, 0x83, true); },
         Codes::kDoesNotFit},
        {"a count beyond 32 bits", Blank(),
         [&](DiskTable& t) { (void)t.CreateEntry(kCyl, beyond32, true, 0x83, true); },
         Codes::kDoesNotFit},
        {"a type of 256", Blank(),
         [](DiskTable& t) { (void)t.CreateEntry(kCyl, kCyl, true, 0x100, true); }, Codes::kBadType},
        {"a new partition of an extended type", Blank(),
         [](DiskTable& t) { (void)t.CreateEntry(kCyl, kCyl, true, 0x0F, true); }, Codes::kBadType},
        {"retyping where no partition begins", Chain(),
         [](DiskTable& t) { (void)t.ChangeType(kTrack + 1, 0x83); }, Codes::kNoPartitionAt},
        {"retyping to 0", Chain(), [](DiskTable& t) { (void)t.ChangeType(kTrack, 0); },
         Codes::kBadType},
        {"retyping to an extended type", Chain(),
         [](DiskTable& t) { (void)t.ChangeType(kTrack, 0x05); }, Codes::kBadType},
        {"hiding a primary partition of an MBR without hidden-type block", Chain(),
         [](DiskTable& t) { (void)t.SetHiddenMode(kTrack, HiddenMode::kByType); },
         Codes::kHiddenRefused},
        {"deleting the extended partition", Chain(), [](DiskTable& t) { t.DeleteEntry(Cyl(2)); },
         Codes::kNoPartitionAt},
        {"a conversion into a full MBR", fullMbr,
         [](DiskTable& t) { (void)t.ConvertEntry(Cyl(2) + kTrack, true); }, Codes::kNoFreeSlot},
        {"a move onto another partition", Chain(),
         [](DiskTable& t) {
             uint64_t first = Cyl(2), count = kCyl;
             (void)t.MoveEntry(kTrack, first, count);
         },
         Codes::kOverlap},
        {"a move beyond 32 bits", Chain(),
         [&](DiskTable& t) {
             uint64_t first = beyond32, count = kCyl;
             (void)t.MoveEntry(kTrack, first, count);
         },
         Codes::kDoesNotFit},
        {"a resize into the extended partition", Chain(),
         [](DiskTable& t) {
             uint64_t first = kTrack, count = 3 * kCyl;
             (void)t.MoveEntry(kTrack, first, count);
         },
         Codes::kOverlap},
        {"a logical partition resized over the next EBR", Chain(),
         [](DiskTable& t) {
             uint64_t first = Cyl(2) + kTrack, count = 3 * kCyl;
             (void)t.MoveEntry(first, first, count);
         },
         Codes::kOverlap},
        {"a logical partition whose extended partition would cover a primary one",
         {{0,
           {Slot{0x07, kTrack, kCyl - kTrack}, Slot{0x05, Cyl(2), 3 * kCyl},
            Slot{0x83, Cyl(5), kCyl}, Slot{}}},
          Chain()[1],
          Chain()[2]},
         [](DiskTable& t) { (void)t.CreateLogical(Cyl(6), kCyl, 0x83, true); },
         Codes::kOverlap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadFrom(c.tables);
        const std::string before = Snapshot();
        EXPECT_EQ(ThrownCode([&] { c.edit(*table); }), c.code);
        EXPECT_EQ(Snapshot(), before);
        // Nothing to write.
        ASSERT_TRUE(table->Commit().IsEmpty());
        EXPECT_TRUE(Testing::WrittenSectors(*disk).empty());
    }
}

TEST_F(MbrEdit, RetypingAndHidingWriteTheTypeByteAndTheHiddenTypeBlock) {
    // Chain's EBRs carry no valid hidden-type block; each gets one with its first edit.
    LoadFrom(Chain());
    EXPECT_TRUE(table->ChangeType(Cyl(2) + kTrack, 0x07));
    (void)table->SetHiddenMode(Cyl(2) + kTrack, HiddenMode::kByType);
    (void)table->SetHiddenMode(Cyl(4) + kTrack, HiddenMode::kByZeroType);
    CommitAndReload();
    EXPECT_EQ(OnDisk(Cyl(2), 0).Type(), 0x17);
    EXPECT_TRUE(BlockOnDisk(Cyl(2)).IsValid());
    EXPECT_EQ(BlockOnDisk(Cyl(2)).RecordedType(0), 0);  // the type byte tells
    EXPECT_EQ(OnDisk(Cyl(4), 0).Type(), 0x00);
    EXPECT_EQ(BlockOnDisk(Cyl(4)).RecordedType(0), 0x0B);

    // A type without a hidden variant is hidden as 0xBB with the real type in the block;
    // visible again, the block forgets it.
    (void)table->ChangeType(Cyl(2) + kTrack, 0x83);
    CommitAndReload();
    EXPECT_EQ(OnDisk(Cyl(2), 0).Type(), 0xBB);
    EXPECT_EQ(BlockOnDisk(Cyl(2)).RecordedType(0), 0x83);
    (void)table->SetHiddenMode(Cyl(2) + kTrack, HiddenMode::kVisible);
    CommitAndReload();
    EXPECT_EQ(OnDisk(Cyl(2), 0).Type(), 0x83);
    EXPECT_EQ(BlockOnDisk(Cyl(2)).RecordedType(0), 0);

    // An MBR read with a valid block may hide its own partitions.
    std::vector<Table> tables = Chain();
    tables[0].hidden = std::array<uint8_t, 4>{0, 0, 0, 0};
    LoadFrom(tables);
    (void)table->SetHiddenMode(kTrack, HiddenMode::kByZeroType);
    CommitAndReload();
    EXPECT_EQ(OnDisk(0, 0).Type(), 0x00);
    EXPECT_EQ(BlockOnDisk(0).RecordedType(0), 0x07);
}

TEST_F(MbrEdit, ConversionsBetweenPrimaryAndLogical) {
    const Raw none{0, 0, 0};
    // An active logical partition whose EBR holds nothing else: the primary partition begins at
    // the EBR's sector and ends where the logical one did, active; the chain loses that EBR.
    LoadFrom(Chain(), kSectors, {{Cyl(4), StatusAt(0), 0x80}});
    Entry primary = table->ConvertEntry(Cyl(4) + kTrack, true);
    EXPECT_EQ(primary.GetStart(), Cyl(4));
    EXPECT_EQ(primary.GetCount(), kCyl);
    EXPECT_EQ(primary.GetSlot(), 2);
    EXPECT_EQ(primary.GetRaw().Status(), 0x80);
    CommitAndReload();
    EXPECT_EQ(Slots(0), (std::vector<Raw>{Raw{0x07, kTrack, kCyl - kTrack}, Raw{0x05, Cyl(2), kCyl},
                                          Raw{0x0B, Cyl(4), kCyl}, none}));
    EXPECT_EQ(OnDisk(0, 2).Status(), 0x80);

    // And back: its EBR on the cylinder start, the partition a track after it, still active.
    const Entry logical = table->ConvertEntry(Cyl(4), false);
    EXPECT_EQ(logical.GetStart(), Cyl(4) + kTrack);
    EXPECT_EQ(logical.GetTableSector(), Cyl(4));
    CommitAndReload();
    EXPECT_EQ(Slots(0), (std::vector<Raw>{Raw{0x07, kTrack, kCyl - kTrack},
                                          Raw{0x05, Cyl(2), 3 * kCyl}, none, none}));
    EXPECT_EQ(OnDisk(Cyl(4), 0).Status(), 0x80);

    // Converting a partition to what it is changes nothing.
    const std::string before = Snapshot();
    EXPECT_EQ(table->ConvertEntry(kTrack, true).GetStart(), kTrack);
    EXPECT_EQ(Snapshot(), before);

    // A hidden logical partition of type 0x83 becomes a visible primary one: this MBR records
    // no hidden types.
    std::vector<Table> hidden = Chain();
    hidden[2].slots[0].type = 0xBB;
    hidden[2].hidden = std::array<uint8_t, 4>{0x83, 0, 0, 0};
    LoadFrom(hidden);
    ASSERT_EQ(table->GetEntries().back().GetHiddenMode(), HiddenMode::kByType);
    primary = table->ConvertEntry(Cyl(4) + kTrack, true);
    EXPECT_EQ(primary.GetHiddenMode(), HiddenMode::kVisible);
    EXPECT_EQ(primary.GetRaw().Type(), 0x83);
    CommitAndReload();

    // A hidden primary partition that becomes logical stays hidden in its EBR, which comes
    // before the first EBR and so becomes the extended partition.
    std::vector<Table> tables = Chain();
    tables[0].slots[0] = Slot{0x17, kTrack, 2 * kCyl - kTrack};
    tables[0].hidden = std::array<uint8_t, 4>{0, 0, 0, 0};
    LoadFrom(tables);
    const Entry converted = table->ConvertEntry(kTrack, false);
    EXPECT_EQ(converted.GetStart(), Cyl(1) + kTrack);
    EXPECT_EQ(converted.GetHiddenMode(), HiddenMode::kByType);
    CommitAndReload();
    EXPECT_EQ(OnDisk(Cyl(1), 0).Type(), 0x17);
    EXPECT_EQ(Slots(0), (std::vector<Raw>{none, Raw{0x05, Cyl(1), 4 * kCyl}, none, none}));
}

TEST_F(MbrEdit, ResizesKeepTheStartAndMovesKeepStatusHiddenModeAndSlot) {
    // An active hidden NTFS partition in slot 2 of an MBR that records hidden types, and a
    // hidden FAT32 logical partition.
    std::vector<Table> tables = Chain();
    tables[0].slots[0] = Slot{};
    tables[0].slots[2] = Slot{0x17, kTrack, kCyl - kTrack};
    tables[0].hidden = std::array<uint8_t, 4>{0, 0, 0, 0};
    tables[2].slots[0].type = 0x1C;
    LoadFrom(tables, kSectors, {{0, StatusAt(2), 0x80}});

    // A resize keeps the first sector (a move would re-align it to sector 126) and everything
    // else of the entry; only the end moves, to a cylinder end.
    uint64_t first = kTrack;
    uint64_t count = 2 * kCyl;
    (void)table->MoveEntry(kTrack, first, count);
    EXPECT_EQ(first, kTrack);
    EXPECT_EQ(count, 2 * kCyl - kTrack);
    // The last logical partition grows: the link to its EBR and the extended partition follow.
    first = Cyl(4) + kTrack;
    count = 3 * kCyl;
    (void)table->MoveEntry(first, first, count);
    EXPECT_EQ(first, Cyl(4) + kTrack);
    EXPECT_EQ(count, 3 * kCyl - kTrack);
    CommitAndReload();
    EXPECT_EQ(Slots(0)[2], (Raw{0x17, kTrack, 2 * kCyl - kTrack}));
    EXPECT_EQ(OnDisk(0, 2).Status(), 0x80);
    EXPECT_EQ(Slots(0)[1], (Raw{0x05, Cyl(2), 5 * kCyl}));
    EXPECT_EQ(Slots(Cyl(2))[1], (Raw{0x05, 2 * kCyl, 3 * kCyl}));
    // Edited, a logical partition takes the CHS variant of its type (hidden FAT32: 0x1B).
    EXPECT_EQ(Slots(Cyl(4))[0], (Raw{0x1B, kTrack, 3 * kCyl - kTrack}));

    // The primary partition moves past the chain: re-aligned, still active, hidden, in slot 2.
    first = Cyl(8) + 1;
    count = kCyl;
    const Entry moved = table->MoveEntry(kTrack, first, count);
    EXPECT_EQ(first, Cyl(8) + kTrack);
    EXPECT_EQ(count, kCyl - kTrack);
    EXPECT_EQ(moved.GetSlot(), 2);
    CommitAndReload();
    EXPECT_EQ(Slots(0)[2], (Raw{0x17, Cyl(8) + kTrack, kCyl - kTrack}));
    EXPECT_EQ(OnDisk(0, 2).Status(), 0x80);

    // The logical partition moves before the chain: a new first EBR on the next cylinder
    // start, the partition one track after it, hidden (as the CHS variant of FAT32).
    first = 100;
    count = 2 * kCyl;
    (void)table->MoveEntry(Cyl(4) + kTrack, first, count);
    EXPECT_EQ(first, Cyl(1) + kTrack);
    EXPECT_EQ(count, kLogical);
    CommitAndReload();
    EXPECT_EQ(Slots(Cyl(1))[0], (Raw{0x1B, kTrack, kLogical}));
    EXPECT_EQ(Slots(0)[1], (Raw{0x05, Cyl(1), 2 * kCyl}));
}

TEST_F(MbrEdit, PartitionsBeyondTheCylinderLimitAndPast2TiB) {
    // 2^33 sectors: entries take the LBA variants in the MBR; a partition may end beyond 2^32
    // as long as its first sector and count fit their fields.
    constexpr uint64_t kHuge = 1ull << 33;
    LoadFrom(Blank(), kHuge);
    const Entry big = table->CreatePrimary(Cyl(2000), 0xF0000000ull, 0x0B, true);
    EXPECT_EQ(big.GetRaw().Type(), 0x0C);
    const uint64_t tail = 0xFFFF0000ull;
    const Entry high = table->CreateLogical(tail, 0x80000000ull, 0x0B, true);
    EXPECT_GT(high.End(), 0x100000000ull);
    EXPECT_EQ(high.GetRaw().Type(), 0x0B);
    CommitAndReload();
    EXPECT_EQ(OnDisk(0, 1).Type(), 0x0F);  // the extended partition ends above the CHS limit
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::Mbr
