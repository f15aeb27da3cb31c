// The disk table: what makes a load fail and what it traces, the sector I/O on devices with
// 4096-byte sectors, the empty table of a blank disk, copies and swaps, failed writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fdisk/ver2/mbr/disk_table.h"
#include "fdisk/ver2/mbr/error.h"
#include "fdisk/ver2/mbr/testing/table_builder.h"
#include "fdisk/ver2/testing/sparse_disk.h"
#include "fdisk/ver2/testing/thrown_code.h"
#include "fdisk/ver2/testing/trace_log.h"

namespace Fdisk::Mbr {
namespace {
namespace CORVALEN_UNIT {

using Fdisk::Testing::SparseDisk;
using Fdisk::Testing::ThrownCode;
using Fdisk::Testing::TraceLog;
using Testing::MakeDisk;
using Testing::Slot;
using Testing::Table;

// Builds small disks in memory, runs a disk table over them and checks both what the table reports
// and which sector requests reached the device. Most tests start from the partition layout of
// Chain, load it, mark tables dirty by putting or clearing entries, and then commit. The record of
// requests on the disk shows what was read or written, while Get and Put reach sectors without
// adding to that record. Failures are injected one request at a time. The entry indexes used
// throughout follow the sorted order of the list, with the holder of the MBR at index 0.
constexpr uint64_t kSectors = 1 << 20;
constexpr uint32_t kInjected = 0x4242;

// A primary partition and an extended partition of two EBRs, each with a logical partition.
std::vector<Table> Chain() {
    // The start of a link counts from the extended partition, and the start of a logical partition
    // counts from its own EBR. So the second EBR is at 20480 + 20480 = 40960, and the logical
    // partitions begin at 20480 + 2048 = 22528 and 40960 + 2048 = 43008.
    return {
        {0, {Slot{0x07, 2048, 16384}, Slot{0x05, 20480, 61440}, Slot{}, Slot{}}},
        {20480, {Slot{0x83, 2048, 8192}, Slot{0x05, 20480, 20480}, Slot{}, Slot{}}},
        {40960, {Slot{0x0B, 2048, 8192}, Slot{}, Slot{}, Slot{}}},
    };
}

// Load hands its error back instead of throwing. Trouble at the first EBR is reported as kNoMbr
// with the real reason as its cause, while trouble at the second EBR comes back under its own
// code.
TEST(MbrLoad, FailuresAreReturnedAndDeviceFailuresTraced) {
    struct Case {
        const char* what;
        std::vector<Table> tables;
        uint32_t sectorSize;
        bool failRead;
        uint32_t code;
        uint32_t cause;  // 0: none
        bool traced;
    };
    // Each variant damages one step of the chain. Either a link is pointed past the last sector,
    // or an EBR is moved away so that the sector the link names is left as zeros.
    std::vector<Table> firstEbrBeyond = Chain();
    firstEbrBeyond[0].slots[1].start = kSectors + 100;
    std::vector<Table> firstEbrBlank = Chain();
    firstEbrBlank[1].sector = 30000;
    std::vector<Table> secondEbrBeyond = Chain();
    // This start is relative, so the link resolves to 20480 + kSectors, which is beyond the disk.
    secondEbrBeyond[1].slots[1].start = kSectors;
    std::vector<Table> secondEbrBlank = Chain();
    secondEbrBlank[2].sector = 50000;
    const Case cases[] = {
        {"sector 0 all zeros", {}, 512, false, Codes::kNoMbr, 0, false},
        {"sector 0 unreadable", Chain(), 512, true, Codes::kSectorZeroIo, kInjected, true},
        {"first EBR beyond the disk", firstEbrBeyond, 512, false, Codes::kNoMbr, Codes::kTableIo,
         false},
        {"first EBR without signature", firstEbrBlank, 512, false, Codes::kNoMbr,
         Codes::kNoTableSignature, false},
        {"second EBR beyond the disk", secondEbrBeyond, 512, false, Codes::kTableIo,
         Common::kSystemErrorCode, true},
        {"second EBR without signature", secondEbrBlank, 512, false, Codes::kNoTableSignature, 0,
         false},
        {"sectors too small for a table", Chain(), 256, false, Codes::kNotSupported, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto disk = MakeDisk(kSectors, c.tables, c.sectorSize);
        // The injected failure hits the next read, which is the read of sector 0, so no table has
        // been seen yet when Load gives up.
        if (c.failRead)
            disk->FailNext(SimpleDisk::kRead, kInjected);
        DiskTable table(*disk);
        TraceLog trace;
        const Error error = table.Load();
        EXPECT_EQ(error.GetCode(), c.code);
        EXPECT_EQ(error.GetCause().GetCode(), c.cause);
        // A failed load must leave no half-read chain behind, even when the MBR and the first EBR
        // were read before the error, and it must not write.
        EXPECT_TRUE(table.GetEntries().empty());
        EXPECT_TRUE(Testing::WrittenSectors(*disk).empty());
        if (!c.traced) {
            EXPECT_TRUE(trace.lines.empty());
            continue;
        }
        // This has to be an ASSERT, because the lines below index the first trace line.
        ASSERT_EQ(trace.lines.size(), 1u);
        EXPECT_EQ(trace.lines[0].level, 4);
        EXPECT_EQ(trace.lines[0].category, 0u);
        EXPECT_EQ(trace.lines[0].code, c.code);
        EXPECT_EQ(trace.lines[0].text, u"Error while working mbr driver");
    }
}

// Pins the order and the derived values of every entry, and also the number of reads, so that an
// extra pass over the chain would show up here.
TEST(MbrLoad, ReadsEveryTableOnceAndListsTheChainInOrder) {
    auto disk = MakeDisk(kSectors, Chain());
    DiskTable table(*disk);
    ASSERT_TRUE(table.Load().IsEmpty());
    struct Expected {
        uint64_t start, count, tableSector, base;
        bool mbrLevel;
        int32_t slot;
        uint32_t type;
    };
    // The first row is the holder of the MBR itself, which has slot -1 because no table lists it.
    // Both the link at 40960 and the logical partition at 43008 keep base 20480, the start of the
    // extended partition, although the latter is listed in the table at 40960.
    const Expected expected[] = {
        {0, kSectors - 1, 0, 0, true, -1, 0x05},      {2048, 16384, 0, 0, true, 0, 0x07},
        {20480, 61440, 0, 20480, true, 1, 0x05},      {22528, 8192, 20480, 20480, false, 0, 0x83},
        {40960, 20480, 20480, 20480, false, 1, 0x05}, {43008, 8192, 40960, 20480, false, 0, 0x0B},
    };
    const std::vector<Entry>& entries = table.GetEntries();
    ASSERT_EQ(entries.size(), std::size(expected));
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].GetStart(), expected[i].start);
        EXPECT_EQ(entries[i].GetCount(), expected[i].count);
        EXPECT_EQ(entries[i].GetTableSector(), expected[i].tableSector);
        EXPECT_EQ(entries[i].GetBase(), expected[i].base);
        EXPECT_EQ(entries[i].IsMbrLevel(), expected[i].mbrLevel);
        EXPECT_EQ(entries[i].GetSlot(), expected[i].slot);
        EXPECT_EQ(entries[i].GetType(), expected[i].type);
        EXPECT_FALSE(entries[i].IsDirty());
        EXPECT_EQ(entries[i].GetOwner(), &table);
    }
    // Sector 0 twice (the image and the MBR's table), each EBR once, nothing written.
    std::vector<uint64_t> reads;
    for (const auto& request : disk->Requests()) {
        EXPECT_EQ(request.operation, SimpleDisk::kRead);
        EXPECT_EQ(request.count, 1u);
        reads.push_back(request.first);
    }
    // The vector is compared in order, so this also checks that the chain is followed from the
    // front and that each EBR is reached through the one before it.
    EXPECT_EQ(reads, (std::vector<uint64_t>{0, 0, 20480, 40960}));
    EXPECT_FALSE(table.IsImageDirty());
    // Nothing was changed since the load, so a commit must succeed without a single write.
    EXPECT_TRUE(table.Commit().IsEmpty());
    EXPECT_TRUE(Testing::WrittenSectors(*disk).empty());
}

// On a device with 4096-byte sectors a table is the first 512 bytes of its sector: sector 0 keeps
// the rest of its sector as it was read, an EBR is written as zeros around its table.
TEST(MbrCommit, LargeSectorsKeepTheRestOfSectorZero) {
    auto disk = MakeDisk(kSectors, Chain(), 4096);
    // Fills everything after the first 512 bytes with a pattern and returns the whole sector as
    // stored, for comparison after the commit. The two sectors get different patterns.
    const auto withTail = [&](uint64_t sector, uint8_t fill) {
        std::vector<uint8_t> bytes = disk->Get(sector);
        std::fill(bytes.begin() + 512, bytes.end(), fill);
        disk->Put(sector, bytes);
        return bytes;
    };
    const std::vector<uint8_t> sectorZero = withTail(0, 0xA5);
    (void)withTail(40960, 0x5A);
    DiskTable table(*disk);
    ASSERT_TRUE(table.Load().IsEmpty());
    ASSERT_EQ(table.GetEntries().size(), 6u);
    // Putting an entry back into the slot it already has leaves the partition data alone but marks
    // that table for writing. Index 1 is the primary partition in MBR slot 0, index 4 is the EBR
    // at 40960 and index 5 is its logical partition.
    Entry& holder = table.Holder();
    holder.PutEntry(table.Entries()[1], 0);
    Entry& ebr = table.Entries()[4];
    ebr.PutEntry(table.Entries()[5], 0);
    ASSERT_TRUE(table.Commit().IsEmpty());
    // The EBR at 20480 was loaded but not touched, so it must be missing from this list.
    EXPECT_EQ(Testing::WrittenSectors(*disk), (std::vector<uint64_t>{0, 40960}));
    for (const auto& request : disk->Requests())
        EXPECT_EQ(request.count, 1u);

    const std::vector<uint8_t> written = disk->Get(0);
    ASSERT_EQ(written.size(), 4096u);
    // Boot code and the entries as read; the hidden-type block now valid; the tail untouched.
    EXPECT_TRUE(std::equal(written.begin(), written.begin() + 0x1AA, sectorZero.begin()));
    // The comparison skips bytes 0x1AA to 0x1B7, the 14 bytes that the commit is expected to
    // change, and takes in the 0xA5 tail that starts at byte 512.
    EXPECT_TRUE(std::equal(written.begin() + 0x1B8, written.end(), sectorZero.begin() + 0x1B8));
    EXPECT_TRUE(Testing::ReadTable(*disk, 0).table.hidden.IsValid());

    const std::vector<uint8_t> ebrBytes = disk->Get(40960);
    EXPECT_TRUE(
        std::all_of(ebrBytes.begin(), ebrBytes.begin() + 0x1AA, [](uint8_t b) { return b == 0; }));
    // The 0x5A pattern put here before the load must be gone, which is the opposite of what sector
    // 0 does with its tail.
    EXPECT_TRUE(
        std::all_of(ebrBytes.begin() + 512, ebrBytes.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(Testing::ReadTable(*disk, 40960).table.entries[0].Type(), 0x0B);
    EXPECT_TRUE(Testing::ReadTable(*disk, 40960).table.hidden.IsValid());
}

// A blank disk's table writes nothing until something is put into it; then sector 0, read first
// on a large-sector device so that the rest of the sector stays.
TEST(MbrCommit, EmptyTableWritesOnlyOnceAnEntryIsPut) {
    // Both sizes run the same steps. With 512-byte sectors the check of the tail covers an empty
    // range and passes trivially; with 4096 it covers 3584 bytes.
    for (const uint32_t sectorSize : {512u, 4096u}) {
        SCOPED_TRACE(sectorSize);
        SparseDisk disk(kSectors, sectorSize, Testing::TestGeometry(kSectors));
        std::vector<uint8_t> old(sectorSize, 0xC3);
        disk.Put(0, old);
        DiskTable table(disk);
        table.InitEmpty();
        ASSERT_EQ(table.GetEntries().size(), 1u);
        EXPECT_EQ(table.Holder().GetType(), 0x05u);
        EXPECT_TRUE(table.Holder().IsMbrLevel());
        // The holder exists from the start but has no table image until the first entry is put
        // into it, and that is why the first commit has nothing to write.
        EXPECT_FALSE(table.Holder().GetTable().has_value());
        ASSERT_TRUE(table.Commit().IsEmpty());
        // Checks for no requests at all, so the empty commit may not even read sector 0.
        EXPECT_TRUE(disk.Requests().empty());

        Entry partition = Entry::Init(&table, 16065, 16065);
        partition.SetMbrLevel(true);
        // The table sits in sector 0, so the start field equals the absolute first sector.
        partition.SetStartField(16065);
        partition.SetType(0x83);
        // Slot -1 asks for no particular slot, and the check of entries[0] below expects the first
        // one to be used. PutEntry fills the table image, while the list of entries is separate
        // and needs the push_back as well.
        table.Holder().PutEntry(partition, -1);
        table.Entries().push_back(partition);
        ASSERT_TRUE(table.Commit().IsEmpty());
        EXPECT_EQ(Testing::WrittenSectors(disk), std::vector<uint64_t>{0});
        const std::vector<uint8_t> sector = disk.Get(0);
        // The old 0xC3 bytes before the table are replaced by zeros, since a new table brings no
        // boot code with it, while the bytes after 512 survive.
        EXPECT_TRUE(
            std::all_of(sector.begin(), sector.begin() + 0x1AA, [](uint8_t b) { return b == 0; }));
        EXPECT_TRUE(
            std::all_of(sector.begin() + 512, sector.end(), [](uint8_t b) { return b == 0xC3; }));
        const TableSector mbr = Testing::ReadTable(disk, 0);
        EXPECT_TRUE(mbr.table.HasSignature());
        EXPECT_TRUE(mbr.table.hidden.IsValid());
        EXPECT_EQ(mbr.table.entries[0], partition.GetRaw());

        // Loading through a second table proves that the result is readable from the disk alone.
        // The two entries are the holder and the new partition.
        DiskTable again(disk);
        ASSERT_TRUE(again.Load().IsEmpty());
        ASSERT_EQ(again.GetEntries().size(), 2u);
        EXPECT_EQ(again.GetEntries()[1].GetStart(), 16065u);
        EXPECT_EQ(again.GetEntries()[1].GetType(), 0x83u);
    }
}

// A copy is deep: its entries and table images are its own and name the copy as their owner;
// swapping exchanges the contents and the owners follow.
TEST(MbrDiskTable, CopiesAreDeepAndSwapsKeepOwners) {
    auto disk = MakeDisk(kSectors, Chain());
    DiskTable original(*disk);
    ASSERT_TRUE(original.Load().IsEmpty());
    // Taken by value before the copy is made, so a later change to a shared image could not hide
    // itself.
    const TableImage mbrAsRead = *original.Holder().GetTable();

    DiskTable copy(original);
    for (const Entry& e : copy.GetEntries())
        EXPECT_EQ(e.GetOwner(), &copy);
    // Changes the copy alone. The original must keep its image and its clean state, which would
    // fail if the two shared a table image.
    copy.Holder().ClearSlot(0);
    EXPECT_EQ(*original.Holder().GetTable(), mbrAsRead);
    EXPECT_FALSE(original.Holder().IsDirty());
    EXPECT_TRUE(copy.Holder().IsDirty());

    swap(original, copy);
    for (const Entry& e : original.GetEntries())
        EXPECT_EQ(e.GetOwner(), &original);
    for (const Entry& e : copy.GetEntries())
        EXPECT_EQ(e.GetOwner(), &copy);
    EXPECT_TRUE(original.Holder().IsDirty());
    // The pending change moved to the other object with the swap, so committing this one writes
    // nothing and committing the original writes sector 0.
    ASSERT_TRUE(copy.Commit().IsEmpty());
    EXPECT_TRUE(Testing::WrittenSectors(*disk).empty());
    ASSERT_TRUE(original.Commit().IsEmpty());
    EXPECT_EQ(Testing::WrittenSectors(*disk), std::vector<uint64_t>{0});
    EXPECT_TRUE(Testing::ReadTable(*disk, 0).table.entries[0].IsFree());

    // Assignment starts from a table that was never loaded, so its entries can come from nowhere
    // but the source, and they must still name the target as owner.
    DiskTable assigned(*disk);
    assigned = copy;
    EXPECT_EQ(assigned.GetEntries().size(), copy.GetEntries().size());
    for (const Entry& e : assigned.GetEntries())
        EXPECT_EQ(e.GetOwner(), &assigned);
}

// A failed write is raised with the device's error as cause; the sectors written before it stay.
TEST(MbrCommit, WriteFailuresAreRaised) {
    auto disk = MakeDisk(kSectors, Chain());
    DiskTable table(*disk);
    ASSERT_TRUE(table.Load().IsEmpty());
    // Makes two tables dirty, the MBR and the EBR at 20480 (index 2, with its logical partition at
    // index 3), so that a failure on the first write leaves a second one outstanding.
    table.Holder().PutEntry(table.Entries()[1], 0);
    table.Entries()[2].PutEntry(table.Entries()[3], 0);
    disk->FailNext(SimpleDisk::kWrite, kInjected);
    try {
        (void)table.Commit();
        // Reached if Commit returns normally. Unlike Load, it must throw when the device fails.
        ADD_FAILURE() << "the write failure was not raised";
    } catch (const Common::Error& error) {
        EXPECT_EQ(error.GetCode(), Codes::kTableIo);
        EXPECT_EQ(error.GetCause().GetCode(), kInjected);
    }
    // The failed sector 0 is still to be written, the EBR was not reached.
    EXPECT_TRUE(table.Holder().IsDirty());
    EXPECT_TRUE(table.GetEntries()[2].IsDirty());
    // The injected failure is used up, so a retry on the same object must finish the work. This
    // depends on a dirty flag being cleared no earlier than the successful write of its sector.
    ASSERT_TRUE(table.Commit().IsEmpty());
    EXPECT_FALSE(table.Holder().IsDirty());
    EXPECT_FALSE(table.GetEntries()[2].IsDirty());

    disk->FailNext(SimpleDisk::kWrite, kInjected);
    // Direct access to sector 0 reports kSectorZeroIo, whereas the same device failure inside
    // Commit above is reported as kTableIo.
    EXPECT_EQ(ThrownCode([&] { table.WriteSectorZero(); }), Codes::kSectorZeroIo);
    disk->FailNext(SimpleDisk::kRead, kInjected);
    EXPECT_EQ(ThrownCode([&] { table.ReadSectorZero(); }), Codes::kSectorZeroIo);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Fdisk::Mbr
