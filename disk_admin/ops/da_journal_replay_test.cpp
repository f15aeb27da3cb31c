// Undo, redo, rebuild and execution of the command journal over the two sfdisk images of
// CommandImages: where the undo position goes, what a rebuild replays, when an execution stops,
// and the verify sections.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/api/da_state.h"
#include "disk_admin/callbacks/da_callbacks.h"
#include "disk_admin/disk/stddisk.h"
#include "disk_admin/holder/holder.h"
#include "disk_admin/ops/da_journal.h"
#include "disk_admin/ops/da_journal_replay.h"
#include "disk_admin/ops/da_operation_entries.h"
#include "disk_admin/ops/op_records.h"
#include "disk_admin/testing/command_images.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/types/da_error_codes.h"
#include "disk_admin/types/da_ids.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "platform/hook_slot.h"
#include "tests/support/shell.h"

namespace {
namespace CORVALEN_UNIT {

using namespace da;

using DaTesting::CommandImages;
using DaTesting::JournalEntries;
using Entries = std::vector<std::pair<uint32_t, uint64_t>>;

std::vector<uint32_t>& Messages() {
    static std::vector<uint32_t> messages;
    return messages;
}
void RecordMessage(uint32_t code) {
    Messages().push_back(code);
}

uint32_t& Refreshes() {
    static uint32_t count = 0;
    return count;
}
void CountRefresh(uint32_t phase, uint32_t) {
    if (phase == 0)
        ++Refreshes();
}

uint32_t LastError() {
    return static_cast<uint32_t>(da_get_value(DAV_LAST_ERROR));
}

void Push(const Entries& entries) {
    for (const auto& [command, argument] : entries)
        (void)da_journal_push(command, argument);
}

std::string SfdiskDump(const std::string& image) {
    return TestSupport::ShellChecked("sfdisk -d " + image + " | grep '^/'");
}

class JournalReplay : public ::testing::Test {
protected:
    JournalReplay() : images_(kDaInitReal) { Messages().clear(); }

    CommandImages images_;
    Fdisk::Testing::ContentStandIn content_;
};

TEST_F(JournalReplay, UndoAndRedoMoveByMarkers) {
    const uint64_t p = images_.PartitionId(1, 1);
    Push({{69, 0xA}, {61, p}, {87, 0x83}, {69, 0xB}, {61, p}, {87, 0x07}});
    da_journal_entry* marker_b = da_journal_first()->next->next->next;

    EXPECT_EQ(da_peek_undo_redo(false, 0), 0xBu);
    EXPECT_EQ(da_peek_undo_redo(false, 1), 0xAu);
    EXPECT_EQ(da_peek_undo_redo(false, 2), 0u);
    da_undo_redo(false, false, 0);
    EXPECT_EQ(da_journal_undo_position(), marker_b);
    EXPECT_EQ(da_get_value(DAV_JOURNAL_LENGTH), 6u);
    EXPECT_EQ(da_peek_undo_redo(true, 0), 0xBu);
    // Only the first operation is active: the partition has type 0x83 in the model.
    EXPECT_EQ(images_.Partition(1, 1)->type(), 0x83u);

    // An undo beyond the markers stays; a redo beyond them redoes everything.
    da_undo_redo(false, false, 5);
    EXPECT_EQ(da_journal_undo_position(), marker_b);
    da_undo_redo(true, false, 0);
    EXPECT_EQ(da_journal_undo_position(), nullptr);
    EXPECT_EQ(images_.Partition(1, 1)->type(), 0x07u);

    da_undo_redo(false, true, 0);
    EXPECT_EQ(da_journal_undo_position(), da_journal_first());
    da_undo_redo(true, true, 0);
    EXPECT_EQ(da_journal_undo_position(), nullptr);
}

TEST_F(JournalReplay, NewCommandAfterUndoDropsTheRedoPart) {
    const uint64_t p = images_.PartitionId(1, 1);
    Push({{69, 0xA}, {61, p}, {87, 0x07}, {69, 0xB}, {61, p}, {87, 0x0C}});
    da_undo_redo(false, false, 0);
    (void)da_set_value(DAC_NOP, 0xC);
    EXPECT_EQ(JournalEntries(), (Entries{{69, 0xA}, {61, p}, {87, 0x07}, {69, 0xC}}));
    EXPECT_EQ(da_peek_undo_redo(true, 0), 0u);
}

TEST_F(JournalReplay, RebuildWithoutChangeReplaysOnce) {
    Platform::ScopedHook<da_refresh_callback> hook(da_refresh_callback_slot(), &CountRefresh);
    Refreshes() = 0;
    (void)da_set_value(DAC_SELECT_PARTITION, images_.PartitionId(1, 2));
    (void)da_set_value(DAC_SET_PARTITION_TYPE, 0x83);
    da_rebuild(1);
    da_rebuild(1);
    EXPECT_EQ(Refreshes(), 1u);
    EXPECT_EQ(da_operation_records().count(), 1u);
    (void)da_set_value(DAC_SET_PARTITION_TYPE, 0x07);
    da_rebuild(1);
    EXPECT_EQ(Refreshes(), 2u);
}

TEST_F(JournalReplay, RebuildKeepsTheImagesAndRecordsEachOperation) {
    images_.KeepCopies();
    (void)da_set_value(DAC_SELECT_PARTITION, images_.PartitionId(1, 2));
    (void)da_set_value(DAC_SET_PARTITION_TYPE, 0x83);
    (void)da_set_value(DAC_SET_ACTIVE, 0);
    da_rebuild(1);
    ASSERT_EQ(da_operation_records().count(), 2u);
    EXPECT_EQ(da_operation_records().first()->kind, 87u);
    EXPECT_EQ(da_operation_records().last()->kind, 2u);
    EXPECT_TRUE(images_.SameAsCopies());
}

TEST_F(JournalReplay, ExecuteOfAnEmptyJournalRereadsAndReports) {
    Platform::ScopedHook<da_message_callback> hook(da_message_callback_slot(), &RecordMessage);
    da_execute(nullptr);
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{326}));
    EXPECT_EQ(LastError(), 0u);
    EXPECT_EQ(da_get_value(DAV_JOURNAL_LENGTH), 0u);
}

TEST_F(JournalReplay, ExecuteWritesTheJournalAndSendsEachMessage) {
    Platform::ScopedHook<da_message_callback> hook(da_message_callback_slot(), &RecordMessage);
    const std::string before = SfdiskDump(images_.Image(1));
    (void)da_set_value(DAC_SELECT_PARTITION, images_.PartitionId(1, 2));
    (void)da_set_value(DAC_SET_PARTITION_TYPE, 0x83);
    (void)da_set_value(DAC_SET_ACTIVE, 0);
    da_rebuild(1);
    da_execute(nullptr);
    EXPECT_EQ(LastError(), 0u);
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{87, 2, 326}));
    EXPECT_EQ(da_get_value(DAV_JOURNAL_LENGTH), 0u);
    const std::string after = SfdiskDump(images_.Image(1));
    EXPECT_NE(before, after);
    EXPECT_NE(after.find("type=83, bootable"), std::string::npos) << after;
    TestSupport::ShellChecked("sfdisk --verify " + images_.Image(1) + " >/dev/null");
}

// An execution stops on the codes of failed disk work and on a code that the plan did not have;
// a refusal the rebuild met too goes on.
TEST(JournalExecuteStops, Table) {
    struct Case {
        uint32_t code, planned;
        bool stops;
    };
    const Case cases[] = {
        {0, 0, false},
        {kDaDiskOperationFailed, 0, true},
        {kDaDiskOperationFailed, kDaDiskOperationFailed, true},
        {kDaUiRefused, 0, true},
        {kDaVolumeNotTaken, 0, true},
        {31, 0, true},
        {37, 37, true},
        {kDaWipeFailed, 0, true},
        {kDaVerifyDiffers, kDaVerifyDiffers, true},
        {kDaNoLabel, 0, true},            // a label write that failed on the disk
        {kDaNoLabel, kDaNoLabel, false},  // a file system without labels, as planned
        {kDaNoObject, kDaNoObject, false},
        {kDaNoObject, 0, true},
        {kDaHolderRefuses, kDaHolderRefuses, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " planned " + std::to_string(c.planned));
        EXPECT_EQ(da_execute_stops_on(c.code, c.planned), c.stops);
    }
}

TEST_F(JournalReplay, ExecuteGoesOnAfterAPlannedRefusalAndStopsAfterANewOne) {
    Platform::ScopedHook<da_message_callback> hook(da_message_callback_slot(), &RecordMessage);
    const uint64_t p2 = images_.PartitionId(1, 2);
    (void)da_set_value(DAC_SELECT_PARTITION, p2);
    (void)da_set_value(DAC_SET_PARTITION_TYPE, 0x0F);  // refused (17) in the plan as well
    (void)da_set_value(DAC_SET_PARTITION_TYPE, 0x83);
    da_rebuild(1);
    // The entry that changes partition 2's type now meets a partition that is gone.
    da_journal_first()->argument = 0;
    (void)da_journal_push(DAC_SET_ACTIVE, 0);
    da_execute(nullptr);
    EXPECT_EQ(LastError(), kDaNoObject);
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{326}));
    EXPECT_EQ(da_get_value(DAV_JOURNAL_LENGTH), 0u);
}

TEST_F(JournalReplay, VerifySectionsAreDroppedAsTheyWereWritten) {
    struct Case {
        const char* name;
        Entries journal;
        Entries left;
    };
    const Case cases[] = {
        {"a section with its limits",
         {{61, 7}, {137, 1}, {266, 1}, {259, 5}, {137, 0}, {87, 7}},
         {{61, 7}, {87, 7}}},
        {"a reselecting section",
         {{137, 2}, {75, 172}, {61, 1}, {99, 8}, {137, 1}, {266, 0}, {137, 0}, {2, 0}},
         {{2, 0}}},
        {"nothing to drop", {{61, 7}, {87, 7}}, {{61, 7}, {87, 7}}},
        {"a section left open runs to the end", {{87, 7}, {137, 1}, {266, 0}}, {{87, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        da_journal_clear();
        Push(c.journal);
        da_journal_drop_verify_sections();
        EXPECT_EQ(JournalEntries(), c.left);
    }
}

TEST_F(JournalReplay, GuardLimitsWritesASectionThatAReplayChecks) {
    // Nothing is being prepared: the limits are not complete (266 answers 0).
    da_journal_guard_limits(true);
    EXPECT_EQ(JournalEntries(), (Entries{{137, 1}, {266, 0}, {137, 0}}));
    // A section whose recorded limit differs from the recomputed one ends the replay there.
    da_journal_clear();
    Push({{137, 1}, {266, 1}, {137, 0}, {61, images_.PartitionId(1, 2)}, {87, 0x83}});
    da_rebuild(1);
    EXPECT_EQ(da_operation_records().count(), 0u);
    EXPECT_EQ(da_journal_first()->next->replay_code, kDaVerifyDiffers);
    EXPECT_EQ(da_journal_last()->replay_code, 0u);
    da_journal_drop_verify_sections();
    da_api_state().model_rebuilt = 0;
    da_rebuild(1);
    EXPECT_EQ(da_operation_records().count(), 1u);
}

// A command given with a selection made in the layer directly (not through the journaled ids) was
// accepted in the plan, but the replay has no selection for it: the rebuild and the execution are
// refused alike. The execution stops with that code instead of answering 0, and writes nothing.
TEST(JournalExecute, ACommandAcceptedWhenGivenButRefusedWhenCarriedOutEndsTheRun) {
    CommandImages images(kDaInitReal);
    Fdisk::Testing::ContentStandIn content;
    images.KeepCopies();
    da_manager().select_holder(images.Partition(1, 2));
    (void)da_set_value(DAC_SET_PARTITION_TYPE, 0x83);
    ASSERT_EQ(LastError(), 0u);
    ASSERT_EQ(JournalEntries(), (Entries{{87, 0x83}}));
    ASSERT_EQ(da_journal_first()->given_code, 0u);
    da_rebuild(2);
    EXPECT_EQ(da_journal_first()->replay_code, kDaNoObject);
    da_execute(nullptr);
    EXPECT_EQ(LastError(), kDaNoObject);
    EXPECT_TRUE(images.SameAsCopies());
}

// The same lost operation in a run that carries another operation out after it (a journaled
// type change of a second partition, the last entry, which passes): the other change reaches the
// disk, the lost one does not, and the run ends with the refusal's code instead of the last
// entry's 0.
TEST(JournalExecute, AnOperationLostAmongOthersThatPassEndsTheRunWithItsRefusal) {
    CommandImages images(kDaInitReal);
    Fdisk::Testing::ContentStandIn content;
    da_manager().select_holder(images.Partition(1, 2));
    (void)da_set_value(DAC_SET_PARTITION_TYPE, 0x83);
    ASSERT_EQ(LastError(), 0u);
    (void)da_set_value(DAC_SELECT_PARTITION, images.PartitionId(1, 5));
    (void)da_set_value(DAC_SET_PARTITION_TYPE, 0x8E);
    ASSERT_EQ(LastError(), 0u);
    ASSERT_EQ(JournalEntries().size(), 3u);
    EXPECT_TRUE(da_journal_first()->given_whole_operation);
    da_rebuild(2);
    EXPECT_EQ(da_journal_first()->replay_code, kDaNoObject);
    EXPECT_EQ(da_journal_last()->replay_code, 0u);
    const std::vector<DaTesting::OracleEntry> before = DaTesting::SfdiskEntries(images.Image(1));
    da_execute(nullptr);
    EXPECT_EQ(LastError(), kDaNoObject);
    const std::vector<DaTesting::OracleEntry> after = DaTesting::SfdiskEntries(images.Image(1));
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(after[i].number);
        EXPECT_EQ(after[i].start, before[i].start);
        EXPECT_EQ(after[i].size, before[i].size);
        if (after[i].number == 5) {
            EXPECT_EQ(after[i].type, 0x8Eu);
        } else if (after[i].number == 2) {
            EXPECT_EQ(after[i].type, before[i].type);
        }
    }
}

// A journaled copy of a partition that holds no file system the content layer knows (an
// analysed Linux partition of random bytes) is carried out as a copy of its content (kind 10, job
// 0xa300 into the new partition on disk 2), not as a formatted partition of its parameters only.
TEST(JournalExecute, ACopyOfUnrecognisedContentCopiesTheContent) {
    CommandImages images(kDaInitReal, false, 16ull << 20);
    Fdisk::Testing::ContentStandIn content;
    Platform::ScopedHook<da_message_callback> hook(da_message_callback_slot(), &RecordMessage);
    Messages().clear();
    (void)da_set_value(DAC_MODEL_ONLY, 0);
    (void)da_set_value(DAC_SELECT_PARTITION, images.PartitionId(1, 5));
    (void)da_set_value(DAC_BEGIN_EDIT_FIRST, 0);
    (void)da_set_value(DAC_SET_TARGET_DISK, images.DiskId(2));
    (void)da_set_value(DAC_OPT_FS_TYPE, 0);
    (void)da_set_value(DAC_OPT_PRIMARY, 1);
    (void)da_set_value(DAC_OPT_SIZE, 2048);
    ASSERT_EQ(da_get_value(DAV_LIMITS_PRESENT), 1u);
    (void)da_set_value(DAC_END_EDIT, 0);
    ASSERT_EQ(LastError(), 0u);
    // Where the plan put the copy: the new partition of disk 2 in the model.
    uint64_t start = 0;
    for (holder* h = images.Disk(2)->holders().first(); h != nullptr; h = h->next_holder) {
        if (h->is_volume() && !h->is_table() && h->start() != images.Partition(2, 1)->start())
            start = h->start();
    }
    ASSERT_NE(start, 0u);
    EXPECT_EQ(JournalEntries().at(1).first, 10u);
    da_rebuild(2);
    content.jobFlags.clear();
    content.jobTargets.clear();
    content.jobSources.clear();
    const uint64_t sourceStart = images.Partition(1, 5)->start();
    da_execute(nullptr);
    EXPECT_EQ(LastError(), 0u);
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{10, 326}));
    ASSERT_FALSE(content.jobFlags.empty());
    size_t copies = 0;
    for (size_t i = 0; i < content.jobFlags.size(); ++i) {
        if (content.jobFlags[i] == 0xa300u) {
            ++copies;
            EXPECT_EQ(content.jobTargets[i].start, start);
            EXPECT_EQ(content.jobSources[i].start, sourceStart);
        }
    }
    EXPECT_EQ(copies, 1u);
    EXPECT_TRUE(content.formats.empty());
    const std::string table = SfdiskDump(images.Image(2));
    EXPECT_NE(table.find("start=" + std::string(12 - std::to_string(start).size(), ' ') +
                         std::to_string(start)),
              std::string::npos)
        << table;
}
}  // namespace CORVALEN_UNIT
}  // namespace
