/*
 * Drives a commit object by calling its callback methods directly, with no disk image behind it,
 * and checks the progress records, state numbers, answers and texts that come out. A list of
 * weighted operation descriptions supplies the scale: each started operation moves a cursor
 * through it, and step progress is placed inside the share of the entry under the cursor. The
 * cancel flag, the error code, the description list and the registered handler live outside the
 * commit and outlast a test, so they have to be put back between tests. A recording handler stands
 * in for the user interface, and an answering messenger stands in for the user.
 */
#include "processor/diskadm/da_commit.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <vector>

#include "disk_admin/api/da_operation_manager.h"
#include "disk_admin/callbacks/da_callbacks.h"
#include "processor/commit/testing/commit_fakes.h"
#include "processor/diskadm/operation_descriptions.h"

namespace DaProcessor {
namespace {
namespace CORVALEN_UNIT {

using Processor::ProgressState;
namespace Mask = Processor::ProgressMask;

// Records every progress record it is told.
using RecordingTarget = Processor::Testing::RecordingHandler;

// A description list of entries with the given weights, cursor before the first.
void Describe(const std::vector<uint32_t>& weights) {
    // The entries are allocated here and not deleted here: the list receives the pointers, and the
    // fixture's TearDown empties it through ClearOperationDescriptions.
    std::vector<OperationDescription*> entries;
    uint32_t total = 0;
    for (uint32_t w : weights) {
        auto* entry = new OperationDescription;
        entry->weight = w;
        entry->kind = 30;
        entry->text = Processor::String(u"entry");
        entries.push_back(entry);
        total += w;
    }
    // The total is the sum of the weights, so it is also the highest overall position: {1000, 200}
    // gives two entries and a total of 1200.
    ReplaceOperationDescriptions(std::move(entries), static_cast<uint32_t>(weights.size()), total,
                                 1);
}

// Gives each test a new commit with a recording handler attached, but not registered with the
// layer. The tests make the layer's calls themselves, and those about registration start from a
// state where no handler is active.
class DaCommitTest : public ::testing::Test {
protected:
    void SetUp() override {
        ShutDownCallbacks();
        da_manager().cancel.store(0);
        commit = CreateCommit();
        target = Processor::MakeObject<RecordingTarget>();
        commit->AddHandler(target.Get());
    }
    // The cancel flag is cleared here as well as in SetUp because it is shared: one test ends with
    // it set to 1. Unregister is called whether or not the test registered the commit.
    void TearDown() override {
        commit->RemoveHandler(target.Get());
        commit->Unregister();
        ClearOperationDescriptions();
        da_manager().cancel.store(0);
        ShutDownCallbacks();
    }
    Processor::ObjectRef<CommitImpl> commit;
    Processor::ObjectRef<RecordingTarget> target;
};

// The position is the entry's base plus its weight times done/total, so 5 of 10 in the second
// entry gives 1000 + 200 * 5 / 10 = 1100. A total of zero must not be divided by. The largest
// 32-bit counts must still give the full 200, although 200 times 0xffffffff does not fit in 32
// bits.
TEST_F(DaCommitTest, StepProgressScalesIntoTheCurrentEntry) {
    struct Case {
        uint32_t done;
        uint32_t total;
        uint32_t position;
    };
    // Weights 1000 then 200: while the second runs the base is 1000.
    const Case cases[] = {{5, 10, 1100},
                          {10, 10, 1200},
                          {0, 10, 1000},
                          {3, 0, 1000},  // no step count: the operation's start
                          {0xffffffffu, 0xffffffffu, 1200}};
    Describe({1000, 200});
    // The cursor begins before the first entry, so the first start selects the entry with base 0
    // and the second start the one with base 1000.
    commit->OnOperationStarted(30);
    commit->OnOperationStarted(30);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.done << "/" << c.total);
        // Exactly one record is expected per case. This works because neighbouring cases differ in
        // position or step counts, and an unchanged state would not be published.
        target->records.clear();
        commit->OnStepProgress(c.done, c.total);
        ASSERT_EQ(target->records.size(), 1u);
        const ProgressState& r = target->records[0];
        EXPECT_EQ(r.totalPosition, c.position);
        // The step counts are passed on unscaled; only the overall position is converted to
        // weights.
        EXPECT_EQ(r.maximum, c.total);
        EXPECT_EQ(r.position, c.done);
    }
}

// With weights 300 and 700 the two starts publish positions 0 and 300. Kind 326 then jumps to the
// full 1000 in mode 2 without needing an entry of its own.
TEST_F(DaCommitTest, OperationStartsMoveTheCursorAndTheFinalSynchronisationDoesNot) {
    Describe({300, 700});
    commit->OnOperationStarted(30);
    commit->OnOperationStarted(30);
    commit->OnOperationStarted(326);
    commit->OnOperationStarted(326);
    // The second synchronisation record changes nothing, so the commit's store publishes it
    // no further.
    ASSERT_EQ(target->records.size(), 3u);
    EXPECT_EQ(target->records[0].totalPosition, 0u);
    EXPECT_EQ(target->records[1].totalPosition, 300u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(target->records[i].totalMaximum, 1000u);
        EXPECT_EQ(target->records[i].mode, 1u);
        EXPECT_EQ(target->records[i].caption, Processor::String(u"entry"));
    }
    EXPECT_EQ(target->records[2].totalPosition, 1000u);
    EXPECT_EQ(target->records[2].mode, 2u);
    EXPECT_EQ(target->records[2].maximum, 1u);
    // The base is still that of the second entry, which shows that neither synchronisation call
    // advanced the cursor past the end of the list.
    EXPECT_EQ(GetOperationProgressScale().base, 300u);
}

// Retry (0x200), ignore (0x400) and ignore all (0x800) have their own answers. Another button,
// such as 0x20000, or none at all falls back to 1, which lets the operation fail.
TEST_F(DaCommitTest, DiskErrorButtonsMapToAnswers) {
    struct Case {
        int32_t button;
        uint32_t answer;
    };
    const Case cases[] = {{0x400, 2}, {0x800, 3}, {0x200, 5}, {0x20000, 1}, {0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        auto messenger = Processor::MakeObject<Processor::Testing::AnsweringMessenger>(c.button);
        commit->SetMessenger(Processor::Ref<Processor::Messenger>(messenger.Get()));
        EXPECT_EQ(commit->AskDiskError(77, 2, 5, 0), c.answer);
        EXPECT_EQ(messenger->shown, 1);
    }
    commit->SetMessenger(Processor::Ref<Processor::Messenger>());
    EXPECT_EQ(commit->AskDiskError(77, 2, 5, 0), 1u);  // no messenger: fail
}

TEST_F(DaCommitTest, DiskErrorShowsTheWholeUnsignedSector) {
    auto messenger = Processor::MakeObject<Processor::Testing::AnsweringMessenger>(0x200);
    commit->SetMessenger(Processor::Ref<Processor::Messenger>(messenger.Get()));
    EXPECT_EQ(commit->AskDiskError(77, 2, 0x1'0000'0005ull, 0), 5u);
    std::string text;
    messenger->lastText.toUTF8String(text);
    // The sector is 2^32 + 5 = 4294967301. Cut to 32 bits it would be shown as 5, pointing the
    // user at the wrong place.
    EXPECT_NE(text.find("4294967301"), std::string::npos) << text;
    EXPECT_EQ(text.find('-'), std::string::npos) << text;

    EXPECT_EQ(commit->AskDiskError(77, 4, 5, 0), 5u);  // unknown operation: still asked
    // Operation 4 has no text, so the second question replaces the first one's text with an empty
    // one, while the button still decides the answer.
    EXPECT_TRUE(messenger->lastText.isEmpty());
}

// A commit counts as cancelled through either of two sources: its own mark, set by Cancel, or the
// layer's shared flag. Cancelling gives state 4 and must not overwrite an error code that the
// layer already holds.
TEST_F(DaCommitTest, CancelFromTheUserInterfaceLeavesTheLayersErrorAlone) {
    da_manager().error_code = 0x1234;
    EXPECT_FALSE(commit->IsCancelled());
    EXPECT_EQ(commit->GetState(), 5);
    commit->Cancel();
    EXPECT_TRUE(commit->IsCancelled());
    EXPECT_EQ(commit->GetState(), 4);
    EXPECT_EQ(da_manager().error_code, 0x1234u);
    // TearDown does not reset the error code, so it is put back here.
    da_manager().error_code = 0;

    // A stop request set by another path counts as long as it is set.
    da_manager().cancel.store(0);
    EXPECT_TRUE(commit->IsCancelled());  // the commit's own mark stays until Prepare
    EXPECT_TRUE(commit->Prepare());
    EXPECT_FALSE(commit->IsCancelled());
    // Only the shared flag is set now, as Prepare has just removed the commit's own mark.
    da_manager().cancel.store(1);
    EXPECT_TRUE(commit->IsCancelled());
}

TEST_F(DaCommitTest, AReportedErrorMakesStateSixAndPrepareClearsIt) {
    commit->OnOperationError(nullptr, 0, 30, Common::Error(1, 0x70003), false);
    EXPECT_EQ(commit->GetLastErrorCode(), 0x70003u);
    EXPECT_EQ(commit->GetState(), 6);
    EXPECT_TRUE(commit->Prepare());
    EXPECT_EQ(commit->GetLastErrorCode(), 0u);
    // An empty error that is only reported leaves the state at 5. Prepare had to run first, or the
    // earlier code would still give state 6.
    commit->OnOperationError(nullptr, 0, 26, Common::Error(), true);
    EXPECT_EQ(commit->GetState(), 5);
}

TEST_F(DaCommitTest, CommitRegistersItselfOnlyWhenNoHandlerIsThere) {
    EXPECT_EQ(commit->CommitOperations(false), 0);
    EXPECT_TRUE(commit->IsRegistered());
    EXPECT_EQ(GetActiveHandler().Get(), static_cast<CallbackHandler*>(commit.Get()));
    commit->End();
    EXPECT_FALSE(commit->IsRegistered());

    // With another handler already active, the second commit still succeeds but does not take its
    // place. Its End must then leave that registration alone, since it did not make it.
    auto other = CreateCommit();
    other->Register();
    auto second = CreateCommit();
    EXPECT_EQ(second->CommitOperations(false), 0);
    EXPECT_FALSE(second->IsRegistered());
    second->End();
    EXPECT_TRUE(other->IsRegistered());
    other->Unregister();
}

// A commit whose delegate is a commit hands the whole commit on.
TEST_F(DaCommitTest, CommitIsDelegatedToADelegateCommit) {
    auto inner = CreateCommit();
    commit->SetDelegate(inner.Get());
    EXPECT_EQ(commit->CommitOperations(false), 0);
    EXPECT_FALSE(commit->IsRegistered());
    EXPECT_TRUE(inner->IsRegistered());
    inner->End();
    // The link is cut before the local reference to the inner commit goes, so the fixture's commit
    // does not enter TearDown with a delegate.
    commit->SetDelegate(nullptr);
}

// The result tells whether the code is a known one, not whether texts were set: code 0 gives true
// with an empty title, while unknown codes give false and still fill in a general title.
TEST_F(DaCommitTest, StartupErrorTexts) {
    Processor::String title;
    Processor::String text;
    EXPECT_TRUE(commit->GetStartupErrorTexts(title, text, 0));
    EXPECT_TRUE(title.isEmpty());
    EXPECT_TRUE(commit->GetStartupErrorTexts(title, text, 4));
    EXPECT_EQ(title, Processor::String(u"Not enough privileges"));
    for (int32_t code : {5, 9, -1}) {
        EXPECT_FALSE(commit->GetStartupErrorTexts(title, text, code));
        EXPECT_EQ(title, Processor::String(u"Disk access error"));
    }
}

TEST_F(DaCommitTest, AnalysisAndVolumeProgressReportStepsAndStopWhenCancelled) {
    struct Case {
        // The mask lists bits that must be present; a record may carry more. A step of 0 marks the
        // finishing call, whose position goes back to 0 and whose text is not checked for a quoted
        // name.
        const char* name;
        std::function<void(CommitImpl&)> event;
        uint32_t mask;
        uint32_t step;
    };
    const std::vector<Case> cases = {
        {"analysis going", [](CommitImpl& c) { c.OnAnalysisProgress(nullptr, 0, 3, 8); },
         Mask::kMode | Mask::kMaximum | Mask::kPosition | Mask::kText, 3},
        {"analysis done", [](CommitImpl& c) { c.OnAnalysisProgress(nullptr, 0, 8, 8); },
         Mask::kMode | Mask::kPosition | Mask::kText, 0},
        {"locking going", [](CommitImpl& c) { c.OnVolumeProgress(0, 1, 2, 0); },
         Mask::kMaximum | Mask::kPosition | Mask::kText | Mask::kMode, 1},
        {"locking done", [](CommitImpl& c) { c.OnVolumeProgress(0, 2, 2, 0); },
         Mask::kPosition | Mask::kText, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh commit each time: its store publishes only what changes.
        auto handler = Processor::MakeObject<RecordingTarget>();
        auto fresh = CreateCommit();
        fresh->AddHandler(handler.Get());
        c.event(*fresh);
        ASSERT_EQ(handler->records.size(), 1u);
        EXPECT_EQ(handler->records[0].mask & c.mask, c.mask);
        EXPECT_EQ(handler->records[0].position, c.step);
        if (c.step != 0) {
            // The partition's name (its label inside) is quoted in the marked-up text.
            const Processor::String& text = handler->records[0].text;
            EXPECT_EQ(std::count(text.getBuffer(), text.getBuffer() + text.length(), u'\uF800'), 2);
        }
        fresh->Cancel();
        c.event(*fresh);
        EXPECT_EQ(handler->records.size(), 1u);  // ignored while cancelled
        fresh->RemoveHandler(handler.Get());
        // IsCancelled also looks at this shared flag, so if it stayed set the next round's fresh
        // commit would ignore its first event.
        da_manager().cancel.store(0);
    }
}

// Without a target the delegator answers with fixed values: 2 for a commit, false, or code 0. The
// calls that return nothing simply have no effect.
TEST_F(DaCommitTest, CommitDelegatorForwardsToItsTargetOrAnswersNothing) {
    auto none = Processor::MakeObject<CommitDelegator>(nullptr);
    EXPECT_EQ(none->CommitOperations(false), 2);
    EXPECT_FALSE(none->IsCancelled());
    EXPECT_EQ(none->GetLastErrorCode(), 0u);
    Processor::String title;
    Processor::String text;
    EXPECT_FALSE(none->GetStartupErrorTexts(title, text, 1));
    none->SetLastErrorCode(9);
    none->End();
    none->Cancel();

    auto forwarding = Processor::MakeObject<CommitDelegator>(commit.Get());
    // The code is set through the delegator and read from the real commit, then read back the
    // other way, so both must be using the same stored value.
    forwarding->SetLastErrorCode(0x70004);
    EXPECT_EQ(commit->GetLastErrorCode(), 0x70004u);
    EXPECT_EQ(forwarding->GetLastErrorCode(), 0x70004u);
    EXPECT_TRUE(forwarding->GetStartupErrorTexts(title, text, 1));
    forwarding->Cancel();
    EXPECT_TRUE(commit->IsCancelled());
    EXPECT_TRUE(forwarding->IsCancelled());
    // The Commit interface must also be reachable when the delegator is held only as a callback
    // handler.
    EXPECT_TRUE(Processor::Ref<CallbackHandler>(forwarding.Get()).Query<DaProcessor::Commit>());
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace DaProcessor
