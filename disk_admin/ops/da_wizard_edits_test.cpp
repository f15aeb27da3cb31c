// The edit paths the partition wizards drive, over the two sfdisk images of CommandImages, with
// sfdisk as the oracle: what a free space answers about making a partition there (267, 268), a
// model-only edit that leaves the model alone, the space walk kept to one disk (166 and 33), and a
// copy that takes its source's type byte and active flag (95), and the cursor command (60) as
// the journal keeps it; whether the place of a new partition fixes its kind (275).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/fs/virt_fs.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/ops/da_journal_replay.h"
#include "disk_admin/testing/command_images.h"
#include "disk_admin/testing/edit_checks.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/types/da_ids.h"
#include "fdisk/ver2/testing/content_stand_in.h"

namespace {
namespace CORVALEN_UNIT {

using namespace da;

using DaTesting::CommandImages;
using DaTesting::OracleEntry;
using DaTesting::SfdiskEntries;

// Eight cylinders of 255 heads and 63 sectors: disk 2 has room behind its partition.
constexpr uint64_t kSecondBytes = 8 * 16065 * 512ull;

uint64_t Get(uint32_t id) {
    return da_get_value(id);
}

// A holder the walk met: its disk, place and what it is.
struct Walked {
    uint64_t disk = 0;
    uint64_t start = 0;
    uint64_t size = 0;
    bool free = false;
    bool partition = false;
    uint64_t canCreate = 0;
    uint64_t preferred = 0;
};

// The one entry of after whose place none of before has.
OracleEntry OneAdded(const std::vector<OracleEntry>& before,
                     const std::vector<OracleEntry>& after) {
    const std::vector<OracleEntry> added = DaTesting::Added(before, after);
    EXPECT_EQ(added.size(), 1u);
    return added.empty() ? OracleEntry{} : added.front();
}

// Every holder command 33 makes current, from none on, while 166 holds walkDisk.
std::vector<Walked> Walk(uint64_t walkDisk) {
    (void)da_set_value(DAC_OPT_166, walkDisk);
    (void)da_set_value(DAC_SELECT_PARTITION_CURSOR, 0);
    std::vector<Walked> met;
    for ((void)da_set_value(DAC_NEXT_PARTITION_ANY_DISK_2, 0);
         Get(DAV_PART_CURSOR) != 0 && met.size() < 100;
         (void)da_set_value(DAC_NEXT_PARTITION_ANY_DISK_2, 0)) {
        Walked w;
        w.disk = Get(DAV_DISK_ID);
        w.start = Get(DAV_PART_START);
        w.size = Get(DAV_PART_SIZE);
        w.free = Get(DAV_PART_IS_PLAIN) != 0 && Get(DAV_PART_IS_VOLUME) == 0;
        w.partition = Get(DAV_PART_IS_VOLUME) != 0 && Get(DAV_PART_IS_TABLE) == 0;
        w.canCreate = Get(DAV_PART_NEW_OR_CHANGED);
        w.preferred = Get(DAV_PART_NEW);
        met.push_back(w);
    }
    return met;
}

// The data partitions the walk met on a disk, as (start, size).
std::vector<std::pair<uint64_t, uint64_t>> Partitions(const std::vector<Walked>& met,
                                                      uint64_t disk) {
    std::vector<std::pair<uint64_t, uint64_t>> found;
    for (const Walked& w : met)
        if (w.disk == disk && w.partition)
            found.emplace_back(w.start, w.size);
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::pair<uint64_t, uint64_t>> Ranges(const std::vector<OracleEntry>& entries) {
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    for (const OracleEntry& e : entries)
        ranges.emplace_back(e.start, e.size);
    std::sort(ranges.begin(), ranges.end());
    return ranges;
}

// The unpartitioned areas `sfdisk -F` lists, as (first, last) sectors.
std::vector<std::pair<uint64_t, uint64_t>> SfdiskFreeAreas(const std::string& image) {
    std::istringstream lines(DaTesting::Run("sfdisk -F " + image));
    std::vector<std::pair<uint64_t, uint64_t>> areas;
    std::string line;
    bool table = false;
    while (std::getline(lines, line)) {
        if (line.find("Start") != std::string::npos && line.find("End") != std::string::npos) {
            table = true;
            continue;
        }
        std::istringstream fields(line);
        uint64_t first = 0;
        uint64_t last = 0;
        if (table && fields >> first >> last)
            areas.emplace_back(first, last);
    }
    return areas;
}

// A free space answers whether a partition can be made there (a cylinder start inside it, by
// `sfdisk --show-geometry`) and whether it is the largest such space of its disk, the place a new
// partition goes by default.
TEST(WizardEdits, FreeSpacesAnswerWhetherAPartitionCanBeMadeThere) {
    CommandImages images(kDaInitReal, false, kSecondBytes);
    Fdisk::Testing::ContentStandIn content;
    const uint64_t disk = images.DiskId(2);
    const uint64_t cylinder = DaTesting::SfdiskCylinder(images.Image(2));
    ASSERT_EQ(cylinder, 16065u);
    // A primary partition of one cylinder at cylinder 3, written, splits the free space behind
    // the first partition into a smaller one (cylinders 0 to 2) and a larger one (4 to 7).
    (void)da_set_value(DAC_SELECT_DISK, disk);
    (void)da_set_value(DAC_BEGIN_EDIT_LAST, 0);
    (void)da_set_value(DAC_OPT_PRIMARY, 1);
    (void)da_set_value(DAC_OPT_START, 3 * cylinder);
    (void)da_set_value(DAC_OPT_SIZE, cylinder);
    ASSERT_NE(Get(DAV_LIMITS_PRESENT), 0u);
    (void)da_set_value(DAC_END_EDIT, 0);
    da_execute(nullptr);
    ASSERT_EQ(Get(DAV_LAST_ERROR), 0u);
    DaTesting::Run("sfdisk --verify " + images.Image(2));

    const std::vector<std::pair<uint64_t, uint64_t>> areas = SfdiskFreeAreas(images.Image(2));
    ASSERT_EQ(areas.size(), 2u);
    const std::vector<Walked> met = Walk(disk);
    EXPECT_EQ(Partitions(met, disk), Ranges(SfdiskEntries(images.Image(2))));
    struct Expected {
        uint64_t first;
        uint64_t last;
        bool canCreate;
    };
    std::vector<Expected> expected;
    uint64_t largest = 0;
    for (const auto& [first, last] : areas) {
        const uint64_t aligned = (first + cylinder - 1) / cylinder * cylinder;
        const bool fits = aligned <= last;
        expected.push_back({first, last, fits});
        if (fits)
            largest = std::max(largest, last - first + 1);
    }
    size_t checked = 0;
    for (const Walked& w : met) {
        if (!w.free)
            continue;
        SCOPED_TRACE(w.start);
        // The layer's space holding the area sfdisk lists; a space sfdisk does not list (the
        // sectors before the first partition) holds no cylinder start.
        const Expected* area = nullptr;
        for (const Expected& e : expected)
            if (w.start <= e.first && e.last <= w.start + w.size - 1)
                area = &e;
        const bool canCreate = area != nullptr && area->canCreate;
        EXPECT_EQ(w.canCreate, canCreate ? 1u : 0u);
        const bool preferred = canCreate && area->last - area->first + 1 == largest;
        EXPECT_EQ(w.preferred, preferred ? 1u : 0u);
        checked += area != nullptr ? 1 : 0;
    }
    EXPECT_EQ(checked, areas.size());
}

// A create edit tried while model-only and ended leaves no partition in the model: the same
// partition made right after with journaling on is accepted, and is the only one written.
TEST(WizardEdits, ModelOnlyEditLeavesNoPartitionBehind) {
    CommandImages images(kDaInitReal, false, kSecondBytes);
    Fdisk::Testing::ContentStandIn content;
    const uint64_t disk = images.DiskId(2);
    const std::vector<OracleEntry> before = SfdiskEntries(images.Image(2));
    const size_t journal = DaTesting::JournalEntries().size();

    (void)da_set_value(DAC_MODEL_ONLY, 1);
    (void)da_set_value(DAC_SELECT_DISK, disk);
    (void)da_set_value(DAC_BEGIN_EDIT_LAST, 0);
    ASSERT_NE(Get(DAV_LIMITS_PRESENT), 0u);
    const uint64_t primary = Get(DAV_PART_IS_PRIMARY);
    const uint64_t start = Get(DAV_PART_START);
    const uint64_t size = Get(DAV_PART_SIZE);
    (void)da_set_value(DAC_END_EDIT, 0);
    EXPECT_EQ(DaTesting::JournalEntries().size(), journal);
    EXPECT_EQ(Partitions(Walk(disk), disk), Ranges(before));

    (void)da_set_value(DAC_MODEL_ONLY, 0);
    (void)da_set_value(DAC_SELECT_DISK, disk);
    (void)da_set_value(DAC_BEGIN_EDIT_LAST, 0);
    (void)da_set_value(DAC_OPT_PRIMARY, primary);
    (void)da_set_value(DAC_OPT_START, start);
    (void)da_set_value(DAC_OPT_SIZE, size);
    EXPECT_EQ(Get(DAV_LAST_ERROR), 0u);
    ASSERT_NE(Get(DAV_LIMITS_PRESENT), 0u);
    (void)da_set_value(DAC_END_EDIT, 0);
    da_execute(nullptr);
    ASSERT_EQ(Get(DAV_LAST_ERROR), 0u);
    DaTesting::Run("sfdisk --verify " + images.Image(2));
    const std::vector<OracleEntry> after = SfdiskEntries(images.Image(2));
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after.front(), before.front());
}

// With 166 naming a disk, command 33 visits that disk's holders alone, every one of them; with
// 0 it walks every disk.
TEST(WizardEdits, SpaceWalkKeepsToTheNamedDisk) {
    CommandImages images(kDaInitReal, false, kSecondBytes);
    const uint64_t first = images.DiskId(1);
    const uint64_t second = images.DiskId(2);
    for (const uint64_t disk : {first, second}) {
        SCOPED_TRACE(disk);
        const std::vector<Walked> met = Walk(disk);
        ASSERT_FALSE(met.empty());
        for (const Walked& w : met)
            EXPECT_EQ(w.disk, disk);
        const uint32_t n = disk == first ? 1 : 2;
        EXPECT_EQ(Partitions(met, disk), Ranges(SfdiskEntries(images.Image(n))));
    }
    // Started on the other disk, the walk still meets only the named one.
    (void)da_set_value(DAC_SELECT_PARTITION, images.PartitionId(1, 1));
    (void)da_set_value(DAC_OPT_166, second);
    (void)da_set_value(DAC_NEXT_PARTITION_ANY_DISK_2, 0);
    EXPECT_EQ(Get(DAV_DISK_ID), second);
    const std::vector<Walked> all = Walk(0);
    EXPECT_EQ(Partitions(all, first), Ranges(SfdiskEntries(images.Image(1))));
    EXPECT_EQ(Partitions(all, second), Ranges(SfdiskEntries(images.Image(2))));
}

// A copy onto the other disk with 95 set keeps its source's type byte and active flag, whatever
// type its file-system code would give: an active 0x07 primary whose record claims FAT32 (a FAT32
// copy would get 0x0B or 0x0C), a swap (0x82) logical. (FAT types themselves follow the disk's
// type normalisation, like every FAT entry of the disk.)
TEST(WizardEdits, CopyTakesItsSourcesTypeAndActiveFlag) {
    struct Case {
        uint32_t number;  // the source on disk 1
        uint32_t type;    // given to it first (0: as it is)
        int32_t fs;       // the file system its record claims
        bool active;      // made active first
    };
    for (const Case c : {Case{2, 0, FS_TYPE_FAT32, true}, Case{5, 0x82, FS_TYPE_SWAP, false}}) {
        SCOPED_TRACE(c.number);
        CommandImages images(kDaInitReal, false, kSecondBytes);
        Fdisk::Testing::ContentStandIn content;
        (void)da_set_value(DAC_SELECT_PARTITION, images.PartitionId(1, c.number));
        if (c.type != 0)
            (void)da_set_value(DAC_SET_PARTITION_TYPE, c.type);
        if (c.active)
            (void)da_set_value(DAC_SET_ACTIVE, 0);
        ASSERT_EQ(Get(DAV_LAST_ERROR), 0u);
        DaTesting::SetFsType(images.Partition(1, c.number), c.fs);
        const std::vector<OracleEntry> before = SfdiskEntries(images.Image(2));
        (void)da_set_value(DAC_SELECT_PARTITION, images.PartitionId(1, c.number));
        (void)da_set_value(DAC_BEGIN_EDIT_FIRST, 0);
        (void)da_set_value(DAC_SET_TARGET_DISK, images.DiskId(2));
        (void)da_set_value(DAC_OPT_USE_SOURCE, 1);
        EXPECT_EQ(Get(DAV_LAST_ERROR), 0u);
        ASSERT_NE(Get(DAV_LIMITS_PRESENT), 0u);
        (void)da_set_value(DAC_END_EDIT, 0);
        // The copy's entry in the model. (The claimed content is the model's only: an execution
        // reads the disks again, where these partitions hold zeros; the clone planner's tests
        // read copies of real file systems back with sfdisk.)
        const std::vector<OracleEntry> model = DaTesting::TreeEntries(*images.Disk(2));
        ASSERT_EQ(model.size(), before.size() + 1);
        const OracleEntry modelled = OneAdded(before, model);
        EXPECT_EQ(modelled.type, c.type != 0 ? c.type : 0x07u);
        EXPECT_EQ(modelled.active, c.active);
        EXPECT_EQ(modelled.number > 4, c.number > 4);
    }
}

// The cursor command (60) takes a holder's address; it is journaled as 61 with the holder's id,
// since an address means nothing once a replay has made the holders again.
TEST(WizardEdits, CursorSelectionIsJournaledByTheHoldersId) {
    CommandImages images(kDaInitReal, false, kSecondBytes);
    (void)da_set_value(DAC_SELECT_PARTITION, images.PartitionId(2, 1));
    const uint64_t cursor = Get(DAV_PART_CURSOR);
    ASSERT_NE(cursor, 0u);
    (void)da_set_value(DAC_SELECT_PARTITION, 0);
    (void)da_set_value(DAC_SELECT_PARTITION_CURSOR, cursor);
    EXPECT_EQ(Get(DAV_PART_CURSOR), cursor);
    const auto journal = DaTesting::JournalEntries();
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.back(),
              (std::pair<uint32_t, uint64_t>{DAC_SELECT_PARTITION, images.PartitionId(2, 1)}));
    (void)da_set_value(DAC_SELECT_PARTITION_CURSOR, 0);
    EXPECT_EQ(DaTesting::JournalEntries().back(),
              (std::pair<uint32_t, uint64_t>{DAC_SELECT_PARTITION, 0}));
}

// Id 275 tells whether the placement of a new partition allows one kind only (1) or both (0), so
// that the partition-type page offers the other kind exactly where the layer accepts it. Disk 2:
// a primary in cylinder 0, an extended partition over cylinders 1 to 3 with a logical drive in
// cylinder 1, a primary in cylinder 5. Each free space's first whole cylinder is tried with a
// model-only create: the answer, and whether each kind asked for keeps the edit placed.
TEST(WizardEdits, KindIsLockedWhereTheFreeSpaceTakesOneKindOnly) {
    constexpr uint64_t kCylinder = 16065;
    const std::string layout =
        "label-id: 0x55667788\n"
        "start=63, size=16002, type=b\n"
        "start=16065, size=48195, type=5\n"
        "start=16128, size=16002, type=83\n"
        "start=80325, size=16065, type=83\n";
    CommandImages images(kDaInitReal, false, kSecondBytes, std::string(), layout);
    Fdisk::Testing::ContentStandIn content;
    images.KeepCopies();
    const uint64_t disk = images.DiskId(2);
    ASSERT_EQ(DaTesting::SfdiskCylinder(images.Image(2)), kCylinder);
    const size_t journal = DaTesting::JournalEntries().size();
    (void)da_set_value(DAC_MODEL_ONLY, 1);
    // The edit placed at the cylinder with the kind asked for: whether it is placed, and 275.
    struct Tried {
        bool placed;
        uint64_t locked;
    };
    const auto tryAt = [&](uint64_t cylinder, uint64_t primary) {
        (void)da_set_value(DAC_SELECT_DISK, disk);
        (void)da_set_value(DAC_BEGIN_EDIT_LAST, 0);
        (void)da_set_value(DAC_OPT_PRIMARY, primary);
        (void)da_set_value(DAC_OPT_START, cylinder * kCylinder);
        const Tried tried{Get(DAV_LIMITS_PRESENT) != 0, Get(DAV_LIMIT_FREE_BEFORE_VALID)};
        (void)da_set_value(DAC_END_EDIT, 0);
        return tried;
    };
    const struct {
        const char* name;
        uint64_t cylinder;
        bool primaryAccepted;
        bool logicalAccepted;
    } cases[] = {
        {"inside the extended partition", 2, false, true},
        {"behind the last primary, out of the extended partition's reach", 6, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Tried primary = tryAt(c.cylinder, 1);
        const Tried logical = tryAt(c.cylinder, 0);
        EXPECT_EQ(primary.placed, c.primaryAccepted);
        EXPECT_EQ(logical.placed, c.logicalAccepted);
        EXPECT_EQ((c.primaryAccepted ? primary : logical).locked, 1u) << "one kind only";
    }
    // Cylinder 4, between the extended partition and the last primary: whatever the layer allows
    // there, 275 answers 1 exactly when one of the kinds is refused.
    const Tried primary = tryAt(4, 1);
    const Tried logical = tryAt(4, 0);
    ASSERT_TRUE(primary.placed || logical.placed);
    EXPECT_EQ((primary.placed ? primary : logical).locked,
              primary.placed != logical.placed ? 1u : 0u);
    (void)da_set_value(DAC_MODEL_ONLY, 0);
    EXPECT_EQ(DaTesting::JournalEntries().size(), journal);
    EXPECT_TRUE(images.SameAsCopies());
}

// On a disk with one primary partition and room behind it both kinds are allowed: 275 answers 0
// and either kind keeps the edit placed.
TEST(WizardEdits, KindIsFreeWhereBothKindsFit) {
    CommandImages images(kDaInitReal, false, kSecondBytes);
    Fdisk::Testing::ContentStandIn content;
    const uint64_t disk = images.DiskId(2);
    (void)da_set_value(DAC_MODEL_ONLY, 1);
    for (uint64_t kind : {1u, 0u}) {
        (void)da_set_value(DAC_SELECT_DISK, disk);
        (void)da_set_value(DAC_BEGIN_EDIT_LAST, 0);
        (void)da_set_value(DAC_OPT_PRIMARY, kind);
        (void)da_set_value(DAC_OPT_SIZE, 16065);
        EXPECT_NE(Get(DAV_LIMITS_PRESENT), 0u) << "kind " << kind;
        EXPECT_EQ(Get(DAV_LIMIT_FREE_BEFORE_VALID), 0u) << "kind " << kind;
        (void)da_set_value(DAC_END_EDIT, 0);
    }
    (void)da_set_value(DAC_MODEL_ONLY, 0);
}

}  // namespace CORVALEN_UNIT
}  // namespace
