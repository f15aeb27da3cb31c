// Processor::ProgressCommitDelegator and Processor::CommitDelegator forward their interface to a
// delegate given at construction, held through collector-tracked member references (so a
// delegate that refers back to its delegator forms a cycle the collector can free). Each call
// takes a counted copy of the delegate reference first, so the delegate cannot vanish during a
// forwarded call. Without a delegate every operation does nothing and answers false, 0 or null.
// OnCancel is not forwarded.
#pragma once

#include "processor/commit/commit.h"
#include "processor/gc/member_ref.h"

namespace Processor {

class ProgressCommitDelegator : public virtual ProgressCommit {
public:
    // `delegate` may be null.
    explicit ProgressCommitDelegator(ProgressCommit* delegate);

    // The messenger interface is answered by the delegate's messenger; any other id first by the
    // delegate, then as a plain progress commit.
    Ref<> QueryInterface(InterfaceId id) override;

    void OnProgress(const ProgressState& state) override;
    bool GetProgress(ProgressState& state) override;
    void SetProgress(const ProgressState& state) override;
    int32_t GetRevision() override;
    Ref<Messenger> GetMessenger() override;
    void SetMessenger(const Ref<Messenger>& messenger) override;
    int32_t ShowMessage(const Messenger::Message& message) override;

protected:
    ~ProgressCommitDelegator() override = default;

    // A counted reference to the delegate, or null.
    [[nodiscard]] ObjectRef<ProgressCommit> GetProgressDelegate() const { return progress_.Get(); }

private:
    MemberRef<ProgressCommit> progress_;
};

class CommitDelegator : public ProgressCommitDelegator, public virtual Commit {
public:
    // `delegate` may be null.
    explicit CommitDelegator(Commit* delegate);

    // As the progress commit delegator, then as a plain commit.
    Ref<> QueryInterface(InterfaceId id) override;

    bool Begin() override;
    void End() override;
    void Cancel() override;
    void AddHandler(ProgressHandler* handler) override;
    void RemoveHandler(ProgressHandler* handler) override;
    bool IsCancelled() override;

protected:
    ~CommitDelegator() override = default;

    // A counted reference to the delegate, or null.
    [[nodiscard]] ObjectRef<Commit> GetCommitDelegate() const { return commit_.Get(); }

private:
    MemberRef<Commit> commit_;
};

}  // namespace Processor
