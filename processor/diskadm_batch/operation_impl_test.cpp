// The operation objects over the layer's two sfdisk image disks: Execute's states for every
// answer of the commit, a failure the run leaves behind and a stop; Finish; the description,
// stored or built; Freeze and Reload over the batch; the stop request before and after Prepare;
// the layer's initialisation; UndoTo over journals with several marks; and a stop from a second
// thread during a long wipe.
#include "processor/diskadm_batch/operation_impl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "disk_admin/api/da_commands.h"
#include "disk_admin/api/da_life_cycle.h"
#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/api/da_properties.h"
#include "disk_admin/callbacks/da_callbacks.h"
#include "disk_admin/computer/computer_list.h"
#include "disk_admin/ops/da_journal.h"
#include "disk_admin/testing/command_images.h"
#include "disk_admin/testing/mbr_oracles.h"
#include "disk_admin/types/da_ids.h"
#include "fdisk/ver2/testing/content_stand_in.h"
#include "processor/commit/testing/commit_fakes.h"
#include "processor/diskadm/callbacks.h"
#include "processor/diskadm/operation_descriptions.h"
#include "processor/diskadm/operation_texts.h"
#include "processor/diskadm/testing/image_computer.h"
#include "processor/diskadm_batch/testing/batch_plans.h"
#include "processor/operation/operation_context_impl.h"
#include "tests/support/sandbox.h"

namespace DaProcessor {
namespace {
namespace CORVALEN_UNIT {

using DaProcessorTesting::MakePlan;

using Journal = std::vector<std::pair<uint32_t, uint64_t>>;
namespace Mask = Processor::ProgressMask;

Journal CurrentJournal() {
    return DaTesting::JournalEntries();
}

class OperationTest : public ::testing::Test {
protected:
    void TearDown() override {
        (void)SetPendingRunner(nullptr);
        ShutDownCallbacks();
    }
    Fdisk::Testing::ContentStandIn content_;
};

// An operation whose commit answers as scripted and whose run of the pending operations does
// what the case asks.
class ScriptedOperation : public OperationImpl {
public:
    int32_t RunCommit(Commit* commit) override {
        if (cancelCommit)
            commit->Cancel();
        return commitResult;
    }
    bool CommitPending(Commit* commit) override {
        ++pendingRuns;
        if (errorCode != 0)
            commit->SetLastErrorCode(errorCode);
        return pendingResult;
    }
    void OnFinish() override { ++finished; }

    int32_t commitResult = 0;
    bool cancelCommit = false;
    bool pendingResult = true;
    uint32_t errorCode = 0;
    int pendingRuns = 0;
    int finished = 0;
};

TEST_F(OperationTest, ExecuteStatesForEveryCommitAnswer) {
    struct Case {
        const char* name;
        int32_t commitResult;
        bool pendingResult;
        uint32_t errorCode;
        bool cancelCommit;
        bool cancelOperation;
        int32_t state;
        bool pendingRun;
        bool ended;  // the commit's End cleared the description list
    };
    const Case cases[] = {
        {"prepared and run", 0, true, 0, false, false, 0, true, true},
        {"the run failed", 0, false, 0, false, false, 1, true, true},
        {"an error left behind", 0, true, 0x16, false, false, 1, true, true},
        {"the commit cancelled", 0, true, 0, true, false, 2, false, true},
        // Stopped before the run: nothing runs.
        {"the operation cancelled", 0, true, 0, false, true, 2, false, true},
        {"commit 1", 1, true, 0, false, false, 2, false, false},
        {"commit 2", 2, true, 0, false, false, 1, false, false},
        {"commit 3", 3, true, 0, false, false, 3, false, false},
        {"commit 3, cancelled", 3, true, 0, false, true, 2, false, false},
        {"commit 4", 4, true, 0, false, false, 1, false, false},
        {"commit -1", -1, true, 0, false, false, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DaTesting::CommandImages images(kDaInitReal);
        MakePlan(images);
        auto op = Processor::MakeObject<ScriptedOperation>();
        op->commitResult = c.commitResult;
        op->pendingResult = c.pendingResult;
        op->errorCode = c.errorCode;
        op->cancelCommit = c.cancelCommit;
        ASSERT_TRUE(op->Prepare(nullptr));
        if (c.cancelOperation)
            op->Cancel();
        BuildOperationDescriptions(false);
        ASSERT_NE(GetFirstOperationDescription(), nullptr);
        EXPECT_EQ(op->Execute(), c.state);
        EXPECT_EQ(op->pendingRuns, c.pendingRun ? 1 : 0);
        EXPECT_EQ(GetFirstOperationDescription() == nullptr, c.ended);
        op->Finish();
        EXPECT_EQ(op->finished, 1);
        ClearOperationDescriptions();
    }
}

// What the real run leaves: a last error of the layer, or an error reported to the commit
// through the layer's error slot, makes the state 1 though the commit prepared the run.
TEST_F(OperationTest, ExecuteReadsTheFailuresOfTheRun) {
    struct Case {
        const char* name;
        void (*runner)();
        int32_t state;
    };
    const Case cases[] = {
        {"nothing failed", [] {}, 0},
        {"the layer's last error", [] { (void)da_set_value(da::DAC_SET_LAST_ERROR, 23); }, 1},
        {"an error reported",
         [] {
             (void)da_report_error(nullptr, 0, 87, Common::Error(0x1234, 0x16),
                                   da_error_flag::kOperationEnded);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DaTesting::CommandImages images(kDaInitReal);
        MakePlan(images);
        (void)SetPendingRunner(c.runner);
        auto op = Processor::MakeObject<OperationImpl>();
        ASSERT_TRUE(op->Prepare(nullptr));
        EXPECT_EQ(op->Execute(), c.state);
        op->Finish();
    }
}

TEST_F(OperationTest, FinishDetachesTheCommit) {
    DaTesting::CommandImages images(kDaInitReal);
    auto context = Processor::MakeObject<Processor::OperationContextImpl>();
    auto op = Processor::MakeObject<ScriptedOperation>();
    ASSERT_TRUE(op->Prepare(context.Get()));
    Processor::ObjectRef<Commit> commit = op->GetCommit();
    ASSERT_TRUE(commit);
    auto* runtime = dynamic_cast<Processor::CommitImpl*>(commit.Get());
    ASSERT_NE(runtime, nullptr);
    EXPECT_TRUE(commit->IsRegistered());
    EXPECT_EQ(runtime->HandlerCount(), 1u);
    EXPECT_EQ(GetActiveHandler().Get(), static_cast<CallbackHandler*>(commit.Get()));
    op->Finish();
    EXPECT_EQ(op->finished, 1);
    EXPECT_FALSE(commit->IsRegistered());
    EXPECT_EQ(runtime->HandlerCount(), 0u);
    // The reference stays.
    EXPECT_EQ(op->GetCommit().Get(), commit.Get());
    // A second preparation makes a new commit; the first one hears nothing more.
    ASSERT_TRUE(op->Prepare(context.Get()));
    EXPECT_NE(op->GetCommit().Get(), commit.Get());
    EXPECT_FALSE(commit->IsRegistered());
    op->Finish();
}

// Progress the commit publishes reaches the context's progress commit scaled to the weight.
TEST_F(OperationTest, ProgressReachesTheContextScaledToTheWeight) {
    DaTesting::CommandImages images(kDaInitReal);
    auto target = Processor::MakeObject<Processor::CommitImpl>();
    auto recorder = Processor::MakeObject<Processor::Testing::RecordingHandler>();
    target->AddHandler(recorder.Get());
    // A context that is also a progress commit: the runtime commit's interfaces are answered by
    // the target.
    class Context : public Processor::OperationContextImpl {
    public:
        explicit Context(Processor::CommitImpl* target) : target_(target) {}
        Ref<> QueryInterface(InterfaceId id) override {
            if (id == Processor::ProgressCommit::kInterfaceId)
                return Ref<Processor::ProgressCommit>(target_);
            return OperationContextImpl::QueryInterface(id);
        }

    private:
        Processor::CommitImpl* target_;
    };
    auto context = Processor::MakeObject<Context>(target.Get());
    auto op = Processor::MakeObject<OperationImpl>();
    ASSERT_TRUE(op->Prepare(context.Get()));
    Processor::ProgressState state;
    state.mask = Mask::kTotalMaximum | Mask::kTotalPosition;
    state.totalMaximum = 4000;
    state.totalPosition = 1000;
    op->GetCommit()->SetProgress(state);
    bool seen = false;
    for (const Processor::ProgressState& r : recorder->records) {
        if (r.mask & Mask::kTotalPosition) {
            seen = true;
            EXPECT_EQ(r.totalPosition, 250u);
        }
    }
    EXPECT_TRUE(seen);
    op->Finish();
    target->RemoveHandler(recorder.Get());
}

TEST_F(OperationTest, DescriptionStoredOrBuilt) {
    DaTesting::CommandImages images(kDaInitReal);
    MakePlan(images);
    const Journal planned = CurrentJournal();
    // The builder's texts, one line feed after each.
    (void)da_set_value(da::DAC_MODEL_ONLY, 1);
    BuildOperationDescriptions(false);
    (void)da_set_value(da::DAC_MODEL_ONLY, 0);
    std::u16string built;
    int entries = 0;
    for (const OperationDescription* e = GetFirstOperationDescription(); e != nullptr;
         e = e->next) {
        built += std::u16string(e->text.getBuffer(), static_cast<size_t>(e->text.length()));
        built += u'\n';
        ++entries;
    }
    ASSERT_EQ(entries, 2);
    auto op = Processor::MakeObject<OperationImpl>();
    EXPECT_FALSE(op->HasStoredDescription());
    Processor::String text(u"head", -1);
    const int32_t length = op->GetDescription(text);
    EXPECT_EQ(length, text.length());
    EXPECT_EQ(CurrentJournal(), planned) << "building the text leaves the journal alone";
    EXPECT_EQ(std::u16string(text.getBuffer(), static_cast<size_t>(text.length())),
              u"head\n" + built);
    Processor::String fresh;
    (void)op->GetDescription(fresh);
    EXPECT_EQ(std::u16string(fresh.getBuffer(), static_cast<size_t>(fresh.length())), built);

    // Frozen: the text is stored and given unchanged, with nothing built.
    ASSERT_TRUE(op->Freeze());
    EXPECT_TRUE(op->HasStoredDescription());
    ClearOperationDescriptions();
    Processor::String stored(u"x", -1);
    (void)op->GetDescription(stored);
    EXPECT_EQ(std::u16string(stored.getBuffer(), static_cast<size_t>(stored.length())),
              u"x" + built);
    EXPECT_EQ(GetFirstOperationDescription(), nullptr) << "nothing was built";
}

TEST_F(OperationTest, FreezeAndReloadRoundTrips) {
    DaTesting::CommandImages images(kDaInitReal);
    MakePlan(images);
    const Journal planned = CurrentJournal();
    auto op = Processor::MakeObject<OperationImpl>();
    ASSERT_TRUE(op->Freeze());
    EXPECT_EQ(da_journal_length(), 0u) << "the plan lives on in the batch";
    std::string text;
    ASSERT_TRUE(op->GetText(text));
    EXPECT_NE(text.find("[commands]"), std::string::npos);
    ASSERT_TRUE(op->Reload());
    EXPECT_FALSE(op->HasStoredDescription());
    EXPECT_EQ(CurrentJournal(), planned);
    // Frozen again from the reloaded plan and reloaded after a rescan: the same journal.
    ASSERT_TRUE(op->Freeze());
    da_rescan();
    ASSERT_TRUE(op->Reload());
    EXPECT_EQ(CurrentJournal(), planned);
    // A text the layer refuses: Reload fails.
    op->SetText("[state]\nversion 99\n");
    EXPECT_FALSE(op->Reload());
}

TEST_F(OperationTest, StopRequestCountsOnlyOncePrepared) {
    DaTesting::CommandImages images(kDaInitReal);
    auto op = Processor::MakeObject<OperationImpl>();
    (void)da_set_value(da::DAC_STOP, 1);
    EXPECT_FALSE(op->IsCancelled()) << "not prepared yet";
    // A stop request that stands when the operation is prepared refuses the preparation.
    EXPECT_FALSE(op->Prepare(nullptr));
    (void)da_set_value(da::DAC_SELECT_PARTITION, 0);
    ASSERT_TRUE(op->Prepare(nullptr));
    EXPECT_FALSE(op->IsCancelled());
    da_manager().cancel.store(1);
    EXPECT_TRUE(op->IsCancelled()) << "prepared: the layer's stop request counts";
    (void)da_set_value(da::DAC_SELECT_PARTITION, 0);  // any command clears it
    EXPECT_FALSE(op->IsCancelled());
    op->Cancel();
    EXPECT_TRUE(op->IsCancelled());
    EXPECT_EQ(da_manager().cancel.load(), 1);
    (void)da_set_value(da::DAC_SELECT_PARTITION, 0);
    EXPECT_TRUE(op->IsCancelled()) << "the operation's own stop stays";
    // A new preparation clears it; the stop request that Cancel raised still counts until a
    // command clears it.
    (void)da_set_value(da::DAC_SELECT_PARTITION, 0);
    ASSERT_TRUE(op->Prepare(nullptr));
    EXPECT_FALSE(op->IsCancelled());
    op->Finish();
}

TEST_F(OperationTest, InitializeMakesTheLocalComputerOfALayerStartedWithout) {
    // Started without a local computer: the operation selects it, made first when missing.
    {
        DaProcessorTesting::ImageComputer computer({}, kDaInitReal | kDaInitNoLocal);
        ASSERT_EQ(da_local_computer(), nullptr);
        auto op = Processor::MakeObject<OperationImpl>();
        EXPECT_TRUE(op->Initialize());
        EXPECT_NE(da_local_computer(), nullptr);
        EXPECT_NE(da_get_value(da::DAV_COMPUTER_ID), 0u);
        EXPECT_TRUE(op->Initialize()) << "found at once the second time";
    }
    // Not started: the operation starts the layer with its flag word.
    TestSupport::Sandbox box;
    TestSupport::ScopedRoot root(box.path());
    ASSERT_FALSE(da_is_initialized());
    auto op = Processor::MakeObject<OperationImpl>();
    EXPECT_TRUE(op->Initialize());
    EXPECT_TRUE(da_is_initialized());
    EXPECT_EQ(da_init_flags(), static_cast<uint32_t>(OperationImpl::kInitFlags));
    EXPECT_EQ(da_manager().model_only, 0) << "operations reach the disks";
    da_shutdown();
}

// Journals of marked operations: UndoTo leaves the journal as it was before the marked
// operation was recorded.
TEST_F(OperationTest, UndoToTheMarkedOperation) {
    struct Case {
        const char* name;
        std::vector<uint64_t> marks;  // one per operation, in order
        uint64_t marker;
        size_t kept;  // operations left
    };
    const Case cases[] = {
        {"the last of three", {1, 2, 3}, 3, 2},
        {"the middle of three", {1, 2, 3}, 2, 1},
        {"the first of three", {1, 2, 3}, 1, 0},
        {"behind two equal marks", {5, 7, 7}, 5, 0},
        {"the nearer of two equal marks", {5, 7, 7}, 7, 2},
        {"two equal marks in front", {4, 4, 6}, 6, 2},
        {"a marker of value 0", {0, 2, 3}, 0, 0},
        {"a marker not in the journal", {1, 2, 3}, 9, 3},
        {"0 not in the journal", {1, 2, 3}, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DaTesting::CommandImages images(kDaInitReal);
        // Three operations of one type change each on different partitions.
        const uint32_t numbers[] = {1, 2, 6};
        const uint32_t partitions[] = {images.PartitionId(1, numbers[0]),
                                       images.PartitionId(1, numbers[1]),
                                       images.PartitionId(1, numbers[2])};
        const uint64_t types[] = {0x83, 0x83, 0x83};  // none of them Linux before
        std::vector<Journal> before;
        for (size_t i = 0; i < c.marks.size(); ++i) {
            before.push_back(CurrentJournal());
            (void)da_set_value(da::DAC_NOP, c.marks[i]);
            (void)da_set_value(da::DAC_SELECT_PARTITION, partitions[i]);
            (void)da_set_value(da::DAC_SET_PARTITION_TYPE, types[i]);
            ASSERT_EQ(da_get_value(da::DAV_LAST_ERROR), 0u);
        }
        before.push_back(CurrentJournal());
        auto op = Processor::MakeObject<OperationImpl>();
        op->UndoTo(c.marker);
        EXPECT_EQ(CurrentJournal(), before[c.kept]);
        EXPECT_EQ(da_journal_undo_position(), nullptr) << "nothing left to redo";
        EXPECT_EQ(da_get_value(da::DAV_MODEL_ONLY), 0u) << "recording as before";
        // The disks' model follows: the undone type changes are gone.
        const std::vector<DaTesting::OracleEntry> tree = DaTesting::TreeEntries(*images.Disk(1));
        for (size_t i = 0; i < c.marks.size(); ++i) {
            bool changed = false;
            for (const DaTesting::OracleEntry& e : tree)
                changed = changed || (e.number == numbers[i] && e.type == types[i]);
            EXPECT_EQ(changed, i < c.kept) << i;
        }
    }
}

// A stop from the progress dialog's thread while the layer wipes a partition many times over:
// the wipe ends early and Execute reports the stop.
TEST_F(OperationTest, CancelFromAnotherThreadDuringALongWipe) {
    DaProcessorTesting::ImageDisk disk;
    disk.script = "label: dos\nstart=2048, size=98304, type=83\n";
    disk.bytes = 64ull << 20;
    DaProcessorTesting::ImageComputer computer({disk});
    constexpr uint32_t kPasses = 40;
    (void)da_set_value(da::DAC_SELECT_PARTITION, computer.PartitionId(1, 1));
    (void)da_set_value(da::DAC_WIPE, kPasses);
    ASSERT_EQ(da_get_value(da::DAV_LAST_ERROR), 0u);

    auto op = Processor::MakeObject<OperationImpl>();
    ASSERT_TRUE(op->Prepare(nullptr));
    auto recorder = Processor::MakeObject<Processor::Testing::RecordingHandler>();
    std::mutex mutex;
    std::condition_variable wake;
    bool stepping = false;
    std::atomic<uint32_t> lastStep{0};
    std::atomic<uint32_t> steps{0};
    recorder->onProgress = [&](const Processor::ProgressState& r) {
        if ((r.mask & Mask::kMaximum) == 0 || r.maximum == 0)
            return;
        steps.store(r.maximum);
        lastStep.store(r.position);
        std::lock_guard<std::mutex> lock(mutex);
        stepping = true;
        wake.notify_all();
    };
    op->GetCommit()->AddHandler(recorder.Get());
    std::thread dialog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [&] { return stepping; });
        lock.unlock();
        op->Cancel();
    });
    const int32_t state = op->Execute();
    {
        // Should the run end without a step, the dialog thread is let go.
        std::lock_guard<std::mutex> lock(mutex);
        stepping = true;
        wake.notify_all();
    }
    dialog.join();
    EXPECT_EQ(state, 2);
    EXPECT_TRUE(op->IsCancelled());
    ASSERT_GT(steps.load(), 0u);
    EXPECT_LT(lastStep.load(), steps.load()) << "the wipe ended early";
    op->GetCommit()->RemoveHandler(recorder.Get());
    op->Finish();
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace DaProcessor
