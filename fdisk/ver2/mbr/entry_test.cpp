// One entry of an MBR table: decoding hidden types, the type byte of each hidden mode and what
// the hidden-type block records, the CHS fields and the CHS-limit variants, slots and the state
// of an EBR's table.
#include <gtest/gtest.h>

#include <string>

#include "fdisk/ver2/mbr/disk_table.h"
#include "fdisk/ver2/mbr/entry.h"
#include "fdisk/ver2/mbr/error.h"
#include "fdisk/ver2/mbr/testing/table_builder.h"
#include "fdisk/ver2/testing/sparse_disk.h"
#include "fdisk/ver2/testing/thrown_code.h"

namespace Fdisk::Mbr {
namespace {
namespace CORVALEN_UNIT {

using Fdisk::Testing::SparseDisk;
using Fdisk::Testing::ThrownCode;
using Testing::Slot;

RawEntry RawOfType(uint8_t type) {
    RawEntry raw;
    raw.SetType(type);
    raw.SetStart(2048);
    raw.SetCount(4096);
    return raw;
}

TEST(MbrEntry, FromRawDecodesHiddenTypes) {
    struct Case {
        uint8_t byte;
        uint8_t recorded;  // the slot's byte of a valid hidden-type block
        HiddenMode mode;
        uint32_t type;
    };
    const Case cases[] = {
        {0x07, 0, HiddenMode::kVisible, 0x07},
        {0x17, 0, HiddenMode::kByType, 0x07},
        {0x11, 0, HiddenMode::kByType, 0x01},
        {0x14, 0, HiddenMode::kByType, 0x04},
        {0x16, 0, HiddenMode::kByType, 0x06},
        {0x1B, 0, HiddenMode::kByType, 0x0B},
        {0x1C, 0, HiddenMode::kByType, 0x0C},
        {0x1E, 0, HiddenMode::kByType, 0x0E},
        // 0x02 and 0x0F have no hidden variant: bit 0x10 is part of the type.
        {0x12, 0, HiddenMode::kVisible, 0x12},
        {0x1F, 0, HiddenMode::kVisible, 0x1F},
        {0xBB, 0x83, HiddenMode::kByType, 0x83},
        {0xBB, 0, HiddenMode::kVisible, 0xBB},
        {0x00, 0x07, HiddenMode::kByZeroType, 0x07},
        {0x00, 0, HiddenMode::kVisible, 0x00},
        // A recorded type speaks only for the type bytes 0x00 and 0xBB.
        {0x17, 0x83, HiddenMode::kVisible, 0x17},
        {0x83, 0x07, HiddenMode::kVisible, 0x83},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.byte) + "/" + std::to_string(c.recorded));
        const Entry e = Entry::FromRaw(nullptr, RawOfType(c.byte), c.recorded);
        EXPECT_EQ(e.GetHiddenMode(), c.mode);
        EXPECT_EQ(e.GetType(), c.type);
        EXPECT_EQ(e.GetRaw(), RawOfType(c.byte));
        EXPECT_EQ(e.GetSlot(), -1);
        EXPECT_EQ(e.GetStartField(), 2048u);
        EXPECT_EQ(e.GetCount(), 4096u);
    }
}

// A disk with an extended partition whose first EBR holds one logical partition, the MBR with or
// without a valid hidden-type block.
std::unique_ptr<SparseDisk> ChainDisk(bool mbrBlockValid) {
    std::vector<Testing::Table> tables = {
        {0, {Slot{0x07, 2048, 16384}, Slot{0x05, 20480, 40960}, Slot{}, Slot{}}},
        {20480, {Slot{0x83, 63, 8192}, Slot{}, Slot{}, Slot{}}},
    };
    if (mbrBlockValid)
        tables[0].hidden = std::array<uint8_t, 4>{0, 0, 0, 0};
    return Testing::MakeDisk(1 << 20, tables);
}

class LoadedTable : public ::testing::Test {
protected:
    void Load(bool mbrBlockValid = false) {
        disk = ChainDisk(mbrBlockValid);
        table = std::make_unique<DiskTable>(*disk);
        ASSERT_TRUE(table->Load().IsEmpty());
        ASSERT_EQ(table->GetEntries().size(), 4u);
    }
    Entry& Primary() { return table->Entries()[1]; }
    Entry& Ebr() { return table->Entries()[2]; }
    Entry& Logical() { return table->Entries()[3]; }

    std::unique_ptr<SparseDisk> disk;
    std::unique_ptr<DiskTable> table;
};

// Each mode's type byte, and what PutEntry records in the slot's byte of the hidden-type block.
TEST_F(LoadedTable, HiddenModesSetTheTypeByteAndTheBlock) {
    Load();
    struct Case {
        uint32_t type;
        HiddenMode mode;
        uint8_t byte;
        uint8_t recorded;
    };
    const Case cases[] = {
        {0x83, HiddenMode::kByType, 0xBB, 0x83},  {0x83, HiddenMode::kByZeroType, 0x00, 0x83},
        {0x07, HiddenMode::kByType, 0x17, 0x00},  {0x07, HiddenMode::kByZeroType, 0x00, 0x07},
        {0x0B, HiddenMode::kByType, 0x1B, 0x00},  {0x83, HiddenMode::kVisible, 0x83, 0x00},
        {0x07, HiddenMode::kVisible, 0x07, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " mode " + std::to_string(int(c.mode)));
        Logical().SetType(c.type);
        Logical().SetHiddenMode(c.mode);
        EXPECT_EQ(Logical().GetRaw().Type(), c.byte);
        EXPECT_EQ(Logical().GetType(), c.type);
        Ebr().PutEntry(Logical(), Logical().GetSlot());
        const TableImage& image = *Ebr().GetTable();
        EXPECT_EQ(image.entries[0], Logical().GetRaw());
        EXPECT_EQ(image.hidden.RecordedType(0), c.recorded);
        EXPECT_TRUE(image.hidden.IsValid());
        // What was recorded reads back as the same partition.
        const Entry again = Entry::FromRaw(nullptr, image.entries[0], image.hidden.RecordedType(0));
        EXPECT_EQ(again.GetType(), c.type);
        EXPECT_EQ(again.GetHiddenMode(), c.mode);
    }
}

// An entry of the MBR may be hidden only when the MBR carried a valid hidden-type block when it
// was read; logical partitions always may.
TEST_F(LoadedTable, HidingAPrimaryNeedsTheMbrsBlock) {
    Load(false);
    EXPECT_FALSE(table->MbrHadValidBlock());
    EXPECT_EQ(ThrownCode([&] { Primary().SetHiddenMode(HiddenMode::kByType); }),
              Codes::kHiddenRefused);
    EXPECT_EQ(Primary().GetRaw().Type(), 0x07);
    EXPECT_EQ(Primary().GetHiddenMode(), HiddenMode::kVisible);
    EXPECT_EQ(ThrownCode([&] { Logical().SetHiddenMode(HiddenMode::kByType); }), 0u);

    Load(true);
    EXPECT_TRUE(table->MbrHadValidBlock());
    EXPECT_EQ(ThrownCode([&] { Primary().SetHiddenMode(HiddenMode::kByType); }), 0u);
    EXPECT_EQ(Primary().GetRaw().Type(), 0x17);
    // A mode that does not exist is refused either way.
    EXPECT_EQ(ThrownCode([&] { Logical().SetHiddenMode(static_cast<HiddenMode>(3)); }),
              Codes::kNotSupported);
}

TEST_F(LoadedTable, TypesOfTwoHundredFiftySixAndMoreAreRefused) {
    Load();
    EXPECT_EQ(ThrownCode([&] { Logical().SetType(256); }), Codes::kBadType);
    EXPECT_EQ(Logical().GetType(), 256u);  // kept, as the refusal leaves it
    EXPECT_EQ(Logical().GetRaw().Type(), 0x83);
    EXPECT_EQ(ThrownCode([&] { Logical().SetType(255); }), 0u);
    EXPECT_EQ(Logical().GetRaw().Type(), 0xFF);
}

// Entries of the MBR that end above the CHS limit carry the LBA variants, all others the CHS
// variants; 0x06 and the other types never change.
TEST(MbrEntry, TypeVariantsFollowTheChsLimit) {
    // 2000 cylinders of 255 x 63: the CHS limit is the end of cylinder 1023.
    SparseDisk disk(2000ull * 255 * 63, 512, Testing::TestGeometry(2000ull * 255 * 63));
    DiskTable table(disk);
    const uint64_t limit = table.GetChsLimit();
    ASSERT_EQ(limit, 1024ull * 255 * 63 - 1);
    struct Case {
        uint32_t type;
        bool mbrLevel;
        bool crosses;
        uint32_t expected;
    };
    const Case cases[] = {
        {0x0B, true, true, 0x0C},  {0x0B, false, true, 0x0B},  {0x0C, true, false, 0x0B},
        {0x0C, false, true, 0x0B}, {0x04, true, true, 0x0E},   {0x0E, true, false, 0x04},
        {0x06, true, true, 0x06},  {0x06, false, false, 0x06}, {0x05, true, true, 0x0F},
        {0x05, true, false, 0x05}, {0x0F, false, true, 0x05},  {0x85, false, true, 0x85},
        {0x83, true, true, 0x83},  {0x07, true, true, 0x07},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + (c.mbrLevel ? " primary" : " logical") +
                     (c.crosses ? " crossing" : " inside"));
        const uint64_t first = 16065;
        Entry e = Entry::Init(&table, first, c.crosses ? limit - first + 2 : 1000);
        e.SetType(c.type);
        e.SetMbrLevel(c.mbrLevel);
        EXPECT_EQ(e.GetType(), c.expected);
        EXPECT_EQ(e.GetRaw().Type(), c.expected);
    }
}

// A hidden FAT32 primary partition that grows across the CHS limit stays hidden: 0x1B to 0x1C.
TEST_F(LoadedTable, HiddenPrimaryTakesTheLbaVariantAcrossTheLimit) {
    Load(true);
    Primary().SetType(0x0B);
    Primary().SetHiddenMode(HiddenMode::kByType);
    EXPECT_EQ(Primary().GetRaw().Type(), 0x1B);
    Primary().SetCount(table->GetChsLimit());
    EXPECT_EQ(Primary().GetType(), 0x0Cu);
    EXPECT_EQ(Primary().GetRaw().Type(), 0x1C);
    Primary().SetCount(1000);
    EXPECT_EQ(Primary().GetRaw().Type(), 0x1B);
}

// CHS addresses past the geometry's highest cylinder: up to cylinder 1023 they are written as
// 1023, beyond it as computed, bits 10 and 11 in the top of the head byte.
TEST(MbrEntry, ChsFieldsOfSectorsBeyondTheGeometry) {
    const auto sector = [](uint64_t cylinder, uint64_t head, uint64_t s) {
        return (cylinder * 255 + head) * 63 + s - 1;
    };
    SparseDisk small(501ull * 255 * 63, 512, Testing::TestGeometry(501ull * 255 * 63));
    ASSERT_EQ(small.GetMaxCylinder(), 500u);
    DiskTable smallTable(small);
    Entry e =
        Entry::Init(&smallTable, sector(600, 3, 5), sector(600, 7, 9) - sector(600, 3, 5) + 1);
    const RawEntry& raw = e.GetRaw();
    // 1023: bits 8 and 9 set, bits 10 and 11 clear.
    EXPECT_EQ(raw.bytes[1], 3);
    EXPECT_EQ(raw.bytes[2], 5 | 0xC0);
    EXPECT_EQ(raw.bytes[3], 0xFF);
    EXPECT_EQ(raw.bytes[5], 7);
    EXPECT_EQ(raw.bytes[6], 9 | 0xC0);
    EXPECT_EQ(raw.bytes[7], 0xFF);

    SparseDisk large(2000ull * 255 * 63, 512, Testing::TestGeometry(2000ull * 255 * 63));
    DiskTable largeTable(large);
    e = Entry::Init(&largeTable, sector(1100, 3, 5), 1);
    // 1100 = 0x44C: bits 10 and 11 are 01, bits 8 and 9 are 00.
    EXPECT_EQ(e.GetRaw().bytes[1], 3 | 0x40);
    EXPECT_EQ(e.GetRaw().bytes[2], 5);
    EXPECT_EQ(e.GetRaw().bytes[3], 0x4C);
    // The status byte stays as it was.
    EXPECT_EQ(e.GetRaw().bytes[0], 0);
}

TEST(MbrEntry, ValuesBeyondThirtyTwoBitsAreRefused) {
    SparseDisk disk(1ull << 34, 512, Testing::TestGeometry(1ull << 34));
    DiskTable table(disk);
    EXPECT_EQ(ThrownCode([&] { (void)Entry::Init(&table, 1, 1ull << 32); }), Codes::kDoesNotFit);
    Entry e = Entry::Init(&table, 1ull << 33, 0xFFFFFFFFu);
    EXPECT_EQ(e.GetStart(), 1ull << 33);  // the absolute first sector is not an entry field
    EXPECT_EQ(ThrownCode([&] { e.SetCount(1ull << 32); }), Codes::kDoesNotFit);
    EXPECT_EQ(ThrownCode([&] { e.SetStartField(1ull << 32); }), Codes::kDoesNotFit);
    EXPECT_EQ(e.GetCount(), 0xFFFFFFFFu);
    EXPECT_EQ(e.GetStartField(), 0u);
}

TEST(MbrEntry, FreeSlotOrderAndFullTables) {
    Entry data;
    data.SetType(0x83);
    Entry extended;
    extended.SetType(0x05);
    const Entry empty;
    struct Case {
        const char* used;  // 'x' for a used slot
        int32_t data, extended, empty;
    };
    const Case cases[] = {
        {"....", 0, 1, 1}, {"x...", 1, 1, 1},    {".xxx", 0, 0, 0},
        {"xx..", 2, 2, 2}, {"xxxx", -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.used);
        TableImage image = TableImage::Fresh();
        for (int i = 0; i < 4; ++i) {
            if (c.used[i] == 'x')
                image.entries[i] = RawOfType(0x83);
        }
        EXPECT_EQ(FindFreeSlot(image, data), c.data);
        EXPECT_EQ(FindFreeSlot(image, extended), c.extended);
        EXPECT_EQ(FindFreeSlot(image, empty), c.empty);
    }
    // A slot whose type byte is 0 but whose start field is not counts as used.
    TableImage image = TableImage::Fresh();
    image.entries[0].SetStart(63);
    EXPECT_EQ(FindFreeSlot(image, data), 1);
}

TEST_F(LoadedTable, PuttingIntoAFullTableIsRefused) {
    Load();
    Entry& holder = table->Holder();
    Entry extra = Entry::Init(table.get(), 500000, 100);
    extra.SetType(0x83);
    holder.PutEntry(extra, -1);
    EXPECT_EQ(extra.GetSlot(), 2);
    Entry another = Entry::Init(table.get(), 600000, 100);
    another.SetType(0x83);
    holder.PutEntry(another, -1);
    EXPECT_EQ(another.GetSlot(), 3);
    Entry fifth = Entry::Init(table.get(), 700000, 100);
    fifth.SetType(0x83);
    EXPECT_EQ(ThrownCode([&] { holder.PutEntry(fifth, -1); }), Codes::kNoFreeSlot);
    EXPECT_EQ(fifth.GetSlot(), -1);
    EXPECT_TRUE(holder.IsDirty());
    // Clearing a slot records an empty entry.
    holder.ClearSlot(2);
    EXPECT_TRUE(holder.GetTable()->entries[2].IsFree());
    EXPECT_EQ(holder.GetTable()->entries[2], RawEntry());
}

// The state of an EBR's table: empty without a data partition and with at most one link, distant
// when every data partition begins a cylinder and a track or more after the EBR.
TEST(MbrEntry, TableStates) {
    constexpr uint64_t kCylinder = 255 * 63;
    constexpr uint32_t kGap = kCylinder + 63 - 1;  // for an EBR at a cylinder start
    struct Case {
        const char* what;
        std::array<Slot, 4> slots;
        TableState state;
    };
    const Case cases[] = {
        {"nothing", {}, TableState::kEmptyEbr},
        {"one link", {Slot{}, Slot{0x05, 99, 9}}, TableState::kEmptyEbr},
        // Two links are not empty, and without a data partition near, the table is distant.
        {"two links", {Slot{0x05, 99, 9}, Slot{0x05, 999, 9}}, TableState::kDistantEbr},
        {"near", {Slot{0x83, 63, 9}, Slot{0x05, 999, 9}}, TableState::kNormal},
        {"just near", {Slot{0x83, kGap - 1, 9}}, TableState::kNormal},
        {"distant", {Slot{0x83, kGap, 9}, Slot{0x05, 999, 9}}, TableState::kDistantEbr},
        {"distant and near", {Slot{0x83, kGap, 9}, Slot{0x07, 63, 9}}, TableState::kNormal},
        {"type 0, start set", {Slot{0x00, 63, 9}}, TableState::kNormal},
    };
    SparseDisk disk(1 << 22, 512, Testing::TestGeometry(1 << 22));
    DiskTable table(disk);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Testing::PutTable(disk, {100 * kCylinder, c.slots});
        Entry ebr = Entry::Init(&table, 100 * kCylinder, 1000);
        ebr.ReadTable();
        EXPECT_EQ(ebr.GetTableState(), c.state);
    }
    // The MBR's own table is always normal.
    Testing::PutTable(disk, {0, {}});
    Entry holder = table.MakeHolder();
    holder.ReadTable();
    EXPECT_EQ(holder.GetTableState(), TableState::kNormal);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::Mbr
