// File replacements over an emulated computer of sfdisk images, with a directory of the test's
// sandbox standing for each partition's root: live mode changes nothing, a rebuild leaves one
// record with the count, the execute replay replaces the files (one root opened per run of
// entries of one partition) and reports what failed without losing the target.
#include "disk_admin/ops/file_replacements.h"
#include "disk_admin/fs/volume_root.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/file/posix_dir.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/callbacks/da_callbacks.h"
#include "disk_admin/ops/da_journal.h"
#include "disk_admin/ops/da_operation_entries.h"
#include "disk_admin/ops/op_records.h"
#include "disk_admin/testing/command_images.h"
#include "disk_admin/types/da_ids.h"
#include "platform/testing/hook_race.h"
#include "tests/support/sandbox.h"
#include "tests/support/tools.h"

namespace {
namespace CORVALEN_UNIT {

using namespace da;

using DaTesting::CommandImages;

std::map<uint32_t, std::string>* roots = nullptr;  // partition id -> directory
std::vector<uint32_t> opened;
std::vector<std::pair<uint32_t, uint32_t>> steps;
std::vector<std::pair<uint32_t, uint32_t>> errors;  // (holder id, code)
std::vector<uint32_t> messages;

rio_dir* OpenRoot(uint32_t id, uint32_t flags, Common::Error* /*reason*/) {
    opened.push_back(id);
    auto it = roots->find(id);
    return it != roots->end() ? new posix_dir(it->second + "/") : nullptr;
}
void Step(uint32_t step, uint32_t total) {
    steps.emplace_back(step, total);
}
void Error(holder*, uint32_t id, uint32_t code, const Common::Error&, da_error_flag) {
    errors.emplace_back(id, code);
}
void Message(uint32_t code) {
    messages.push_back(code);
}

class FileReplacements : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("sfdisk");
        images = std::make_unique<CommandImages>(kDaInitReal);
        a = images->PartitionId(1, 1);
        b = images->PartitionId(2, 1);
        box.MakeDir("a");
        box.MakeDir("b");
        dirs = {{a, box.File("a")}, {b, box.File("b")}};
        roots = &dirs;
        opened.clear();
        steps.clear();
        errors.clear();
        messages.clear();
        previousOpener = da_set_volume_root_opener(&OpenRoot);
        previousStep = da_set_step_progress_callback(&Step);
        previousError = da_set_error_callback(&Error);
        previousMessage = da_set_message_callback(&Message);
        box.WriteFile("a/x.txt", "old x");
        box.WriteFile("a/x.new", "new x");
        box.WriteFile("a/y.txt", "old y");
        box.WriteFile("a/y.new", "new y");
        box.WriteFile("b/z.txt", "old z");
        box.WriteFile("b/z.new", "new z");
    }
    void TearDown() override {
        (void)da_set_volume_root_opener(previousOpener);
        (void)da_set_step_progress_callback(previousStep);
        (void)da_set_error_callback(previousError);
        (void)da_set_message_callback(previousMessage);
        clear_replacements();
        da_manager().reset(false, 0, true);
        images.reset();
        roots = nullptr;
    }
    // Commands 61, 55 and 56 through the interface.
    void Queue(uint32_t id, const char16_t* target, const char16_t* replacement) {
        (void)da_set_value(DAC_SELECT_PARTITION, id);
        ASSERT_EQ(da_get_value(DAV_LAST_ERROR), 0u);
        (void)da_set_value(DAC_QUEUE_FILE_REPLACEMENT_FIRST,
                           reinterpret_cast<uintptr_t>(dup_utf16_text(target)));
        (void)da_set_value(DAC_QUEUE_FILE_REPLACEMENT_LAST,
                           reinterpret_cast<uintptr_t>(dup_utf16_text(replacement)));
    }
    // The queue step as a replay runs it.
    void QueueReplayed(uint32_t id, const char16_t* target, const char16_t* replacement) {
        (void)da_set_value(DAC_SELECT_PARTITION, id);
        ASSERT_EQ(da_get_value(DAV_LAST_ERROR), 0u);
        da_queue_replacement_text(false, target);
        da_queue_replacement_text(true, replacement);
    }

    TestSupport::Sandbox box;
    std::unique_ptr<CommandImages> images;
    std::map<uint32_t, std::string> dirs;
    uint32_t a = 0, b = 0;
    da_volume_root_opener previousOpener = nullptr;
    da_step_progress_callback previousStep = nullptr;
    da_error_callback previousError = nullptr;
    da_message_callback previousMessage = nullptr;
};

TEST_F(FileReplacements, LiveModeChangesNothingAndJournalsTheCommands) {
    images->KeepCopies();
    Queue(a, u"/x.txt", u"/x.new");
    EXPECT_EQ(replacement_count(), 0u);
    (void)da_set_value(DAC_APPLY_FILE_REPLACEMENTS, 0);
    EXPECT_EQ(da_get_value(DAV_LAST_ERROR), 0u);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(box.ReadFile("a/x.txt"), "old x");
    EXPECT_EQ(box.ReadFile("a/x.new"), "new x");
    EXPECT_TRUE(images->SameAsCopies());
    std::vector<uint32_t> ids;
    for (const auto& [id, argument] : DaTesting::JournalEntries())
        ids.push_back(id);
    EXPECT_NE(std::find(ids.begin(), ids.end(), 55u), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), 56u), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), 15u), ids.end());
}

TEST_F(FileReplacements, QueueStepsTakeTheSelectedPartitionAndIgnoreStray56) {
    da_manager().reset(false, 1, true);
    da_queue_replacement_text(true, u"/stray");  // a 56 without a 55 before it
    EXPECT_EQ(replacement_count(), 0u);
    QueueReplayed(a, u"/x.txt", u"/x.new");
    da_queue_replacement_text(true, u"/second");  // a second 56 for the same entry
    ASSERT_EQ(replacement_count(), 1u);
    EXPECT_EQ(first_replacement()->holder_id, a);
    EXPECT_EQ(first_replacement()->target, u"/x.txt");
    EXPECT_EQ(first_replacement()->replacement, u"/x.new");
    // The manager's reset (not keeping the selection) clears the queue.
    da_manager().reset(false, 1, false);
    EXPECT_EQ(replacement_count(), 0u);
}

TEST_F(FileReplacements, ARebuildRecordsKind15WithTheCount) {
    da_manager().reset(false, 1, true);
    const uint32_t before = da_operation_records().count();
    QueueReplayed(a, u"/x.txt", u"/x.new");
    QueueReplayed(b, u"/z.txt", u"/z.new");
    da_apply_replacements();
    ASSERT_EQ(da_operation_records().count(), before + 1);
    EXPECT_EQ(da_operation_records().last()->kind, 15u);
    EXPECT_EQ(replacement_count(), 0u);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(box.ReadFile("a/x.txt"), "old x");
}

TEST_F(FileReplacements, ExecuteReplacesTheFilesOneRootPerRun) {
    da_manager().reset(true, 0, true);
    QueueReplayed(a, u"/x.txt", u"/x.new");
    QueueReplayed(a, u"/y.txt", u"/y.new");
    QueueReplayed(b, u"/z.txt", u"/z.new");
    da_apply_replacements();
    EXPECT_EQ(messages, std::vector<uint32_t>{15});
    EXPECT_EQ(opened, (std::vector<uint32_t>{a, b}));
    EXPECT_EQ(steps, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(box.ReadFile("a/x.txt"), "new x");
    EXPECT_EQ(box.ReadFile("a/y.txt"), "new y");
    EXPECT_EQ(box.ReadFile("b/z.txt"), "new z");
    for (const char* gone : {"a/x.new", "a/y.new", "b/z.new", "a/x.txt.replaced~"})
        EXPECT_NE(TestSupport::Shell("test -e '" + box.File(gone) + "'"), 0) << gone;
    EXPECT_EQ(replacement_count(), 0u);
}

TEST_F(FileReplacements, FailuresAreReportedAndKeepTheTarget) {
    da_manager().reset(true, 0, true);
    const uint32_t missing = a + b + 100;  // a partition whose root cannot be opened
    QueueReplayed(a, u"/x.txt", u"/no-such.new");
    QueueReplayed(a, u"/y.txt", u"/y.new");
    (void)da_set_value(DAC_SELECT_PARTITION, b);
    ASSERT_EQ(da_get_value(DAV_LAST_ERROR), 0u);
    replacement_queue_command(DAC_QUEUE_FILE_REPLACEMENT_FIRST, u"/z.txt");
    replacement_queue_command(DAC_QUEUE_FILE_REPLACEMENT_LAST, u"/z.new");
    // An entry of a partition whose root does not open, made as the replay would for it.
    const_cast<file_replacement*>(first_replacement())->next->next->holder_id = missing;
    da_apply_replacements();
    EXPECT_EQ(box.ReadFile("a/x.txt"), "old x");  // put back after the failed rename
    EXPECT_EQ(box.ReadFile("a/y.txt"), "new y");
    EXPECT_EQ(box.ReadFile("b/z.txt"), "old z");
    EXPECT_EQ(errors, (std::vector<std::pair<uint32_t, uint32_t>>{{a, 15}, {missing, 15}}));
    EXPECT_EQ(da_manager().error_code, 8u);
    EXPECT_EQ(replacement_count(), 0u);
}

TEST_F(FileReplacements, QueueFileReplacementNeedsAVolume) {
    // The computers of this layer put every host path on no volume.
    EXPECT_EQ(da_queue_file_replacement(u"/mnt/a/new", u"/mnt/a/old"), 0u);
    EXPECT_EQ(da_queue_file_replacement(nullptr, u"/mnt/a/old"), 0u);
    const char16_t* path = u"/mnt/a/old";
    const char16_t* start = path;
    const char16_t* last = nullptr;
    EXPECT_EQ(da_split_volume_path(&path, &last, 10), 0u);
    EXPECT_EQ(path, start);  // the leftmost "/"
    EXPECT_EQ(last, start + 6);
    EXPECT_EQ(dup_utf16_text(u""), nullptr);
    char16_t* copy = dup_utf16_text(u"abc");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::u16string(copy), u"abc");
    da_block_free(copy);
}

// The file layer installs its opener while the operations of another thread open roots.
TEST(VolumeRootOpener, IsReplacedWhileAnotherThreadOpensRoots) {
    const da_volume_root_opener none = [](uint32_t, uint32_t, Common::Error*) -> rio_dir* {
        return nullptr;
    };
    const da_volume_root_opener before = da_set_volume_root_opener(none);
    Platform::Testing::RaceInstallsWithReads(
        [&](int round) { (void)da_set_volume_root_opener(round % 2 == 0 ? nullptr : none); },
        [] { EXPECT_EQ(da_open_volume_root(1, 0), nullptr); });
    EXPECT_EQ(da_set_volume_root_opener(before), none);
}

}  // namespace CORVALEN_UNIT
}  // namespace
