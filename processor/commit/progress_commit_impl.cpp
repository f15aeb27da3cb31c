#include "processor/commit/progress_commit_impl.h"

#include <utility>

namespace Processor {
ProgressCommitImpl::ProgressCommitImpl() : messenger_(static_cast<RefObject*>(this)) {}

Ref<> ProgressCommitImpl::QueryInterface(InterfaceId id) {
    if (id == Messenger::kInterfaceId) {
        return GetMessenger();
    }
    if (Ref<> answer = ProgressCommit::QueryInterface(id)) {
        return answer;
    }
    return Progress::QueryInterface(id);
}

bool ProgressCommitImpl::GetProgress(ProgressState& state) {
    Locked lock(*this);
    return store_.Poll(state);
}

void ProgressCommitImpl::SetProgress(const ProgressState& state) {
    Locked lock(*this);
    if (notifying_) {
        return;
    }
    notifying_ = true;
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{notifying_};
    ApplyProgress(state, true);
}

void ProgressCommitImpl::ApplyProgress(const ProgressState& state, bool notify) {
    // The store and the handler get a record of their own, which nothing they call can change
    // under them.
    const ProgressState incoming = state;  // NOLINT(performance-unnecessary-copy-initialization)
    if (store_.Merge(incoming) && notify) {
        OnProgress(incoming);
    }
}

int32_t ProgressCommitImpl::GetRevision() {
    return static_cast<int32_t>(store_.GetCounter() - 1);
}

void ProgressCommitImpl::OnProgress(const ProgressState&) {}

Ref<Messenger> ProgressCommitImpl::GetMessenger() {
    ObjectRef<Messenger> messenger;
    {
        Locked lock(*this);
        messenger = messenger_.Get();
    }
    return Ref<Messenger>(messenger.Get());
}

void ProgressCommitImpl::SetMessenger(const Ref<Messenger>& messenger) {
    // The previous messenger is released outside the lock.
    ObjectRef<Messenger> previous;
    Locked lock(*this);
    previous = messenger_.Get();
    messenger_.Assign(messenger.Get());
}

int32_t ProgressCommitImpl::ShowMessage(const Messenger::Message& message) {
    Ref<Messenger> messenger = GetMessenger();
    return messenger ? messenger->ShowMessage(message) : 0;
}

ProgressState ProgressCommitImpl::Translate(const ProgressInfo& info) {
    ProgressState state;
    if ((info.mask & ProgressInfo::kStatusTextValid) != 0) {
        state.mask = ProgressMask::kText | ProgressMask::kMode;
        state.mode = 2;
        state.text = info.statusText;
    }
    if ((info.mask & ProgressInfo::kPercentValid) != 0) {
        state.mask |= ProgressMask::kMaximum | ProgressMask::kPosition;
        state.maximum = 100;
        state.position = info.percent;
    }
    return state;
}

bool ProgressCommitImpl::Update(const ProgressInfo& info) {
    SetProgress(Translate(info));
    return true;
}

}  // namespace Processor
