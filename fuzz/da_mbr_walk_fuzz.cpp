// Fuzz target: the disk-administration layer's partition walker over an MBR disk in memory: the
// walk that reads the tables into a tree, the holder refresh with its numbers, free spaces and
// drive letters, the tree's copy, commit and comparison, and the write-back of every table.
//
// Input: a disk as mbr_input.h describes it (the mbr target's input); bits 2-3 of byte 0 choose
// which tables are marked modified before the write-back (0 all, 1 none, 2 the root only, 3 all
// but the root).
// The re-read disk then takes a few edits, their ranges from the input's last bytes: a primary
// and a logical partition are created (a created partition overlaps no partition or table of
// the tree), the first partition is removed and the next hidden.
// Nothing may crash, hang or leak; reading and refreshing write nothing and mark no table
// modified, so a write-back with no table marked writes nothing either; the write-back writes
// only whole table sectors of the tree (the MBR in sector 1 behind an EZ-Drive overlay), none
// inside a partition of it; the written disk walks again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/util/little_endian.h"
#include "disk_admin/edits/table_edits.h"
#include "disk_admin/holder/partition_entry.h"
#include "disk_admin/holder/partition_holder.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/holder/tree_iteration.h"
#include "disk_admin/testing/sparse_plain_disk.h"
#include "disk_admin/testing/test_computer.h"
#include "disk_admin/walker/partition_walker.h"
#include "disk_admin/walker/refresh_holders.h"
#include "disk_admin/walker/table_trees.h"
#include "fdisk/ver2/testing/sparse_disk.h"
#include "fuzz/mbr_input.h"

namespace {

using DaTesting::SparsePlainDisk;
using DaTesting::TestComputer;
using Fdisk::Testing::SparseDisk;
using MbrFuzzInput::kHeader;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "da_mbr_walk fuzz: %s\n", what.c_str());
    std::abort();
}

size_t Writes(SparsePlainDisk& disk) {
    size_t writes = 0;
    for (const auto& request : disk.Device().Requests())
        writes += request.operation == Fdisk::SimpleDisk::kWrite ? 1 : 0;
    return writes;
}

void MarkTables(table_holder* root, uint32_t mode) {
    for_each_tree_holder(root, [&](holder& h) {
        if (!h.is_table())
            return;
        const bool is_root = h.parent() == nullptr;
        if (mode == 0 || (mode == 2 && is_root) || (mode == 3 && !is_root))
            h.set_modified(true);
    });
}

uint32_t Word(const uint8_t* bytes) {
    return little_endian::GetLe32(bytes);
}

// A created partition stays clear of every other partition and of every table.
void CheckClear(stddisk& disk, const partition_holder* created) {
    if (created == nullptr)
        return;
    for_each_tree_holder(disk.current_root(), [&](holder& h) {
        if (&h == created)
            return;
        const uint64_t size = h.is_table() ? 1 : h.size();
        if (size != 0 && ranges_overlap(h.start(), size, created->start(), created->size()))
            Fail("a created partition overlaps the holder at " + std::to_string(h.start()));
    });
}

void Edit(stddisk& disk, const uint8_t* data, size_t size) {
    if (size < kHeader + 12)
        return;
    const uint8_t* tail = data + size - 12;
    const uint64_t start = Word(tail);
    const uint64_t count = Word(tail + 4) & 0xFFFFF;
    const uint64_t lead = Word(tail + 8) & 0xFFFF;
    CheckClear(disk,
               create_partition(start, start, count, true, &disk, 0x83, nullptr, true, 4, nullptr));
    CheckClear(disk, create_partition(start + count, lead, count, false, &disk, 0x07, nullptr,
                                      tail[8] & 1, tail[9] & 7, nullptr));
    std::vector<holder*> partitions;
    for_each_tree_holder(disk.current_root(), [&](holder& h) {
        if (!h.is_table() && h.parent() != nullptr)
            partitions.push_back(&h);
    });
    if (!partitions.empty())
        (void)remove_partition(dynamic_cast<partition_holder*>(partitions[0]), tail[10] & 1, false,
                               nullptr, false);
    if (partitions.size() > 1)
        (void)set_hide_code(*partitions[1], partition_entry::kHiddenType, tail[11] & 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeader)
        return 0;
    TestComputer computer;
    auto* disk = new SparsePlainDisk(MbrFuzzInput::MakeDisk(data, size));
    disk->set_detected_bios(0x80, true);
    computer.append_disk(disk);

    // Read, number, find free spaces, letter.
    (void)refresh_holders(&computer, 0, nullptr);
    if (Writes(*disk) != 0)
        Fail("reading the tables wrote");
    // A committed tree has the structure of its copy.
    commit_table(*disk);
    if (!same_structure(*disk))
        Fail("the committed copy differs from the current tree");
    (void)refresh_holders(&computer, partition_walker::kCompress, disk);
    if (Writes(*disk) != 0)
        Fail("compressing without write mode wrote");
    for_each_tree_holder(disk->current_root(), [](holder& h) {
        if (h.is_modified())
            Fail("refreshing a tree that no edit touched marked the table at " +
                 std::to_string(h.start()) + " modified");
    });

    // Write back: only table sectors of the tree, whole, none inside a partition.
    std::set<uint64_t> tables;
    std::vector<std::pair<uint64_t, uint64_t>> partitions;
    for_each_tree_holder(disk->current_root(), [&](holder& h) {
        if (h.is_table())
            tables.insert(h.start());
        else if (h.size() != 0)
            partitions.emplace_back(h.start(), h.size());
    });
    const uint32_t marked = (data[0] >> 2) & 3;
    MarkTables(disk->current_root(), marked);
    (void)refresh_holders(&computer, partition_walker::kCompress | partition_walker::kWrite, disk);
    if (marked == 1 && Writes(*disk) != 0)
        Fail("writing back a tree that no edit touched wrote");
    for (const auto& request : disk->Device().Requests()) {
        if (request.operation != Fdisk::SimpleDisk::kWrite)
            continue;
        // Behind an EZ-Drive overlay the MBR stands in physical sector 1.
        const uint64_t sector = disk->split_sector0() && request.first == 1 ? 0 : request.first;
        if (request.count != 1 || !tables.contains(sector))
            Fail("a write to sector " + std::to_string(request.first) + " (" +
                 std::to_string(request.count) + " sectors), not a table of the tree");
        if (sector == 0)
            continue;
        for (const auto& [start, count] : partitions) {
            if (request.first >= start && request.first - start < count)
                Fail("a table written inside a partition at " + std::to_string(request.first));
        }
    }
    discard_tables(*disk);

    // The written disk reads again.
    TestComputer again;
    auto copy =
        std::make_unique<SparseDisk>(disk->Device().GetLastSector() + 1,
                                     disk->Device().GetSectorSize(), disk->Device().GetGeometry());
    for (const auto& [sector, bytes] : disk->Device().Sectors())
        copy->Put(sector, bytes);
    auto* reread = new SparsePlainDisk(std::move(copy));
    again.append_disk(reread);
    (void)refresh_holders(&again, 0, nullptr);
    Edit(*reread, data, size);
    return 0;
}
