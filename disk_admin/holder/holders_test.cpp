// Holders of a disk read into its tree: ids and lookups, letter-scheme resolution, the sorted
// query, free-space snapshots, the trees' copy, commit, revert, rescan and discard, sector
// ranges, the BIOS-order lists, and the computer-wide holder operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/holder_operations.h"
#include "disk_admin/computer/holder_rescan.h"
#include "disk_admin/holder/holder_ids.h"
#include "disk_admin/holder/holder_lookups.h"
#include "disk_admin/holder/holder_query.h"
#include "disk_admin/holder/holder_snapshots.h"
#include "disk_admin/holder/partition_holder.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/holder/tree_iteration.h"
#include "disk_admin/testing/sparse_plain_disk.h"
#include "disk_admin/testing/test_computer.h"
#include "disk_admin/volume/vol_handler.h"
#include "disk_admin/volume/volume_locks.h"
#include "disk_admin/walker/bios_order.h"
#include "disk_admin/walker/boot_entry_record.h"
#include "disk_admin/walker/refresh_holders.h"
#include "disk_admin/walker/sector_ranges.h"
#include "disk_admin/walker/table_trees.h"
#include "fdisk/ver2/mbr/testing/table_builder.h"

namespace {
namespace CORVALEN_UNIT {

using DaTesting::SparsePlainDisk;
using DaTesting::TestComputer;
using Fdisk::Mbr::Testing::MakeDisk;
using Fdisk::Mbr::Testing::Table;

// FAT16 at 63, NTFS at 2048, an extended partition at 8192 with FAT32 at 8255 and Linux at 12255
// (its second table at 12192).
const std::vector<Table> kLayout = {
    {0, {{{0x06, 63, 1000}, {0x07, 2048, 4000}, {0x05, 8192, 20000}}}},
    {8192, {{{0x0B, 63, 3000}, {0x05, 4000, 3000}}}},
    {12192, {{{0x83, 63, 2000}}}},
};

class TreeHolders : public ::testing::Test {
protected:
    void SetUp() override {
        register_computer(&computer);
        disk = new SparsePlainDisk(MakeDisk(1 << 16, kLayout));
        disk->set_detected_bios(0x80, true);
        computer.append_disk(disk);
        ASSERT_TRUE(refresh_holders(&computer, 0, nullptr).IsEmpty());
    }

    // The partitions of the current tree by start.
    partition_holder* At(uint64_t start) {
        partition_holder* found = nullptr;
        for_each_tree_holder(disk->current_root(), [&](holder& h) {
            if (!h.is_table() && h.start() == start)
                found = static_cast<partition_holder*>(&h);
        });
        EXPECT_NE(found, nullptr) << start;
        return found;
    }

    std::vector<uint64_t> QueryStarts() {
        uint32_t count = 0;
        std::vector<uint64_t> starts;
        for (holder* h = da_holder_query(&count); h != nullptr; h = h->query_link)
            starts.push_back(h->start());
        EXPECT_EQ(count, starts.size());
        return starts;
    }

    TestComputer computer;
    SparsePlainDisk* disk = nullptr;
};

TEST_F(TreeHolders, IdsAndLookups) {
    const std::vector<uint64_t> starts = {63, 2048, 8255, 12255};
    uint32_t previous = 0;
    for (uint64_t start : starts) {
        partition_holder* h = At(start);
        EXPECT_EQ(h->id() % 2, 1u);
        EXPECT_GT(h->id(), previous);
        previous = h->id();
        EXPECT_EQ(da_find_holder(h->id()), h);
        EXPECT_EQ(da_find_holder_in_tables_by_id(h->id()), h);
        EXPECT_TRUE(da_holder_exists(h));
        EXPECT_TRUE(da_find_holder_in_tables(h));
        EXPECT_EQ(holder_computer(h), &computer);
        EXPECT_EQ(holder_disk_serial(h), disk->serial_id());
    }
    EXPECT_EQ(find_holder_by_partition_number(disk, 5, 0), At(8255));
    EXPECT_EQ(find_holder_by_partition_number(disk, 4, 0), nullptr);
    EXPECT_EQ(find_holder_by_range(disk->serial_id(), 2100, 10), At(2048));
    EXPECT_EQ(find_holder_by_range(disk, 7000, 100), nullptr);
    EXPECT_EQ(find_holder_by_type(0x83), At(12255));
    EXPECT_EQ(find_holder_by_letter(&computer, 'C', da_letter_scheme{1}), At(63));
    EXPECT_EQ(da_find_original_holder(At(63)->id()), nullptr);
    commit_table(*disk);
    EXPECT_EQ(da_find_original_holder(At(63)->id())->start(), 63u);

    // Created partitions take even ids from their own counter, which undo can wind back.
    da_save_id_counter();
    const uint32_t first = da_next_created_id();
    EXPECT_EQ(first % 2, 0u);
    EXPECT_EQ(da_next_created_id(), first + 2);
    da_restore_id_counter();
    EXPECT_EQ(da_next_created_id(), first);
}

// A query without a scheme takes the computer's scheme, or the assigned letters (scheme 8) with
// option 0x20; scheme 8 answers a letter override first.
TEST_F(TreeHolders, LetterSchemeResolution) {
    partition_holder* ntfs = At(2048);
    ntfs->set_assigned_letter('Q');
    EXPECT_EQ(ntfs->letter(da_letter_scheme{9}), 'D');  // scheme 7 letters NTFS after FAT16
    computer.set_letter_scheme(da_letter_scheme{1});
    EXPECT_EQ(ntfs->letter(da_letter_scheme{9}), kNoLetter);
    computer.set_option(da_computer_option::kAssignedLetters, true);
    EXPECT_EQ(ntfs->letter(da_letter_scheme{9}), 'Q');
    ntfs->set_letter_override('R');
    EXPECT_EQ(ntfs->letter(da_letter_scheme{8}), 'R');
    EXPECT_EQ(ntfs->letter(da_letter_scheme{1}), kNoLetter);
}

TEST_F(TreeHolders, SortedQuery) {
    holder_query query;
    query.disk_serial = disk->serial_id();
    query.no_plain = true;
    da_set_holder_query(&query);
    // By start: the four partitions and the extended partition's first table (directly under the
    // MBR); the MBR and the second table, without flags, are left out.
    EXPECT_EQ(QueryStarts(), (std::vector<uint64_t>{63, 2048, 8192, 8255, 12255}));
    query.descending = true;
    da_set_holder_query(&query);
    EXPECT_EQ(QueryStarts(), (std::vector<uint64_t>{12255, 8255, 8192, 2048, 63}));
    // By the letter of scheme 1 (FAT16 and nothing else lettered): holders without a letter
    // after those with one in both orders, tables last.
    query.sort_key = holder_query::kByLetterOrNumber;
    query.letter_scheme = da_letter_scheme{1};
    for (bool descending : {false, true}) {
        query.descending = descending;
        da_set_holder_query(&query);
        const std::vector<uint64_t> starts = QueryStarts();
        ASSERT_EQ(starts.size(), 5u);
        EXPECT_EQ(starts[0], 63u);
        EXPECT_TRUE(std::is_permutation(starts.begin() + 1, starts.begin() + 4,
                                        std::vector<uint64_t>{2048, 8255, 12255}.begin()));
    }
    // By size, then start: the table (one sector) first.
    query.sort_key = holder_query::kBySize;
    query.descending = false;
    da_set_holder_query(&query);
    EXPECT_EQ(QueryStarts(), (std::vector<uint64_t>{8192, 63, 12255, 8255, 2048}));
    // Every table.
    query.all_tables = true;
    da_set_holder_query(&query);
    EXPECT_EQ(QueryStarts(), (std::vector<uint64_t>{0, 8192, 12192, 63, 12255, 8255, 2048}));
    query.all_tables = false;
    // Counted only.
    query.sort_key = holder_query::kCountOnly;
    da_set_holder_query(&query);
    uint32_t count = 0;
    EXPECT_EQ(da_holder_query(&count), nullptr);
    EXPECT_EQ(count, 5u);
    da_set_holder_query(nullptr);
    EXPECT_EQ(da_holder_query(&count), nullptr);
}

TEST_F(TreeHolders, FreeSpaceSnapshot) {
    take_free_space_snapshot(*disk);
    std::vector<std::pair<uint64_t, uint64_t>> spaces;
    for (holder* h = disk->holder_snapshot().first(); h != nullptr; h = h->next_holder)
        spaces.emplace_back(h->start(), h->size());
    ASSERT_FALSE(spaces.empty());
    const auto [start, size] = spaces.back();
    holder* taken = nullptr;
    EXPECT_TRUE(take_snapshot_holder(*disk, start + 10, 1, &taken));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->start(), start);
    EXPECT_EQ(taken->size(), size);
    delete taken;
    EXPECT_FALSE(take_snapshot_holder(*disk, start + 10, 1, nullptr));
}

TEST_F(TreeHolders, TreesCommitRevertRescanDiscard) {
    commit_table(*disk);
    ASSERT_NE(*disk->original_table(), nullptr);
    EXPECT_TRUE(same_structure(*disk));
    const uint32_t ntfs_id = At(2048)->id();
    EXPECT_EQ(da_find_original_holder(ntfs_id)->id(), ntfs_id);

    // An edit of the current tree: the trees part; revert takes the original back.
    At(12255)->own_entry()->raw.SetCount(1000);
    At(12255)->set_size(1000);
    EXPECT_FALSE(same_structure(*disk));
    da_revert_tables();
    EXPECT_TRUE(same_structure(*disk));
    EXPECT_EQ(At(12255)->size(), 2000u);
    EXPECT_EQ(At(2048)->id(), ntfs_id);

    // A rescan keeps the edit: the original becomes a copy of the current tree.
    At(12255)->own_entry()->raw.SetCount(1000);
    At(12255)->set_size(1000);
    da_rescan_holders();
    EXPECT_TRUE(same_structure(*disk));
    EXPECT_EQ(da_find_original_holder(At(12255)->id())->size(), 1000u);
    EXPECT_TRUE(
        disk->Device().Requests().end() ==
        std::find_if(disk->Device().Requests().begin(), disk->Device().Requests().end(),
                     [](const auto& r) { return r.operation == Fdisk::SimpleDisk::kWrite; }));

    discard_tables(*disk);
    EXPECT_EQ(*disk->current_table(), nullptr);
    EXPECT_EQ(*disk->original_table(), nullptr);
}

// refresh_disk reads a missing tree, commits it and lists it; walk_disk reads without listing.
TEST_F(TreeHolders, RefreshDiskAndWalkDisk) {
    discard_tables(*disk);
    ASSERT_TRUE(refresh_disk(*disk).IsEmpty());
    ASSERT_NE(*disk->original_table(), nullptr);
    EXPECT_TRUE(same_structure(*disk));
    EXPECT_EQ(find_holder_by_type(0x83), At(12255));
    // Only the root has a volume until the volume handlers come; it is not taken.
    EXPECT_EQ(count_free_volumes(*disk), 1u);
    (*disk->current_table())->volume()->set_flags(vol_handler::kTaken);
    EXPECT_EQ(count_free_volumes(*disk), 0u);

    discard_tables(*disk);
    walk_disk(*disk);
    EXPECT_NE(disk->current_root(), nullptr);
    EXPECT_EQ(find_holder_by_type(0x83), nullptr);
    EXPECT_EQ(At(12255)->size(), 2000u);
}

TEST_F(TreeHolders, SectorRanges) {
    commit_table(*disk);
    using R = sector_range;
    EXPECT_EQ(sector_ranges(*disk, false, false), (std::vector<R>{{0, 63}, {8192, 1}, {12192, 1}}));
    EXPECT_EQ(sector_ranges(*disk, false, true), (std::vector<R>{{0, 63}}));
    const std::vector<R> gaps = {{0, 63}, {1063, 985}, {6048, 2207}, {11255, 1000}, {14255, 51281}};
    EXPECT_EQ(sector_ranges(*disk, true, false), gaps);
    EXPECT_EQ(sector_ranges_total(*disk, true, false), 63u + 985 + 2207 + 1000 + 51281);
    EXPECT_EQ(sector_ranges_total(*disk, false, false), 65u);
}

TEST_F(TreeHolders, ForgetBootEntryAndMarkRoot) {
    // A record naming sector 777 on drive 0x81.
    std::vector<uint8_t> mbr = disk->Device().Get(0);
    da_boot_entry entry;
    entry.sector = 777;
    entry.drive = 0x81;
    put_boot_entry_record(mbr.data(), {}, &entry);
    disk->Device().Put(0, mbr);
    discard_tables(*disk);
    ASSERT_TRUE(refresh_holders(&computer, 0, nullptr).IsEmpty());
    ASSERT_TRUE(disk->boot_entry_present());
    ASSERT_EQ(disk->boot_entry()->drive, 0x81);

    ASSERT_TRUE(forget_boot_entry(computer).IsEmpty());
    const std::vector<uint8_t> written = disk->Device().Get(0);
    EXPECT_EQ(written[434], 0);
    EXPECT_EQ(little_endian::GetLe32(&written[426]), 0u);
    EXPECT_TRUE(std::equal(mbr.begin(), mbr.begin() + 426, written.begin()));  // boot code kept
    EXPECT_EQ(read_boot_entry_record(written.data(), *disk).found, boot_entry_record::form::a);

    // Without a root table nothing is written, and the caller hears of it.
    discard_tables(*disk);
    EXPECT_FALSE(mark_root_modified(*disk).IsEmpty());
}

TEST_F(TreeHolders, DeleteAllHolders) {
    commit_table(*disk);
    vol_handler* volume = (*disk->original_table())->volume();
    ASSERT_NE(volume, nullptr);
    ASSERT_FALSE(disk->holders().empty());
    delete_all_holders(computer);
    EXPECT_TRUE(disk->holders().empty());
    EXPECT_EQ((*disk->original_table())->volume(), nullptr);
    EXPECT_NE(disk->current_root(), nullptr);
    EXPECT_EQ(holder_volume_state(**disk->original_table()), 2u);
}

// The BIOS-order lists over disks with and without BIOS visibility and option 0x10.
TEST(BiosOrder, ListsAndDeviceOrder) {
    TestComputer computer;
    auto add = [&](uint8_t bios, bool visible, uint32_t bus, uint32_t minor) {
        auto* d = new SparsePlainDisk(MakeDisk(1 << 12, {}));
        d->set_detected_bios(bios, visible);
        d->set_device_address(bus, 8, minor, 0);
        computer.append_disk(d);
        return static_cast<stddisk*>(d);
    };
    stddisk* a = add(0x81, true, 3, 0);
    stddisk* b = add(0x80, true, 3, 16);
    stddisk* c = add(0, false, 1, 32);  // SCSI
    stddisk* d = add(0, false, 3, 48);  // IDE
    EXPECT_EQ(list_bios_visible(computer), (da_disk_list{b, a}));
    EXPECT_EQ(append_invisible(computer, {b, a}), (da_disk_list{b, a, c, d}));
    EXPECT_EQ(append_all(computer, {b, a}), (da_disk_list{b, a, c, d}));
    computer.set_option(da_computer_option::kIdeFirst, true);
    EXPECT_EQ(list_bios_visible(computer), (da_disk_list{a, b}));
    EXPECT_EQ(append_invisible(computer, {a, b}), (da_disk_list{a, b, d, c}));
    EXPECT_EQ(append_all(computer, {}), (da_disk_list{a, b, c, d}));
}
}  // namespace CORVALEN_UNIT
}  // namespace
