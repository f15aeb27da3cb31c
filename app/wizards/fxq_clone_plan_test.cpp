// The clone layout planner and the wizard base: the planner's scaling arithmetic as tables
// worked out by hand; plans built, applied, undone and committed on the layer's image computer,
// and on loop devices of the sandbox's local computer committed by the application, read back
// with the tools; the wizard base's marks and new partition on the same computer.
#include "app/wizards/fxq_clone_plan.h"
#include "app/wizards/fxq_clone_wizard.h"
#include "app/wizards/fxq_dravo_wizard.h"
#include "disk_admin/types/da_ids.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/fxq_da_app.h"
#include "app/testing/commit_screen.h"
#include "app/testing/resizer_content.h"
#include "common/catalog/message_catalog.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/computer/plain_computer.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/ops/da_journal_replay.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "graphics/display/testing/open_display.h"
#include "processor/diskadm/callbacks.h"
#include "processor/diskadm/testing/image_computer.h"
#include "resizer/entries.h"
#include "resizer/testing/service_scope.h"
#include "tests/support/tools.h"
#include "toolkit/layout/testing/root_mdi_client.h"
#include "toolkit/testing/scoped_env.h"
#include "widgetlib/app/testing/quelmar_on_screen.h"

namespace {
namespace CORVALEN_UNIT {

using DaProcessorTesting::ImageComputer;
using DaProcessorTesting::ImageDisk;
using DaTesting::OracleEntry;

constexpr uint64_t kHuge = ~uint64_t{0};

FXQClonePlanEntry Entry(uint64_t initial, uint64_t minSize = 0, uint64_t maxSize = kHuge,
                        bool fixed = false) {
    FXQClonePlanEntry e;
    e.partitionId = 1;
    e.initialSize = initial;
    e.size = initial;
    e.minSize = minSize;
    e.maxSize = maxSize;
    e.fixed = fixed;
    return e;
}

std::vector<uint64_t> Sizes(const std::vector<FXQClonePlanEntry>& plan) {
    std::vector<uint64_t> out;
    for (const FXQClonePlanEntry& e : plan)
        out.push_back(e.size);
    return out;
}

// The loop of the plan building: passes restarted over the room the fixed entries leave.
int Distribute(std::vector<FXQClonePlanEntry>& plan, uint64_t total, uint64_t cylinder) {
    for (int passes = 1;; ++passes) {
        uint64_t fixedSum = 0;
        for (const FXQClonePlanEntry& e : plan)
            fixedSum += e.fixed ? e.size : 0;
        if (FXQClonePlanner::distributeProportionally(plan.data(), plan.size(), total - fixedSum,
                                                      cylinder))
            return passes;
    }
}

// Each share is initialSize / (sum / space) over what is left, truncated, then cut to whole
// cylinders; an entry below its smallest or above its largest size is fixed there and the pass
// starts again over the rest.
TEST(DistributeProportionally, SharesTruncatedToWholeCylindersAndRestartedAtALimit) {
    struct Case {
        const char* name;
        std::vector<FXQClonePlanEntry> plan;
        uint64_t space;
        uint64_t cylinder;
        std::vector<uint64_t> sizes;
        std::vector<bool> fixed;
        int passes;
    } cases[] = {
        // 1000/(6000/12000) = 2000; 2000/(5000/10000) = 4000; 3000/(3000/6000) = 6000. The fixed
        // entry is in no sum and keeps its size.
        {"exact doubling",
         {Entry(1000), Entry(777, 0, kHuge, true), Entry(2000), Entry(3000)},
         12000 + 777,
         100,
         {2000, 777, 4000, 6000},
         {false, true, false, false},
         1},
        // 1000/0.3 = 3333.3 -> 3333 -> 52 cylinders of 63 = 3276; 1000/(2000/6724) = 3362 -> 53
        // cylinders = 3339; 1000/(1000/3385) = 3385 -> 53 cylinders = 3339 (the rest stays free).
        {"truncation and cylinders",
         {Entry(1000), Entry(1000), Entry(1000)},
         10000,
         63,
         {3276, 3339, 3339},
         {false, false, false},
         1},
        // Pass 1: 1000/(4000/16050) = 4012.5 -> 4000 above the largest 2500: fixed at 2500.
        // Pass 2 over 13550: 1000/(3000/13550) = 4516.7 -> 4500; 2000/(2000/9050) -> 9000.
        {"fixed at the largest",
         {Entry(1000, 0, 2500), Entry(1000), Entry(2000)},
         16050,
         100,
         {2500, 4500, 9000},
         {true, false, false},
         2},
        // Pass 1: 2000 for the first; 1000/(3000/6050) = 2016.7 -> 2000 below the smallest 3000:
        // fixed at 3000. Pass 2 over 5050: 1000/(3000/5050) = 1683.3 -> 1600;
        // 2000/(2000/3450) -> 3400.
        {"fixed at the smallest",
         {Entry(1000), Entry(1000, 3000), Entry(2000)},
         8050,
         100,
         {1600, 3000, 3400},
         {false, true, false},
         2},
        // 64-bit sizes: a 3 TiB disk of 512-byte sectors shared 1:3 in 2048-sector cylinders.
        // 2^30/(2^32/6442450944) = 1610612736 = 786432 cylinders; the rest 4831838208.
        {"beyond 32 bits",
         {Entry(1ull << 30), Entry(3ull << 30)},
         6442450944ull,
         2048,
         {1610612736ull, 4831838208ull},
         {false, false},
         1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Distribute(c.plan, c.space, c.cylinder), c.passes);
        EXPECT_EQ(Sizes(c.plan), c.sizes);
        for (size_t i = 0; i < c.plan.size(); ++i)
            EXPECT_EQ(c.plan[i].fixed, c.fixed[i]) << i;
    }
}

// One cylinder from the next entry from the position on that stays within its limits, the
// search going once round the plan; the position wraps at the end and is -1 when no entry
// qualifies.
TEST(ShrinkOneStep, SearchGoesRoundSkipsEntriesThatCannotGiveAndEndsAtMinusOne) {
    const std::vector<FXQClonePlanEntry> start = {
        Entry(100, 0, kHuge, true),  // fixed
        Entry(100, 95, 200),         // would fall below its smallest size
        Entry(100, 0, 50),           // above its largest size already
        Entry(70, 50, 200),          // gives two cylinders of 10
        Entry(5, 0, 100),            // smaller than a cylinder: never wraps below 0
    };
    struct Step {
        int64_t position;
        int64_t after;
        uint64_t size3;
    };
    std::vector<FXQClonePlanEntry> plan = start;
    const Step steps[] = {
        {0, 4, 60},   // entries 0 to 2 skipped
        {4, 4, 50},   // nothing from 4 on: the search goes round to entry 3
        {5, -1, 50},  // the end wraps to 0; 40 would be below the smallest size
        {0, -1, 50},  // nothing anywhere
    };
    for (const Step& s : steps) {
        int64_t position = s.position;
        FXQClonePlanner::shrinkOneStep(plan.data(), plan.size(), position, 10);
        EXPECT_EQ(position, s.after) << s.position;
        EXPECT_EQ(plan[3].size, s.size3) << s.position;
        for (size_t i : {0u, 1u, 2u, 4u})
            EXPECT_EQ(plan[i].size, start[i].size) << i;
    }
    int64_t none = -1;
    FXQClonePlanner::shrinkOneStep(plan.data(), plan.size(), none, 10);
    EXPECT_EQ(none, -1);
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

std::string Q(const std::string& s) {
    return "'" + s + "'";
}

// The source of the clones: a protected backup zone (0xBC), FAT16 and FAT32 filled with a tree,
// a gap, Linux swap as a logical drive in a 0x0F extended partition, and free space at the end.
constexpr uint64_t kSourceBytes = 128ull << 20;
const char* const kSourceScript =
    "start=2048, size=8192, type=bc\n"
    "start=10240, size=32768, type=6, bootable\n"
    "start=51200, size=73728, type=c\n"
    "start=124928, size=40960, type=f\n"
    "start=126976, size=38912, type=82\n";

void WriteInto(const std::string& file, const std::string& image, uint64_t start) {
    DaTesting::Run("dd if=" + Q(file) + " of=" + Q(image) +
                   " bs=512 seek=" + std::to_string(start) + " conv=notrunc status=none");
}

ImageDisk SourceDisk() {
    ImageDisk disk;
    disk.bytes = kSourceBytes;
    disk.script = kSourceScript;
    disk.fill = [](const TestSupport::Sandbox& box, const std::string& image) {
        DaTesting::Run("mkdir -p " + Q(box.File("tree/sub/deeper")));
        box.WriteFile("tree/readme.txt", "the source's files\n");
        box.WriteFile("tree/sub/a.bin", std::string(70000, 'a'));
        box.WriteFile("tree/sub/deeper/b.txt", "b\n");
        const std::string fat16 = box.File("fat16.img");
        const std::string fat32 = box.File("fat32.img");
        const std::string swap = box.File("swap.img");
        DaTesting::Run("truncate -s " + std::to_string(32768ull * 512) + " " + Q(fat16));
        DaTesting::Run("truncate -s " + std::to_string(73728ull * 512) + " " + Q(fat32));
        DaTesting::Run("truncate -s " + std::to_string(38912ull * 512) + " " + Q(swap));
        DaTesting::Run("mkfs.fat -F 16 -n SIXTEEN " + Q(fat16) + " >/dev/null");
        DaTesting::Run("mkfs.fat -F 32 -n THIRTYTWO " + Q(fat32) + " >/dev/null 2>&1");
        DaTesting::Run("mkswap " + Q(swap) + " >/dev/null 2>&1");
        DaTesting::Run("mcopy -s -i " + Q(fat16) + " " + Q(box.File("tree")) + "/* ::/");
        DaTesting::Run("mcopy -s -i " + Q(fat32) + " " + Q(box.File("tree")) + "/* ::/");
        WriteInto(fat16, image, 10240);
        WriteInto(fat32, image, 51200);
        WriteInto(swap, image, 126976);
    };
    return disk;
}

ImageDisk EmptyDisk(uint64_t bytes) {
    ImageDisk disk;
    disk.bytes = bytes;
    disk.script = "";
    disk.bios = 0x81;
    return disk;
}

uint64_t DiskHandle(uint32_t number) {
    (void)da_set_value(da::DA_DISK_BY_NUMBER, number);
    return da_get_value(da::DA_CURRENT_DISK);
}

// The pending operations as the layer's operation list walks them: one count per walk.
size_t PendingOperations() {
    (void)da_set_value(da::DA_OPLIST_MODE, 1);
    size_t count = 0;
    for ((void)da_set_value(da::DA_OPLIST_NEXT, 0); da_get_value(da::DA_OPLIST_NEXT) != 0;
         (void)da_set_value(da::DA_OPLIST_NEXT, 1))
        ++count;
    (void)da_set_value(da::DA_OPLIST_MODE, 0);
    return count;
}

class ClonePlans : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"sfdisk", "mkfs.fat", "fsck.fat", "mcopy", "mkswap", "cmp"})
            CORVALEN_REQUIRE_TOOL(tool);
    }
    ImageComputer& Images(const std::vector<ImageDisk>& list) {
        scope = std::make_unique<resizer::Testing::ServiceScope>();
        resizer::InstallContentService();
        (void)da_register_fs_processors();
        (void)da_register_more_fs_processors();
        images = std::make_unique<ImageComputer>(list);
        return *images;
    }
    void TearDown() override {
        images.reset();
        scope.reset();
    }
    std::unique_ptr<resizer::Testing::ServiceScope> scope;
    std::unique_ptr<ImageComputer> images;
};

ImageDisk PartitionedDisk(uint64_t bytes, bool two = true) {
    ImageDisk disk = EmptyDisk(bytes);
    disk.script = two ? "start=2048, size=20480, type=83\nstart=22528, size=20480, type=7\n"
                      : "start=2048, size=20480, type=83\n";
    return disk;
}

std::string Cmp(const std::string& a, const std::string& b) {
    return DaTesting::Run("cmp " + Q(a) + " " + Q(b) + " && echo same");
}

// The plan of the source in disk order: the oracle is sfdisk's reading of the image. The backup
// zone and the swap are fixed, the FAT file systems scale; free spaces are entries of their own
// only when they are kept.
TEST_F(ClonePlans, CollectsTheSourceInDiskOrderWithItsFixedEntries) {
    ImageComputer& c = Images({SourceDisk(), EmptyDisk(256ull << 20)});
    const std::vector<OracleEntry> oracle = DaTesting::SfdiskEntries(c.Image(1));
    ASSERT_EQ(oracle.size(), 4u);
    FXQClonePlanner planner;
    planner.sourceDisk = DiskHandle(1);
    planner.destinationDisk = DiskHandle(2);
    const size_t before = PendingOperations();

    FXQClonePlanResult result;
    planner.collectPlan(planner.sourceDisk, planner.destinationDisk, false, result);
    ASSERT_EQ(result.status, FXQClonePlanResult::kDone);
    ASSERT_EQ(planner.plan.size(), 4u);
    const bool fixed[] = {true, false, false, true};
    const uint32_t fs[] = {0, 9, 10, 11};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const FXQClonePlanEntry& e = planner.plan[i];
        EXPECT_NE(e.partitionId, 0u);
        EXPECT_EQ(e.sourceTag, e.partitionId);
        EXPECT_EQ(e.start, oracle[i].start);
        EXPECT_EQ(e.initialSize, oracle[i].size);
        EXPECT_EQ(e.size, oracle[i].size);
        EXPECT_EQ(e.number + 1, oracle[i].number);
        EXPECT_EQ(e.primary, oracle[i].number <= 4 ? 1 : 0);
        EXPECT_EQ(e.fixed, fixed[i]);
        EXPECT_EQ(e.fsType, fs[i]);
        EXPECT_LE(e.minSize, e.maxSize);
    }
    // The probes of the limits leave nothing behind.
    EXPECT_EQ(PendingOperations(), before);

    planner.collectPlan(planner.sourceDisk, planner.destinationDisk, true, result);
    ASSERT_EQ(result.status, FXQClonePlanResult::kDone);
    std::vector<uint64_t> ids;
    for (const FXQClonePlanEntry& e : planner.plan) {
        ids.push_back(e.partitionId != 0);
        if (e.partitionId == 0) {
            EXPECT_TRUE(e.minSize == e.initialSize && e.maxSize == e.initialSize);
        }
    }
    // The gap between the FAT file systems and the free space at the end.
    EXPECT_EQ(ids, (std::vector<uint64_t>{1, 1, 0, 1, 1, 0}));

    // A disk without partitions: status 5.
    FXQClonePlanner empty;
    empty.collectPlan(planner.destinationDisk, planner.sourceDisk, false, result);
    EXPECT_EQ(result.status, FXQClonePlanResult::kNoPartition);
}

// A source of a backup zone and a swap only (8192 + 38912 sectors), both fixed, is larger than a
// 16 MiB destination: status 2 with their sum; the failed plan leaves the journal as it was and
// both images cmp-identical.
TEST_F(ClonePlans, FixedEntriesAboveTheDestinationAnswerTheirSum) {
    ImageDisk fixedOnly = EmptyDisk(64ull << 20);
    fixedOnly.bios = 0x80;
    fixedOnly.script = "start=2048, size=8192, type=bc\nstart=10240, size=38912, type=82\n";
    fixedOnly.fill = [](const TestSupport::Sandbox& box, const std::string& image) {
        const std::string swap = box.File("swap.img");
        DaTesting::Run("truncate -s " + std::to_string(38912ull * 512) + " " + Q(swap));
        DaTesting::Run("mkswap " + Q(swap) + " >/dev/null 2>&1");
        WriteInto(swap, image, 10240);
    };
    ImageComputer& c = Images({fixedOnly, PartitionedDisk(16ull << 20, false)});
    const std::string source = c.box.File("source.copy");
    const std::string destination = c.box.File("destination.copy");
    DaTesting::Run("cp " + Q(c.Image(1)) + " " + Q(source));
    DaTesting::Run("cp " + Q(c.Image(2)) + " " + Q(destination));
    FXQClonePlanner planner;
    planner.sourceDisk = DiskHandle(1);
    planner.destinationDisk = DiskHandle(2);
    // The destination's partition is deleted first, as the wizard does with a non-empty one.
    (void)da_set_value(da::DA_CURRENT_DISK, planner.destinationDisk);
    (void)da_set_value(da::DA_DISK_CLEAR, 0);
    const size_t before = PendingOperations();
    ASSERT_GT(before, 0u);

    FXQClonePlanResult result;
    EXPECT_FALSE(planner.buildPlan(true, result));
    EXPECT_EQ(result.status, FXQClonePlanResult::kNoRoom);
    EXPECT_EQ(result.detail, 8192u + 38912u);
    EXPECT_EQ(PendingOperations(), before);

    // The same through the worker routine under the plan's mark: the journal walks as before
    // and the next undo reaches the marker in front of the plan again.
    FXQDravoSetMark(kCloneAttemptMark);
    const uint64_t journalOff = da_get_value(da::DA_NO_JOURNAL);
    result = {};
    EXPECT_FALSE(planner.runPlan(nullptr, true, result));
    EXPECT_EQ(result.status, FXQClonePlanResult::kNoRoom);
    EXPECT_EQ(result.detail, 8192u + 38912u);
    EXPECT_EQ(PendingOperations(), before);
    EXPECT_EQ(da_get_value(da::DA_NO_JOURNAL), journalOff);
    EXPECT_EQ(da_peek_undo_redo(false, 0), kCloneAttemptMark);
    // Nothing of it is carried out: with the journal discarded the images stay as they were.
    da_rescan();
    EXPECT_EQ(PendingOperations(), 0u);
    da_execute(nullptr);
    EXPECT_EQ(Cmp(source, c.Image(1)), "same\n");
    EXPECT_EQ(Cmp(destination, c.Image(2)), "same\n");
}

// A destination that keeps its partitions has no room for a copy: the layer refuses the first
// one (status 3 with the entry's index) and the journal is as before.
TEST_F(ClonePlans, ACopyTheLayerRefusesAnswersStatusThreeWithItsIndex) {
    ImageComputer& c = Images({SourceDisk(), PartitionedDisk(32ull << 20)});
    (void)c;
    FXQClonePlanner planner;
    planner.sourceDisk = DiskHandle(1);
    planner.destinationDisk = DiskHandle(2);
    FXQClonePlanResult result;
    EXPECT_FALSE(planner.runPlan(nullptr, false, result));
    EXPECT_EQ(result.status, FXQClonePlanResult::kRejected);
    EXPECT_NE(result.error, 0u);
    EXPECT_EQ(PendingOperations(), 0u);
    // Read alone, the plan names the first entry whose copy the layer refuses.
    planner.collectPlan(planner.sourceDisk, planner.destinationDisk, false, result);
    EXPECT_EQ(result.status, FXQClonePlanResult::kRejected);
    EXPECT_LT(result.detail, 4u);
    EXPECT_EQ(PendingOperations(), 0u);
}

// Marks present, repeated and absent, with the pending operations walked before and after; the
// images stay cmp-identical once the journal that is left has been carried out.
TEST_F(ClonePlans, UndoToMarkRemovesTheMarkAndWhatFollowsIt) {
    ImageComputer& c = Images({PartitionedDisk(32ull << 20), PartitionedDisk(32ull << 20)});
    const std::string first = c.box.File("first.copy");
    DaTesting::Run("cp " + Q(c.Image(1)) + " " + Q(first));
    const uint64_t one = DiskHandle(1);
    const uint64_t two = DiskHandle(2);
    const auto clear = [](uint64_t disk) {
        (void)da_set_value(da::DA_CURRENT_DISK, disk);
        (void)da_set_value(da::DA_DISK_CLEAR, 0);
    };
    EXPECT_EQ(PendingOperations(), 0u);
    // Present: the clear of disk 2 after mark 259 goes, the one of disk 1 before it stays.
    FXQDravoSetMark(kClonePlanMark);
    clear(two);
    const size_t afterTwo = PendingOperations();
    ASSERT_GT(afterTwo, 0u);
    FXQDravoSetMark(kCloneAttemptMark);
    clear(one);
    EXPECT_GT(PendingOperations(), afterTwo);
    FXQDravoUndoToMark(kCloneAttemptMark);
    EXPECT_EQ(PendingOperations(), afterTwo);
    EXPECT_EQ(da_peek_undo_redo(false, 0), kClonePlanMark);

    // Repeated: only the later mark and what follows it go.
    FXQDravoSetMark(kCloneAttemptMark);
    FXQDravoSetMark(kCloneAttemptMark);
    clear(one);
    FXQDravoUndoToMark(kCloneAttemptMark);
    EXPECT_EQ(PendingOperations(), afterTwo);
    EXPECT_EQ(da_peek_undo_redo(false, 0), kCloneAttemptMark);
    FXQDravoUndoToMark(kCloneAttemptMark);
    EXPECT_EQ(da_peek_undo_redo(false, 0), kClonePlanMark);

    // Absent: undoing stops once an undo makes no progress, and undoes once more: the journal
    // is empty. Journaling is as it was.
    (void)da_set_value(da::DA_NO_JOURNAL, 1);
    FXQDravoUndoToMark(300);
    EXPECT_EQ(da_get_value(da::DA_NO_JOURNAL), 1u);
    (void)da_set_value(da::DA_NO_JOURNAL, 0);
    EXPECT_EQ(PendingOperations(), 0u);
    EXPECT_EQ(da_peek_undo_redo(false, 0), 0u);
    FXQDravoUndoToMark(300);
    EXPECT_EQ(PendingOperations(), 0u);

    // What is left in the journal is carried out: nothing, the image is unchanged.
    da_execute(nullptr);
    EXPECT_EQ(Cmp(first, c.Image(1)), "same\n");
    EXPECT_EQ(DaTesting::SfdiskEntries(c.Image(2)).size(), 2u);
}

}  // namespace CORVALEN_UNIT
}  // namespace
namespace {
namespace CORVALEN_UNIT {

std::string Sha256(const std::string& file) {
    return DaTesting::Run("sha256sum < " + Q(file));
}

// The partition of the image at the entry, as a file of its own.
std::string Extract(const TestSupport::Sandbox& box, const std::string& image, const OracleEntry& e,
                    const std::string& name) {
    const std::string out = box.File(name);
    DaTesting::Run("dd if=" + Q(image) + " of=" + Q(out) + " bs=512 skip=" +
                   std::to_string(e.start) + " count=" + std::to_string(e.size) + " status=none");
    return out;
}

// The listing of every folder of a FAT file system, without its free-space line.
std::string Tree(const std::string& fs) {
    return DaTesting::Run("mdir -/ -b -i " + Q(fs) + " ::/ | sort");
}

// The type byte a copy of a partition of the type gets: its source's, except that FAT types
// follow the disk's type normalisation (below the CHS limit: FAT32 as 0x0B, FAT16 as 0x04 under
// 65536 sectors and 0x06 from there on), as every FAT entry of a changed disk does.
uint32_t CopiedType(uint32_t type, uint64_t size) {
    switch (type) {
        case 0x0B:
        case 0x0C:
            return 0x0B;
        case 0x04:
        case 0x06:
        case 0x0E:
            return size < 65536 ? 0x04 : 0x06;
        default:
            return type;
    }
}

// A destination of a clone run: its size and whether the plan scales.
struct CloneCase {
    const char* name;
    uint64_t bytes;
    bool scale;
};

const CloneCase kCloneCases[] = {
    {"AsIsEqual", kSourceBytes, false},
    {"AsIsLarger", 2 * kSourceBytes, false},
    {"ProportionalLarger", 2 * kSourceBytes, true},
    {"ProportionalSmaller", 88ull << 20, true},
    // A sparse image beyond what an MBR addresses (more than 2^32 sectors): the copies go into
    // its first 2^32 sectors, the rest stays free.
    {"AsIsBeyondAnMbr", 3ull << 40, false},
};

// What the source was before the plan: its entries and checksum, the destination's cylinder
// and track.
struct CloneStart {
    std::vector<OracleEntry> source;
    std::string sourceSum;
    uint64_t cylinder = 0;
    uint64_t track = 0;
};

CloneStart StartOfClone(const ImageComputer& c) {
    // What was written through a loop device reaches its image file before the file is read.
    DaTesting::Run("sync");
    CloneStart start;
    start.source = DaTesting::SfdiskEntries(c.Image(1));
    start.sourceSum = Sha256(c.Image(1));
    // The layer's geometry of the destination: on image disks it is sfdisk's (255 heads of 63
    // sectors); the local computer gives a small disk 16 heads, where sfdisk still reads 255.
    (void)da_set_value(da::DA_CURRENT_DISK, DiskHandle(2));
    start.track = da_get_value(da::DA_DISK_SECTORS_PER_TRACK);
    start.cylinder = da_get_value(da::DA_DISK_LAST_HEAD) * start.track;
    return start;
}

// The destination holds the source's partitions in order with their types and active flag,
// starting on cylinder boundaries; kept sizes and fixed entries are unchanged, scaled copies
// grew on a larger disk and share what is left of a smaller one; the FAT copies pass fsck.fat -n
// with the source's trees, and the source is untouched.
void ExpectClonedAsPlanned(const CloneCase& k, const ImageComputer& c, const CloneStart& s) {
    DaTesting::Run("sync");
    const std::vector<OracleEntry>& source = s.source;
    const uint64_t cylinder = s.cylinder;
    const uint64_t track = s.track;
    const std::vector<OracleEntry> copy = DaTesting::SfdiskEntries(c.Image(2));
    EXPECT_TRUE(DaTesting::SfdiskVerifies(c.Image(2)));
    ASSERT_EQ(copy.size(), source.size());
    for (size_t i = 0; i < copy.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(copy[i].number, source[i].number);
        // The copy's entry is its source's: type byte and active flag.
        EXPECT_EQ(copy[i].type, CopiedType(source[i].type, copy[i].size));
        EXPECT_EQ(copy[i].active, source[i].active);
        // Primaries start on a cylinder, a logical drive a track after its table.
        const uint64_t offset = copy[i].number <= 4 ? 0 : track;
        EXPECT_EQ((copy[i].start - offset) % cylinder, 0u) << copy[i].start;
        if (i > 0) {
            EXPECT_GE(copy[i].start, copy[i - 1].start + copy[i - 1].size);
        }
    }
    // The layer gives every copy whole cylinders: the backup zone and the swap are fixed at
    // their sizes rounded up to the next cylinder.
    const auto whole = [cylinder](uint64_t size) {
        return (size + cylinder - 1) / cylinder * cylinder;
    };
    EXPECT_EQ(copy[0].size, whole(source[0].size));
    EXPECT_EQ(copy[3].size, whole(source[3].size) - track);
    if (!k.scale) {
        for (size_t i : {1u, 2u}) {
            EXPECT_EQ(copy[i].size, whole(source[i].size)) << i;
        }
        // The gap between the FAT file systems stays.
        EXPECT_GT(copy[2].start, copy[1].start + copy[1].size);
    } else if (k.bytes > kSourceBytes) {
        EXPECT_GT(copy[1].size, source[1].size);
        EXPECT_GT(copy[2].size, source[2].size);
    } else {
        // The FAT copies share what the fixed entries leave of the smaller disk, in the
        // proportion of their sources' sizes to within a cylinder each.
        const uint64_t total = k.bytes / 512;
        EXPECT_LE(copy[3].start + copy[3].size, total);
        EXPECT_LE(copy[1].size + copy[2].size, total - copy[0].size - copy[3].size);
        const long double share = static_cast<long double>(source[1].size) /
                                  static_cast<long double>(source[1].size + source[2].size);
        const long double given = static_cast<long double>(copy[1].size + copy[2].size) * share;
        EXPECT_LE(std::fabs(static_cast<long double>(copy[1].size) - given),
                  2.0L * static_cast<long double>(cylinder));
    }
    for (size_t i : {1u, 2u}) {
        const std::string original = Extract(c.box, c.Image(1), source[i], "original.fs");
        const std::string copied = Extract(c.box, c.Image(2), copy[i], "copied.fs");
        DaTesting::Run("fsck.fat -n " + Q(copied) + " >/dev/null");
        EXPECT_EQ(Tree(copied), Tree(original)) << i;
    }
    EXPECT_EQ(Sha256(c.Image(1)), s.sourceSum);
}

// The plan carried out on the image computer by the layer alone: as it is and scaled, onto
// destinations of the source's size, larger and smaller.
TEST_F(ClonePlans, RunPlanCommittedLaysOutTheDestination) {
    CORVALEN_REQUIRE_TOOL("mdir");
    for (const CloneCase& k : kCloneCases) {
        SCOPED_TRACE(k.name);
        ImageComputer& c = Images({SourceDisk(), EmptyDisk(k.bytes)});
        const CloneStart start = StartOfClone(c);
        EXPECT_EQ(start.cylinder, DaTesting::SfdiskCylinder(c.Image(2)));
        FXQClonePlanner planner;
        planner.sourceDisk = DiskHandle(1);
        planner.destinationDisk = DiskHandle(2);
        FXQClonePlanResult result;
        ASSERT_TRUE(planner.runPlan(nullptr, k.scale, result))
            << result.status << " " << result.error;
        EXPECT_GT(PendingOperations(), 0u);
        da_execute(nullptr);
        ASSERT_EQ(da_get_value(da::DA_LAST_ERROR), 0u);
        ExpectClonedAsPlanned(k, c, start);
        images.reset();
        scope.reset();
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// The plan run on the sandbox's local computer, its disks loop devices that the layer's own scan
// finds, and committed by the application's commitOperations with the progress dialog on the
// in-memory framebuffer: the destinations of the image-computer run, read back the same way.
// One process per destination.
using LocalPlanScreen =
    AppTesting::CommitScreen<FXQDaApp, AppTesting::ResizerContent, ImageComputer>;

class ClonePlansOnLocalDisks : public ::testing::TestWithParam<CloneCase> {};

TEST_P(ClonePlansOnLocalDisks, RunPlanCommittedByTheApplication) {
    for (const char* tool : {"sfdisk", "mkfs.fat", "fsck.fat", "mcopy", "mkswap", "mdir"})
        CORVALEN_REQUIRE_TOOL(tool);
    const CloneCase& k = GetParam();
    LocalPlanScreen f(std::in_place, std::vector<ImageDisk>{SourceDisk(), EmptyDisk(k.bytes)},
                      0x100u, DaProcessorTesting::ComputerKind::kLocal);
    const CloneStart start = StartOfClone(f.images);
    FXQClonePlanner planner;
    planner.sourceDisk = DiskHandle(1);
    planner.destinationDisk = DiskHandle(2);
    FXQClonePlanResult result;
    ASSERT_TRUE(planner.runPlan(&f.app, k.scale, result)) << result.status << " " << result.error;
    EXPECT_GT(PendingOperations(), 0u);
    ASSERT_EQ(f.app.commitOperations(), 0)
        << WidgetlibTesting::Narrow(f.app.getErrorText(Common::Error()));
    EXPECT_EQ(PendingOperations(), 0u);
    ExpectClonedAsPlanned(k, f.images, start);
}

INSTANTIATE_TEST_SUITE_P(Destinations, ClonePlansOnLocalDisks, ::testing::ValuesIn(kCloneCases),
                         [](const ::testing::TestParamInfo<CloneCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// 80 MiB cannot take the source even with every scalable copy at its smallest size: the scaled
// plan shrinks a cylinder at a time until nothing can give, answers status 2 and leaves the
// journal as it was; nothing reaches the destination.
TEST_F(ClonePlans, ADestinationTooSmallForTheSmallestCopiesAnswersStatusTwo) {
    ImageComputer& c = Images({SourceDisk(), EmptyDisk(80ull << 20)});
    const std::string destination = c.box.File("destination.copy");
    DaTesting::Run("cp " + Q(c.Image(2)) + " " + Q(destination));
    FXQClonePlanner planner;
    planner.sourceDisk = DiskHandle(1);
    planner.destinationDisk = DiskHandle(2);
    for (bool scale : {true, false}) {
        SCOPED_TRACE(scale);
        FXQClonePlanResult result;
        EXPECT_FALSE(planner.runPlan(nullptr, scale, result));
        EXPECT_EQ(result.status,
                  scale ? FXQClonePlanResult::kNoRoom : FXQClonePlanResult::kRejected);
        EXPECT_EQ(PendingOperations(), 0u);
        EXPECT_EQ(da_get_value(da::DA_NO_JOURNAL), 0u);
    }
    da_execute(nullptr);
    EXPECT_EQ(Cmp(destination, c.Image(2)), "same\n");
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// The disk checks on an empty and a partitioned disk keep the layer's selection; deleting every
// partition is recorded after mark 256, empties the disk in the model and is undone to it.
TEST_F(ClonePlans, DiskChecksAndTheDeletionOfEveryPartition) {
    ImageComputer& c = Images({PartitionedDisk(32ull << 20), EmptyDisk(32ull << 20)});
    const uint64_t full = DiskHandle(1);
    const uint64_t empty = DiskHandle(2);
    (void)da_set_value(da::DA_DISK_BY_NUMBER, 2);
    EXPECT_TRUE(FXQDravoIsDiskEmpty(empty));
    EXPECT_FALSE(FXQDravoIsDiskEmpty(full));
    EXPECT_FALSE(FXQDravoIsDynamicDisk(full));
    EXPECT_EQ(da_get_value(da::DA_CURRENT_DISK), empty);
    EXPECT_EQ(PendingOperations(), 0u);

    EXPECT_TRUE(FXQDravoDeleteAllPartitions(full));
    EXPECT_EQ(da_get_value(da::DA_NO_JOURNAL), 0u);
    EXPECT_GT(PendingOperations(), 0u);
    EXPECT_TRUE(FXQDravoIsDiskEmpty(full));
    EXPECT_EQ(da_peek_undo_redo(false, 0), kDeletePartitionsMark);
    FXQDravoUndoToMark(kDeletePartitionsMark);
    EXPECT_EQ(PendingOperations(), 0u);
    EXPECT_FALSE(FXQDravoIsDiskEmpty(full));
    EXPECT_EQ(DaTesting::SfdiskEntries(c.Image(1)).size(), 2u);
}

}  // namespace CORVALEN_UNIT
}  // namespace

namespace {
namespace CORVALEN_UNIT {

// The plan runs on a worker of the application while the GUI thread waits in its loop; the wait
// cursor is down again afterwards and the copies stay pending after the plan's mark.
TEST_F(ClonePlans, RunPlanOnTheApplicationsWorker) {
    WidgetlibTesting::QuelmarOnScreen screen;
    Images({SourceDisk(), EmptyDisk(2 * kSourceBytes)});
    FXQClonePlanner planner;
    planner.sourceDisk = DiskHandle(1);
    planner.destinationDisk = DiskHandle(2);
    const bool cursor = screen.app.waitCursorShown();
    FXQClonePlanResult result;
    EXPECT_TRUE(planner.runPlan(&screen.app, true, result));
    EXPECT_EQ(result.status, FXQClonePlanResult::kDone);
    EXPECT_EQ(screen.app.waitCursorShown(), cursor);
    EXPECT_GT(PendingOperations(), 0u);
    FXQDravoUndoToMark(kClonePlanMark);
    EXPECT_EQ(PendingOperations(), 0u);
}

}  // namespace CORVALEN_UNIT
}  // namespace

// ---- The wizard base over the same emulated computer.

namespace {
namespace CORVALEN_UNIT {

// The handle of the first free space (free) or partition of the disk, made current.
uint64_t FirstSpace(uint64_t disk, bool free) {
    uint64_t found = 0;
    FXQDaWalkSpacesOf(disk, [&] {
        if (da_get_value(free ? da::DA_SPACE_IS_FREE : da::DA_SPACE_IS_PARTITION) != 0) {
            found = da_get_value(da::DA_CURRENT_SPACE);
            return false;
        }
        return true;
    });
    return found;
}

class WizardBase : public ClonePlans {
protected:
    void Open(const std::vector<ImageDisk>& disks) {
        Images(disks);
        wizard = new FXQDravoWizard(screen.Shell(), FXString(u"Wizard"), nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        delete wizard;
        ClonePlans::TearDown();
    }
    WidgetlibTesting::QuelmarOnScreen screen{Platform::FramebufferMode::Standard(32, 640, 480)};
    FXQDravoWizard* wizard = nullptr;
};

// The shared steps' pages and the file-system table's two directions.
TEST(FXQDravoWizardTables, StepsPagesAndFileSystems) {
    const uint32_t codes[] = {0, 9, 10, 7, 5, 4, 11, 2, 6, 3, 1};
    for (int32_t i = 0; i < FXQDravoWizard::kFsCount; ++i) {
        EXPECT_EQ(FXQDravoWizard::fsOfIndex(i), codes[i]);
        EXPECT_EQ(FXQDravoWizard::indexOfFs(codes[i]), i);
    }
    EXPECT_EQ(FXQDravoWizard::indexOfFs(8), FXQDravoWizard::kFsCount);
    EXPECT_EQ(FXQDravoWizard::indexOfFs(12), FXQDravoWizard::kFsCount);
}

// Undoing to a mark keeps the layer's selection: the partition selected before the undo is
// selected again afterwards, and the journal is back to the mark.
TEST_F(WizardBase, UndoToMarkRestoresTheSelection) {
    Open(
        {PartitionedDisk(32ull << 20), PartitionedDisk(32ull << 20), PartitionedDisk(32ull << 20)});
    const std::string first = images->box.File("first.copy");
    DaTesting::Run("cp " + Q(images->Image(2)) + " " + Q(first));
    const uint64_t one = DiskHandle(1);
    const uint64_t two = DiskHandle(2);
    const uint64_t three = DiskHandle(3);
    EXPECT_EQ(wizard->getPageOfStep(0), 0);
    EXPECT_EQ(wizard->getPageOfStep(1), 10);
    EXPECT_EQ(wizard->getPageOfStep(2), 11);
    EXPECT_EQ(wizard->getPageOfStep(3), 12);
    EXPECT_EQ(wizard->getPageOfStep(4), INT_MAX);
    // The shared pages with their flag words and titles (catalog numbers).
    const struct {
        int32_t id;
        uint32_t flags;
        uint32_t title;
    } pages[] = {{1, 0x2000C, 323}, {2, 0x20008, 343}, {3, 8, 340},        {4, 8, 376},
                 {5, 8, 371},       {6, 8, 349},       {7, 0x20000, 2072}, {8, 0, 1506},
                 {9, 0, 1500},      {10, 0x11, 0},     {11, 0x21, 0},      {12, 0x21, 0}};
    for (const auto& p : pages) {
        const FXQWizardPageInfo* info = wizard->findPage(p.id);
        ASSERT_NE(info, nullptr) << p.id;
        EXPECT_EQ(info->flags, p.flags) << p.id;
        EXPECT_EQ(info->title, p.title != 0 ? FXString(catalog_message(p.title)) : FXString())
            << p.id;
        EXPECT_NE(info->items, nullptr) << p.id;
    }

    wizard->setMark(kClonePlanMark);
    (void)da_set_value(da::DA_CURRENT_DISK, three);
    (void)da_set_value(da::DA_DISK_CLEAR, 0);
    const size_t pending = PendingOperations();
    ASSERT_GT(pending, 0u);
    wizard->setMark(kCloneAttemptMark);
    (void)da_set_value(da::DA_CURRENT_DISK, two);
    (void)da_set_value(da::DA_DISK_CLEAR, 0);
    EXPECT_GT(PendingOperations(), pending);
    // The selection: the first partition of disk 1, which neither clear touches.
    FXQDaSelectDisk(one);
    const uint64_t space = FirstSpace(one, false);
    ASSERT_NE(space, 0u);
    (void)da_set_value(da::DA_CURRENT_SPACE, space);
    const uint64_t partition = da_get_value(da::DA_CURRENT_PARTITION_ID);
    (void)da_set_value(da::DA_CURRENT_DISK, two);
    FXQDaBrowserItem* before = FXQDaBrowser::itemForDaSelection();
    ASSERT_NE(before, nullptr);
    delete before;

    (void)da_set_value(da::DA_NO_JOURNAL, 1);
    FXQDaSelectDisk(one);
    (void)da_set_value(da::DA_CURRENT_PARTITION_ID, partition);
    wizard->undoToMark(kCloneAttemptMark);
    EXPECT_EQ(da_get_value(da::DA_NO_JOURNAL), 1u);
    EXPECT_EQ(PendingOperations(), pending);
    EXPECT_EQ(da_peek_undo_redo(false, 0), kClonePlanMark);
    EXPECT_EQ(da_get_value(da::DA_CURRENT_DISK), one);
    EXPECT_EQ(da_get_value(da::DA_CURRENT_PARTITION_ID), partition);

    // Absent: back to an empty journal, the selection still kept, the images unchanged.
    wizard->undoToMark(300);
    (void)da_set_value(da::DA_NO_JOURNAL, 0);
    EXPECT_EQ(PendingOperations(), 0u);
    EXPECT_EQ(da_get_value(da::DA_CURRENT_PARTITION_ID), partition);
    da_execute(nullptr);
    EXPECT_EQ(Cmp(first, images->Image(2)), "same\n");
}

// The new partition of the pages recorded: the free space the wizard finds on an untouched disk
// takes it (the pages' own edit, made with journaling off, leaves nothing in the model), and it is
// written where the pages placed it. A create the layer refuses (the computer takes no changes by
// the time it is recorded) leaves nothing behind: nothing journaled after what was pending, the
// journal's last entry as before, no open edit, journaling as it was.
TEST_F(WizardBase, ARejectedNewPartitionLeavesNothingPending) {
    Open({PartitionedDisk(32ull << 20, false), PartitionedDisk(64ull << 20, false)});
    const uint64_t two = DiskHandle(2);
    auto* computer = dynamic_cast<plain_computer*>(images->Disk(2)->computer());
    ASSERT_NE(computer, nullptr);
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused);
        ASSERT_TRUE(wizard->prepareDiskForLayout(two));
        EXPECT_EQ(wizard->getSpaceDisk(), two);
        wizard->selectFreeSpace();
        EXPECT_EQ(wizard->newPartition.hasFreeSpace, 1);
        EXPECT_EQ(wizard->createPartition, 1);
        ASSERT_NE(wizard->newPartition.space, 0u);
        const uint64_t journal = da_peek_undo_redo(false, 0);
        const size_t pending = PendingOperations();

        // The edit the pages work on is not journaled; the wizard records the partition.
        (void)da_set_value(da::DA_NO_JOURNAL, 1);
        (void)da_set_value(da::DA_CURRENT_SPACE, wizard->newPartition.space);
        (void)da_set_value(da::DA_OP_BEGIN_CREATE, 0);
        (void)da_set_value(da::DA_OP_FS_TYPE, 9);
        ASSERT_NE(da_get_value(da::DA_OP_VALID), 0u);
        const uint64_t start = da_get_value(da::DA_OP_START);
        if (refused)
            computer->set_changes_allowed(0);
        FXQClonePlanResult result;
        wizard->applyNewPartition(true, result);
        computer->set_changes_allowed(1);
        EXPECT_EQ(da_get_value(da::DA_NO_JOURNAL), 1u);
        EXPECT_EQ(da_get_value(da::DAV_OP_PREPARING), 0u);  // no edit left open
        if (refused) {
            EXPECT_EQ(result.status, 4u);
            EXPECT_NE(result.error, 0u);
            EXPECT_EQ(PendingOperations(), pending);
            EXPECT_EQ(da_peek_undo_redo(false, 0), journal);
            continue;
        }
        EXPECT_EQ(result.status, FXQClonePlanResult::kDone) << result.error;
        EXPECT_EQ(PendingOperations(), pending + 1);
        (void)da_set_value(da::DA_NO_JOURNAL, 0);
        da_execute(nullptr);
        ASSERT_EQ(da_get_value(da::DA_LAST_ERROR), 0u);
        const std::vector<OracleEntry> written = DaTesting::SfdiskEntries(images->Image(2));
        ASSERT_EQ(written.size(), 2u);
        EXPECT_EQ(written[1].start, wizard->newPartition.start);
        EXPECT_EQ(written[1].size, wizard->newPartition.size);
        EXPECT_GE(written[1].start, start);
        EXPECT_TRUE(DaTesting::SfdiskVerifies(images->Image(2)));
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace

// ---- The planner's and the wizard base's remaining paths on the image computer.

namespace {
namespace CORVALEN_UNIT {

// The partition of the disk that starts at the sector, made current; false when none does.
bool SelectPartitionAt(uint64_t disk, uint64_t start) {
    bool found = false;
    FXQDaWalkSpacesOf(disk, [&] {
        found =
            da_get_value(da::DA_SPACE_IS_PARTITION) != 0 && da_get_value(da::DA_OP_START) == start;
        return !found;
    });
    return found;
}

// A copy resized by hand on the relayout page and laid out again: the destination holds the
// plan with the size the user gave rounded up to whole cylinders, every other copy as the plan
// made it, and each copy still carries its source's tag.
TEST_F(WizardBase, ReplanRelayoutKeepsAResizedCopyAndTheSourceTags) {
    Open({SourceDisk(), EmptyDisk(2 * kSourceBytes)});
    FXQClonePlanner planner;
    planner.sourceDisk = DiskHandle(1);
    planner.destinationDisk = DiskHandle(2);
    FXQClonePlanResult result;
    ASSERT_TRUE(planner.runPlan(nullptr, false, result)) << result.status << " " << result.error;
    std::vector<uint64_t> tags;
    for (const FXQClonePlanEntry& e : planner.plan)
        if (e.partitionId != 0)
            tags.push_back(e.sourceTag);
    ASSERT_EQ(tags.size(), 4u);
    const uint64_t cylinder = DaTesting::SfdiskCylinder(images->Image(2));

    // The copies as the model lays them out: the FAT16 copy (the second) is made 20000 sectors
    // smaller than the plan made it, on the pages (journaling off), then recorded.
    std::vector<uint64_t> starts;
    std::vector<uint64_t> sizes;
    FXQDaWalkSpacesOf(planner.destinationDisk, [&] {
        if (da_get_value(da::DA_SPACE_IS_PARTITION) != 0) {
            starts.push_back(da_get_value(da::DA_OP_START));
            sizes.push_back(da_get_value(da::DA_OP_SIZE));
        }
        return true;
    });
    ASSERT_EQ(starts.size(), 4u);
    (void)da_set_value(da::DA_NO_JOURNAL, 1);
    ASSERT_TRUE(SelectPartitionAt(planner.destinationDisk, starts[1]));
    const uint64_t planned = da_get_value(da::DA_OP_SIZE);
    (void)da_set_value(da::DA_OP_BEGIN_RESIZE, 0);
    (void)da_set_value(da::DA_OP_SIZE, planned - 20000);
    ASSERT_EQ(da_get_value(da::DA_LAST_ERROR), 0u);
    ASSERT_NE(da_get_value(da::DA_OP_VALID), 0u);
    wizard->applyNewPartition(false, result);
    ASSERT_EQ(result.status, FXQClonePlanResult::kDone) << result.error;
    EXPECT_EQ(da_get_value(da::DA_NO_JOURNAL), 1u);

    (void)da_set_value(da::DA_NO_JOURNAL, 0);
    result = {};
    planner.replanRelayout(result);
    ASSERT_EQ(result.status, FXQClonePlanResult::kDone) << result.error;
    EXPECT_EQ(da_peek_undo_redo(false, 0), kClonePlanMark);
    std::vector<uint64_t> after;
    for (const FXQClonePlanEntry& e : planner.plan)
        if (e.partitionId != 0)
            after.push_back(e.sourceTag);
    EXPECT_EQ(after, tags);

    da_execute(nullptr);
    ASSERT_EQ(da_get_value(da::DA_LAST_ERROR), 0u);
    const std::vector<OracleEntry> copy = DaTesting::SfdiskEntries(images->Image(2));
    EXPECT_TRUE(DaTesting::SfdiskVerifies(images->Image(2)));
    ASSERT_EQ(copy.size(), 4u);
    const uint64_t wanted = (planned - 20000 + cylinder - 1) / cylinder * cylinder;
    EXPECT_EQ(copy[1].size, wanted);
    const std::vector<OracleEntry> source = DaTesting::SfdiskEntries(images->Image(1));
    for (size_t i = 0; i < copy.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(copy[i].type, CopiedType(source[i].type, copy[i].size));
        EXPECT_EQ(copy[i].active, source[i].active);
        if (i != 1) {
            EXPECT_EQ(copy[i].size, sizes[i]);
        }
    }
    const std::string copied = Extract(images->box, images->Image(2), copy[1], "copied.fs");
    DaTesting::Run("fsck.fat -n " + Q(copied) + " >/dev/null");
}

// A clear the layer refuses half-way (the computer takes no changes once the disk is locked):
// false, and the journal is undone to before mark 256; the disk keeps its partitions.
TEST_F(ClonePlans, DeletingEveryPartitionFailsWhenTheClearLeavesAnError) {
    ImageComputer& c = Images({PartitionedDisk(32ull << 20), EmptyDisk(32ull << 20)});
    const std::string copy = c.box.File("first.copy");
    DaTesting::Run("cp " + Q(c.Image(1)) + " " + Q(copy));
    const uint64_t full = DiskHandle(1);
    FXQDravoSetMark(kClonePlanMark);
    const size_t pending = PendingOperations();
    auto* computer = dynamic_cast<plain_computer*>(c.Disk(1)->computer());
    ASSERT_NE(computer, nullptr);
    computer->set_changes_allowed(0);
    EXPECT_FALSE(FXQDravoDeleteAllPartitions(full));
    computer->set_changes_allowed(1);
    EXPECT_EQ(PendingOperations(), pending);
    EXPECT_EQ(da_peek_undo_redo(false, 0), kClonePlanMark);
    EXPECT_FALSE(FXQDravoIsDiskEmpty(full));
    da_execute(nullptr);
    EXPECT_EQ(Cmp(copy, c.Image(1)), "same\n");
}

// A destination beyond what an MBR can address (3 TiB, more than 2^32 sectors): the scaled plan
// is laid out within the first 2^32 sectors, the last copy taking what is left of them, and the
// rest of the disk stays free. Nothing reaches the destination until the journal runs.
TEST_F(ClonePlans, AScaledPlanOnADiskBeyondAnMbrTakesTheFirstTwoTo32Sectors) {
    constexpr uint64_t kMbrSectors = uint64_t{1} << 32;
    ImageComputer& c = Images({SourceDisk(), EmptyDisk(3ull << 40)});
    const std::string destination = c.box.File("destination.copy");
    DaTesting::Run("cp --sparse=always " + Q(c.Image(2)) + " " + Q(destination));
    FXQClonePlanner planner;
    planner.sourceDisk = DiskHandle(1);
    planner.destinationDisk = DiskHandle(2);
    FXQClonePlanResult result;
    ASSERT_TRUE(planner.runPlan(nullptr, true, result)) << result.status << " " << result.error;
    EXPECT_GT(PendingOperations(), 0u);
    EXPECT_EQ(da_get_value(da::DA_NO_JOURNAL), 0u);
    (void)da_set_value(da::DA_CURRENT_DISK, planner.destinationDisk);
    const uint64_t cylinder =
        da_get_value(da::DA_DISK_LAST_HEAD) * da_get_value(da::DA_DISK_SECTORS_PER_TRACK);
    std::vector<std::pair<uint64_t, uint64_t>> copies;
    uint64_t freeBeyond = 0;
    FXQDaWalkSpacesOf(planner.destinationDisk, [&] {
        const uint64_t start = da_get_value(da::DA_OP_START);
        const uint64_t size = da_get_value(da::DA_OP_SIZE);
        if (da_get_value(da::DA_SPACE_IS_PARTITION) != 0)
            copies.emplace_back(start, size);
        else if (da_get_value(da::DA_SPACE_IS_FREE) != 0 && start + size > kMbrSectors)
            freeBeyond = start + size;
        return true;
    });
    ASSERT_EQ(copies.size(), 4u);
    for (const auto& [start, size] : copies) {
        EXPECT_LE(start + size, kMbrSectors) << start << " " << size;
    }
    // The scaled copies grew, and the last one reaches to within a cylinder of the MBR's end.
    EXPECT_GT(copies[2].second, 73728u);
    EXPECT_GE(copies.back().first + copies.back().second, kMbrSectors - cylinder);
    // The rest of the disk, to its last whole cylinder, stays free.
    EXPECT_LE(freeBeyond, (3ull << 40) / 512);
    EXPECT_GT(freeBeyond + cylinder, (3ull << 40) / 512);
    FXQDravoUndoToMark(kClonePlanMark);
    EXPECT_EQ(PendingOperations(), 0u);
    // The sparse image is compared where a table or a copy would be written (its first 256 MiB)
    // and by the blocks it has allocated: any write would allocate some.
    EXPECT_EQ(DaTesting::Run("cmp -n " + std::to_string(256ull << 20) + " " + Q(destination) + " " +
                             Q(c.Image(2)) + " && echo same"),
              "same\n");
    EXPECT_EQ(DaTesting::Run("du --block-size=1 " + Q(c.Image(2)) + " | cut -f1"),
              DaTesting::Run("du --block-size=1 " + Q(destination) + " | cut -f1"));
}

// The plan as it is, its gap between the FAT file systems widened (as a relayout may leave it)
// so that the FAT32 copy and the logical swap land in the last cylinders below 2^32 of a 3 TiB
// disk, then committed (by the application when it is given, else by the layer alone): every
// entry, extended boot record and copied sector lies where the plan put it. sfdisk reads the
// layout the layer planned and verifies it, the FAT32 copy passes fsck.fat -n with the source's
// tree, the swap keeps its signature, and the source is unchanged.
void PlaceBelowTheMbrEndAndCommit(const ImageComputer& c, FXQDaApp* app) {
    constexpr uint64_t kMbrSectors = uint64_t{1} << 32;
    constexpr uint64_t kHigh = kMbrSectors - 200000;
    const CloneStart start = StartOfClone(c);
    FXQClonePlanner planner;
    planner.sourceDisk = DiskHandle(1);
    planner.destinationDisk = DiskHandle(2);
    FXQClonePlanResult result;
    FXQDaSelectDisk(planner.sourceDisk);
    ASSERT_TRUE(planner.buildPlan(false, result));
    // Backup zone, FAT16, the gap, FAT32, swap, the free space at the end (and, where the
    // disk's geometry leaves them, free spaces before the first partition and its copies).
    // The free space before the FAT32 entry (the third partition) grows to put it above kHigh.
    size_t third = 0;
    for (size_t i = 0, partitions = 0; i < planner.plan.size(); ++i) {
        if (planner.plan[i].partitionId != 0 && ++partitions == 3)
            third = i;
    }
    ASSERT_GT(third, 0u);
    ASSERT_EQ(planner.plan[third - 1].partitionId, 0u);
    uint64_t before = 0;
    for (size_t i = 0; i + 1 < third; ++i)
        before += planner.plan[i].size;
    planner.plan[third - 1].size = kHigh - before;
    (void)da_set_value(da::DA_NO_JOURNAL, 0);
    FXQDravoSetMark(kClonePlanMark);
    planner.applyPlan(result);
    ASSERT_EQ(result.status, FXQClonePlanResult::kDone) << result.error << " " << result.detail;
    std::vector<std::pair<uint64_t, uint64_t>> planned;
    FXQDaWalkSpacesOf(planner.destinationDisk, [&] {
        if (da_get_value(da::DA_SPACE_IS_PARTITION) != 0)
            planned.emplace_back(da_get_value(da::DA_OP_START), da_get_value(da::DA_OP_SIZE));
        return true;
    });
    ASSERT_EQ(planned.size(), 4u);
    if (app != nullptr) {
        ASSERT_EQ(app->commitOperations(), 0)
            << WidgetlibTesting::Narrow(app->getErrorText(Common::Error()));
    } else {
        da_execute(nullptr);
        ASSERT_EQ(da_get_value(da::DA_LAST_ERROR), 0u);
    }
    DaTesting::Run("sync");

    const std::vector<OracleEntry> copy = DaTesting::SfdiskEntries(c.Image(2));
    EXPECT_TRUE(DaTesting::SfdiskVerifies(c.Image(2)));
    ASSERT_EQ(copy.size(), 4u);
    // What sfdisk reads is what the plan gave each copy.
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(copy[i].number, start.source[i].number);
        EXPECT_EQ(copy[i].start, planned[i].first) << copy[i];
        EXPECT_EQ(copy[i].size, planned[i].second) << copy[i];
    }
    EXPECT_GE(copy[2].start, kHigh);
    EXPECT_LE(copy[3].start + copy[3].size, kMbrSectors);
    const std::string original = Extract(c.box, c.Image(1), start.source[2], "original.fs");
    const std::string fat32 = Extract(c.box, c.Image(2), copy[2], "copied.fs");
    DaTesting::Run("fsck.fat -n " + Q(fat32) + " >/dev/null");
    EXPECT_EQ(Tree(fat32), Tree(original));
    const std::string swap = Extract(c.box, c.Image(2), copy[3], "swap.fs");
    EXPECT_EQ(DaTesting::Run("dd if=" + Q(swap) + " bs=1 skip=4086 count=10 status=none"),
              "SWAPSPACE2");
    EXPECT_EQ(Sha256(c.Image(1)), start.sourceSum);
}

TEST_F(ClonePlans, CopiesBelowTheMbrEndOfALargeDiskAreWrittenWherePlanned) {
    CORVALEN_REQUIRE_TOOL("mdir");
    PlaceBelowTheMbrEndAndCommit(Images({SourceDisk(), EmptyDisk(3ull << 40)}), nullptr);
}

TEST(ClonePlansOnLocalDisk, CopiesBelowTheMbrEndOfALargeDiskAreWrittenWherePlanned) {
    for (const char* tool : {"sfdisk", "mkfs.fat", "fsck.fat", "mcopy", "mkswap", "mdir"})
        CORVALEN_REQUIRE_TOOL(tool);
    LocalPlanScreen f(std::in_place, std::vector<ImageDisk>{SourceDisk(), EmptyDisk(3ull << 40)},
                      0x100u, DaProcessorTesting::ComputerKind::kLocal);
    PlaceBelowTheMbrEndAndCommit(f.images, &f.app);
}

// The automatic pick takes as source only a disk the source list shows and lets choose (a GPT
// disk is hidden and disabled there, as the clone wizard's lists do it), as destination only an
// empty one the destination list offers; without both it answers false and changes nothing.
TEST_F(WizardBase, AutoPickDisksTakesOnlyDisksEachListOffers) {
    ImageDisk gpt = EmptyDisk(32ull << 20);
    gpt.bios = 0x80;
    gpt.fill = [](const TestSupport::Sandbox&, const std::string& image) {
        DaTesting::Run("printf 'label: gpt\\nstart=2048, size=20480\\n' | sfdisk -q " + Q(image));
    };
    ImageDisk mbr = PartitionedDisk(32ull << 20);
    mbr.bios = 0x80;
    struct Case {
        const char* name;
        std::vector<ImageDisk> disks;
        bool answer;
        uint32_t source;  // the disk number picked, 0: none
        uint32_t destination;
    };
    const Case cases[] = {
        {"a GPT source", {gpt, EmptyDisk(32ull << 20)}, false, 0, 0},
        {"two disks", {mbr, EmptyDisk(32ull << 20)}, true, 1, 2},
        {"empty first, of three",
         {EmptyDisk(32ull << 20), mbr, EmptyDisk(32ull << 20)},
         false,
         2,
         1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<ImageDisk> disks = k.disks;
        for (size_t i = 0; i < disks.size(); ++i)
            disks[i].bios = static_cast<uint8_t>(0x80 + i);
        Images(disks);
        auto owned = std::make_unique<FXQCloneWizard>(screen.Shell());
        FXQCloneWizard& clone = *owned;
        for (int32_t kind : {4, 6}) {
            FXQDaBrowser::showKind(clone.sourceBrowser.Get(), kind, false, false);
            FXQDaBrowser::enableKind(clone.sourceBrowser.Get(), kind, false, false);
        }
        const std::vector<uint64_t> handles = [&] {
            std::vector<uint64_t> h;
            for (uint32_t i = 1; i <= k.disks.size(); ++i)
                h.push_back(DiskHandle(i));
            return h;
        }();
        if (k.source == 0) {
            EXPECT_FALSE(clone.isDiskEmpty(handles[0]));
        }
        const auto chosen = [](FXQDaBrowser* browser) -> uint64_t {
            const FXQBrowserItem* item = browser->getCurrentItem();
            if (item == nullptr || !FXQDaBrowser::isDiskItem(item) ||
                !FXQDaBrowser::selectInDa(item))
                return 0;
            return da_get_value(da::DA_CURRENT_DISK);
        };
        const uint64_t sourceBefore = chosen(clone.sourceBrowser.Get());
        const uint64_t destinationBefore = chosen(clone.targetBrowser.Get());
        EXPECT_EQ(clone.autoPickDisks(), k.answer);
        if (k.source == 0) {
            EXPECT_EQ(chosen(clone.sourceBrowser.Get()), sourceBefore);
            EXPECT_EQ(chosen(clone.targetBrowser.Get()), destinationBefore);
        } else {
            EXPECT_EQ(chosen(clone.sourceBrowser.Get()), handles[k.source - 1]);
            EXPECT_EQ(chosen(clone.targetBrowser.Get()), handles[k.destination - 1]);
        }
        owned.reset();
        images.reset();
        scope.reset();
    }
}

}  // namespace CORVALEN_UNIT
}  // namespace
