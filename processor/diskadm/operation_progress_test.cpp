/*
 * Checks the rescaling of progress records and the answers to the volume-lock question. The
 * progress tests feed hand-made records through an OperationProgress into a recording target and
 * compare what arrives there. The callback tests register an OperationCallback, ask the question
 * through the layer's entry point and count how often the delegate is reached.
 */
#include "processor/diskadm/operation_progress.h"

#include <gtest/gtest.h>

#include <vector>

#include "disk_admin/callbacks/da_callbacks.h"
#include "processor/commit/testing/commit_fakes.h"

namespace DaProcessor {
namespace {
namespace CORVALEN_UNIT {

using Processor::ProgressState;
namespace Mask = Processor::ProgressMask;

// Records every progress record it is told.
using RecordingTarget = Processor::Testing::RecordingHandler;

// Fills the numbers whatever the mask says, so a case can announce a part and leave its value at
// 0; only the mask tells the receiver what the record carries.
ProgressState Record(uint32_t mask, uint32_t total = 0, uint32_t position = 0, uint32_t steps = 0,
                     uint32_t step = 0) {
    ProgressState s;
    s.mask = mask;
    s.totalMaximum = total;
    s.totalPosition = position;
    s.maximum = steps;
    s.position = step;
    return s;
}

// One table row: the records go through the same progress object in order, so a later one meets
// the state the earlier ones left.
struct RescaleCase {
    const char* name;
    std::vector<ProgressState> in;
    uint32_t weight;
    // What the last forwarded record carries; no record at all when forwarded is false.
    bool forwarded;
    // The exact mask is compared, so a part that passes on by mistake fails the case even when its
    // value is 0.
    uint32_t mask;
    uint32_t position;
    uint32_t step;
};

// The expected positions are truncated, not rounded: 2 * 1000 / 3 gives 666. In the case near the
// top the product needs more than 32 bits, and the quotient just below 1000 comes out as 999.
TEST(OperationProgressTest, RescalesAndFilters) {
    const std::vector<RescaleCase> cases = {
        {"quarter",
         {Record(Mask::kTotalMaximum | Mask::kTotalPosition, 4000, 1000)},
         1000,
         true,
         Mask::kTotalPosition,
         250,
         0},
        {"total then position",
         {Record(Mask::kTotalMaximum, 3, 0), Record(Mask::kTotalPosition, 0, 2)},
         1000,
         true,
         Mask::kTotalPosition,
         666,
         0},
        {"no overflow near the top",
         {Record(Mask::kTotalMaximum | Mask::kTotalPosition, 0xffffffffu, 0xfffffffeu)},
         1000,
         true,
         Mask::kTotalPosition,
         999,
         0},
        {"position before any total", {Record(Mask::kTotalPosition, 0, 10)}, 1000, false, 0, 0, 0},
        {"total alone", {Record(Mask::kTotalMaximum, 100)}, 1000, false, 0, 0, 0},
        {"step before a step count", {Record(Mask::kPosition, 0, 0, 0, 5)}, 1000, false, 0, 0, 0},
        {"step 0 before a step count",
         {Record(Mask::kPosition, 0, 0, 0, 0)},
         1000,
         true,
         Mask::kPosition,
         0,
         0},
        {"step after a step count",
         {Record(Mask::kMaximum, 0, 0, 8), Record(Mask::kPosition, 0, 0, 0, 5)},
         1000,
         true,
         Mask::kPosition,
         0,
         5},
    };
    for (const RescaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto target = Processor::MakeObject<RecordingTarget>();
        // A new pair for each row, because a total or step count kept from the row before would
        // open the gates that the "before" cases expect to be shut.
        auto progress = Processor::MakeObject<OperationProgress>(target.Get(), c.weight);
        for (const ProgressState& in : c.in) {
            progress->OnProgress(in);
        }
        if (!c.forwarded) {
            // The rows that forward nothing hold a single record each, so the expected number is 0
            // for them.
            size_t stepCounts = c.in.size() > 1 ? 1 : 0;  // a step count record passes on
            EXPECT_EQ(target->records.size(), stepCounts);
            continue;
        }
        ASSERT_FALSE(target->records.empty());
        const ProgressState& out = target->records.back();
        EXPECT_EQ(out.mask, c.mask);
        EXPECT_EQ(out.totalPosition, c.position);
        EXPECT_EQ(out.position, c.step);
    }
}

TEST(OperationProgressTest, TextsAndPhasePassTotalAndOthersDoNot) {
    auto target = Processor::MakeObject<RecordingTarget>();
    auto progress = Processor::MakeObject<OperationProgress>(target.Get(), 1000);
    // The total, state and enabled bits are set here only to be missing from the expected mask:
    // OnProgress keeps the total to itself and copies neither of the other two.
    ProgressState in = Record(Mask::kTotalMaximum | Mask::kState | Mask::kEnabled);
    in.SetCaption(Processor::String(u"Copying"));
    // Only the text and mode bits are added by hand; the caption bit expected below has to come
    // from SetCaption.
    in.mask |= Mask::kText | Mask::kMode;
    in.text = Processor::String(u"sector 5");
    in.mode = 2;
    progress->OnProgress(in);
    ASSERT_EQ(target->records.size(), 1u);
    const ProgressState& out = target->records[0];
    EXPECT_EQ(out.mask, Mask::kCaption | Mask::kText | Mask::kMode);
    EXPECT_EQ(out.caption, Processor::String(u"Copying"));
    EXPECT_EQ(out.text, Processor::String(u"sector 5"));
    EXPECT_EQ(out.mode, 2u);
}

TEST(OperationProgressTest, AVanishedTargetMakesProgressANoOp) {
    auto target = Processor::MakeObject<RecordingTarget>();
    auto progress = Processor::MakeObject<OperationProgress>(target.Get(), 1000);
    target = nullptr;
    // Nothing is left to compare, so the test passes when the call returns without touching the
    // released target.
    progress->OnProgress(Record(Mask::kTotalMaximum | Mask::kTotalPosition, 10, 5));
}

// The operation's answer to IgnoreLockedVolumes is set by the test.
class FixedOperation : public Operation {
public:
    // Public and changeable, because the callback asks the operation anew for each question; the
    // test flips it between two questions on the same callback.
    bool ignore = true;
    bool IgnoreLockedVolumes() override { return ignore; }
    bool Prepare(Processor::OperationContext*) override { return true; }
    int32_t Execute() override { return 0; }
    void Finish() override {}
    void Cancel() override {}
    bool Freeze() override { return true; }
    bool Reload() override { return true; }
};

class AskingDelegate : public CallbackDelegator {
public:
    // Tells an answer given by the callback itself from one that was handed on.
    int asked = 0;
    uint32_t AskVolumeLock(uint32_t, uint32_t, const char16_t*) override {
        ++asked;
        return 5;
    }
};

// Runs three questions through one registered callback: the operation ignores locks, it does not,
// and it is gone. The count of the delegate must stay at 0 for the first and rise by one for each
// of the others.
TEST(OperationCallbackTest, AnswersTheLockQuestionUnaskedWhileTheOperationIgnoresLocks) {
    auto operation = Processor::MakeObject<FixedOperation>();
    auto callback = Processor::MakeObject<OperationCallback>(operation.Get());
    auto delegate = Processor::MakeObject<AskingDelegate>();
    callback->SetDelegate(delegate.Get());
    callback->Register();
    // The callback's own answer 4 is kIgnoreAll here, while the delegate's 5 below is kRetry, so
    // the value alone shows who answered.
    EXPECT_EQ(da_ask_lock_question(1, 0, u"x"), da_lock_answer::kIgnoreAll);
    EXPECT_EQ(delegate->asked, 0);

    operation->ignore = false;
    EXPECT_EQ(da_ask_lock_question(1, 0, u"x"), da_lock_answer::kRetry);
    EXPECT_EQ(delegate->asked, 1);

    operation = nullptr;  // gone: the delegate is asked
    EXPECT_EQ(da_ask_lock_question(1, 0, u"x"), da_lock_answer::kRetry);
    EXPECT_EQ(delegate->asked, 2);
    callback->Unregister();
    ShutDownCallbacks();
}

// Covers both ways to a null answer, an empty reference and an object that lacks the interface,
// then the case where the interface is there.
TEST(OperationCallbackTest, QueriesAnswerNullForNullAndForObjectsWithoutTheInterface) {
    auto target = Processor::MakeObject<RecordingTarget>();
    EXPECT_FALSE(QueryProgressCommit(Processor::Ref<>()));
    EXPECT_FALSE(QueryProgressCommit(Processor::Ref<Processor::ProgressHandler>(target.Get())));
    EXPECT_FALSE(QueryCallbackHandler(Processor::Ref<Processor::ProgressHandler>(target.Get())));
    // A callback can be built without an operation; the query concerns the object's interfaces
    // alone.
    auto callback = Processor::MakeObject<OperationCallback>(nullptr);
    Processor::Ref<CallbackHandler> handler =
        QueryCallbackHandler(Processor::Ref<Callback>(callback.Get()));
    EXPECT_EQ(handler.Get(), static_cast<CallbackHandler*>(callback.Get()));
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace DaProcessor
