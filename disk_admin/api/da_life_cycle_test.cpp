// The life cycle of the numeric-id interface: initialisation flags, the rescan that drops every
// pending list, the update after changes, the shutdown, and the holder references that no holder
// deletion leaves dangling.
#include "disk_admin/api/da_life_cycle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/computer/change_notification.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/computer/computer_update.h"
#include "disk_admin/computer/holder_rescan.h"
#include "disk_admin/disk/meter_clock.h"
#include "disk_admin/edits/table_edits.h"
#include "disk_admin/fs/fs_codes.h"
#include "disk_admin/fs/fs_records.h"
#include "disk_admin/fs/virt_fs.h"
#include "disk_admin/holder/holder_references.h"
#include "disk_admin/holder/partition_holder.h"
#include "disk_admin/ops/da_journal.h"
#include "disk_admin/ops/da_save_stack.h"
#include "disk_admin/ops/op_records.h"
#include "disk_admin/testing/sparse_plain_disk.h"
#include "disk_admin/testing/test_computer.h"
#include "disk_admin/types/da_ids.h"
#include "disk_admin/walker/refresh_holders.h"
#include "disk_admin/walker/table_trees.h"
#include "fdisk/ver2/content_service.h"
#include "fdisk/ver2/mbr/testing/table_builder.h"
#include "fdisk/ver2/testing/content_stand_in.h"

namespace {
namespace CORVALEN_UNIT {

using namespace da;

using DaTesting::SparsePlainDisk;

uint64_t now_ms = 0;
uint64_t SteppingClock() {
    return now_ms += 100;
}

// A computer of one sparse disk with three partitions, read into holders, registered; the layer
// is shut down at the end, which destroys it.
class LifeCycle : public ::testing::Test {
protected:
    LifeCycle() {
        da_set_meter_clock(&SteppingClock);
        set_da_fs_codes_enabled(true);
        computer_ = new DaTesting::TestComputer;
        register_computer(computer_);
        disk_ = new SparsePlainDisk(Fdisk::Mbr::Testing::MakeDisk(
            1 << 16, {{0, {{{0x06, 2048, 8192}, {0x83, 10240, 8192}, {0x07, 18432, 8192}, {}}}}}));
        disk_->set_present(true);
        computer_->append_disk(disk_);
        EXPECT_TRUE(refresh_holders(computer_, 0, nullptr).IsEmpty());
        commit_table(*disk_);  // the tables as read
        da_init(kDaInitNoLocal);
    }
    ~LifeCycle() override {
        da_shutdown();
        da_set_meter_clock(nullptr);
        set_da_fs_codes_enabled(false);
    }

    [[nodiscard]] std::vector<holder*> Partitions() const {
        std::vector<holder*> found;
        for (holder* h = disk_->holders().first(); h != nullptr; h = h->next_holder)
            if (h->is_volume())
                found.push_back(h);
        return found;
    }

    Fdisk::Testing::ContentStandIn content_;
    DaTesting::TestComputer* computer_ = nullptr;
    SparsePlainDisk* disk_ = nullptr;
};

TEST_F(LifeCycle, InitialisationSetsTheModeAndAlwaysRescans) {
    EXPECT_TRUE(da_is_initialized());
    EXPECT_EQ(da_init_flags(), kDaInitNoLocal);
    EXPECT_EQ(da_get_value(DAV_MODEL_ONLY), 1u);    // model only without 0x100
    EXPECT_EQ(da_get_value(DAV_OPTION_INDEX), 8u);  // the option record's first values
    EXPECT_EQ(da_get_value(DAV_OPT_168), 3u);
    (void)da_journal_push(DAC_SELECT_PARTITION, 219);
    da_init(kDaInitNoLocal | kDaInitReal);
    EXPECT_EQ(da_init_flags(), kDaInitNoLocal | kDaInitReal);
    EXPECT_EQ(da_get_value(DAV_MODEL_ONLY), 0u);
    EXPECT_EQ(da_get_value(DAV_JOURNAL_LENGTH), 0u);  // the second initialisation rescanned
    // No local computer was made: the test's computer is the only one.
    EXPECT_EQ(da_first_computer(), computer_);
    EXPECT_EQ(da_next_computer(computer_), nullptr);
}

TEST_F(LifeCycle, RescanDropsEveryPendingListAndUnboundRecords) {
    // A label block handed to the journal is freed with its entry (the leak check sees it).
    (void)da_journal_push(DAC_SET_VOLUME_LABEL, reinterpret_cast<uintptr_t>(std::malloc(64)));
    (void)da_journal_push(DAC_NOP, 5);
    da_save_stack_push(DAC_SELECT_COMPUTER, 1);
    da_save_stack_push(DAC_SELECT_DISK, 2);
    (void)da_add_operation_record(8, nullptr, nullptr, nullptr, 0, 0);
    auto* stray = new da_fs_record;
    da_volumes().append(stray);
    const uint32_t bound = da_volumes().count() - 1;
    EXPECT_EQ(da_get_value(DAV_JOURNAL_LENGTH), 2u);
    EXPECT_EQ(da_get_value(DAV_SAVE_DEPTH), 2u);
    EXPECT_EQ(da_get_value(DAV_RECORD_COUNT), 1u);
    EXPECT_EQ(da_get_value(DAV_VOLUME_COUNT), bound + 1);

    da_rescan();
    EXPECT_EQ(da_get_value(DAV_JOURNAL_LENGTH), 0u);
    EXPECT_EQ(da_get_value(DAV_SAVE_DEPTH), 0u);
    EXPECT_EQ(da_get_value(DAV_RECORD_COUNT), 0u);
    EXPECT_EQ(da_get_value(DAV_VOLUME_COUNT), bound);
    for (holder* h : Partitions()) {
        ASSERT_NE(holder_fs(*h), nullptr);
        ASSERT_NE(holder_fs(*h)->fs_record, nullptr);
        EXPECT_EQ(holder_fs(*h)->fs_record->bound_holder, h);
    }
}

// A rescan reverts the disks to the tables they were read with, which deletes the holders of the
// current tree: none of the layer's holder references may still point at one.
TEST_F(LifeCycle, NoHolderReferenceOutlivesItsHolder) {
    // An unapplied removal gives the disk a current tree of its own beside the one as read.
    {
        const std::vector<holder*> read = Partitions();
        ASSERT_EQ(read.size(), 3u);
        ASSERT_TRUE(
            remove_partition(dynamic_cast<partition_holder*>(read[2]), false, false, nullptr, false)
                .IsEmpty());
    }
    const std::vector<holder*> before = Partitions();
    ASSERT_EQ(before.size(), 2u);
    da_operation_manager& m = da_manager();
    m.select_holder(before[0]);
    m.edited_holder = before[1];
    m.source_holder = before[1];
    m.target_holder = before[1];
    m.spare_holder = before[0];
    // The revert replaces the edited tree by a fresh copy of the one as read (the rescan would
    // also reset the selection, so look at what the revert alone does).
    da_revert_tables();
    ASSERT_EQ(Partitions().size(), 3u);
    for (holder** const* entry = da_holder_references(); *entry != nullptr; ++entry) {
        holder* h = **entry;
        if (h == nullptr)
            continue;
        const std::vector<holder*> now = Partitions();
        EXPECT_NE(std::find(now.begin(), now.end(), h), now.end()) << "a dangling reference";
    }
    // The records the old holders were bound to are free for the new holders of the same range.
    for (da_fs_record* r = da_volumes().first(); r != nullptr; r = r->next) {
        if (r->bound_holder == nullptr)
            continue;
        const std::vector<holder*> now = Partitions();
        EXPECT_NE(std::find(now.begin(), now.end(), r->bound_holder), now.end());
    }
}

TEST_F(LifeCycle, UpdateWaitsWhileAnUpdateSectionIsOpen) {
    da_enable_notifications(true);
    da_set_changes_pending();
    da_suspend_notifications(true);
    EXPECT_EQ(da_update_after_changes(), 0u);
    da_suspend_notifications(false);
    EXPECT_TRUE(da_take_changes_pending());
    EXPECT_EQ(da_update_after_changes(), 0u);  // nothing pending any more
}

// A change record over a partition deletes that partition's record; its file system lets go of
// it first, and the rescan that follows gives the partition a new one.
TEST_F(LifeCycle, UpdateDeletesTheRecordsOfChangedRangesAndRescans) {
    const std::vector<holder*> parts = Partitions();
    ASSERT_EQ(parts.size(), 3u);
    da_fs_record* old_record = holder_fs(*parts[1])->fs_record;
    ASSERT_NE(old_record, nullptr);
    const uint32_t records = da_volumes().count();
    computer_->change_records().push_back(
        {1, 0, disk_, parts[1]->start() + 100, parts[1]->size() - 200});
    da_set_changes_pending();
    // The journal is empty: the volumes-changed bit is reported as disks changed.
    EXPECT_EQ(da_update_after_changes(), kUpdateDisksChanged);
    EXPECT_TRUE(computer_->change_records().empty());
    EXPECT_EQ(da_volumes().count(), records);
    for (holder* h : Partitions()) {
        ASSERT_NE(holder_fs(*h), nullptr);
        ASSERT_NE(holder_fs(*h)->fs_record, nullptr);
        EXPECT_EQ(holder_fs(*h)->fs_record->bound_holder, h);
    }

    // With a journaled command the bit stays as it is.
    (void)da_journal_push(DAC_SELECT_PARTITION, 219);
    computer_->change_records().push_back({1, 0, disk_, Partitions()[0]->start(), 1});
    da_set_changes_pending();
    EXPECT_EQ(da_update_after_changes(), kUpdateVolumesChanged);
    EXPECT_EQ(da_get_value(DAV_JOURNAL_LENGTH), 0u);
}

TEST_F(LifeCycle, ShutdownLeavesNoComputer) {
    da_manager().select_computer(computer_);
    EXPECT_EQ(da_get_value(DAV_COMPUTER_ID), computer_->computer_id());
    da_shutdown();
    EXPECT_FALSE(da_is_initialized());
    EXPECT_EQ(da_first_computer(), nullptr);
    EXPECT_EQ(da_get_value(DAV_VOLUME_COUNT), 0u);
    da_manager().reset(false, 0, false);
    EXPECT_EQ(da_get_value(DAV_COMPUTER_ID), 0u);
}

// On a fresh program the initialisation without a local computer makes none: no computer is
// there to select, and the computer property reads 0.
TEST(LifeCycleFresh, InitialisationWithoutLocalMakesNoComputer) {
    ASSERT_FALSE(da_is_initialized());
    ASSERT_EQ(da_first_computer(), nullptr);
    da_init(kDaInitNoLocal);
    EXPECT_TRUE(da_is_initialized());
    EXPECT_EQ(da_first_computer(), nullptr);
    EXPECT_EQ(da_get_value(DAV_COMPUTER_ID), 0u);
    EXPECT_EQ(da_get_value(DAV_VOLUME_COUNT), 0u);
    da_shutdown();
    EXPECT_FALSE(da_is_initialized());
    EXPECT_EQ(da_get_value(DAV_COMPUTER_ID), 0u);
}

TEST(ProcessorRegistration, StepsRunInOrderAndSwitchTheCodesOn) {
    set_da_fs_codes_enabled(false);
    // Without the content layer's steps each answers "not supported", and the codes go on.
    EXPECT_EQ(da_register_fs_processors().GetCode(), 0x1003E9u);
    EXPECT_TRUE(da_fs_codes_enabled());
    EXPECT_EQ(da_register_more_fs_processors().GetCode(), 0x1003E9u);

    set_da_fs_codes_enabled(false);
    static std::vector<int> steps;
    steps.clear();
    Platform::ScopedHook<Fdisk::ContentService> service(Platform::SlotOf<Fdisk::ContentService>(),
                                                        [] {
                                                            Fdisk::ContentService s;
                                                            s.register_processors = [] {
                                                                steps.push_back(1);
                                                                return Common::Error();
                                                            };
                                                            s.register_more_processors = [] {
                                                                steps.push_back(2);
                                                                return Common::Error();
                                                            };
                                                            s.register_no_fs_processor = [] {
                                                                steps.push_back(0);
                                                                return Common::Error();
                                                            };
                                                            return s;
                                                        }());
    EXPECT_TRUE(da_register_fs_processors().IsEmpty());
    EXPECT_TRUE(da_register_more_fs_processors().IsEmpty());
    EXPECT_TRUE(da_fs_codes_enabled());
    da_init(kDaInitNoLocal);  // the first initialisation registers the code-0 processor
    da_init(kDaInitNoLocal);
    da_shutdown();
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 0}));
    set_da_fs_codes_enabled(false);
}

}  // namespace CORVALEN_UNIT
}  // namespace
