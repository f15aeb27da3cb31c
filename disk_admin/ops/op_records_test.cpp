// The cost of operation records (a progress weight from sector counts and disk rates) and the
// list of records with its snapshots.
#include "disk_admin/ops/op_records.h"

#include <gtest/gtest.h>

#include <memory>

#include "disk_admin/api/da_state.h"
#include "disk_admin/testing/sparse_plain_disk.h"
#include "fdisk/ver2/mbr/testing/table_builder.h"

namespace {
namespace CORVALEN_UNIT {

using DaTesting::SparsePlainDisk;

std::unique_ptr<SparsePlainDisk> MakeDisk() {
    return std::make_unique<SparsePlainDisk>(Fdisk::Mbr::Testing::MakeDisk(1 << 16, {}));
}

// A snapshot of a partition of the disk with the file-system figures given.
std::unique_ptr<da_holder_snapshot> Snap(stddisk* disk, uint64_t start, uint64_t size,
                                         uint64_t fsSectors, uint32_t cluster, uint64_t total,
                                         uint64_t free, int32_t type = 9) {
    const partition_holder h(disk, start, size, 0, nullptr, 221);
    PartitionParameters params;
    params.fsType = type;
    params.fsSize = fsSectors;
    params.blockSize = cluster;
    params.blockCount = total;
    params.freeBlocks = free;
    return snapshot(h, &params);
}

struct CostCase {
    const char* name;
    uint32_t kind;
    bool before, after;
    uint64_t amount;
    uint32_t flag;
    uint32_t backupWord;
    uint64_t expected;
};

// Disks rate 1000 bytes per second (unmeasured), 512-byte sectors. The before snapshot: 2048
// sectors, a file system of 1000 sectors in 8-sector clusters, 120 total and 50 free (used 600,
// slack 1088, free 400 sectors); the after snapshot: 4096 sectors, 3000 of file system, 300
// clusters of which 100 free (used 2200).
const CostCase kCostCases[] = {
    // d = l = 1 over the after disk: 1000 × 512 / 1000 + 512 / 1000.
    {"delete", 2, false, true, 0, 0, 0, 512},
    // One sector over a disk at 1000 bytes per second rounds to 0, which becomes 1.
    {"label", 62, false, true, 0, 0, 0, 1},
    // R = L0 = used_b = 600: 512 × 600 / 1000.
    {"check", 44, true, false, 0, 0, 0, 307},
    // The amount takes the place of used_b.
    {"check with amount", 44, true, false, 10, 0, 0, 5},
    // M = size_b × flag = 6144: 1000 × 512 × 6144 / 1000.
    {"wipe", 91, true, false, 0, 3, 0, 3145728},
    // R = X = L0 = 600; a backup word of 0 divides by 1: 307 + 1000 × 512 × 600.
    {"backup without rate", 128, true, false, 0, 0, 0, 307 + 307200000},
    {"backup with rate", 131, true, false, 0, 0, 4000, 307 + 76800},
    // R = used_b = 600, l = l0 = used_a = 2200: 307 + 512 × 2200 / 1000.
    {"format", 95, true, true, 0, 0, 0, 307 + 1126},
    // l = flag × (A + 1) + 1 = 2 × 5 + 1 = 11 over the after disk: 512 × 11 / 1000.
    {"count", 40, false, true, 4, 2, 0, 5},
    // R = M = W; cw = 400 − 3 × 1088 is not positive, so 1: W = 2 × ((0 + 30) × (10 + 1)) + 20.
    {"move", 81, true, false, 10, 0, 0, 680 * 512 / 1000 + 680 * 512},
    {"other kind", 77, true, true, 0, 0, 0, 1},
};

TEST(OperationCost, TableOfKinds) {
    std::unique_ptr<SparsePlainDisk> disk = MakeDisk();
    for (const CostCase& c : kCostCases) {
        SCOPED_TRACE(c.name);
        auto before = c.before ? Snap(disk.get(), 2048, 2048, 1000, 8, 120, 50) : nullptr;
        auto after = c.after ? Snap(disk.get(), 8192, 4096, 3000, 8, 300, 100) : nullptr;
        EXPECT_EQ(da_operation_cost(c.kind, before.get(), after.get(), nullptr, c.amount, c.flag,
                                    c.backupWord),
                  c.expected);
    }
}

// A planned copy with an amount over file systems without free clusters divides by 1, not by 0.
TEST(OperationCost, CopyWithAnAmountAndNoFreeClusters) {
    std::unique_ptr<SparsePlainDisk> disk = MakeDisk();
    auto before = Snap(disk.get(), 2048, 2048, 1000, 8, 125, 0);
    // T = 100 + (0 + 100) × (100 / 1 + 1) / 2 = 5150; R = M over the before disk, G = F without
    // a third disk (512-byte sectors, rate 1).
    const uint64_t T = 5150;
    const uint64_t expected = 512 * T / 1000 + 1000 * 512 * T / 1000 + 512 * T + 1000 * 512 * T;
    EXPECT_EQ(da_operation_cost(8, before.get(), nullptr, nullptr, 100, 0, 0), expected);
}

// A copy without an amount onto an overlapping place moves only the part not covered.
TEST(OperationCost, CopyOntoAnOverlappingRange) {
    std::unique_ptr<SparsePlainDisk> disk = MakeDisk();
    auto before = Snap(disk.get(), 2048, 2048, 1000, 8, 120, 50);  // used 600
    auto after = Snap(disk.get(), 2548, 2048, 1000, 8, 120, 50);   // overlaps 500 sectors
    // ob = 1000 + 2548 − 3047 − 1 = 500; R = max(min(600, 500), 60) = 500, M = 0;
    // O = 500; l = max(max(min(600, 500), 60), e = 600) = 600; d = 0.
    const uint64_t expected = 512 * 500 / 1000 + 512 * 600 / 1000;
    EXPECT_EQ(da_operation_cost(8, before.get(), after.get(), nullptr, 0, 0, 0), expected);
}

// An after snapshot without a known file system counts its whole size.
TEST(OperationCost, UnknownTargetCountsItsSize) {
    std::unique_ptr<SparsePlainDisk> disk = MakeDisk();
    auto after = Snap(disk.get(), 8192, 4096, 0, 0, 0, 0, 0);
    // Kind 12: l = e = 137 + 0.
    EXPECT_EQ(da_operation_cost(12, nullptr, after.get(), nullptr, 0, 0, 0), 512 * 137 / 1000);
    // With the flag set the target counts as known: e = used_a = 0, so the cost is the minimum.
    EXPECT_EQ(da_operation_cost(12, nullptr, after.get(), nullptr, 0, 1, 0), 1u);
}

TEST(OperationRecords, AddCountDeleteAndCursor) {
    std::unique_ptr<SparsePlainDisk> disk = MakeDisk();
    da_operation_list& list = da_operation_records();
    list.clear();
    da_operation_record* first = da_add_operation_record(
        2, nullptr, Snap(disk.get(), 2048, 2048, 1000, 8, 120, 50), nullptr, 0, 0);
    da_operation_record* second = da_add_operation_record(
        44, Snap(disk.get(), 2048, 2048, 1000, 8, 120, 50), nullptr, nullptr, 0, 7);
    EXPECT_EQ(list.count(), 2u);
    EXPECT_EQ(first->cost, 512u);
    EXPECT_EQ(second->extra, 7u);
    EXPECT_EQ(second->prev, first);
    da_api_state().record_cursor = second;
    list.delete_record(second);
    // The cursor never points at a deleted record.
    EXPECT_EQ(da_api_state().record_cursor, nullptr);
    EXPECT_EQ(list.count(), 1u);
    list.clear();
    EXPECT_EQ(list.first(), nullptr);
}

}  // namespace CORVALEN_UNIT
}  // namespace
