// The create operation over sfdisk images of the layer's emulated computer with the resizer's
// content service: the file system PrepareInFreeSpace picks in free spaces before, between and
// after partitions, inside the extended partition only and on a disk of four primaries; the
// order it tries the manager's file systems in; and the partition its controls, Prepare and
// Execute write, as sfdisk, fsck.fat and blkid read it.
#include "processor/diskadm_batch/create_operation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/ops/da_edit_state.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/types/da_ids.h"
#include "processor/diskadm/callbacks.h"
#include "processor/diskadm/parameter_controls.h"
#include "processor/diskadm/testing/image_computer.h"
#include "resizer/entries.h"
#include "resizer/testing/service_scope.h"
#include "tests/support/tools.h"

namespace DaProcessor {
namespace {
namespace CORVALEN_UNIT {

using DaProcessorTesting::ImageComputer;
using DaProcessorTesting::ImageDisk;

constexpr uint64_t kCylinder = 16065;  // 255 heads of 63 sectors, sfdisk's geometry of an image

std::string Cyl(uint64_t cylinders) {
    return std::to_string(cylinders * kCylinder);
}

// A disk of 256 MiB (32 whole cylinders) with the table of the script's lines.
ImageDisk Disk(const std::string& lines) {
    ImageDisk disk;
    disk.script = lines;
    disk.bytes = 256ull << 20;
    return disk;
}

// The free space of disk 1 whose extent holds the sector, made the layer's current partition.
bool SelectFreeSpace(ImageComputer& computer, uint64_t sector) {
    for (holder* h = computer.Disk(1)->holders().first(); h != nullptr; h = h->next_holder) {
        if (h->is_volume() || h->is_table() || !h->is_plain())
            continue;
        if (sector >= h->start() && sector < h->start() + h->size()) {
            da_manager().select_holder(h);
            return true;
        }
    }
    return false;
}

// A manager that offers the codes of a set and records every code it was asked about.
class SetManager : public FsManager {
public:
    explicit SetManager(std::set<uint32_t> available) : available_(std::move(available)) {}
    bool IsAvailable(uint32_t code) override {
        asked.push_back(code);
        primary.push_back(da_manager().primary);
        return available_.count(code) != 0;
    }
    std::vector<uint32_t> asked;
    std::vector<uint32_t> primary;  // the edit's primary choice at each question

private:
    std::set<uint32_t> available_;
};

class CreateTest : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("sfdisk");
        resizer::InstallContentService();
        (void)da_register_fs_processors();
        (void)da_register_more_fs_processors();
    }
    void TearDown() override { ShutDownCallbacks(); }

    resizer::Testing::ServiceScope services_;
};

// The disks of the cases, in whole cylinders (the layer puts starts on cylinders).
const std::string kOnePartition = "start=" + Cyl(10) + ", size=" + Cyl(4) + ", type=83\n";
const std::string kTwoPartitions = "start=63, size=" + std::to_string(3 * kCylinder - 63) +
                                   ", type=83\nstart=" + Cyl(6) + ", size=" + Cyl(26) +
                                   ", type=83\n";
// A primary, then an extended partition to the end of the disk with one logical partition.
const std::string kExtendedToTheEnd =
    "start=63, size=" + std::to_string(2 * kCylinder - 63) + ", type=83\nstart=" + Cyl(2) +
    ", size=" + Cyl(30) + ", type=5\nstart=" + std::to_string(2 * kCylinder + 63) +
    ", size=" + std::to_string(2 * kCylinder - 63) + ", type=83\n";
const std::string kFourPrimaries =
    "start=63, size=" + std::to_string(2 * kCylinder - 63) + ", type=83\nstart=" + Cyl(2) +
    ", size=" + Cyl(2) + ", type=83\nstart=" + Cyl(8) + ", size=" + Cyl(2) +
    ", type=83\nstart=" + Cyl(10) + ", size=" + Cyl(22) + ", type=83\n";

// The codes in the order the default manager offers them from FAT32 on.
const std::vector<uint32_t> kWrapOrder = {10, 9, 5, 4, 2, 1, 6, 3, 11, 0, 7};

std::vector<uint32_t> Twice(std::vector<uint32_t> codes) {
    std::vector<uint32_t> out = codes;
    out.insert(out.end(), codes.begin(), codes.end());
    return out;
}

TEST_F(CreateTest, FirstFittingFileSystemInEveryKindOfFreeSpace) {
    struct Case {
        const char* name;
        std::string table;
        uint64_t sector;  // a sector of the free space
        bool fits;
        uint32_t fs;   // the file system the edit gets
        bool primary;  // the kind of entry the layer places it in
        size_t asked;  // codes the manager was asked about
    };
    const Case cases[] = {
        // 160649 sectors free before the partition: FAT32 fits, as a logical partition of a new
        // extended one (the layer's first choice where both kinds fit).
        {"before the first partition", kOnePartition, 100, true, 10, false, 1},
        {"behind the last partition", kOnePartition, 20 * kCylinder, true, 10, false, 1},
        // Three cylinders between two partitions are too few for FAT32: FAT16 follows it.
        {"between two partitions", kTwoPartitions, 4 * kCylinder, true, 9, false, 2},
        {"only inside the extended partition", kExtendedToTheEnd, 20 * kCylinder, true, 10, false,
         1},
        {"between four primaries", kFourPrimaries, 5 * kCylinder, false, 0, false, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageComputer computer({Disk(c.table)});
        ASSERT_TRUE(SelectFreeSpace(computer, c.sector));
        const uint64_t areaStart = da_get_value(da::DAV_PART_START);
        SetManager manager({7, 10, 9, 5, 4, 2, 1, 6, 3, 11, 0});
        auto create = Processor::MakeObject<Create>(&manager);
        EXPECT_EQ(create->PrepareInFreeSpace(), c.fits);
        EXPECT_EQ(manager.asked.size(), c.asked) << testing::PrintToString(manager.asked);
        // Each pass walks the list from the default and wraps to its start.
        const std::vector<uint32_t> order = Twice(kWrapOrder);
        ASSERT_LE(manager.asked.size(), order.size());
        EXPECT_TRUE(std::equal(manager.asked.begin(), manager.asked.end(), order.begin()))
            << testing::PrintToString(manager.asked);
        // The second pass asks with the other kind of entry; after it the first kind is back.
        const uint32_t firstKind = manager.primary.empty() ? 0 : manager.primary.front();
        for (size_t i = 0; i < manager.primary.size(); ++i)
            EXPECT_EQ(manager.primary[i], i < 11 ? firstKind : 1 - firstKind) << i;
        if (!c.fits) {
            EXPECT_EQ(da_manager().primary, firstKind);
        }
        if (c.fits) {
            const da_edit_state& edit = da_current_edit();
            ASSERT_TRUE(edit.placed);
            EXPECT_EQ(da_get_value(da::DAV_OP_PARAM_105), c.fs);
            EXPECT_EQ(edit.result.primary, c.primary);
            EXPECT_EQ(edit.result.area_start <= areaStart + kCylinder, true);
            // The controls show the layer's placement once the edit has a place.
            auto* size = static_cast<DaValueControl*>(create->GetControl(Create::kSizeKey));
            auto* before = static_cast<DaSpaceBefore*>(create->GetControl(Create::kSpaceBeforeKey));
            EXPECT_EQ(size->Sectors(), edit.result.size);
            EXPECT_EQ(before->Sectors(), edit.result.start);
        }
        (void)da_set_value(da::DAC_END_EDIT, 0);
    }
}

TEST_F(CreateTest, AvailableSetsOfADerivedManager) {
    struct Case {
        std::set<uint32_t> available;
        bool fits;
        uint32_t fs;
        std::vector<uint32_t> asked;
    };
    // The free space behind the partition of kOnePartition (141 MiB): every file system the
    // layer can plan fits there, so the first available one in the wrap order from FAT32 wins.
    const Case cases[] = {
        {{7, 10, 9, 5, 4, 2, 1, 6, 3, 11, 0}, true, 10, {10}},
        {{9, 5}, true, 9, {10, 9}},
        {{5, 4}, true, 5, {10, 9, 5}},
        // NTFS is last: the walk wraps to index 0.
        {{7}, true, 7, kWrapOrder},
        {{7, 11}, true, 11, {10, 9, 5, 4, 2, 1, 6, 3, 11}},
        {{0}, true, 0, {10, 9, 5, 4, 2, 1, 6, 3, 11, 0}},
        // Nothing offered: both passes ask about every code and nothing is given to the layer.
        {{}, false, 0, Twice(kWrapOrder)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.available));
        ImageComputer computer({Disk(kOnePartition)});
        ASSERT_TRUE(SelectFreeSpace(computer, 20 * kCylinder));
        SetManager manager(c.available);
        auto create = Processor::MakeObject<Create>(&manager);
        EXPECT_EQ(create->PrepareInFreeSpace(), c.fits);
        EXPECT_EQ(manager.asked, c.asked);
        if (c.fits) {
            EXPECT_EQ(da_get_value(da::DAV_OP_PARAM_105), c.fs);
        }
        (void)da_set_value(da::DAC_END_EDIT, 0);
    }
}

// The manager's list and its lookups.
TEST(FsManager, CodesDefaultAndLookups) {
    FsManager manager;
    ASSERT_EQ(manager.GetCount(), 11u);
    const uint32_t expected[] = {7, 10, 9, 5, 4, 2, 1, 6, 3, 11, 0};
    for (uint32_t i = 0; i < 11; ++i) {
        EXPECT_EQ(manager.Get(i), expected[i]) << i;
        EXPECT_EQ(manager.IndexOf(expected[i]), i);
        EXPECT_TRUE(manager.IsAvailable(expected[i]));
    }
    EXPECT_EQ(manager.GetDefault(), 10u);
    EXPECT_EQ(manager.IndexOf(10), 1u);
    // HPFS is not in the list: index 0, the same as NTFS's.
    EXPECT_EQ(manager.IndexOf(8), 0u);
    EXPECT_EQ(manager.IndexOf(12), 0u);
    EXPECT_EQ(manager.Get(11), 0u);
}

// A disk whose table is unreadable gets no create edit: taking its partition structure fails
// before any file system is tried.
TEST_F(CreateTest, NoFileSystemTriedWithoutAFreeSpace) {
    ImageComputer computer({Disk(kOnePartition)});
    da_manager().select_disk(nullptr);
    SetManager manager({10});
    auto create = Processor::MakeObject<Create>(&manager);
    EXPECT_FALSE(create->PrepareInFreeSpace());
    EXPECT_TRUE(manager.asked.empty());
}

TEST_F(CreateTest, QueryInterfaceAnswersInItsOrder) {
    FsManager manager;
    auto create = Processor::MakeObject<Create>(&manager);
    const Ref<Create> self(create.Get());
    struct Case {
        InterfaceId id;
        bool answers;
    };
    const Case cases[] = {
        {InterfaceIds::kCreate, true},
        {InterfaceIds::kDaNativeBatch, true},
        {InterfaceIds::kOperation, true},
        {Processor::InterfaceIds::kOperation, true},
        {Processor::InterfaceIds::kBatchDummyInterface, true},
        {Processor::InterfaceIds::kOperationContext, true},
        {Processor::InterfaceIds::kMessenger, true},
        {Processor::InterfaceIds::kInterface, false},
        {InterfaceIds::kCommit, false},
        {InterfaceIds::kCallbackHandler, false},
        {Processor::InterfaceIds::kProgressCommit, false},
        {0x12345678, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const Ref<> answer = self.QueryInterface(c.id);
        ASSERT_EQ(static_cast<bool>(answer), c.answers);
        if (!c.answers)
            continue;
        EXPECT_EQ(answer.GetMetaClass()->GetInterfaceId(), c.id);
        // Every answer is the same object.
        EXPECT_EQ(answer.GetMetaClass()->ToRefObject(answer.Get()),
                  static_cast<Processor::RefObject*>(create.Get()));
    }
    // The controls of keys 1 to 4, in their classes.
    EXPECT_NE(dynamic_cast<DaSpaceAfter*>(create->GetControl(3)), nullptr);
    EXPECT_NE(dynamic_cast<DaSpaceBefore*>(create->GetControl(2)), nullptr);
    EXPECT_EQ(dynamic_cast<DaSpaceBefore*>(create->GetControl(1)), nullptr);
    EXPECT_NE(dynamic_cast<DaValueControl*>(create->GetControl(1)), nullptr);
    EXPECT_NE(dynamic_cast<DaLabel*>(create->GetControl(4)), nullptr);
    EXPECT_EQ(create->GetControl(5), nullptr);
}

// A primary, an extended partition of four cylinders filled by its logical partition, and free
// space behind it (the extended partition can grow over it).
const std::string kFullExtended = "start=63, size=" + std::to_string(2 * kCylinder - 63) +
                                  ", type=83\nstart=" + Cyl(2) + ", size=" + Cyl(4) +
                                  ", type=5\nstart=" + std::to_string(2 * kCylinder + 63) +
                                  ", size=" + std::to_string(4 * kCylinder - 63) + ", type=83\n";
// The same with a primary behind the extended partition: the free space after that primary is
// out of the extended partition's reach.
const std::string kFullExtendedThenPrimary =
    kFullExtended + "start=" + Cyl(6) + ", size=" + Cyl(4) + ", type=83\n";

// The plan is what is written: the partitions of the model once the edit is applied equal the
// ones sfdisk reads after the journal ran (kind, start, size and type), for both kinds of entry,
// inside and outside an extended partition.
TEST_F(CreateTest, ExecutedTableEqualsThePlannedOne) {
    for (const char* tool : {"sfdisk", "mkfs.fat"})
        CORVALEN_REQUIRE_TOOL(tool);
    constexpr int kLayerChoice = -1;
    struct Case {
        const char* name;
        std::string table;
        uint64_t sector;  // a sector of the free space
        int primary;      // the kind asked for through 118, or the layer's choice
        bool logical;     // the kind the new partition gets
    };
    const Case cases[] = {
        {"behind a primary, the layer's choice", kOnePartition, 20 * kCylinder, kLayerChoice, true},
        {"behind a primary, primary asked", kOnePartition, 20 * kCylinder, 1, false},
        {"before the first partition, the layer's choice", kOnePartition, 100, kLayerChoice, true},
        {"before the first partition, primary asked", kOnePartition, 100, 1, false},
        {"inside the extended partition", kExtendedToTheEnd, 20 * kCylinder, kLayerChoice, true},
        {"behind a full extended partition", kFullExtended, 20 * kCylinder, kLayerChoice, true},
        {"behind a full extended partition, primary asked", kFullExtended, 20 * kCylinder, 1,
         false},
        // The extended partition would have to grow over the primary between: only a primary
        // entry fits there.
        {"behind a primary behind a full extended partition", kFullExtendedThenPrimary,
         20 * kCylinder, kLayerChoice, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageComputer computer({Disk(c.table)});
        ASSERT_TRUE(SelectFreeSpace(computer, c.sector));
        FsManager manager;
        auto create = Processor::MakeObject<Create>(&manager);
        ASSERT_TRUE(create->PrepareInFreeSpace());
        ASSERT_EQ(da_get_value(da::DAV_OP_PARAM_105), 10u);
        if (c.primary != kLayerChoice)
            (void)da_set_value(da::DAC_OPT_PRIMARY, c.primary);
        auto* size = static_cast<DaValueControl*>(create->GetControl(Create::kSizeKey));
        create->NotifyControls(nullptr);
        size->SetValue(4.0 * kCylinder * 512);
        create->NotifyControls(nullptr);
        ASSERT_TRUE(da_current_edit().placed);
        EXPECT_EQ(!da_current_edit().result.primary, c.logical);
        // The type the open edit gives the partition is the one its entry gets.
        const uint32_t editType = da_edit_partition_type();
        (void)da_set_value(da::DAC_END_EDIT, 0);
        ASSERT_EQ(da_get_value(da::DAV_LAST_ERROR), 0u);
        const std::vector<DaTesting::OracleEntry> planned =
            DaTesting::TreeEntries(*computer.Disk(1));
        const auto made = std::find_if(planned.begin(), planned.end(), [&](const auto& e) {
            return e.type == 0x0b || e.type == 0x0c;
        });
        ASSERT_NE(made, planned.end()) << testing::PrintToString(planned);
        EXPECT_EQ(made->number >= 5, c.logical) << *made;
        EXPECT_EQ(made->type, editType);

        ASSERT_TRUE(create->Prepare(nullptr));
        EXPECT_EQ(create->Execute(), 0);
        create->Finish();
        EXPECT_EQ(DaTesting::SfdiskEntries(computer.Image(1)), planned);
        EXPECT_TRUE(DaTesting::SfdiskVerifies(computer.Image(1)));
    }
}

// The whole road of a new FAT32 partition: the controls' size and place, the edit applied, the
// operation prepared and executed through the layer onto the image.
TEST_F(CreateTest, ExecutedPartitionHasTheControlsPlaceTypeAndLabel) {
    for (const char* tool : {"fsck.fat", "blkid", "dd"})
        CORVALEN_REQUIRE_TOOL(tool);
    ImageComputer computer({Disk(kOnePartition)});
    ASSERT_TRUE(SelectFreeSpace(computer, 20 * kCylinder));
    FsManager manager;
    auto create = Processor::MakeObject<Create>(&manager);
    ASSERT_TRUE(create->PrepareInFreeSpace());
    ASSERT_EQ(da_get_value(da::DAV_OP_PARAM_105), 10u);
    auto* size = static_cast<DaValueControl*>(create->GetControl(Create::kSizeKey));
    auto* before = static_cast<DaSpaceBefore*>(create->GetControl(Create::kSpaceBeforeKey));
    auto* after = static_cast<DaSpaceAfter*>(create->GetControl(Create::kSpaceAfterKey));
    auto* label = static_cast<DaLabel*>(create->GetControl(Create::kLabelKey));
    create->NotifyControls(nullptr);
    size->SetValue(10.0 * kCylinder * 512);
    create->NotifyControls(nullptr);
    after->SetValue(2.0 * kCylinder * 512);
    create->NotifyControls(nullptr);
    // FAT32 offers an 11-byte label; the one set goes into the edit.
    EXPECT_EQ(label->GetMaximum(), 11);
    label->SetText(u"NEW DATA");
    EXPECT_EQ(da_get_value(da::DAV_LAST_ERROR), 0u);
    create->NotifyControls(nullptr);
    Processor::String shown;
    EXPECT_EQ(label->GetText(shown), 8);
    EXPECT_EQ(DaProcessorTesting::Utf8(shown), "NEW DATA");
    const uint64_t start = before->Sectors();
    const uint64_t sectors = size->Sectors();
    EXPECT_GE(sectors, 9 * kCylinder);
    EXPECT_LE(sectors, 10 * kCylinder);
    (void)da_set_value(da::DAC_END_EDIT, 0);
    ASSERT_EQ(da_get_value(da::DAV_LAST_ERROR), 0u);

    ASSERT_TRUE(create->Prepare(nullptr));
    EXPECT_EQ(create->Execute(), 0);
    create->Finish();

    bool found = false;
    for (const DaTesting::OracleEntry& e : DaTesting::SfdiskEntries(computer.Image(1))) {
        if (e.start == start && e.size == sectors) {
            found = true;
            // FAT32 within the disk's CHS-addressable sectors.
            EXPECT_EQ(e.type, 0x0bu);
        }
    }
    EXPECT_TRUE(found) << "no partition at " << start << " of " << sectors << " sectors";
    const std::string part = computer.box.File("part.img");
    DaTesting::Run("dd if=" + computer.Image(1) + " of=" + part + " bs=512 skip=" +
                   std::to_string(start) + " count=" + std::to_string(sectors) + " status=none");
    DaTesting::Run("fsck.fat -n " + part + " >/dev/null");
    EXPECT_EQ(DaTesting::Run("blkid -p -o value -s TYPE " + part), "vfat\n");
    EXPECT_EQ(DaTesting::Run("blkid -p -o value -s LABEL " + part), "NEW DATA\n");
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace DaProcessor
