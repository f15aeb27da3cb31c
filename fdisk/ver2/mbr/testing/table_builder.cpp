/*
 * Builds sparse test disks whose partition tables are written slot by slot, and reads back what a
 * commit left on them. A test makes a disk with its tables in place, lets a DiskTable change it,
 * and then has the result committed and loaded by a second DiskTable on the same disk. The disk's
 * request log is the shared state from which the written sectors are taken.
 */
#include "fdisk/ver2/mbr/testing/table_builder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Fdisk::Mbr::Testing {

// Dividing the last sector number by 255 heads and then by 63 gives the highest cylinder: 2097152
// sectors give 8224, then 130. The size must be at least 1, as the unsigned subtraction would
// wrap.
Geometry TestGeometry(uint64_t sectors) {
    constexpr uint8_t kSectorsPerTrack = 63;
    constexpr uint8_t kMaxHead = 254;
    return {kSectorsPerTrack, kMaxHead, ((sectors - 1) / (kMaxHead + 1u)) / kSectorsPerTrack};
}

void PutTable(Fdisk::Testing::SparseDisk& disk, const Table& table, uint8_t bootFill) {
    TableSector sector;
    sector.bootCode.fill(bootFill);
    sector.table = TableImage::Fresh();
    for (uint32_t i = 0; i < kSlotCount; ++i) {
        RawEntry& raw = sector.table.entries[i];
        raw.SetType(table.slots[i].type);
        raw.SetStart(table.slots[i].start);
        raw.SetCount(table.slots[i].count);
    }
    if (table.hidden) {
        for (uint32_t i = 0; i < kSlotCount; ++i)
            sector.table.hidden.Record(i, (*table.hidden)[i]);
    }
    std::vector<uint8_t> bytes(kTableSectorSize);
    sector.ToBytes(bytes.data());
    disk.Put(table.sector, bytes);
}

std::unique_ptr<Fdisk::Testing::SparseDisk> MakeDisk(uint64_t sectors,
                                                     const std::vector<Table>& tables,
                                                     uint32_t sectorSize, uint8_t bootFill) {
    auto disk =
        std::make_unique<Fdisk::Testing::SparseDisk>(sectors, sectorSize, TestGeometry(sectors));
    for (const Table& table : tables)
        PutTable(*disk, table, table.sector == 0 ? bootFill : 0);
    return disk;
}

TableSector ReadTable(const Fdisk::Testing::SparseDisk& disk, uint64_t sector) {
    return TableSector::FromBytes(disk.Get(sector).data());
}

std::vector<uint64_t> WrittenSectors(const Fdisk::Testing::SparseDisk& disk) {
    std::vector<uint64_t> written;
    for (const auto& request : disk.Requests()) {
        if (request.operation == SimpleDisk::kWrite)
            written.push_back(request.first);
    }
    return written;
}

Reloaded CommitAndLoadAgain(DiskTable& table, Fdisk::Testing::SparseDisk& disk) {
    EXPECT_TRUE(table.Commit().IsEmpty());
    // Braced initializers run left to right, so the write list is taken before the second
    // DiskTable exists. A sector written twice stays in it twice.
    Reloaded reloaded{WrittenSectors(disk), DiskTable(disk)};
    std::sort(reloaded.written.begin(), reloaded.written.end());
    for (const uint64_t sector : reloaded.written)
        EXPECT_TRUE(ReadTable(disk, sector).table.hidden.IsValid()) << sector;
    EXPECT_TRUE(reloaded.table.Load().IsEmpty());
    for (const Entry& e : reloaded.table.GetEntries())
        EXPECT_FALSE(e.IsDirty()) << e.GetStart();
    EXPECT_FALSE(reloaded.table.IsImageDirty());
    return reloaded;
}

}  // namespace Fdisk::Mbr::Testing
