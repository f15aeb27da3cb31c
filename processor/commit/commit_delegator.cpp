#include "processor/commit/commit_delegator.h"

namespace Processor {

ProgressCommitDelegator::ProgressCommitDelegator(ProgressCommit* delegate) : progress_(delegate) {}

Ref<> ProgressCommitDelegator::QueryInterface(InterfaceId id) {
    if (id == Messenger::kInterfaceId) {
        return GetMessenger();
    }
    if (Ref<ProgressCommit> delegate = progress_) {
        if (Ref<> answer = delegate->QueryInterface(id)) {
            return answer;
        }
    }
    return ProgressCommit::QueryInterface(id);
}

void ProgressCommitDelegator::OnProgress(const ProgressState& state) {
    if (Ref<ProgressCommit> delegate = progress_) {
        delegate->OnProgress(state);
    }
}

bool ProgressCommitDelegator::GetProgress(ProgressState& state) {
    Ref<ProgressCommit> delegate = progress_;
    return delegate ? delegate->GetProgress(state) : false;
}

void ProgressCommitDelegator::SetProgress(const ProgressState& state) {
    if (Ref<ProgressCommit> delegate = progress_) {
        delegate->SetProgress(state);
    }
}

int32_t ProgressCommitDelegator::GetRevision() {
    Ref<ProgressCommit> delegate = progress_;
    return delegate ? delegate->GetRevision() : 0;
}

Ref<Messenger> ProgressCommitDelegator::GetMessenger() {
    Ref<ProgressCommit> delegate = progress_;
    return delegate ? delegate->GetMessenger() : Ref<Messenger>();
}

void ProgressCommitDelegator::SetMessenger(const Ref<Messenger>& messenger) {
    if (Ref<ProgressCommit> delegate = progress_) {
        delegate->SetMessenger(messenger);
    }
}

int32_t ProgressCommitDelegator::ShowMessage(const Messenger::Message& message) {
    Ref<ProgressCommit> delegate = progress_;
    return delegate ? delegate->ShowMessage(message) : 0;
}

CommitDelegator::CommitDelegator(Commit* delegate)
    : ProgressCommitDelegator(delegate), commit_(delegate) {}

Ref<> CommitDelegator::QueryInterface(InterfaceId id) {
    if (Ref<> answer = ProgressCommitDelegator::QueryInterface(id)) {
        return answer;
    }
    return Commit::QueryInterface(id);
}

bool CommitDelegator::Begin() {
    Ref<Commit> delegate = commit_;
    return delegate ? delegate->Begin() : false;
}

void CommitDelegator::End() {
    if (Ref<Commit> delegate = commit_) {
        delegate->End();
    }
}

void CommitDelegator::Cancel() {
    if (Ref<Commit> delegate = commit_) {
        delegate->Cancel();
    }
}

void CommitDelegator::AddHandler(ProgressHandler* handler) {
    if (Ref<Commit> delegate = commit_) {
        delegate->AddHandler(handler);
    }
}

void CommitDelegator::RemoveHandler(ProgressHandler* handler) {
    if (Ref<Commit> delegate = commit_) {
        delegate->RemoveHandler(handler);
    }
}

bool CommitDelegator::IsCancelled() {
    Ref<Commit> delegate = commit_;
    return delegate ? delegate->IsCancelled() : false;
}

}  // namespace Processor
