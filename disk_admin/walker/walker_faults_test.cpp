// The partition walker on damaged and unusual disks: chains that link back into themselves,
// links past 2^32 sectors, table writes that fail, and sector 0 naming a GPT, dynamic or overlay
// scheme at both sector sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "disk_admin/disk/scheme_detection.h"
#include "disk_admin/edits/table_edits.h"
#include "disk_admin/holder/partition_entry.h"
#include "disk_admin/holder/table_holder.h"
#include "disk_admin/holder/tree_iteration.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/testing/sparse_plain_disk.h"
#include "disk_admin/testing/test_computer.h"
#include "disk_admin/volume/vol_handler.h"
#include "disk_admin/walker/partition_walker.h"
#include "disk_admin/walker/refresh_holders.h"
#include "disk_admin/walker/table_trees.h"
#include "fdisk/ver2/mbr/testing/table_builder.h"

namespace {
namespace CORVALEN_UNIT {

using DaTesting::OracleEntry;
using DaTesting::SparsePlainDisk;
using DaTesting::TestComputer;
using Fdisk::Mbr::Testing::MakeDisk;
using Fdisk::Mbr::Testing::Table;

SparsePlainDisk* AddDisk(TestComputer& computer, uint64_t sectors, const std::vector<Table>& tables,
                         uint32_t sector_size = 512) {
    auto* disk = new SparsePlainDisk(MakeDisk(sectors, tables, sector_size));
    computer.append_disk(disk);
    return disk;
}

table_holder* TableAt(stddisk& disk, uint64_t sector) {
    table_holder* found = nullptr;
    for_each_tree_holder(disk.current_root(), [&](holder& h) {
        if (h.is_table() && h.start() == sector)
            found = static_cast<table_holder*>(&h);
    });
    return found;
}

bool Touched(const SparsePlainDisk& disk, int32_t operation, uint64_t sector) {
    const auto& requests = const_cast<SparsePlainDisk&>(disk).Device().Requests();
    return std::any_of(requests.begin(), requests.end(), [&](const auto& r) {
        return r.operation == operation && r.first <= sector && sector < r.first + r.count;
    });
}

// A link back to a table already in the chain ends the chain there: the table holding it is
// marked damaged, the walk reports an error and ends, and nothing is written through it.
struct LoopCase {
    const char* name;
    uint32_t back_link;  // relative to the first extended boot record (at 2048)
};

class ChainLoops : public ::testing::TestWithParam<LoopCase> {};

TEST_P(ChainLoops, LinkBackEndsTheChain) {
    TestComputer computer;
    SparsePlainDisk* disk =
        AddDisk(computer, 1 << 16,
                {{0, {{{0x83, 63, 1000}, {0x05, 2048, 20000}}}},
                 {2048, {{{0x83, 63, 1000}, {0x05, 2048, 1000}}}},
                 {4096, {{{0x07, 63, 500}, {0x05, GetParam().back_link, 1000}}}}});
    const std::vector<uint8_t> before = disk->Device().Get(4096);
    {
        partition_walker walk(disk, partition_walker::kScratch);
        do
            walk.visit();
        while (walk.next());
        EXPECT_TRUE(walk.error());
    }
    EXPECT_TRUE(refresh_holders(&computer, 0, nullptr).IsEmpty());
    const std::vector<OracleEntry> expected = {
        {1, 63, 1000, 0x83, false}, {5, 2111, 1000, 0x83, false}, {6, 4159, 500, 0x07, false}};
    EXPECT_EQ(DaTesting::TreeEntries(*disk), expected);
    table_holder* last = TableAt(*disk, 4096);
    ASSERT_NE(last, nullptr);
    EXPECT_NE(last->flags() & holder::kDamagedChain, 0u);
    // An edit of the damaged table is refused, and the refresh that was to write it says so.
    last->entry(0).raw.SetType(0x0B);
    last->set_modified(true);
    EXPECT_FALSE(refresh_holders(&computer, partition_walker::kWrite, disk).IsEmpty());
    EXPECT_FALSE(Touched(*disk, Fdisk::SimpleDisk::kWrite, 4096));
    EXPECT_EQ(disk->Device().Get(4096), before);
}

INSTANTIATE_TEST_SUITE_P(Links, ChainLoops,
                         ::testing::Values(LoopCase{"ToFirst", 0}, LoopCase{"ToItself", 2048}),
                         [](const auto& info) { return std::string(info.param.name); });

// Links are added in 64 bits: a link that passes 2^32 is read where it points, never at the low
// sector a 32-bit sum would wrap round to.
TEST(WalkerFaults, LinkPastTwoToTheThirtyTwoDoesNotWrap) {
    constexpr uint64_t kBase = 0xFFFFF000;
    TestComputer computer;
    SparsePlainDisk* disk =
        AddDisk(computer, 1ull << 33,
                {{0, {{{0x83, 2048, 8192}, {0x05, static_cast<uint32_t>(kBase), 0x10000}}}},
                 {kBase, {{{0x83, 63, 1000}, {0x05, 0x2000, 1000}}}}});
    EXPECT_TRUE(refresh_holders(&computer, 0, nullptr).IsEmpty());
    EXPECT_TRUE(Touched(*disk, Fdisk::SimpleDisk::kRead, kBase + 0x2000));
    EXPECT_FALSE(Touched(*disk, Fdisk::SimpleDisk::kRead, (kBase + 0x2000) & 0xFFFFFFFF));
    table_holder* far = TableAt(*disk, kBase + 0x2000);
    ASSERT_NE(far, nullptr);
    EXPECT_NE(far->flags() & holder::kNoSignature, 0u);
}

// An empty first extended boot record is replaced in the MBR by its link onwards only where the
// MBR's 32-bit start field reaches the next record; otherwise it stays, and the MBR's extended
// entry keeps its start.
TEST(WalkerFaults, FirstRecordStaysWhenTheNextIsOutOfTheMbrsReach) {
    constexpr uint32_t kLink = 0xFFFFF800;  // the next record at 2048 + kLink, past 2^32
    TestComputer computer;
    SparsePlainDisk* disk = AddDisk(computer, 1ull << 33,
                                    {{0, {{{0x83, 63, 1000}, {0x05, 2048, 0xFFFFFFFF}}}},
                                     {2048, {{{}, {0x05, kLink, 1000}}}},
                                     {2048 + uint64_t(kLink), {{{0x83, 63, 900}}}}});
    ASSERT_TRUE(refresh_holders(&computer, 0, nullptr).IsEmpty());
    table_holder* root = disk->current_root();
    root->set_modified(true);
    // Only an edited record is taken out of its chain.
    TableAt(*disk, 2048)->set_modified(true);
    (void)refresh_holders(&computer, partition_walker::kCompress | partition_walker::kWrite, disk);
    const auto mbr = Fdisk::Mbr::Testing::ReadTable(disk->Device(), 0);
    EXPECT_EQ(mbr.table.entries[1].Type(), 0x05);
    EXPECT_EQ(mbr.table.entries[1].Start(), 2048u);
    EXPECT_NE(TableAt(*disk, 2048), nullptr);
    EXPECT_NE(TableAt(*disk, 2048 + uint64_t(kLink)), nullptr);
}

// A table write that fails reaches the caller of the refresh, with the device's error as cause;
// the table carries the write-error flag and is not retried by the next refresh.
TEST(WalkerFaults, FailedTableWriteReachesTheCaller) {
    TestComputer computer;
    SparsePlainDisk* disk =
        AddDisk(computer, 1 << 16,
                {{0, {{{0x83, 63, 1000}, {0x05, 2048, 20000}}}}, {2048, {{{0x83, 63, 1000}}}}});
    ASSERT_TRUE(refresh_holders(&computer, 0, nullptr).IsEmpty());
    table_holder* ebr = TableAt(*disk, 2048);
    ASSERT_NE(ebr, nullptr);
    ebr->entry(0).raw.SetType(0x07);
    ebr->set_modified(true);
    disk->failingWrites.insert(2048);
    const Fdisk::Error failed = refresh_holders(&computer, partition_walker::kWrite, disk);
    ASSERT_FALSE(failed.IsEmpty());
    EXPECT_EQ(failed.GetCause().GetCode(), 0x1003EBu);
    EXPECT_NE(ebr->flags() & holder::kWriteError, 0u);
    EXPECT_FALSE(ebr->is_modified());
    // A refresh without write mode, or of another disk, reports nothing.
    EXPECT_TRUE(refresh_holders(&computer, partition_walker::kWrite, nullptr).IsEmpty());
    disk->failingWrites.clear();
    EXPECT_TRUE(refresh_holders(&computer, partition_walker::kWrite, disk).IsEmpty());
    EXPECT_FALSE(Touched(*disk, Fdisk::SimpleDisk::kWrite, 2048));
}

// A table whose write fails is never linked to: the tables above it, left after it, are not
// written either, so the disk keeps no link to a sector that holds no written table. Case: a new
// logical partition whose extended boot record cannot be written leaves the MBR as it was.
TEST(WalkerFaults, FailedTableWriteStopsTheWritesLinkingToIt) {
    TestComputer computer;
    SparsePlainDisk* disk = AddDisk(computer, 1 << 16, {{0, {{{0x83, 2048, 4096}}}}});
    ASSERT_TRUE(refresh_holders(&computer, 0, nullptr).IsEmpty());
    const auto mbr_before = disk->Device().Get(0);
    disk->failingWrites.insert(18432);
    Fdisk::Error error;
    EXPECT_EQ(create_partition(20480, 2048, 4096, false, disk, 0x07, nullptr, true, 4, &error),
              nullptr);
    ASSERT_FALSE(error.IsEmpty());
    EXPECT_EQ(error.GetCause().GetCode(), 0x1003EBu);
    EXPECT_FALSE(Touched(*disk, Fdisk::SimpleDisk::kWrite, 0));
    EXPECT_EQ(disk->Device().Get(0), mbr_before);
    EXPECT_NE(disk->current_root()->flags() & holder::kWriteError, 0u);
}

// Sector 0 names the disk's scheme: GPT (0xEE) and dynamic (0x42) at any sector size, the boot
// overlays only on 512-byte sectors. A disk with a scheme has its MBR table left unread.
struct SchemeCase {
    uint32_t sector_size;
    uint8_t type;
    uint8_t expected;
};

class Schemes : public ::testing::TestWithParam<SchemeCase> {};

TEST_P(Schemes, OverlayTypeAndRootTable) {
    const SchemeCase c = GetParam();
    TestComputer computer;
    SparsePlainDisk* disk = AddDisk(
        computer, 1 << 16, {{0, {{{0x07, 63, 1000}, {c.type, 1100, 2000}}}}}, c.sector_size);
    EXPECT_EQ(overlay_type(*disk), c.expected);
    EXPECT_TRUE(refresh_holders(&computer, 0, nullptr).IsEmpty());
    EXPECT_EQ(disk->scheme_code(), c.expected);
    const size_t partitions = DaTesting::TreeEntries(*disk).size();
    EXPECT_EQ(partitions, c.expected != 0 ? 0u : 2u);
    // The root's volume: a plain handler, or a stub on a GPT or dynamic disk when the computer
    // asks for one.
    ASSERT_NE(disk->current_root()->volume(), nullptr);
    EXPECT_EQ(disk->current_root()->volume()->device_handle(), 0u);
    discard_tables(*disk);
    disk->set_scheme_code(plain_disk::kSchemeUndetected);
    computer.set_option(da_computer_option::kGptStub, true);
    computer.set_option(da_computer_option::kDynamicStub, true);
    EXPECT_TRUE(refresh_holders(&computer, 0, nullptr).IsEmpty());
    const bool stub = c.expected == 0xEE || c.expected == 0x42;
    EXPECT_EQ(disk->current_root()->volume()->device_handle(), stub ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Types, Schemes,
                         ::testing::Values(SchemeCase{512, 0xEE, 0xEE}, SchemeCase{512, 0x42, 0x42},
                                           SchemeCase{512, 0x44, 0x44}, SchemeCase{512, 0x54, 0x54},
                                           SchemeCase{512, 0x83, 0}, SchemeCase{4096, 0xEE, 0xEE},
                                           SchemeCase{4096, 0x42, 0x42}, SchemeCase{4096, 0x44, 0},
                                           SchemeCase{4096, 0x54, 0}, SchemeCase{4096, 0x55, 0},
                                           SchemeCase{4096, 0x83, 0}),
                         [](const auto& info) {
                             return std::to_string(info.param.sector_size) + "_" +
                                    std::to_string(info.param.type);
                         });

}  // namespace CORVALEN_UNIT
}  // namespace
