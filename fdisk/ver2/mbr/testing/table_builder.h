// Test support: table sectors written straight into a sparse disk, slot by slot, for the chains
// that the tools cannot be told to make (empty, distant, looping or overlapping EBRs).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "fdisk/ver2/mbr/disk_table.h"
#include "fdisk/ver2/mbr/table_sector.h"
#include "fdisk/ver2/testing/sparse_disk.h"

namespace Fdisk::Mbr::Testing {

// One slot: type byte, start field, count (CHS fields zero, status 0). Type 0 and start 0 is free.
struct Slot {
    uint8_t type = 0;
    uint32_t start = 0;
    uint32_t count = 0;
};

struct Table {
    uint64_t sector;
    std::array<Slot, kSlotCount> slots;
    // The real types of the hidden-type block, written as a valid block; none: the block bytes
    // stay zero (not valid).
    std::optional<std::array<uint8_t, kSlotCount>> hidden = std::nullopt;
};

// The geometry of the tests' disks: 63 sectors per track, 255 heads, highest cylinder from the
// size.
Geometry TestGeometry(uint64_t sectors);

// A sparse disk of that many sectors with the tables written in (each with the signature; sector
// 0 also gets bootFill in every byte of its boot code).
std::unique_ptr<Fdisk::Testing::SparseDisk> MakeDisk(uint64_t sectors,
                                                     const std::vector<Table>& tables,
                                                     uint32_t sectorSize = 512,
                                                     uint8_t bootFill = 0xB0);
void PutTable(Fdisk::Testing::SparseDisk& disk, const Table& table, uint8_t bootFill = 0);

// The table sector as it stands on the disk.
TableSector ReadTable(const Fdisk::Testing::SparseDisk& disk, uint64_t sector);

// The sectors written to, in request order.
std::vector<uint64_t> WrittenSectors(const Fdisk::Testing::SparseDisk& disk);

// Commits the table and loads the disk anew, expecting every sector written to carry a valid
// hidden-type block and the new table to have nothing to repair. The sectors written, sorted, and
// the table loaded anew.
struct Reloaded {
    std::vector<uint64_t> written;
    DiskTable table;
};
Reloaded CommitAndLoadAgain(DiskTable& table, Fdisk::Testing::SparseDisk& disk);

}  // namespace Fdisk::Mbr::Testing
