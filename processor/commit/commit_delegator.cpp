/*
 * Relays commit calls to another commit, so the progress record, messenger, handler set and
 * cancelled flag reached through a delegator are the delegate's own. Progress calls go through
 * `progress_`, run and observer calls through `commit_`, and both are given the same object.
 * Interface queries ask the delegate first and fall back to the delegator itself.
 */
#include "processor/commit/commit_delegator.h"

namespace Processor {

ProgressCommitDelegator::ProgressCommitDelegator(ProgressCommit* delegate)
    : progress_(static_cast<RefObject*>(this), delegate) {}

Ref<> ProgressCommitDelegator::QueryInterface(InterfaceId id) {
    if (id == Messenger::kInterfaceId) {
        // A null answer is final here: the id goes neither to the delegate's QueryInterface nor to
        // the fallback below.
        return GetMessenger();
    }
    if (ObjectRef<ProgressCommit> delegate = progress_.Get()) {
        // An id that both could answer yields the delegate's pointer, so calls made through it
        // bypass the delegator.
        if (Ref<> answer = delegate->QueryInterface(id)) {
            return answer;
        }
    }
    return ProgressCommit::QueryInterface(id);
}

void ProgressCommitDelegator::OnProgress(const ProgressState& state) {
    if (ObjectRef<ProgressCommit> delegate = progress_.Get()) {
        // A CommitImpl delegate broadcasts this record without merging it into its store, unlike
        // with SetProgress.
        delegate->OnProgress(state);
    }
}

bool ProgressCommitDelegator::GetProgress(ProgressState& state) {
    ObjectRef<ProgressCommit> delegate = progress_.Get();
    // Without a delegate the caller's record is left as it was, mask included.
    return delegate ? delegate->GetProgress(state) : false;
}

void ProgressCommitDelegator::SetProgress(const ProgressState& state) {
    if (ObjectRef<ProgressCommit> delegate = progress_.Get()) {
        delegate->SetProgress(state);
    }
}

int32_t ProgressCommitDelegator::GetRevision() {
    ObjectRef<ProgressCommit> delegate = progress_.Get();
    return delegate ? delegate->GetRevision() : 0;
}

Ref<Messenger> ProgressCommitDelegator::GetMessenger() {
    ObjectRef<ProgressCommit> delegate = progress_.Get();
    return delegate ? delegate->GetMessenger() : Ref<Messenger>();
}

void ProgressCommitDelegator::SetMessenger(const Ref<Messenger>& messenger) {
    if (ObjectRef<ProgressCommit> delegate = progress_.Get()) {
        delegate->SetMessenger(messenger);
    }
}

int32_t ProgressCommitDelegator::ShowMessage(const Messenger::Message& message) {
    ObjectRef<ProgressCommit> delegate = progress_.Get();
    return delegate ? delegate->ShowMessage(message) : 0;
}

// ProgressCommit is a virtual base of Commit, which rules out a static_cast from `progress_` back
// to Commit; hence the second reference, and two counts on the delegate.
CommitDelegator::CommitDelegator(Commit* delegate)
    : ProgressCommitDelegator(delegate), commit_(static_cast<RefObject*>(this), delegate) {}

Ref<> CommitDelegator::QueryInterface(InterfaceId id) {
    if (Ref<> answer = ProgressCommitDelegator::QueryInterface(id)) {
        return answer;
    }
    return Commit::QueryInterface(id);
}

bool CommitDelegator::Begin() {
    ObjectRef<Commit> delegate = commit_.Get();
    return delegate ? delegate->Begin() : false;
}

void CommitDelegator::End() {
    if (ObjectRef<Commit> delegate = commit_.Get()) {
        delegate->End();
    }
}

void CommitDelegator::Cancel() {
    if (ObjectRef<Commit> delegate = commit_.Get()) {
        delegate->Cancel();
    }
}

void CommitDelegator::AddHandler(ProgressHandler* handler) {
    if (ObjectRef<Commit> delegate = commit_.Get()) {
        delegate->AddHandler(handler);
    }
}

void CommitDelegator::RemoveHandler(ProgressHandler* handler) {
    if (ObjectRef<Commit> delegate = commit_.Get()) {
        delegate->RemoveHandler(handler);
    }
}

bool CommitDelegator::IsCancelled() {
    ObjectRef<Commit> delegate = commit_.Get();
    // Also true when the delegate was cancelled directly rather than through this object.
    return delegate ? delegate->IsCancelled() : false;
}

}  // namespace Processor
