// The scopes over the disk administration layer, on the layer's emulated computer over an image
// disk with a FAT16 partition: the undo scope around a resize and a create, the callback, lock
// question, step and selection scopes, each also when an exception leaves it. A recording
// stand-in between the scopes and the layer lists every command on its way.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "dirizu_zudivezed/da_scopes.h"
#include "dirizu_zudivezed/da_services.h"
#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/callbacks/da_callbacks.h"
#include "disk_admin/holder/holder_lookups.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/types/da_ids.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "processor/diskadm/testing/image_computer.h"
#include "tests/support/tools.h"

namespace dirizu_zudivezed {
namespace {
namespace CORVALEN_UNIT {

// In sectors: the test partition starts at 16065 and is 192780 long, twelve cylinders, so a resize
// to six leaves six free behind it.
constexpr uint64_t kCylinder = 16065;
// The save stack's frame marker: saved and restored in place of an id.
constexpr uint32_t kFrameMarker = 172;

// Every command and undo on its way to the layer, as (id, value); an undo is (0, index). Values
// of the ids in `answers` are answered here; with `forward` off no command reaches the layer.
class RecordingDa : public DaServices {
public:
    // Reads are not recorded, so the command lists hold writes and undos alone. A scripted id
    // hides the layer's value; other ids are read from the layer even while `forward` is off.
    uint64_t get_value(uint32_t id) override {
        const auto scripted = answers.find(id);
        return scripted != answers.end() ? scripted->second : DaServices::get_value(id);
    }
    // Recorded before it is forwarded, so the list keeps the order in which the commands were
    // sent. A command that is held back answers 0.
    uint64_t set_value(uint32_t id, uint64_t value) override {
        commands.emplace_back(id, value);
        return forward ? DaServices::set_value(id, value) : 0;
    }
    // A redo or an undo of everything fails the test. The entry goes into the same list as the
    // commands, so the tests can check where the undo falls between them.
    void undo_redo(bool redo, bool all, uint32_t index) override {
        EXPECT_FALSE(redo);
        EXPECT_FALSE(all);
        commands.emplace_back(0, index);
        if (forward) {
            DaServices::undo_redo(redo, all, index);
        }
    }

    std::vector<std::pair<uint32_t, uint64_t>> commands;
    std::map<uint32_t, uint64_t> answers;
    bool forward = true;
};

using Commands = std::vector<std::pair<uint32_t, uint64_t>>;

// The fields are as wide as the layer's property values, and the defaulted comparison lets a test
// check the whole selection with one EXPECT_EQ.
struct Selection {
    uint64_t computer;
    uint64_t disk;
    uint64_t partition;
    bool operator==(const Selection&) const = default;
};

// The pending operations the layer lists, rebuilt from its journal.
uint64_t PendingOperations() {
    (void)da_set_value(da::DAC_RECORD_VIEW, 1);
    // The count is read between switching the record view on and off again. These calls go
    // straight to the layer, past the recorder, so counting adds nothing to the commands a test
    // compares.
    const uint64_t count = da_get_value(da::DAV_RECORD_COUNT);
    (void)da_set_value(da::DAC_RECORD_VIEW, 0);
    return count;
}

// Asks the layer directly, so scripted answers in the recorder do not show up here.
Selection ReadSelection() {
    return {da_get_value(da::DAV_COMPUTER_ID), da_get_value(da::DAV_DISK_ID),
            da_get_value(da::DAV_PART_ID)};
}

class DaScopes : public ::testing::Test {
protected:
    void SetUp() override {
        CORVALEN_REQUIRE_TOOL("mkfs.fat");
        CORVALEN_REQUIRE_TOOL("sfdisk");
        DaProcessorTesting::ImageDisk disk;
        disk.script = "start=16065, size=192780, type=6\n";
        disk.bytes = 512ull << 20;
        disk.fill = [](const TestSupport::Sandbox&, const std::string& image) {
            // mkfs.fat takes the offset in sectors but the length in blocks of 1024 bytes: 192780
            // sectors of 512 bytes are 96390 blocks, the partition's exact size.
            DaTesting::Run("mkfs.fat -F 16 -n ROOTS --offset 16065 '" + image +
                           "' 96390 >/dev/null 2>&1");
        };
        images = std::make_unique<DaProcessorTesting::ImageComputer>(
            std::vector<DaProcessorTesting::ImageDisk>{disk});
        (void)da_set_value(da::DAC_SELECT_PARTITION, images->PartitionId(1, 1));
        // The selecting command returns no success flag, so a failure shows only in the manager's
        // error code.
        ASSERT_EQ(da_manager().error_code, 0u);
    }

    // A resize of the partition to 6 cylinders and a new partition in the space behind it.
    void ResizeAndCreate() {
        // Read while the partition is still selected; the create further down uses it to select
        // the disk.
        const uint64_t serial = da_get_value(da::DAV_PART_DISK_ID);
        (void)da_set_value(da::DAC_BEGIN_FS_EDIT, 0);
        (void)da_set_value(da::DAC_OPT_SIZE, 6 * kCylinder);
        (void)da_set_value(da::DAC_END_EDIT, 0);
        // A failing ASSERT returns from this helper only, and the calling test runs on, so one
        // cause can show up as several failures.
        ASSERT_EQ(da_manager().error_code, 0u);
        (void)da_set_value(da::DAC_SELECT_DISK, serial);
        (void)da_set_value(da::DAC_BEGIN_EDIT_LAST, 0);
        (void)da_set_value(da::DAC_END_EDIT, 0);
        ASSERT_EQ(da_manager().error_code, 0u);
        // One operation for the resize and one for the create. All commands of this helper bypass
        // the recorder, which therefore lists just what the scopes send.
        ASSERT_EQ(PendingOperations(), 2u);
    }

    Fdisk::Testing::ContentStandIn content;
    std::unique_ptr<DaProcessorTesting::ImageComputer> images;
    RecordingDa recorder;
    // Declared after the recorder, so it is destroyed first: the earlier services are back in
    // force before the recorder they replace goes away.
    ScopedDaServices through{&recorder};
};

TEST_F(DaScopes, AnArmedUndoTakesBackAResizeAndACreate) {
    // Both passes share one layer, so the second also shows that the first left no operation
    // pending.
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws);
        const Selection before = ReadSelection();
        ASSERT_NE(before.partition, 0u);
        const uint64_t size = da_get_value(da::DAV_PART_SIZE);
        const uint64_t mode = da_get_value(da::DAV_MODEL_ONLY);
        ASSERT_EQ(PendingOperations(), 0u);
        recorder.commands.clear();
        // The scope lives inside the try block, so on a throw its destructor runs during
        // unwinding, before the handler. The checks after the block thus hold for a normal and an
        // early exit alike.
        try {
            UndoDaApi undo(true);
            ResizeAndCreate();
            if (throws) {
                throw std::runtime_error("left early");
            }
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(PendingOperations(), 0u);
        EXPECT_EQ(ReadSelection(), before);
        EXPECT_EQ(da_get_value(da::DAV_PART_SIZE), size);
        // Recording on and a mark first; the undo to the mark, the rebuild, the model-only flag
        // as it was and the selection put back last.
        const Commands& c = recorder.commands;
        // Two commands at the front and seven at the back are compared below. With a shorter list
        // the two ranges would overlap or the iterators would leave the vector, so this has to
        // stop the test first.
        ASSERT_GE(c.size(), 9u);
        EXPECT_EQ(Commands(c.begin(), c.begin() + 2),
                  (Commands{{da::DAC_MODEL_ONLY, 0}, {da::DAC_NOP, 0}}));
        // The leading pair is the undo, which the recorder lists under id 0 with its index, here
        // 0. The flag is expected twice before the selection commands.
        EXPECT_EQ(Commands(c.end() - 7, c.end()),
                  (Commands{{0, 0},
                            {da::DAC_REBUILD, 0},
                            {da::DAC_MODEL_ONLY, mode},
                            {da::DAC_MODEL_ONLY, mode},
                            {da::DAC_SELECT_PARTITION, before.partition},
                            {da::DAC_SELECT_DISK, before.disk},
                            {da::DAC_SELECT_COMPUTER, before.computer}}));
        EXPECT_EQ(da_get_value(da::DAV_MODEL_ONLY), mode);
    }
}

// The selection saver selects what the layer answered at the start, partition first, with the
// model-only flag it found; unarmed it sends nothing.
TEST_F(DaScopes, TheSelectionSaverSelectsWhatItFoundAgain) {
    recorder.answers = {{da::DAV_COMPUTER_ID, 7},
                        {da::DAV_DISK_ID, 8},
                        {da::DAV_PART_ID, 9},
                        {da::DAV_MODEL_ONLY, 1}};
    // Nothing reaches the layer, so the made-up ids 7, 8 and 9 need not exist there.
    recorder.forward = false;
    {
        UndoDaApiParametrs saved(true);
        // Changed while the scope is active: a saver that read the selection only at its end would
        // send 3, 2 and 1 instead of 9, 8 and 7.
        recorder.answers = {{da::DAV_COMPUTER_ID, 1}, {da::DAV_DISK_ID, 2}, {da::DAV_PART_ID, 3}};
    }
    EXPECT_EQ(recorder.commands, (Commands{{da::DAC_MODEL_ONLY, 1},
                                           {da::DAC_SELECT_PARTITION, 9},
                                           {da::DAC_SELECT_DISK, 8},
                                           {da::DAC_SELECT_COMPUTER, 7}}));
    recorder.commands.clear();
    { UndoDaApiParametrs unarmed(false); }
    EXPECT_TRUE(recorder.commands.empty());
}

TEST_F(DaScopes, AnUnarmedUndoLeavesTheOperations) {
    recorder.commands.clear();
    {
        UndoDaApi undo(false);
        ResizeAndCreate();
    }
    // Both operations outlive the scope, and since the helper bypasses the recorder, the empty
    // list below shows that the scope itself sent nothing.
    EXPECT_EQ(PendingOperations(), 2u);
    EXPECT_TRUE(recorder.commands.empty());
}

// The callbacks are plain functions without a context argument, so they share this list. It lives
// as long as the program, and a test must clear it before it counts.
std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}
void Message(uint32_t) {
    Calls().push_back("message");
}
uint8_t Progress(holder*, uint8_t flag, uint32_t, uint32_t) {
    Calls().push_back("progress");
    return flag;
}
void VolumeProgress(uint32_t, uint32_t, uint32_t, uint8_t) {
    Calls().push_back("volume");
}
void Step(uint32_t, uint32_t) {
    Calls().push_back("step");
}
// Answers neither kCloseAndRetry nor kFail, so an answer of kIgnore can be traced to this
// callback.
da_lock_answer Ask(uint32_t, uint32_t, const char16_t*) {
    Calls().push_back("lock");
    return da_lock_answer::kIgnore;
}

TEST_F(DaScopes, AQuietScopeGivesBackTheThreeCallbacks) {
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws);
        // The hooks are installed outside the try block and outlive the quiet scope, so the checks
        // after it see what the scope put back.
        Platform::ScopedHook<da_message_callback> m(da_message_callback_slot(), &Message);
        Platform::ScopedHook<da_progress_callback> p(da_progress_callback_slot(), &Progress);
        Platform::ScopedHook<da_volume_progress_callback> v(da_volume_progress_callback_slot(),
                                                            &VolumeProgress);
        Platform::ScopedHook<da_step_progress_callback> s(da_step_progress_callback_slot(), &Step);
        Calls().clear();
        try {
            CallbackQuietScope quiet;
            EXPECT_EQ(da_get_message_callback(), nullptr);
            EXPECT_EQ(da_get_progress_callback(), nullptr);
            EXPECT_EQ(da_get_volume_progress_callback(), nullptr);
            da_send_message(5);
            (void)da_notify_progress(nullptr, 0, 1, 2);
            da_notify_volume_progress(0, 1, 2, 0);
            // Step progress is not one of them.
            da_notify_step_progress(1, 2);
            if (throws) {
                throw std::runtime_error("left early");
            }
        } catch (const std::runtime_error&) {
        }
        // Four notifications were sent inside the scope and only the step one may arrive. That
        // entry also proves the recording works, so the three missing ones were really silenced.
        EXPECT_EQ(Calls(), (std::vector<std::string>{"step"}));
        EXPECT_EQ(da_get_message_callback(), &Message);
        EXPECT_EQ(da_get_progress_callback(), &Progress);
        EXPECT_EQ(da_get_volume_progress_callback(), &VolumeProgress);
    }
}

// Each case varies two things: whether a callback was registered before, and whether the override
// removed itself after a question or was still in place when the scope ended.
TEST_F(DaScopes, TheLockQuestionIsAnsweredOnceAndTheCallbackFoundComesBack) {
    struct Case {
        const char* name;
        da_lock_question_callback before;
        int questions;  // asked inside the scope
    } cases[] = {
        {"none before, asked twice", nullptr, 2},
        {"one before, asked twice", &Ask, 2},
        {"one before, never asked", &Ask, 0},
        {"none before, never asked", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::ScopedHook<da_lock_question_callback> hook(da_lock_question_callback_slot(),
                                                             c.before);
        Calls().clear();
        std::vector<da_lock_answer> answers;
        {
            LockQuestionOverride override;
            {
                // A scope inside an active one changes nothing.
                LockQuestionOverride inner;
            }
            for (int i = 0; i < c.questions; ++i) {
                answers.push_back(da_ask_lock_question(1, 0, nullptr));
            }
        }
        // Holds also for the cases without a question, where the destructor has to take out the
        // override that was never used.
        EXPECT_EQ(da_get_lock_question_callback(), c.before);
        if (c.questions == 2) {
            // The second question reaches no callback: the layer's default.
            EXPECT_EQ(answers, (std::vector<da_lock_answer>{da_lock_answer::kCloseAndRetry,
                                                            da_lock_answer::kFail}));
        }
        // Ask must not have run inside the scope, even where it was registered before. This check
        // has to precede the question below, which does reach Ask and adds an entry.
        EXPECT_TRUE(Calls().empty());
        if (c.before != nullptr) {
            EXPECT_EQ(da_ask_lock_question(1, 0, nullptr), da_lock_answer::kIgnore);
        }
    }
}

struct ProgressCall {
    holder* object;
    uint8_t flag;
    uint32_t done;
    uint32_t total;
    bool operator==(const ProgressCall&) const = default;
};

std::vector<ProgressCall>& ProgressCalls() {
    static std::vector<ProgressCall> calls;
    return calls;
}

// Keeps all four arguments, so a test can compare the holder and the flag as well as the two
// counts.
uint8_t RecordProgress(holder* object, uint8_t flag, uint32_t done, uint32_t total) {
    ProgressCalls().push_back({object, flag, done, total});
    return 1;
}

TEST_F(DaScopes, AStepGuardReportsNoneOfOneAndOneOfOne) {
    Platform::ScopedHook<da_progress_callback> hook(da_progress_callback_slot(), &RecordProgress);
    const uint32_t partition = images->PartitionId(1, 1);
    // The guard takes a handle but the callback receives a holder, so the expected pointer is
    // looked up here.
    holder* object = da_find_holder(partition);
    ASSERT_NE(object, nullptr);
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws);
        ProgressCalls().clear();
        try {
            ProgressStepGuard guard(partition, true);
            // Checked while the guard is alive: the 0 of 1 report comes from its constructor, and
            // the 1 of 1 report must not have been sent yet.
            EXPECT_EQ(ProgressCalls(), (std::vector<ProgressCall>{{object, 0, 0, 1}}));
            if (throws) {
                throw std::runtime_error("left early");
            }
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(ProgressCalls(),
                  (std::vector<ProgressCall>{{object, 0, 0, 1}, {object, 0, 1, 1}}));
    }
    ProgressCalls().clear();
    { ProgressStepGuard inactive(partition, false); }
    EXPECT_TRUE(ProgressCalls().empty());
}

TEST_F(DaScopes, ASelectionBracketRestoresTheSavedValues) {
    const Selection before = ReadSelection();
    const uint64_t depth = da_get_value(da::DAV_SAVE_DEPTH);
    recorder.commands.clear();
    {
        DaSelectionBracket bracket(true);
        (void)da_set_value(da::DAC_SAVE, da::DAV_PART_ID);
        (void)da_set_value(da::DAC_SELECT_PARTITION, 0);
        // The test saves the partition id, deselects it and never restores it. The bracket has to
        // unwind that save along with its own mark, so the selection and the depth below must be
        // back.
        EXPECT_EQ(da_get_value(da::DAV_PART_ID), 0u);
        EXPECT_GT(da_get_value(da::DAV_SAVE_DEPTH), depth);
    }
    EXPECT_EQ(ReadSelection(), before);
    EXPECT_EQ(da_get_value(da::DAV_SAVE_DEPTH), depth);
    // The save and the deselection inside the scope went straight to the layer, so just the
    // bracket's own three commands are listed.
    EXPECT_EQ(recorder.commands, (Commands{{da::DAC_SAVE, kFrameMarker},
                                           {da::DAC_RESTORE, kFrameMarker},
                                           {da::DAC_END_EDIT, 0}}));

    recorder.commands.clear();
    { DaSelectionBracket inactive(false); }
    EXPECT_TRUE(recorder.commands.empty());
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace dirizu_zudivezed
