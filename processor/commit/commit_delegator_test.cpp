/*
 * Checks that a delegator keeps no commit state of its own: what is set through it is looked up on
 * the target commit, and what the target holds is read back through it. The target is a real
 * CommitImpl with a reboot interface added, so queries can be told apart by who answers them.
 * Further tests cover a null delegate, the OnCancel exception and the target's lifetime.
 */
#include "processor/commit/commit_delegator.h"

#include <gtest/gtest.h>

#include "processor/commit/commit_impl.h"
#include "processor/commit/reboot_handler.h"
#include "processor/commit/testing/commit_fakes.h"

namespace Processor {
namespace {
namespace CORVALEN_UNIT {

using Testing::AnsweringMessenger;
using Testing::RecordingHandler;

class Delegator : public CommitDelegator {
public:
    explicit Delegator(Commit* delegate) : CommitDelegator(delegate) {}
};

// A commit that also asks for reboots, and counts its cancellations as a handler.
class RebootingCommit : public CommitImpl, public RebootHandler {
public:
    // Joins the two bases: an id that CommitImpl leaves unanswered goes on to RebootHandler.
    Ref<> QueryInterface(InterfaceId id) override {
        if (Ref<> answer = CommitImpl::QueryInterface(id)) {
            return answer;
        }
        return RebootHandler::QueryInterface(id);
    }
    void RequestReboot() override { ++reboots; }
    // Counts direct calls on this commit; CommitImpl::Cancel tells the registered handlers and
    // does not call the commit's own OnCancel.
    void OnCancel() override { ++cancelsTold; }
    int reboots = 0;
    int cancelsTold = 0;
};

TEST(CommitDelegatorTest, WithoutDelegateEverythingAnswersNothing) {
    auto delegator = MakeObject<Delegator>(nullptr);
    ProgressState state;
    state.mask = ProgressMask::kPosition;
    EXPECT_FALSE(delegator->GetProgress(state));
    EXPECT_EQ(delegator->GetRevision(), 0);
    EXPECT_EQ(delegator->ShowMessage(Messenger::Message()), 0);
    EXPECT_FALSE(delegator->GetMessenger());
    EXPECT_FALSE(delegator->IsCancelled());
    EXPECT_FALSE(delegator->Begin());
    delegator->SetProgress(state);
    delegator->OnProgress(state);
    delegator->SetMessenger(Ref<Messenger>());
    delegator->End();
    delegator->Cancel();
    delegator->AddHandler(nullptr);
    delegator->RemoveHandler(nullptr);
    // The messenger id stops at the null messenger of a delegator without a delegate; the fallback
    // that answers kCommit below is not tried for it.
    EXPECT_FALSE(delegator->QueryInterface(InterfaceIds::kMessenger));
    // It still answers as a commit itself.
    EXPECT_EQ(delegator->QueryInterface(InterfaceIds::kCommit).Get(),
              static_cast<void*>(static_cast<Commit*>(delegator.Get())));
}

TEST(CommitDelegatorTest, ForwardsToTheDelegate) {
    auto target = MakeObject<RebootingCommit>();
    auto delegator = MakeObject<Delegator>(target.Get());
    auto handler = MakeObject<RecordingHandler>();
    // The handler lands in the target's set, so the record set through the delegator below reaches
    // it by the target's broadcast.
    delegator->AddHandler(handler.Get());
    EXPECT_TRUE(delegator->Begin());

    ProgressState state;
    state.mask = ProgressMask::kPosition;
    state.position = 12;
    delegator->SetProgress(state);
    EXPECT_EQ(handler->progressCalls.load(), 1);
    EXPECT_EQ(delegator->GetRevision(), 1);
    ProgressState read;
    read.mask = ProgressMask::kPosition;
    ASSERT_TRUE(delegator->GetProgress(read));
    EXPECT_EQ(read.position, 12u);

    auto messenger = MakeObject<AnsweringMessenger>(0x80);
    delegator->SetMessenger(Ref<Messenger>(messenger.Get()));
    EXPECT_EQ(target->GetMessenger().Get(), messenger.Get());
    // The answer 0x80 travels from the messenger through the target and out of the delegator; 0
    // would mean that no messenger was asked.
    EXPECT_EQ(delegator->ShowMessage(Messenger::Message()), 0x80);
    EXPECT_EQ(delegator->QueryInterface(InterfaceIds::kMessenger).Get(),
              static_cast<void*>(static_cast<Messenger*>(messenger.Get())));

    delegator->Cancel();
    EXPECT_TRUE(delegator->IsCancelled());
    EXPECT_EQ(handler->cancelCalls.load(), 1);
    delegator->RemoveHandler(handler.Get());
    EXPECT_EQ(target->HandlerCount(), 0u);
}

TEST(CommitDelegatorTest, OnCancelIsNotForwarded) {
    auto target = MakeObject<RebootingCommit>();
    auto delegator = MakeObject<Delegator>(target.Get());
    // Ends in the empty default of ProgressHandler; Cancel is the call that reaches the target.
    delegator->OnCancel();
    EXPECT_EQ(target->cancelsTold, 0);
}

TEST(CommitDelegatorTest, InterfacesOnlyTheDelegateHasAreTheDelegatesAnswer) {
    auto target = MakeObject<RebootingCommit>();
    auto delegator = MakeObject<Delegator>(target.Get());
    // The delegator is no RebootHandler, so the answer has to come from the target, whose counter
    // confirms it below.
    auto reboot = Ref<RebootHandler>::From(delegator->QueryInterface(InterfaceIds::kRebootHandler));
    ASSERT_TRUE(reboot);
    reboot->RequestReboot();
    EXPECT_EQ(target->reboots, 1);
    EXPECT_FALSE(delegator->QueryInterface(InterfaceIds::kSerializer));
}

TEST(CommitDelegatorTest, KeepsItsDelegateAlive) {
    // No local reference is taken: the target lives by the delegator's counts alone, and the
    // pointer is good only as long as they last.
    auto* target = new RebootingCommit();
    auto delegator = MakeObject<Delegator>(target);
    EXPECT_EQ(target->GetCount(), 2);  // one count per member reference
    delegator->SetProgress(ProgressState());
    EXPECT_EQ(delegator->GetRevision(), 1);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Processor
